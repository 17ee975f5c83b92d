// Running tarnwick-pbl from the command tests as a shell runs it: in a fresh
// folder of the test's own, its output and errors kept apart. The program is
// the native one, or tarnwick-pbl.exe under wine where TARNWICK_PBL_WINDOWS
// names it (the wine suite's runs of the same tests).
#ifndef PBL_TESTS_RUN_TOOL_H
#define PBL_TESTS_RUN_TOOL_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "common/files.h"

struct Ran {
  int status;
  std::string out;
  std::string err;
};

// A fresh folder for one test, removed by its destructor.
struct Folder {
  std::string path;
  Folder() {
    char name[] = "/tmp/pbl_test_XXXXXX";
    path = mkdtemp(name);
  }
  ~Folder() { EXPECT_EQ(0, system(("rm -rf '" + path + "'").c_str())); }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Runs a shell command line (a pipeline too) in folder, its output kept apart.
inline Ran Shell(const Folder& folder, const std::string& line) {
  std::string command = "cd '" + folder.path + "' && { " + line + "; } >out.txt 2>err.txt </dev/null";
  int status = system(command.c_str());
  Ran run = {WIFEXITED(status) ? WEXITSTATUS(status) : -1, WholeFile(folder / "out.txt"),
             WholeFile(folder / "err.txt")};
  remove((folder / "out.txt").c_str());
  remove((folder / "err.txt").c_str());
  return run;
}

// The Windows build under test, or nullptr for the native one.
inline const char* WindowsProgram() { return getenv("TARNWICK_PBL_WINDOWS"); }

// The native program, or tarnwick-pbl.exe under wine (in a UTF-8 locale, so
// that wine hands the program its arguments in any language whole), as a
// shell command.
inline std::string Native() { return std::string("'") + TARNWICK_PBL + "'"; }
inline std::string Windows() { return std::string("LC_ALL=C.UTF-8 wine '") + WindowsProgram() + "'"; }
inline std::string Program() { return WindowsProgram() ? Windows() : Native(); }

inline Ran Tool(const Folder& folder, const std::string& arguments) {
  return Shell(folder, Program() + " " + arguments);
}

#endif
