// The bridge loaded as a host loads it, and the ORCA session a run works in:
// opened, given its library list and current application, closed. Each call
// is printed and recorded; each function returns false when the bridge or
// ORCA failed.
#ifndef TOOLS_PROBE_SESSION_H
#define TOOLS_PROBE_SESSION_H

#include <string>
#include <vector>

#include "calls.h"

// Loads tarnwick.dll by name and gives the host's session record its error
// text, a Space(255); false with problem when the DLL cannot be loaded.
bool LoadBridge(Probe* probe, std::string* problem);

bool OpenSession(Probe* probe);
void CloseSession(Probe* probe);
bool SetLibraryList(Probe* probe, const std::vector<std::string>& libraries);
bool SetApplication(Probe* probe, const std::string& library, const std::string& name);

#endif
