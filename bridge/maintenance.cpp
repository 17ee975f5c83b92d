// Library and entry maintenance, and the read of one entry's information.
// Each operation is one ORCA call: the guard, the type name turned into its
// code once, ORCA's arguments in ORCA's order, ORCA's result stored and
// returned. None of them reads or writes collection.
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

}  // namespace

extern "C" {

int32_t __stdcall ORCA_LibraryCreate(BridgeSession* session, const char* library, const char* comment) {
  if (!SessionGuard(session)) return 0;
  session->lastResult = OrcaLibraryCreate(session->sessionHandle, library, comment);
  return session->lastResult;
}

int32_t __stdcall ORCA_LibraryDelete(BridgeSession* session, const char* library) {
  if (!SessionGuard(session)) return 0;
  session->lastResult = OrcaLibraryDelete(session->sessionHandle, library);
  return session->lastResult;
}

int32_t __stdcall ORCA_LibraryCommentModify(BridgeSession* session, const char* library, const char* comment) {
  if (!SessionGuard(session)) return 0;
  session->lastResult = OrcaLibraryCommentModify(session->sessionHandle, library, comment);
  return session->lastResult;
}

int32_t __stdcall ORCA_LibraryEntryCopy(BridgeSession* session, const char* source, const char* destination,
                                        const char* entry, const char* typeName) {
  if (!SessionGuard(session)) return 0;
  EntryType type = EntryTypeFromName(typeName);
  session->lastResult = OrcaLibraryEntryCopy(session->sessionHandle, source, destination, entry, type);
  return session->lastResult;
}

int32_t __stdcall ORCA_LibraryEntryMove(BridgeSession* session, const char* source, const char* destination,
                                        const char* entry, const char* typeName) {
  if (!SessionGuard(session)) return 0;
  EntryType type = EntryTypeFromName(typeName);
  session->lastResult = OrcaLibraryEntryMove(session->sessionHandle, source, destination, entry, type);
  return session->lastResult;
}

int32_t __stdcall ORCA_LibraryEntryDelete(BridgeSession* session, const char* library, const char* entry,
                                          const char* typeName) {
  if (!SessionGuard(session)) return 0;
  EntryType type = EntryTypeFromName(typeName);
  session->lastResult = OrcaLibraryEntryDelete(session->sessionHandle, library, entry, type);
  return session->lastResult;
}

int32_t __stdcall ORCA_LibraryEntryExport(BridgeSession* session, const char* library, const char* entry,
                                          const char* typeName, char* buffer, int32_t size) {
  if (!SessionGuard(session)) return 0;
  EntryType type = EntryTypeFromName(typeName);
  session->lastResult = OrcaLibraryEntryExport(session->sessionHandle, library, entry, type, buffer, size);
  return session->lastResult;
}

int32_t __stdcall ORCA_LibraryEntryInformation(BridgeSession* session, const char* library, const char* entry,
                                               const char* typeName, EntryInformation* information) {
  if (!SessionGuard(session)) return 0;
  EntryType type = EntryTypeFromName(typeName);
  InformationRecord record;
  memset(&record, 0, sizeof(record));
  session->lastResult = OrcaLibraryEntryInformation(session->sessionHandle, library, entry, type, &record);
  // Any answer but 0 leaves the caller's record and strings as they were.
  if (session->lastResult != 0) return session->lastResult;

  information->objectSize = record.objectSize;
  information->sourceSize = record.sourceSize;
  // The comment is at most 255 characters even if ORCA filled the whole area.
  record.comment[sizeof(record.comment) - 1] = '\0';
  CopyToHostString(information->commentText, record.comment);

  // Date and time from one conversion.
  LocalStamp stamp = LocalStampOf(record.timeStamp);
  char dateForm[INFORMATION_DATE_MAX + 1];
  char timeForm[INFORMATION_TIME_MAX + 1];
  WriteInformationDate(dateForm, stamp);
  WriteInformationTime(timeForm, stamp);
  CopyToHostString(information->dateText, dateForm);
  CopyToHostString(information->timeText, timeForm);
  return 0;
}

// The check entries take the entry name first and the type after the user.
int32_t __stdcall ORCA_CheckOutEntry(BridgeSession* session, const char* source, const char* destination,
                                     const char* entry, const char* typeName, const char* user, int32_t flag) {
  if (!SessionGuard(session)) return 0;
  EntryType type = EntryTypeFromName(typeName);
  session->lastResult = OrcaCheckOutEntry(session->sessionHandle, entry, source, destination, user, type, flag);
  return session->lastResult;
}

int32_t __stdcall ORCA_CheckInEntry(BridgeSession* session, const char* source, const char* destination,
                                    const char* entry, const char* typeName, const char* user, int32_t flag) {
  if (!SessionGuard(session)) return 0;
  EntryType type = EntryTypeFromName(typeName);
  session->lastResult = OrcaCheckInEntry(session->sessionHandle, entry, source, destination, user, type, flag);
  return session->lastResult;
}

}  // extern "C"
