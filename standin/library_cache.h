// The sample store's library files, each read whole once and kept in memory
// until the file changes, so a session that asks for the entries of a large
// application one by one reads each library once, not once per call.
//
// A kept copy stands for the file while the file's size and last-write time
// are what they were when it was read, and only when that time lay at least
// kSettledTime before the read: a file written within that time could be
// written again within its time stamp's resolution (two seconds on FAT, a
// clock tick elsewhere) and keep both, so it is read afresh until it has
// settled; within one call of an entry, though, a library is read once. Whatever
// the store writes or deletes is forgotten at once. The copies live in the
// session record and go with it.
#ifndef STANDIN_LIBRARY_CACHE_H
#define STANDIN_LIBRARY_CACHE_H

#include <stdint.h>

#include <map>
#include <memory>
#include <string>

#include "real_library.h"
#include "store.h"

// A library file as read: the store's form of it and, for a real
// PowerBuilder library, what the reader says beyond that form.
struct LoadedLibrary {
  Library library;
  bool real = false;
  RealLibraryFacts facts;  // real libraries only
};

// What tells a file's versions apart: its size and last-write time (100 ns
// units since 1601).
struct FileStamp {
  uint64_t size = 0;
  uint64_t written = 0;
};

// How long before its reading a file must have been written last for its
// size and time to tell a later change: 2 s in 100 ns units.
constexpr uint64_t kSettledTime = 20000000;

struct CachedFile {
  FileStamp stamp;    // the file's when read
  uint64_t read = 0;  // when it was read (100 ns units since 1601, UTC)
  uint32_t call = 0;  // the call it was read in
  std::shared_ptr<const LoadedLibrary> loaded;
};

// The kept copies by library name as the operations name them, compared as
// Windows compares file names.
struct LibraryCache {
  std::map<std::string, CachedFile, NoCase> files;
  uint32_t call = 0;  // counts the calls of the entries
};

// Marks the start of an entry's call.
void BeginCall(LibraryCache* cache);

// The library file at path: the copy cache keeps when it still stands for the
// file, otherwise the file read afresh (and kept). ORCA_OK, or the code of
// why it cannot be read (ORCA_BAD_LIBRARY_NAME: missing or not a library;
// ORCA_LIBRARY_IO_ERROR: unreadable) with the text in *error.
int32_t ReadLibraryFile(LibraryCache* cache, const char* path, std::shared_ptr<const LoadedLibrary>* loaded,
                        std::string* error);

// Drops the copy of path, after the store wrote or deleted the file.
void ForgetLibraryFile(LibraryCache* cache, const char* path);

// Reads any file whole (a library, a build), counting its bytes; false when
// it cannot be opened or the read stops short.
bool ReadLibraryBytes(const char* path, std::string* content);

// Counts bytes the store wrote to a file.
void CountWrittenBytes(size_t bytes);

// Since the stand-in was loaded: the bytes the store read from and wrote to
// files, and how many times it read a library file whole.
uint32_t FileBytes();
uint32_t LibraryReads();

#endif
