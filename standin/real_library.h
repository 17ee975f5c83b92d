// Real PowerBuilder libraries in the sample store. A library file that starts
// with a real library's signature is read with the library-file reader
// (pbl/reader) and never written: the read-only entries answer from it, every
// entry that would change it is refused with ORCA's invalid-parameter code.
#ifndef STANDIN_REAL_LIBRARY_H
#define STANDIN_REAL_LIBRARY_H

#include <stdint.h>

#include <string>
#include <vector>

#include "store.h"

struct LibraryCache;

// Whether content begins as a real library file does.
bool IsRealLibrary(const std::string& content);

// Whether the file at path begins as a real library file does.
bool IsRealLibraryFile(const char* path);

// The text of a refused write to the real library at path.
std::string RealLibraryRefusal(const char* path);

// What the reader says of one object beyond the store's form of it.
struct RealObject {
  int32_t size = 0;        // the directory's: its source and compiled entries together
  int32_t objectSize = 0;  // its compiled entry's
  bool hasSource = false;
  std::string problem;     // why one of its entries cannot be read; empty when both can
  int32_t sourceCode = 0;  // 0 when its source exports; otherwise ORCA's code for why not,
  std::string sourceWhy;   // and the reason
};

// What the reader says of a real library beyond the store's form of it; one
// object per entry of that form, in its order.
struct RealLibraryFacts {
  std::string commentProblem;  // why the library comment cannot be read; empty when it can
  std::vector<RealObject> objects;
};

// A real library in the store's form, for what the store reads across
// libraries (the library list, the current application, ancestors, references,
// the compiler's rule, builds, copies out of it): the library comment and, per
// object, its type, name, time stamp, comment and source as exported (empty
// where it has no source entry or its source cannot be read), with the rest
// in facts. False with why when the reader refuses the file.
bool ReadRealLibrary(const std::string& content, Library* library, RealLibraryFacts* facts, std::string* why);

// Answers an entry (ordinal, raw arguments with the session first) that names
// a real library where the store's form would answer it wrongly: the
// directory, an entry's information and export from what the reader says; a
// write refused; a read of an object whose source cannot be read refused with
// the reason. Libraries are read through cache. False when the store answers
// the entry; otherwise *result holds the answer and, unless it is 0, *error
// the text for SessionGetError.
bool RealLibraryAnswers(int ordinal, const uint32_t* args, LibraryCache* cache, int32_t* result, std::string* error);

#endif
