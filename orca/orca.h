// ORCA 7's interface as the bridge calls it: the entries, bound by ordinal
// alone (bridge/pborc70.def, orca/entries.h) and reached through a
// delay-loaded import, so tarnwick.dll loads even where pborc70.dll is
// missing; the records they hand over (records.h), their result codes
// (results.h) and the entry types (entry_types.h). The entries are declared
// without dllimport on purpose: binutils leaves the delay IAT entry of a
// dllimport declaration zero. 32-bit Windows; no windows.h.
#ifndef ORCA_ORCA_H
#define ORCA_ORCA_H

#include <stddef.h>
#include <stdint.h>

#include "orca/entries.h"
#include "orca/entry_types.h"
#include "orca/records.h"
#include "orca/results.h"

typedef void* OrcaSession;

// Every callback: the address of ORCA's record for one item, and the user data
// that the bridge gave to the entry.
typedef void(__stdcall* OrcaCallback)(const void* record, void* userData);

extern "C" {
OrcaSession __stdcall OrcaSessionOpen(void);                                                               // 2
void __stdcall OrcaSessionClose(OrcaSession s);                                                            // 3
int32_t __stdcall OrcaSessionGetError(OrcaSession s, char* buffer, int32_t size);                          // 4
int32_t __stdcall OrcaSessionSetLibraryList(OrcaSession s, const char** names, int32_t count);             // 5
int32_t __stdcall OrcaSessionSetCurrentAppl(OrcaSession s, const char* library, const char* application);  // 6
int32_t __stdcall OrcaLibraryCommentModify(OrcaSession s, const char* library, const char* comment);       // 7
int32_t __stdcall OrcaLibraryCreate(OrcaSession s, const char* library, const char* comment);              // 8
int32_t __stdcall OrcaLibraryDelete(OrcaSession s, const char* library);                                   // 9
int32_t __stdcall OrcaLibraryDirectory(OrcaSession s, const char* library, char* comment, int32_t commentSize,
                                       OrcaCallback callback, void* userData);  // 10
int32_t __stdcall OrcaLibraryEntryCopy(OrcaSession s, const char* source, const char* destination, const char* entry,
                                       EntryType type);                                                           // 12
int32_t __stdcall OrcaLibraryEntryDelete(OrcaSession s, const char* library, const char* entry, EntryType type);  // 13
int32_t __stdcall OrcaLibraryEntryMove(OrcaSession s, const char* source, const char* destination, const char* entry,
                                       EntryType type);  // 14
int32_t __stdcall OrcaLibraryEntryExport(OrcaSession s, const char* library, const char* entry, EntryType type,
                                         char* buffer, int32_t size);  // 15
int32_t __stdcall OrcaLibraryEntryInformation(OrcaSession s, const char* library, const char* entry, EntryType type,
                                              void* information);  // 16
int32_t __stdcall OrcaCompileEntryImport(OrcaSession s, const char* library, const char* entry, EntryType type,
                                         const char* comment, const char* source, int32_t sourceLength,
                                         OrcaCallback callback, void* userData);  // 17
int32_t __stdcall OrcaCompileEntryImportList(OrcaSession s, const char** libraries, const char** entries,
                                             const EntryType* types, const char** comments, const char** sources,
                                             const int32_t* lengths, int32_t count, OrcaCallback callback,
                                             void* userData);  // 18
int32_t __stdcall OrcaCompileEntryRegenerate(OrcaSession s, const char* library, const char* entry, EntryType type,
                                             OrcaCallback callback, void* userData);  // 19
int32_t __stdcall OrcaObjectQueryHierarchy(OrcaSession s, const char* library, const char* entry, EntryType type,
                                           OrcaCallback callback, void* userData);  // 20
int32_t __stdcall OrcaObjectQueryReference(OrcaSession s, const char* library, const char* entry, EntryType type,
                                           OrcaCallback callback, void* userData);  // 21
int32_t __stdcall OrcaExecutableCreate(OrcaSession s, const char* executable, const char* icon, const char* resource,
                                       OrcaCallback callback, void* userData, const int32_t* flags, int32_t flagCount,
                                       int32_t options);  // 22
int32_t __stdcall OrcaDynamicLibraryCreate(OrcaSession s, const char* library, const char* resource,
                                           int32_t options);  // 23
int32_t __stdcall OrcaCheckOutEntry(OrcaSession s, const char* entry, const char* source, const char* destination,
                                    const char* user, EntryType type, int32_t flag);  // 24
int32_t __stdcall OrcaCheckInEntry(OrcaSession s, const char* entry, const char* source, const char* destination,
                                   const char* user, EntryType type, int32_t flag);  // 25
int32_t __stdcall OrcaListCheckOutEntries(OrcaSession s, const char* library, OrcaCallback callback,
                                          void* userData);  // 26
}

// The file name under which the ORCA library is loaded.
#define ORCA_LIBRARY_NAME "pborc70.dll"

#endif
