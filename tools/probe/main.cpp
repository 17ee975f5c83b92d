// tarnwick-probe: runs tarnwick.dll operations from the command line or from
// a script, the way a PowerBuilder host calls them, and prints every call with
// its result and lastResult, ORCA's error text on a failure, and the text that
// the host would receive. On a machine with the real ORCA library it checks an
// installation before any PowerScript is written, and rebuilds an application
// from its sources.
//
// This file holds the program: the usage, made of the tables of options
// (options.h) and commands (commands.h), and the run that opens the session
// around one command of the command line; script.h runs a script.
#include <stdio.h>

#include <string>
#include <vector>

#include "calls.h"
#include "commands.h"
#include "json.h"
#include "options.h"
#include "script.h"
#include "session.h"
#include "words.h"

namespace {

// The usage's text around the lines read from the tables: what the probe
// does, before the options, and after the commands what scripts hold, what
// the arguments are and examples.
const char kUsageAbout[] =
    "\n"
    "Loads tarnwick.dll as a PowerBuilder host does, opens an ORCA session, runs\n"
    "one operation and prints each call with its result and lastResult, ORCA's\n"
    "error text on a failure, and at the end the text the host receives.\n"
    "Exit status: 0 success, 1 an operation failed, 2 bad arguments.\n"
    "\n"
    "Options:\n";

const char kUsageTail[] =
    "\n"
    "A script holds one command a line, written as on the command line with its\n"
    "options, and: set libs A.pbl;B.pbl, set app LIB:NAME (once a session; a\n"
    "second one opens a new session), set NAME = VALUE, $(NAME) for a value or\n"
    "an environment variable, $$ for a $, echo TEXT, # comments, blank lines.\n"
    "\n"
    "TYPE, in any case, is passed on as ORCA spells it: Application, DataWindow,\n"
    "Function, Menu, Query, Structure, UserObject, Window, Pipeline, Project,\n"
    "ProxyObject.\n"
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

std::string Usage() {
  std::string usage = "Usage: tarnwick-probe [OPTIONS] COMMAND [ARGUMENTS]\n";
  usage += "       tarnwick-probe " + RunOptionsUsage() + " run SCRIPT\n";
  usage += kUsageAbout + OptionsUsage();
  usage += "\nCommands:\n" + CommandsUsage();
  return usage + kUsageTail;
}

// The command a mistaken command line is for: the first of its words that
// names one, or null.
const Command* CommandOf(const Words& args) {
  for (const std::string& arg : args)
    if (const Command* command = FindCommand(arg)) return command;
  return nullptr;
}

// A mistake on the command line: the problem, the usage of the command it is
// for (or the probe's first line) and where the rest is. With --json the
// file says so too, so a build server never reads an earlier run's outcome as
// this one's.
int UsageMistake(const std::string& problem, const Options& options, const Command* command) {
  std::string usage = command ? CommandUsage(*command) : "usage: tarnwick-probe [OPTIONS] COMMAND [ARGUMENTS]\n";
  Notice("tarnwick-probe: " + problem + "\n" + usage + "see tarnwick-probe --help");
  if (Given(options, OPTION_JSON)) {
    RunOutcome run;
    run.exitCode = EXIT_USAGE;
    run.problems.push_back(problem);
    if (!WriteJson(options.jsonFile, run)) Notice("tarnwick-probe: cannot write " + options.jsonFile);
  }
  return EXIT_USAGE;
}

// Open, library list, application, the command, close. With --text-only
// every line of the probe's is held: the text received alone goes to
// standard output, and the lines to standard error when the command failed.
int Run(const Options& options, const Command& command, const Words& args) {
  Probe probe = {};
  probe.options = &options;
  probe.quiet = Given(options, OPTION_QUIET);
  probe.single = true;
  probe.textOnly = Given(options, OPTION_TEXT_ONLY);
  std::string held;
  if (probe.textOnly) HoldOutput(&held);
  RunOutcome run;
  CommandOutcome outcome;
  outcome.command = CommandText(args);
  std::string problem;
  if (Given(options, OPTION_OFFLINE)) {
    probe.libraries = options.libraries;  // export-all FOLDER's libraries, with no session
    RunCommand(&probe, options, command, &outcome);
  } else if (!LoadBridge(&probe, &problem)) {
    outcome.ok = false;
    outcome.problem = problem;
    Print(outcome.problem);
    probe.failed = true;
  } else {
    bool own = command.traits & COMMAND_OWNS_SESSIONS;
    bool ready = own || OpenSession(&probe);
    if (ready && !own && Given(options, OPTION_LIBS)) ready = SetLibraryList(&probe, options.libraries);
    if (ready && !own && Given(options, OPTION_APP))
      ready = SetApplication(&probe, options.applicationLibrary, options.applicationName);
    if (ready) {
      RunCommand(&probe, options, command, &outcome);
    } else {
      outcome.ok = false;
      outcome.problem = "the session could not be set up";
    }
    CloseSession(&probe);
  }
  PrintLeftOver(&probe, Given(options, OPTION_VISIBLE));  // last
  int status = outcome.refused ? EXIT_USAGE : probe.failed ? EXIT_FAILED : EXIT_OK;
  if (Given(options, OPTION_JSON)) {
    run.exitCode = status;
    run.sessionCalls = probe.sessionCalls;
    run.outcomes.push_back(outcome);
    if (!WriteJson(options.jsonFile, run)) {
      Print("cannot write " + options.jsonFile);
      status = EXIT_FAILED;
    }
  }
  if (probe.textOnly) {
    HoldOutput(nullptr);
    if (status != EXIT_OK && !held.empty()) Notice(held);
  }
  fflush(stdout);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  OutBinary();
  Options options;
  std::string problem;
  Words args(argv + 1, argv + argc);
  if (!ParseArguments(args, &options, &problem)) return UsageMistake(problem, options, CommandOf(args));
  if (Given(options, OPTION_HELP) || Given(options, OPTION_VERSION)) {
    Out(WithCrLf(Given(options, OPTION_HELP) ? Usage() : "tarnwick-probe " PROBE_VERSION "\n"));
    return EXIT_OK;
  }
  if (options.words.empty()) return UsageMistake("no command given", options, nullptr);
  const Command* command = FindCommand(options.words[0]);
  if (!command) return UsageMistake(UnknownCommand(options.words[0]), options, nullptr);
  if (!CheckCommand(&options, *command, options.libraries, &problem)) return UsageMistake(problem, options, command);
  if (!command->run) {
    if (!CheckPlace(options, PLACE_RUN, &problem)) return UsageMistake(problem, options, command);
    return RunScript(options, options.words[1]);
  }
  return Run(options, *command, args);
}
