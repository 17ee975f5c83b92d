// Import and compile, regenerate, the executable and dynamic library builds,
// and the collectors for compiler and linker messages.
#include <stdint.h>

#include "collect.h"
#include "entry_types.h"
#include "exports.h"

namespace {

// What ORCA takes in place of the host's array of type names: one code per
// entry and 8 zero bytes behind them, in a fixed zero-filled block that lives
// only while ORCA runs.
struct TypeCodeArray {
  EntryType* codes;
  HGLOBAL memory;
};

// Obtains the block and converts the names in order. False when the block
// cannot be had, a size beyond 32 bits included; no name is then read.
bool TypeCodeArrayBuild(TypeCodeArray* array, const char* const* typeNames, int32_t count) {
  uint64_t size = static_cast<uint64_t>(count) * sizeof(EntryType) + 8;
  if (size > static_cast<SIZE_T>(-1)) return false;
  array->codes = static_cast<EntryType*>(ObtainBlock(static_cast<SIZE_T>(size), &array->memory));
  if (!array->codes) return false;
  for (int32_t i = 0; i < count; ++i) array->codes[i] = EntryTypeFromName(typeNames[i]);
  return true;
}

OrcaCallback CompileCollector() { return reinterpret_cast<OrcaCallback>(CompileEntryErrors); }

// Each line's reserve besides its texts (collect.h).
// level TAB number TAB text TAB column TAB line CR LF
const uint32_t kCompileErrorFixed = 3 * DECIMAL_MAX + 4 * SEPARATOR_BYTES + LINE_END_BYTES + NUL_BYTES;
// text CR LF
const uint32_t kLinkErrorFixed = LINE_END_BYTES + NUL_BYTES;

}  // namespace

extern "C" {

// level TAB number TAB text TAB column TAB line CR LF
void __stdcall CompileEntryErrors(const CompileErrorRecord* record, void* userData) {
  size_t numberLength = TextLength(record->messageNumber);
  size_t textLength = TextLength(record->messageText);
  CollectBuffer* buffer =
      CollectLineBegin(userData, static_cast<uint32_t>(kCompileErrorFixed + numberLength + textLength));
  if (!buffer) return;
  CollectBufferAppendDecimal(buffer, record->level);
  CollectBufferAppendBytes(buffer, "\t", 1);
  CollectBufferAppendBytes(buffer, record->messageNumber, numberLength);
  CollectBufferAppendBytes(buffer, "\t", 1);
  CollectBufferAppendBytes(buffer, record->messageText, textLength);
  CollectBufferAppendBytes(buffer, "\t", 1);
  CollectBufferAppendDecimal(buffer, record->column);
  CollectBufferAppendBytes(buffer, "\t", 1);
  CollectBufferAppendDecimal(buffer, record->line);
  CollectBufferAppendBytes(buffer, "\r\n", 2);
}

// text CR LF
void __stdcall LinkErrors(const LinkErrorRecord* record, void* userData) {
  size_t textLength = TextLength(record->messageText);
  CollectBuffer* buffer = CollectLineBegin(userData, static_cast<uint32_t>(kLinkErrorFixed + textLength));
  if (!buffer) return;
  CollectBufferAppendBytes(buffer, record->messageText, textLength);
  CollectBufferAppendBytes(buffer, "\r\n", 2);
}

int32_t __stdcall ORCA_CompileEntryImport(BridgeSession* session, const char* library, const char* entry,
                                          const char* typeName, const char* comment, const char* source,
                                          int32_t sourceLength) {
  return Collect(session, [&](CollectBuffer* buffer) {
    return OrcaCompileEntryImport(session->sessionHandle, library, entry, EntryTypeFromName(typeName), comment, source,
                                  sourceLength, CompileCollector(), buffer);
  });
}

int32_t __stdcall ORCA_CompileEntryImportList(BridgeSession* session, const char** libraries, const char** entries,
                                              const char** typeNames, const char** comments, const char** sources,
                                              const int32_t* lengths, int32_t count) {
  // No list of type names to convert: refused before a buffer is made, so a
  // pending text stays pending.
  if (count > 0 && !typeNames) {
    if (SessionGuard(session)) BridgeFail(session, MESSAGE_NO_TYPE_LIST);
    return 0;
  }
  return Collect(session, [&](CollectBuffer* buffer) {
    // The host passes 0 or more; a negative count is refused before any array is read.
    if (count < 0) return Refuse(session, MESSAGE_NEGATIVE_COUNT);
    TypeCodeArray types;
    if (!TypeCodeArrayBuild(&types, typeNames, count)) return Refuse(session, MESSAGE_NO_TYPE_MEMORY);
    int32_t result = OrcaCompileEntryImportList(session->sessionHandle, libraries, entries, types.codes, comments,
                                                sources, lengths, count, CompileCollector(), buffer);
    GlobalFree(types.memory);
    return result;
  });
}

int32_t __stdcall ORCA_CompileEntryRegenerate(BridgeSession* session, const char* library, const char* entry,
                                              const char* typeName) {
  return Collect(session, [&](CollectBuffer* buffer) {
    return OrcaCompileEntryRegenerate(session->sessionHandle, library, entry, EntryTypeFromName(typeName),
                                      CompileCollector(), buffer);
  });
}

// ORCA takes the collector and the buffer right after the three file names.
int32_t __stdcall ORCA_ExecutableCreate(BridgeSession* session, const char* executable, const char* icon,
                                        const char* resource, const int32_t* flags, int32_t flagCount,
                                        int32_t options) {
  return Collect(session, [&](CollectBuffer* buffer) {
    return OrcaExecutableCreate(session->sessionHandle, executable, icon, resource,
                                reinterpret_cast<OrcaCallback>(LinkErrors), buffer, flags, flagCount, options);
  });
}

// A plain call: no messages are collected and a pending text stays pending.
int32_t __stdcall ORCA_DynamicLibraryCreate(BridgeSession* session, const char* library, const char* resource,
                                            int32_t options) {
  return CallOrca(session,
                  [&](OrcaSession orca) { return OrcaDynamicLibraryCreate(orca, library, resource, options); });
}

}  // extern "C"
