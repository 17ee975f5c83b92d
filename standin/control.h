// The control side of our pborc70.dll test double. Tests load the stand-in by
// name (the same module the bridge binds to) and script it through these
// exports: what each entry returns, which records it hands to the callback,
// what it writes into the caller's buffers; and they read back every call with
// its raw arguments.
#ifndef STANDIN_CONTROL_H
#define STANDIN_CONTROL_H

#include <stdint.h>

#include "orca/entries.h"  // the entries' ordinals

enum { STANDIN_MAX_ARGS = 10 };

// The session handle SessionOpen returns unless a test scripts another.
#define STANDIN_DEFAULT_SESSION 0x5E55104Eu

// Runs during an entry, after the scripted buffer writes and records, with the
// entry's raw arguments (session first); its value becomes the entry's result.
typedef int32_t(__stdcall* StandinHook)(int ordinal, const uint32_t* args, void* context);

// The record a test reads back for one call.
struct StandinCall {
  int32_t ordinal;
  int32_t argCount;
  uint32_t args[STANDIN_MAX_ARGS];
};

// Function types of the control exports, for GetProcAddress.
typedef void(__stdcall* StandinResetFn)(void);                                 // Standin_Reset
typedef void(__stdcall* StandinSetResultFn)(int ordinal, int32_t result);      // Standin_SetResult
typedef void(__stdcall* StandinAddRecordFn)(int ordinal, const void* record);  // Standin_AddRecord
typedef void(__stdcall* StandinSetTextFn)(int ordinal, const char* text);      // Standin_SetText
typedef void(__stdcall* StandinSetInformationFn)(const void* record);          // Standin_SetInformation (268 bytes)
typedef void(__stdcall* StandinSetHookFn)(int ordinal, StandinHook hook, void* context);  // Standin_SetHook
typedef int32_t(__stdcall* StandinCallCountFn)(int ordinal);                              // Standin_CallCount (0: all)
typedef int32_t(__stdcall* StandinGetCallFn)(int ordinal, int32_t index, StandinCall* call);  // Standin_GetCall
// Standin_FileBytes: the bytes the sample store has read from and written to
// library and build files since the stand-in was loaded.
typedef uint32_t(__stdcall* StandinFileBytesFn)(void);
// Standin_LibraryReads: how many times since then the sample store has read
// a library file whole (a kept copy that still stands for the file is no read).
typedef uint32_t(__stdcall* StandinLibraryReadsFn)(void);

#endif
