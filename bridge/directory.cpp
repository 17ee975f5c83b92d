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
constexpr CheckOutMode kCheckOutModes[] = {
    {'d', "Destination"},
    {'r', "Register"},
    {'s', "Source"},
};
constexpr const char kUnknownMode[] = "Unknown";

// The longest word a check-out line's mode field can hold.
constexpr size_t LongestModeWord() {
  size_t longest = ConstantLength(kUnknownMode);
  for (const CheckOutMode& known : kCheckOutModes) {
    if (ConstantLength(known.word) > longest) longest = ConstantLength(known.word);
  }
  return longest;
}
constexpr size_t kModeWordMax = LongestModeWord();

const char* CheckOutModeWord(char mode) {
  for (const CheckOutMode& known : kCheckOutModes) {
    if (known.mode == mode) return known.word;
  }
  return kUnknownMode;
}

// Each line's reserve besides its texts (collect.h).
// type TAB name TAB stamp TAB size TAB comment CR LF
const uint32_t kDirectoryFixed =
    ENTRY_TYPE_NAME_MAX + DIRECTORY_STAMP_MAX + DECIMAL_MAX + 4 * SEPARATOR_BYTES + LINE_END_BYTES + NUL_BYTES;
// entry TAB library TAB user TAB mode CR LF
const uint32_t kCheckOutFixed = kModeWordMax + 3 * SEPARATOR_BYTES + LINE_END_BYTES + NUL_BYTES;

}  // namespace

extern "C" {

// type TAB name TAB stamp TAB size TAB comment CR LF
void __stdcall LibraryDirectory(const DirectoryRecord* record, void* userData) {
  size_t nameLength = TextLength(record->name);
  size_t commentLength = AreaTextLength(record->comment, kCommentArea);
  CollectBuffer* buffer =
      CollectLineBegin(userData, static_cast<uint32_t>(kDirectoryFixed + nameLength + commentLength));
  if (!buffer) return;
  CollectBufferAppendTypeName(buffer, record->type);
  CollectBufferAppendBytes(buffer, "\t", 1);
  CollectBufferAppendBytes(buffer, record->name, nameLength);
  CollectBufferAppendBytes(buffer, "\t", 1);
  CollectBufferWritten(buffer, WriteDirectoryStamp(buffer->text + buffer->used, LocalStampOf(record->timeStamp)));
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
  CollectBuffer* buffer =
      CollectLineBegin(userData, static_cast<uint32_t>(kCheckOutFixed + entryLength + libraryLength + userLength));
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
    return OrcaListCheckOutEntries(session->sessionHandle, library, reinterpret_cast<OrcaCallback>(ListCheckOutEntries),
                                   buffer);
  });
}

// ORCA's directory entry fills the caller's comment string; the entries it
// hands over one by one are of no interest here.
void __stdcall LibraryCommentRetrieve(const void*, void*) {}

// Collects nothing: collection, and any text pending there, stays as it is.
int32_t __stdcall ORCA_LibraryCommentRetrieve(BridgeSession* session, const char* library, char* comment,
                                              int32_t commentSize) {
  return CallOrca(session, [&](OrcaSession orca) {
    return OrcaLibraryDirectory(orca, library, comment, commentSize, LibraryCommentRetrieve, 0);
  });
}

}  // extern "C"
