// Scripts: a text file of commands run in one ORCA session, for a nightly
// build; every line is read and checked before anything runs.
#ifndef TOOLS_PROBE_SCRIPT_H
#define TOOLS_PROBE_SCRIPT_H

#include <string>

#include "options.h"

// Runs the script at path with the options of run's command line; the
// process's exit status.
int RunScript(const Options& options, const std::string& path);

#endif
