// The ORCA stand-in's sample store: the 24 entries answered from library files
// on disk (format and compiler rule in sample.h). Every entry reads the files
// it needs afresh and writes back what it changed, so nothing but the session's
// library list, current application and last error lives in the process.
#include "sample.h"

#include <ctype.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <windows.h>

#include <string>
#include <vector>

#include "../orca_records.h"
#include "standin.h"

namespace {

typedef void(__stdcall* Callback)(const void* record, void* userData);

// The records the entries hand to callbacks or fill, in ORCA's layout.
typedef HostDirectoryRecord DirectoryRecord;
typedef HostInformationRecord InformationRecord;
typedef HostCheckOutRecord CheckOutRecord;
typedef HostCompileError CompileErrorRecord;

struct TextRecord {  // a link error and an ancestor: one text
  const char* text;
};
static_assert(sizeof(TextRecord) == 4, "text record");

typedef HostReference ReferenceRecord;

const char* const kTypeNames[] = {"Application", "DataWindow", "Function", "Menu",     "Query",      "Structure",
                                  "UserObject",  "Window",     "Pipeline", "Project", "ProxyObject"};
enum { TYPE_APPLICATION = 0, TYPE_FUNCTION = 2, TYPE_COUNT = 11 };

struct Entry {
  int32_t type = 0;
  int32_t stamp = 0;
  std::string name;
  std::string comment;
  std::string source;
  char checkOutMode = 0;  // 0: none; 's' checked out of this library; 'd' a working copy here
  std::string checkOutUser;
  std::string checkOutLibrary;
};

struct Library {
  std::string comment;
  std::vector<Entry> entries;
};

// A library with the file name under which the library list names it.
struct NamedLibrary {
  std::string file;
  Library library;
};

struct Session {
  bool open = false;
  std::vector<std::string> libraryList;
  std::string applLibrary;
  std::string applName;
  std::string error;
};

Session& Current() {
  static Session session;
  return session;
}

int32_t Fail(int32_t code, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  Current().error = text;
  return code;
}

const char* Text(uint32_t arg) { return reinterpret_cast<const char*>(static_cast<uintptr_t>(arg)); }
const char* OrEmpty(const char* text) { return text ? text : ""; }
bool SameName(const std::string& a, const char* b) { return _stricmp(a.c_str(), OrEmpty(b)) == 0; }

const char* TypeName(int32_t type) { return type >= 0 && type < TYPE_COUNT ? kTypeNames[type] : "Unknown"; }

int32_t CheckType(int32_t type) {
  if (type >= 0 && type < TYPE_COUNT) return SAMPLE_OK;
  return Fail(SAMPLE_BAD_ARGUMENT, "The entry type %d is not known.", type);
}

int32_t CheckName(const char* what, const char* name) {
  if (name && *name) return SAMPLE_OK;
  return Fail(SAMPLE_BAD_ARGUMENT, "A %s name is needed.", what);
}

// ---- The file format ----

std::string Escape(const std::string& text, bool spaces) {
  std::string out;
  for (unsigned char c : text) {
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

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(const std::string& text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *out += text[i];
      continue;
    }
    int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
    int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
    if (high < 0 || low < 0) return false;
    *out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

// Splits off the first space-separated word; rest receives what follows the space.
std::string Word(const std::string& line, std::string* rest) {
  size_t space = line.find(' ');
  if (space == std::string::npos) {
    rest->clear();
    return line;
  }
  *rest = line.substr(space + 1);
  return line.substr(0, space);
}

bool ReadWhole(const char* path, std::string* content) {
  FILE* file = fopen(path, "rb");
  if (!file) return false;
  content->clear();
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0) content->append(chunk, n);
  fclose(file);
  return true;
}

// Writes through a temporary file, so a library is never left half written.
int32_t WriteWhole(const char* path, const std::string& content) {
  std::string temporary = std::string(path) + ".tmp";
  FILE* file = fopen(temporary.c_str(), "wb");
  bool written = file && fwrite(content.data(), 1, content.size(), file) == content.size();
  if (file && fclose(file) != 0) written = false;
  if (written && MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING)) return SAMPLE_OK;
  if (file) DeleteFileA(temporary.c_str());
  return Fail(SAMPLE_IO_ERROR, "%s cannot be written.", path);
}

bool FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Reads one line of a library file into library; entry is the index of the
// entry being read (-1 outside one), sourceClosed whether its source ended
// without a line break.
bool ParseLine(const std::string& line, Library* library, int* entry, bool* sourceClosed) {
  if (line.empty() || line[0] == '#') return true;
  Entry* open = *entry >= 0 ? &library->entries[*entry] : nullptr;
  std::string text;
  if (line[0] == '|' || line[0] == '>') {
    if (!open || *sourceClosed || !Unescape(line.substr(1), &text)) return false;
    open->source += text;
    if (line[0] == '|') open->source += "\r\n";
    *sourceClosed = line[0] == '>';
    return true;
  }
  std::string rest;
  std::string keyword = Word(line, &rest);
  if (keyword == "comment") {
    if (!Unescape(rest, &text)) return false;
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
    added.type = -1;
    for (int t = 0; t < TYPE_COUNT; ++t)
      if (type == kTypeNames[t]) added.type = t;
    char* stampEnd = nullptr;
    added.stamp = static_cast<int32_t>(strtol(stamp.c_str(), &stampEnd, 10));
    if (added.type < 0 || stamp.empty() || *stampEnd != '\0' || !Unescape(name, &added.name)) return false;
    library->entries.push_back(added);
    *entry = static_cast<int>(library->entries.size()) - 1;
    *sourceClosed = false;
    return true;
  }
  if (keyword == "checkout") {
    std::string userAndLibrary;
    std::string mode = Word(rest, &userAndLibrary);
    std::string library;
    std::string user = Word(userAndLibrary, &library);
    if (!open || mode.size() != 1 || !Unescape(user, &open->checkOutUser) ||
        !Unescape(library, &open->checkOutLibrary))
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

int32_t Load(const char* path, Library* library) {
  if (CheckName("library", path) != SAMPLE_OK) return SAMPLE_BAD_ARGUMENT;
  std::string content;
  if (!ReadWhole(path, &content)) return Fail(SAMPLE_NO_LIBRARY, "Library %s does not exist.", path);
  *library = Library();
  int entry = -1;
  bool sourceClosed = false;
  int lineNumber = 0;
  size_t at = 0;
  while (at < content.size()) {
    size_t end = content.find('\n', at);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    bool good = lineNumber == 1 ? line == SAMPLE_LIBRARY_MAGIC : ParseLine(line, library, &entry, &sourceClosed);
    if (!good) return Fail(SAMPLE_NO_LIBRARY, "%s is not a sample library (line %d).", path, lineNumber);
  }
  if (lineNumber == 0 || entry >= 0) return Fail(SAMPLE_NO_LIBRARY, "%s is not a sample library.", path);
  return SAMPLE_OK;
}

int32_t Save(const char* path, const Library& library) {
  std::string out = SAMPLE_LIBRARY_MAGIC "\n";
  if (!library.comment.empty()) out += "comment " + Escape(library.comment, false) + "\n";
  for (const Entry& entry : library.entries) {
    char head[64];
    snprintf(head, sizeof(head), "entry %s %ld ", TypeName(entry.type), static_cast<long>(entry.stamp));
    out += head + Escape(entry.name, false) + "\n";
    if (!entry.comment.empty()) out += "comment " + Escape(entry.comment, false) + "\n";
    if (entry.checkOutMode) {
      out += std::string("checkout ") + entry.checkOutMode + " " + Escape(entry.checkOutUser, true) + " " +
             Escape(entry.checkOutLibrary, false) + "\n";
    }
    size_t at = 0;
    for (size_t end; (end = entry.source.find("\r\n", at)) != std::string::npos; at = end + 2)
      out += "|" + Escape(entry.source.substr(at, end - at), false) + "\n";
    if (at < entry.source.size()) out += ">" + Escape(entry.source.substr(at), false) + "\n";
    out += "end\n";
  }
  return WriteWhole(path, out);
}

int FindEntry(const Library& library, const char* name, int32_t type) {
  for (size_t i = 0; i < library.entries.size(); ++i) {
    const Entry& entry = library.entries[i];
    if (entry.type == type && SameName(entry.name, name)) return static_cast<int>(i);
  }
  return -1;
}

int32_t NoEntry(const char* library, const char* name, int32_t type) {
  return Fail(SAMPLE_NO_ENTRY, "Library %s has no %s named %s.", library, TypeName(type), OrEmpty(name));
}

// Loads library and finds the entry; index receives its position.
int32_t LoadEntry(const char* path, const char* name, int32_t type, Library* library, int* index) {
  int32_t result = CheckType(type);
  if (result == SAMPLE_OK) result = Load(path, library);
  if (result != SAMPLE_OK) return result;
  *index = FindEntry(*library, name, type);
  return *index < 0 ? NoEntry(path, name, type) : SAMPLE_OK;
}

// Adds entry, or replaces the entry of the same name and type; a replaced
// entry keeps its check-out mark.
void PutEntry(Library* library, const Entry& entry) {
  int index = FindEntry(*library, entry.name.c_str(), entry.type);
  if (index < 0) {
    library->entries.push_back(entry);
    return;
  }
  Entry& old = library->entries[index];
  Entry kept = entry;
  kept.checkOutMode = old.checkOutMode;
  kept.checkOutUser = old.checkOutUser;
  kept.checkOutLibrary = old.checkOutLibrary;
  old = kept;
}

void CopyArea(char* area, size_t size, const std::string& text) {
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  memcpy(area, text.data(), n);
  area[n] = '\0';
}

int32_t Now() { return static_cast<int32_t>(time(nullptr)); }

// The library an operation names, then the other libraries of the list, in
// order; those that cannot be read are left out.
std::vector<NamedLibrary> SearchLibraries(const char* primary, const Library* loaded) {
  std::vector<NamedLibrary> libraries;
  NamedLibrary first;
  first.file = OrEmpty(primary);
  if (loaded) first.library = *loaded;
  if (loaded || Load(primary, &first.library) == SAMPLE_OK) libraries.push_back(first);
  for (const std::string& file : Current().libraryList) {
    if (SameName(file, primary)) continue;
    NamedLibrary other;
    other.file = file;
    if (Load(file.c_str(), &other.library) == SAMPLE_OK) libraries.push_back(other);
  }
  Current().error.clear();  // a library that could not be read is no error here
  return libraries;
}

// ---- The compiler ----

bool IsIdChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '#' ||
         c == '$' || c == '%' || c == '-';
}

// One identifier of a source, outside comments and string literals.
struct Identifier {
  std::string name;
  int line;          // 1-based
  int column;        // 1-based
  bool declaration;  // in the part of a declaration line before its first ';'
  bool call;         // followed by an opening parenthesis
  bool opened;       // the argument of Open(...)
};

bool FollowsOpen(const std::string& line, size_t start) {
  size_t at = start;
  while (at > 0 && (line[at - 1] == ' ' || line[at - 1] == '\t')) --at;
  if (at == 0 || line[at - 1] != '(') return false;
  --at;
  while (at > 0 && (line[at - 1] == ' ' || line[at - 1] == '\t')) --at;
  return at >= 4 && _strnicmp(line.c_str() + at - 4, "open", 4) == 0 &&
         (at == 4 || !IsIdChar(static_cast<unsigned char>(line[at - 5])));
}

std::vector<Identifier> Identifiers(const std::string& source) {
  static const char* const kDeclarers[] = {"global", "public", "private", "protected",
                                           "forward", "function", "subroutine"};
  std::vector<Identifier> identifiers;
  bool inBlockComment = false;
  int lineNumber = 0;
  for (size_t at = 0; at < source.size();) {
    size_t end = source.find('\n', at);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();

    size_t declarationEnd = 0;
    size_t firstEnd = 0;
    while (firstEnd < line.size() && isalpha(static_cast<unsigned char>(line[firstEnd]))) ++firstEnd;
    for (const char* word : kDeclarers) {
      if (strlen(word) == firstEnd && _strnicmp(line.c_str(), word, firstEnd) == 0) {
        declarationEnd = line.find(';');
        if (declarationEnd == std::string::npos) declarationEnd = line.size();
      }
    }

    size_t i = 0;
    while (i < line.size()) {
      char c = line[i];
      if (inBlockComment) {
        size_t close = line.find("*/", i);
        if (close == std::string::npos) break;
        inBlockComment = false;
        i = close + 2;
      } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
        break;
      } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
        inBlockComment = true;
        i += 2;
      } else if (c == '"' || c == '\'') {
        for (++i; i < line.size() && line[i] != c; ++i)
          if (line[i] == '~') ++i;  // PowerScript's escape character
        ++i;
      } else if (IsIdChar(static_cast<unsigned char>(c))) {
        size_t start = i;
        while (i < line.size() && IsIdChar(static_cast<unsigned char>(line[i]))) ++i;
        size_t next = i;
        while (next < line.size() && (line[next] == ' ' || line[next] == '\t')) ++next;
        identifiers.push_back({line.substr(start, i - start), lineNumber, static_cast<int>(start) + 1,
                               start < declarationEnd, next < line.size() && line[next] == '(',
                               FollowsOpen(line, start)});
      } else {
        ++i;
      }
    }
  }
  return identifiers;
}

bool IsGlobalFunctionName(const std::string& name) {
  return name.size() > 2 && _strnicmp(name.c_str(), "f_", 2) == 0;
}

bool Known(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& known : names)
    if (SameName(known, name.c_str())) return true;
  return false;
}

// The Function entries of libraries.
std::vector<std::string> FunctionNames(const std::vector<NamedLibrary>& libraries) {
  std::vector<std::string> names;
  for (const NamedLibrary& named : libraries)
    for (const Entry& entry : named.library.entries)
      if (entry.type == TYPE_FUNCTION) names.push_back(entry.name);
  return names;
}

// The calls of global functions in source that name no known function and
// none that the source declares.
std::vector<Identifier> UndefinedCalls(const std::string& source, std::vector<std::string> known) {
  std::vector<Identifier> identifiers = Identifiers(source);
  for (const Identifier& identifier : identifiers)
    if (identifier.declaration && IsGlobalFunctionName(identifier.name)) known.push_back(identifier.name);
  std::vector<Identifier> undefined;
  for (const Identifier& identifier : identifiers) {
    if (!identifier.declaration && identifier.call && IsGlobalFunctionName(identifier.name) &&
        !Known(known, identifier.name))
      undefined.push_back(identifier);
  }
  return undefined;
}

// Hands the compiler's messages for one entry to the callback: a context line
// naming the entry, then one error per undefined call.
void ReportCompileErrors(const std::string& entry, int32_t type, const char* library,
                         const std::vector<Identifier>& undefined, Callback callback, void* userData) {
  if (undefined.empty() || !callback) return;
  std::string context = entry + " (" + TypeName(type) + ") in " + OrEmpty(library);
  CompileErrorRecord record = {0, nullptr, context.c_str(), 0, 0};
  callback(&record, userData);
  for (const Identifier& use : undefined) {
    std::string text = "Undefined function " + use.name + ".";
    CompileErrorRecord error = {1, SAMPLE_UNDEFINED_FUNCTION, text.c_str(), use.column, use.line};
    callback(&error, userData);
  }
}

// The problems of every entry of libraries, as link messages.
std::vector<std::string> LinkProblems(const std::vector<NamedLibrary>& libraries) {
  std::vector<std::string> known = FunctionNames(libraries);
  std::vector<std::string> problems;
  for (const NamedLibrary& named : libraries) {
    for (const Entry& entry : named.library.entries) {
      for (const Identifier& use : UndefinedCalls(entry.source, known)) {
        char where[64];
        snprintf(where, sizeof(where), ", line %d: undefined function ", use.line);
        problems.push_back(entry.name + " (" + TypeName(entry.type) + ") in " + named.file + where + use.name + ".");
      }
    }
  }
  return problems;
}

// The name after "global type NAME from" in the source's first such line.
std::string AncestorOf(const std::string& source) {
  for (size_t at = 0; at < source.size();) {
    size_t end = source.find('\n', at);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(at, end - at);
    at = end + 1;
    char name[256];
    char ancestor[256];
    if (sscanf(line.c_str(), "global type %255s from %255[^ \t\r`]", name, ancestor) == 2) return ancestor;
  }
  return std::string();
}

// ---- Builds ----

#define SAMPLE_EXECUTABLE_MAGIC "ORCA stand-in executable"
#define SAMPLE_DYNAMIC_MAGIC "ORCA stand-in dynamic library"

// Writes a build's file, but never over a file that is not one of ours.
int32_t WriteBuild(const char* path, const char* magic, const std::string& body) {
  std::string old;
  if (ReadWhole(path, &old) && old.compare(0, strlen(magic), magic) != 0)
    return Fail(SAMPLE_IO_ERROR, "%s exists and is not a stand-in build; it is left alone.", path);
  return WriteWhole(path, std::string(magic) + "\r\n" + body);
}

std::string DynamicLibraryName(const std::string& library) {
  size_t n = library.size();
  if (n >= 4 && _stricmp(library.c_str() + n - 4, ".pbl") == 0) return library.substr(0, n - 4) + ".pbd";
  return library + ".pbd";
}

int32_t BuildDynamicLibrary(const NamedLibrary& named) {
  std::string body = "library " + named.file + "\r\n";
  for (const Entry& entry : named.library.entries)
    body += std::string(TypeName(entry.type)) + " " + entry.name + "\r\n";
  return WriteBuild(DynamicLibraryName(named.file).c_str(), SAMPLE_DYNAMIC_MAGIC, body);
}

// ---- The entries ----

int32_t SessionOpen() {
  Current() = Session();
  Current().open = true;
  return static_cast<int32_t>(STANDIN_DEFAULT_SESSION);
}

bool SessionIsOurs(uint32_t session) { return Current().open && session == STANDIN_DEFAULT_SESSION; }

int32_t SessionGetError(char* buffer, int32_t size) {
  if (buffer && size > 0) CopyArea(buffer, static_cast<size_t>(size), Current().error);
  return 0;
}

int32_t SessionSetLibraryList(const char* const* names, int32_t count) {
  if (count < 0 || (count > 0 && !names)) return Fail(SAMPLE_BAD_ARGUMENT, "The library list is not valid.");
  std::vector<std::string> list;
  for (int32_t i = 0; i < count; ++i) {
    Library library;
    int32_t result = Load(names[i], &library);
    if (result != SAMPLE_OK) return result;
    list.push_back(names[i]);
  }
  Current().libraryList = list;
  Current().applLibrary.clear();
  Current().applName.clear();
  return SAMPLE_OK;
}

int32_t SessionSetCurrentAppl(const char* library, const char* application) {
  Session& session = Current();
  if (!library && !application) {
    session.applLibrary.clear();
    session.applName.clear();
    return SAMPLE_OK;
  }
  if (!Known(session.libraryList, OrEmpty(library)))
    return Fail(SAMPLE_NO_APPLICATION, "Library %s is not in the library list.", OrEmpty(library));
  Library loaded;
  int32_t result = Load(library, &loaded);
  if (result != SAMPLE_OK) return result;
  if (FindEntry(loaded, application, TYPE_APPLICATION) < 0)
    return Fail(SAMPLE_NO_APPLICATION, "Library %s has no application named %s.", library, OrEmpty(application));
  session.applLibrary = library;
  session.applName = OrEmpty(application);
  return SAMPLE_OK;
}

int32_t LibraryCreate(const char* path, const char* comment) {
  if (CheckName("library", path) != SAMPLE_OK) return SAMPLE_BAD_ARGUMENT;
  if (FileExists(path)) return Fail(SAMPLE_EXISTS, "%s exists already.", path);
  Library library;
  library.comment = OrEmpty(comment);
  return Save(path, library);
}

int32_t LibraryDelete(const char* path) {
  Library library;
  int32_t result = Load(path, &library);  // only ever deletes a sample library
  if (result != SAMPLE_OK) return result;
  return DeleteFileA(path) ? SAMPLE_OK : Fail(SAMPLE_IO_ERROR, "%s cannot be deleted.", path);
}

int32_t LibraryCommentModify(const char* path, const char* comment) {
  Library library;
  int32_t result = Load(path, &library);
  if (result != SAMPLE_OK) return result;
  library.comment = OrEmpty(comment);
  return Save(path, library);
}

int32_t LibraryDirectory(const char* path, char* comment, int32_t size, Callback callback, void* userData) {
  Library library;
  int32_t result = Load(path, &library);
  if (result != SAMPLE_OK) return result;
  if (comment && size > 0) CopyArea(comment, static_cast<size_t>(size), library.comment);
  for (const Entry& entry : library.entries) {
    DirectoryRecord record = {};
    CopyArea(record.comment, sizeof(record.comment), entry.comment);
    record.timeStamp = entry.stamp;
    record.size = static_cast<int32_t>(entry.source.size());
    record.name = entry.name.c_str();
    record.type = entry.type;
    if (callback) callback(&record, userData);
  }
  return SAMPLE_OK;
}

int32_t ListCheckOutEntries(const char* path, Callback callback, void* userData) {
  Library library;
  int32_t result = Load(path, &library);
  if (result != SAMPLE_OK) return result;
  for (const Entry& entry : library.entries) {
    if (!entry.checkOutMode) continue;
    CheckOutRecord record = {entry.name.c_str(), entry.checkOutLibrary.c_str(), entry.checkOutUser.c_str(),
                             entry.checkOutMode};
    if (callback) callback(&record, userData);
  }
  return SAMPLE_OK;
}

int32_t LibraryEntryCopy(const char* from, const char* to, const char* name, int32_t type, bool move) {
  Library source;
  int index;
  int32_t result = LoadEntry(from, name, type, &source, &index);
  if (result != SAMPLE_OK) return result;
  if (_stricmp(OrEmpty(from), OrEmpty(to)) == 0)
    return Fail(SAMPLE_BAD_ARGUMENT, "%s is both the source and the destination.", from);
  Library destination;
  result = Load(to, &destination);
  if (result != SAMPLE_OK) return result;
  Entry copy = source.entries[index];
  copy.checkOutMode = 0;
  copy.checkOutUser.clear();
  copy.checkOutLibrary.clear();
  PutEntry(&destination, copy);
  result = Save(to, destination);
  if (result != SAMPLE_OK || !move) return result;
  source.entries.erase(source.entries.begin() + index);
  return Save(from, source);
}

int32_t LibraryEntryDelete(const char* path, const char* name, int32_t type) {
  Library library;
  int index;
  int32_t result = LoadEntry(path, name, type, &library, &index);
  if (result != SAMPLE_OK) return result;
  library.entries.erase(library.entries.begin() + index);
  return Save(path, library);
}

int32_t LibraryEntryExport(const char* path, const char* name, int32_t type, char* buffer, int32_t size) {
  Library library;
  int index;
  int32_t result = LoadEntry(path, name, type, &library, &index);
  if (result != SAMPLE_OK) return result;
  const std::string& source = library.entries[index].source;
  if (!buffer || size < 0 || static_cast<size_t>(size) < source.size() + 1) {
    return Fail(SAMPLE_BUFFER_TOO_SMALL, "The buffer of %ld bytes is too small for the %lu bytes of %s.",
                static_cast<long>(size), static_cast<unsigned long>(source.size() + 1), name);
  }
  memcpy(buffer, source.c_str(), source.size() + 1);
  return SAMPLE_OK;
}

int32_t LibraryEntryInformation(const char* path, const char* name, int32_t type, InformationRecord* information) {
  Library library;
  int index;
  int32_t result = LoadEntry(path, name, type, &library, &index);
  if (result != SAMPLE_OK) return result;
  if (!information) return Fail(SAMPLE_BAD_ARGUMENT, "No information record was given.");
  const Entry& entry = library.entries[index];
  CopyArea(information->comment, sizeof(information->comment), entry.comment);
  information->timeStamp = entry.stamp;
  information->sourceSize = static_cast<int32_t>(entry.source.size());
  information->objectSize = 64 + 2 * information->sourceSize;  // a made-up compiled size
  return SAMPLE_OK;
}

// One entry of an import: where it goes and what it holds.
struct Import {
  const char* library;
  Entry entry;
};

// Compiles every import against the libraries' functions and the imported
// ones; stores them all, or none when any is rejected.
int32_t CompileAndStore(const std::vector<Import>& imports, Callback callback, void* userData) {
  for (const Import& import : imports) {
    if (CheckName("library", import.library) != SAMPLE_OK) return SAMPLE_BAD_ARGUMENT;
    if (CheckName("entry", import.entry.name.c_str()) != SAMPLE_OK) return SAMPLE_BAD_ARGUMENT;
    if (CheckType(import.entry.type) != SAMPLE_OK) return SAMPLE_BAD_ARGUMENT;
    Library library;
    int32_t result = Load(import.library, &library);
    if (result != SAMPLE_OK) return result;
  }
  int rejected = 0;
  for (const Import& import : imports) {
    std::vector<std::string> known = FunctionNames(SearchLibraries(import.library, nullptr));
    for (const Import& other : imports)
      if (other.entry.type == TYPE_FUNCTION) known.push_back(other.entry.name);
    std::vector<Identifier> undefined = UndefinedCalls(import.entry.source, known);
    ReportCompileErrors(import.entry.name, import.entry.type, import.library, undefined, callback, userData);
    rejected += !undefined.empty();
  }
  if (rejected > 0) {
    return Fail(SAMPLE_COMPILE_FAILED, "%d of %d entries did not compile; nothing was imported.", rejected,
                static_cast<int>(imports.size()));
  }
  for (const Import& import : imports) {
    Library library;
    int32_t result = Load(import.library, &library);
    if (result == SAMPLE_OK) {
      PutEntry(&library, import.entry);
      result = Save(import.library, library);
    }
    if (result != SAMPLE_OK) return result;
  }
  return SAMPLE_OK;
}

Import MakeImport(const char* library, const char* name, int32_t type, const char* comment, const char* source,
                  int32_t length) {
  Import import;
  import.library = library;
  import.entry.type = type;
  import.entry.stamp = Now();
  import.entry.name = OrEmpty(name);
  import.entry.comment = OrEmpty(comment);
  if (source && length > 0) import.entry.source.assign(source, static_cast<size_t>(length));
  return import;
}

int32_t CompileEntryImport(const char* library, const char* name, int32_t type, const char* comment,
                           const char* source, int32_t length, Callback callback, void* userData) {
  if (length < 0 || (length > 0 && !source)) return Fail(SAMPLE_BAD_ARGUMENT, "The source is not valid.");
  return CompileAndStore({MakeImport(library, name, type, comment, source, length)}, callback, userData);
}

int32_t CompileEntryImportList(const char* const* libraries, const char* const* names, const int32_t* types,
                               const char* const* comments, const char* const* sources, const int32_t* lengths,
                               int32_t count, Callback callback, void* userData) {
  if (count < 0 || (count > 0 && (!libraries || !names || !types || !comments || !sources || !lengths)))
    return Fail(SAMPLE_BAD_ARGUMENT, "The import list is not valid.");
  std::vector<Import> imports;
  for (int32_t i = 0; i < count; ++i) {
    if (lengths[i] < 0 || (lengths[i] > 0 && !sources[i]))
      return Fail(SAMPLE_BAD_ARGUMENT, "Source %ld is not valid.", static_cast<long>(i + 1));
    imports.push_back(MakeImport(libraries[i], names[i], types[i], comments[i], sources[i], lengths[i]));
  }
  return CompileAndStore(imports, callback, userData);
}

int32_t CompileEntryRegenerate(const char* path, const char* name, int32_t type, Callback callback,
                               void* userData) {
  Library library;
  int index;
  int32_t result = LoadEntry(path, name, type, &library, &index);
  if (result != SAMPLE_OK) return result;
  const Entry& entry = library.entries[index];
  std::vector<Identifier> undefined = UndefinedCalls(entry.source, FunctionNames(SearchLibraries(path, &library)));
  ReportCompileErrors(entry.name, entry.type, path, undefined, callback, userData);
  if (!undefined.empty()) return Fail(SAMPLE_COMPILE_FAILED, "%s did not compile.", entry.name.c_str());
  return SAMPLE_OK;
}

int32_t ObjectQueryHierarchy(const char* path, const char* name, int32_t type, Callback callback, void* userData) {
  Library library;
  int index;
  int32_t result = LoadEntry(path, name, type, &library, &index);
  if (result != SAMPLE_OK) return result;
  std::vector<NamedLibrary> libraries = SearchLibraries(path, &library);
  std::string ancestor = AncestorOf(library.entries[index].source);
  for (int depth = 0; !ancestor.empty() && depth < 32; ++depth) {
    TextRecord record = {ancestor.c_str()};
    if (callback) callback(&record, userData);
    std::string next;
    for (const NamedLibrary& named : libraries) {
      int found = FindEntry(named.library, ancestor.c_str(), type);
      if (found >= 0) {
        next = AncestorOf(named.library.entries[found].source);
        break;
      }
    }
    ancestor = next;
  }
  return SAMPLE_OK;
}

// The entries of the libraries whose names the source mentions outside
// comments and strings, each once, in the order of their first mention; the
// kind is Open (1) when the first mention is the argument of Open(...).
int32_t ObjectQueryReference(const char* path, const char* name, int32_t type, Callback callback, void* userData) {
  Library library;
  int index;
  int32_t result = LoadEntry(path, name, type, &library, &index);
  if (result != SAMPLE_OK) return result;
  std::vector<NamedLibrary> libraries = SearchLibraries(path, &library);
  std::vector<std::string> reported;
  for (const Identifier& word : Identifiers(library.entries[index].source)) {
    if (SameName(word.name, name) || Known(reported, word.name)) continue;
    for (const NamedLibrary& named : libraries) {
      int found = -1;
      for (size_t e = 0; e < named.library.entries.size() && found < 0; ++e)
        if (SameName(named.library.entries[e].name, word.name.c_str())) found = static_cast<int>(e);
      if (found < 0) continue;
      const Entry& entry = named.library.entries[found];
      ReferenceRecord record = {named.file.c_str(), entry.name.c_str(), entry.type, word.opened ? 1 : 0};
      if (callback) callback(&record, userData);
      reported.push_back(word.name);
      break;
    }
  }
  return SAMPLE_OK;
}

int32_t ExecutableCreate(const char* executable, const char* icon, const char* resource, Callback callback,
                         void* userData, const int32_t* flags, int32_t count) {
  const Session& session = Current();
  if (session.applName.empty()) return Fail(SAMPLE_NO_APPLICATION, "The current application is not set.");
  if (CheckName("executable", executable) != SAMPLE_OK) return SAMPLE_BAD_ARGUMENT;
  if (count != static_cast<int32_t>(session.libraryList.size()) || (count > 0 && !flags)) {
    return Fail(SAMPLE_BAD_ARGUMENT, "%ld library flags were given for the %lu libraries of the list.",
                static_cast<long>(count), static_cast<unsigned long>(session.libraryList.size()));
  }
  std::vector<NamedLibrary> libraries;
  std::vector<std::string> problems;
  for (const std::string& file : session.libraryList) {
    NamedLibrary named;
    named.file = file;
    if (Load(file.c_str(), &named.library) == SAMPLE_OK) {
      libraries.push_back(named);
    } else {
      problems.push_back(Current().error);
    }
  }
  for (const std::string& problem : LinkProblems(libraries)) problems.push_back(problem);
  for (const std::string& problem : problems) {
    TextRecord record = {problem.c_str()};
    if (callback) callback(&record, userData);
  }
  if (!problems.empty()) {
    return Fail(SAMPLE_LINK_FAILED, "%s was not built: %lu problem%s.", executable,
                static_cast<unsigned long>(problems.size()), problems.size() == 1 ? "" : "s");
  }
  std::string body = "application " + session.applName + " in " + session.applLibrary + "\r\n";
  if (icon && *icon) body += std::string("icon ") + icon + "\r\n";
  if (resource && *resource) body += std::string("resources ") + resource + "\r\n";
  for (size_t i = 0; i < libraries.size(); ++i) {
    body += "library " + libraries[i].file + (flags[i] ? " (dynamic)\r\n" : "\r\n");
    if (flags[i]) {
      int32_t result = BuildDynamicLibrary(libraries[i]);
      if (result != SAMPLE_OK) return result;
    }
  }
  return WriteBuild(executable, SAMPLE_EXECUTABLE_MAGIC, body);
}

int32_t DynamicLibraryCreate(const char* path) {
  NamedLibrary named;
  named.file = OrEmpty(path);
  int32_t result = Load(path, &named.library);
  if (result != SAMPLE_OK) return result;
  std::vector<std::string> problems = LinkProblems(SearchLibraries(path, &named.library));
  if (!problems.empty()) return Fail(SAMPLE_COMPILE_FAILED, "%s", problems[0].c_str());
  return BuildDynamicLibrary(named);
}

// Check-out copies the entry into the working library, marked d there and s
// in the library it came from; check-in copies the working copy back from
// working to original, clears both marks and removes the working copy.
int32_t CheckOutEntry(const char* name, const char* from, const char* to, const char* user, int32_t type) {
  Library original;
  int index;
  int32_t result = LoadEntry(from, name, type, &original, &index);
  if (result != SAMPLE_OK) return result;
  Entry& entry = original.entries[index];
  if (entry.checkOutMode) {
    return Fail(SAMPLE_CHECK_OUT, "%s is checked out already, to %s by %s.", entry.name.c_str(),
                entry.checkOutLibrary.c_str(), entry.checkOutUser.c_str());
  }
  if (_stricmp(OrEmpty(from), OrEmpty(to)) == 0)
    return Fail(SAMPLE_BAD_ARGUMENT, "%s is both the source and the destination.", from);
  Library working;
  result = Load(to, &working);
  if (result != SAMPLE_OK) return result;
  if (FindEntry(working, name, type) >= 0) return Fail(SAMPLE_EXISTS, "%s holds %s already.", to, name);
  Entry copy = entry;
  copy.checkOutMode = 'd';
  copy.checkOutUser = OrEmpty(user);
  copy.checkOutLibrary = from;
  working.entries.push_back(copy);
  entry.checkOutMode = 's';
  entry.checkOutUser = OrEmpty(user);
  entry.checkOutLibrary = to;
  result = Save(to, working);
  return result == SAMPLE_OK ? Save(from, original) : result;
}

int32_t CheckInEntry(const char* name, const char* from, const char* to, const char* user, int32_t type) {
  Library working;
  int workingIndex;
  int32_t result = LoadEntry(from, name, type, &working, &workingIndex);
  if (result != SAMPLE_OK) return result;
  Library original;
  int originalIndex;
  result = LoadEntry(to, name, type, &original, &originalIndex);
  if (result != SAMPLE_OK) return result;
  const Entry& copy = working.entries[workingIndex];
  Entry& entry = original.entries[originalIndex];
  if (copy.checkOutMode != 'd' || entry.checkOutMode != 's' || !SameName(copy.checkOutLibrary, to) ||
      !SameName(entry.checkOutLibrary, from)) {
    return Fail(SAMPLE_CHECK_OUT, "%s in %s is not a working copy of %s.", entry.name.c_str(), from, to);
  }
  if (!SameName(entry.checkOutUser, user)) {
    return Fail(SAMPLE_CHECK_OUT, "%s is checked out by %s, not by %s.", entry.name.c_str(),
                entry.checkOutUser.c_str(), OrEmpty(user));
  }
  entry.source = copy.source;
  entry.comment = copy.comment;
  entry.stamp = copy.stamp;
  entry.checkOutMode = 0;
  entry.checkOutUser.clear();
  entry.checkOutLibrary.clear();
  working.entries.erase(working.entries.begin() + workingIndex);
  result = Save(to, original);
  return result == SAMPLE_OK ? Save(from, working) : result;
}

template <typename T>
T Arg(uint32_t arg) {
  return reinterpret_cast<T>(static_cast<uintptr_t>(arg));
}

int32_t Int(uint32_t arg) { return static_cast<int32_t>(arg); }

}  // namespace

int32_t SampleDispatch(int ordinal, const uint32_t* a) {
  switch (ordinal) {
    case ORD_SESSION_OPEN:
      return SessionOpen();
    case ORD_SESSION_CLOSE:
      Current() = Session();
      return SAMPLE_OK;
    case ORD_SESSION_GET_ERROR:
      return SessionGetError(Arg<char*>(a[1]), Int(a[2]));
    default:
      break;
  }
  Current().error.clear();
  if (!SessionIsOurs(a[0])) return Fail(SAMPLE_BAD_ARGUMENT, "No session is open.");
  switch (ordinal) {
    case ORD_SESSION_SET_LIBRARY_LIST:
      return SessionSetLibraryList(Arg<const char* const*>(a[1]), Int(a[2]));
    case ORD_SESSION_SET_CURRENT_APPL:
      return SessionSetCurrentAppl(Text(a[1]), Text(a[2]));
    case ORD_LIBRARY_COMMENT_MODIFY:
      return LibraryCommentModify(Text(a[1]), Text(a[2]));
    case ORD_LIBRARY_CREATE:
      return LibraryCreate(Text(a[1]), Text(a[2]));
    case ORD_LIBRARY_DELETE:
      return LibraryDelete(Text(a[1]));
    case ORD_LIBRARY_DIRECTORY:
      return LibraryDirectory(Text(a[1]), Arg<char*>(a[2]), Int(a[3]), Arg<Callback>(a[4]), Arg<void*>(a[5]));
    case ORD_LIBRARY_ENTRY_COPY:
    case ORD_LIBRARY_ENTRY_MOVE:
      return LibraryEntryCopy(Text(a[1]), Text(a[2]), Text(a[3]), Int(a[4]), ordinal == ORD_LIBRARY_ENTRY_MOVE);
    case ORD_LIBRARY_ENTRY_DELETE:
      return LibraryEntryDelete(Text(a[1]), Text(a[2]), Int(a[3]));
    case ORD_LIBRARY_ENTRY_EXPORT:
      return LibraryEntryExport(Text(a[1]), Text(a[2]), Int(a[3]), Arg<char*>(a[4]), Int(a[5]));
    case ORD_LIBRARY_ENTRY_INFORMATION:
      return LibraryEntryInformation(Text(a[1]), Text(a[2]), Int(a[3]), Arg<InformationRecord*>(a[4]));
    case ORD_COMPILE_ENTRY_IMPORT:
      return CompileEntryImport(Text(a[1]), Text(a[2]), Int(a[3]), Text(a[4]), Text(a[5]), Int(a[6]),
                                Arg<Callback>(a[7]), Arg<void*>(a[8]));
    case ORD_COMPILE_ENTRY_IMPORT_LIST:
      return CompileEntryImportList(Arg<const char* const*>(a[1]), Arg<const char* const*>(a[2]),
                                    Arg<const int32_t*>(a[3]), Arg<const char* const*>(a[4]),
                                    Arg<const char* const*>(a[5]), Arg<const int32_t*>(a[6]), Int(a[7]),
                                    Arg<Callback>(a[8]), Arg<void*>(a[9]));
    case ORD_COMPILE_ENTRY_REGENERATE:
      return CompileEntryRegenerate(Text(a[1]), Text(a[2]), Int(a[3]), Arg<Callback>(a[4]), Arg<void*>(a[5]));
    case ORD_OBJECT_QUERY_HIERARCHY:
      return ObjectQueryHierarchy(Text(a[1]), Text(a[2]), Int(a[3]), Arg<Callback>(a[4]), Arg<void*>(a[5]));
    case ORD_OBJECT_QUERY_REFERENCE:
      return ObjectQueryReference(Text(a[1]), Text(a[2]), Int(a[3]), Arg<Callback>(a[4]), Arg<void*>(a[5]));
    case ORD_EXECUTABLE_CREATE:
      return ExecutableCreate(Text(a[1]), Text(a[2]), Text(a[3]), Arg<Callback>(a[4]), Arg<void*>(a[5]),
                              Arg<const int32_t*>(a[6]), Int(a[7]));
    case ORD_DYNAMIC_LIBRARY_CREATE:
      return DynamicLibraryCreate(Text(a[1]));
    case ORD_CHECK_OUT_ENTRY:
      return CheckOutEntry(Text(a[1]), Text(a[2]), Text(a[3]), Text(a[4]), Int(a[5]));
    case ORD_CHECK_IN_ENTRY:
      return CheckInEntry(Text(a[1]), Text(a[2]), Text(a[3]), Text(a[4]), Int(a[5]));
    case ORD_LIST_CHECK_OUT_ENTRIES:
      return ListCheckOutEntries(Text(a[1]), Arg<Callback>(a[2]), Arg<void*>(a[3]));
    default:
      return Fail(SAMPLE_BAD_ARGUMENT, "Entry %d is not known.", ordinal);
  }
}
