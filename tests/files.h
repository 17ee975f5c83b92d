// Whole files, read and written byte for byte.
#ifndef TESTS_FILES_H
#define TESTS_FILES_H

#include <stdint.h>
#include <stdio.h>
#include <windows.h>

#include <string>

// The file's bytes in *content; false when it cannot be opened.
inline bool ReadWholeFile(const std::string& path, std::string* content) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  content->clear();
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0) content->append(chunk, n);
  fclose(file);
  return true;
}

// The file's bytes; empty when it cannot be opened.
inline std::string ReadFileBytes(const std::string& path) {
  std::string content;
  ReadWholeFile(path, &content);
  return content;
}

// Writes content as the whole file; false when it is not all written.
inline bool WriteFileBytes(const std::string& path, const std::string& content) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = fwrite(content.data(), 1, content.size(), file) == content.size();
  return fclose(file) == 0 && written;
}

// The file's last-write time; false when it cannot be had.
inline bool GetWrittenTime(const std::string& path, FILETIME* written) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  *written = data.ftLastWriteTime;
  return true;
}

// Sets the file's last-write time; false when it cannot.
inline bool SetWrittenTime(const std::string& path, const FILETIME& written) {
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool set = SetFileTime(file, nullptr, nullptr, &written) != 0;
  CloseHandle(file);
  return set;
}

// Sets the file's last-write time to seconds before now.
inline bool SetWrittenAgo(const std::string& path, int64_t seconds) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER time;
  time.LowPart = now.dwLowDateTime;
  time.HighPart = now.dwHighDateTime;
  time.QuadPart -= static_cast<uint64_t>(seconds * 10000000);
  FILETIME written = {time.LowPart, time.HighPart};
  return SetWrittenTime(path, written);
}

#endif
