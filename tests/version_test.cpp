// Every shipped file carries the project's one version, as the file VERSION
// states it, with its own file name, as Windows' file properties show them.
#include <gtest/gtest.h>
#include <stdio.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/files.h"

#ifndef PROJECT_SOURCE_DIR
#error "PROJECT_SOURCE_DIR must name the source tree"
#endif

namespace {

// "1.0.0" and its three numbers, from the first line of VERSION (wine maps
// drive Z: to the root of the Unix file system).
struct ProjectVersion {
  std::string text;
  // These stay 0 when VERSION cannot be read, and the fixed-version checks then compare against
  // 0.0.0.
  unsigned major = 0, minor = 0, patch = 0;
};

// An unreadable VERSION is recorded as a non-fatal failure and an empty version is returned, so
// the caller still runs its own checks.
ProjectVersion ReadProjectVersion() {
  ProjectVersion version;
  std::string path = std::string("Z:") + PROJECT_SOURCE_DIR + "/VERSION";
  std::string content;
  if (!ReadWholeFile(path, &content)) {
    ADD_FAILURE() << "cannot read " << path;
    return version;
  }
  // Without a newline, find gives npos and substr keeps the whole content. The loop below then
  // strips trailing whitespace, such as the '\r' of a CRLF file, which would break the exact
  // string comparisons.
  version.text = content.substr(0, content.find('\n'));
  while (!version.text.empty() && isspace(static_cast<unsigned char>(version.text.back()))) version.text.pop_back();
  EXPECT_EQ(sscanf(version.text.c_str(), "%u.%u.%u", &version.major, &version.minor, &version.patch), 3)
      << "VERSION holds " << version.text;
  return version;
}

// The folder this test program runs from, where the DLLs and programs are built.
std::string BuiltFile(const char* name) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
  std::string folder(path, length);
  // The +1 keeps the separator, so "Z:\out\t.exe" yields "Z:\out\" before the name is added.
  return folder.substr(0, folder.find_last_of("\\/") + 1) + name;
}

// Looks in one language and code page table only, so a string stored under another table counts as
// missing and gives "". The result is a copy, since value points into block.
std::string StringValue(const std::vector<char>& block, const char* name) {
  std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
  char* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) || !value) return "";
  return std::string(value);
}

// The ASSERT macros return from this function, which must therefore stay void; the calling test
// carries on with its next file.
void ExpectProjectVersion(const char* name, DWORD fileType) {
  SCOPED_TRACE(name);
  ProjectVersion version = ReadProjectVersion();
  std::string path = BuiltFile(name);
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  ASSERT_GT(size, 0u) << path << " carries no version resource";
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed);
  // MAKELONG takes the low word first: 1.2.3 must give 0x00010002 here and 0x00030000 in the LS
  // half, whose low word has to be 0.
  EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(version.minor, version.major)));
  EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(0, version.patch)));
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileType, fileType);

  EXPECT_EQ(StringValue(block, "FileVersion"), version.text);
  EXPECT_EQ(StringValue(block, "ProductVersion"), version.text);
  EXPECT_EQ(StringValue(block, "OriginalFilename"), name);
  EXPECT_NE(StringValue(block, "FileDescription"), "");
  EXPECT_EQ(StringValue(block, "LegalCopyright").compare(0, 10, "Copyright "), 0);
}

TEST(VersionTest, DllsCarryTheProjectVersion) {
  ExpectProjectVersion("tarnwick.dll", VFT_DLL);
  ExpectProjectVersion("fenwold.dll", VFT_DLL);
}

TEST(VersionTest, ProgramsCarryTheProjectVersion) {
  for (const char* program : {"tarnwick-probe.exe", "tarnwick-pbl.exe"}) {
    // A program that was not built skips the test, whereas a missing DLL fails at the size
    // assertion.
    if (GetFileAttributesA(BuiltFile(program).c_str()) == INVALID_FILE_ATTRIBUTES) {
      GTEST_SKIP() << program << " is not built in this tree";
    }
    SCOPED_TRACE(program);
    ExpectProjectVersion(program, VFT_APP);
  }
}

}  // namespace
