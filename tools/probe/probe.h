// tarnwick-probe's own records and the functions its files share. The probe
// is split by what it does: command_line.cpp (options, usage, dispatch),
// calls.cpp (calling tarnwick.dll and printing what it answers), commands.cpp
// (the commands on one library or entry), directory.cpp (reading a library's
// directory text: type names, time stamps, lines), sources.cpp (source files
// in the painter's forms), library.cpp (exporting entries and whole libraries
// into source files) and import.cpp (importing source files, with backups).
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
  std::vector<std::string> words;  // the command and its arguments
};

// One run: the bridge, the host's session record and what is printed.
struct Probe {
  const Options* options;
  HMODULE bridge;
  HostSession session;
  char errorText[256];
  bool failed;
  std::string received;  // the text the host received, printed last
  bool hasReceived;
  std::string summary;  // printed after the session is closed
};

// The command and its arguments.
typedef std::vector<std::string> Words;

// ---- Texts (command_line.cpp) ----

// A whole decimal number, optionally signed, and nothing else.
bool ParseInteger(const char* text, int32_t* value);
std::vector<std::string> Split(const std::string& text, char separator);

// ---- Calls and reports (calls.cpp) ----

void Print(const std::string& line);
// A line on standard error: the progress of a long run.
void Progress(const std::string& line);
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
// Whether name can be the name of a file inside a folder of ours; why not otherwise.
bool IsPlainFileName(const std::string& name, std::string* why);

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

// ---- Exports (library.cpp) ----

// Exports an entry's source into text. The buffer is sized from the source
// size ORCA_LibraryEntryInformation reports (plus one byte for the NUL) unless
// start is not 0; while ORCA says it is too small it doubles when grow is
// set. A text shorter than the reported size is a failure. Prints every call;
// on a failure sets problem. comment receives the entry's comment.
bool ExportEntry(Probe* probe, const std::string& library, const std::string& name, const std::string& type,
                 int32_t start, bool grow, std::string* text, std::string* comment, std::string* problem);

#endif
