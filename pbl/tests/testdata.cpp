#include "testdata.h"

#include <stdio.h>
#include <sys/stat.h>

std::string TestData(const char* file) { return std::string(PBL_TESTDATA) + "/" + file; }

bool HaveTestData() {
  struct stat info;
  return stat(TestData("SOURCES.md").c_str(), &info) == 0;
}

std::string ReadWhole(const std::string& path) {
  std::string content;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return content;
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0) content.append(chunk, n);
  fclose(file);
  return content;
}
