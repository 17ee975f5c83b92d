// Opening and closing ORCA sessions, the library list, the current
// application, ORCA's error text, and the no-session guard.
#include "host.h"

namespace {

class SessionTest : public BridgeTest {};

TEST_F(SessionTest, OpenLoadsOrcaAndStoresTheSession) {
  EXPECT_EQ(Bridge<uint32_t>("ORCA_SessionOpen"), STANDIN_DEFAULT_SESSION);
  EXPECT_EQ(session.sessionHandle, STANDIN_DEFAULT_SESSION);
  EXPECT_EQ(session.libraryModule, Addr(orca.module)) << "the module handle of pborc70.dll";
  EXPECT_EQ(session.lastResult, 0);
  EXPECT_EQ(orca.CallCount(ORD_SESSION_OPEN), 1);
}

TEST_F(SessionTest, OrcaRefusingASessionKeepsTheLibraryReference) {
  orca.SetResult(ORD_SESSION_OPEN, 0);
  EXPECT_EQ(Bridge<uint32_t>("ORCA_SessionOpen"), 0u);
  EXPECT_EQ(session.lastResult, BRIDGE_FAILED);
  EXPECT_EQ(0, memcmp(errorText, "OpenSession failed.", 20));
  EXPECT_EQ(session.sessionHandle, 0u);
  EXPECT_NE(session.libraryModule, 0u);

  // With no session the close is refused, so nothing releases the reference.
  EXPECT_EQ(Bridge("ORCA_SessionClose"), 0);
  EXPECT_EQ(session.lastResult, BRIDGE_FAILED);
  EXPECT_EQ(ErrorText(), NO_SESSION_TEXT);
  EXPECT_NE(session.libraryModule, 0u);
  EXPECT_EQ(orca.CallCount(ORD_SESSION_CLOSE), 0);
}

TEST_F(SessionTest, OpenTwiceOverwritesTheFirstSession) {
  Open();
  orca.SetResult(ORD_SESSION_OPEN, 0x2222);
  EXPECT_EQ(Bridge<uint32_t>("ORCA_SessionOpen"), 0x2222u);
  EXPECT_EQ(session.sessionHandle, 0x2222u);
  EXPECT_EQ(orca.CallCount(ORD_SESSION_CLOSE), 0) << "the first session is not closed";
}

TEST_F(SessionTest, CloseClosesTheSessionAndReleasesTheLibrary) {
  Open();
  orca.SetResult(ORD_SESSION_CLOSE, 77);  // what ORCA's close says is not examined
  session.collection = 0x1234;            // a pending text is neither released nor detached
  EXPECT_NE(Bridge("ORCA_SessionClose"), 0);
  EXPECT_EQ(session.lastResult, 0);
  EXPECT_EQ(session.sessionHandle, 0u);
  EXPECT_EQ(session.libraryModule, 0u);
  EXPECT_EQ(session.collection, 0x1234u);
  StandinCall close = orca.Call(ORD_SESSION_CLOSE);
  ASSERT_EQ(close.argCount, 1);
  EXPECT_EQ(close.args[0], STANDIN_DEFAULT_SESSION);

  session.collection = 0;
  EXPECT_EQ(Bridge("ORCA_SessionClose"), 0) << "a second close is refused";
  EXPECT_EQ(session.lastResult, BRIDGE_FAILED);
  EXPECT_EQ(orca.CallCount(ORD_SESSION_CLOSE), 1);
}

TEST_F(SessionTest, SetLibraryListPassesArrayAndCountUnchanged) {
  Open();
  const char* names[] = {"app.pbl", "lib.pbl"};
  orca.SetResult(ORD_SESSION_SET_LIBRARY_LIST, -3);
  EXPECT_EQ(Bridge("ORCA_SessionSetLibraryList", names, 2), -3);
  EXPECT_EQ(session.lastResult, -3);
  StandinCall call = orca.Call(ORD_SESSION_SET_LIBRARY_LIST);
  ASSERT_EQ(call.argCount, 3);
  EXPECT_EQ(call.args[0], STANDIN_DEFAULT_SESSION);
  EXPECT_EQ(call.args[1], Addr(names));
  EXPECT_EQ(call.args[2], 2u);
}

TEST_F(SessionTest, SetCurrentApplPassesNullsOnlyWhenBothTextsAreEmpty) {
  Open();
  const char* empty = "";
  const char* lib = "app.pbl";
  const char* app = "demo";
  struct Case {
    const char* library;
    const char* application;
    uint32_t expectLibrary;
    uint32_t expectApplication;
  } cases[] = {
      {empty, empty, 0, 0},
      {lib, app, Addr(lib), Addr(app)},
      {empty, app, Addr(empty), Addr(app)},
      {lib, empty, Addr(lib), Addr(empty)},
  };
  orca.SetResult(ORD_SESSION_SET_CURRENT_APPL, 5);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Bridge("ORCA_SessionSetCurrentAppl", cases[i].library, cases[i].application), 5);
    StandinCall call = orca.Call(ORD_SESSION_SET_CURRENT_APPL, i);
    ASSERT_EQ(call.argCount, 3);
    EXPECT_EQ(call.args[1], cases[i].expectLibrary) << "case " << i;
    EXPECT_EQ(call.args[2], cases[i].expectApplication) << "case " << i;
  }
  EXPECT_EQ(session.lastResult, 5);
}

TEST_F(SessionTest, GetErrorFetchesOrcasTextAndKeepsLastResult) {
  Open();
  orca.SetText(ORD_SESSION_GET_ERROR, "Library not found");
  orca.SetResult(ORD_SESSION_GET_ERROR, 42);
  session.lastResult = -7;
  EXPECT_EQ(Bridge("ORCA_SessionGetError"), 42);
  EXPECT_EQ(session.lastResult, -7);
  EXPECT_EQ(ErrorText(), "Library not found");
  StandinCall call = orca.Call(ORD_SESSION_GET_ERROR);
  ASSERT_EQ(call.argCount, 3);
  EXPECT_EQ(call.args[0], STANDIN_DEFAULT_SESSION);
  EXPECT_EQ(call.args[1], Addr(errorText));
  EXPECT_EQ(call.args[2], sizeof(errorText));
}

TEST_F(SessionTest, GetErrorWithoutASessionStillAsksOrca) {
  EXPECT_EQ(Bridge("ORCA_SessionClose"), 0);
  EXPECT_EQ(session.lastResult, BRIDGE_FAILED);
  Bridge("ORCA_SessionGetError");
  EXPECT_EQ(session.lastResult, BRIDGE_FAILED);
  StandinCall call = orca.Call(ORD_SESSION_GET_ERROR);
  ASSERT_EQ(call.argCount, 3);
  EXPECT_EQ(call.args[0], 0u);
}

// The no-session guard, over every export it stands in front of: each is
// called with its own argument count, every argument after the session an
// address where any access faults (a type name, an array, a string to fill,
// a count), and a session whose collection and library reference hold values
// the bridge never set. Each must answer 0 with the no-session failure, write
// the message and its NUL and nothing after them, leave every field but
// lastResult as it was, take no memory and call no ORCA entry.
TEST_F(SessionTest, TheGuardRefusesEveryOperationWithoutASessionTouchingNothing) {
  // The exports that answer without a session: the open, and ORCA's error
  // text, which ORCA gives for no session too.
  const char* const unguarded[] = {"ORCA_SessionOpen", "ORCA_SessionGetError"};
  const uint32_t p = 0x13;  // in the first page: any access faults
  int rows = 0;
  for (const HostExport& e : kTarnwickExports) {
    if (strncmp(e.name, "ORCA_", 5) != 0) continue;  // the collectors, which ORCA calls
    bool guarded = true;
    for (const char* name : unguarded) guarded = guarded && strcmp(e.name, name) != 0;
    if (!guarded) continue;
    ++rows;
    memset(errorText, 'x', sizeof(errorText));
    session.sessionHandle = 0;
    session.lastResult = 123;
    session.libraryModule = 0x00C0FFEEu;
    session.collection = 0x00BADC0Du;
    HostSession before = session;
    orca.Reset();
    size_t heapBefore = HeapBytesInUse();
    int32_t result = -1;
    switch (e.argumentBytes / 4 - 1) {
      case 0: result = Bridge(e.name); break;
      case 1: result = Bridge(e.name, p); break;
      case 2: result = Bridge(e.name, p, p); break;
      case 3: result = Bridge(e.name, p, p, p); break;
      case 4: result = Bridge(e.name, p, p, p, p); break;
      case 5: result = Bridge(e.name, p, p, p, p, p); break;
      case 6: result = Bridge(e.name, p, p, p, p, p, p); break;
      case 7: result = Bridge(e.name, p, p, p, p, p, p, p); break;
      default: ADD_FAILURE() << e.name << " takes " << e.argumentBytes << " bytes"; continue;
    }
    EXPECT_EQ(HeapBytesInUse(), heapBefore) << e.name << " takes no memory";
    EXPECT_EQ(result, 0) << e.name;
    EXPECT_EQ(session.lastResult, BRIDGE_FAILED) << e.name;
    EXPECT_EQ(0, memcmp(errorText, NO_SESSION_TEXT, sizeof(NO_SESSION_TEXT))) << e.name;
    EXPECT_EQ(std::string(errorText + sizeof(NO_SESSION_TEXT), sizeof(errorText) - sizeof(NO_SESSION_TEXT)),
              std::string(sizeof(errorText) - sizeof(NO_SESSION_TEXT), 'x'))
        << e.name << " writes nothing after the message's NUL";
    EXPECT_EQ(session.errorText, before.errorText) << e.name;
    EXPECT_EQ(session.sessionHandle, 0u) << e.name;
    EXPECT_EQ(session.errorTextSize, before.errorTextSize) << e.name;
    EXPECT_EQ(session.libraryModule, before.libraryModule) << e.name;
    EXPECT_EQ(session.collection, before.collection) << e.name;
    EXPECT_EQ(orca.CallCount(), 0) << e.name << " calls no ORCA entry";
  }
  EXPECT_EQ(rows, 24) << "every operation but the two that need no session";
  session.libraryModule = 0;
  session.collection = 0;
}

// A host whose error string is shorter than a message: what fits, ended by a NUL.
TEST_F(SessionTest, MessagesStayWithinASmallerStatedErrorBuffer) {
  struct Case {
    int32_t size;
    const char* expect;
  } cases[] = {
      {10, "A session"},
      {40, NO_SESSION_TEXT},
      {39, "A session has not yet been established"},
      {1, ""},
      {0, NO_SESSION_TEXT},
      {-5, NO_SESSION_TEXT},
  };
  for (const Case& c : cases) {
    memset(errorText, 'x', sizeof(errorText));
    session.errorTextSize = c.size;
    Bridge("ORCA_SessionClose");
    EXPECT_STREQ(errorText, c.expect) << "size " << c.size;
    EXPECT_EQ(errorText[strlen(c.expect) + 1], 'x') << "size " << c.size;
  }
  session.errorText = nullptr;
  EXPECT_EQ(Bridge("ORCA_SessionClose"), 0) << "no error string: no copy, no crash";
  EXPECT_EQ(session.lastResult, BRIDGE_FAILED);
}

}  // namespace
