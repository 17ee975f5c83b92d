// bootstrap: an application rebuilt from its source files in two sessions,
// as ORCA's guide builds a new application.
#ifndef TOOLS_PROBE_BOOTSTRAP_H
#define TOOLS_PROBE_BOOTSTRAP_H

#include "calls.h"
#include "words.h"

// bootstrap FOLDER, with --app and --libs
void RunBootstrap(Probe* probe, const Words& w);

#endif
