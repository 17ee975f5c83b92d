// An object's ancestors and the objects it refers to, and their collectors.
#include <stdint.h>

#include "collect.h"
#include "entry_types.h"
#include "exports.h"

namespace {

// Indexed by ORCA's reference kind.
const char* const kReferenceKinds[] = {"Simple", "Open"};
const uint32_t kReferenceKindCount = sizeof(kReferenceKinds) / sizeof(kReferenceKinds[0]);

const char* ReferenceKindWord(int32_t kind) {
  return static_cast<uint32_t>(kind) < kReferenceKindCount ? kReferenceKinds[kind] : "Unknown";
}

}  // namespace

extern "C" {

// ancestor CR LF
void __stdcall ObjectQueryHierarchy(const HierarchyRecord* record, void* userData) {
  size_t nameLength = TextLength(record->ancestorName);
  CollectBuffer* buffer = CollectLineBegin(userData, static_cast<uint32_t>(nameLength + 3));
  if (!buffer) return;
  CollectBufferAppendBytes(buffer, record->ancestorName, nameLength);
  CollectBufferAppendBytes(buffer, "\r\n", 2);
}

// library TAB entry TAB type name TAB kind word CR LF
void __stdcall ObjectQueryReference(const ReferenceRecord* record, void* userData) {
  size_t libraryLength = TextLength(record->libraryName);
  size_t entryLength = TextLength(record->entryName);
  // 3 TABs, an 11-character type name, a 7-character kind word, CR LF and the NUL, with room to spare.
  CollectBuffer* buffer = CollectLineBegin(userData, static_cast<uint32_t>(37 + libraryLength + entryLength));
  if (!buffer) return;
  CollectBufferAppendBytes(buffer, record->libraryName, libraryLength);
  CollectBufferAppendBytes(buffer, "\t", 1);
  CollectBufferAppendBytes(buffer, record->entryName, entryLength);
  CollectBufferAppendBytes(buffer, "\t", 1);
  buffer->used += static_cast<uint32_t>(EntryTypeName(record->type, buffer->text + buffer->used));
  CollectBufferAppendBytes(buffer, "\t", 1);
  CollectBufferAppend(buffer, ReferenceKindWord(record->kind));
  CollectBufferAppendBytes(buffer, "\r\n", 2);
}

int32_t __stdcall ORCA_ObjectQueryHierarchy(BridgeSession* session, const char* library, const char* entry,
                                            const char* typeName) {
  return Collect(session, [&](CollectBuffer* buffer) {
    return OrcaObjectQueryHierarchy(session->sessionHandle, library, entry, EntryTypeFromName(typeName),
                                    reinterpret_cast<OrcaCallback>(ObjectQueryHierarchy), buffer);
  });
}

int32_t __stdcall ORCA_ObjectQueryReference(BridgeSession* session, const char* library, const char* entry,
                                            const char* typeName) {
  return Collect(session, [&](CollectBuffer* buffer) {
    return OrcaObjectQueryReference(session->sessionHandle, library, entry, EntryTypeFromName(typeName),
                                    reinterpret_cast<OrcaCallback>(ObjectQueryReference), buffer);
  });
}

}  // extern "C"
