// Everything tarnwick.dll exports, as a host calls it: stdcall, 32-bit
// arguments, the caller's BridgeSession first. The ordinals are in tarnwick.def.
#ifndef TARNWICK_EXPORTS_H
#define TARNWICK_EXPORTS_H

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#include "orca/orca.h"

struct BridgeSession;

// Filled by ORCA_LibraryEntryInformation; the host owns it and its strings.
struct EntryInformation {
  int32_t objectSize;
  int32_t sourceSize;
  char* commentText;  // receives at most 256 bytes
  char* dateText;     // at most 11
  char* timeText;     // at most 9
};
static_assert(sizeof(EntryInformation) == 20, "EntryInformation is five 32-bit fields");
static_assert(offsetof(EntryInformation, sourceSize) == 4, "sourceSize");
static_assert(offsetof(EntryInformation, commentText) == 8, "commentText");
static_assert(offsetof(EntryInformation, dateText) == 12, "dateText");
static_assert(offsetof(EntryInformation, timeText) == 16, "timeText");

extern "C" {

// Session. ORCA_SessionOpen returns the new session handle (0 when it failed),
// ORCA_SessionClose non-zero when the library reference was released,
// ORCA_SessionGetError ORCA's value; the others lastResult.
OrcaSession __stdcall ORCA_SessionOpen(BridgeSession* session);
BOOL __stdcall ORCA_SessionClose(BridgeSession* session);
int32_t __stdcall ORCA_SessionGetError(BridgeSession* session);
int32_t __stdcall ORCA_SessionSetLibraryList(BridgeSession* session, const char** names, int32_t count);
int32_t __stdcall ORCA_SessionSetCurrentAppl(BridgeSession* session, const char* library, const char* application);

// Hands the pending text to destination, whose current length is the room;
// always 0, the outcome in lastResult.
int32_t __stdcall ORCA_ReturnTheData(BridgeSession* session, char* destination);

// Collecting operations return the length of the collected text.
int32_t __stdcall ORCA_LibraryDirectory(BridgeSession* session, const char* library, char* comment,
                                        int32_t commentSize);
int32_t __stdcall ORCA_ListCheckOutEntries(BridgeSession* session, const char* library);
int32_t __stdcall ORCA_CompileEntryImport(BridgeSession* session, const char* library, const char* entry,
                                          const char* typeName, const char* comment, const char* source,
                                          int32_t sourceLength);
int32_t __stdcall ORCA_CompileEntryImportList(BridgeSession* session, const char** libraries, const char** entries,
                                              const char** typeNames, const char** comments, const char** sources,
                                              const int32_t* lengths, int32_t count);
int32_t __stdcall ORCA_CompileEntryRegenerate(BridgeSession* session, const char* library, const char* entry,
                                              const char* typeName);
int32_t __stdcall ORCA_ExecutableCreate(BridgeSession* session, const char* executable, const char* icon,
                                        const char* resource, const int32_t* flags, int32_t flagCount, int32_t options);
int32_t __stdcall ORCA_ObjectQueryHierarchy(BridgeSession* session, const char* library, const char* entry,
                                            const char* typeName);
int32_t __stdcall ORCA_ObjectQueryReference(BridgeSession* session, const char* library, const char* entry,
                                            const char* typeName);

// Plain operations return ORCA's result, also stored in lastResult.
int32_t __stdcall ORCA_LibraryCommentRetrieve(BridgeSession* session, const char* library, char* comment,
                                              int32_t commentSize);
int32_t __stdcall ORCA_LibraryCreate(BridgeSession* session, const char* library, const char* comment);
int32_t __stdcall ORCA_LibraryDelete(BridgeSession* session, const char* library);
int32_t __stdcall ORCA_LibraryCommentModify(BridgeSession* session, const char* library, const char* comment);
int32_t __stdcall ORCA_LibraryEntryCopy(BridgeSession* session, const char* source, const char* destination,
                                        const char* entry, const char* typeName);
int32_t __stdcall ORCA_LibraryEntryMove(BridgeSession* session, const char* source, const char* destination,
                                        const char* entry, const char* typeName);
int32_t __stdcall ORCA_LibraryEntryDelete(BridgeSession* session, const char* library, const char* entry,
                                          const char* typeName);
int32_t __stdcall ORCA_LibraryEntryExport(BridgeSession* session, const char* library, const char* entry,
                                          const char* typeName, char* buffer, int32_t size);
int32_t __stdcall ORCA_LibraryEntryInformation(BridgeSession* session, const char* library, const char* entry,
                                               const char* typeName, EntryInformation* information);
int32_t __stdcall ORCA_CheckOutEntry(BridgeSession* session, const char* source, const char* destination,
                                     const char* entry, const char* typeName, const char* user, int32_t flag);
int32_t __stdcall ORCA_CheckInEntry(BridgeSession* session, const char* source, const char* destination,
                                    const char* entry, const char* typeName, const char* user, int32_t flag);
int32_t __stdcall ORCA_DynamicLibraryCreate(BridgeSession* session, const char* library, const char* resource,
                                            int32_t options);

// Collectors, called by ORCA once per record with the CollectBuffer as user data.
void __stdcall LibraryDirectory(const DirectoryRecord* record, void* userData);
void __stdcall LibraryCommentRetrieve(const void* record, void* userData);
void __stdcall ListCheckOutEntries(const CheckOutRecord* record, void* userData);
void __stdcall CompileEntryErrors(const CompileErrorRecord* record, void* userData);
void __stdcall LinkErrors(const LinkErrorRecord* record, void* userData);
void __stdcall ObjectQueryHierarchy(const HierarchyRecord* record, void* userData);
void __stdcall ObjectQueryReference(const ReferenceRecord* record, void* userData);

}  // extern "C"

#endif
