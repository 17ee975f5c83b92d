// A library's directory text as the bridge writes it: the type names and
// their source file extensions, the time stamps, and the lines of type, name,
// stamp, size and comment.
#ifndef TOOLS_PROBE_DIRECTORY_H
#define TOOLS_PROBE_DIRECTORY_H

#include <stdint.h>

#include <string>
#include <vector>

// The conventional source file extension of a type name, or null.
const char* ExtensionOf(const std::string& type);
// The type name of a source file extension, in any case, or null.
const char* TypeOfExtension(const std::string& extension);
// The type name as ORCA takes it that word names, in any case ("window" is
// Window); null where it names none, with problem, which suggests the type
// name word is likely a misspelling of or else lists them all.
const char* EntryTypeNamed(const std::string& word, std::string* problem);

// Reads a stamp in the directory's form M/D/YYYY H:M:S into year, month,
// day, hour, minute, second, which then compare in that order.
bool ParseStamp(const char* text, int32_t* parts);
int CompareStamps(const int32_t* a, const int32_t* b);

// One line of a library's directory.
struct DirectoryEntry {
  std::string type;
  std::string name;
  std::string stamp;
  int32_t size;
  std::string comment;
};

// Splits the directory text into its entries; false for text that does not
// have the five fields, with that line in bad.
bool ParseDirectory(const std::string& text, std::vector<DirectoryEntry>* entries, std::string* bad);

// A time stamp (seconds since 1970 UTC) as the bridge writes it in a
// directory line: local time, M/D/YYYY H:M:S, nothing padded; empty before 1970.
std::string DirectoryStamp(int32_t seconds);
// A directory line as the bridge writes it: the five fields, TABs, CR LF.
std::string DirectoryLine(const DirectoryEntry& entry);

#endif
