// tarnwick-probe: runs one tarnwick.dll operation from the command line, the
// way a PowerBuilder host calls it, and prints every call with its result and
// lastResult, ORCA's error text on a failure, and last the text that the host
// would receive. On a machine with the real ORCA library it checks an
// installation before any PowerScript is written.
//
// This file holds the command line: the usage, the options, the table of
// commands and the run that opens the session around one of them.
#include <stdlib.h>

#include <string>
#include <vector>

#include "probe.h"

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

namespace {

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
    "  --size N             export buffer size in bytes (default: the source size\n"
    "                       ORCA_LibraryEntryInformation reports and 1; export-all\n"
    "                       doubles it while ORCA says it is too small)\n"
    "  --flags 0,1,...      build-exe: one flag per library of the list: 1 uses the\n"
    "                       library's PBD, built before with build-pbd; 0 builds the\n"
    "                       library into the executable (default 0s)\n"
    "  --options N          build-exe and build-pbd: build options (default 0)\n"
    "  --flag N             checkout: 1 also copies the entry into WORK, 0 only marks\n"
    "                       it; checkin: 1 also moves WORK's copy back into MASTER,\n"
    "                       0 only clears the marks (default 0)\n"
    "  --types T,U,...      export-all: only entries of these types\n"
    "  --since STAMP        export-all: only entries stamped at or after STAMP, in\n"
    "                       the directory's form M/D/YYYY H:M:S\n"
      "  --comment TEXT       import-all: the comment of every imported entry whose\n"
    "                       file has no $PBExportComments$ line\n"
    "  --no-backup          import and import-all: no copy LIB.bak of the library\n"
    "                       before ORCA changes it\n"
    "  --help               this text\n"
    "\n"
    "Commands:\n"
    "  directory LIB                         list a library's entries\n"
    "  comment LIB                           read a library's comment\n"
    "  checkouts LIB                         list a library's checked-out entries\n"
    "  export LIB ENTRY TYPE [FILE]          an entry's source as ORCA gives it, or\n"
    "                                        FILE with the painter's header lines\n"
    "  info LIB ENTRY TYPE                   an entry's information\n"
    "  hierarchy LIB ENTRY TYPE              an object's ancestors\n"
    "  references LIB ENTRY TYPE             the objects an object refers to\n"
    "  import LIB ENTRY TYPE FILE [COMMENT]  import and compile FILE's source; the\n"
    "                                        file's own comment line comes first\n"
    "  regenerate LIB ENTRY TYPE             compile an entry again\n"
    "  build-exe EXE [ICON [RESOURCE]]       build an executable from the list\n"
    "  build-pbd LIB [RESOURCE]              build a dynamic library\n"
    "  create-lib LIB [COMMENT]              create a library\n"
    "  delete-lib LIB                        delete a library\n"
    "  set-comment LIB COMMENT               replace a library's comment\n"
    "  copy FROM TO ENTRY TYPE               copy an entry\n"
    "  move FROM TO ENTRY TYPE               move an entry\n"
    "  delete LIB ENTRY TYPE                 delete an entry\n"
    "  checkout MASTER WORK ENTRY TYPE USER  check an entry out of MASTER into WORK\n"
    "  checkin MASTER WORK ENTRY TYPE USER   check WORK's copy back into MASTER\n"
    "  export-all LIB FOLDER                 every entry's source into FOLDER/NAME.EXT\n"
    "  export-all FOLDER                     with --libs: each library of the list\n"
    "                                        into FOLDER/LIBRARY.src/\n"
    "  import-all FOLDER LIB                 import and compile every source file of\n"
    "                                        FOLDER in one call\n"
    "  import-all FOLDER                     the same for each FOLDER/LIBRARY.src/,\n"
    "                                        into that library of --libs (or LIBRARY)\n"
    "\n"
    "TYPE is passed on as the host passes it: Application, DataWindow, Function,\n"
    "Menu, Query, Structure, UserObject, Window, Pipeline, Project, ProxyObject.\n"
    "checkout and checkin take the master library first and the work library\n"
    "second, in ORCA's order for both. ORCA compiles (import, import-all,\n"
    "regenerate), queries (hierarchy, references) and builds (build-exe, build-pbd)\n"
    "only with the library list and the current application set (--libs, --app);\n"
    "the other commands need neither. An ICON or RESOURCE left out is passed as\n"
    "none (a null address).\n"
    "\n"
    "Examples:\n"
    "  tarnwick-probe directory demo.pbl\n"
    "  tarnwick-probe --libs \"demo.pbl;base.pbl\" --app demo.pbl:demo hierarchy demo.pbl w_main Window\n"
    "  tarnwick-probe --flag 1 checkout demo.pbl work.pbl m_main Menu bob\n";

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
    if (arg == "--no-backup") {
      options->noBackup = true;
      continue;
    }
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
    {"checkin", 5, 5, RunCheckIn},          {"export-all", 1, 2, RunExportAll},
    {"import-all", 1, 2, RunImportAll},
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
  probe.session.errorTextSize = sizeof(probe.errorText) - 1;  // its length: the terminator stays the host's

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
  if (!probe.summary.empty()) Print(probe.summary);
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
  if (command->run == RunExportAll && count == 1 && options.libraries.empty())
    return Usage("export-all FOLDER exports the libraries of --libs; give --libs, or LIB and FOLDER");
  if (options.hasFlags && options.flags.size() != options.libraries.size())
    return Usage("--flags needs one flag per library of --libs");
  return Run(options, *command);
}
