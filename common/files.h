// Whole files, read and written byte for byte, on Windows and natively.
#ifndef COMMON_FILES_H
#define COMMON_FILES_H

#include <string>

// Where reading or writing a file stopped, and why: the system's error number
// (errno; on Windows, GetLastError() for the rename).
enum FileStep { FILE_STEP_OPEN, FILE_STEP_READ, FILE_STEP_WRITE, FILE_STEP_RENAME };
struct FileProblem {
  FileStep step = FILE_STEP_OPEN;
  int error = 0;
};

// The bytes of the file at path in *content, which is emptied first; false
// when it cannot be opened or not be read to its end (*content then holds what
// was read), with why in *problem when one is given. A read that stops short
// never passes for a shorter file.
bool ReadWholeFile(const std::string& path, std::string* content, FileProblem* problem = nullptr);
#ifdef _WIN32
bool ReadWholeFile(const std::wstring& path, std::string* content, FileProblem* problem = nullptr);
#endif

// The file's bytes; empty when it cannot be read whole (for tests and tools
// that compare what a file holds).
std::string WholeFile(const std::string& path);

// Writes content as the whole file at path; false when it cannot be opened or
// not all be written and closed.
bool WriteWholeFile(const std::string& path, const std::string& content, FileProblem* problem = nullptr);

// Writes content to the file temporary, then renames it to path, replacing
// the file there, so that path never holds a partial file. On failure the
// temporary is removed and path left as it was.
bool WriteThroughTemporary(const std::string& path, const std::string& temporary, const std::string& content,
                           FileProblem* problem = nullptr);

#ifdef _WIN32
// The same for wide paths, so that names in any language can be written.
bool WriteWholeFile(const std::wstring& path, const std::string& content, FileProblem* problem = nullptr);
bool WriteThroughTemporary(const std::wstring& path, const std::wstring& temporary, const std::string& content,
                           FileProblem* problem = nullptr);
#endif

#endif
