// The table of options, and what is read from it: the parse of a command
// line or a script line, the usage's lines, and where each option may stand.
#include "options.h"

#include "common/format.h"
#include "directory.h"
#include "pbl.h"

namespace {

// Fills in an option's value, or says why value is not one.
typedef bool (*SetValue)(const char* name, const char* value, Options* options, std::string* problem);

// One option. A switch has no value and nothing to set: that it was given
// is all it says (Given).
struct Option {
  // Must equal the row's index, as CheckPlace looks up a row by its id and WellFormed compares the
  // two.
  OptionId id;
  const char* name;
  const char* alias;  // other ways to write it, separated by spaces, or null
  const char* value;  // the value as the usage names it, or null for a switch
  unsigned places;    // OptionPlace bits
  SetValue set;       // null for a switch
  const char* usage;  // its lines in the usage, separated by \n
};

// Accepts whatever it is given. The list is assigned, not extended, so a second --libs replaces
// the first.
bool SetLibraries(const char*, const char* value, Options* options, std::string*) {
  options->libraries = LibraryList(value);
  return true;
}

bool SetApplication(const char* name, const char* value, Options* options, std::string* problem) {
  if (SplitApplication(value, &options->applicationLibrary, &options->applicationName)) return true;
  *problem = std::string(name) + " takes LIBRARY:NAME";
  return false;
}

// The number is stored before its range is checked, so a refused value stays in options and the
// caller must not go on with them. 67108864 is the largest accepted; 0 and 67108865 are refused.
bool SetExportSize(const char* name, const char* value, Options* options, std::string* problem) {
  if (ParseInteger(value, &options->exportSize) && options->exportSize >= 1 && options->exportSize <= kLargestExport)
    return true;
  *problem = Format("%s takes a number of bytes from 1 to %ld", name, static_cast<long>(kLargestExport));
  return false;
}

bool SetFlags(const char* name, const char* value, Options* options, std::string* problem) {
  // Starts afresh, so a repeated option replaces the earlier list: --flags 1 --flags 0,1 leaves 0
  // and 1.
  options->flags.clear();
  for (const std::string& flag : Split(value, ',')) {
    // Has no value until ParseInteger succeeds, so it is used only after that test.
    int32_t number;
    if (!ParseInteger(flag.c_str(), &number)) {
      *problem = std::string(name) + " takes numbers separated by commas";
      return false;
    }
    options->flags.push_back(number);
  }
  return true;
}

// Does the work for the setters of plain numbers. It checks no range; a number that parses is
// kept.
bool SetNumber(const char* name, const char* value, int32_t* number, std::string* problem) {
  if (ParseInteger(value, number)) return true;
  *problem = std::string(name) + " takes a number";
  return false;
}

// SetNumber takes the field to fill, which the table's SetValue type has no room for, so each such
// option has a small function that names its field.
bool SetBuildOptions(const char* name, const char* value, Options* options, std::string* problem) {
  return SetNumber(name, value, &options->buildOptions, problem);
}

bool SetCheckFlag(const char* name, const char* value, Options* options, std::string* problem) {
  return SetNumber(name, value, &options->checkFlag, problem);
}

bool SetTypes(const char* name, const char* value, Options* options, std::string* problem) {
  options->types.clear();
  for (const std::string& type : Split(value, ',')) {
    std::string why;
    const char* named = EntryTypeNamed(type, &why);
    // The order of the tests matters: ExtensionOf is asked only about a name that was found. A
    // type without a file extension is refused as well, as --types chooses among exported files.
    if (!named || !ExtensionOf(named)) {
      *problem = std::string(name) + " takes type names separated by commas: " + why;
      return false;
    }
    // Keeps the name the lookup returned, not the spelling on the command line.
    options->types.push_back(named);
  }
  return true;
}

// The six numbers go straight into options->since. They are zeros by default, so whether a stamp
// was asked for is to be read from Given.
bool SetSince(const char* name, const char* value, Options* options, std::string* problem) {
  if (ParseStamp(value, options->since)) return true;
  *problem = std::string(name) + " takes a time stamp M/D/YYYY H:M:S";
  return false;
}

// An empty text is accepted too; only Given tells it from an option that was left out.
bool SetComment(const char*, const char* value, Options* options, std::string*) {
  options->comment = value;
  return true;
}

// There is no upper limit. 0 is refused with a pointer to --no-backup, the option for having none.
bool SetKeepBackups(const char* name, const char* value, Options* options, std::string* problem) {
  if (ParseInteger(value, &options->keepBackups) && options->keepBackups >= 1) return true;
  *problem = std::string(name) + " takes a number from 1 up (--no-backup makes none)";
  return false;
}

// The lookup only checks the name. What is stored is the name itself, so whoever needs the
// PblEncoding has to look it up again.
bool SetEncoding(const char* name, const char* value, Options* options, std::string* problem) {
  PblEncoding encoding;
  if (PblEncodingFromName(value, &encoding)) {
    options->encoding = value;
    return true;
  }
  *problem = std::string(name) + " takes hexascii, utf8, utf16le or ansi";
  return false;
}

bool SetJsonFile(const char* name, const char* value, Options* options, std::string* problem) {
  // An empty jsonFile is also the default, so an empty name could not be told from no file by that
  // field.
  if (!*value) {
    *problem = std::string(name) + " takes a file name";
    return false;
  }
  options->jsonFile = value;
  return true;
}

// A command's own options, on its command line or its line of a script; and
// the options of a whole run, on the command line of one command or of run.
const unsigned kAnyCommand = PLACE_COMMAND | PLACE_SCRIPT;
// Neither set covers all three places: an option with kAnyCommand is refused on run's command
// line, and one with kCommandLine is refused in a script.
const unsigned kCommandLine = PLACE_COMMAND | PLACE_RUN;

// The order of the rows is also the order of the usage and of the names in error messages. The
// string pieces of a usage text join into one, so each line but the last needs its own \n. The
// table is constexpr so that its form can be checked while compiling.
constexpr Option kOptions[] = {
    {OPTION_LIBS, "--libs", nullptr, "A.pbl;B.pbl", kAnyCommand, SetLibraries, "set the library list first"},
    {OPTION_APP, "--app", nullptr, "LIB:NAME", kAnyCommand, SetApplication, "then set the current application"},
    {OPTION_VISIBLE, "--visible", nullptr, nullptr, kAnyCommand, nullptr,
     "show the text with TAB as an arrow, CR LF as \\r\\n and\n"
     "other control bytes as \\xHH"},
    {OPTION_SIZE, "--size", nullptr, "N", kAnyCommand, SetExportSize,
     "export buffer size in bytes (default: the source size\n"
     "ORCA_LibraryEntryInformation reports and 1; export-all\n"
     "doubles it while ORCA says it is too small)"},
    {OPTION_FLAGS, "--flags", nullptr, "0,1,...", kAnyCommand, SetFlags,
     "build-exe: one flag per library of the list: 1 uses the\n"
     "library's PBD, built before with build-pbd; 0 builds the\n"
     "library into the executable (default 0s)"},
    {OPTION_OPTIONS, "--options", nullptr, "N", kAnyCommand, SetBuildOptions,
     "build-exe and build-pbd: build options (default 0)"},
    {OPTION_FLAG, "--flag", nullptr, "N", kAnyCommand, SetCheckFlag,
     "checkout: 1 also copies the entry into WORK, 0 only marks\n"
     "it; checkin: 1 also moves WORK's copy back into MASTER,\n"
     "0 only clears the marks (default 0)"},
    {OPTION_TYPES, "--types", nullptr, "T,U,...", kAnyCommand, SetTypes, "export-all: only entries of these types"},
    {OPTION_SINCE, "--since", nullptr, "STAMP", kAnyCommand, SetSince,
     "export-all: only entries stamped at or after STAMP, in\n"
     "the directory's form M/D/YYYY H:M:S"},
    {OPTION_COMMENT, "--comment", nullptr, "TEXT", kAnyCommand, SetComment,
     "import-all and bootstrap: the comment of every imported\n"
     "entry whose file has no $PBExportComments$ line"},
    {OPTION_QUIET, "--quiet", nullptr, nullptr, kCommandLine, nullptr,
     "leave out the calls that succeed: print failures with\n"
     "their calls, echo lines, summaries and a single\n"
     "command's text received (a run's texts are left out)"},
    {OPTION_JSON, "--json", nullptr, "FILE", kCommandLine, SetJsonFile, "write the run's outcome to FILE as JSON"},
    {OPTION_KEEP_GOING, "--keep-going", nullptr, nullptr, PLACE_RUN, nullptr,
     "run: go on after a failed command, exit 1 at the end"},
    {OPTION_NO_BACKUP, "--no-backup", nullptr, nullptr, kAnyCommand, nullptr,
     "import, import-all and bootstrap: no copy LIB.bak of\n"
     "the library before ORCA changes it"},
    {OPTION_OFFLINE, "--offline", nullptr, nullptr, kAnyCommand, nullptr,
     "directory and export-all: read the library file itself\n"
     "with the library reader, without ORCA or tarnwick.dll;\n"
     "the same lines, the same files"},
    {OPTION_MIRROR, "--mirror", nullptr, nullptr, kAnyCommand, nullptr,
     "export-all: also delete the folder's .sr? files that no\n"
     "entry of the library has (without it they are listed)"},
    {OPTION_KEEP_EXTRA, "--keep-extra", nullptr, nullptr, kAnyCommand, nullptr,
     "bootstrap: keep the entries of existing libraries that\n"
     "have no source file (they are deleted otherwise)"},
    {OPTION_KEEP_BACKUPS, "--keep-backups", nullptr, "N", kAnyCommand, SetKeepBackups,
     "import, import-all and bootstrap: keep each library's N\n"
     "newest backups, removing older ones (default 3)"},
    {OPTION_ANSI, "--ansi", nullptr, nullptr, kAnyCommand, nullptr,
     "import, import-all and bootstrap: read a file without a\n"
     "byte order mark as ANSI even where it is valid UTF-8"},
    {OPTION_ENCODING, "--encoding", nullptr, "E", kAnyCommand, SetEncoding,
     "export-all --offline: a Unicode library's files in\n"
     "hexascii (the default), utf8, utf16le or ansi"},
    {OPTION_TEXT_ONLY, "--text-only", nullptr, nullptr, PLACE_COMMAND, nullptr,
     "print nothing but the text received (an export's\n"
     "source, a listing), byte for byte, for a pipe; a failed\n"
     "command's lines go to standard error"},
    {OPTION_VERSION, "--version", nullptr, nullptr, kCommandLine, nullptr, "print the probe's version"},
    {OPTION_HELP, "--help", "-h /?", nullptr, kCommandLine, nullptr, "this text"},
};

// A row per option in the order of OptionId, each a switch (no value, nothing
// to set) or an option with a value and what sets it.
constexpr bool WellFormed() {
  // Goes by the number of rows, not by OPTION_COUNT, so a table that is too short is not read past
  // its end. The second test finds a row where only one of value and set is null.
  for (size_t i = 0; i < sizeof(kOptions) / sizeof(kOptions[0]); ++i)
    if (kOptions[i].id != static_cast<OptionId>(i) || (kOptions[i].value == nullptr) != (kOptions[i].set == nullptr))
      return false;
  // An id added at the end of the enum without a row passes the loop, as every existing row still
  // matches; the count finds it.
  return sizeof(kOptions) / sizeof(kOptions[0]) == OPTION_COUNT;
}
static_assert(WellFormed(), "a row per option, in the order of OptionId");

// The null of an option without aliases must not reach Split, which takes a string. For --help the
// result is -h and /?.
std::vector<std::string> AliasesOf(const Option& option) {
  return option.alias ? Split(option.alias, ' ') : std::vector<std::string>();
}

// Compares whole words, case included, so --json=FILE is not found and ParseArguments reports it
// as unknown. The pointer returned is into kOptions and stays valid for the whole run.
const Option* FindOption(const std::string& word) {
  for (const Option& option : kOptions) {
    if (word == option.name) return &option;
    for (const std::string& alias : AliasesOf(option))
      if (word == alias) return &option;
  }
  return nullptr;
}

// --help and --version ask for a text instead of a run.
bool AsksForAText(const Option& option) { return option.id == OPTION_HELP || option.id == OPTION_VERSION; }

// The options that may stand on run's command line and in no script.
std::vector<const Option*> RunLineOnly() {
  // With the present table these are --quiet, --json and --keep-going. The usage and the messages
  // of CheckPlace are built from this list, so a new row with the same places appears in them
  // without further changes.
  std::vector<const Option*> options;
  for (const Option& option : kOptions)
    if (!AsksForAText(option) && (option.places & PLACE_RUN) && !(option.places & PLACE_SCRIPT))
      options.push_back(&option);
  return options;
}

// The option as the usage writes it: its name and its value, "--json FILE".
std::string Written(const Option& option) {
  // A switch has a null value, which must not be appended to a string, hence the test.
  return std::string(option.name) + (option.value ? std::string(" ") + option.value : "");
}

// The option as the usage's list of options writes it: with its aliases,
// "--help, -h, /?".
std::string Listed(const Option& option) {
  std::string listed = Written(option);
  for (const std::string& alias : AliasesOf(option)) listed += ", " + alias;
  return listed;
}

// Gives the names without their values, as the messages of CheckPlace list them.
std::vector<std::string> NamesOf(const std::vector<const Option*>& options) {
  std::vector<std::string> names;
  for (const Option* option : options) names.push_back(option->name);
  return names;
}

}  // namespace

// Adds to options and resets nothing: words are appended and bits are set, so each line needs a
// fresh Options. After a false return options may be partly filled.
bool ParseArguments(const Words& args, Options* options, std::string* problem) {
  bool onlyWords = false;  // after --
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only the first -- is dropped. A second one is a word like any other, as is everything else
    // after the first, even --libs.
    if (!onlyWords && arg == "--") {
      onlyWords = true;
      continue;
    }
    const Option* option = onlyWords ? nullptr : FindOption(arg);
    if (!option) {
      // Only two dashes make a word a mistaken option. An unknown -x goes into the words, for the
      // command to deal with.
      if (!onlyWords && arg.compare(0, 2, "--") == 0) {
        std::vector<std::string> names;
        // Suggestions come from the main names alone, not from the aliases.
        for (const Option& known : kOptions) names.push_back(known.name);
        std::string nearest = NearestName(arg, names);
        *problem = "unknown option " + arg + (nearest.empty() ? "" : "; did you mean " + nearest + "?");
        return false;
      }
      options->words.push_back(arg);
      continue;
    }
    if (option->set) {
      // The next word is the value whatever it looks like: --comment --quiet sets the comment to
      // --quiet and does not switch anything on.
      if (i + 1 >= args.size()) {
        *problem = arg + " needs a value";
        return false;
      }
      // ++i steps over the value so that the loop does not read it again as a word or an option.
      // The setter gets the name from the table, so its messages use that name even where an alias
      // was written.
      if (!option->set(option->name, args[++i].c_str(), options, problem)) return false;
    }
    // Set only once the value was accepted. The id is the bit's number, so OPTION_SIZE, which is
    // 3, sets the bit of value 8; the assertion on OPTION_COUNT keeps the shift within 32 bits.
    options->given |= 1u << option->id;
  }
  return true;
}

std::string OptionsUsage() {
  const size_t kColumn = 23;  // where the text of each option starts
  std::string usage;
  for (const Option& option : kOptions) {
    std::string line = "  " + Listed(option);
    // resize pads a short entry but would cut one longer than the column. The longest now, the one
    // for --libs, takes 20 of the 23 characters with its indent; a longer one needs a larger
    // kColumn.
    line.resize(kColumn, ' ');
    for (const std::string& text : Split(option.usage, '\n')) {
      usage += line + text + "\n";
      // Only the first line of an option shows its name; those after it start with blanks of the
      // same width.
      line.assign(kColumn, ' ');
    }
  }
  return usage;
}

std::string RunOptionsUsage() {
  std::string usage;
  // usage is still empty for the first option, so only the later ones get a space in front.
  for (const Option* option : RunLineOnly()) usage += (usage.empty() ? "[" : " [") + Written(*option) + "]";
  return usage;
}

// Expects a single place, not a combination, and stops at the first misplaced option in table
// order, so one mistake is reported at a time.
bool CheckPlace(const Options& options, OptionPlace place, std::string* problem) {
  for (const Option& option : kOptions) {
    // An option passes when it was not given or when its row has the bit of this place.
    if (!Given(options, option.id) || (option.places & place)) continue;
    switch (place) {
      case PLACE_COMMAND: *problem = std::string(option.name) + " is for run"; break;
      case PLACE_RUN:
        *problem = "run takes only " + ListOf(NamesOf(RunLineOnly())) + "; the script sets the rest";
        break;
      case PLACE_SCRIPT: {
        // --version and --text-only end here, as neither can be advised for run's command line.
        // --help is kept out of this branch although it asks for a text, because the message below
        // names it.
        if (option.id != OPTION_HELP && (AsksForAText(option) || !(option.places & PLACE_RUN))) {
          *problem = std::string(option.name) + " belongs on the command line, not in a script";
          break;
        }
        std::vector<std::string> names = NamesOf(RunLineOnly());
        // --help is not among RunLineOnly's options but may stand on run's command line, so it is
        // put in front of them. The lookup by id relies on the rows being in the order of
        // OptionId.
        names.insert(names.begin(), kOptions[OPTION_HELP].name);
        *problem = ListOf(names) + " belong on the command line of run";
        break;
      }
    }
    return false;
  }
  return true;
}
