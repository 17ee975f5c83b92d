// tarnwick.dll and fenwold.dll as a PowerBuilder host sees them: the records
// as PowerScript declares them (every field 32 bits wide) and the export names
// with their stdcall argument bytes. The codes a host finds in lastResult and
// the type names it passes are ORCA's (orca/results.h, orca/entry_types.h).
// The DLLs keep their own declarations, each record's layout pinned beside it;
// host_view_test holds the export tables to them. Used by the tests, the
// probe, the demonstration, the benchmark and the ORCA stand-in.
#ifndef HOST_HOST_VIEW_H
#define HOST_HOST_VIEW_H

#include <stddef.h>
#include <stdint.h>

#include "orca/entry_types.h"
#include "orca/results.h"

// The records are 32 bits wide, as tarnwick.dll is: the 64-bit tree, which
// builds fenwold.dll alone, sees the export tables.
#ifndef _WIN64

// ---- the host's records -----------------------------------------------------

// s_bridgesession: a string and five longs.
struct HostSession {
  char* errorText;         // pre-sized by the host
  uint32_t sessionHandle;  // 0 until ORCA_SessionOpen
  int32_t errorTextSize;   // the size of errorText
  int32_t lastResult;      // the outcome of the last operation
  uint32_t libraryModule;  // the bridge's reference to pborc70.dll
  uint32_t collection;     // 0 until a collecting operation leaves text pending
};
static_assert(sizeof(HostSession) == 24, "the session record is six 32-bit fields");
static_assert(offsetof(HostSession, errorText) == 0, "errorText");
static_assert(offsetof(HostSession, sessionHandle) == 4, "sessionHandle");
static_assert(offsetof(HostSession, errorTextSize) == 8, "errorTextSize");
static_assert(offsetof(HostSession, lastResult) == 12, "lastResult");
static_assert(offsetof(HostSession, libraryModule) == 16, "libraryModule");
static_assert(offsetof(HostSession, collection) == 20, "collection");

// s_entryinformation, filled by ORCA_LibraryEntryInformation: two longs, three strings.
struct HostEntryInformation {
  int32_t objectSize;
  int32_t sourceSize;
  char* commentText;  // pre-sized to at least 255 characters
  char* dateText;     // at least 10
  char* timeText;     // at least 8
};
static_assert(sizeof(HostEntryInformation) == 20, "the information record is five 32-bit fields");
static_assert(offsetof(HostEntryInformation, objectSize) == 0, "objectSize");
static_assert(offsetof(HostEntryInformation, sourceSize) == 4, "sourceSize");
static_assert(offsetof(HostEntryInformation, commentText) == 8, "commentText");
static_assert(offsetof(HostEntryInformation, dateText) == 12, "dateText");
static_assert(offsetof(HostEntryInformation, timeText) == 16, "timeText");

#endif  // _WIN64

// ---- the exports --------------------------------------------------------------

// An export the host reaches by name: its ordinal and the bytes its stdcall
// arguments take on the stack.
struct HostExport {
  const char* name;
  int32_t ordinal;
  int32_t argumentBytes;
};

// tarnwick.dll: the operations (ordinals 1 to 26), then the collectors ORCA
// calls back (27 to 33).
inline constexpr HostExport kTarnwickExports[] = {
    {"ORCA_CheckInEntry", 1, 28},
    {"ORCA_CheckOutEntry", 2, 28},
    {"ORCA_CompileEntryImport", 3, 28},
    {"ORCA_CompileEntryImportList", 4, 32},
    {"ORCA_CompileEntryRegenerate", 5, 16},
    {"ORCA_DynamicLibraryCreate", 6, 16},
    {"ORCA_ExecutableCreate", 7, 28},
    {"ORCA_LibraryCommentModify", 8, 12},
    {"ORCA_LibraryCommentRetrieve", 9, 16},
    {"ORCA_LibraryCreate", 10, 12},
    {"ORCA_LibraryDelete", 11, 8},
    {"ORCA_LibraryDirectory", 12, 16},
    {"ORCA_LibraryEntryCopy", 13, 20},
    {"ORCA_LibraryEntryDelete", 14, 16},
    {"ORCA_LibraryEntryExport", 15, 24},
    {"ORCA_LibraryEntryInformation", 16, 20},
    {"ORCA_LibraryEntryMove", 17, 20},
    {"ORCA_ListCheckOutEntries", 18, 8},
    {"ORCA_ObjectQueryHierarchy", 19, 16},
    {"ORCA_ObjectQueryReference", 20, 16},
    {"ORCA_ReturnTheData", 21, 8},
    {"ORCA_SessionClose", 22, 4},
    {"ORCA_SessionGetError", 23, 4},
    {"ORCA_SessionOpen", 24, 4},
    {"ORCA_SessionSetCurrentAppl", 25, 12},
    {"ORCA_SessionSetLibraryList", 26, 12},
    {"CompileEntryErrors", 27, 8},
    {"LibraryCommentRetrieve", 28, 8},
    {"LibraryDirectory", 29, 8},
    {"LinkErrors", 30, 8},
    {"ListCheckOutEntries", 31, 8},
    {"ObjectQueryHierarchy", 32, 8},
    {"ObjectQueryReference", 33, 8},
};

// fenwold.dll under its plain names: the 8-bit scans at ordinals 5 to 8 (the
// decorated names _NAME@BYTES hold 1 to 4), the UTF-16 scans at 13 to 16
// (decorated at 9 to 12).
// clang-format off
inline constexpr HostExport kFenwoldExports[] = {
    {"of_GetIdentifier", 5, 12},
    {"of_GetLineAt", 6, 16},
    {"of_IsValidIdChar", 7, 4},
    {"of_LastPos", 8, 12},
    {"of_GetIdentifierW", 13, 12},
    {"of_GetLineAtW", 14, 16},
    {"of_IsValidIdCharW", 15, 4},
    {"of_LastPosW", 16, 12},
};
// clang-format on

#endif
