// The sample store's file format and the lookups on a library read from it.
#include "store.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <utility>

#include "orca/orca.h"
#include "pbl.h"

namespace {

// Reads and writes the text form of a library and looks up, adds, replaces and removes its
// entries. ParseLibrary cuts the content into lines and hands those after the first to ParseLine,
// which carries its place between calls in entry and sourceClosed. FormatLibrary writes the lines
// back, and the escaping keeps line breaks inside a text from ending a line. Entries are matched
// by type and name: single look-ups scan the vector with FindEntry, while the bulk operations
// build an index once. Replacing an entry keeps its check-out mark.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Splits off the first space-separated word; rest receives what follows the space.
std::string Word(const std::string& line, std::string* rest) {
  // rest must not be the same string as line, which is read again after rest is written. "7 w
  // main" gives "7" and leaves "w main", so a last field may hold spaces.
  size_t space = line.find(' ');
  if (space == std::string::npos) {
    rest->clear();
    return line;
  }
  *rest = line.substr(space + 1);
  return line.substr(0, space);
}

// Reads one line of a library file into library; entry is the index of the
// entry being read (-1 outside one), sourceClosed whether its source ended
// without a line break.
bool ParseLine(const std::string& line, Library* library, int* entry, bool* sourceClosed) {
  if (line.empty() || line[0] == '#') return true;
  // Looked up afresh for each line, because adding an entry can move the vector's elements.
  Entry* open = *entry >= 0 ? &library->entries[*entry] : nullptr;
  std::string text;
  if (line[0] == '|' || line[0] == '>') {
    // After a > line the source has ended without a line break, so a further source line would run
    // into it and is refused.
    if (!open || *sourceClosed || !UnescapeText(line.substr(1), &text)) return false;
    open->source += text;
    if (line[0] == '|') open->source += "\r\n";
    *sourceClosed = line[0] == '>';
    return true;
  }
  std::string rest;
  std::string keyword = Word(line, &rest);
  if (keyword == "comment") {
    // Unescaped into text first, so a bad escape leaves the old comment in place.
    if (!UnescapeText(rest, &text)) return false;
    (open ? open->comment : library->comment) = text;
    return true;
  }
  if (keyword == "entry") {
    if (open) return false;
    std::string stampAndName;
    std::string type = Word(rest, &stampAndName);
    std::string name;
    std::string stamp = Word(stampAndName, &name);
    Entry added;
    added.type = PblTypeFromName(type.c_str());
    char* stampEnd = nullptr;
    added.stamp = static_cast<int32_t>(strtol(stamp.c_str(), &stampEnd, 10));
    // An empty stamp needs its own test, since strtol then stops at the NUL just as it does after
    // a whole number. "12x" stops at the x and is refused.
    if (added.type < 0 || stamp.empty() || *stampEnd != '\0' || !UnescapeText(name, &added.name)) return false;
    library->entries.push_back(added);
    *entry = static_cast<int>(library->entries.size()) - 1;
    *sourceClosed = false;
    return true;
  }
  if (keyword == "checkout") {
    std::string userAndLibrary;
    std::string mode = Word(rest, &userAndLibrary);
    // Hides the parameter of the same name in this block; the entry is reached through open.
    std::string library;
    std::string user = Word(userAndLibrary, &library);
    if (!open || mode.size() != 1 || !UnescapeText(user, &open->checkOutUser) ||
        !UnescapeText(library, &open->checkOutLibrary))
      return false;
    open->checkOutMode = mode[0];
    return true;
  }
  if (keyword == "end" && rest.empty()) {
    if (!open) return false;
    *entry = -1;
    return true;
  }
  return false;
}

}  // namespace

std::string EscapeText(const std::string& text, bool spaces) {
  std::string out;
  for (unsigned char c : text) {
    // The % is escaped too, or a text holding %41 would be read back as A.
    if (c == '%' || c == '\r' || c == '\n' || c == '\0' || (spaces && c == ' ')) {
      char hex[4];
      snprintf(hex, sizeof(hex), "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool UnescapeText(const std::string& text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *out += text[i];
      continue;
    }
    // The bounds tests make a cut-off escape fail: in "a%2" high is 2 but low is -1.
    int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
    int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
    if (high < 0 || low < 0) return false;
    *out += static_cast<char>(high * 16 + low);
    // Steps over both digits, and ++i over the %, so a decoded % is not read again: %2541 becomes
    // %41.
    i += 2;
  }
  return true;
}

bool ParseLibrary(const std::string& content, Library* library, int* badLine) {
  *library = Library();
  *badLine = 0;
  int entry = -1;
  bool sourceClosed = false;
  int lineNumber = 0;
  size_t at = 0;
  while (at < content.size()) {
    size_t end = content.find('\n', at);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(at, end - at);
    // Without a last line break end is content.size(), so at goes past it and the loop stops.
    at = end + 1;
    ++lineNumber;
    // A CR that belongs to a text is written as %0D, so a bare one here is part of the line break.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    bool good = lineNumber == 1 ? line == SAMPLE_LIBRARY_MAGIC : ParseLine(line, library, &entry, &sourceClosed);
    if (!good) {
      *badLine = lineNumber;
      return false;
    }
  }
  return lineNumber > 0 && entry < 0;
}

std::string FormatLibrary(const Library& library) {
  std::string out = SAMPLE_LIBRARY_MAGIC "\n";
  if (!library.comment.empty()) out += "comment " + EscapeText(library.comment, false) + "\n";
  for (const Entry& entry : library.entries) {
    char head[64];
    snprintf(head, sizeof(head), "entry %s %ld ", TypeName(entry.type), static_cast<long>(entry.stamp));
    out += head + EscapeText(entry.name, false) + "\n";
    if (!entry.comment.empty()) out += "comment " + EscapeText(entry.comment, false) + "\n";
    if (entry.checkOutMode == 'r' && entry.checkOutUser.empty() && entry.checkOutLibrary.empty()) {
      out += "checkout r\n";
    } else if (entry.checkOutMode) {
      // Another field follows the user, so its spaces are escaped; the library comes last and can
      // keep them.
      out += std::string("checkout ") + entry.checkOutMode + " " + EscapeText(entry.checkOutUser, true) + " " +
             EscapeText(entry.checkOutLibrary, false) + "\n";
    }
    // A source of a, CR LF, b gives |a and >b. One that ends in CR LF leaves at equal to its size
    // and gets no > line.
    size_t at = 0;
    for (size_t end; (end = entry.source.find("\r\n", at)) != std::string::npos; at = end + 2)
      out += "|" + EscapeText(entry.source.substr(at, end - at), false) + "\n";
    if (at < entry.source.size()) out += ">" + EscapeText(entry.source.substr(at), false) + "\n";
    out += "end\n";
  }
  return out;
}

bool Known(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& known : names)
    if (SameName(known, name.c_str())) return true;
  return false;
}

bool NoCase::operator()(const std::string& a, const std::string& b) const { return CompareNames(a, b) < 0; }

int FindEntry(const Library& library, const char* name, int32_t type) {
  for (size_t i = 0; i < library.entries.size(); ++i) {
    const Entry& entry = library.entries[i];
    if (entry.type == type && SameName(entry.name, name)) return static_cast<int>(i);
  }
  return -1;
}

namespace {

void Replace(Entry* old, const Entry& entry) {
  // Works on a copy, since the mark still has to be read from *old before it is overwritten.
  Entry kept = entry;
  kept.checkOutMode = old->checkOutMode;
  kept.checkOutUser = old->checkOutUser;
  kept.checkOutLibrary = old->checkOutLibrary;
  *old = kept;
}

// Entries by type and name, names without regard to case.
typedef std::pair<int32_t, std::string> Key;
struct KeyOrder {
  bool operator()(const Key& a, const Key& b) const {
    return a.first != b.first ? a.first < b.first : NoCase()(a.second, b.second);
  }
};
typedef std::map<Key, size_t, KeyOrder> EntryIndex;

// The position of the first entry of each type and name, as FindEntry finds it.
EntryIndex IndexOf(const Library& library) {
  EntryIndex index;
  // insert leaves a key that is already there alone, so the lowest position wins.
  for (size_t i = 0; i < library.entries.size(); ++i)
    index.insert(std::make_pair(Key(library.entries[i].type, library.entries[i].name), i));
  return index;
}

}  // namespace

void PutEntry(Library* library, const Entry& entry) {
  int index = FindEntry(*library, entry.name.c_str(), entry.type);
  if (index < 0) {
    library->entries.push_back(entry);
    return;
  }
  Replace(&library->entries[index], entry);
}

void PutEntries(Library* library, const std::vector<const Entry*>& entries) {
  // Stays valid throughout, as entries are replaced in place or appended. The pointers in entries
  // must not point into library->entries, which can move as it grows.
  EntryIndex index = IndexOf(*library);
  for (const Entry* entry : entries) {
    Key key(entry->type, entry->name);
    auto found = index.find(key);
    if (found != index.end()) {
      Replace(&library->entries[found->second], *entry);
      continue;
    }
    // The size before push_back is the position the new entry gets. A later item with the same key
    // then replaces this one.
    index.insert(std::make_pair(key, library->entries.size()));
    library->entries.push_back(*entry);
  }
}

void RemoveReplaced(Library* library, const std::vector<Entry*>& entries) {
  EntryIndex index = IndexOf(*library);
  std::vector<bool> removed(library->entries.size(), false);
  for (Entry* entry : entries) {
    auto found = index.find(Key(entry->type, entry->name));
    // When two of entries share a key, the first takes the mark and the second keeps its own
    // fields.
    if (found == index.end() || removed[found->second]) continue;
    const Entry& old = library->entries[found->second];
    entry->checkOutMode = old.checkOutMode;
    entry->checkOutUser = old.checkOutUser;
    entry->checkOutLibrary = old.checkOutLibrary;
    removed[found->second] = true;
  }
  // Closes the gaps in order: with entry 1 of four removed, 2 moves to 1, 3 moves to 2, and kept
  // ends at 3.
  size_t kept = 0;
  for (size_t i = 0; i < library->entries.size(); ++i) {
    if (removed[i]) continue;
    // Skips moving an entry onto itself while nothing before it was removed.
    if (kept != i) library->entries[kept] = std::move(library->entries[i]);
    ++kept;
  }
  library->entries.resize(kept);
}

const char* TypeName(int32_t type) {
  return type >= 0 && type < ENTRY_TYPE_COUNT ? kEntryTypeNames[type] : UNKNOWN_TYPE_NAME;
}
