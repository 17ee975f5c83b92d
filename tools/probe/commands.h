// The table of commands: each command's name, how many arguments it takes,
// the function that runs it and its lines in the usage; and what runs one
// command of the command line or of a script. A new command is a row there.
#ifndef TOOLS_PROBE_COMMANDS_H
#define TOOLS_PROBE_COMMANDS_H

#include <stddef.h>

#include <string>
#include <vector>

#include "calls.h"
#include "options.h"
#include "words.h"

// One way to write a command, as the usage shows it: its arguments, and what
// it does in lines separated by \n.
struct CommandForm {
  const char* arguments;
  const char* text;
};

// What sets a command apart from the others.
enum CommandTraits {
  COMMAND_PLAIN = 0,
  COMMAND_OWNS_SESSIONS = 1,  // it opens and sets its sessions itself
  COMMAND_READS_OFFLINE = 2,  // it takes --offline
  COMMAND_COMPILES = 4,       // ORCA runs it only with the library list and the current application set
};

struct Command {
  const char* name;
  size_t least;  // arguments after the command
  size_t most;
  void (*run)(Probe* probe, const Words& words);  // null for run, which RunScript runs
  unsigned traits;                                // CommandTraits
  CommandForm forms[2];                           // the second one's arguments null where there is one
};

const Command* FindCommand(const std::string& name);
// "unknown command NAME", with the command it is likely a misspelling of.
std::string UnknownCommand(const std::string& name);
// The usage's lines of the commands, one or more each.
std::string CommandsUsage();
// The command's usage as an argument mistake shows it: a line per form,
// "tarnwick-probe [OPTIONS] export LIB ENTRY TYPE [FILE]".
std::string CommandUsage(const Command& command);

// The command's argument count and the options that depend on it; libraries
// is the library list the command will run with, application whether the
// current application will be set (on the command line, --app). Its TYPE
// argument, matched without regard to case, is rewritten as ORCA spells it.
// What ORCA needs before it compiles, and the names an import gives it, are
// checked here, before anything is backed up or changed.
bool CheckCommand(Options* options, const Command& command, const std::vector<std::string>& libraries,
                  std::string* problem);
bool CheckCommand(Options* options, const Command& command, const std::vector<std::string>& libraries, bool application,
                  std::string* problem);
// Runs one command in the open session and records its outcome; false when
// it failed. What it leaves is printed by PrintLeftOver.
bool RunCommand(Probe* probe, const Options& options, const Command& command, CommandOutcome* outcome);

#endif
