// Library and entry maintenance, and the read of one entry's information.
// Each operation is one ORCA call through the plain pattern (CallOrca): the
// guard, the type name turned into its code once, ORCA's arguments in ORCA's
// order, ORCA's result stored and returned. None of them reads or writes
// collection.
#include <string.h>

#include "entry_types.h"
#include "exports.h"
#include "session.h"

namespace {

// A host string that the bridge fills: its current length is the room, so a
// string the host forgot to pre-size is cut short rather than overrun.
void CopyToHostString(char* destination, const char* text) {
  if (!destination) return;
  CopyBounded(destination, strlen(destination), text);
}

// ORCA's answer copied into the host's record: both sizes, the comment, and
// the date and time from one conversion.
void FillInformation(EntryInformation* information, InformationRecord* record) {
  information->objectSize = record->objectSize;
  information->sourceSize = record->sourceSize;
  // The comment is at most 255 characters even if ORCA filled the whole area.
  record->comment[sizeof(record->comment) - 1] = '\0';
  CopyToHostString(information->commentText, record->comment);

  LocalStamp stamp = LocalStampOf(record->timeStamp);
  char dateForm[INFORMATION_DATE_MAX + 1];
  char timeForm[INFORMATION_TIME_MAX + 1];
  WriteInformationDate(dateForm, stamp);
  WriteInformationTime(timeForm, stamp);
  CopyToHostString(information->dateText, dateForm);
  CopyToHostString(information->timeText, timeForm);
}

}  // namespace

extern "C" {

int32_t __stdcall ORCA_LibraryCreate(BridgeSession* session, const char* library, const char* comment) {
  return CallOrca(session, [&](OrcaSession orca) { return OrcaLibraryCreate(orca, library, comment); });
}

int32_t __stdcall ORCA_LibraryDelete(BridgeSession* session, const char* library) {
  return CallOrca(session, [&](OrcaSession orca) { return OrcaLibraryDelete(orca, library); });
}

int32_t __stdcall ORCA_LibraryCommentModify(BridgeSession* session, const char* library, const char* comment) {
  return CallOrca(session, [&](OrcaSession orca) { return OrcaLibraryCommentModify(orca, library, comment); });
}

int32_t __stdcall ORCA_LibraryEntryCopy(BridgeSession* session, const char* source, const char* destination,
                                        const char* entry, const char* typeName) {
  return CallOrca(session, typeName, [&](OrcaSession orca, EntryType type) {
    return OrcaLibraryEntryCopy(orca, source, destination, entry, type);
  });
}

int32_t __stdcall ORCA_LibraryEntryMove(BridgeSession* session, const char* source, const char* destination,
                                        const char* entry, const char* typeName) {
  return CallOrca(session, typeName, [&](OrcaSession orca, EntryType type) {
    return OrcaLibraryEntryMove(orca, source, destination, entry, type);
  });
}

int32_t __stdcall ORCA_LibraryEntryDelete(BridgeSession* session, const char* library, const char* entry,
                                          const char* typeName) {
  return CallOrca(session, typeName,
                  [&](OrcaSession orca, EntryType type) { return OrcaLibraryEntryDelete(orca, library, entry, type); });
}

int32_t __stdcall ORCA_LibraryEntryExport(BridgeSession* session, const char* library, const char* entry,
                                          const char* typeName, char* buffer, int32_t size) {
  return CallOrca(session, typeName, [&](OrcaSession orca, EntryType type) {
    return OrcaLibraryEntryExport(orca, library, entry, type, buffer, size);
  });
}

int32_t __stdcall ORCA_LibraryEntryInformation(BridgeSession* session, const char* library, const char* entry,
                                               const char* typeName, EntryInformation* information) {
  InformationRecord record;
  memset(&record, 0, sizeof(record));
  int32_t result = CallOrca(session, typeName, [&](OrcaSession orca, EntryType type) {
    if (!information) return Refuse(session, MESSAGE_NO_INFORMATION);
    return OrcaLibraryEntryInformation(orca, library, entry, type, &record);
  });
  // A refusal, or any answer of ORCA's but 0, leaves the caller's record and
  // strings as they were.
  if (session->lastResult != 0) return result;
  FillInformation(information, &record);
  return 0;
}

// The check entries take the entry name first and the type after the user.
int32_t __stdcall ORCA_CheckOutEntry(BridgeSession* session, const char* source, const char* destination,
                                     const char* entry, const char* typeName, const char* user, int32_t flag) {
  return CallOrca(session, typeName, [&](OrcaSession orca, EntryType type) {
    return OrcaCheckOutEntry(orca, entry, source, destination, user, type, flag);
  });
}

int32_t __stdcall ORCA_CheckInEntry(BridgeSession* session, const char* source, const char* destination,
                                    const char* entry, const char* typeName, const char* user, int32_t flag) {
  return CallOrca(session, typeName, [&](OrcaSession orca, EntryType type) {
    return OrcaCheckInEntry(orca, entry, source, destination, user, type, flag);
  });
}

}  // extern "C"
