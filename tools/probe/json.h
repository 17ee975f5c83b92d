// The outcome of a run as JSON, for a build server to read.
#ifndef TOOLS_PROBE_JSON_H
#define TOOLS_PROBE_JSON_H

#include <stdint.h>

#include <string>

#include "outcome.h"

// Writes run to file; false when it cannot be written.
bool WriteJson(const std::string& file, const RunOutcome& run);

// Why a command failed, never empty: its own problem, or the text of its last
// failed call, or its summary.
std::string FailureReason(const CommandOutcome& outcome);

// A command's clock: started when it starts, and what Stop gives its outcome.
struct Stopwatch {
  std::string started;  // UTC, ISO 8601 to the millisecond
  int64_t ticks;
};
Stopwatch StartWatch();
void StopWatch(const Stopwatch& watch, CommandOutcome* outcome);

#endif
