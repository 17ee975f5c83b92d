// tarnwick.dll and fenwold.dll as a PowerBuilder host sees them: the records
// as PowerScript declares them (every field 32 bits wide), the records ORCA
// hands to the bridge's callbacks as ORCA lays them out, the export names with
// their stdcall argument bytes, the entry type names and ORCA's result codes.
// The bridge keeps its own declarations; host_view_test proves that the two
// agree field by field. Used by the tests, the probe, the demonstration, the
// benchmark and the ORCA stand-in.
#ifndef HOST_HOST_VIEW_H
#define HOST_HOST_VIEW_H

#include <stddef.h>
#include <stdint.h>

#include "../standin/results.h"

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

// lastResult when the bridge itself failed and its message is in errorText.
enum { HOST_BRIDGE_FAILED = 8 };

// ---- ORCA's records, as ORCA hands them over ---------------------------------

// One library entry, to the LibraryDirectory callback.
struct HostDirectoryRecord {
  char comment[256];
  int32_t timeStamp;  // seconds since 1970-01-01 00:00 UTC
  int32_t size;
  const char* name;
  int32_t type;
};
static_assert(sizeof(HostDirectoryRecord) == 272, "directory record");
static_assert(offsetof(HostDirectoryRecord, timeStamp) == 256, "directory time stamp");
static_assert(offsetof(HostDirectoryRecord, size) == 260, "directory size");
static_assert(offsetof(HostDirectoryRecord, name) == 264, "directory name");
static_assert(offsetof(HostDirectoryRecord, type) == 268, "directory type");

// One checked-out entry, to the ListCheckOutEntries callback.
struct HostCheckOutRecord {
  const char* entryName;
  const char* libraryName;
  const char* userId;
  char mode;  // 'd', 'r' or 's'
};
static_assert(sizeof(HostCheckOutRecord) == 16, "check-out record");
static_assert(offsetof(HostCheckOutRecord, libraryName) == 4, "check-out library");
static_assert(offsetof(HostCheckOutRecord, userId) == 8, "check-out user");
static_assert(offsetof(HostCheckOutRecord, mode) == 12, "check-out mode");

// ORCA's answer to LibraryEntryInformation.
struct HostInformationRecord {
  char comment[256];
  int32_t timeStamp;
  int32_t objectSize;
  int32_t sourceSize;
};
static_assert(sizeof(HostInformationRecord) == 268, "information record");
static_assert(offsetof(HostInformationRecord, timeStamp) == 256, "information time stamp");
static_assert(offsetof(HostInformationRecord, objectSize) == 260, "information object size");
static_assert(offsetof(HostInformationRecord, sourceSize) == 264, "information source size");

// One compiler message.
struct HostCompileError {
  int32_t level;
  const char* messageNumber;
  const char* messageText;
  int32_t column;
  int32_t line;
};
static_assert(sizeof(HostCompileError) == 20, "compile-error record");
static_assert(offsetof(HostCompileError, messageNumber) == 4, "message number");
static_assert(offsetof(HostCompileError, messageText) == 8, "message text");
static_assert(offsetof(HostCompileError, column) == 12, "column");
static_assert(offsetof(HostCompileError, line) == 16, "line");

// One linker message.
struct HostLinkError {
  const char* messageText;
};
static_assert(sizeof(HostLinkError) == 4, "link-error record");

// One ancestor.
struct HostHierarchy {
  const char* ancestorName;
};
static_assert(sizeof(HostHierarchy) == 4, "hierarchy record");

// One referenced object.
struct HostReference {
  const char* libraryName;
  const char* entryName;
  int32_t type;
  int32_t kind;  // 0 simple, 1 open
};
static_assert(sizeof(HostReference) == 16, "reference record");
static_assert(offsetof(HostReference, entryName) == 4, "entry name");
static_assert(offsetof(HostReference, type) == 8, "entry type");
static_assert(offsetof(HostReference, kind) == 12, "reference kind");

// ---- the entry types ----------------------------------------------------------

// The type names a host passes, indexed by ORCA's type code.
inline constexpr const char* kHostEntryTypeNames[] = {
    "Application", "DataWindow", "Function", "Menu",    "Query",       "Structure",
    "UserObject",  "Window",     "Pipeline", "Project", "ProxyObject",
};
enum { HOST_ENTRY_TYPE_COUNT = sizeof(kHostEntryTypeNames) / sizeof(kHostEntryTypeNames[0]) };

// The code the bridge passes for any other name, and the name it writes for
// any other code.
enum { HOST_ENTRY_TYPE_UNKNOWN = 99 };
#define HOST_UNKNOWN_TYPE_NAME "Unknown"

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

#endif
