// The probe's options: one table (options.cpp) names each option, its value,
// where it may stand and its lines of the usage; parsing, the usage's list of
// options and the checks of where an option stands are all read from it. A new
// option is a row there, an OptionId here and, when it takes a value, the
// field of Options that holds it.
#ifndef TOOLS_PROBE_OPTIONS_H
#define TOOLS_PROBE_OPTIONS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "words.h"

// The largest export buffer the probe passes.
const int32_t kLargestExport = 64 * 1024 * 1024;

// Every option, in the order of the table and of the usage.
enum OptionId {
  OPTION_LIBS,
  OPTION_APP,
  OPTION_VISIBLE,
  OPTION_SIZE,
  OPTION_FLAGS,
  OPTION_OPTIONS,
  OPTION_FLAG,
  OPTION_TYPES,
  OPTION_SINCE,
  OPTION_COMMENT,
  OPTION_QUIET,
  OPTION_JSON,
  OPTION_KEEP_GOING,
  OPTION_NO_BACKUP,
  OPTION_OFFLINE,
  OPTION_MIRROR,
  OPTION_KEEP_EXTRA,
  OPTION_KEEP_BACKUPS,
  OPTION_ANSI,
  OPTION_ENCODING,
  OPTION_TEXT_ONLY,
  OPTION_VERSION,
  OPTION_HELP,
  OPTION_COUNT
};
static_assert(OPTION_COUNT <= 32, "Options::given holds a bit per option");

// Where an option may stand.
enum OptionPlace {
  PLACE_COMMAND = 1,  // on the command line of any command but run
  PLACE_RUN = 2,      // on the command line of run
  PLACE_SCRIPT = 4,   // on a command's line in a script
};

// The options of one command line or script line, and its words.
struct Options {
  uint32_t given = 0;                  // a bit per OptionId given
  std::vector<std::string> libraries;  // --libs
  std::string applicationLibrary;      // --app
  std::string applicationName;
  int32_t exportSize = 65536;         // --size
  std::vector<int32_t> flags;         // --flags
  int32_t buildOptions = 0;           // --options
  int32_t checkFlag = 0;              // --flag
  std::vector<std::string> types;     // --types, as ORCA spells them
  int32_t since[6] = {};              // --since: year, month, day, hour, minute, second
  std::string comment;                // --comment
  std::string jsonFile;               // --json
  int32_t keepBackups = 3;            // --keep-backups
  std::string encoding = "hexascii";  // --encoding
  Words words;                        // the command and its arguments
};

inline bool Given(const Options& options, OptionId option) { return (options.given >> option) & 1; }

// Fills options from the words of a command line (the program name not
// among them); on a mistake returns false with problem set, which names the
// option meant where an unknown one is close to it.
bool ParseArguments(const Words& args, Options* options, std::string* problem);

// The usage's lines of the options, one or more each.
std::string OptionsUsage();
// The options of run's command line as the usage's first lines show them:
// "[--quiet] [--json FILE]".
std::string RunOptionsUsage();

// Whether every option given may stand in place; where one may not, false
// with problem, which says where it belongs.
bool CheckPlace(const Options& options, OptionPlace place, std::string* problem);

#endif
