// The session operations and the pieces every operation shares.
#include "session.h"

#include <string.h>

#include "exports.h"
#include "load_check.h"

namespace {

// Each at most 51 characters, so it fits a 52-byte errorText with its NUL.
// clang-format off
const char* const kMessages[MESSAGE_COUNT] = {
    "A session has not yet been established.",
    "OpenSession failed.",
    "The ORCA library pborc70.dll cannot be loaded.",
    "The buffer is too short to contain all of the data.",
    "No collected data is waiting to be returned.",
    "Not enough memory to collect the data.",
    "Out of memory: the collected data is incomplete.",
    "Not enough memory for the list of entry types.",
    "The number of entries must not be negative.",
    "The list of entry types is missing.",
    "The entry information record is missing.",
};
// clang-format on

// A reference to the ORCA library, loaded by name; null when it cannot be
// loaded or is not ORCA 7's (load_check.cpp), which is then released before
// anything in it is called, so that no delayed import is ever bound to it.
HMODULE LoadOrcaLibrary() {
  HMODULE library = LoadLibraryA(ORCA_LIBRARY_NAME);
  if (library && !OrcaLibraryMatches(library)) {
    FreeLibrary(library);
    library = 0;
  }
  return library;
}

}  // namespace

const char* BridgeMessageText(BridgeMessage message) { return kMessages[message]; }

void CopyBounded(char* destination, size_t room, const char* text) {
  if (!destination) return;
  size_t n = strlen(text);
  if (n > room) n = room;
  memcpy(destination, text, n);
  destination[n] = '\0';
}

void BridgeFail(BridgeSession* session, BridgeMessage message) {
  session->lastResult = BRIDGE_FAILED;
  const char* text = kMessages[message];
  // A caller that states a smaller buffer gets what fits, NUL-terminated;
  // one that states none (0 or negative) gets the whole message.
  size_t room = strlen(text);
  if (session->errorTextSize > 0 && static_cast<size_t>(session->errorTextSize) <= room) {
    room = static_cast<size_t>(session->errorTextSize) - 1;
  }
  CopyBounded(session->errorText, room, text);
}

int32_t Refuse(BridgeSession* session, BridgeMessage message) {
  BridgeFail(session, message);
  return BRIDGE_FAILED;
}

bool SessionGuard(BridgeSession* session) {
  session->lastResult = BRIDGE_OK;
  if (session->sessionHandle) return true;
  BridgeFail(session, MESSAGE_NO_SESSION);
  return false;
}

extern "C" {

OrcaSession __stdcall ORCA_SessionOpen(BridgeSession* session) {
  session->lastResult = BRIDGE_OK;
  session->libraryModule = LoadOrcaLibrary();
  if (!session->libraryModule) {
    BridgeFail(session, MESSAGE_LOAD_FAILED);
    return 0;
  }
  // The delayed imports stay bound to this module for the life of the
  // process, so it is pinned there: a host that closes a session twice through
  // a stale copy of its record releases one reference too many, and must not
  // unload the code those imports point into. Pinned only once checked, so a
  // library refused above is gone again.
  HMODULE pinned;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, ORCA_LIBRARY_NAME, &pinned);
  session->sessionHandle = OrcaSessionOpen();
  if (!session->sessionHandle) {
    BridgeFail(session, MESSAGE_OPEN_FAILED);
    return 0;
  }
  return session->sessionHandle;
}

BOOL __stdcall ORCA_SessionClose(BridgeSession* session) {
  if (!SessionGuard(session)) return 0;
  OrcaSessionClose(session->sessionHandle);
  session->sessionHandle = 0;
  BOOL released = FreeLibrary(session->libraryModule);
  session->libraryModule = 0;
  return released;
}

int32_t __stdcall ORCA_SessionGetError(BridgeSession* session) {
  // Called whatever the record holds. Where the ORCA library cannot be loaded
  // at all, or is not ORCA 7's, the delayed import would fault in the host's
  // process; say so instead. The reference taken here only checks and is given
  // back at once.
  HMODULE orca = LoadOrcaLibrary();
  if (!orca) {
    int32_t kept = session->lastResult;
    BridgeFail(session, MESSAGE_LOAD_FAILED);
    session->lastResult = kept;
    return BRIDGE_FAILED;
  }
  int32_t result = OrcaSessionGetError(session->sessionHandle, session->errorText, session->errorTextSize);
  FreeLibrary(orca);
  return result;
}

int32_t __stdcall ORCA_SessionSetLibraryList(BridgeSession* session, const char** names, int32_t count) {
  return CallOrca(session, [&](OrcaSession orca) { return OrcaSessionSetLibraryList(orca, names, count); });
}

int32_t __stdcall ORCA_SessionSetCurrentAppl(BridgeSession* session, const char* library, const char* application) {
  return CallOrca(session, [&](OrcaSession orca) {
    // Two empty texts mean "no application": ORCA receives two null addresses.
    if (TextLength(library) == 0 && TextLength(application) == 0) return OrcaSessionSetCurrentAppl(orca, 0, 0);
    return OrcaSessionSetCurrentAppl(orca, library, application);
  });
}

}  // extern "C"
