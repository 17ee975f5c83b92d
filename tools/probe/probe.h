// tarnwick-probe's own records and the functions its files share. The probe
// is split by what it does: command_line.cpp (options, usage, dispatch),
// calls.cpp (calling tarnwick.dll and printing what it answers), commands.cpp
// (the commands on one library or entry), directory.cpp (reading a library's
// directory text: type names, time stamps, lines) and library.cpp (whole
// libraries as source files), script.cpp (scripts of many commands in one
// session), bootstrap.cpp (an application rebuilt from its sources) and
// json.cpp (the outcome of a run for a build server).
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
  Outcome* outcome;                     // the command being run, or null
  std::vector<CallRecord> sessionCalls; // calls outside any command
};

// The command and its arguments.
typedef std::vector<std::string> Words;

// ---- Texts (command_line.cpp) ----

// A whole decimal number, optionally signed, and nothing else.
bool ParseInteger(const char* text, int32_t* value);
std::vector<std::string> Split(const std::string& text, char separator);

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

// ---- The commands (commands.cpp, library.cpp) ----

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

#endif
