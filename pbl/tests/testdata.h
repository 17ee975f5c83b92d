// The real libraries of the test data, and a skip where they are absent.
#ifndef PBL_TESTDATA_H
#define PBL_TESTDATA_H

#include <string>

#include "common/files.h"  // WholeFile, for the tests' files

// The path of a file of the test-data folder.
std::string TestData(const char* file);

// Whether the folder is there; tests that need it skip otherwise.
bool HaveTestData();

#define REQUIRE_TESTDATA() \
  if (!HaveTestData()) GTEST_SKIP() << "no test libraries at " PBL_TESTDATA " (a clone without ../shared)"

#endif
