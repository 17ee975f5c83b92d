// Running tarnwick-probe as a developer does: a child process whose output
// and exit status a test captures, in a scratch folder that holds a copy of
// the ORCA stand-in's sample libraries. The probe never scripts the stand-in,
// so the sample store answers, and what one run changes the next run sees.
#ifndef TESTS_PROBE_FIXTURE_H
#define TESTS_PROBE_FIXTURE_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/files.h"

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

inline std::string Quote(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\";") == std::string::npos) return arg;
  return "\"" + arg + "\"";
}

// Runs tarnwick-probe.exe (the built one unless program names another copy)
// with args in folder and collects what it prints.
inline ProbeRun RunProbe(const std::string& folder, const std::vector<std::string>& args,
                         const std::string& program = std::string()) {
  ProbeRun run = {~0u, std::string()};
  std::string command = Quote(program.empty() ? ProgramFolder() + "\\tarnwick-probe.exe" : program);
  for (const std::string& arg : args) command += " " + Quote(arg);

  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    ADD_FAILURE() << "no pipe";
    return run;
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE input =
      CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process = {};
  BOOL started =
      CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup, &process);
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
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return run;
}

// The directory time-stamp form of a sample stamp, in this process's zone.
inline std::string Stamp(time_t stamp) {
  struct tm local = *localtime(&stamp);
  char text[32];
  snprintf(text, sizeof(text), "%d/%d/%d %d:%d:%d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
           local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// Each test works in a folder of its own that holds a copy of the sample.
class ProbeTest : public ::testing::Test {
 public:
  std::string folder;

  void SetUp() override {
    char temporary[MAX_PATH];
    GetTempPathA(sizeof(temporary), temporary);
    folder = std::string(temporary) + "tarnwick-probe-test-" + std::to_string(GetCurrentProcessId());
    RemoveTree(folder);  // what an earlier process of the same id may have left
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const char* name : {"demo.pbl", "base.pbl", "work.pbl", "w_about.srw"}) {
      std::string from = ProgramFolder() + "\\sample\\" + name;
      ASSERT_TRUE(CopyFileA(from.c_str(), Path(name).c_str(), FALSE)) << "cannot copy " << from;
    }
  }

  void TearDown() override { RemoveTree(folder); }

  // Wide, so a file whose name has no ANSI form goes too.
  static void RemoveTree(const std::wstring& tree) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((tree + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveTree(tree + L"\\" + name);
        else
          DeleteFileW((tree + L"\\" + name).c_str());
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(tree.c_str());
  }
  // The temporary folder's name is ASCII.
  static void RemoveTree(const std::string& tree) { RemoveTree(std::wstring(tree.begin(), tree.end())); }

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
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string Path(const char* name) const { return folder + "\\" + name; }
  ProbeRun Probe(const std::vector<std::string>& args) const { return RunProbe(folder, args); }

  std::string ReadBack(const char* name) const { return WholeFile(Path(name)); }

  void Write(const char* name, const std::string& content) const {
    ASSERT_TRUE(WriteWholeFile(Path(name), content)) << Path(name);
  }
};

// The received directory text's entries as "type TAB name TAB size TAB
// comment", sorted.
inline std::vector<std::string> ListedEntries(const ProbeRun& listing) {
  std::vector<std::string> entries;
  size_t at = listing.output.find("text received, ");
  if (at == std::string::npos) return entries;
  at = listing.output.find('\n', at) + 1;
  while (at < listing.output.size()) {
    size_t end = listing.output.find("\r\n", at);
    if (end == std::string::npos) break;
    std::string line = listing.output.substr(at, end - at);
    size_t name = line.find('\t');
    size_t stamp = line.find('\t', name + 1);
    size_t size = line.find('\t', stamp + 1);
    entries.push_back(line.substr(0, stamp) + line.substr(size));
    at = end + 2;
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

#endif
