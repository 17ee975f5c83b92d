// What a run of the probe did, command by command, as the summary and the
// JSON file for a build server (json.h) report it.
#ifndef TOOLS_PROBE_OUTCOME_H
#define TOOLS_PROBE_OUTCOME_H

#include <stdint.h>

#include <string>
#include <vector>

#include "messages.h"

enum { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

// One call of tarnwick.dll as it was reported.
struct CallRecord {
  std::string call;
  std::string result;
  int32_t lastResult;
  std::string text;  // on a failure, the bridge's message or ORCA's text
};

// What one command of a run did.
struct CommandOutcome {
  int line = 0;  // in the script; 0 on the command line
  std::string command;
  bool ok = true;
  bool refused = false;  // refused before anything changed, as what it was given cannot work (exit 2)
  std::string started;   // when it started: UTC, ISO 8601 to the millisecond
  double seconds = 0;    // how long it ran
  std::string problem;   // why it failed, where no call says it
  std::vector<CallRecord> calls;
  std::vector<CompilerMessage> messages;
  std::vector<std::string> linkMessages;
  bool counted = false;  // imported, regenerated and failed were counted
  int imported = 0;
  int regenerated = 0;
  int failedEntries = 0;
  std::string summary;
};

// Everything a run did: its exit status, the script's own mistakes, the
// calls outside any command and each command's outcome.
struct RunOutcome {
  std::string script;  // empty on the command line
  int exitCode = 0;
  std::vector<std::string> problems;
  std::vector<CallRecord> sessionCalls;
  std::vector<CommandOutcome> outcomes;
};

#endif
