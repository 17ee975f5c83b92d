// ORCA's entries as the bridge calls them, and the records ORCA hands to the
// bridge's callbacks. The entries are bound by ordinal alone (pborc70.def) and
// reached through a delay-loaded import, so tarnwick.dll loads even where
// pborc70.dll is missing. They are declared without dllimport on purpose:
// binutils leaves the delay IAT entry of a dllimport declaration zero.
#ifndef TARNWICK_ORCA_H
#define TARNWICK_ORCA_H

#include <stddef.h>
#include <stdint.h>

typedef void* OrcaSession;
typedef int32_t EntryType;

// Every callback: the address of ORCA's record for one item, and the user data
// that the bridge gave to the entry.
typedef void(__stdcall* OrcaCallback)(const void* record, void* userData);

extern "C" {
OrcaSession __stdcall OrcaSessionOpen(void);                                          // 2
void __stdcall OrcaSessionClose(OrcaSession s);                                       // 3
int32_t __stdcall OrcaSessionGetError(OrcaSession s, char* buffer, int32_t size);     // 4
int32_t __stdcall OrcaSessionSetLibraryList(OrcaSession s, const char** names, int32_t count); // 5
int32_t __stdcall OrcaSessionSetCurrentAppl(OrcaSession s, const char* library, const char* application); // 6
int32_t __stdcall OrcaLibraryCommentModify(OrcaSession s, const char* library, const char* comment); // 7
int32_t __stdcall OrcaLibraryCreate(OrcaSession s, const char* library, const char* comment); // 8
int32_t __stdcall OrcaLibraryDelete(OrcaSession s, const char* library);              // 9
int32_t __stdcall OrcaLibraryDirectory(OrcaSession s, const char* library, char* comment, int32_t commentSize,
                                       OrcaCallback callback, void* userData);         // 10
int32_t __stdcall OrcaLibraryEntryCopy(OrcaSession s, const char* source, const char* destination,
                                       const char* entry, EntryType type);            // 12
int32_t __stdcall OrcaLibraryEntryDelete(OrcaSession s, const char* library, const char* entry, EntryType type); // 13
int32_t __stdcall OrcaLibraryEntryMove(OrcaSession s, const char* source, const char* destination,
                                       const char* entry, EntryType type);            // 14
int32_t __stdcall OrcaLibraryEntryExport(OrcaSession s, const char* library, const char* entry, EntryType type,
                                         char* buffer, int32_t size);                 // 15
int32_t __stdcall OrcaLibraryEntryInformation(OrcaSession s, const char* library, const char* entry,
                                              EntryType type, void* information);     // 16
int32_t __stdcall OrcaCompileEntryImport(OrcaSession s, const char* library, const char* entry, EntryType type,
                                         const char* comment, const char* source, int32_t sourceLength,
                                         OrcaCallback callback, void* userData);      // 17
int32_t __stdcall OrcaCompileEntryImportList(OrcaSession s, const char** libraries, const char** entries,
                                             const EntryType* types, const char** comments,
                                             const char** sources, const int32_t* lengths, int32_t count,
                                             OrcaCallback callback, void* userData);  // 18
int32_t __stdcall OrcaCompileEntryRegenerate(OrcaSession s, const char* library, const char* entry, EntryType type,
                                             OrcaCallback callback, void* userData);  // 19
int32_t __stdcall OrcaObjectQueryHierarchy(OrcaSession s, const char* library, const char* entry, EntryType type,
                                           OrcaCallback callback, void* userData);    // 20
int32_t __stdcall OrcaObjectQueryReference(OrcaSession s, const char* library, const char* entry, EntryType type,
                                           OrcaCallback callback, void* userData);    // 21
int32_t __stdcall OrcaExecutableCreate(OrcaSession s, const char* executable, const char* icon,
                                       const char* resource, OrcaCallback callback, void* userData,
                                       const int32_t* flags, int32_t flagCount, int32_t options); // 22
int32_t __stdcall OrcaDynamicLibraryCreate(OrcaSession s, const char* library, const char* resource,
                                           int32_t options);                          // 23
int32_t __stdcall OrcaCheckOutEntry(OrcaSession s, const char* entry, const char* source, const char* destination,
                                    const char* user, EntryType type, int32_t flag);  // 24
int32_t __stdcall OrcaCheckInEntry(OrcaSession s, const char* entry, const char* source, const char* destination,
                                   const char* user, EntryType type, int32_t flag);   // 25
int32_t __stdcall OrcaListCheckOutEntries(OrcaSession s, const char* library, OrcaCallback callback,
                                          void* userData);                            // 26
}

// The file name under which the ORCA library is loaded.
#define ORCA_LIBRARY_NAME "pborc70.dll"

// The bytes an entry's stdcall arguments take on the stack, from its
// declaration above: every argument is 32 bits wide.
template <typename R, typename... A>
constexpr int32_t OrcaArgumentBytes(R(__stdcall*)(A...)) {
  return (0 + ... + static_cast<int32_t>((sizeof(A) + 3) / 4 * 4));
}

// The 24 entries the bridge calls: the ordinal it binds (pborc70.def), the
// name ORCA 7 exports there after "PBORCA_", and its argument bytes, which a
// decorated export name carries after its "@". ORCA_SessionOpen checks a
// library against this table before it calls any entry (load_check.cpp).
struct OrcaEntryName {
  int32_t ordinal;
  const char* name;
  int32_t argumentBytes;
};
inline constexpr OrcaEntryName kOrcaEntries[] = {
    {2, "SessionOpen", OrcaArgumentBytes(OrcaSessionOpen)},
    {3, "SessionClose", OrcaArgumentBytes(OrcaSessionClose)},
    {4, "SessionGetError", OrcaArgumentBytes(OrcaSessionGetError)},
    {5, "SessionSetLibraryList", OrcaArgumentBytes(OrcaSessionSetLibraryList)},
    {6, "SessionSetCurrentAppl", OrcaArgumentBytes(OrcaSessionSetCurrentAppl)},
    {7, "LibraryCommentModify", OrcaArgumentBytes(OrcaLibraryCommentModify)},
    {8, "LibraryCreate", OrcaArgumentBytes(OrcaLibraryCreate)},
    {9, "LibraryDelete", OrcaArgumentBytes(OrcaLibraryDelete)},
    {10, "LibraryDirectory", OrcaArgumentBytes(OrcaLibraryDirectory)},
    {12, "LibraryEntryCopy", OrcaArgumentBytes(OrcaLibraryEntryCopy)},
    {13, "LibraryEntryDelete", OrcaArgumentBytes(OrcaLibraryEntryDelete)},
    {14, "LibraryEntryMove", OrcaArgumentBytes(OrcaLibraryEntryMove)},
    {15, "LibraryEntryExport", OrcaArgumentBytes(OrcaLibraryEntryExport)},
    {16, "LibraryEntryInformation", OrcaArgumentBytes(OrcaLibraryEntryInformation)},
    {17, "CompileEntryImport", OrcaArgumentBytes(OrcaCompileEntryImport)},
    {18, "CompileEntryImportList", OrcaArgumentBytes(OrcaCompileEntryImportList)},
    {19, "CompileEntryRegenerate", OrcaArgumentBytes(OrcaCompileEntryRegenerate)},
    {20, "ObjectQueryHierarchy", OrcaArgumentBytes(OrcaObjectQueryHierarchy)},
    {21, "ObjectQueryReference", OrcaArgumentBytes(OrcaObjectQueryReference)},
    {22, "ExecutableCreate", OrcaArgumentBytes(OrcaExecutableCreate)},
    {23, "DynamicLibraryCreate", OrcaArgumentBytes(OrcaDynamicLibraryCreate)},
    {24, "CheckOutEntry", OrcaArgumentBytes(OrcaCheckOutEntry)},
    {25, "CheckInEntry", OrcaArgumentBytes(OrcaCheckInEntry)},
    {26, "ListCheckOutEntries", OrcaArgumentBytes(OrcaListCheckOutEntries)},
};
enum { ORCA_ENTRY_COUNT = sizeof(kOrcaEntries) / sizeof(kOrcaEntries[0]) };
static_assert(ORCA_ENTRY_COUNT == 24, "the bridge calls 24 ORCA entries");

// The name prefix of every ORCA entry's export.
#define ORCA_EXPORT_PREFIX "PBORCA_"

// Whether an export name is entry's ORCA name: "PBORCA_" + its name, plain or
// with a stdcall decoration of its argument bytes ("PBORCA_X@8",
// "_PBORCA_X@8"). length is the name's length; it need not be NUL-terminated.
bool OrcaExportNameMatches(const char* name, size_t length, const OrcaEntryName& entry);

// Whether a loaded library may be called as ORCA 7: every entry's ordinal
// resolves, and every name its export directory gives one of those ordinals is
// that entry's ORCA name. A library that exports them by ordinal alone passes.
// Reads the module's export directory in memory; calls nothing in it.
bool OrcaLibraryMatches(void* module);

// One library entry, as ORCA hands it to the LibraryDirectory callback.
struct DirectoryRecord {
  char comment[256];
  int32_t timeStamp;  // seconds since 1970-01-01 00:00 UTC
  int32_t size;
  const char* name;   // may be null
  EntryType type;
};
static_assert(sizeof(DirectoryRecord) == 272, "directory record");
static_assert(offsetof(DirectoryRecord, timeStamp) == 256, "directory time stamp");
static_assert(offsetof(DirectoryRecord, size) == 260, "directory size");
static_assert(offsetof(DirectoryRecord, name) == 264, "directory name");
static_assert(offsetof(DirectoryRecord, type) == 268, "directory type");

// One checked-out entry, as ORCA hands it to the ListCheckOutEntries callback.
struct CheckOutRecord {
  const char* entryName;    // may be null
  const char* libraryName;  // may be null
  const char* userId;       // may be null
  char mode;                // 'd', 'r' or 's'
};
static_assert(offsetof(CheckOutRecord, libraryName) == 4, "check-out library");
static_assert(offsetof(CheckOutRecord, userId) == 8, "check-out user");
static_assert(offsetof(CheckOutRecord, mode) == 12, "check-out mode");

// ORCA's answer to LibraryEntryInformation.
struct InformationRecord {
  char comment[256];
  int32_t timeStamp;
  int32_t objectSize;
  int32_t sourceSize;
};
static_assert(sizeof(InformationRecord) == 268, "information record");
static_assert(offsetof(InformationRecord, timeStamp) == 256, "information time stamp");
static_assert(offsetof(InformationRecord, objectSize) == 260, "information object size");
static_assert(offsetof(InformationRecord, sourceSize) == 264, "information source size");

// One compiler message.
struct CompileErrorRecord {
  int32_t level;
  const char* messageNumber;  // may be null
  const char* messageText;    // may be null
  int32_t column;
  int32_t line;
};
static_assert(sizeof(CompileErrorRecord) == 20, "compile-error record");
static_assert(offsetof(CompileErrorRecord, messageNumber) == 4, "compile-error number");
static_assert(offsetof(CompileErrorRecord, messageText) == 8, "compile-error text");
static_assert(offsetof(CompileErrorRecord, column) == 12, "compile-error column");
static_assert(offsetof(CompileErrorRecord, line) == 16, "compile-error line");

// One linker message.
struct LinkErrorRecord {
  const char* messageText;  // may be null
};
static_assert(sizeof(LinkErrorRecord) == 4, "link-error record");

// One ancestor.
struct HierarchyRecord {
  const char* ancestorName;  // may be null
};
static_assert(sizeof(HierarchyRecord) == 4, "hierarchy record");

// One referenced object.
struct ReferenceRecord {
  const char* libraryName;  // may be null
  const char* entryName;    // may be null
  EntryType type;
  int32_t kind;             // 0 simple, 1 open
};
static_assert(sizeof(ReferenceRecord) == 16, "reference record");
static_assert(offsetof(ReferenceRecord, entryName) == 4, "reference entry");
static_assert(offsetof(ReferenceRecord, type) == 8, "reference type");
static_assert(offsetof(ReferenceRecord, kind) == 12, "reference kind");

#endif
