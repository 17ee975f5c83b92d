// ORCA's entry types: the names a host passes and the codes ORCA takes, and
// what the bridge does with any other name or code. Plain C++, for the bridge,
// the stand-in, the library reader and the tests alike.
#ifndef ORCA_ENTRY_TYPES_H
#define ORCA_ENTRY_TYPES_H

#include <stdint.h>

typedef int32_t EntryType;

// The type names, indexed by ORCA's type code.
inline constexpr const char* kEntryTypeNames[] = {
    "Application", "DataWindow", "Function", "Menu",    "Query",       "Structure",
    "UserObject",  "Window",     "Pipeline", "Project", "ProxyObject",
};
enum { ENTRY_TYPE_COUNT = sizeof(kEntryTypeNames) / sizeof(kEntryTypeNames[0]) };

// The code the bridge passes for any other name, and the name it writes for
// any other code.
enum { ENTRY_TYPE_UNKNOWN = 99 };
#define UNKNOWN_TYPE_NAME "Unknown"

#endif
