// Whole files, read and written byte for byte.
#ifndef TESTS_FILES_H
#define TESTS_FILES_H

#include <stdio.h>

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

#endif
