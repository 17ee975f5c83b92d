// tarnwick-probe: runs one tarnwick.dll operation from the command line, the
// way a PowerBuilder host calls it, and prints every call with its result and
// lastResult, ORCA's error text on a failure, and last the text that the host
// would receive. On a machine with the real ORCA library it checks an
// installation before any PowerScript is written.
#include <stdarg.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_api.h"

namespace {

// The enumerators double as the process's exit status. EXIT_USAGE comes only from Usage, before
// the bridge is loaded. Run returns the other two, and one failed operation is enough to turn the
// whole run into EXIT_FAILED.
enum { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

// The upper bound of --size and of the buffer that ExportEntry grows. It equals 67108864 bytes,
// the number written out in the --size message, so the two have to change together.
const int32_t kLargestExport = 64 * 1024 * 1024;

const char kUsage[] =
    "Usage: tarnwick-probe [OPTIONS] COMMAND [ARGUMENTS]\n"
    "\n"
    "Loads tarnwick.dll as a PowerBuilder host does, opens an ORCA session, runs\n"
    "one operation and prints each call with its result and lastResult, ORCA's\n"
    "error text on a failure, and at the end the text the host receives.\n"
    "Exit status: 0 success, 1 an operation failed, 2 bad arguments.\n"
    "\n"
    "Options:\n"
    "  --libs A.pbl;B.pbl   set the library list first\n"
    "  --app LIB:NAME       then set the current application\n"
    "  --visible            show the text with TAB as an arrow, CR LF as \\r\\n and\n"
    "                       other control bytes as \\xHH\n"
    "  --size N             export buffer size in bytes (default 65536; export-all\n"
    "                       starts at the directory's size and 1024, then grows)\n"
    "  --flags 0,1,...      build-exe: one flag per library of the list (default 0s)\n"
    "  --options N          build-exe and build-pbd: build options (default 0)\n"
    "  --flag N             checkout and checkin: the flag (default 0)\n"
    "  --types T,U,...      export-all: only entries of these types\n"
    "  --since STAMP        export-all: only entries stamped at or after STAMP, in\n"
    "                       the directory's form M/D/YYYY H:M:S\n"
    "  --comment TEXT       import-all: the comment of every imported entry\n"
    "  --help               this text\n"
    "\n"
    "Commands:\n"
    "  directory LIB                         list a library's entries\n"
    "  comment LIB                           read a library's comment\n"
    "  checkouts LIB                         list a library's checked-out entries\n"
    "  export LIB ENTRY TYPE [FILE]          an entry's source, to stdout or FILE\n"
    "  info LIB ENTRY TYPE                   an entry's information\n"
    "  hierarchy LIB ENTRY TYPE              an object's ancestors\n"
    "  references LIB ENTRY TYPE             the objects an object refers to\n"
    "  import LIB ENTRY TYPE FILE [COMMENT]  import and compile FILE's source\n"
    "  regenerate LIB ENTRY TYPE             compile an entry again\n"
    "  build-exe EXE [ICON [RESOURCE]]       build an executable from the list\n"
    "  build-pbd LIB [RESOURCE]              build a dynamic library\n"
    "  create-lib LIB [COMMENT]              create a library\n"
    "  delete-lib LIB                        delete a library\n"
    "  set-comment LIB COMMENT               replace a library's comment\n"
    "  copy FROM TO ENTRY TYPE               copy an entry\n"
    "  move FROM TO ENTRY TYPE               move an entry\n"
    "  delete LIB ENTRY TYPE                 delete an entry\n"
    "  checkout FROM TO ENTRY TYPE USER      check an entry out of FROM into TO\n"
    "  checkin FROM TO ENTRY TYPE USER       check the working copy in FROM back into TO\n"
    "  export-all LIB FOLDER                 every entry's source into FOLDER/NAME.EXT\n"
    "  import-all FOLDER LIB                 import and compile every source file of\n"
    "                                        FOLDER in one call\n"
    "\n"
    "TYPE is passed on as the host passes it: Application, DataWindow, Function,\n"
    "Menu, Query, Structure, UserObject, Window, Pipeline, Project, ProxyObject.\n";

// What ParseArguments read from the command line, constant during the run. The has... members tell
// an option that was given from one left at its default: a given but empty --libs still sets an
// empty library list, while a missing one makes no call at all.
struct Options {
  bool help = false;
  bool hasLibraries = false;
  std::vector<std::string> libraries;
  bool hasApplication = false;
  std::string applicationLibrary;
  std::string applicationName;
  bool visible = false;
  int32_t exportSize = 65536;
  bool hasFlags = false;
  std::vector<int32_t> flags;
  int32_t buildOptions = 0;
  int32_t checkFlag = 0;
  bool hasSize = false;
  bool hasTypes = false;
  std::vector<std::string> types;
  bool hasSince = false;
  // The most significant part comes first, the order that ParseStamp writes and CompareStamps
  // relies on.
  int32_t since[6] = {};  // year, month, day, hour, minute, second
  std::string comment;
  // words[0] is the command, so its first argument is words[1]. The Run... functions index their
  // parameter w the same way.
  std::vector<std::string> words;  // the command and its arguments
};

// One run: the bridge, the host's session record and what is printed.
struct Probe {
  const Options* options;
  HMODULE bridge;
  // Its errorText member points into the errorText array of this same struct. A copied Probe would
  // still point at the array of the original, so the one in Run is handed around by pointer.
  HostSession session;
  char errorText[256];
  // Only ever set, never cleared, so that a later success cannot hide an earlier failure in the
  // exit status.
  bool failed;
  std::string received;  // the text the host received, printed last
  bool hasReceived;
  std::string summary;  // printed after the session is closed
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The conventional source file extension of each entry type.
struct TypeExtension {
  const char* type;
  const char* extension;
};

// Read in both directions: export-all goes from type to extension and import-all from extension to
// type. Each type and each extension therefore has to appear once. The types are also the values
// that --types accepts and the words that may begin a directory line.
const TypeExtension kExtensions[] = {
    {"Application", "sra"}, {"DataWindow", "srd"}, {"Function", "srf"},  {"Menu", "srm"},
    {"Query", "srq"},       {"Structure", "srs"},  {"UserObject", "sru"}, {"Window", "srw"},
    {"Pipeline", "srp"},    {"Project", "srj"},    {"ProxyObject", "srx"},
};

// The comparison is exact, so "window" is not a known type. The result is null for an unknown
// type, which callers also use as a plain test of whether a word is a type name.
const char* ExtensionOf(const std::string& type) {
  for (const TypeExtension& known : kExtensions)
    if (type == known.type) return known.extension;
  return nullptr;
}

// Case is ignored here because Windows file names may come in either: both w_main.srw and
// W_MAIN.SRW give Window. The result is null for an extension that is not in the table.
const char* TypeOfExtension(const std::string& extension) {
  for (const TypeExtension& known : kExtensions)
    if (_stricmp(extension.c_str(), known.extension) == 0) return known.type;
  return nullptr;
}

// Reads a stamp in the directory's form M/D/YYYY H:M:S into year, month,
// day, hour, minute, second, which then compare in that order.
bool ParseStamp(const char* text, int32_t* parts) {
  int month, day, year, hour, minute, second;
  char rest;
  // The trailing %c catches anything after the seconds. "3/5/2024 9:07:00" converts six fields and
  // passes, while "3/5/2024 9:07:00x" converts seven and is refused, as is a text that stops
  // early. parts is left untouched on every refusal.
  if (sscanf(text, "%d/%d/%d %d:%d:%d%c", &month, &day, &year, &hour, &minute, &second, &rest) != 6) return false;
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59)
    return false;
  // The text has month and day before the year, so the parts are reordered here: 3/5/2024 9:07:00
  // becomes 2024, 3, 5, 9, 7, 0.
  const int values[6] = {year, month, day, hour, minute, second};
  for (int i = 0; i < 6; ++i) parts[i] = values[i];
  return true;
}

// Returns -1, 0 or 1 for a before, equal to or after b, decided by the first part that differs.
// 3/5/2024 is after 12/1/2023 because 2024 against 2023 settles it before the months are looked
// at. Comparing the texts would not give this order.
int CompareStamps(const int32_t* a, const int32_t* b) {
  for (int i = 0; i < 6; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// ---- The command line ----

bool ParseInteger(const char* text, int32_t* value) {
  char* end = nullptr;
  long parsed = strtol(text, &end, 10);
  if (!*text || *end) return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

// Keeps empty parts: "a;;b" gives three parts and an empty text gives one empty part. Callers
// decide what an empty part means: --libs drops it, while --types and --flags refuse it.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    size_t end = text.find(separator, at);
    parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return parts;
    at = end + 1;
  }
}

// Fills options from argv; on a mistake returns false with problem set.
bool ParseArguments(int argc, char** argv, Options* options, std::string* problem) {
  // Set by a bare "--". Everything after it is a word, which lets an entry name or a comment that
  // begins with two dashes be passed as an argument.
  bool onlyWords = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A word is anything that does not begin with two dashes, so an argument with a single dash,
    // such as -1, reaches the command. The exception is -h, which asks for help until "--" has
    // been seen.
    if (onlyWords || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      if (arg == "-h" && !onlyWords) {
        options->help = true;
        continue;
      }
      options->words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyWords = true;
      continue;
    }
    if (arg == "--help") {
      options->help = true;
      continue;
    }
    if (arg == "--visible") {
      options->visible = true;
      continue;
    }
    // An option that takes a value has to be listed here as well as in the chain below. The last
    // branch of that chain takes whatever is left as a number, so a new option missing from the
    // chain would end up in checkFlag.
    bool takesValue = arg == "--libs" || arg == "--app" || arg == "--size" || arg == "--flags" ||
                      arg == "--options" || arg == "--flag" || arg == "--types" || arg == "--since" ||
                      arg == "--comment";
    if (!takesValue) {
      *problem = "unknown option " + arg;
      return false;
    }
    if (i + 1 >= argc) {
      *problem = arg + " needs a value";
      return false;
    }
    // The next argument is taken whatever it looks like: in "--comment --visible" the comment is
    // the text --visible. Advancing i here keeps the loop from reading the value a second time.
    const char* value = argv[++i];
    if (arg == "--libs") {
      options->hasLibraries = true;
      // A repeated list option replaces the earlier list instead of adding to it.
      options->libraries.clear();
      for (const std::string& library : Split(value, ';'))
        if (!library.empty()) options->libraries.push_back(library);
    } else if (arg == "--app") {
      std::string text = value;
      // Searching from the end splits C:\work\a.pbl:sales into C:\work\a.pbl and sales. A search
      // from the start would cut after the drive letter.
      size_t colon = text.rfind(':');  // a drive letter may come before
      if (colon == std::string::npos || colon == 0) {
        *problem = "--app takes LIBRARY:NAME";
        return false;
      }
      options->hasApplication = true;
      options->applicationLibrary = text.substr(0, colon);
      options->applicationName = text.substr(colon + 1);
    } else if (arg == "--size") {
      // ParseInteger stores the number before the range is checked. That does no harm, since a
      // refusal ends the program before the options are used. The lower limit of 1 also keeps the
      // export buffer from being empty.
      if (!ParseInteger(value, &options->exportSize) || options->exportSize < 1 ||
          options->exportSize > kLargestExport) {
        *problem = "--size takes a number of bytes from 1 to 67108864";
        return false;
      }
      options->hasSize = true;
    } else if (arg == "--types") {
      options->hasTypes = true;
      options->types.clear();
      for (const std::string& type : Split(value, ',')) {
        if (!ExtensionOf(type)) {
          *problem = "--types takes type names separated by commas, not " + Quoted(type);
          return false;
        }
        options->types.push_back(type);
      }
    } else if (arg == "--since") {
      if (!ParseStamp(value, options->since)) {
        *problem = "--since takes a time stamp M/D/YYYY H:M:S";
        return false;
      }
      options->hasSince = true;
    } else if (arg == "--comment") {
      options->comment = value;
    } else if (arg == "--flags") {
      options->hasFlags = true;
      options->flags.clear();
      // The number of flags is not checked here, because --libs may still follow on the command
      // line. main compares the two counts once all arguments have been read.
      for (const std::string& flag : Split(value, ',')) {
        int32_t number;
        if (!ParseInteger(flag.c_str(), &number)) {
          *problem = "--flags takes numbers separated by commas";
          return false;
        }
        options->flags.push_back(number);
      }
    } else if (!ParseInteger(value, arg == "--options" ? &options->buildOptions : &options->checkFlag)) {
      *problem = arg + " takes a number";
      return false;
    }
  }
  return true;
}

// ---- Calling the bridge ----

void Print(const std::string& line) { Out(line + "\n"); }

// Calls one export by name, with the session record as its first argument and the rest in the
// order given. True means only that the export was found and called, and Report then judges the
// outcome. The argument types are deduced from the caller and passed on as they are, which is why
// counts are cast to int32_t at the calls.
template <typename R, typename... A>
bool Call(Probe* probe, const char* name, R* result, A... args) {
  if (CallExport(probe->bridge, name, result, &probe->session, args...)) return true;
  Print(Format("tarnwick.dll has no export %s", name));
  probe->failed = true;
  return false;
}

// Prints "call = result, lastResult L" and, on a failure, the text that tells
// why: the bridge's own message, or ORCA's text fetched with
// ORCA_SessionGetError. Returns whether the operation succeeded.
bool Report(Probe* probe, const std::string& call, const std::string& result) {
  // Kept in a local because fetching the error text below is itself a call on the same session.
  int32_t lastResult = probe->session.lastResult;
  Print(Format("%s = %s, lastResult %ld", call.c_str(), result.c_str(), static_cast<long>(lastResult)));
  // Success is judged by lastResult alone. The printed result can be a text length or a session
  // handle, so it says nothing about failure.
  if (lastResult == 0) return true;
  probe->failed = true;
  // The bridge has already put its own message in errorText. Asking ORCA for its text as well
  // would use the same buffer and lose that message.
  if (lastResult == HOST_BRIDGE_FAILED) {
    Print(Format("  errorText: %s", probe->errorText));
    return false;
  }
  int32_t value = 0;
  if (Call(probe, "ORCA_SessionGetError", &value)) {
    Print(Format("  ORCA_SessionGetError = %ld: %s", static_cast<long>(value), probe->errorText));
    // ORCA_SessionGetError leaves its own outcome in the session. Putting the operation's code
    // back lets callers that look at lastResult after Report, such as LibraryComment and
    // RunImportAll, see the operation and not the fetch of its text.
    probe->session.lastResult = lastResult;
  }
  return false;
}

bool Report(Probe* probe, const std::string& call, int32_t result) {
  return Report(probe, call, Format("%ld", static_cast<long>(result)));
}

// After a collecting operation that returned n: fetch the text with a string
// of n spaces, as the host does.
void Fetch(Probe* probe, int32_t n) {
  // Zero means there is no text to fetch and a negative value is no length. Without this test a
  // negative n would become a huge size in the cast below.
  if (n <= 0) return;
  std::string destination = Space(static_cast<size_t>(n));
  int32_t result = 0;
  if (!Call(probe, "ORCA_ReturnTheData", &result, &destination[0])) return;
  if (Report(probe, Format("ORCA_ReturnTheData(Space(%ld))", static_cast<long>(n)), result)) {
    // Going through c_str() cuts the text at its first NUL, so spaces of the buffer that lie
    // beyond that NUL are not kept as received text.
    probe->received = destination.c_str();
    probe->hasReceived = true;
  }
}

// Runs a collecting operation with its arguments, reports it and fetches its text.
template <typename... A>
void Collect(Probe* probe, const char* name, const std::string& shown, A... args) {
  int32_t n = 0;
  if (!Call(probe, name, &n, args...)) return;
  Report(probe, std::string(name) + "(" + shown + ")", n);
  // The fetch does not depend on what Report returned. A compile that failed can still have
  // collected messages, and those are what the user needs to see.
  Fetch(probe, n);
}

// The counterpart of Collect for operations whose result is only a status: nothing is fetched
// afterwards, so these commands leave received unset.
template <typename... A>
void Plain(Probe* probe, const char* name, const std::string& shown, A... args) {
  int32_t result = 0;
  if (Call(probe, name, &result, args...)) Report(probe, std::string(name) + "(" + shown + ")", result);
}

std::string Shown(const std::vector<std::string>& words, size_t from, size_t count) {
  std::string shown;
  for (size_t i = from; i < from + count; ++i) shown += (i > from ? ", " : "") + Quoted(words[i]);
  return shown;
}

// Reads an optional argument. One that was left out becomes an empty string, so the export gets a
// pointer to an empty text and not a null pointer.
std::string Word(const std::vector<std::string>& words, size_t i) { return i < words.size() ? words[i] : ""; }

bool WriteFileBytes(const std::string& path, const std::string& content) {
  // Binary mode keeps the CR LF line ends of a source as they are. Text mode would write each LF
  // as CR LF and so double the CR.
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = fwrite(content.data(), 1, content.size(), file) == content.size();
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // too, because buffered bytes may reach the disk only then, and a full disk can show up this
  // late.
  return fclose(file) == 0 && written;
}

// ---- The commands; w holds the command and its arguments ----

typedef std::vector<std::string> Words;

// Serves the two operations that fill a caller's comment buffer. The 256 passed to them counts the
// 255 spaces and the NUL after them.
void LibraryComment(Probe* probe, const Words& w, const char* name) {
  std::string comment = Space(255);
  int32_t result = 0;
  if (!Call(probe, name, &result, w[1].c_str(), &comment[0], 256)) return;
  // Only the directory operation returns the length of a collected text. For the other one the
  // result is just reported and nothing is fetched.
  bool collecting = strcmp(name, "ORCA_LibraryDirectory") == 0;
  Report(probe, Format("%s(%s, Space(255), 256)", name, Quoted(w[1]).c_str()), result);
  // This has to come before Fetch, whose own call replaces lastResult. A comment is shown only if
  // the operation succeeded, since otherwise the buffer may still hold the spaces it started with.
  if (probe->session.lastResult == 0) Print(Format("  comment: %s", comment.c_str()));
  if (collecting) Fetch(probe, result);
}

void RunDirectory(Probe* probe, const Words& w) { LibraryComment(probe, w, "ORCA_LibraryDirectory"); }
void RunComment(Probe* probe, const Words& w) { LibraryComment(probe, w, "ORCA_LibraryCommentRetrieve"); }

void RunCheckOuts(Probe* probe, const Words& w) {
  Collect(probe, "ORCA_ListCheckOutEntries", Quoted(w[1]), w[1].c_str());
}

// Makes a single attempt with the size given by --size, or 65536 bytes by default. If the source
// does not fit, the failure is reported and the user chooses a larger size. Growing the buffer is
// left to ExportEntry.
void RunExport(Probe* probe, const Words& w) {
  int32_t size = probe->options->exportSize;
  // size bytes for ORCA and a spare NUL, so a text that fills them still ends.
  std::string buffer = Space(static_cast<size_t>(size));
  int32_t result = 0;
  if (!Call(probe, "ORCA_LibraryEntryExport", &result, w[1].c_str(), w[2].c_str(), w[3].c_str(), &buffer[0], size))
    return;
  std::string shown = Format("%s, Space(%ld), %ld", Shown(w, 1, 3).c_str(), static_cast<long>(size - 1),
                             static_cast<long>(size));
  if (!Report(probe, "ORCA_LibraryEntryExport(" + shown + ")", result)) return;
  // The text ends at the first NUL, and the rest of the buffer is dropped.
  std::string text = buffer.c_str();
  // With a FILE argument the source goes only there and received stays unset, so the run prints
  // the byte count in place of the text.
  if (w.size() > 4) {
    if (!WriteFileBytes(w[4], text)) {
      Print("cannot write " + w[4]);
      probe->failed = true;
      return;
    }
    Print(Format("wrote %lu bytes to %s", static_cast<unsigned long>(text.size()), w[4].c_str()));
    return;
  }
  probe->received = text;
  probe->hasReceived = true;
}

void RunInformation(Probe* probe, const Words& w) {
  // The record below holds pointers into these three strings, so they must stay alive and keep
  // their size until the last field is printed. Their lengths leave room for a comment of 255
  // characters, a date of 10 such as 03/05/2024 and a time of 8 such as 09:07:00.
  std::string comment = Space(255);
  std::string date = Space(10);
  std::string time = Space(8);
  // The two sizes start at -1, which no real size can be, so a printed -1 shows that the call left
  // the field alone.
  HostEntryInformation information = {-1, -1, &comment[0], &date[0], &time[0]};
  int32_t result = 0;
  if (!Call(probe, "ORCA_LibraryEntryInformation", &result, w[1].c_str(), w[2].c_str(), w[3].c_str(), &information))
    return;
  if (!Report(probe, "ORCA_LibraryEntryInformation(" + Shown(w, 1, 3) + ", information)", result)) return;
  Print(Format("  objectSize: %ld", static_cast<long>(information.objectSize)));
  Print(Format("  sourceSize: %ld", static_cast<long>(information.sourceSize)));
  Print(Format("  commentText: %s", comment.c_str()));
  Print(Format("  dateText: %s", date.c_str()));
  Print(Format("  timeText: %s", time.c_str()));
}

void RunHierarchy(Probe* probe, const Words& w) {
  Collect(probe, "ORCA_ObjectQueryHierarchy", Shown(w, 1, 3), w[1].c_str(), w[2].c_str(), w[3].c_str());
}

void RunReferences(Probe* probe, const Words& w) {
  Collect(probe, "ORCA_ObjectQueryReference", Shown(w, 1, 3), w[1].c_str(), w[2].c_str(), w[3].c_str());
}

void RunImport(Probe* probe, const Words& w) {
  std::string source;
  if (!ReadFileBytes(w[4], &source)) {
    Print("cannot read " + w[4]);
    probe->failed = true;
    return;
  }
  std::string comment = Word(w, 5);
  // The length is the byte count of the file as read, without the NUL that c_str() adds. The
  // printed call names this count and the file in place of the source itself, which could run to
  // many pages.
  int32_t length = static_cast<int32_t>(source.size());
  std::string shown = Format("%s, %s, <%ld bytes of %s>, %ld", Shown(w, 1, 3).c_str(), Quoted(comment).c_str(),
                             static_cast<long>(length), w[4].c_str(), static_cast<long>(length));
  Collect(probe, "ORCA_CompileEntryImport", shown, w[1].c_str(), w[2].c_str(), w[3].c_str(), comment.c_str(),
          source.c_str(), length);
}

void RunRegenerate(Probe* probe, const Words& w) {
  Collect(probe, "ORCA_CompileEntryRegenerate", Shown(w, 1, 3), w[1].c_str(), w[2].c_str(), w[3].c_str());
}

void RunBuildExecutable(Probe* probe, const Words& w) {
  const Options& options = *probe->options;
  // A copy, because an element is added further down and the options are constant.
  std::vector<int32_t> flags = options.flags;
  // Without --flags every library of the list gets a 0. With --flags, main has already made sure
  // that there is one number per library, so the count passed on matches the list in both cases.
  if (!options.hasFlags) flags.assign(options.libraries.size(), 0);
  std::string icon = Word(w, 2);
  std::string resource = Word(w, 3);
  std::string shownFlags;
  for (size_t i = 0; i < flags.size(); ++i) shownFlags += Format("%s%ld", i ? ", " : "", static_cast<long>(flags[i]));
  std::string shown = Format("%s, %s, %s, {%s}, %lu, %ld", Quoted(w[1]).c_str(), Quoted(icon).c_str(),
                             Quoted(resource).c_str(), shownFlags.c_str(), static_cast<unsigned long>(flags.size()),
                             static_cast<long>(options.buildOptions));
  // The printed flags and their count were put together before this element was added, and the
  // call passes size() - 1. With two libraries flags has three elements and ORCA is told two. With
  // none, data() still points at a real element.
  flags.push_back(0);  // never an empty array
  Collect(probe, "ORCA_ExecutableCreate", shown, w[1].c_str(), icon.c_str(), resource.c_str(), flags.data(),
          static_cast<int32_t>(flags.size() - 1), options.buildOptions);
}

void RunBuildDynamic(Probe* probe, const Words& w) {
  std::string resource = Word(w, 2);
  int32_t options = probe->options->buildOptions;
  Plain(probe, "ORCA_DynamicLibraryCreate",
        Format("%s, %s, %ld", Quoted(w[1]).c_str(), Quoted(resource).c_str(), static_cast<long>(options)),
        w[1].c_str(), resource.c_str(), options);
}

void RunCreateLibrary(Probe* probe, const Words& w) {
  std::string comment = Word(w, 2);
  Plain(probe, "ORCA_LibraryCreate", Quoted(w[1]) + ", " + Quoted(comment), w[1].c_str(), comment.c_str());
}

void RunDeleteLibrary(Probe* probe, const Words& w) {
  Plain(probe, "ORCA_LibraryDelete", Quoted(w[1]), w[1].c_str());
}

void RunSetComment(Probe* probe, const Words& w) {
  Plain(probe, "ORCA_LibraryCommentModify", Shown(w, 1, 2), w[1].c_str(), w[2].c_str());
}

void RunCopy(Probe* probe, const Words& w) {
  Plain(probe, "ORCA_LibraryEntryCopy", Shown(w, 1, 4), w[1].c_str(), w[2].c_str(), w[3].c_str(), w[4].c_str());
}

void RunMove(Probe* probe, const Words& w) {
  Plain(probe, "ORCA_LibraryEntryMove", Shown(w, 1, 4), w[1].c_str(), w[2].c_str(), w[3].c_str(), w[4].c_str());
}

void RunDelete(Probe* probe, const Words& w) {
  Plain(probe, "ORCA_LibraryEntryDelete", Shown(w, 1, 3), w[1].c_str(), w[2].c_str(), w[3].c_str());
}

// Check-out and check-in take the same arguments in the same order: source library, target
// library, entry, type, user and the --flag number. Only the name of the export differs.
void Check(Probe* probe, const Words& w, const char* name) {
  int32_t flag = probe->options->checkFlag;
  Plain(probe, name, Format("%s, %ld", Shown(w, 1, 5).c_str(), static_cast<long>(flag)), w[1].c_str(),
        w[2].c_str(), w[3].c_str(), w[4].c_str(), w[5].c_str(), flag);
}

void RunCheckOut(Probe* probe, const Words& w) { Check(probe, w, "ORCA_CheckOutEntry"); }
void RunCheckIn(Probe* probe, const Words& w) { Check(probe, w, "ORCA_CheckInEntry"); }

// ---- Whole libraries as source files ----

void Progress(const std::string& line) {
  fputs((line + "\n").c_str(), stderr);
  fflush(stderr);
}

bool EqualsIgnoringCase(const std::string& a, const char* b) { return _stricmp(a.c_str(), b) == 0; }

// Whether name, which comes from a library, can be used as the base of a
// file name inside the export folder; why not otherwise. Anything that could
// name a path elsewhere, a device or a stream is refused.
bool IsPlainFileName(const std::string& name, std::string* why) {
  if (name.empty()) {
    *why = "the name is empty";
    return false;
  }
  // The limit leaves room for what is added to the name: 200 characters, 4 for an extension such
  // as .srw and 8 for .partial make 212, below the 255 that Windows allows for one file name.
  if (name.size() > 200) {
    *why = "the name is longer than 200 characters";
    return false;
  }
  if (name == "." || name == "..") {
    *why = "the name is a folder reference";
    return false;
  }
  // unsigned char matters here: as plain char, bytes from 0x80 up would be negative, and accented
  // letters would count as control characters. The control test also has to come before strchr,
  // which would find a NUL byte at the end of its list.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) {
      *why = Format("the name holds the control character 0x%02X", c);
      return false;
    }
    if (strchr("/\\:*?\"<>|", c)) {
      *why = Format("the name holds the character '%c', which a plain file name cannot", c);
      return false;
    }
  }
  // Two dots in a row are refused anywhere in the name, not only as the whole name, so a..b is
  // turned down too.
  if (name.find("..") != std::string::npos) {
    *why = "the name holds \"..\"";
    return false;
  }
  char last = name[name.size() - 1];
  if (last == '.' || last == ' ') {
    *why = "the name ends in a dot or a space, which Windows drops";
    return false;
  }
  // Windows recognises a device name in front of an extension and with spaces after it, so only
  // the part before the first dot counts. "con.old" and "CON .x" both come down to the device CON,
  // while "console" is an ordinary name.
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base[base.size() - 1] == ' ') base.erase(base.size() - 1);
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  bool device = false;
  for (const char* known : kDevices) device = device || EqualsIgnoringCase(base, known);
  // COM0-9 and LPT0-9, and with the superscript digits 1, 2 and 3 of code page 1252.
  unsigned char digit = base.size() == 4 ? static_cast<unsigned char>(base[3]) : 0;
  if (((digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3) &&
      (EqualsIgnoringCase(base.substr(0, 3), "COM") || EqualsIgnoringCase(base.substr(0, 3), "LPT")))
    device = true;
  if (device) {
    *why = "the name is the device name " + base;
    return false;
  }
  return true;
}

// One line of a library's directory.
struct Listed {
  std::string type;
  std::string name;
  std::string stamp;
  int32_t size;
  std::string comment;
};

// True if a directory line starts at text[at]: a type name the bridge writes, then a TAB.
bool StartsDirectoryLine(const std::string& text, size_t at) {
  // The TAB found may belong to a later line. The text in between then contains a line end and
  // matches no type name, so the answer is still false.
  size_t tab = text.find('\t', at);
  if (tab == std::string::npos) return false;
  std::string type = text.substr(at, tab - at);
  // "Unknown" has no extension but still begins a line. Without it such an entry would be glued to
  // the comment of the entry before it. export-all skips these entries later on.
  return ExtensionOf(type) != nullptr || type == "Unknown";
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
  // Two TABs in a row are an empty stamp and skip the field loop. Only the shape is checked here,
  // digits and separators. ParseStamp checks the ranges if the stamp is needed.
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
  // A minus sign is accepted as part of the number's form. ParseDirectory then turns a negative
  // size down.
  if (p < text.size() && text[p] == '-') ++p;
  size_t n = DigitsAt(text, p);
  // A TAB must follow the size even when the comment is empty. This also guarantees that comment
  // is an index within the text or exactly at its end.
  if (n == 0 || p + n >= text.size() || text[p + n] != '\t') return false;
  if (!ParseInteger(text.substr(sizeStart, p + n - sizeStart).c_str(), size)) return false;
  *stamp = stampText;
  *comment = p + n + 1;
  return true;
}

// Splits the directory text into its entries; false for text that does not
// have the five fields, with that line in bad. Names and comments come from
// the library and may themselves hold TABs or CR LF: a line starts only where a
// type name and a TAB begin a line, and the name ends at the first TAB that a
// time stamp and a size follow.
bool ParseDirectory(const std::string& text, std::vector<Listed>* entries, std::string* bad) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    // The first piece always opens a line, since there is nothing before it to join. If it does
    // not begin with a type name, the second loop reports it as bad.
    if (lines.empty() || StartsDirectoryLine(text, at)) {
      lines.push_back(text.substr(at, end - at));
    } else {
      // The CR LF belonged to a name or a comment and is put back, so the entry keeps its exact
      // text. A comment "one CR LF two" arrives as two pieces and leaves as one line.
      lines.back() += "\r\n" + text.substr(at, end - at);
    }
    // The last piece may have no CR LF. at then lands beyond the end of the text, which just ends
    // the loop.
    at = end + 2;
  }
  for (const std::string& line : lines) {
    size_t typeEnd = line.find('\t');
    bool parsed = false;
    if (typeEnd != std::string::npos && StartsDirectoryLine(line, 0)) {
      // Each TAB after the type is tried as the end of the name. For Window TAB a TAB b TAB
      // 3/5/2024 9:07:00 TAB 10 TAB the first candidate fails, because b is not a stamp, and the
      // second matches, which makes the name "a TAB b". TABs in the comment come after the match
      // and stay in it.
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
    // One unreadable line fails the whole directory. The entries found before it stay in the list,
    // but the caller stops without using them.
    if (!parsed) {
      *bad = line;
      return false;
    }
  }
  return true;
}

// Writes content to a temporary name in folder and only then renames it to
// the final name, so a failure never leaves a partial file under that name.
bool WriteInPlace(const std::string& folder, const std::string& file, const std::string& content,
                  std::string* problem) {
  std::string target = folder + "\\" + file;
  // The temporary file is in the target's own folder, so the rename stays on one volume and need
  // not copy any data. Its last extension is no source extension, so import-all would skip such a
  // file if one were left behind.
  std::string temporary = folder + "\\" + file + ".partial";
  if (!WriteFileBytes(temporary, content)) {
    DeleteFileA(temporary.c_str());
    *problem = "cannot write " + temporary;
    return false;
  }
  // A file of that name from an earlier run is replaced, so an export can be repeated into the
  // same folder.
  if (!MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    *problem = Format("cannot rename %s to %s (error %lu)", temporary.c_str(), target.c_str(),
                      static_cast<unsigned long>(GetLastError()));
    // Deleted only after the message has been built, because DeleteFileA may change the value that
    // GetLastError returns.
    DeleteFileA(temporary.c_str());
    return false;
  }
  return true;
}

// Fetches the text of the last failure without printing the call or marking the run as failed,
// unlike Report. ExportEntry needs this because a buffer that was too small is not yet a failure.
// As in Report, a bridge message is taken as it stands and lastResult is put back. The text is
// empty if the export does not exist.
std::string OrcaText(Probe* probe) {
  int32_t lastResult = probe->session.lastResult;
  if (lastResult == HOST_BRIDGE_FAILED) return probe->errorText;
  int32_t value = 0;
  std::string text;
  if (Call(probe, "ORCA_SessionGetError", &value)) text = probe->errorText;
  probe->session.lastResult = lastResult;
  return text;
}

// Exports one entry's source into text, starting with a buffer of size bytes
// and doubling it while ORCA reports that the buffer was too small. Prints
// every call; on a failure sets problem to ORCA's text.
bool ExportEntry(Probe* probe, const std::string& library, const Listed& entry, int32_t size, std::string* text,
                 std::string* problem) {
  for (;;) {
    std::string buffer = Space(static_cast<size_t>(size));  // one more byte than is passed: a guard NUL
    int32_t result = 0;
    if (!Call(probe, "ORCA_LibraryEntryExport", &result, library.c_str(), entry.name.c_str(), entry.type.c_str(),
              &buffer[0], size)) {
      *problem = "tarnwick.dll has no export ORCA_LibraryEntryExport";
      return false;
    }
    int32_t lastResult = probe->session.lastResult;
    Print(Format("ORCA_LibraryEntryExport(%s, %s, %s, Space(%ld), %ld) = %ld, lastResult %ld",
                 Quoted(library).c_str(), Quoted(entry.name).c_str(), Quoted(entry.type).c_str(),
                 static_cast<long>(size), static_cast<long>(size), static_cast<long>(result),
                 static_cast<long>(lastResult)));
    bool tooSmall;
    if (lastResult == 0) {
      // Success alone is not trusted to mean a complete text. If no NUL lies within the size bytes
      // that were passed, the source may have been cut off, and the entry is tried again with a
      // larger buffer.
      const void* end = memchr(buffer.data(), '\0', static_cast<size_t>(size));
      if (end) {
        text->assign(buffer.data(), static_cast<const char*>(end) - buffer.data());
        return true;
      }
      *problem = "the source filled the whole buffer without its end";
      tooSmall = true;
    } else {
      std::string orca = OrcaText(probe);
      *problem = orca;
      Print("  " + std::string(lastResult == HOST_BRIDGE_FAILED ? "errorText: " : "ORCA_SessionGetError: ") + orca);
      // The sample store's code, or any text that says so.
      tooSmall = lastResult == -6 || strstr(orca.c_str(), "too small") || strstr(orca.c_str(), "buffer");
      // Without this line a bridge message that happens to contain the word "buffer" would start
      // the growing loop. A failure inside the bridge ends the attempt at once.
      if (lastResult == HOST_BRIDGE_FAILED) tooSmall = false;
    }
    if (!tooSmall) return false;
    // The largest size has already been tried, so the loop ends here. The note is added to the
    // problem already set, which keeps the reason of the last attempt.
    if (size >= kLargestExport) {
      *problem += Format(" (the buffer reached the largest size, %ld bytes)", static_cast<long>(kLargestExport));
      return false;
    }
    // Doubling stops at the limit: 4024 bytes become 8048, but 40 MiB become 64 MiB and not 80.
    // The last attempt is therefore always made with the largest size exactly.
    size = size > kLargestExport / 2 ? kLargestExport : size * 2;
    Print(Format("  growing the buffer to %ld bytes", static_cast<long>(size)));
  }
}

// An entry has to pass both filters, and a filter that was not given lets everything through. why
// is set only when the answer is false. An entry turned down here counts as skipped, not as
// failed.
bool Wanted(const Options& options, const Listed& entry, std::string* why) {
  if (options.hasTypes) {
    bool listed = false;
    for (const std::string& type : options.types) listed = listed || type == entry.type;
    if (!listed) {
      *why = "not of the types asked for";
      return false;
    }
  }
  if (options.hasSince) {
    int32_t stamp[6];
    // Reached with --since only. An entry with an empty stamp cannot be compared, so it is skipped
    // with this reason instead of being taken as old or new.
    if (!ParseStamp(entry.stamp.c_str(), stamp)) {
      *why = "its time stamp " + Quoted(entry.stamp) + " cannot be read";
      return false;
    }
    // Only an earlier stamp is turned down, so an entry stamped exactly at the given time is
    // exported.
    if (CompareStamps(stamp, options.since) < 0) {
      *why = "not changed since then";
      return false;
    }
  }
  return true;
}

// Reads the directory first and then exports entry by entry. Trouble with the directory or the
// folder ends the command, while trouble with one entry is counted and the loop goes on. Each
// entry ends up in exactly one of the three counters.
void RunExportAll(Probe* probe, const Words& w) {
  const Options& options = *probe->options;
  const std::string& library = w[1];
  const std::string& folder = w[2];
  std::string comment = Space(255);
  int32_t n = 0;
  if (!Call(probe, "ORCA_LibraryDirectory", &n, library.c_str(), &comment[0], 256)) return;
  if (!Report(probe, Format("ORCA_LibraryDirectory(%s, Space(255), 256)", Quoted(library).c_str()), n)) return;
  std::string text;
  // An empty library has no text to fetch. text stays empty, ParseDirectory finds no entries and
  // the summary reports three zeros.
  if (n > 0) {
    std::string destination = Space(static_cast<size_t>(n));
    int32_t result = 0;
    if (!Call(probe, "ORCA_ReturnTheData", &result, &destination[0])) return;
    if (!Report(probe, Format("ORCA_ReturnTheData(Space(%ld))", static_cast<long>(n)), result)) return;
    text = destination.c_str();
  }
  std::vector<Listed> entries;
  std::string bad;
  if (!ParseDirectory(text, &entries, &bad)) {
    Print("the directory holds a line that is not type, name, stamp, size and comment: " +
          VisibleText(bad.data(), bad.size(), ""));
    probe->failed = true;
    return;
  }
  // A folder that already exists is accepted. Only the last part of the path is created, since
  // CreateDirectoryA does not make missing parents.
  if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    Print(Format("cannot create the folder %s (error %lu)", folder.c_str(),
                 static_cast<unsigned long>(GetLastError())));
    probe->failed = true;
    return;
  }

  int exported = 0, skipped = 0, failed = 0;
  std::vector<std::string> written;  // file names of this run, to catch two entries on one file
  for (size_t i = 0; i < entries.size(); ++i) {
    const Listed& entry = entries[i];
    // Names come from the library and may hold control bytes, so messages use this visible form.
    // The file name and the ORCA call below use entry.name itself.
    std::string shown = VisibleText(entry.name.data(), entry.name.size(), "");
    shown.erase(shown.size() - 1);  // its line end
    Progress(Format("entry %lu of %lu: %s (%s)", static_cast<unsigned long>(i + 1),
                    static_cast<unsigned long>(entries.size()), shown.c_str(), entry.type.c_str()));
    std::string why;
    if (!Wanted(options, entry, &why)) {
      Print(Format("skipped %s (%s): %s", shown.c_str(), entry.type.c_str(), why.c_str()));
      ++skipped;
      continue;
    }
    const char* extension = ExtensionOf(entry.type);
    if (!extension) {
      Print(Format("skipped %s (%s): no source file extension for this type", shown.c_str(), entry.type.c_str()));
      ++skipped;
      continue;
    }
    std::string problem;
    std::string file = entry.name + "." + extension;
    bool ok = IsPlainFileName(entry.name, &why);
    if (!ok) {
      problem = "refused: " + why + "; it is not exported";
    } else {
      // Case is ignored as Windows does: the windows w_main and W_MAIN would share one file, and
      // the second would silently replace the first. A window and a menu both called m_main do not
      // collide, because their extensions differ.
      for (const std::string& other : written) {
        if (EqualsIgnoringCase(other, file.c_str())) {
          problem = "refused: the file " + other + " was written for another entry of this run";
          ok = false;
        }
      }
    }
    std::string source;
    if (ok) {
      // Without --size the first buffer is the directory's size and 1024 bytes more, so an entry
      // listed with 3000 starts at 4024. The comparison is made before the addition, so a very
      // large listed size cannot overflow and gives the largest buffer instead.
      int32_t size = options.hasSize ? options.exportSize
                                     : (entry.size < kLargestExport - 1024 ? entry.size + 1024 : kLargestExport);
      ok = ExportEntry(probe, library, entry, size, &source, &problem) &&
           WriteInPlace(folder, file, source, &problem);
    }
    if (!ok) {
      Print(Format("FAILED %s (%s): %s", shown.c_str(), entry.type.c_str(), problem.c_str()));
      ++failed;
      continue;
    }
    // Only files that were really written are remembered, so an entry that failed does not block
    // another one with the same file name.
    written.push_back(file);
    Print(Format("wrote %lu bytes to %s\\%s", static_cast<unsigned long>(source.size()), folder.c_str(),
                 file.c_str()));
    ++exported;
  }
  probe->summary = Format("exported %d, skipped %d, failed %d", exported, skipped, failed);
  if (failed > 0) probe->failed = true;
}

// A source file found for import-all.
struct SourceFile {
  std::string file;
  std::string entry;
  const char* type;
  std::string source;
};

// Works in stages: list the files, read them all, and only then hand them to ORCA in one call. A
// file that cannot be read stops the import before anything in the library is changed.
void RunImportAll(Probe* probe, const Words& w) {
  const std::string& folder = w[1];
  const std::string& library = w[2];
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    Print("cannot read the folder " + folder);
    probe->failed = true;
    return;
  }
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  // FindNextFileA returns names in an order that depends on the file system. Sorting gives the
  // same import order and the same report on every machine.
  std::sort(names.begin(), names.end());

  int skipped = 0, failed = 0;
  std::vector<SourceFile> sources;
  for (const std::string& name : names) {
    size_t dot = name.rfind('.');
    // The last dot counts, so w_main.v2.srw is the window w_main.v2. A name such as .srw has
    // nothing before its dot and would give an empty entry name, so it is skipped.
    const char* type = dot == std::string::npos || dot == 0 ? nullptr : TypeOfExtension(name.substr(dot + 1));
    if (!type) {
      Print("skipped " + name + ": not a source file");
      ++skipped;
      continue;
    }
    SourceFile source = {name, name.substr(0, dot), type, std::string()};
    if (!ReadFileBytes(folder + "\\" + name, &source.source)) {
      Print("FAILED " + name + ": cannot read it");
      ++failed;
      continue;
    }
    sources.push_back(source);
  }
  for (size_t i = 0; i < sources.size(); ++i)
    Progress(Format("entry %lu of %lu: %s (%s) from %s", static_cast<unsigned long>(i + 1),
                    static_cast<unsigned long>(sources.size()), sources[i].entry.c_str(), sources[i].type,
                    sources[i].file.c_str()));
  // One unreadable file is enough to import nothing, because a partial list could leave out an
  // object that the others refer to. A folder without source files is not a failure: the summary
  // says so and the exit status stays 0.
  if (failed > 0 || sources.empty()) {
    if (sources.empty()) Print("no source files in " + folder);
    probe->summary = Format("imported 0, skipped %d, failed %d", skipped, failed);
    probe->failed = probe->failed || failed > 0;
    return;
  }

  // Parallel arrays: index i of each describes the same entry. They hold pointers into sources,
  // library and the options, so sources must not change from here until the call returns. That is
  // why all files are read before the first pointer is taken.
  std::vector<const char*> libraries, entries, types, comments, texts;
  std::vector<int32_t> lengths;
  for (const SourceFile& source : sources) {
    libraries.push_back(library.c_str());
    entries.push_back(source.entry.c_str());
    types.push_back(source.type);
    comments.push_back(probe->options->comment.c_str());
    texts.push_back(source.source.c_str());
    lengths.push_back(static_cast<int32_t>(source.source.size()));
  }
  int32_t count = static_cast<int32_t>(sources.size());
  int32_t n = 0;
  if (!Call(probe, "ORCA_CompileEntryImportList", &n, libraries.data(), entries.data(), types.data(),
            comments.data(), texts.data(), lengths.data(), count))
    return;
  bool imported = Report(probe,
                         Format("ORCA_CompileEntryImportList(%ld entries into %s, comment %s)",
                                static_cast<long>(count), Quoted(library).c_str(),
                                Quoted(probe->options->comment).c_str()),
                         n);
  // ORCA's text and lastResult are saved now, because ORCA_ReturnTheData below reports through the
  // same session and error buffer.
  std::string orca = imported ? "" : probe->errorText;
  int32_t lastResult = probe->session.lastResult;
  std::string messages;
  if (n > 0) {
    std::string destination = Space(static_cast<size_t>(n));
    int32_t result = 0;
    if (Call(probe, "ORCA_ReturnTheData", &result, &destination[0]) &&
        Report(probe, Format("ORCA_ReturnTheData(Space(%ld))", static_cast<long>(n)), result))
      messages = destination.c_str();
  }
  // The compiler's messages: a level-0 line names an entry, the lines after
  // it are that entry's messages.
  size_t at = 0;
  while (at < messages.size()) {
    size_t end = messages.find("\r\n", at);
    std::string line = messages.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? messages.size() : end + 2;
    // A level-0 line split at its TABs has the entry's name as its third field: 0, a.pbl, w_main
    // gives the heading "messages for w_main:". If there are fewer fields, the whole line serves
    // as the heading.
    if (line.compare(0, 2, "0\t") == 0) {
      std::vector<std::string> fields = Split(line, '\t');
      Print("messages for " + (fields.size() > 2 ? fields[2] : line) + ":");
    }
    Print("  " + line);
  }
  if (imported) {
    probe->summary = Format("imported %ld, skipped %d, failed 0", static_cast<long>(count), skipped);
  } else {
    Print("FAILED: " + orca);
    // ORCA reports one result for the whole list: which entries it kept is its to say.
    probe->summary = Format("the import list failed: %ld entries, skipped %d", static_cast<long>(count), skipped);
  }
  // Leaves the session with the outcome of the import and not that of the fetch.
  probe->session.lastResult = lastResult;
}

struct Command {
  const char* name;
  // main checks the count against least and most before run is called. A command function may
  // therefore index w up to w[least] directly and has to read anything beyond that through Word or
  // after a size check. A function that needs one more argument needs its row in kCommands changed
  // too.
  size_t least;  // arguments after the command
  size_t most;
  void (*run)(Probe* probe, const Words& words);
};

const Command kCommands[] = {
    {"directory", 1, 1, RunDirectory},      {"comment", 1, 1, RunComment},
    {"checkouts", 1, 1, RunCheckOuts},      {"export", 3, 4, RunExport},
    {"info", 3, 3, RunInformation},         {"hierarchy", 3, 3, RunHierarchy},
    {"references", 3, 3, RunReferences},    {"import", 4, 5, RunImport},
    {"regenerate", 3, 3, RunRegenerate},    {"build-exe", 1, 3, RunBuildExecutable},
    {"build-pbd", 1, 2, RunBuildDynamic},   {"create-lib", 1, 2, RunCreateLibrary},
    {"delete-lib", 1, 1, RunDeleteLibrary}, {"set-comment", 2, 2, RunSetComment},
    {"copy", 4, 4, RunCopy},                {"move", 4, 4, RunMove},
    {"delete", 3, 3, RunDelete},            {"checkout", 5, 5, RunCheckOut},
    {"checkin", 5, 5, RunCheckIn},          {"export-all", 2, 2, RunExportAll},
    {"import-all", 2, 2, RunImportAll},
};

// Command names must match exactly, including case. Null means that there is no such command.
const Command* FindCommand(const std::string& name) {
  for (const Command& command : kCommands)
    if (name == command.name) return &command;
  return nullptr;
}

int Usage(const std::string& problem) {
  fprintf(stderr, "tarnwick-probe: %s\n\n%s", problem.c_str(), kUsage);
  return EXIT_USAGE;
}

// Open, library list, application, the command, close.
int Run(const Options& options, const Command& command) {
  // The empty braces clear the whole struct, including the last byte of errorText, which the
  // memset below leaves at zero as the end of its 255 spaces.
  Probe probe = {};
  probe.options = &options;
  probe.bridge = LoadLibraryA("tarnwick.dll");
  if (!probe.bridge) {
    Print(Format("tarnwick.dll cannot be loaded (error %lu)", static_cast<unsigned long>(GetLastError())));
    return EXIT_FAILED;
  }
  memset(probe.errorText, ' ', sizeof(probe.errorText) - 1);  // Space(255)
  probe.session.errorText = probe.errorText;
  probe.session.errorTextSize = sizeof(probe.errorText);

  uint32_t handle = 0;
  // Up to here no session exists, so the early returns have nothing to close. After a successful
  // open, every path runs on to ORCA_SessionClose.
  if (!Call(&probe, "ORCA_SessionOpen", &handle)) return EXIT_FAILED;
  if (!Report(&probe, "ORCA_SessionOpen()", Format("0x%08lX", static_cast<unsigned long>(handle))))
    return EXIT_FAILED;

  bool ready = true;
  if (options.hasLibraries) {
    std::vector<const char*> names;
    std::string shown;
    for (const std::string& library : options.libraries) {
      names.push_back(library.c_str());
      shown += (shown.empty() ? "" : ", ") + Quoted(library);
    }
    // Not counted in the number passed to ORCA. It keeps names.data() pointing at a real element
    // when --libs held no library. The other pointers refer to strings in options, which outlive
    // the call.
    names.push_back(nullptr);
    int32_t result = 0;
    ready = Call(&probe, "ORCA_SessionSetLibraryList", &result, names.data(),
                 static_cast<int32_t>(options.libraries.size())) &&
            Report(&probe, Format("ORCA_SessionSetLibraryList({%s}, %lu)", shown.c_str(),
                                  static_cast<unsigned long>(options.libraries.size())),
                   result);
  }
  // The application is set only after the library list has been accepted. If either call fails,
  // ready keeps the command from running on a session that is not set up as asked, and the session
  // is still closed.
  if (ready && options.hasApplication) {
    int32_t result = 0;
    ready = Call(&probe, "ORCA_SessionSetCurrentAppl", &result, options.applicationLibrary.c_str(),
                 options.applicationName.c_str()) &&
            Report(&probe,
                   "ORCA_SessionSetCurrentAppl(" + Quoted(options.applicationLibrary) + ", " +
                       Quoted(options.applicationName) + ")",
                   result);
  }
  if (ready) command.run(&probe, options.words);

  int32_t closed = 0;
  // A failure to close also marks the run as failed, even if the command itself succeeded.
  if (Call(&probe, "ORCA_SessionClose", &closed)) Report(&probe, "ORCA_SessionClose()", closed);
  if (!probe.summary.empty()) Print(probe.summary);
  // received can be set and empty, for instance for an empty source. The separate flag makes the
  // run print "0 bytes" then, which a test for an empty text would hide.
  if (probe.hasReceived) {
    Print(Format("text received, %lu bytes:", static_cast<unsigned long>(probe.received.size())));
    Out(options.visible ? VisibleText(probe.received.data(), probe.received.size(), "")
                        : probe.received);
  }
  fflush(stdout);
  return probe.failed ? EXIT_FAILED : EXIT_OK;
}

}  // namespace

int main(int argc, char** argv) {
  OutBinary();
  Options options;
  std::string problem;
  if (!ParseArguments(argc, argv, &options, &problem)) return Usage(problem);
  // Help is given before the command is checked, so --help works alone or next to an incomplete
  // command. A mistake in the options still comes first, because ParseArguments has already
  // returned by then.
  if (options.help) {
    fputs(kUsage, stdout);
    return EXIT_OK;
  }
  if (options.words.empty()) return Usage("no command given");
  const Command* command = FindCommand(options.words[0]);
  if (!command) return Usage("unknown command " + options.words[0]);
  size_t count = options.words.size() - 1;
  // The command itself is not counted. "export a.pbl w_main" has two arguments, below the three
  // that export needs, and the message reads "export takes 3 to 4 arguments".
  if (count < command->least || count > command->most) {
    std::string range = Format("%lu", static_cast<unsigned long>(command->least));
    if (command->most > command->least) range += Format(" to %lu", static_cast<unsigned long>(command->most));
    return Usage(Format("%s takes %s argument%s", command->name, range.c_str(), command->most > 1 ? "s" : ""));
  }
  // This applies to every command, not only build-exe. --flags without --libs is refused as well,
  // because even an empty value gives either an error or at least one flag against no libraries.
  if (options.hasFlags && options.flags.size() != options.libraries.size())
    return Usage("--flags needs one flag per library of --libs");
  return Run(options, *command);
}
