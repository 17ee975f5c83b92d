// The caller's session record, the result codes, the bridge's own messages and
// the no-session guard that nearly every operation starts with.
#ifndef TARNWICK_SESSION_H
#define TARNWICK_SESSION_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <windows.h>

#include "entry_types.h"
#include "orca/orca.h"

struct CollectBuffer;

// Owned by the caller, passed by address as the first argument of every ORCA_
// operation. Six 32-bit fields; the host declares the same layout.
struct BridgeSession {
  char* errorText;            // the caller's message buffer (at least 52 bytes)
  OrcaSession sessionHandle;  // 0: no session open
  int32_t errorTextSize;      // size of the buffer at errorText
  int32_t lastResult;         // outcome of the last operation
  HMODULE libraryModule;      // reference to the ORCA library, 0: none
  CollectBuffer* collection;  // text waiting for ORCA_ReturnTheData, 0: none
};
static_assert(sizeof(BridgeSession) == 24, "BridgeSession is six 32-bit fields");
static_assert(offsetof(BridgeSession, errorText) == 0, "errorText");
static_assert(offsetof(BridgeSession, sessionHandle) == 4, "sessionHandle");
static_assert(offsetof(BridgeSession, errorTextSize) == 8, "errorTextSize");
static_assert(offsetof(BridgeSession, lastResult) == 12, "lastResult");
static_assert(offsetof(BridgeSession, libraryModule) == 16, "libraryModule");
static_assert(offsetof(BridgeSession, collection) == 20, "collection");

// lastResult: 0 success, BRIDGE_FAILED (orca/results.h) the bridge's own
// failure (message in errorText), anything else an ORCA entry's result,
// unchanged.
enum { BRIDGE_OK = 0 };

// The bridge's own messages; the texts are in session.cpp, in this order.
enum BridgeMessage {
  MESSAGE_NO_SESSION,
  MESSAGE_OPEN_FAILED,
  MESSAGE_LOAD_FAILED,
  MESSAGE_TOO_SHORT,
  MESSAGE_NOTHING_PENDING,
  MESSAGE_NO_MEMORY,
  MESSAGE_INCOMPLETE,
  MESSAGE_NO_TYPE_MEMORY,
  MESSAGE_NEGATIVE_COUNT,
  MESSAGE_NO_TYPE_LIST,
  MESSAGE_NO_INFORMATION,
  MESSAGE_COUNT
};

const char* BridgeMessageText(BridgeMessage message);

// lastResult = BRIDGE_FAILED and the message copied into errorText.
void BridgeFail(BridgeSession* session, BridgeMessage message);

// The no-session guard: lastResult = 0; with no session open, the no-session
// failure and false.
bool SessionGuard(BridgeSession* session);

// A refusal from inside a call of the plain or collecting pattern: the
// message, and BRIDGE_FAILED as the result the pattern stores.
int32_t Refuse(BridgeSession* session, BridgeMessage message);

// The plain pattern: the guard, then call(sessionHandle) makes the one ORCA
// call with ORCA's arguments in ORCA's order; its result is stored in
// lastResult and returned.
template <typename OrcaCall>
int32_t CallOrca(BridgeSession* session, OrcaCall call) {
  if (!SessionGuard(session)) return 0;
  session->lastResult = call(session->sessionHandle);
  return session->lastResult;
}

// The same for an operation that names an entry type: the name is converted
// once, after the guard, and call(sessionHandle, type) receives its code.
template <typename OrcaCall>
int32_t CallOrca(BridgeSession* session, const char* typeName, OrcaCall call) {
  return CallOrca(session, [&](OrcaSession orca) { return call(orca, EntryTypeFromName(typeName)); });
}

// Copies text with its NUL into a caller's string without writing past the
// room the caller gave: room characters plus the terminator. A null string
// gets nothing.
void CopyBounded(char* destination, size_t room, const char* text);

// Length of a text that may be absent: 0 for null.
inline size_t TextLength(const char* text) { return text ? strlen(text) : 0; }

#endif
