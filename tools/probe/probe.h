// tarnwick-probe's own records and the functions its files share. The probe
// is split by what it does: command_line.cpp (options, usage, dispatch),
// calls.cpp (calling tarnwick.dll and printing what it answers), commands.cpp
// (the commands on one library or entry), directory.cpp (reading a library's
// directory text: type names, time stamps, lines), sources.cpp (source files
// in the painter's forms), library.cpp (exporting entries and whole libraries
// into source files), import.cpp (importing source files, with backups),
// offline.cpp (a library file read without ORCA, for --offline), script.cpp
// (scripts of many commands in one session), bootstrap.cpp (an application
// rebuilt from its sources) and json.cpp (the outcome of a run for a build
// server).
#ifndef TOOLS_PROBE_PROBE_H
#define TOOLS_PROBE_PROBE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "host_api.h"

enum { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

// The largest export buffer the probe passes.
const int32_t kLargestExport = 64 * 1024 * 1024;

struct Options {
  bool help = false;
  bool quiet = false;      // only failures, echo lines and summaries
  bool keepGoing = false;  // run: go on after a failed command
  bool hasJson = false;
  std::string jsonFile;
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
  int32_t since[6] = {};  // year, month, day, hour, minute, second
  std::string comment;
  bool noBackup = false;
  bool offline = false;  // directory and export-all read the library file itself
  std::vector<std::string> words;  // the command and its arguments
};

// One call of tarnwick.dll as it was reported.
struct CallRecord {
  std::string call;
  std::string result;
  int32_t lastResult;
  std::string text;  // on a failure, the bridge's message or ORCA's text
};

// One line of the compiler's messages, with the entry it belongs to (empty
// where no context line named one).
struct CompilerMessage {
  std::string entry;
  int32_t level;
  std::string number;
  std::string text;
  int32_t column;
  int32_t line;
};

// What one command of a run did, for the summary and the build server.
struct Outcome {
  int line = 0;  // in the script; 0 on the command line
  std::string command;
  bool ok = true;
  std::string problem;  // why it failed, where no call says it
  std::vector<CallRecord> calls;
  std::vector<CompilerMessage> messages;
  std::vector<std::string> linkMessages;
  bool counted = false;  // imported, regenerated and failed were counted
  int imported = 0;
  int regenerated = 0;
  int failedEntries = 0;
  std::string summary;
};

// One run: the bridge, the host's session record, the ORCA session as this
// run has set it, and what is printed.
struct Probe {
  const Options* options;
  HMODULE bridge;
  HostSession session;
  char errorText[256];
  bool failed;
  std::string received;  // the text the host received, printed last
  bool hasReceived;
  std::string summary;  // printed after the command
  bool quiet;           // print a step's lines only when it fails
  bool open;
  bool librariesSet;    // ORCA takes the library list once per session
  bool applicationSet;  // and the current application once
  std::vector<std::string> libraries;
  std::string applicationLibrary;
  std::string applicationName;
  Outcome* outcome;                      // the command being run, or null
  std::vector<CallRecord> sessionCalls;  // calls outside any command
};

// The command and its arguments.
typedef std::vector<std::string> Words;

// ---- Texts (command_line.cpp) ----

// A whole decimal number, optionally signed, and nothing else.
bool ParseInteger(const char* text, int32_t* value);
std::vector<std::string> Split(const std::string& text, char separator);
// Equal but for the case of letters, as ORCA compares names.
bool SameName(const std::string& a, const std::string& b);

// ---- Calls and reports (calls.cpp) ----

void Print(const std::string& line);
// While into is not null, Print appends to it instead of printing; returns
// where Print wrote before.
std::string* HoldOutput(std::string* into);
// Text where Print writes now, as it is.
void Emit(const std::string& text);

// Runs step; in a quiet run its lines are held and printed only when it
// fails (step returns false).
template <typename F>
bool Held(Probe* probe, F step) {
  if (!probe->quiet) return step();
  std::string held;
  std::string* previous = HoldOutput(&held);
  bool ok = step();
  HoldOutput(previous);
  if (!ok) Emit(held);
  return ok;
}
// A command's own failure, not an ORCA call's: printed and recorded.
void Problem(Probe* probe, const std::string& text);
// A line on standard error: the progress of a long run.
void Progress(const std::string& line);
// Adds to the counts of the command being run: entries imported, regenerated
// and failed.
void Count(Probe* probe, int imported, int regenerated, int failed);
// text in quotes, so that the command line and a script read it back as it is.
std::string Quoted(const std::string& text);
// words[from] to words[from + count - 1], quoted and separated by commas.
std::string Shown(const Words& words, size_t from, size_t count);
// words[i], or "" past the end.
std::string Word(const Words& words, size_t i);

// Calls the bridge's export name with the session first; false, printed,
// when the bridge has no such export.
template <typename R, typename... A>
bool Call(Probe* probe, const char* name, R* result, A... args) {
  if (CallExport(probe->bridge, name, result, &probe->session, args...)) return true;
  Print(Format("tarnwick.dll has no export %s", name));
  probe->failed = true;
  return false;
}

bool Report(Probe* probe, const std::string& call, const std::string& result);
bool Report(Probe* probe, const std::string& call, int32_t result);
// Fetches the n bytes a collecting operation left into text; true when
// there was nothing to fetch or the fetch succeeded.
bool FetchText(Probe* probe, int32_t n, std::string* text);
// Fetches the text as the one the host receives.
void Fetch(Probe* probe, int32_t n);
// The text that tells why the last operation failed, printing nothing;
// lastResult stays as it was.
std::string OrcaText(Probe* probe);

// Runs a collecting operation with its arguments, reports it and fetches its text.
template <typename... A>
void Collect(Probe* probe, const char* name, const std::string& shown, A... args) {
  int32_t n = 0;
  if (!Call(probe, name, &n, args...)) return;
  Report(probe, std::string(name) + "(" + shown + ")", n);
  Fetch(probe, n);
}

// Runs an operation that returns only its result, and reports it.
template <typename... A>
void Plain(Probe* probe, const char* name, const std::string& shown, A... args) {
  int32_t result = 0;
  if (Call(probe, name, &result, args...)) Report(probe, std::string(name) + "(" + shown + ")", result);
}

// ---- The commands (commands.cpp, library.cpp, import.cpp) ----

void RunDirectory(Probe* probe, const Words& w);
void RunComment(Probe* probe, const Words& w);
void RunCheckOuts(Probe* probe, const Words& w);
void RunExport(Probe* probe, const Words& w);
void RunInformation(Probe* probe, const Words& w);
void RunHierarchy(Probe* probe, const Words& w);
void RunReferences(Probe* probe, const Words& w);
void RunImport(Probe* probe, const Words& w);
void RunRegenerate(Probe* probe, const Words& w);
void RunBuildExecutable(Probe* probe, const Words& w);
void RunBuildDynamic(Probe* probe, const Words& w);
void RunCreateLibrary(Probe* probe, const Words& w);
void RunDeleteLibrary(Probe* probe, const Words& w);
void RunSetComment(Probe* probe, const Words& w);
void RunCopy(Probe* probe, const Words& w);
void RunMove(Probe* probe, const Words& w);
void RunDelete(Probe* probe, const Words& w);
void RunCheckOut(Probe* probe, const Words& w);
void RunCheckIn(Probe* probe, const Words& w);
void RunExportAll(Probe* probe, const Words& w);
void RunImportAll(Probe* probe, const Words& w);

bool WriteFileBytes(const std::string& path, const std::string& content);

// The last part of a path: what follows its last backslash, slash or drive colon.
std::string BaseName(const std::string& path);
// Whether a name can be a file name inside a folder of ours is the reader's
// rule, PblPlainFileName (pbl.h).

// ---- Sessions (command_line.cpp) ----

// Each prints and records its calls; false when the bridge or ORCA failed.
bool OpenSession(Probe* probe);
void CloseSession(Probe* probe);
bool SetLibraryList(Probe* probe, const std::vector<std::string>& libraries);
bool SetApplication(Probe* probe, const std::string& library, const std::string& name);

// ---- Commands and their options (command_line.cpp) ----

struct Command {
  const char* name;
  size_t least;  // arguments after the command
  size_t most;
  void (*run)(Probe* probe, const Words& words);
  bool ownSessions;  // opens and sets its sessions itself
};

const Command* FindCommand(const std::string& name);
// Fills options from the words of a command line (the program name not
// among them); on a mistake returns false with problem set.
bool ParseArguments(const std::vector<std::string>& args, Options* options, std::string* problem);
// The command's argument count and the options that depend on it; libraries
// is the library list the command will run with.
bool CheckCommand(const Options& options, const Command& command, const std::vector<std::string>& libraries,
                  std::string* problem);
// Runs one command in the open session, prints what it leaves and records
// its outcome; false when it failed.
bool RunCommand(Probe* probe, const Options& options, const Command& command, Outcome* outcome);

// ---- Scripts, bootstrap, JSON (script.cpp, bootstrap.cpp, json.cpp) ----

int RunScript(const Options& options, const std::string& script);
void RunBootstrap(Probe* probe, const Words& w);
// The compiler's messages of a collected text, each with its entry: a
// level-0 line whose first word (after "Object: ") is one of names, or
// begins the messages, starts that entry's messages.
std::vector<CompilerMessage> ParseCompilerMessages(const std::string& text, const std::vector<std::string>& names);

// Everything a run did, written as JSON to file; false when it cannot be written.
struct RunRecord {
  std::string script;  // empty on the command line
  int exitCode = 0;
  std::vector<std::string> problems;  // the script's own mistakes
  std::vector<CallRecord> sessionCalls;
  std::vector<Outcome> outcomes;
};
std::string JsonString(const std::string& text);
bool WriteJson(const std::string& file, const RunRecord& run);

// ---- A library's directory (directory.cpp) ----

// The conventional source file extension of a type name, or null.
const char* ExtensionOf(const std::string& type);
// The type name of a source file extension, in any case, or null.
const char* TypeOfExtension(const std::string& extension);

// Reads a stamp in the directory's form M/D/YYYY H:M:S into year, month,
// day, hour, minute, second, which then compare in that order.
bool ParseStamp(const char* text, int32_t* parts);
int CompareStamps(const int32_t* a, const int32_t* b);

// One line of a library's directory.
struct Listed {
  std::string type;
  std::string name;
  std::string stamp;
  int32_t size;
  std::string comment;
};

// Splits the directory text into its entries; false for text that does not
// have the five fields, with that line in bad.
bool ParseDirectory(const std::string& text, std::vector<Listed>* entries, std::string* bad);

// A time stamp (seconds since 1970 UTC) as the bridge writes it in a
// directory line: local time, M/D/YYYY H:M:S, nothing padded; empty before 1970.
std::string DirectoryStamp(int32_t seconds);
// A directory line as the bridge writes it: the five fields, TABs, CR LF.
std::string DirectoryLine(const Listed& entry);

// ---- A library file read without ORCA (offline.cpp) ----

// What the ORCA road gives of a library: its comment, the directory text and
// its entries, and per entry the source as ORCA exports it or why not. An
// export needs only the source entry to read; a directory names every entry
// that does not, compiled ones too.
struct OfflineLibrary {
  std::string comment;
  std::string text;
  std::vector<Listed> entries;
  std::vector<std::string> sources;
  std::vector<std::string> problems;    // empty where the source can be read
  std::vector<std::string> unreadable;  // empty where both entries read
  std::vector<std::string> warnings;    // the reader's: oddities that do not stop reading
};

// Reads the library file at path; false with problem when it cannot be read.
bool ReadOffline(const std::string& path, OfflineLibrary* library, std::string* problem);
void RunOfflineDirectory(Probe* probe, const std::string& path);

// ---- Source files (sources.cpp) ----

// A source file as the painter or a source-control folder writes it, taken apart.
struct PainterSource {
  std::string text;  // what ORCA receives: ANSI bytes, CR LF line ends, no header lines
  bool hasHeader = false;
  std::string headerName;  // the entry and extension that $PBExportHeader$ names
  std::string headerExtension;
  bool hasComment = false;
  std::string comment;  // what $PBExportComments$ says
  const char* encoding = nullptr;  // "UTF-8" or "UTF-16LE" when converted from one
  bool hexAscii = false;           // $$HEX runs decoded
  size_t bareLineFeeds = 0;        // LF line ends given their CR
};

std::string Utf8(const std::wstring& text);
// The code point of the character at text[i], a surrogate pair taken whole.
uint32_t CodePointAt(const std::wstring& text, size_t i);
std::wstring WideOfAnsi(const std::string& text);
// text in the ANSI code page, without best-fit replacements; false with the
// index of the first character that has no ANSI form.
bool ToAnsi(const std::wstring& text, std::string* ansi, size_t* bad);
bool ReadWholeFile(const std::wstring& path, std::string* bytes, std::string* why);
// Converts a file's bytes into what ORCA takes and takes its header lines off;
// false with why for a file that cannot be converted or holds a NUL byte.
bool ReadPainterSource(const std::string& bytes, PainterSource* source, std::string* why);
// Whether a header line, if any, names entry of type; why not otherwise.
bool HeaderMatches(const PainterSource& source, const std::string& entry, const std::string& type, std::string* why);
// The file the painter writes for ORCA's text of an entry: its header lines,
// the comment on one line (joined: it held line breaks), then the text. A text
// that starts with a header line already is kept as it is.
std::string PainterFile(const std::string& entry, const char* extension, const std::string& comment,
                        const std::string& text, bool* joined, bool* kept);

// ---- Imports (import.cpp) ----

bool IsLibraryFile(const std::string& library);
// Copies library to LIBRARY.bak beside it, or to LIBRARY.N.bak for the first
// N not taken; never over a file that exists. False with why.
bool BackUp(const std::string& library, std::string* backup, std::string* why);

// A source file found for an import.
struct Found {
  std::string shown;  // its name as UTF-8, with its subfolder in a whole application
  std::string entry;
  const char* type;
  std::string library;
  PainterSource source;
};

struct Tally {
  int skipped = 0;
  int failed = 0;
  int lineEnds = 0;  // files whose bare LF line ends were converted
};

// The names of the files (or the folders) in folder, sorted; readable says
// whether the folder could be read.
std::vector<std::wstring> FolderNames(const std::wstring& folder, bool folders, bool* readable);
// Reads the source files of folder into found, for library, converted into
// what ORCA takes. A file that cannot be read or converted is refused with
// its reason, printed and counted; the others go on.
void ReadFolder(const std::wstring& folder, const std::string& prefix, const std::string& library,
                const std::string& comment, std::vector<Found>* found, Tally* tally);

// ---- Exports (library.cpp) ----

// Exports an entry's source into text. The buffer is sized from the source
// size ORCA_LibraryEntryInformation reports (plus one byte for the NUL) unless
// start is not 0; while ORCA says it is too small it doubles when grow is
// set. A text shorter than the reported size is a failure. Prints every call;
// on a failure sets problem. comment receives the entry's comment.
bool ExportEntry(Probe* probe, const std::string& library, const std::string& name, const std::string& type,
                 int32_t start, bool grow, std::string* text, std::string* comment, std::string* problem);

#endif
