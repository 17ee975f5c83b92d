// A machine without the ORCA library: tarnwick.dll still loads, and the host
// learns why nothing works.
#include "host.h"

namespace {

TEST(NoOrcaTest, OpenReportsTheMissingLibrary) {
  // The test means something only while ORCA is absent from this process. GetModuleHandleA looks
  // among loaded modules and loads nothing itself.
  ASSERT_EQ(GetModuleHandleA("pborc70.dll"), nullptr);
  HMODULE bridge = LoadLibraryA("tarnwick.dll");
  ASSERT_NE(bridge, nullptr) << "tarnwick.dll loads without pborc70.dll";
  char errorText[64];
  memset(errorText, 'x', sizeof(errorText));
  // Nonzero starting values make each outcome visible: lastResult 5 and module 0x99 must be
  // overwritten, while handle 0x77 must stay.
  HostSession session = {errorText, 0x77, sizeof(errorText), 5, 0x99, 0};

  EXPECT_EQ(CallOrFail<uint32_t>(bridge, "ORCA_SessionOpen", &session), 0u);
  EXPECT_EQ(session.lastResult, BRIDGE_FAILED);
  EXPECT_EQ(session.libraryModule, 0u);
  EXPECT_EQ(session.sessionHandle, 0x77u) << "the session field is not touched";
  EXPECT_STREQ(errorText, "The ORCA library pborc70.dll cannot be loaded.");
  EXPECT_LE(strlen(errorText), 51u);
}

TEST(NoOrcaTest, GetErrorReportsTheMissingLibraryInsteadOfFaulting) {
  HMODULE bridge = LoadLibraryA("tarnwick.dll");
  ASSERT_NE(bridge, nullptr);
  char errorText[64] = "";
  HostSession session = {errorText, 0, sizeof(errorText), 3, 0, 0};
  // No session was opened before this call. Unlike a failed open, it reports failure only through
  // its return value and the text, so lastResult keeps its 3.
  EXPECT_EQ(CallOrFail(bridge, "ORCA_SessionGetError", &session), BRIDGE_FAILED);
  EXPECT_EQ(session.lastResult, 3) << "lastResult is left as it was";
  EXPECT_STREQ(errorText, "The ORCA library pborc70.dll cannot be loaded.");
}

}  // namespace
