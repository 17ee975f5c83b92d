// An object's ancestors and the objects it refers to, and their collectors.
#include <stdint.h>

#include "collect.h"
#include "entry_types.h"
#include "exports.h"

namespace {

// Indexed by ORCA's reference kind.
constexpr const char* kReferenceKinds[] = {"Simple", "Open"};
const uint32_t kReferenceKindCount = sizeof(kReferenceKinds) / sizeof(kReferenceKinds[0]);
constexpr const char kUnknownKind[] = "Unknown";

const char* ReferenceKindWord(int32_t kind) {
  return static_cast<uint32_t>(kind) < kReferenceKindCount ? kReferenceKinds[kind] : kUnknownKind;
}

// The longest word a reference line's kind field can hold.
constexpr size_t kKindWordMax = LongestText(kReferenceKinds) > ConstantLength(kUnknownKind)
                                    ? LongestText(kReferenceKinds)
                                    : ConstantLength(kUnknownKind);

// Each line's reserve besides its texts (collect.h).
// ancestor CR LF
const uint32_t kHierarchyFixed = LINE_END_BYTES + NUL_BYTES;
// library TAB entry TAB type TAB kind CR LF
const uint32_t kReferenceFixed = ENTRY_TYPE_NAME_MAX + kKindWordMax + 3 * SEPARATOR_BYTES + LINE_END_BYTES + NUL_BYTES;

}  // namespace

extern "C" {

// ancestor CR LF
void __stdcall ObjectQueryHierarchy(const HierarchyRecord* record, void* userData) {
  size_t nameLength = TextLength(record->ancestorName);
  CollectBuffer* buffer = CollectLineBegin(userData, static_cast<uint32_t>(kHierarchyFixed + nameLength));
  if (!buffer) return;
  CollectBufferAppendBytes(buffer, record->ancestorName, nameLength);
  CollectBufferAppendBytes(buffer, "\r\n", 2);
}

// library TAB entry TAB type name TAB kind word CR LF
void __stdcall ObjectQueryReference(const ReferenceRecord* record, void* userData) {
  size_t libraryLength = TextLength(record->libraryName);
  size_t entryLength = TextLength(record->entryName);
  CollectBuffer* buffer =
      CollectLineBegin(userData, static_cast<uint32_t>(kReferenceFixed + libraryLength + entryLength));
  if (!buffer) return;
  CollectBufferAppendBytes(buffer, record->libraryName, libraryLength);
  CollectBufferAppendBytes(buffer, "\t", 1);
  CollectBufferAppendBytes(buffer, record->entryName, entryLength);
  CollectBufferAppendBytes(buffer, "\t", 1);
  CollectBufferAppendTypeName(buffer, record->type);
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
