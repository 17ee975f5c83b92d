/*
 * Builds test-data paths, and takes a successful stat of SOURCES.md as the folder's presence.
 */
#include "testdata.h"

#include <sys/stat.h>

std::string TestData(const char* file) { return std::string(PBL_TESTDATA) + "/" + file; }

bool HaveTestData() {
  struct stat info;
  return stat(TestData("SOURCES.md").c_str(), &info) == 0;
}
