// Library directory, check-out listing, and the library comment read.
#include <string.h>

#include "collect.h"
#include "entry_types.h"
#include "exports.h"

namespace {

// Length of a text held in a fixed area, never reading past the area.
size_t AreaTextLength(const char* area, size_t areaSize) {
  const void* end = memchr(area, '\0', areaSize);
  return end ? static_cast<size_t>(static_cast<const char*>(end) - area) : areaSize;
}

const size_t kCommentArea = sizeof(DirectoryRecord::comment);

// The check-out modes, compared exactly (lower case only).
struct CheckOutMode {
  char mode;
  const char* word;
};
const CheckOutMode kCheckOutModes[] = {
    {'d', "Destination"},
    {'r', "Register"},
    {'s', "Source"},
};

const char* CheckOutModeWord(char mode) {
  for (const CheckOutMode& known : kCheckOutModes) {
    if (known.mode == mode) return known.word;
  }
  return "Unknown";
}

}  // namespace

extern "C" {

// type TAB name TAB stamp TAB size TAB comment CR LF
void __stdcall LibraryDirectory(const DirectoryRecord* record, void* userData) {
  size_t nameLength = TextLength(record->name);
  size_t commentLength = AreaTextLength(record->comment, kCommentArea);
  // 11 for the type name, 4 TABs, 19 for the stamp, 11 for the size, CR LF, NUL.
  CollectBuffer* buffer = CollectLineBegin(userData, static_cast<uint32_t>(48 + nameLength + commentLength));
  if (!buffer) return;
  buffer->used += static_cast<uint32_t>(EntryTypeName(record->type, buffer->text + buffer->used));
  CollectBufferAppendBytes(buffer, "\t", 1);
  CollectBufferAppendBytes(buffer, record->name, nameLength);
  CollectBufferAppendBytes(buffer, "\t", 1);
  char* stampEnd = WriteDirectoryStamp(buffer->text + buffer->used, LocalStampOf(record->timeStamp));
  buffer->used = static_cast<uint32_t>(stampEnd - buffer->text);
  CollectBufferAppendBytes(buffer, "\t", 1);
  CollectBufferAppendDecimal(buffer, record->size);
  CollectBufferAppendBytes(buffer, "\t", 1);
  CollectBufferAppendBytes(buffer, record->comment, commentLength);
  CollectBufferAppendBytes(buffer, "\r\n", 2);
}

int32_t __stdcall ORCA_LibraryDirectory(BridgeSession* session, const char* library, char* comment,
                                        int32_t commentSize) {
  return Collect(session, [&](CollectBuffer* buffer) {
    return OrcaLibraryDirectory(session->sessionHandle, library, comment, commentSize,
                                reinterpret_cast<OrcaCallback>(LibraryDirectory), buffer);
  });
}

// entry TAB library TAB user TAB mode word CR LF
void __stdcall ListCheckOutEntries(const CheckOutRecord* record, void* userData) {
  size_t entryLength = TextLength(record->entryName);
  size_t libraryLength = TextLength(record->libraryName);
  size_t userLength = TextLength(record->userId);
  // 3 TABs, a mode word of at most 11, CR LF and the NUL fit in 19.
  CollectBuffer* buffer =
      CollectLineBegin(userData, static_cast<uint32_t>(19 + entryLength + libraryLength + userLength));
  if (!buffer) return;
  CollectBufferAppendBytes(buffer, record->entryName, entryLength);
  CollectBufferAppendBytes(buffer, "\t", 1);
  CollectBufferAppendBytes(buffer, record->libraryName, libraryLength);
  CollectBufferAppendBytes(buffer, "\t", 1);
  CollectBufferAppendBytes(buffer, record->userId, userLength);
  CollectBufferAppendBytes(buffer, "\t", 1);
  CollectBufferAppend(buffer, CheckOutModeWord(record->mode));
  CollectBufferAppendBytes(buffer, "\r\n", 2);
}

int32_t __stdcall ORCA_ListCheckOutEntries(BridgeSession* session, const char* library) {
  return Collect(session, [&](CollectBuffer* buffer) {
    return OrcaListCheckOutEntries(session->sessionHandle, library,
                                   reinterpret_cast<OrcaCallback>(ListCheckOutEntries), buffer);
  });
}

// ORCA's directory entry fills the caller's comment string; the entries it
// hands over one by one are of no interest here.
void __stdcall LibraryCommentRetrieve(const void*, void*) {}

// Collects nothing: collection, and any text pending there, stays as it is.
int32_t __stdcall ORCA_LibraryCommentRetrieve(BridgeSession* session, const char* library, char* comment,
                                              int32_t commentSize) {
  if (!SessionGuard(session)) return 0;
  session->lastResult =
      OrcaLibraryDirectory(session->sessionHandle, library, comment, commentSize, LibraryCommentRetrieve, 0);
  return session->lastResult;
}

}  // extern "C"
