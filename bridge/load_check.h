// The check ORCA_SessionOpen makes of a library loaded as pborc70.dll before
// it calls any entry in it (load_check.cpp).
#ifndef BRIDGE_LOAD_CHECK_H
#define BRIDGE_LOAD_CHECK_H

#include <stddef.h>

#include "orca/entries.h"

// The name prefix of every ORCA entry's export.
#define ORCA_EXPORT_PREFIX "PBORCA_"

// Whether an export name is entry's ORCA name: "PBORCA_" + its name, plain or
// with a stdcall decoration of its argument bytes ("PBORCA_X@8",
// "_PBORCA_X@8"). length is the name's length; it need not be NUL-terminated.
bool OrcaExportNameMatches(const char* name, size_t length, const OrcaEntry& entry);

// Whether a loaded library may be called as ORCA 7: every entry's ordinal
// resolves, and every name its export directory gives one of those ordinals is
// that entry's ORCA name. A library that exports them by ordinal alone passes.
// Reads the module's export directory in memory; calls nothing in it.
bool OrcaLibraryMatches(void* module);

#endif
