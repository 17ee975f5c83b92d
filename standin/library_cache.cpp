// The sample store's library files kept in memory until they change
// (library_cache.h).
#include "library_cache.h"

#include <stdarg.h>
#include <stdio.h>
#include <windows.h>

#include "common/files.h"
#include "orca/results.h"

namespace {

// What the store has read and written since the stand-in was loaded, for
// the tests that tell how much file work an operation costs.
struct FileWork {
  uint32_t bytes = 0;
  uint32_t libraryReads = 0;
};

FileWork& Work() {
  static FileWork work;
  return work;
}

uint64_t Combined(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

bool StampOf(const char* path, FileStamp* stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  stamp->size = Combined(data.nFileSizeHigh, data.nFileSizeLow);
  stamp->written = Combined(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
  return true;
}

uint64_t Now() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return Combined(now.dwHighDateTime, now.dwLowDateTime);
}

// Whether a copy still stands for a file now stamped as now is, in the call
// of the entry that runs.
bool Stands(const CachedFile& cached, const FileStamp& now, uint32_t call) {
  return cached.stamp.size == now.size && cached.stamp.written == now.written &&
         (cached.stamp.written + kSettledTime <= cached.read || cached.call == call);
}

std::string Format(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
}

// Reads and takes apart the library file at path.
int32_t ReadAfresh(const char* path, LoadedLibrary* loaded, std::string* error) {
  std::string content;
  ++Work().libraryReads;
  if (!ReadLibraryBytes(path, &content)) {
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
      *error = Format("Library %s cannot be read.", path);
      return ORCA_LIBRARY_IO_ERROR;
    }
    *error = Format("Library %s does not exist.", path);
    return ORCA_BAD_LIBRARY_NAME;
  }
  int badLine = 0;
  if (ParseLibrary(content, &loaded->library, &badLine)) return ORCA_OK;
  if (IsRealLibrary(content)) {  // read with the library-file reader (real_library.h)
    std::string why;
    loaded->real = true;
    if (ReadRealLibrary(content, &loaded->library, &loaded->facts, &why)) return ORCA_OK;
    *error = Format("Library %s cannot be read: %s", path, why.c_str());
    return ORCA_LIBRARY_IO_ERROR;
  }
  *error = badLine > 0 ? Format("%s is not a sample library (line %d).", path, badLine)
                       : Format("%s is not a sample library.", path);
  return ORCA_BAD_LIBRARY_NAME;
}

}  // namespace

int32_t ReadLibraryFile(LibraryCache* cache, const char* path, std::shared_ptr<const LoadedLibrary>* loaded,
                        std::string* error) {
  FileStamp stamp;
  bool stamped = StampOf(path, &stamp);
  auto found = cache->files.find(path);
  if (found != cache->files.end()) {
    if (stamped && Stands(found->second, stamp, cache->call)) {
      *loaded = found->second.loaded;
      return ORCA_OK;
    }
    cache->files.erase(found);
  }
  // Stamped before the read: a change while it reads shows next time.
  uint64_t read = Now();
  std::shared_ptr<LoadedLibrary> fresh = std::make_shared<LoadedLibrary>();
  int32_t result = ReadAfresh(path, fresh.get(), error);
  if (result != ORCA_OK) return result;
  if (stamped) {
    CachedFile& kept = cache->files[path];
    kept.stamp = stamp;
    kept.read = read;
    kept.call = cache->call;
    kept.loaded = fresh;
  }
  *loaded = fresh;
  return ORCA_OK;
}

void BeginCall(LibraryCache* cache) { ++cache->call; }

void ForgetLibraryFile(LibraryCache* cache, const char* path) {
  if (path) cache->files.erase(path);
}

bool ReadLibraryBytes(const char* path, std::string* content) {
  // A read that stopped short must not pass for a shorter library, which the
  // next save would write back: ReadWholeFile fails it.
  bool complete = ReadWholeFile(path, content);
  Work().bytes += static_cast<uint32_t>(content->size());
  return complete;
}

void CountWrittenBytes(size_t bytes) { Work().bytes += static_cast<uint32_t>(bytes); }

uint32_t FileBytes() { return Work().bytes; }

uint32_t LibraryReads() { return Work().libraryReads; }
