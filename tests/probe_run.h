// Running tarnwick-probe as a developer runs it, for the tests of the probe:
// a child process whose output and exit status the test captures, in a
// scratch folder holding a copy of the ORCA stand-in's sample libraries.
#ifndef TESTS_PROBE_RUN_H
#define TESTS_PROBE_RUN_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

// Starts tarnwick-probe.exe as a child process, catches its stdout and stderr through one pipe and
// returns them with the exit code. The program and the sample folder are both looked up beside the
// running test executable. The fixture builds on this: SetUp makes a folder under the temporary
// path and copies the sample into it, Probe runs the child with that folder as its current
// directory, and TearDown deletes the tree. Path, Names, ReadBack and Write resolve names against
// the folder member, so they need SetUp to have run.
inline std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
  std::string folder(path, n);
  return folder.substr(0, folder.rfind('\\'));
}

struct ProbeRun {
  DWORD exitCode;
  std::string output;  // stdout and stderr, as they came
};

// An empty argument needs the quotes or it would vanish from the command line. demo.pbl stays
// bare, while demo.pbl;base.pbl is quoted.
inline std::string Quote(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\";") == std::string::npos) return arg;
  return "\"" + arg + "\"";
}

// Runs tarnwick-probe.exe with args in folder and collects what it prints.
inline ProbeRun RunProbe(const std::string& folder, const std::vector<std::string>& args) {
  // Starting from 0xFFFFFFFF keeps a run that never started from passing for status 0, 1 or 2.
  ProbeRun run = {~0u, std::string()};
  std::string command = Quote(ProgramFolder() + "\\tarnwick-probe.exe");
  for (const std::string& arg : args) command += " " + Quote(arg);

  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    ADD_FAILURE() << "no pipe";
    return run;
  }
  // Only the write end is for the child, so the read end is taken out of the inheritance.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  // With NUL as its input the child reads end of file at once instead of waiting on a console.
  HANDLE input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                             nullptr);
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process = {};
  BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup,
                                &process);
  // The parent's copy of the write end must go before the read loop. While it is open, ReadFile
  // never reports the end of the pipe.
  CloseHandle(writeEnd);
  CloseHandle(input);
  if (!started) {
    ADD_FAILURE() << "cannot start " << command;
    CloseHandle(readEnd);
    return run;
  }
  char chunk[4096];
  DWORD n = 0;
  while (ReadFile(readEnd, chunk, sizeof(chunk), &n, nullptr) && n > 0) run.output.append(chunk, n);
  CloseHandle(readEnd);
  // Waiting comes after reading: a child blocked on a full pipe would never exit.
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return run;
}

// Each test works in a folder of its own that holds a copy of the sample.
class ProbeFolder : public ::testing::Test {
 public:
  std::string folder;

  void SetUp() override {
    char temporary[MAX_PATH];
    GetTempPathA(sizeof(temporary), temporary);
    // The process id keeps test programs running side by side apart. Tests within one process
    // share the name, so they depend on TearDown.
    folder = std::string(temporary) + "tarnwick-probe-test-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const char* name : {"demo.pbl", "base.pbl", "work.pbl", "w_about.srw"}) {
      std::string from = ProgramFolder() + "\\sample\\" + name;
      ASSERT_TRUE(CopyFileA(from.c_str(), Path(name).c_str(), FALSE)) << "cannot copy " << from;
    }
  }

  void TearDown() override { RemoveTree(folder); }

  // Goes depth first, because RemoveDirectoryA removes only an empty folder.
  static void RemoveTree(const std::string& tree) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((tree + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::string name = found.cFileName;
        // In a do-while loop, continue still evaluates the condition, so the search moves on.
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveTree(tree + "\\" + name);
        else
          DeleteFileA((tree + "\\" + name).c_str());
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryA(tree.c_str());
  }

  // The names in a folder below the test's folder ("" for the folder itself).
  std::vector<std::string> Names(const std::string& below) const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    std::string where = below.empty() ? folder : Path(below.c_str());
    HANDLE search = FindFirstFileA((where + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      std::string name = found.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // Sorted, so that comparisons do not depend on the order the file system gives.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string Path(const char* name) const { return folder + "\\" + name; }
  ProbeRun Probe(const std::vector<std::string>& args) const { return RunProbe(folder, args); }

  // A missing file and an empty one both come back as an empty string.
  std::string ReadBack(const char* name) const {
    std::string content;
    FILE* file = fopen(Path(name).c_str(), "rb");
    if (!file) return content;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0) content.append(chunk, n);
    fclose(file);
    return content;
  }

  void Write(const char* name, const std::string& content) const {
    FILE* file = fopen(Path(name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(content.data(), 1, content.size(), file);
    fclose(file);
  }
};

#endif
