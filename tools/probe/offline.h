// --offline: a library file read by the library-file reader itself, without
// ORCA and without tarnwick.dll, giving what the ORCA road gives.
#ifndef TOOLS_PROBE_OFFLINE_H
#define TOOLS_PROBE_OFFLINE_H

#include <string>
#include <vector>

#include "calls.h"
#include "directory.h"
#include "pbl.h"

// What the ORCA road gives of a library: its comment, the directory text and
// its entries, and per entry the source as ORCA exports it or why not; for a
// Unicode library, per entry its whole export file instead, in the encoding
// asked for. An export needs only the source entry to read; a directory names
// every entry that does not, compiled ones too. Names and comments are in
// code page 1252, as ORCA 7 has them.
struct OfflineLibrary {
  bool unicode = false;  // a PowerBuilder 10+ library
  std::string comment;
  std::string text;
  std::vector<DirectoryEntry> entries;
  std::vector<std::string> sources;     // ANSI libraries: the source as stored
  std::vector<std::string> files;       // Unicode libraries: the export file
  std::vector<std::string> problems;    // empty where the source can be read
  std::vector<std::string> unreadable;  // empty where both entries read
  std::vector<std::string> warnings;    // the reader's: oddities that do not stop reading
  std::vector<std::string> lost;        // records and nodes that cannot be read: their entries are not listed
};

// Reads the library file at path, a Unicode library's export files in
// encoding; false with problem when it cannot be read.
bool ReadOffline(const std::string& path, PblEncoding encoding, OfflineLibrary* library, std::string* problem);
// directory --offline: the comment and the directory text of the file at path.
void RunOfflineDirectory(Probe* probe, const std::string& path);

#endif
