// The ORCA stand-in's sample store: the 24 entries answered from library files
// on disk (store.h has the format, compiler.h the compiler's rule). Every
// entry reads the files it needs, each once, and writes back what it changed,
// each once; the session keeps what it read while the files stay as they were
// (library_cache.h), so beside those copies nothing but the session's library
// list, current application and last error lives in the process. As with ORCA, compiling,
// the object queries and the builds need the library list and the current
// application, each of which a session sets once; the library management
// entries need neither. Failures answer with ORCA 7's codes (orca/results.h).
#include "dispatch.h"

#include <ctype.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "args.h"
#include "common/files.h"
#include "compiler.h"
#include "control.h"
#include "library_cache.h"
#include "orca/orca.h"
#include "pbl.h"
#include "real_library.h"
#include "scripttext/id_chars.h"
#include "store.h"

namespace {

// What a regenerate checks an entry against across the libraries of its
// search: their Function entries, their entries of each type and what their
// objects inherit. The session keeps the last one while a search finds the
// same libraries, the very copies the cache keeps (a file read again is a new
// copy), as a pass over an application's entries asks for it once per entry.
struct SearchIndex {
  std::vector<NamedLibrary> libraries;
  NameSet functions;
  std::vector<NameSet> ofType;
  Inheritance inheritance;  // points into libraries, which it keeps
};

struct Session {
  bool open = false;
  bool listSet = false;
  bool applSet = false;
  std::vector<std::string> libraryList;
  std::string applLibrary;
  std::string applName;
  std::string error;
  LibraryCache cache;  // the library files read, while they stay as they were
  SearchIndex search;  // the last regenerate's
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

int32_t CheckType(int32_t type) {
  if (type >= 0 && type < ENTRY_TYPE_COUNT) return ORCA_OK;
  return Fail(ORCA_INVALID_PARAMETERS, "The entry type %d is not known.", type);
}

int32_t CheckName(const char* what, const char* name) {
  if (name && *name) return ORCA_OK;
  return Fail(ORCA_INVALID_PARAMETERS, "A %s name is needed.", what);
}

// A name a new entry can take: 1 to 40 of PowerScript's identifier
// characters, beginning with a letter.
int32_t CheckEntryName(const std::string& name) {
  bool valid = !name.empty() && name.size() <= 40 && isalpha(static_cast<unsigned char>(name[0]));
  for (unsigned char c : name) valid = valid && IsIdentifierUnit(c);
  if (valid) return ORCA_OK;
  return Fail(ORCA_INVALID_NAME, "\"%s\" is not a valid entry name.", name.c_str());
}

// What compiling, the object queries and the builds need first.
int32_t CheckListAndApplication() {
  if (!Current().listSet) return Fail(ORCA_LIBRARY_LIST_NOT_SET, "The library list is not set.");
  if (!Current().applSet) return Fail(ORCA_CURRENT_APPL_NOT_SET, "The current application is not set.");
  return ORCA_OK;
}

bool NeedsListAndApplication(int ordinal) {
  switch (ordinal) {
    case ORD_COMPILE_ENTRY_IMPORT:
    case ORD_COMPILE_ENTRY_IMPORT_LIST:
    case ORD_COMPILE_ENTRY_REGENERATE:
    case ORD_OBJECT_QUERY_HIERARCHY:
    case ORD_OBJECT_QUERY_REFERENCE:
    case ORD_EXECUTABLE_CREATE:
    case ORD_DYNAMIC_LIBRARY_CREATE: return true;
    default: return false;
  }
}

// The library a compile, a query or a build names must be one of the list.
int32_t CheckInList(const char* path) {
  if (CheckName("library", path) != ORCA_OK) return ORCA_INVALID_PARAMETERS;
  if (Known(Current().libraryList, path)) return ORCA_OK;
  return Fail(ORCA_LIBRARY_NOT_IN_LIST, "Library %s is not in the library list.", path);
}

// ---- Library files ----

// Writes through a temporary file, so a library is never left half written.
int32_t WriteWhole(const char* path, const std::string& content) {
  if (IsRealLibraryFile(path)) return Fail(ORCA_INVALID_PARAMETERS, "%s", RealLibraryRefusal(path).c_str());
  ForgetLibraryFile(&Current().cache, path);
  std::string temporary = std::string(path) + ".tmp";
  CountWrittenBytes(content.size());
  if (WriteThroughTemporary(path, temporary, content)) return ORCA_OK;
  return Fail(ORCA_LIBRARY_IO_ERROR, "%s cannot be written.", path);
}

bool FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool FileIdentity(const char* path, BY_HANDLE_FILE_INFORMATION* identity) {
  HANDLE file =
      CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool known = GetFileInformationByHandle(file, identity) != 0;
  CloseHandle(file);
  return known;
}

// Whether two names name one file: the same name without regard to case, or
// the same file of the same volume however it is spelled (.\, ..\, a full
// path, / for \), so that an operation on "two" libraries never saves one
// over the other.
bool SameFile(const char* a, const char* b) {
  if (SameName(OrEmpty(a), OrEmpty(b))) return true;
  BY_HANDLE_FILE_INFORMATION first, second;
  return a && b && FileIdentity(a, &first) && FileIdentity(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

// A file a build reads (an icon, a resource file): none for a null name,
// otherwise a file that exists; an empty name is a file that does not.
int32_t CheckBuildFile(const char* what, const char* path) {
  DWORD attributes = path ? GetFileAttributesA(path) : 0;
  if (!path || (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))) return ORCA_OK;
  return Fail(ORCA_LIBRARY_IO_ERROR, "The %s file \"%s\" does not exist.", what, path);
}

// The library file at path, a sample library or a real one, as the store
// last read it (library_cache.h).
int32_t Load(const char* path, SharedLibrary* library) {
  if (CheckName("library", path) != ORCA_OK) return ORCA_INVALID_PARAMETERS;
  std::shared_ptr<const LoadedLibrary> loaded;
  std::string error;
  int32_t result = ReadLibraryFile(&Current().cache, path, &loaded, &error);
  if (result != ORCA_OK) return Fail(result, "%s", error.c_str());
  *library = SharedLibrary(loaded, &loaded->library);
  return ORCA_OK;
}

// The same, as a copy to change and save.
int32_t LoadCopy(const char* path, Library* library) {
  SharedLibrary read;
  int32_t result = Load(path, &read);
  if (result == ORCA_OK) *library = *read;
  return result;
}

int32_t Save(const char* path, const Library& library) { return WriteWhole(path, FormatLibrary(library)); }

int32_t NoEntry(const char* library, const char* name, int32_t type) {
  return Fail(ORCA_OBJECT_NOT_FOUND, "Library %s has no %s named %s.", library, TypeName(type), OrEmpty(name));
}

// Loads library and finds the entry; index receives its position.
int32_t LoadEntry(const char* path, const char* name, int32_t type, SharedLibrary* library, int* index) {
  int32_t result = CheckType(type);
  if (result == ORCA_OK) result = Load(path, library);
  if (result != ORCA_OK) return result;
  *index = FindEntry(**library, name, type);
  return *index < 0 ? NoEntry(path, name, type) : ORCA_OK;
}

int32_t Now() { return static_cast<int32_t>(time(nullptr)); }

// The library an operation names, then the other libraries of the list, in
// order; those that cannot be read are left out.
std::vector<NamedLibrary> SearchLibraries(const char* primary, const SharedLibrary& loaded) {
  std::vector<NamedLibrary> libraries;
  NamedLibrary first;
  first.file = OrEmpty(primary);
  first.library = loaded;
  if (loaded || Load(primary, &first.library) == ORCA_OK) libraries.push_back(first);
  for (const std::string& file : Current().libraryList) {
    if (SameName(file, primary)) continue;
    NamedLibrary other;
    other.file = file;
    if (Load(file.c_str(), &other.library) == ORCA_OK) libraries.push_back(other);
  }
  Current().error.clear();  // a library that could not be read is no error here
  return libraries;
}

// ---- The compiler's messages ----

// What the compiler finds wrong in one entry: an ancestor that is not there,
// and the calls of undefined functions.
struct Findings {
  std::string ancestor;
  int ancestorLine = 0;
  int ancestorColumn = 0;
  std::vector<Identifier> undefined;
  bool Empty() const { return ancestor.empty() && undefined.empty(); }
};

// The names of the entries of library, for the ancestor rule, into byType
// by their type.
void AddEntries(const Library& library, std::vector<NameSet>* byType) {
  for (const Entry& entry : library.entries)
    if (entry.type >= 0 && static_cast<size_t>(entry.type) < byType->size()) (*byType)[entry.type].insert(entry.name);
}

// The index of the libraries a search found: the session's last one when
// the search found the same libraries, otherwise made anew.
SearchIndex* IndexOf(const std::vector<NamedLibrary>& libraries) {
  SearchIndex* index = &Current().search;
  bool same = index->libraries.size() == libraries.size();
  for (size_t i = 0; same && i < libraries.size(); ++i)
    same = index->libraries[i].library == libraries[i].library && index->libraries[i].file == libraries[i].file;
  if (same) return index;
  *index = SearchIndex();
  index->libraries = libraries;
  index->functions = FunctionNames(libraries);
  index->ofType.resize(ENTRY_TYPE_COUNT);
  for (const NamedLibrary& named : index->libraries) {
    AddEntries(*named.library, &index->ofType);
    AddObjects(*named.library, &index->inheritance);
  }
  return index;
}

// Finds what is wrong in entry against the functions known, the entries of
// its type that are there already and what its ancestors there declare.
Findings Check(const Entry& entry, const NameSet& functions, const NameSet& ofItsType, Inheritance* inheritance) {
  Findings findings;
  findings.ancestor = UnknownAncestor(entry.source, ofItsType, &findings.ancestorLine, &findings.ancestorColumn);
  findings.undefined = UndefinedCalls(entry.source, functions, InheritedFunctions(entry.source, inheritance));
  return findings;
}

// Hands the compiler's messages for one entry to the callback as ORCA sends
// them: a context line "Object: NAME", then for each script that holds errors
// a context line with the script's name (the entry's own outside every
// script) and the script's errors: an unknown ancestor first (named outside
// every script), then one per undefined call. Lines and columns count in the
// whole source.
void ReportCompileErrors(const Entry& entry, const Findings& findings, OrcaCallback callback, void* userData) {
  if (findings.Empty() || !callback) return;
  std::string object = "Object: " + entry.name;
  CompileErrorRecord context = {COMPILE_CONTEXT_LEVEL, nullptr, object.c_str(), 0, 0};
  callback(&context, userData);
  std::string script;
  bool first = true;
  if (!findings.ancestor.empty()) {
    script = entry.name;
    first = false;
    CompileErrorRecord scriptLine = {COMPILE_CONTEXT_LEVEL, nullptr, script.c_str(), 0, 0};
    callback(&scriptLine, userData);
    std::string text = "The ancestor " + findings.ancestor + " of " + entry.name + " is not defined.";
    CompileErrorRecord error = {COMPILE_ERROR_LEVEL, SAMPLE_UNKNOWN_ANCESTOR, text.c_str(), findings.ancestorColumn,
                                findings.ancestorLine};
    callback(&error, userData);
  }
  for (const Identifier& use : findings.undefined) {
    std::string name = ScriptNameAt(entry.source, use.line);
    if (name.empty()) name = entry.name;
    if (first || name != script) {
      script = name;
      first = false;
      CompileErrorRecord scriptLine = {COMPILE_CONTEXT_LEVEL, nullptr, script.c_str(), 0, 0};
      callback(&scriptLine, userData);
    }
    std::string text = "Undefined function " + use.name + ".";
    CompileErrorRecord error = {COMPILE_ERROR_LEVEL, SAMPLE_UNDEFINED_FUNCTION, text.c_str(), use.column, use.line};
    callback(&error, userData);
  }
}

// ---- Builds ----

#define SAMPLE_EXECUTABLE_MAGIC "ORCA stand-in executable"
#define SAMPLE_DYNAMIC_MAGIC "ORCA stand-in dynamic library"

// Writes a build's file, but never over a file that is not one of ours.
int32_t WriteBuild(const char* path, const char* magic, const std::string& body) {
  std::string old;
  bool read = ReadLibraryBytes(path, &old);
  if ((read && old.compare(0, strlen(magic), magic) != 0) || (!read && FileExists(path)))
    return Fail(ORCA_LIBRARY_IO_ERROR, "%s exists and is not a stand-in build; it is left alone.", path);
  return WriteWhole(path, std::string(magic) + "\r\n" + body);
}

std::string DynamicLibraryName(const std::string& library) {
  size_t n = library.size();
  if (n >= 4 && SameName(library.c_str() + n - 4, ".pbl")) return library.substr(0, n - 4) + ".pbd";
  return library + ".pbd";
}

// Why the dynamic library of a library cannot stand in for it, or an empty text.
std::string DynamicLibraryProblem(const std::string& library) {
  std::string file = DynamicLibraryName(library);
  std::string content;
  if (!ReadLibraryBytes(file.c_str(), &content))
    return file + ", the dynamic library of " + library + ", does not exist; it is built by DynamicLibraryCreate.";
  if (content.compare(0, strlen(SAMPLE_DYNAMIC_MAGIC), SAMPLE_DYNAMIC_MAGIC) != 0)
    return file + " is not a dynamic library.";
  return std::string();
}

int32_t BuildDynamicLibrary(const NamedLibrary& named) {
  std::string body = "library " + named.file + "\r\n";
  for (const Entry& entry : named.library->entries)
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

// Once per session, as the current application.
int32_t SessionSetLibraryList(const char* const* names, int32_t count) {
  Session& session = Current();
  if (session.listSet) return Fail(ORCA_DUPLICATE_OPERATION, "The library list of this session is set already.");
  if (count < 1) return Fail(ORCA_INVALID_PARAMETERS, "A library list names at least one library.");
  if (!names) return Fail(ORCA_INVALID_PARAMETERS, "The library list is not valid.");
  std::vector<std::string> list;
  for (int32_t i = 0; i < count; ++i) {
    SharedLibrary library;
    int32_t result = Load(names[i], &library);
    if (result != ORCA_OK) return result;
    list.push_back(names[i]);
  }
  session.libraryList = list;
  session.listSet = true;
  return ORCA_OK;
}

int32_t SessionSetCurrentAppl(const char* library, const char* application) {
  Session& session = Current();
  if (session.applSet) return Fail(ORCA_DUPLICATE_OPERATION, "The current application of this session is set already.");
  if (!session.listSet) return Fail(ORCA_LIBRARY_LIST_NOT_SET, "The library list is not set.");
  // Two empty texts set no application, as ORCA's guide builds a new one: the
  // first session imports the application object into the application's
  // library, which is the whole list.
  if (!*OrEmpty(library) && !*OrEmpty(application)) {
    session.applLibrary.clear();
    session.applName.clear();
    session.applSet = true;
    return ORCA_OK;
  }
  if (!application || !*application) return Fail(ORCA_INVALID_PARAMETERS, "An application name is needed.");
  int32_t result = CheckInList(library);
  if (result != ORCA_OK) return result;
  SharedLibrary loaded;
  result = Load(library, &loaded);
  if (result != ORCA_OK) return result;
  if (FindEntry(*loaded, application, TYPE_APPLICATION) < 0)
    return Fail(ORCA_OBJECT_NOT_FOUND, "Library %s has no application named %s.", library, application);
  session.applLibrary = library;
  session.applName = application;
  session.applSet = true;
  return ORCA_OK;
}

int32_t LibraryCreate(const char* path, const char* comment) {
  if (CheckName("library", path) != ORCA_OK) return ORCA_INVALID_PARAMETERS;
  if (FileExists(path)) return Fail(ORCA_OBJECT_EXISTS, "%s exists already.", path);
  Library library;
  library.comment = OrEmpty(comment);
  return Save(path, library);
}

int32_t LibraryDelete(const char* path) {
  SharedLibrary library;
  int32_t result = Load(path, &library);  // only ever deletes a sample library
  if (result != ORCA_OK) return result;
  ForgetLibraryFile(&Current().cache, path);
  return DeleteFileA(path) ? ORCA_OK : Fail(ORCA_LIBRARY_IO_ERROR, "%s cannot be deleted.", path);
}

int32_t LibraryCommentModify(const char* path, const char* comment) {
  Library library;
  int32_t result = LoadCopy(path, &library);
  if (result != ORCA_OK) return result;
  library.comment = OrEmpty(comment);
  return Save(path, library);
}

int32_t LibraryDirectory(const char* path, char* comment, int32_t size, OrcaCallback callback, void* userData) {
  SharedLibrary library;
  int32_t result = Load(path, &library);
  if (result != ORCA_OK) return result;
  if (comment && size > 0) CopyArea(comment, static_cast<size_t>(size), library->comment);
  for (const Entry& entry : library->entries) {
    DirectoryRecord record = {};
    CopyArea(record.comment, sizeof(record.comment), entry.comment);
    record.timeStamp = entry.stamp;
    record.size = static_cast<int32_t>(entry.source.size());
    record.name = entry.name.c_str();
    record.type = entry.type;
    if (callback) callback(&record, userData);
  }
  return ORCA_OK;
}

int32_t ListCheckOutEntries(const char* path, OrcaCallback callback, void* userData) {
  SharedLibrary library;
  int32_t result = Load(path, &library);
  if (result != ORCA_OK) return result;
  for (const Entry& entry : library->entries) {
    if (!entry.checkOutMode) continue;
    bool registered = entry.checkOutMode == 'r';  // registered, not checked out: no user, no other library
    CheckOutRecord record = {entry.name.c_str(), registered ? nullptr : entry.checkOutLibrary.c_str(),
                             registered ? nullptr : entry.checkOutUser.c_str(), entry.checkOutMode};
    if (callback) callback(&record, userData);
  }
  return ORCA_OK;
}

int32_t LibraryEntryCopy(const char* from, const char* to, const char* name, int32_t type, bool move) {
  SharedLibrary source;
  int index = -1;
  int32_t result = LoadEntry(from, name, type, &source, &index);
  if (result != ORCA_OK) return result;
  if (SameFile(from, to)) return Fail(ORCA_INVALID_PARAMETERS, "%s is both the source and the destination.", from);
  Library destination;
  result = LoadCopy(to, &destination);
  if (result != ORCA_OK) return result;
  Entry copy = source->entries[index];
  copy.checkOutMode = 0;
  copy.checkOutUser.clear();
  copy.checkOutLibrary.clear();
  PutEntry(&destination, copy);
  result = Save(to, destination);
  if (result != ORCA_OK || !move) return result;
  Library rest = *source;
  rest.entries.erase(rest.entries.begin() + index);
  return Save(from, rest);
}

int32_t LibraryEntryDelete(const char* path, const char* name, int32_t type) {
  SharedLibrary read;
  int index = -1;
  int32_t result = LoadEntry(path, name, type, &read, &index);
  if (result != ORCA_OK) return result;
  Library library = *read;
  library.entries.erase(library.entries.begin() + index);
  return Save(path, library);
}

int32_t LibraryEntryExport(const char* path, const char* name, int32_t type, char* buffer, int32_t size) {
  SharedLibrary library;
  int index = -1;
  int32_t result = LoadEntry(path, name, type, &library, &index);
  if (result != ORCA_OK) return result;
  // A source that fills the buffer exactly comes without a terminator.
  const std::string& source = library->entries[index].source;
  if (!buffer || size < 0 || static_cast<size_t>(size) < source.size()) {
    return Fail(ORCA_BUFFER_TOO_SMALL, "The buffer of %ld bytes is too small for the %lu bytes of %s.",
                static_cast<long>(size), static_cast<unsigned long>(source.size()), name);
  }
  memcpy(buffer, source.data(), source.size());
  if (static_cast<size_t>(size) > source.size()) buffer[source.size()] = '\0';
  return ORCA_OK;
}

int32_t LibraryEntryInformation(const char* path, const char* name, int32_t type, InformationRecord* information) {
  SharedLibrary library;
  int index = -1;
  int32_t result = LoadEntry(path, name, type, &library, &index);
  if (result != ORCA_OK) return result;
  if (!information) return Fail(ORCA_INVALID_PARAMETERS, "No information record was given.");
  const Entry& entry = library->entries[index];
  CopyArea(information->comment, sizeof(information->comment), entry.comment);
  information->timeStamp = entry.stamp;
  information->sourceSize = static_cast<int32_t>(entry.source.size());
  information->objectSize = 64 + 2 * information->sourceSize;  // a made-up compiled size
  return ORCA_OK;
}

// One entry of an import: where it goes and what it holds.
struct Import {
  const char* library;
  Entry entry;
};

void AddFunctions(const Library& library, NameSet* names) {
  for (const Entry& entry : library.entries)
    if (entry.type == TYPE_FUNCTION) names->insert(entry.name);
}

// A source that starts with the painter's header line is refused as ORCA
// refuses a source it cannot compile, and nothing changes.
int32_t RefuseHeader(const Import& import, OrcaCallback callback, void* userData) {
  if (callback) {
    std::string object = "Object: " + import.entry.name;
    CompileErrorRecord context = {COMPILE_CONTEXT_LEVEL, nullptr, object.c_str(), 0, 0};
    callback(&context, userData);
    CompileErrorRecord script = {COMPILE_CONTEXT_LEVEL, nullptr, import.entry.name.c_str(), 0, 0};
    callback(&script, userData);
    CompileErrorRecord error = {COMPILE_ERROR_LEVEL, SAMPLE_HEADER_LINE,
                                "The library painter's header line is not PowerScript.", 1, 1};
    callback(&error, userData);
  }
  return Fail(ORCA_COMPILE_ERROR,
              "The source of %s starts with a %s line, which ORCA's import does not take; nothing "
              "was imported.",
              import.entry.name.c_str(), kPblExportHeader);
}

// Imports as ORCA does: the old version of every entry is deleted first; then
// each new one is compiled against the functions of the library list and the
// imported ones, and put into its library even with compile errors, which
// the result then reports. A replaced entry keeps its check-out mark. However
// many entries the imports hold, each library is read once and written once.
int32_t CompileAndStore(const std::vector<Import>& imports, OrcaCallback callback, void* userData) {
  struct Target {
    std::string file;
    Library library;
  };
  std::vector<Target> targets;  // the libraries imported into, in the order first named
  std::vector<size_t> into;     // imports[i] goes into targets[into[i]]
  for (const Import& import : imports) {
    int32_t result = CheckInList(import.library);
    if (result == ORCA_OK) result = CheckEntryName(import.entry.name);
    if (result == ORCA_OK) result = CheckType(import.entry.type);
    if (result != ORCA_OK) return result;
    size_t target = 0;
    while (target < targets.size() && !SameName(targets[target].file, import.library)) ++target;
    if (target == targets.size()) {
      Target named;
      named.file = import.library;
      result = LoadCopy(import.library, &named.library);
      if (result != ORCA_OK) return result;
      targets.push_back(std::move(named));
    }
    into.push_back(target);
    if (import.entry.source.compare(0, sizeof(kPblExportHeader) - 1, kPblExportHeader) == 0)
      return RefuseHeader(import, callback, userData);
  }
  std::vector<Import> stored = imports;
  std::vector<std::vector<Entry*>> replacing(targets.size());
  for (size_t i = 0; i < stored.size(); ++i) replacing[into[i]].push_back(&stored[i].entry);
  for (size_t t = 0; t < targets.size(); ++t) RemoveReplaced(&targets[t].library, replacing[t]);

  // The functions there and imported, per type the entries there (an
  // ancestor must be compiled before its descendant, so in the list only
  // those before an entry count), and the objects whose functions their
  // descendants inherit: the imported ones, then those of the libraries
  // imported into and of the rest of the list. The inheritance points into
  // stored and targets, which stay as they are until the checks are done.
  NameSet known;
  std::vector<NameSet> ofType(ENTRY_TYPE_COUNT);
  Inheritance inheritance;
  for (const Import& import : stored) AddObject(import.entry, &inheritance);
  for (const Target& target : targets) {
    AddFunctions(target.library, &known);
    AddEntries(target.library, &ofType);
    AddObjects(target.library, &inheritance);
  }
  std::vector<SharedLibrary> others;
  for (const std::string& file : Current().libraryList) {
    bool read = false;
    for (const Target& target : targets) read = read || SameName(target.file, file.c_str());
    SharedLibrary other;
    if (read || Load(file.c_str(), &other) != ORCA_OK) continue;
    AddFunctions(*other, &known);
    AddEntries(*other, &ofType);
    AddObjects(*other, &inheritance);
    others.push_back(other);
  }
  Current().error.clear();  // a library of the list that cannot be read is no error here
  for (const Import& import : stored)
    if (import.entry.type == TYPE_FUNCTION) known.insert(import.entry.name);

  int rejected = 0;
  for (const Import& import : stored) {
    Findings findings = Check(import.entry, known, ofType[import.entry.type], &inheritance);
    ReportCompileErrors(import.entry, findings, callback, userData);
    rejected += !findings.Empty();
    ofType[import.entry.type].insert(import.entry.name);
  }
  for (size_t t = 0; t < targets.size(); ++t) {
    PutEntries(&targets[t].library, std::vector<const Entry*>(replacing[t].begin(), replacing[t].end()));
    int32_t result = Save(targets[t].file.c_str(), targets[t].library);
    if (result != ORCA_OK) return result;
  }
  if (rejected > 0) {
    return Fail(ORCA_COMPILE_ERROR, "%d of %d entries did not compile; they are in the library with their errors.",
                rejected, static_cast<int>(imports.size()));
  }
  return ORCA_OK;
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

int32_t CompileEntryImport(const char* library, const char* name, int32_t type, const char* comment, const char* source,
                           int32_t length, OrcaCallback callback, void* userData) {
  if (length < 0 || (length > 0 && !source)) return Fail(ORCA_INVALID_PARAMETERS, "The source is not valid.");
  if (!name) return Fail(ORCA_INVALID_PARAMETERS, "An entry name is needed.");
  return CompileAndStore({MakeImport(library, name, type, comment, source, length)}, callback, userData);
}

int32_t CompileEntryImportList(const char* const* libraries, const char* const* names, const int32_t* types,
                               const char* const* comments, const char* const* sources, const int32_t* lengths,
                               int32_t count, OrcaCallback callback, void* userData) {
  if (count < 0 || (count > 0 && (!libraries || !names || !types || !comments || !sources || !lengths)))
    return Fail(ORCA_INVALID_PARAMETERS, "The import list is not valid.");
  std::vector<Import> imports;
  imports.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    if (lengths[i] < 0 || (lengths[i] > 0 && !sources[i]) || !names[i])
      return Fail(ORCA_INVALID_PARAMETERS, "Source %ld is not valid.", static_cast<long>(i + 1));
    imports.push_back(MakeImport(libraries[i], names[i], types[i], comments[i], sources[i], lengths[i]));
  }
  return CompileAndStore(imports, callback, userData);
}

int32_t CompileEntryRegenerate(const char* path, const char* name, int32_t type, OrcaCallback callback,
                               void* userData) {
  int32_t result = CheckInList(path);
  SharedLibrary library;
  int index = -1;
  if (result == ORCA_OK) result = LoadEntry(path, name, type, &library, &index);
  if (result != ORCA_OK) return result;
  const Entry& entry = library->entries[index];
  SearchIndex* search = IndexOf(SearchLibraries(path, library));
  Findings findings = Check(entry, search->functions, search->ofType[entry.type], &search->inheritance);
  ReportCompileErrors(entry, findings, callback, userData);
  if (!findings.Empty()) return Fail(ORCA_COMPILE_ERROR, "%s did not compile.", entry.name.c_str());
  return ORCA_OK;
}

// For windows, menus and user objects only, the kinds of object that inherit.
int32_t ObjectQueryHierarchy(const char* path, const char* name, int32_t type, OrcaCallback callback, void* userData) {
  int32_t result = CheckType(type);
  if (result == ORCA_OK && type != TYPE_WINDOW && type != TYPE_MENU && type != TYPE_USER_OBJECT) {
    return Fail(ORCA_INVALID_PARAMETERS, "A hierarchy is for windows, menus and user objects, not for a %s.",
                TypeName(type));
  }
  if (result == ORCA_OK) result = CheckInList(path);
  SharedLibrary library;
  int index = -1;
  if (result == ORCA_OK) result = LoadEntry(path, name, type, &library, &index);
  if (result != ORCA_OK) return result;
  std::vector<NamedLibrary> libraries = SearchLibraries(path, library);
  std::string ancestor = AncestorOf(library->entries[index].source);
  if (ancestor.empty()) return Fail(ORCA_OBJECT_HAS_NO_ANCESTORS, "%s names no ancestor.", name);
  for (int depth = 0; !ancestor.empty() && depth < 32; ++depth) {
    HierarchyRecord record = {ancestor.c_str()};
    if (callback) callback(&record, userData);
    std::string next;
    for (const NamedLibrary& named : libraries) {
      int found = FindEntry(*named.library, ancestor.c_str(), type);
      if (found >= 0) {
        next = AncestorOf(named.library->entries[found].source);
        break;
      }
    }
    ancestor = next;
  }
  return ORCA_OK;
}

// The entries of the libraries whose names the source mentions outside
// comments and strings, each once, in the order of their first mention; the
// kind is Open (1) when the first mention is the argument of Open(...).
int32_t ObjectQueryReference(const char* path, const char* name, int32_t type, OrcaCallback callback, void* userData) {
  int32_t result = CheckType(type);
  if (result == ORCA_OK) result = CheckInList(path);
  SharedLibrary library;
  int index = -1;
  if (result == ORCA_OK) result = LoadEntry(path, name, type, &library, &index);
  if (result != ORCA_OK) return result;
  std::vector<NamedLibrary> libraries = SearchLibraries(path, library);
  std::vector<std::string> reported;
  for (const Identifier& word : Identifiers(library->entries[index].source)) {
    if (SameName(word.name, name) || Known(reported, word.name)) continue;
    for (const NamedLibrary& named : libraries) {
      int found = -1;
      for (size_t e = 0; e < named.library->entries.size() && found < 0; ++e)
        if (SameName(named.library->entries[e].name, word.name.c_str())) found = static_cast<int>(e);
      if (found < 0) continue;
      const Entry& entry = named.library->entries[found];
      ReferenceRecord record = {named.file.c_str(), entry.name.c_str(), entry.type, word.opened ? 1 : 0};
      if (callback) callback(&record, userData);
      reported.push_back(word.name);
      break;
    }
  }
  if (reported.empty()) return Fail(ORCA_OBJECT_HAS_NO_REFERENCES, "%s refers to no other object.", name);
  return ORCA_OK;
}

// One flag per library of the list: 1 uses the library's dynamic library,
// built before by DynamicLibraryCreate; 0 builds the library into the
// executable. A null icon or resource name is none.
int32_t ExecutableCreate(const char* executable, const char* icon, const char* resource, OrcaCallback callback,
                         void* userData, const int32_t* flags, int32_t count) {
  const Session& session = Current();
  if (session.applName.empty())
    return Fail(ORCA_CURRENT_APPL_NOT_SET, "The session has no current application to build.");
  if (CheckName("executable", executable) != ORCA_OK) return ORCA_INVALID_PARAMETERS;
  if (count != static_cast<int32_t>(session.libraryList.size())) {
    return Fail(ORCA_INVALID_PBD_COUNT, "%ld library flags were given for the %lu libraries of the list.",
                static_cast<long>(count), static_cast<unsigned long>(session.libraryList.size()));
  }
  if (!flags) return Fail(ORCA_INVALID_PARAMETERS, "No library flags were given.");
  int32_t result = CheckBuildFile("icon", icon);
  if (result == ORCA_OK) result = CheckBuildFile("resource", resource);
  if (result != ORCA_OK) return result;
  std::vector<NamedLibrary> libraries;
  std::vector<std::string> problems;
  for (size_t i = 0; i < session.libraryList.size(); ++i) {
    NamedLibrary named;
    named.file = session.libraryList[i];
    if (Load(named.file.c_str(), &named.library) == ORCA_OK) {
      libraries.push_back(named);
    } else {
      problems.push_back(Current().error);
    }
    std::string dynamic = flags[i] ? DynamicLibraryProblem(named.file) : std::string();
    if (!dynamic.empty()) problems.push_back(dynamic);
  }
  for (const std::string& problem : LinkProblems(libraries)) problems.push_back(problem);
  for (const std::string& problem : problems) {
    LinkErrorRecord record = {problem.c_str()};
    if (callback) callback(&record, userData);
  }
  if (!problems.empty()) {
    return Fail(ORCA_LINK_ERROR, "%s was not built: %lu problem%s.", executable,
                static_cast<unsigned long>(problems.size()), problems.size() == 1 ? "" : "s");
  }
  std::string body = "application " + session.applName + " in " + session.applLibrary + "\r\n";
  if (icon) body += std::string("icon ") + icon + "\r\n";
  if (resource) body += std::string("resources ") + resource + "\r\n";
  for (size_t i = 0; i < libraries.size(); ++i) {
    if (flags[i]) {
      body += "dynamic library " + DynamicLibraryName(libraries[i].file) + "\r\n";
    } else {
      body += "library " + libraries[i].file + "\r\n";
    }
  }
  return WriteBuild(executable, SAMPLE_EXECUTABLE_MAGIC, body);
}

int32_t DynamicLibraryCreate(const char* path, const char* resource) {
  int32_t result = CheckInList(path);
  if (result == ORCA_OK) result = CheckBuildFile("resource", resource);
  if (result != ORCA_OK) return result;
  NamedLibrary named;
  named.file = path;
  result = Load(path, &named.library);
  if (result != ORCA_OK) return result;
  std::vector<std::string> problems = LinkProblems(SearchLibraries(path, named.library));
  if (!problems.empty()) return Fail(ORCA_PBD_CREATE_ERROR, "%s", problems[0].c_str());
  return BuildDynamicLibrary(named);
}

// Both check entries take the master library first and the work library
// second. Checking out marks the master's entry d (checked out to the work
// library) and the work library's copy s (checked out of the master); flag 1
// also copies the entry into the work library, flag 0 only marks, the work
// library's copy too where it holds one. Checking in clears both marks;
// flag 1 also moves the work copy back into the master.

void Mark(Entry* entry, char mode, const char* user, const char* library) {
  entry->checkOutMode = mode;
  entry->checkOutUser = OrEmpty(user);
  entry->checkOutLibrary = OrEmpty(library);
}

void Unmark(Entry* entry) { Mark(entry, 0, nullptr, nullptr); }

// What check-out and check-in both need first: a user, the entry in the
// master library, and a work library other than the master.
int32_t LoadMasterEntry(const char* name, const char* master, const char* work, const char* user, int32_t type,
                        Library* masterLibrary, int* index) {
  if (CheckName("user", user) != ORCA_OK) return ORCA_INVALID_PARAMETERS;
  SharedLibrary read;
  int32_t result = LoadEntry(master, name, type, &read, index);
  if (result != ORCA_OK) return result;
  *masterLibrary = *read;
  if (SameFile(master, work))
    return Fail(ORCA_INVALID_PARAMETERS, "%s is both the master and the work library.", master);
  return ORCA_OK;
}

int32_t CheckOutEntry(const char* name, const char* master, const char* work, const char* user, int32_t type,
                      int32_t flag) {
  Library masterLibrary;
  int index = -1;
  int32_t result = LoadMasterEntry(name, master, work, user, type, &masterLibrary, &index);
  if (result != ORCA_OK) return result;
  Entry& entry = masterLibrary.entries[index];
  if (entry.checkOutMode == 'd') {
    return Fail(ORCA_CHECK_OUT_ERROR, "%s is checked out already, to %s by %s.", entry.name.c_str(),
                entry.checkOutLibrary.c_str(), entry.checkOutUser.c_str());
  }
  if (entry.checkOutMode == 's') {
    return Fail(ORCA_CHECK_OUT_ERROR, "%s in %s is a working copy of %s's.", entry.name.c_str(), master,
                entry.checkOutLibrary.c_str());
  }
  if (entry.checkOutMode) return Fail(ORCA_CHECK_OUT_ERROR, "%s is registered.", entry.name.c_str());
  Library workLibrary;
  result = LoadCopy(work, &workLibrary);
  if (result != ORCA_OK) return result;
  int copy = FindEntry(workLibrary, name, type);
  if (flag && copy >= 0) return Fail(ORCA_OBJECT_EXISTS, "%s holds %s already.", work, entry.name.c_str());
  if (copy >= 0 && workLibrary.entries[copy].checkOutMode) {
    return Fail(ORCA_CHECK_OUT_ERROR, "%s in %s carries a check-out mark already.", entry.name.c_str(), work);
  }
  if (flag) {
    workLibrary.entries.push_back(entry);
    copy = static_cast<int>(workLibrary.entries.size()) - 1;
  }
  Mark(&entry, 'd', user, work);
  if (copy >= 0) {
    Mark(&workLibrary.entries[copy], 's', user, master);
    result = Save(work, workLibrary);
  }
  return result == ORCA_OK ? Save(master, masterLibrary) : result;
}

int32_t CheckInEntry(const char* name, const char* master, const char* work, const char* user, int32_t type,
                     int32_t flag) {
  Library masterLibrary;
  int index = -1;
  int32_t result = LoadMasterEntry(name, master, work, user, type, &masterLibrary, &index);
  if (result != ORCA_OK) return result;
  Entry& entry = masterLibrary.entries[index];
  if (entry.checkOutMode != 'd' || !SameName(entry.checkOutLibrary, work))
    return Fail(ORCA_CHECK_OUT_ERROR, "%s in %s is not checked out to %s.", entry.name.c_str(), master, work);
  if (!SameName(entry.checkOutUser, user)) {
    return Fail(ORCA_CHECK_OUT_ERROR, "%s is checked out by %s, not by %s.", entry.name.c_str(),
                entry.checkOutUser.c_str(), user);
  }
  Library workLibrary;
  result = LoadCopy(work, &workLibrary);
  if (result != ORCA_OK) return result;
  int copy = FindEntry(workLibrary, name, type);
  bool isCopy = copy >= 0 && workLibrary.entries[copy].checkOutMode == 's' &&
                SameName(workLibrary.entries[copy].checkOutLibrary, master);
  if (flag && copy < 0) return NoEntry(work, name, type);
  if (flag && !isCopy) {
    return Fail(ORCA_CHECK_OUT_ERROR, "%s in %s is not a working copy of %s's.", entry.name.c_str(), work, master);
  }
  Unmark(&entry);
  if (flag) {
    const Entry& working = workLibrary.entries[copy];
    entry.source = working.source;
    entry.comment = working.comment;
    entry.stamp = working.stamp;
    workLibrary.entries.erase(workLibrary.entries.begin() + copy);
  } else if (isCopy) {
    Unmark(&workLibrary.entries[copy]);
  }
  result = Save(master, masterLibrary);
  if (result == ORCA_OK && (flag || isCopy)) result = Save(work, workLibrary);
  return result;
}

}  // namespace

extern "C" {
uint32_t __stdcall Standin_FileBytes() { return FileBytes(); }
uint32_t __stdcall Standin_LibraryReads() { return LibraryReads(); }
}

int32_t SampleDispatch(int ordinal, const uint32_t* a) {
  switch (ordinal) {
    case ORD_SESSION_OPEN: return SessionOpen();
    case ORD_SESSION_CLOSE: Current() = Session(); return ORCA_OK;
    case ORD_SESSION_GET_ERROR: return SessionGetError(Arg<char*>(a[1]), Int(a[2]));
    default: break;
  }
  Current().error.clear();
  BeginCall(&Current().cache);
  if (!SessionIsOurs(a[0])) return Fail(ORCA_INVALID_PARAMETERS, "No session is open.");
  if (NeedsListAndApplication(ordinal)) {
    int32_t result = CheckListAndApplication();
    if (result != ORCA_OK) return result;
  }
  int32_t real = ORCA_OK;
  std::string problem;
  if (RealLibraryAnswers(ordinal, a, &Current().cache, &real, &problem))
    return real == ORCA_OK ? real : Fail(real, "%s", problem.c_str());
  switch (ordinal) {
    case ORD_SESSION_SET_LIBRARY_LIST: return SessionSetLibraryList(Arg<const char* const*>(a[1]), Int(a[2]));
    case ORD_SESSION_SET_CURRENT_APPL: return SessionSetCurrentAppl(Text(a[1]), Text(a[2]));
    case ORD_LIBRARY_COMMENT_MODIFY: return LibraryCommentModify(Text(a[1]), Text(a[2]));
    case ORD_LIBRARY_CREATE: return LibraryCreate(Text(a[1]), Text(a[2]));
    case ORD_LIBRARY_DELETE: return LibraryDelete(Text(a[1]));
    case ORD_LIBRARY_DIRECTORY:
      return LibraryDirectory(Text(a[1]), Arg<char*>(a[2]), Int(a[3]), Arg<OrcaCallback>(a[4]), Arg<void*>(a[5]));
    case ORD_LIBRARY_ENTRY_COPY:
    case ORD_LIBRARY_ENTRY_MOVE:
      return LibraryEntryCopy(Text(a[1]), Text(a[2]), Text(a[3]), Int(a[4]), ordinal == ORD_LIBRARY_ENTRY_MOVE);
    case ORD_LIBRARY_ENTRY_DELETE: return LibraryEntryDelete(Text(a[1]), Text(a[2]), Int(a[3]));
    case ORD_LIBRARY_ENTRY_EXPORT:
      return LibraryEntryExport(Text(a[1]), Text(a[2]), Int(a[3]), Arg<char*>(a[4]), Int(a[5]));
    case ORD_LIBRARY_ENTRY_INFORMATION:
      return LibraryEntryInformation(Text(a[1]), Text(a[2]), Int(a[3]), Arg<InformationRecord*>(a[4]));
    case ORD_COMPILE_ENTRY_IMPORT:
      return CompileEntryImport(Text(a[1]), Text(a[2]), Int(a[3]), Text(a[4]), Text(a[5]), Int(a[6]),
                                Arg<OrcaCallback>(a[7]), Arg<void*>(a[8]));
    case ORD_COMPILE_ENTRY_IMPORT_LIST:
      return CompileEntryImportList(Arg<const char* const*>(a[1]), Arg<const char* const*>(a[2]),
                                    Arg<const int32_t*>(a[3]), Arg<const char* const*>(a[4]),
                                    Arg<const char* const*>(a[5]), Arg<const int32_t*>(a[6]), Int(a[7]),
                                    Arg<OrcaCallback>(a[8]), Arg<void*>(a[9]));
    case ORD_COMPILE_ENTRY_REGENERATE:
      return CompileEntryRegenerate(Text(a[1]), Text(a[2]), Int(a[3]), Arg<OrcaCallback>(a[4]), Arg<void*>(a[5]));
    case ORD_OBJECT_QUERY_HIERARCHY:
      return ObjectQueryHierarchy(Text(a[1]), Text(a[2]), Int(a[3]), Arg<OrcaCallback>(a[4]), Arg<void*>(a[5]));
    case ORD_OBJECT_QUERY_REFERENCE:
      return ObjectQueryReference(Text(a[1]), Text(a[2]), Int(a[3]), Arg<OrcaCallback>(a[4]), Arg<void*>(a[5]));
    case ORD_EXECUTABLE_CREATE:
      return ExecutableCreate(Text(a[1]), Text(a[2]), Text(a[3]), Arg<OrcaCallback>(a[4]), Arg<void*>(a[5]),
                              Arg<const int32_t*>(a[6]), Int(a[7]));
    case ORD_DYNAMIC_LIBRARY_CREATE: return DynamicLibraryCreate(Text(a[1]), Text(a[2]));
    case ORD_CHECK_OUT_ENTRY:
      return CheckOutEntry(Text(a[1]), Text(a[2]), Text(a[3]), Text(a[4]), Int(a[5]), Int(a[6]));
    case ORD_CHECK_IN_ENTRY: return CheckInEntry(Text(a[1]), Text(a[2]), Text(a[3]), Text(a[4]), Int(a[5]), Int(a[6]));
    case ORD_LIST_CHECK_OUT_ENTRIES: return ListCheckOutEntries(Text(a[1]), Arg<OrcaCallback>(a[2]), Arg<void*>(a[3]));
    default: return Fail(ORCA_INVALID_PARAMETERS, "Entry %d is not known.", ordinal);
  }
}
