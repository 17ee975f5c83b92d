// The real PowerBuilder libraries of the test data (../shared/testdata/pbl
// beside the project, or PBL_TESTDATA), as a test under wine reaches them, and
// a skip where they are absent.
#ifndef TESTS_REAL_LIBRARIES_H
#define TESTS_REAL_LIBRARIES_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <windows.h>

#include <string>

#include "common/files.h"

// The test data folder as this process names it: wine reaches the Linux
// root as drive Z:.
inline std::string TestDataFolder() {
  std::string folder = PBL_TESTDATA;
  if (!folder.empty() && folder[0] == '/') folder = "Z:" + folder;
  for (char& c : folder)
    if (c == '/') c = '\\';
  return folder;
}

inline std::string TestData(const char* file) { return TestDataFolder() + "\\" + file; }

inline bool HaveTestData() { return GetFileAttributesA(TestData("SOURCES.md").c_str()) != INVALID_FILE_ATTRIBUTES; }

#define REQUIRE_TESTDATA() \
  if (!HaveTestData()) GTEST_SKIP() << "no test libraries at " PBL_TESTDATA " (a clone without ../shared)"

#endif
