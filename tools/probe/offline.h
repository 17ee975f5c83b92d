// --offline: a library file read by the library-file reader itself, without
// ORCA and without tarnwick.dll, giving what the ORCA road gives.
#ifndef TOOLS_PROBE_OFFLINE_H
#define TOOLS_PROBE_OFFLINE_H

#include <string>
#include <vector>

#include "calls.h"
#include "directory.h"

// What the ORCA road gives of a library: its comment, the directory text and
// its entries, and per entry the source as ORCA exports it or why not. An
// export needs only the source entry to read; a directory names every entry
// that does not, compiled ones too.
struct OfflineLibrary {
  std::string comment;
  std::string text;
  std::vector<DirectoryEntry> entries;
  std::vector<std::string> sources;
  std::vector<std::string> problems;    // empty where the source can be read
  std::vector<std::string> unreadable;  // empty where both entries read
  std::vector<std::string> warnings;    // the reader's: oddities that do not stop reading
};

// Reads the library file at path; false with problem when it cannot be read.
bool ReadOffline(const std::string& path, OfflineLibrary* library, std::string* problem);
// directory --offline: the comment and the directory text of the file at path.
void RunOfflineDirectory(Probe* probe, const std::string& path);

#endif
