// ORCA's entry types: the names a host passes and the codes ORCA takes, and
// what the bridge does with any other name or code. Plain C++, for the bridge,
// the stand-in, the library reader and the tests alike.
#ifndef ORCA_ENTRY_TYPES_H
#define ORCA_ENTRY_TYPES_H

#include <stdint.h>

typedef int32_t EntryType;

// ORCA's type codes.
enum {
  ENTRY_TYPE_APPLICATION = 0,
  ENTRY_TYPE_DATAWINDOW = 1,
  ENTRY_TYPE_FUNCTION = 2,
  ENTRY_TYPE_MENU = 3,
  ENTRY_TYPE_QUERY = 4,
  ENTRY_TYPE_STRUCTURE = 5,
  ENTRY_TYPE_USEROBJECT = 6,
  ENTRY_TYPE_WINDOW = 7,
  ENTRY_TYPE_PIPELINE = 8,
  ENTRY_TYPE_PROJECT = 9,
  ENTRY_TYPE_PROXYOBJECT = 10,
};

// The type names, indexed by ORCA's type code.
inline constexpr const char* kEntryTypeNames[] = {
    "Application", "DataWindow", "Function", "Menu",    "Query",       "Structure",
    "UserObject",  "Window",     "Pipeline", "Project", "ProxyObject",
};
enum { ENTRY_TYPE_COUNT = sizeof(kEntryTypeNames) / sizeof(kEntryTypeNames[0]) };
static_assert(ENTRY_TYPE_COUNT == ENTRY_TYPE_PROXYOBJECT + 1, "a name for every code");

// The code the bridge passes for any other name, and the name it writes for
// any other code.
enum { ENTRY_TYPE_UNKNOWN = 99 };
#define UNKNOWN_TYPE_NAME "Unknown"

#endif
