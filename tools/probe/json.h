// The outcome of a run as JSON, for a build server to read.
#ifndef TOOLS_PROBE_JSON_H
#define TOOLS_PROBE_JSON_H

#include <string>

#include "outcome.h"

// Writes run to file; false when it cannot be written.
bool WriteJson(const std::string& file, const RunOutcome& run);

#endif
