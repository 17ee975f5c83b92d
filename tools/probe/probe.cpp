// tarnwick-probe: runs one tarnwick.dll operation from the command line, the
// way a PowerBuilder host calls it, and prints every call with its result and
// lastResult, ORCA's error text on a failure, and last the text that the host
// would receive. On a machine with the real ORCA library it checks an
// installation before any PowerScript is written.
#include <stdarg.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "host_api.h"

namespace {

enum { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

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
    "  --size N             export buffer size in bytes (default 65536)\n"
    "  --flags 0,1,...      build-exe: one flag per library of the list (default 0s)\n"
    "  --options N          build-exe and build-pbd: build options (default 0)\n"
    "  --flag N             checkout and checkin: the flag (default 0)\n"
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
    "\n"
    "TYPE is passed on as the host passes it: Application, DataWindow, Function,\n"
    "Menu, Query, Structure, UserObject, Window, Pipeline, Project, ProxyObject.\n";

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
};

std::string Format(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// ---- The command line ----

bool ParseInteger(const char* text, int32_t* value) {
  char* end = nullptr;
  long parsed = strtol(text, &end, 10);
  if (!*text || *end) return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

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
  bool onlyWords = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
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
    bool takesValue = arg == "--libs" || arg == "--app" || arg == "--size" || arg == "--flags" ||
                      arg == "--options" || arg == "--flag";
    if (!takesValue) {
      *problem = "unknown option " + arg;
      return false;
    }
    if (i + 1 >= argc) {
      *problem = arg + " needs a value";
      return false;
    }
    const char* value = argv[++i];
    if (arg == "--libs") {
      options->hasLibraries = true;
      options->libraries.clear();
      for (const std::string& library : Split(value, ';'))
        if (!library.empty()) options->libraries.push_back(library);
    } else if (arg == "--app") {
      std::string text = value;
      size_t colon = text.rfind(':');  // a drive letter may come before
      if (colon == std::string::npos || colon == 0) {
        *problem = "--app takes LIBRARY:NAME";
        return false;
      }
      options->hasApplication = true;
      options->applicationLibrary = text.substr(0, colon);
      options->applicationName = text.substr(colon + 1);
    } else if (arg == "--size") {
      if (!ParseInteger(value, &options->exportSize) || options->exportSize < 1 ||
          options->exportSize > kLargestExport) {
        *problem = "--size takes a number of bytes from 1 to 67108864";
        return false;
      }
    } else if (arg == "--flags") {
      options->hasFlags = true;
      options->flags.clear();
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
  int32_t lastResult = probe->session.lastResult;
  Print(Format("%s = %s, lastResult %ld", call.c_str(), result.c_str(), static_cast<long>(lastResult)));
  if (lastResult == 0) return true;
  probe->failed = true;
  if (lastResult == HOST_BRIDGE_FAILED) {
    Print(Format("  errorText: %s", probe->errorText));
    return false;
  }
  int32_t value = 0;
  if (Call(probe, "ORCA_SessionGetError", &value)) {
    Print(Format("  ORCA_SessionGetError = %ld: %s", static_cast<long>(value), probe->errorText));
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
  if (n <= 0) return;
  std::string destination = Space(static_cast<size_t>(n));
  int32_t result = 0;
  if (!Call(probe, "ORCA_ReturnTheData", &result, &destination[0])) return;
  if (Report(probe, Format("ORCA_ReturnTheData(Space(%ld))", static_cast<long>(n)), result)) {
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
  Fetch(probe, n);
}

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

std::string Word(const std::vector<std::string>& words, size_t i) { return i < words.size() ? words[i] : ""; }

bool ReadFileBytes(const std::string& path, std::string* content) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0) content->append(chunk, n);
  fclose(file);
  return true;
}

bool WriteFileBytes(const std::string& path, const std::string& content) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = fwrite(content.data(), 1, content.size(), file) == content.size();
  return fclose(file) == 0 && written;
}

// ---- The commands; w holds the command and its arguments ----

typedef std::vector<std::string> Words;

void LibraryComment(Probe* probe, const Words& w, const char* name) {
  std::string comment = Space(255);
  int32_t result = 0;
  if (!Call(probe, name, &result, w[1].c_str(), &comment[0], 256)) return;
  bool collecting = strcmp(name, "ORCA_LibraryDirectory") == 0;
  Report(probe, Format("%s(%s, Space(255), 256)", name, Quoted(w[1]).c_str()), result);
  if (probe->session.lastResult == 0) Print(Format("  comment: %s", comment.c_str()));
  if (collecting) Fetch(probe, result);
}

void RunDirectory(Probe* probe, const Words& w) { LibraryComment(probe, w, "ORCA_LibraryDirectory"); }
void RunComment(Probe* probe, const Words& w) { LibraryComment(probe, w, "ORCA_LibraryCommentRetrieve"); }

void RunCheckOuts(Probe* probe, const Words& w) {
  Collect(probe, "ORCA_ListCheckOutEntries", Quoted(w[1]), w[1].c_str());
}

void RunExport(Probe* probe, const Words& w) {
  int32_t size = probe->options->exportSize;
  std::string buffer = Space(static_cast<size_t>(size - 1));
  int32_t result = 0;
  if (!Call(probe, "ORCA_LibraryEntryExport", &result, w[1].c_str(), w[2].c_str(), w[3].c_str(), &buffer[0], size))
    return;
  std::string shown = Format("%s, Space(%ld), %ld", Shown(w, 1, 3).c_str(), static_cast<long>(size - 1),
                             static_cast<long>(size));
  if (!Report(probe, "ORCA_LibraryEntryExport(" + shown + ")", result)) return;
  std::string text = buffer.c_str();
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
  std::string comment = Space(255);
  std::string date = Space(10);
  std::string time = Space(8);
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
  std::vector<int32_t> flags = options.flags;
  if (!options.hasFlags) flags.assign(options.libraries.size(), 0);
  std::string icon = Word(w, 2);
  std::string resource = Word(w, 3);
  std::string shownFlags;
  for (size_t i = 0; i < flags.size(); ++i) shownFlags += Format("%s%ld", i ? ", " : "", static_cast<long>(flags[i]));
  std::string shown = Format("%s, %s, %s, {%s}, %lu, %ld", Quoted(w[1]).c_str(), Quoted(icon).c_str(),
                             Quoted(resource).c_str(), shownFlags.c_str(), static_cast<unsigned long>(flags.size()),
                             static_cast<long>(options.buildOptions));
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

void Check(Probe* probe, const Words& w, const char* name) {
  int32_t flag = probe->options->checkFlag;
  Plain(probe, name, Format("%s, %ld", Shown(w, 1, 5).c_str(), static_cast<long>(flag)), w[1].c_str(),
        w[2].c_str(), w[3].c_str(), w[4].c_str(), w[5].c_str(), flag);
}

void RunCheckOut(Probe* probe, const Words& w) { Check(probe, w, "ORCA_CheckOutEntry"); }
void RunCheckIn(Probe* probe, const Words& w) { Check(probe, w, "ORCA_CheckInEntry"); }

struct Command {
  const char* name;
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
    {"checkin", 5, 5, RunCheckIn},
};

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
    names.push_back(nullptr);
    int32_t result = 0;
    ready = Call(&probe, "ORCA_SessionSetLibraryList", &result, names.data(),
                 static_cast<int32_t>(options.libraries.size())) &&
            Report(&probe, Format("ORCA_SessionSetLibraryList({%s}, %lu)", shown.c_str(),
                                  static_cast<unsigned long>(options.libraries.size())),
                   result);
  }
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
  if (Call(&probe, "ORCA_SessionClose", &closed)) Report(&probe, "ORCA_SessionClose()", closed);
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
  if (options.help) {
    fputs(kUsage, stdout);
    return EXIT_OK;
  }
  if (options.words.empty()) return Usage("no command given");
  const Command* command = FindCommand(options.words[0]);
  if (!command) return Usage("unknown command " + options.words[0]);
  size_t count = options.words.size() - 1;
  if (count < command->least || count > command->most) {
    std::string range = Format("%lu", static_cast<unsigned long>(command->least));
    if (command->most > command->least) range += Format(" to %lu", static_cast<unsigned long>(command->most));
    return Usage(Format("%s takes %s argument%s", command->name, range.c_str(), command->most > 1 ? "s" : ""));
  }
  if (options.hasFlags && options.flags.size() != options.libraries.size())
    return Usage("--flags needs one flag per library of --libs");
  return Run(options, *command);
}
