// Reading a library's directory text as the bridge writes it: the type names
// and their source file extensions, the time stamps, and the lines of type,
// name, stamp, size and comment.
#include "directory.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include "common/format.h"
#include "common/names.h"
#include "orca/entry_types.h"
#include "pbl.h"
#include "words.h"

// The source file extensions are the library-file reader's table, by type code.
const char* ExtensionOf(const std::string& type) { return PblSourceExtension(PblTypeFromName(type.c_str())); }

const char* TypeOfExtension(const std::string& extension) {
  for (int code = 0; code < ENTRY_TYPE_COUNT; ++code)
    if (SameName(extension, PblSourceExtension(code))) return kEntryTypeNames[code];
  return nullptr;
}

const char* EntryTypeNamed(const std::string& word, std::string* problem) {
  std::vector<std::string> names;
  for (const char* name : kEntryTypeNames) {
    if (SameName(word, name)) return name;
    names.push_back(name);
  }
  std::string nearest = NearestName(word, names);
  *problem = Quoted(word) + " is not an entry type; " +
             (nearest.empty() ? "the types are " + ListOf(names) : "did you mean " + nearest + "?");
  return nullptr;
}

// As the bridge writes it: the local time, nothing padded; empty before 1970.
std::string DirectoryStamp(int32_t seconds) {
  if (seconds < 0) return std::string();
  time_t t = static_cast<time_t>(seconds);
  const struct tm* local = localtime(&t);
  if (!local) return std::string();
  return Format("%d/%d/%d %d:%d:%d", local->tm_mon + 1, local->tm_mday, local->tm_year + 1900, local->tm_hour,
                local->tm_min, local->tm_sec);
}

std::string DirectoryLine(const DirectoryEntry& entry) {
  return entry.type + "\t" + entry.name + "\t" + entry.stamp + "\t" + std::to_string(entry.size) + "\t" +
         entry.comment + "\r\n";
}

bool ParseStamp(const char* text, int32_t* parts) {
  int month, day, year, hour, minute, second;
  char rest;
  if (sscanf(text, "%d/%d/%d %d:%d:%d%c", &month, &day, &year, &hour, &minute, &second, &rest) != 6) return false;
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59)
    return false;
  const int values[6] = {year, month, day, hour, minute, second};
  for (int i = 0; i < 6; ++i) parts[i] = values[i];
  return true;
}

int CompareStamps(const int32_t* a, const int32_t* b) {
  for (int i = 0; i < 6; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

namespace {

// True if a directory line starts at text[at]: a type name the bridge writes, then a TAB.
bool StartsDirectoryLine(const std::string& text, size_t at) {
  size_t tab = text.find('\t', at);
  if (tab == std::string::npos) return false;
  std::string type = text.substr(at, tab - at);
  return ExtensionOf(type) != nullptr || type == UNKNOWN_TYPE_NAME;
}

// Digits from at; their count (0: none).
size_t DigitsAt(const std::string& text, size_t at) {
  size_t n = 0;
  while (at + n < text.size() && text[at + n] >= '0' && text[at + n] <= '9') ++n;
  return n;
}

// Matches TAB stamp TAB size TAB at text[at], the stamp in the directory form
// M/D/YYYY H:M:S (or empty, for a stamp before 1970). On a match, the stamp,
// the size and where the comment starts.
bool StampAndSizeAt(const std::string& text, size_t at, std::string* stamp, int32_t* size, size_t* comment) {
  if (text[at] != '\t') return false;
  size_t p = at + 1;
  static const char kSeparators[] = "// ::";  // after month, day, year, hour, minute; none after second
  size_t first = p;
  if (p < text.size() && text[p] != '\t') {
    for (int field = 0; field < 6; ++field) {
      size_t n = DigitsAt(text, p);
      if (n == 0) return false;
      p += n;
      if (field < 5) {
        if (p >= text.size() || text[p] != kSeparators[field]) return false;
        ++p;
      }
    }
  }
  if (p >= text.size() || text[p] != '\t') return false;
  std::string stampText = text.substr(first, p - first);
  size_t sizeStart = ++p;
  if (p < text.size() && text[p] == '-') ++p;
  size_t n = DigitsAt(text, p);
  if (n == 0 || p + n >= text.size() || text[p + n] != '\t') return false;
  if (!ParseInteger(text.substr(sizeStart, p + n - sizeStart).c_str(), size)) return false;
  *stamp = stampText;
  *comment = p + n + 1;
  return true;
}

}  // namespace

// Splits the directory text into its entries; false for text that does not
// have the five fields, with that line in bad. Names and comments come from
// the library and may themselves hold TABs or CR LF: a line starts only where a
// type name and a TAB begin a line, and the name ends at the first TAB that a
// time stamp and a size follow.
bool ParseDirectory(const std::string& text, std::vector<DirectoryEntry>* entries, std::string* bad) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    if (lines.empty() || StartsDirectoryLine(text, at)) {
      lines.push_back(text.substr(at, end - at));
    } else {
      lines.back() += "\r\n" + text.substr(at, end - at);
    }
    at = end + 2;
  }
  for (const std::string& line : lines) {
    size_t typeEnd = line.find('\t');
    bool parsed = false;
    if (typeEnd != std::string::npos && StartsDirectoryLine(line, 0)) {
      for (size_t tab = line.find('\t', typeEnd + 1); tab != std::string::npos; tab = line.find('\t', tab + 1)) {
        std::string stamp;
        int32_t size = 0;
        size_t comment = 0;
        if (StampAndSizeAt(line, tab, &stamp, &size, &comment) && size >= 0) {
          entries->push_back({line.substr(0, typeEnd), line.substr(typeEnd + 1, tab - typeEnd - 1), stamp, size,
                              line.substr(comment)});
          parsed = true;
          break;
        }
      }
    }
    if (!parsed) {
      *bad = line;
      return false;
    }
  }
  return true;
}
