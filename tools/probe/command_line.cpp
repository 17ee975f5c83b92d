// tarnwick-probe: runs tarnwick.dll operations from the command line or from
// a script, the way a PowerBuilder host calls them, and prints every call with
// its result and lastResult, ORCA's error text on a failure, and the text that
// the host would receive. On a machine with the real ORCA library it checks an
// installation before any PowerScript is written, and rebuilds an application
// from its sources.
//
// This file holds the command line: the usage, the options, the table of
// commands, the session calls, and the run that opens the session around one
// command.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "probe.h"

// Accepts text only when strtol consumes it to the end, so "12" gives 12 while "12x" fails because
// end stops at the x. Leading white space and a sign pass, since strtol takes them. On failure
// value keeps what it held before, so a caller's default survives.
bool ParseInteger(const char* text, int32_t* value) {
  char* end = nullptr;
  long parsed = strtol(text, &end, 10);
  // Empty text needs its own test: strtol then converts nothing and leaves end on the terminator,
  // which would otherwise look like a complete number.
  if (!*text || *end) return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

// Cuts at each separator and keeps the empty parts: "a;;b" gives "a", "" and "b", a trailing
// separator gives a last empty part, and empty text gives one empty part. The result therefore has
// one part more than the text has separators, and callers that want no empty parts must drop them.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    size_t end = text.find(separator, at);
    // Without a further separator the count is npos, which takes the rest of the text as the last
    // part.
    parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return parts;
    at = end + 1;
  }
}

// Ignores case, as Windows file names do, but compares spelling only: two different paths to one
// file are not the same name.
bool SameName(const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) == 0; }

namespace {

// Printed on standard error after a mistake and on standard output for --help. It is plain text
// tied to nothing: an option added to ParseArguments, or a changed argument count in kCommands,
// has to be written here as well. The brackets mirror least and most there, so EXE [ICON
// [RESOURCE]] stands for 1 to 3.
const char kUsage[] =
    "Usage: tarnwick-probe [OPTIONS] COMMAND [ARGUMENTS]\n"
    "       tarnwick-probe [--quiet] [--json FILE] [--keep-going] run SCRIPT\n"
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
    "  --comment TEXT       import-all and bootstrap: the comment of every imported\n"
    "                       entry whose file has no $PBExportComments$ line\n"
    "  --quiet              print only failures, echo lines and summaries\n"
    "  --json FILE          write the run's outcome to FILE as JSON\n"
    "  --keep-going         run: go on after a failed command, exit 1 at the end\n"
    "  --no-backup          import, import-all and bootstrap: no copy LIB.bak of\n"
    "                       the library before ORCA changes it\n"
    "  --offline            directory and export-all: read the library file itself\n"
    "                       with the library reader, without ORCA or tarnwick.dll;\n"
    "                       the same lines, the same files\n"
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
    "  bootstrap FOLDER --app LIB:NAME --libs A.pbl;B.pbl\n"
    "                                        rebuild the application from FOLDER's\n"
    "                                        sources, FOLDER\\<library>.src\\ for each\n"
    "                                        library (a flat FOLDER for one library);\n"
    "                                        existing libraries are backed up first;\n"
    "                                        one without a folder is left as it is\n"
    "  run SCRIPT                            run SCRIPT's commands in one session\n"
    "\n"
    "A script holds one command a line, written as on the command line with its\n"
    "options, and: set libs A.pbl;B.pbl, set app LIB:NAME (once a session; a\n"
    "second one opens a new session), set NAME = VALUE, $(NAME) for a value or\n"
    "an environment variable, $$ for a $, echo TEXT, # comments, blank lines.\n"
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

}  // namespace

// Sorts the arguments into options and words in one pass, so options may stand before, between or
// after the command's words. It stops at the first mistake with its text in problem; what was read
// up to then stays in options, which lets Usage still find the JSON file. Whether options suit the
// command is left to CheckCommand.
bool ParseArguments(const std::vector<std::string>& args, Options* options, std::string* problem) {
  bool onlyWords = false;
  size_t argc = args.size();
  for (size_t i = 0; i < argc; ++i) {
    const std::string& arg = args[i];
    // Whatever does not begin with two dashes is a word, including "-" and "-1". The exception is
    // -h, which counts as help unless a "--" came earlier.
    if (onlyWords || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      if (arg == "-h" && !onlyWords) {
        options->help = true;
        continue;
      }
      options->words.push_back(arg);
      continue;
    }
    // A bare "--" is dropped and turns everything after it into words, which is the way to pass an
    // entry, file or comment that itself begins with two dashes.
    if (arg == "--") {
      onlyWords = true;
      continue;
    }
    if (arg == "--help") {
      // Parsing goes on after --help, so a later mistake in the arguments is still reported in
      // place of the help.
      options->help = true;
      continue;
    }
    if (arg == "--visible" || arg == "--quiet" || arg == "--keep-going") {
      (arg == "--visible" ? options->visible : arg == "--quiet" ? options->quiet : options->keepGoing) = true;
      continue;
    }
    if (arg == "--no-backup") {
      options->noBackup = true;
      continue;
    }
    if (arg == "--offline") {
      options->offline = true;
      continue;
    }
    // Names every option that needs a value before the value is read. A new one must be added both
    // here and to the chain below, because the chain's last branch takes whatever is left as a
    // number.
    bool takesValue = arg == "--libs" || arg == "--app" || arg == "--size" || arg == "--flags" || arg == "--options" ||
                      arg == "--flag" || arg == "--types" || arg == "--since" || arg == "--comment" || arg == "--json";
    if (!takesValue) {
      *problem = "unknown option " + arg;
      return false;
    }
    if (i + 1 >= argc) {
      *problem = arg + " needs a value";
      return false;
    }
    // Steps over the value so that the loop does not read it again. The value is taken as it
    // stands even when it starts with dashes: "--comment --quiet" sets the comment to "--quiet".
    const char* value = args[++i].c_str();
    if (arg == "--json") {
      if (!*value) {
        *problem = "--json takes a file name";
        return false;
      }
      // From here on a mistake found further along the command line is also written to this file
      // by Usage.
      options->hasJson = true;
      options->jsonFile = value;
    } else if (arg == "--libs") {
      options->hasLibraries = true;
      // A repeated --libs replaces the earlier list and does not extend it. Empty parts are
      // dropped below, so "a.pbl;;b.pbl;" gives two libraries.
      options->libraries.clear();
      for (const std::string& library : Split(value, ';'))
        if (!library.empty()) options->libraries.push_back(library);
    } else if (arg == "--app") {
      std::string text = value;
      // Searching from the right splits "C:\src\demo.pbl:demo" into C:\src\demo.pbl and demo; the
      // first colon would have left only C as the library.
      size_t colon = text.rfind(':');  // a drive letter may come before
      if (colon == std::string::npos || colon == 0) {
        *problem = "--app takes LIBRARY:NAME";
        return false;
      }
      options->hasApplication = true;
      options->applicationLibrary = text.substr(0, colon);
      options->applicationName = text.substr(colon + 1);
    } else if (arg == "--size") {
      // The range is tested after the parse succeeds, on the number already stored in options; a
      // refused number does no harm there because the run ends with the usage text.
      if (!ParseInteger(value, &options->exportSize) || options->exportSize < 1 ||
          options->exportSize > kLargestExport) {
        *problem = "--size takes a number of bytes from 1 to 67108864";
        return false;
      }
      options->hasSize = true;
    } else if (arg == "--types") {
      options->hasTypes = true;
      options->types.clear();
      // A type with no known extension is refused here, before a session is opened, and the whole
      // list fails with it.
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
      // An empty part is not a number, so "0,,1" and an empty value are both refused. How many
      // flags there must be depends on the library list, which may still follow, so CheckCommand
      // compares the counts.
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

namespace {

// run has no function of its own: main hands the script to RunScript, and a
// script cannot run another.
const Command kCommands[] = {
    {"directory", 1, 1, RunDirectory, false},      {"comment", 1, 1, RunComment, false},
    {"checkouts", 1, 1, RunCheckOuts, false},      {"export", 3, 4, RunExport, false},
    {"info", 3, 3, RunInformation, false},         {"hierarchy", 3, 3, RunHierarchy, false},
    {"references", 3, 3, RunReferences, false},    {"import", 4, 5, RunImport, false},
    {"regenerate", 3, 3, RunRegenerate, false},    {"build-exe", 1, 3, RunBuildExecutable, false},
    {"build-pbd", 1, 2, RunBuildDynamic, false},   {"create-lib", 1, 2, RunCreateLibrary, false},
    {"delete-lib", 1, 1, RunDeleteLibrary, false}, {"set-comment", 2, 2, RunSetComment, false},
    {"copy", 4, 4, RunCopy, false},                {"move", 4, 4, RunMove, false},
    {"delete", 3, 3, RunDelete, false},            {"checkout", 5, 5, RunCheckOut, false},
    {"checkin", 5, 5, RunCheckIn, false},          {"export-all", 1, 2, RunExportAll, false},
    {"import-all", 1, 2, RunImportAll, false},     {"bootstrap", 1, 1, RunBootstrap, true},
    {"run", 1, 1, nullptr, true},
};

}  // namespace

// Matches the exact spelling, case included, and returns null for an unknown name. The pointer
// leads into the constant table, so it stays valid for the whole program. For "run" the entry has
// a null function: test run before calling it.
const Command* FindCommand(const std::string& name) {
  for (const Command& command : kCommands)
    if (name == command.name) return &command;
  return nullptr;
}

// Checks the words and options against one command before anything is loaded or changed, and
// reports the first rule broken. The library list comes as its own parameter, apart from the one
// in options; main passes the same list for both.
bool CheckCommand(const Options& options, const Command& command, const std::vector<std::string>& libraries,
                  std::string* problem) {
  // Leaves out the command's own name. At least one word must be there, or the unsigned
  // subtraction wraps round to a huge count; main turns down an empty command first.
  size_t count = options.words.size() - 1;
  if (count < command.least || count > command.most) {
    std::string range = Format("%lu", static_cast<unsigned long>(command.least));
    // With 4 and 5 the text becomes "import takes 4 to 5 arguments"; with equal limits only one
    // number is shown, as in "directory takes 1 argument".
    if (command.most > command.least) range += Format(" to %lu", static_cast<unsigned long>(command.most));
    *problem = Format("%s takes %s argument%s", command.name, range.c_str(), command.most > 1 ? "s" : "");
    return false;
  }
  std::string name = command.name;
  if (name == "bootstrap") {
    if (!options.hasApplication || !options.hasLibraries) {
      *problem = "bootstrap needs --app LIB:NAME and --libs A.pbl;B.pbl";
      return false;
    }
    bool listed = false;
    // Only the spelling is compared, ignoring case: DEMO.PBL matches demo.pbl, but .\demo.pbl does
    // not.
    for (const std::string& library : options.libraries)
      listed = listed || _stricmp(library.c_str(), options.applicationLibrary.c_str()) == 0;
    if (!listed) {
      *problem = "bootstrap: the application's library " + options.applicationLibrary + " is not in --libs";
      return false;
    }
  }
  if (options.offline && name != "directory" && name != "export-all") {
    *problem = "--offline works with directory and export-all only";
    return false;
  }
  if (options.offline && options.hasApplication) {
    *problem = "--offline opens no session: --app has no use";
    return false;
  }
  // The one offline use of --libs is export-all with a single argument, where the list names the
  // libraries to read and no session needs it.
  if (options.offline && options.hasLibraries && !(name == "export-all" && count == 1)) {
    *problem = "--offline sets no library list: --libs only names the libraries of export-all FOLDER";
    return false;
  }
  // With one argument that argument is the folder, so the libraries can come only from the list;
  // with two the library is named and the list may be empty.
  if (name == "export-all" && count == 1 && libraries.empty()) {
    *problem = "export-all FOLDER exports the libraries of --libs; give --libs, or LIB and FOLDER";
    return false;
  }
  // Applies to whichever command carries --flags. Flags are matched to libraries by position, so
  // "0,1" needs a list of exactly two, and --flags with no list fails.
  if (options.hasFlags && options.flags.size() != libraries.size()) {
    *problem = "--flags needs one flag per library of the list";
    return false;
  }
  if (name != "run" && (options.keepGoing)) {
    *problem = "--keep-going is for run";
    return false;
  }
  return true;
}

// Starts from a clean state because the library list and the application belong to one session and
// do not carry over. applicationLibrary and applicationName keep their old text, so they mean
// something only while applicationSet is true.
bool OpenSession(Probe* probe) {
  uint32_t handle = 0;
  probe->open = false;
  probe->librariesSet = false;
  probe->applicationSet = false;
  probe->libraries.clear();
  // Outside a command probe->outcome is null, so Report logs these calls in sessionCalls; the same
  // goes for the setup calls and for the closing one that Run makes.
  return Held(probe, [&] {
    if (!Call(probe, "ORCA_SessionOpen", &handle)) return false;
    probe->open = true;  // the bridge holds the library even when ORCA refused
    return Report(probe, "ORCA_SessionOpen()", Format("0x%08lX", static_cast<unsigned long>(handle)));
  });
}

// Does nothing when no session is open, so it can be called after a failed setup or a second time.
// A failed close still sets probe->failed through Report and so reaches the exit status.
void CloseSession(Probe* probe) {
  if (!probe->open) return;
  // Cleared before the call, so a close that fails is not tried again.
  probe->open = false;
  probe->librariesSet = false;
  probe->applicationSet = false;
  Held(probe, [&] {
    int32_t closed = 0;
    return Call(probe, "ORCA_SessionClose", &closed) && Report(probe, "ORCA_SessionClose()", closed);
  });
}

// Must follow OpenSession and come before SetApplication. The probe remembers the list only when
// ORCA accepted it, so librariesSet and libraries describe what the session really holds.
bool SetLibraryList(Probe* probe, const std::vector<std::string>& libraries) {
  return Held(probe, [&] {
    std::vector<const char*> names;
    std::string shown;
    for (const std::string& library : libraries) {
      // These pointers borrow the strings of libraries, which must stay unchanged until the call
      // returns.
      names.push_back(library.c_str());
      shown += (shown.empty() ? "" : ", ") + Quoted(library);
    }
    // The closing null is not part of the count passed below: two libraries give three pointers
    // and a count of 2. It also keeps the array from being empty when the list is.
    names.push_back(nullptr);
    int32_t result = 0;
    bool set =
        Call(probe, "ORCA_SessionSetLibraryList", &result, names.data(), static_cast<int32_t>(libraries.size())) &&
        Report(probe,
               Format("ORCA_SessionSetLibraryList({%s}, %lu)", shown.c_str(),
                      static_cast<unsigned long>(libraries.size())),
               result);
    if (set) {
      probe->librariesSet = true;
      probe->libraries = libraries;
    }
    return set;
  });
}

// Comes after SetLibraryList. The library and name are stored only on success, so a refusal leaves
// applicationSet as it was.
bool SetApplication(Probe* probe, const std::string& library, const std::string& name) {
  return Held(probe, [&] {
    int32_t result = 0;
    bool set = Call(probe, "ORCA_SessionSetCurrentAppl", &result, library.c_str(), name.c_str()) &&
               Report(probe, "ORCA_SessionSetCurrentAppl(" + Quoted(library) + ", " + Quoted(name) + ")", result);
    if (set) {
      probe->applicationSet = true;
      probe->applicationLibrary = library;
      probe->applicationName = name;
    }
    return set;
  });
}

// Runs one command with its own failure flag and call log, then folds the result into the run's.
// The command's function returns nothing and tells of failure only through probe->failed. The
// summary and the text received stay in the probe for the caller to print.
bool RunCommand(Probe* probe, const Options& options, const Command& command, Outcome* outcome) {
  // Set aside so that the outcome speaks for this command alone while the run remembers earlier
  // failures: with before true and a command that succeeds, outcome->ok is true and probe->failed
  // ends true again.
  bool before = probe->failed;
  probe->options = &options;
  // While this is set, Report, Count and Problem write into this outcome.
  probe->outcome = outcome;
  probe->failed = false;
  probe->received.clear();
  probe->hasReceived = false;
  probe->summary.clear();
  Held(probe, [&] {
    command.run(probe, options.words);
    return !probe->failed;
  });
  outcome->ok = !probe->failed;
  outcome->summary = probe->summary;
  // Detached before returning, so that later calls such as the closing of the session go to
  // sessionCalls and not into this finished command.
  probe->outcome = nullptr;
  probe->failed = before || !outcome->ok;
  return outcome->ok;
}

namespace {

// A mistake on the command line; with --json the file says so too, so a
// build server never reads an earlier run's outcome as this one's.
int Usage(const std::string& problem, const Options& options) {
  // Goes to standard error, so standard output stays empty for a caller that reads results from
  // it.
  fprintf(stderr, "tarnwick-probe: %s\n\n%s", problem.c_str(), kUsage);
  if (options.hasJson) {
    RunRecord record;
    record.exitCode = EXIT_USAGE;
    record.problems.push_back(problem);
    // A file that cannot be written is only mentioned; the exit status stays that of the wrong
    // usage.
    if (!WriteJson(options.jsonFile, record))
      fprintf(stderr, "tarnwick-probe: cannot write %s\n", options.jsonFile.c_str());
  }
  return EXIT_USAGE;
}

// The words of a command as a person would type them again.
std::string CommandText(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    // A word is quoted when it holds a blank, a tab or a quote, or when it is empty, since it
    // would otherwise vanish from the text or read as two words.
    bool plain = !word.empty() && word.find_first_of(" \t\"") == std::string::npos;
    text += (text.empty() ? "" : " ") + (plain ? word : Quoted(word));
  }
  return text;
}

// Open, library list, application, the command, close.
int Run(const Options& options, const Command& command, const std::vector<std::string>& args) {
  // The braces zero every field: no bridge, no outcome, no session open and an errorText full of
  // zero bytes, on which the steps below rely.
  Probe probe = {};
  probe.options = &options;
  probe.quiet = options.quiet;
  RunRecord record;
  Outcome outcome;
  outcome.command = CommandText(args);
  if (options.offline) {
    // Neither the DLL nor a session is touched on this path, so probe.bridge stays null and the
    // commands allowed offline must not use Call.
    probe.libraries = options.libraries;  // export-all FOLDER's libraries, with no session
    RunCommand(&probe, options, command, &outcome);
  } else if (!(probe.bridge = LoadLibraryA("tarnwick.dll"))) {
    outcome.ok = false;
    outcome.problem = Format("tarnwick.dll cannot be loaded (error %lu)", static_cast<unsigned long>(GetLastError()));
    Print(outcome.problem);
    probe.failed = true;
  } else {
    // The bridge gets a buffer of 255 spaces, as a host would prepare one. The 256th byte keeps
    // its zero from the initialisation and ends the string.
    memset(probe.errorText, ' ', sizeof(probe.errorText) - 1);  // Space(255)
    probe.session.errorText = probe.errorText;
    probe.session.errorTextSize = sizeof(probe.errorText) - 1;  // its length: the terminator stays the host's

    // Each step runs only if the one before succeeded, in the order session, list, application. A
    // command with ownSessions, such as bootstrap, skips all three and opens what it needs itself.
    bool ready = command.ownSessions || OpenSession(&probe);
    if (ready && !command.ownSessions && options.hasLibraries) ready = SetLibraryList(&probe, options.libraries);
    if (ready && !command.ownSessions && options.hasApplication)
      ready = SetApplication(&probe, options.applicationLibrary, options.applicationName);
    if (ready) {
      RunCommand(&probe, options, command, &outcome);
    } else {
      // The failing call has already printed its reason and set probe.failed; this only gives the
      // outcome a problem to show, since the command itself never ran.
      outcome.ok = false;
      outcome.problem = "the session could not be set up";
    }
    // Runs whether or not the setup succeeded, and also closes a session that a command with
    // ownSessions left open.
    CloseSession(&probe);
  }
  // The summary and the text received, last.
  if (!probe.summary.empty()) Print(probe.summary);
  if (probe.hasReceived && !probe.quiet) {
    Print(Format("text received, %lu bytes:", static_cast<unsigned long>(probe.received.size())));
    Out(options.visible ? VisibleText(probe.received.data(), probe.received.size(), "") : probe.received);
  }
  // Read only after CloseSession, so a session that fails to close makes the run fail even when
  // the command succeeded.
  int status = probe.failed ? EXIT_FAILED : EXIT_OK;
  if (options.hasJson) {
    record.exitCode = status;
    record.sessionCalls = probe.sessionCalls;
    record.outcomes.push_back(outcome);
    // The record already holds the exit code computed above; failing to write it changes only the
    // status the process returns.
    if (!WriteJson(options.jsonFile, record)) {
      Print("cannot write " + options.jsonFile);
      status = EXIT_FAILED;
    }
  }
  fflush(stdout);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before anything is printed, so that all output goes out in the same mode.
  OutBinary();
  Options options;
  std::string problem;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!ParseArguments(args, &options, &problem)) return Usage(problem, options);
  // Tested before the check for a missing command, so --help alone is enough and ends with
  // success.
  if (options.help) {
    fputs(kUsage, stdout);
    return EXIT_OK;
  }
  // Guards words[0] below and the subtraction in CheckCommand.
  if (options.words.empty()) return Usage("no command given", options);
  const Command* command = FindCommand(options.words[0]);
  if (!command) return Usage("unknown command " + options.words[0], options);
  if (!CheckCommand(options, *command, options.libraries, &problem)) return Usage(problem, options);
  // Only "run" has no function in the table. Options that a script sets for itself are refused
  // here and not silently ignored; --offline was already turned down by CheckCommand.
  if (!command->run) {
    // --comment, --options and --flag have no marker of their own and are noticed by their values,
    // so "--flag 0 run SCRIPT" passes as if the option were absent.
    if (options.hasLibraries || options.hasApplication || options.visible || options.hasSize || options.hasFlags ||
        options.hasTypes || options.hasSince || !options.comment.empty() || options.buildOptions || options.checkFlag ||
        options.noBackup)
      return Usage("run takes only --quiet, --json and --keep-going; the script sets the rest", options);
    // words[1] exists because CheckCommand has made sure that run has exactly one argument.
    return RunScript(options, options.words[1]);
  }
  // Hands over the full arguments, options included, because the recorded command text is built
  // from them and not from the words alone.
  return Run(options, *command, args);
}
