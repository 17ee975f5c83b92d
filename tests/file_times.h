// Reading and setting files' last-write times, for the tests of what the
// stand-in keeps until a file changes.
#ifndef TESTS_FILE_TIMES_H
#define TESTS_FILE_TIMES_H

#include <stdint.h>
#include <windows.h>

#include <string>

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
