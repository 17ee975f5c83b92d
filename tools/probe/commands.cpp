// The table of commands and what is read from it.
#include "commands.h"

#include "bootstrap.h"
#include "common/names.h"
#include "directory.h"
#include "export.h"
#include "import.h"
#include "json.h"
#include "operations.h"

namespace {

// clang-format off
const Command kCommands[] = {
    {"directory", 1, 1, RunDirectory, COMMAND_READS_OFFLINE, {{"LIB", "list a library's entries"}}},
    {"comment", 1, 1, RunComment, COMMAND_PLAIN, {{"LIB", "read a library's comment"}}},
    {"checkouts", 1, 1, RunCheckOuts, COMMAND_PLAIN, {{"LIB", "list a library's checked-out entries"}}},
    {"export", 3, 4, RunExport, COMMAND_PLAIN,
     {{"LIB ENTRY TYPE [FILE]", "an entry's source as ORCA gives it, or\n"
                                "FILE with the painter's header lines"}}},
    {"info", 3, 3, RunInformation, COMMAND_PLAIN, {{"LIB ENTRY TYPE", "an entry's information"}}},
    {"hierarchy", 3, 3, RunHierarchy, COMMAND_COMPILES, {{"LIB ENTRY TYPE", "an object's ancestors"}}},
    {"references", 3, 3, RunReferences, COMMAND_COMPILES, {{"LIB ENTRY TYPE", "the objects an object refers to"}}},
    {"import", 4, 5, RunImport, COMMAND_COMPILES,
     {{"LIB ENTRY TYPE FILE [COMMENT]", "import and compile FILE's source; the\n"
                                        "file's own comment line comes first"}}},
    {"regenerate", 3, 3, RunRegenerate, COMMAND_COMPILES, {{"LIB ENTRY TYPE", "compile an entry again"}}},
    {"build-exe", 1, 3, RunBuildExecutable, COMMAND_COMPILES,
     {{"EXE [ICON [RESOURCE]]", "build an executable from the list"}}},
    {"build-pbd", 1, 2, RunBuildDynamic, COMMAND_COMPILES, {{"LIB [RESOURCE]", "build a dynamic library"}}},
    {"create-lib", 1, 2, RunCreateLibrary, COMMAND_PLAIN, {{"LIB [COMMENT]", "create a library"}}},
    {"delete-lib", 1, 1, RunDeleteLibrary, COMMAND_PLAIN, {{"LIB", "delete a library"}}},
    {"set-comment", 2, 2, RunSetComment, COMMAND_PLAIN, {{"LIB COMMENT", "replace a library's comment"}}},
    {"copy", 4, 4, RunCopy, COMMAND_PLAIN, {{"FROM TO ENTRY TYPE", "copy an entry"}}},
    {"move", 4, 4, RunMove, COMMAND_PLAIN, {{"FROM TO ENTRY TYPE", "move an entry"}}},
    {"delete", 3, 3, RunDelete, COMMAND_PLAIN, {{"LIB ENTRY TYPE", "delete an entry"}}},
    {"checkout", 5, 5, RunCheckOut, COMMAND_PLAIN,
     {{"MASTER WORK ENTRY TYPE USER", "check an entry out of MASTER into WORK"}}},
    {"checkin", 5, 5, RunCheckIn, COMMAND_PLAIN,
     {{"MASTER WORK ENTRY TYPE USER", "check WORK's copy back into MASTER"}}},
    {"export-all", 1, 2, RunExportAll, COMMAND_READS_OFFLINE,
     {{"LIB FOLDER", "every entry's source into FOLDER/NAME.EXT"},
      {"FOLDER", "with --libs: each library of the list\n"
                 "into FOLDER/LIBRARY.src/"}}},
    {"import-all", 1, 2, RunImportAll, COMMAND_COMPILES,
     {{"FOLDER LIB", "import and compile every source file of\n"
                     "FOLDER in one call"},
      {"FOLDER", "the same for each FOLDER/LIBRARY.src/,\n"
                 "into that library of --libs (or LIBRARY)"}}},
    {"bootstrap", 1, 1, RunBootstrap, COMMAND_OWNS_SESSIONS,
     {{"FOLDER --app LIB:NAME --libs A.pbl;B.pbl", "rebuild the application from FOLDER's\n"
                                                   "sources, FOLDER\\<library>.src\\ for each\n"
                                                   "library (a flat FOLDER for one library);\n"
                                                   "existing libraries are backed up first;\n"
                                                   "one without a folder is left as it is"}}},
    // run has no function of its own: main hands the script to RunScript,
    // and a script cannot run another.
    {"run", 1, 1, nullptr, COMMAND_OWNS_SESSIONS, {{"SCRIPT", "run SCRIPT's commands in one session"}}},
};
// clang-format on

// Where the command's TYPE argument stands, as its first form names it (1 is
// the first argument); 0 for a command without one.
size_t TypeArgument(const Command& command) {
  // Positions in the form line up with options.words, where the command's own name is word 0, so i
  // + 1 indexes that list directly: "FROM TO ENTRY TYPE" gives 4, "LIB ENTRY TYPE [FILE]" gives 3.
  // Only the bare word TYPE matches, so a row that wrote it in brackets would get 0 and its type
  // would go unchecked.
  std::vector<std::string> arguments = Split(command.forms[0].arguments, ' ');
  for (size_t i = 0; i < arguments.size(); ++i)
    if (arguments[i] == "TYPE") return i + 1;
  return 0;
}

}  // namespace

// The match is exact, case included, unlike that of entry types. The pointer leads into the static
// table, so it stays valid for the whole run and must not be freed; null means no such command.
const Command* FindCommand(const std::string& name) {
  for (const Command& command : kCommands)
    if (name == command.name) return &command;
  return nullptr;
}

std::string UnknownCommand(const std::string& name) {
  std::vector<std::string> names;
  for (const Command& command : kCommands) names.push_back(command.name);
  // An empty result means nothing was near enough, and the message then ends after the name.
  std::string nearest = NearestName(name, names);
  return "unknown command " + name + (nearest.empty() ? "" : "; did you mean " + nearest + "?");
}

std::string CommandUsage(const Command& command) {
  std::string usage;
  for (const CommandForm& form : command.forms) {
    // A row with one form leaves the second zeroed by the initializer, so null arguments mark a
    // form to pass over.
    if (!form.arguments) continue;
    // The null function pointer is what tells run apart here, so a new row without a function
    // would be shown with run's options.
    std::string options = command.run ? "[OPTIONS]" : RunOptionsUsage();
    // Both prefixes are seven characters wide, so a second form lines up under the first; usage is
    // still empty only for the first line.
    usage += std::string(usage.empty() ? "usage: " : "       ") + "tarnwick-probe " + options + " " + command.name +
             " " + form.arguments + "\n";
  }
  return usage;
}

std::string CommandsUsage() {
  const size_t kColumn = 40;  // where the text of each command starts
  std::string usage;
  for (const Command& command : kCommands) {
    for (const CommandForm& form : command.forms) {
      if (!form.arguments) continue;
      // At least two spaces must part a form from its text, so 38 characters is the longest that
      // shares its line. "  checkout MASTER WORK ENTRY TYPE USER" is exactly 38 and fits;
      // bootstrap's form comes to 52 and gets a line to itself.
      std::string line = std::string("  ") + command.name + " " + form.arguments;
      // A form too long for its column has its text on the lines below.
      if (line.size() + 2 > kColumn) {
        usage += line + "\n";
        line.clear();
      }
      for (const std::string& text : Split(form.text, '\n')) {
        // The first pass pads the form itself, and later passes pad the line just cleared, which
        // indents the continuation text. Nothing is cut off, as line never exceeds 38 characters
        // here.
        line.resize(kColumn, ' ');
        usage += line + text + "\n";
        line.clear();
      }
    }
  }
  return usage;
}

namespace {

// What ORCA needs before it compiles, queries or builds: the library list and
// the current application; an import's or a regenerate's library of the list,
// and an entry name ORCA takes.
bool CheckSession(const Options& options, const Command& command, const std::vector<std::string>& libraries,
                  bool application, std::string* problem) {
  // bootstrap and run don't carry this trait, since they set up their sessions themselves, so they
  // pass here whatever the list holds.
  if (!(command.traits & COMMAND_COMPILES)) return true;
  const Words& w = options.words;
  // A std::string, so that the == tests below compare text and not the addresses of literals.
  std::string name = command.name;
  if (libraries.empty() || !application) {
    *problem = name +
               " needs the library list and the current application (--libs and --app; in a script, set libs "
               "and set app), as ORCA " +
               (name == "import" || name == "import-all" || name == "regenerate" ? "compiles"
                : name == "hierarchy" || name == "references"                    ? "answers queries"
                                                                                 : "builds") +
               " only with both";
    return false;
  }
  // The library that will be compiled into. import-all has one only in its two-argument form,
  // where words are the command, FOLDER and LIB; with FOLDER alone the target stays empty.
  std::string target = name == "import" || name == "regenerate" ? w[1]
                       : name == "import-all" && w.size() > 2   ? w[2]
                                                                : "";
  // An empty target counts as listed, which lets the queries, the builds and import-all FOLDER
  // through without a search.
  bool listed = target.empty();
  for (const std::string& library : libraries) listed = listed || SameName(library, target);
  if (!listed) {
    *problem = name + ": the library " + target + " is not in the library list, and ORCA " +
               (name == "regenerate" ? "compiles only the entries of" : "imports only into") + " a library of the list";
    return false;
  }
  std::string why;
  // w[2] is the ENTRY argument. Only import is checked, as it alone takes the name of a possibly
  // new entry from the command line.
  if (name == "import" && !EntryNameAllowed(w[2], &why)) {
    *problem = "import: " + why;
    return false;
  }
  return true;
}

}  // namespace

bool CheckCommand(Options* options, const Command& command, const std::vector<std::string>& libraries,
                  std::string* problem) {
  return CheckCommand(options, command, libraries, Given(*options, OPTION_APP), problem);
}

bool CheckCommand(Options* given, const Command& command, const std::vector<std::string>& libraries, bool application,
                  std::string* problem) {
  // A read-only view of the same object: the type rewritten through given below is seen through
  // options too.
  const Options& options = *given;
  // Word 0 is the command itself and isn't counted.
  size_t count = options.words.size() - 1;
  if (count < command.least || count > command.most) {
    // Reads as "directory takes 1 argument" or "export takes 3 to 4 arguments"; the plural follows
    // the upper limit.
    std::string range = Format("%lu", static_cast<unsigned long>(command.least));
    if (command.most > command.least) range += Format(" to %lu", static_cast<unsigned long>(command.most));
    *problem = Format("%s takes %s argument%s", command.name, range.c_str(), command.most > 1 ? "s" : "");
    return false;
  }
  size_t type = TypeArgument(command);
  if (type > 0 && type <= count) {
    // On failure problem has already been filled in with the nearest type or the list of them. On
    // success the word is replaced at once, and stays replaced even if a later check refuses the
    // command.
    const char* named = EntryTypeNamed(options.words[type], problem);
    if (!named) return false;
    given->words[type] = named;
  }
  std::string name = command.name;
  // bootstrap is judged by its own options and not by the libraries and application parameters,
  // which describe a session it doesn't use.
  if (name == "bootstrap") {
    if (!Given(options, OPTION_APP) || !Given(options, OPTION_LIBS)) {
      *problem = "bootstrap needs --app LIB:NAME and --libs A.pbl;B.pbl";
      return false;
    }
    bool listed = false;
    for (const std::string& library : options.libraries)
      listed = listed || SameName(library, options.applicationLibrary);
    if (!listed) {
      *problem = "bootstrap: the application's library " + options.applicationLibrary + " is not in --libs";
      return false;
    }
  }
  bool offline = Given(options, OPTION_OFFLINE);
  if (offline && !(command.traits & COMMAND_READS_OFFLINE)) {
    // Collected from the table, so a new row with the trait appears in the message by itself.
    std::vector<std::string> names;
    for (const Command& other : kCommands)
      if (other.traits & COMMAND_READS_OFFLINE) names.push_back(other.name);
    *problem = "--offline works with " + ListOf(names) + " only";
    return false;
  }
  // Both conditions are needed: directory --offline is refused --encoding as well.
  if (Given(options, OPTION_ENCODING) && !(offline && name == "export-all")) {
    *problem =
        "--encoding chooses the files of export-all --offline; through ORCA a source comes in the ANSI code page";
    return false;
  }
  if (offline && Given(options, OPTION_APP)) {
    *problem = "--offline opens no session: --app has no use";
    return false;
  }
  // A count of 1 is the FOLDER form, the one offline use that needs to be told which libraries to
  // read.
  if (offline && Given(options, OPTION_LIBS) && !(name == "export-all" && count == 1)) {
    *problem = "--offline sets no library list: --libs only names the libraries of export-all FOLDER";
    return false;
  }
  if (name == "export-all" && count == 1 && libraries.empty()) {
    *problem = "export-all FOLDER exports the libraries of --libs; give --libs, or LIB and FOLDER";
    return false;
  }
  // Compared with the list in effect, so three libraries need exactly three flags.
  if (Given(options, OPTION_FLAGS) && options.flags.size() != libraries.size()) {
    *problem = "--flags needs one flag per library of the list";
    return false;
  }
  // run skips this check, and CheckSession then accepts it at once.
  if (name != "run" && !CheckPlace(options, PLACE_COMMAND, problem)) return false;
  return CheckSession(options, command, libraries, application, problem);
}

// command.run must not be null, so the run row can't be passed here. The probe keeps its pointer
// to options after the return, so options must outlive any later use of it.
bool RunCommand(Probe* probe, const Options& options, const Command& command, CommandOutcome* outcome) {
  // The flag is cleared so that this command is judged alone, then joined with the earlier value
  // at the end. If one command fails and the next succeeds, the second call returns true while
  // probe->failed stays true for the session.
  bool before = probe->failed;
  probe->options = &options;
  probe->outcome = outcome;
  probe->failed = false;
  // Leftovers of the previous command would otherwise be taken for this one's.
  probe->received.clear();
  probe->hasReceived = false;
  probe->summary.clear();
  Stopwatch watch = StartWatch();
  QuietStep(probe, [&] {
    command.run(probe, options.words);
    return !probe->failed;
  });
  StopWatch(watch, outcome);
  outcome->ok = !probe->failed;
  outcome->summary = probe->summary;
  // The outcome belongs to the caller and may be gone after the return, so the probe lets go of
  // it.
  probe->outcome = nullptr;
  probe->failed = before || !outcome->ok;
  return outcome->ok;
}
