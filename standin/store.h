// The sample store's libraries and their file format. A library file is plain
// text of the stand-in's own (sample/demo.pbl shows it with comments):
//   ORCA stand-in library 1     the first line, always
//   comment TEXT                the library's comment (before the first entry)
//   entry TYPE STAMP NAME       an entry: type name, seconds since 1970 UTC, name
//   comment TEXT                the entry's comment
//   checkout MODE USER LIBRARY  a check-out mark: d (the master's entry,
//                               checked out by USER to the work library
//                               LIBRARY) or s (the working copy of the master
//                               LIBRARY's entry)
//   checkout r                  registered, not checked out
//   |TEXT                       a source line; the source holds TEXT and CR LF
//   >TEXT                       a last piece of source without a line break
//   end                         closes the entry
// Empty lines and lines starting with # are skipped; a line may end in CR LF.
// In every TEXT, NAME, USER and LIBRARY, %25, %0D, %0A and %00 stand for %, CR,
// LF and NUL, and in USER %20 for a space. Sources are kept as ORCA keeps them:
// without the library painter's header lines.
#ifndef STANDIN_STORE_H
#define STANDIN_STORE_H

#include <stdint.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/names.h"

// The type codes the store's rules name.
enum { TYPE_APPLICATION = 0, TYPE_FUNCTION = 2, TYPE_MENU = 3, TYPE_USER_OBJECT = 6, TYPE_WINDOW = 7 };

// The first line of every sample library file.
#define SAMPLE_LIBRARY_MAGIC "ORCA stand-in library 1"

struct Entry {
  int32_t type = 0;  // ORCA's type code, an index of kEntryTypeNames
  int32_t stamp = 0;
  std::string name;
  std::string comment;
  std::string source;
  char checkOutMode = 0;  // 0: none; 'd' checked out of this library; 's' a working copy here; 'r' registered
  std::string checkOutUser;
  std::string checkOutLibrary;
};

struct Library {
  std::string comment;
  std::vector<Entry> entries;
};

// A library as read, shared by what an operation reads it for and the copy
// the store keeps while its file stays as it was.
typedef std::shared_ptr<const Library> SharedLibrary;

// A library with the file name under which an operation or the library list
// names it.
struct NamedLibrary {
  std::string file;
  SharedLibrary library;
};

// The escaped form of text: % CR LF NUL, and with spaces also the space, as %HH.
std::string EscapeText(const std::string& text, bool spaces);

// The text an escaped form stands for; false for a % not followed by two hex digits.
bool UnescapeText(const std::string& text, std::string* out);

// Reads a library file's content. False when it is not a sample library;
// *badLine is then the 1-based line that is not understood, or 0 when the
// content is empty or ends inside an entry.
bool ParseLibrary(const std::string& content, Library* library, int* badLine);

// The file content of library, which ParseLibrary reads back to the same library.
std::string FormatLibrary(const Library& library);

// Whether names holds name, compared as ORCA compares names (common/names.h).
bool Known(const std::vector<std::string>& names, const std::string& name);

// Names ordered and compared as ORCA compares them, for lookups that stay
// cheap however many entries a library holds.
struct NoCase {
  bool operator()(const std::string& a, const std::string& b) const;
};
typedef std::set<std::string, NoCase> NameSet;

// The index of the entry of that name and type, or -1.
int FindEntry(const Library& library, const char* name, int32_t type);

// Adds entry, or replaces the entry of the same name and type; a replaced
// entry keeps its check-out mark.
void PutEntry(Library* library, const Entry& entry);

// PutEntry for each of entries in turn, with one look-up per entry.
void PutEntries(Library* library, const std::vector<const Entry*>& entries);

// Removes the entry of each of entries' type and name that library holds,
// and gives its check-out mark to that one of entries; one look-up per entry.
void RemoveReplaced(Library* library, const std::vector<Entry*>& entries);

// The name of a type code ("Unknown" for a code outside the table).
const char* TypeName(int32_t type);

#endif
