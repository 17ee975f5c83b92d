/*
 * Reads and writes whole files through C stdio in binary mode, so no newline translation alters
 * the bytes. The narrow and wide overloads open the path their own way and hand the handle, null
 * or not, to one shared helper, which checks it, moves the bytes, closes it and records the step
 * that failed. Replacing a file builds on the plain write: the temporary is written and closed
 * before it is renamed.
 */
#include "common/files.h"

#include <errno.h>
#include <stdio.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

void Set(FileProblem* problem, FileStep step, int error) {
  if (problem) {
    problem->step = step;
    problem->error = error;
  }
}

bool ReadOpened(FILE* file, std::string* content, FileProblem* problem) {
  content->clear();
  if (!file) {
    Set(problem, FILE_STEP_OPEN, errno);
    return false;
  }
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0) content->append(chunk, n);
  // fread returns 0 at the end of the file and on an error alike; ferror tells them apart, and
  // must be asked before fclose ends the stream.
  bool read = !ferror(file);
  if (!read) Set(problem, FILE_STEP_READ, errno);
  fclose(file);
  return read;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string* content, FileProblem* problem) {
  return ReadOpened(fopen(path.c_str(), "rb"), content, problem);
}

#ifdef _WIN32
bool ReadWholeFile(const std::wstring& path, std::string* content, FileProblem* problem) {
  return ReadOpened(_wfopen(path.c_str(), L"rb"), content, problem);
}
#endif

std::string WholeFile(const std::string& path) {
  std::string content;
  if (!ReadWholeFile(path, &content)) content.clear();
  return content;
}

namespace {

bool WriteOpened(FILE* file, const std::string& content, FileProblem* problem) {
  if (!file) {
    Set(problem, FILE_STEP_OPEN, errno);
    return false;
  }
  bool written = fwrite(content.data(), 1, content.size(), file) == content.size();
  int error = written ? 0 : errno;
  // Buffered bytes may reach the disk only here, so a full disk can first show in fclose. It
  // stands before the && so that the file is closed after a failed fwrite too, whose error is then
  // kept.
  if (fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) Set(problem, FILE_STEP_WRITE, error);
  return written;
}

}  // namespace

bool WriteWholeFile(const std::string& path, const std::string& content, FileProblem* problem) {
  return WriteOpened(fopen(path.c_str(), "wb"), content, problem);
}

bool WriteThroughTemporary(const std::string& path, const std::string& temporary, const std::string& content,
                           FileProblem* problem) {
  if (!WriteWholeFile(temporary, content, problem)) {
    remove(temporary.c_str());
    return false;
  }
#ifdef _WIN32
  // Without the flag the move fails when path exists. No flag allows a copy, so temporary belongs
  // on the same volume as path.
  bool renamed = MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  int error = renamed ? 0 : static_cast<int>(GetLastError());
#else
  bool renamed = rename(temporary.c_str(), path.c_str()) == 0;
  int error = renamed ? 0 : errno;
#endif
  if (!renamed) {
    Set(problem, FILE_STEP_RENAME, error);
    remove(temporary.c_str());
  }
  return renamed;
}

#ifdef _WIN32
bool WriteWholeFile(const std::wstring& path, const std::string& content, FileProblem* problem) {
  return WriteOpened(_wfopen(path.c_str(), L"wb"), content, problem);
}

bool WriteThroughTemporary(const std::wstring& path, const std::wstring& temporary, const std::string& content,
                           FileProblem* problem) {
  if (!WriteWholeFile(temporary, content, problem)) {
    _wremove(temporary.c_str());
    return false;
  }
  bool renamed = MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  if (!renamed) {
    Set(problem, FILE_STEP_RENAME, static_cast<int>(GetLastError()));
    _wremove(temporary.c_str());
  }
  return renamed;
}
#endif
