// ORCA 7's 24 entries as the bridge binds them: by ordinal alone
// (bridge/pborc70.def; the stand-in exports them at the same ordinals in
// standin/standin.def), each with its name and the bytes its stdcall arguments
// take on the stack (all 32 bits wide). host_view_test holds both .def files
// and the bridge's declarations (orca/orca.h) to this table. Plain C++.
#ifndef ORCA_ENTRIES_H
#define ORCA_ENTRIES_H

#include <stdint.h>

enum OrcaOrdinal {
  ORD_SESSION_OPEN = 2,
  ORD_SESSION_CLOSE = 3,
  ORD_SESSION_GET_ERROR = 4,
  ORD_SESSION_SET_LIBRARY_LIST = 5,
  ORD_SESSION_SET_CURRENT_APPL = 6,
  ORD_LIBRARY_COMMENT_MODIFY = 7,
  ORD_LIBRARY_CREATE = 8,
  ORD_LIBRARY_DELETE = 9,
  ORD_LIBRARY_DIRECTORY = 10,
  ORD_LIBRARY_ENTRY_COPY = 12,
  ORD_LIBRARY_ENTRY_DELETE = 13,
  ORD_LIBRARY_ENTRY_MOVE = 14,
  ORD_LIBRARY_ENTRY_EXPORT = 15,
  ORD_LIBRARY_ENTRY_INFORMATION = 16,
  ORD_COMPILE_ENTRY_IMPORT = 17,
  ORD_COMPILE_ENTRY_IMPORT_LIST = 18,
  ORD_COMPILE_ENTRY_REGENERATE = 19,
  ORD_OBJECT_QUERY_HIERARCHY = 20,
  ORD_OBJECT_QUERY_REFERENCE = 21,
  ORD_EXECUTABLE_CREATE = 22,
  ORD_DYNAMIC_LIBRARY_CREATE = 23,
  ORD_CHECK_OUT_ENTRY = 24,
  ORD_CHECK_IN_ENTRY = 25,
  ORD_LIST_CHECK_OUT_ENTRIES = 26,
  ORD_LAST = 26
};

struct OrcaEntry {
  int32_t ordinal;
  const char* name;  // the entry's name without ORCA's prefix: Orca<name> in the bridge, Standin<name> in the stand-in
  int32_t argumentBytes;
};

// clang-format off
inline constexpr OrcaEntry kOrcaEntries[] = {
    {ORD_SESSION_OPEN,              "SessionOpen",              0},
    {ORD_SESSION_CLOSE,             "SessionClose",             4},
    {ORD_SESSION_GET_ERROR,         "SessionGetError",          12},
    {ORD_SESSION_SET_LIBRARY_LIST,  "SessionSetLibraryList",    12},
    {ORD_SESSION_SET_CURRENT_APPL,  "SessionSetCurrentAppl",    12},
    {ORD_LIBRARY_COMMENT_MODIFY,    "LibraryCommentModify",     12},
    {ORD_LIBRARY_CREATE,            "LibraryCreate",            12},
    {ORD_LIBRARY_DELETE,            "LibraryDelete",            8},
    {ORD_LIBRARY_DIRECTORY,         "LibraryDirectory",         24},
    {ORD_LIBRARY_ENTRY_COPY,        "LibraryEntryCopy",         20},
    {ORD_LIBRARY_ENTRY_DELETE,      "LibraryEntryDelete",       16},
    {ORD_LIBRARY_ENTRY_MOVE,        "LibraryEntryMove",         20},
    {ORD_LIBRARY_ENTRY_EXPORT,      "LibraryEntryExport",       24},
    {ORD_LIBRARY_ENTRY_INFORMATION, "LibraryEntryInformation",  20},
    {ORD_COMPILE_ENTRY_IMPORT,      "CompileEntryImport",       36},
    {ORD_COMPILE_ENTRY_IMPORT_LIST, "CompileEntryImportList",   40},
    {ORD_COMPILE_ENTRY_REGENERATE,  "CompileEntryRegenerate",   24},
    {ORD_OBJECT_QUERY_HIERARCHY,    "ObjectQueryHierarchy",     24},
    {ORD_OBJECT_QUERY_REFERENCE,    "ObjectQueryReference",     24},
    {ORD_EXECUTABLE_CREATE,         "ExecutableCreate",         36},
    {ORD_DYNAMIC_LIBRARY_CREATE,    "DynamicLibraryCreate",     16},
    {ORD_CHECK_OUT_ENTRY,           "CheckOutEntry",            28},
    {ORD_CHECK_IN_ENTRY,            "CheckInEntry",             28},
    {ORD_LIST_CHECK_OUT_ENTRIES,    "ListCheckOutEntries",      16},
};
// clang-format on
enum { ORCA_ENTRY_COUNT = sizeof(kOrcaEntries) / sizeof(kOrcaEntries[0]) };
static_assert(ORCA_ENTRY_COUNT == 24, "ORCA 7's 24 entries");

#endif
