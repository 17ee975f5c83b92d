/*
 * Wraps file and folder access so that callers pass UTF-8 paths on Windows and elsewhere alike.
 * The functions that can explain a failure return false and put a message in why, built from
 * errno, which the Windows branches set themselves where the system call does not.
 */
#include "files.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "pbl.h"
#endif

namespace {

std::string Reason() { return strerror(errno); }

#ifdef _WIN32
// A UTF-8 path as Windows takes it; one that is not UTF-8 names no file.
std::wstring Wide(const std::string& path) {
  // Code units are copied one to one, as wchar_t has 16 bits on Windows.
  std::u16string units;
  if (!PblUtf8ToUtf16(path, &units)) return std::wstring();
  return std::wstring(units.begin(), units.end());
}
#endif

bool Rename(const std::string& from, const std::string& to) {
#ifdef _WIN32
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  // MoveFileExW reports through GetLastError, so the error is translated to errno for Reason.
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
#else
  return rename(from.c_str(), to.c_str()) == 0;
#endif
}

void Remove(const std::string& path) {
#ifdef _WIN32
  _wremove(Wide(path).c_str());
#else
  remove(path.c_str());
#endif
}

}  // namespace

// Returns null with errno set on failure; the caller closes the file.
FILE* OpenFile(const std::string& path, const char* mode) {
#ifdef _WIN32
  std::wstring name = Wide(path);
  if (name.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  return _wfopen(name.c_str(), Wide(mode).c_str());
#else
  return fopen(path.c_str(), mode);
#endif
}

bool ReadFileBytes(const std::string& path, std::string* bytes, std::string* why) {
  bytes->clear();
  FILE* file = OpenFile(path, "rb");
  if (!file) {
    *why = "cannot open the file: " + Reason();
    return false;
  }
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0) bytes->append(chunk, n);
  bool read = !ferror(file);
  // Taken before fclose, which may change errno. bytes keeps what was read until then.
  if (!read) *why = "cannot read the file: " + Reason();
  fclose(file);
  return read;
}

// Writes a neighbouring file and renames it over path, so the old content stays until the new one
// is complete.
bool WriteFileInPlace(const std::string& path, const std::string& content, std::string* why) {
  std::string temporary = path + ".partial";
  FILE* file = OpenFile(temporary, "wb");
  bool written = file && fwrite(content.data(), 1, content.size(), file) == content.size();
  // Buffered data may be written only now, so a failing close counts as a failed write.
  if (file && fclose(file) != 0) written = false;
  if (!written) {
    *why = "cannot write " + temporary + ": " + Reason();
    Remove(temporary);
    return false;
  }
  if (!Rename(temporary, path)) {
    *why = "cannot rename " + temporary + " to " + path + ": " + Reason();
    Remove(temporary);
    return false;
  }
  return true;
}

bool IsFolder(const std::string& path) {
#ifdef _WIN32
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
#else
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
#endif
}

bool MakeFolder(const std::string& path, std::string* why) {
#ifdef _WIN32
  bool made = _wmkdir(Wide(path).c_str()) == 0;
#else
  bool made = mkdir(path.c_str(), 0777) == 0;
#endif
  // A folder that already exists is a success, but a file of that name is not.
  if (made || (errno == EEXIST && IsFolder(path))) return true;
  *why = "cannot create the folder " + path + ": " + Reason();
  return false;
}

// Stops Windows from turning "\n" into "\r\n". The result is the console's former code page for
// RestoreOutput, or 0 where nothing was changed.
unsigned BinaryOutput() {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // A console shows the UTF-8 text as such while the program runs.
  if (_isatty(_fileno(stdout)) || _isatty(_fileno(stderr))) {
    UINT own = GetConsoleOutputCP();
    if (own && own != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) return own;
  }
#endif
  return 0;
}

void RestoreOutput(unsigned codePage) {
#ifdef _WIN32
  if (codePage) SetConsoleOutputCP(codePage);
#else
  (void)codePage;
#endif
}
