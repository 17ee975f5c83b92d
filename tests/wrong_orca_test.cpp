// A pborc70.dll that is not ORCA 7's (another version's renamed, an unrelated
// library): the bridge checks it before it calls any of its entries, refuses
// it as a library it cannot load, and the host goes on. Each fixture lies in
// a subfolder of its own (tests/wrong_orca/*.def say what each exports) and
// is found there through the DLL search path, as it would be beside a host.
#include "host.h"

namespace {

#define LOAD_FAILED_TEXT "The ORCA library pborc70.dll cannot be loaded."

// This program's folder, where tarnwick.dll lies and no pborc70.dll does.
std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string file(path, n);
  return file.substr(0, file.find_last_of("\\/") + 1);
}

// Makes the fixture of that folder the pborc70.dll a LoadLibrary finds.
void UseFixture(const char* folder) {
  ASSERT_EQ(GetModuleHandleA("pborc70.dll"), nullptr) << "a pborc70.dll is loaded already";
  ASSERT_TRUE(SetDllDirectoryA((ProgramFolder() + folder).c_str()));
}

struct Fixture {
  const char* folder;
  const char* what;
};

// Each refused fixture would be called at the wrong ordinal or with the wrong
// arguments; its entries stop the process when called.
const Fixture kRefused[] = {
    {"moved", "ORCA's names, each at another entry's ordinal"},
    {"renamed", "the right entries at ORCA's ordinals under other names"},
    {"misdecorated", "ORCA's names, the last decorated with other argument bytes"},
    {"missing", "ORCA's ordinals without names, the last one missing"},
};

class RefusedLibraryTest : public ::testing::TestWithParam<Fixture> {};

TEST_P(RefusedLibraryTest, OpenRefusesItAsALibraryThatCannotBeLoadedAndChangesNothingElse) {
  SCOPED_TRACE(GetParam().what);
  UseFixture(GetParam().folder);
  HMODULE bridge = LoadLibraryA("tarnwick.dll");
  ASSERT_NE(bridge, nullptr);
  char errorText[80];
  memset(errorText, 'x', sizeof(errorText));
  HostSession session = {errorText, 0x77, 64, 5, 0x99, 0x1234};

  EXPECT_EQ(CallOrFail<uint32_t>(bridge, "ORCA_SessionOpen", &session), 0u);
  EXPECT_EQ(session.lastResult, BRIDGE_FAILED);
  EXPECT_STREQ(errorText, LOAD_FAILED_TEXT);
  for (size_t i = sizeof(LOAD_FAILED_TEXT); i < sizeof(errorText); ++i) {
    ASSERT_EQ(errorText[i], 'x') << "byte " << i << " behind the message";
  }
  EXPECT_EQ(session.libraryModule, 0u);
  EXPECT_EQ(session.sessionHandle, 0x77u) << "the session field is not touched";
  EXPECT_EQ(session.errorTextSize, 64);
  EXPECT_EQ(session.collection, 0x1234u);
  EXPECT_EQ(GetModuleHandleA("pborc70.dll"), nullptr) << "the refused library is released";

  // ORCA_SessionGetError loads the library itself, and refuses it the same way.
  memset(errorText, 'x', sizeof(errorText));
  session.lastResult = 3;
  EXPECT_EQ(CallOrFail<int32_t>(bridge, "ORCA_SessionGetError", &session), BRIDGE_FAILED);
  EXPECT_EQ(session.lastResult, 3) << "lastResult is left as it was";
  EXPECT_STREQ(errorText, LOAD_FAILED_TEXT);
  EXPECT_EQ(GetModuleHandleA("pborc70.dll"), nullptr);
}

void PrintTo(const Fixture& fixture, std::ostream* out) { *out << fixture.folder; }

INSTANTIATE_TEST_SUITE_P(WrongOrca, RefusedLibraryTest, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                           std::string name = info.param.folder;
                           name[0] = static_cast<char>(toupper(name[0]));
                           return name;
                         });

// A refusal binds nothing: ORCA put in place afterwards opens in the same
// process.
TEST(WrongOrcaTest, AfterARefusalTheRightLibraryOpens) {
  UseFixture("moved");
  HMODULE bridge = LoadLibraryA("tarnwick.dll");
  ASSERT_NE(bridge, nullptr);
  char errorText[64] = "";
  HostSession session = {errorText, 0, sizeof(errorText), 0, 0, 0};
  EXPECT_EQ(CallOrFail<uint32_t>(bridge, "ORCA_SessionOpen", &session), 0u);
  EXPECT_STREQ(errorText, LOAD_FAILED_TEXT);

  UseFixture("standin");
  Orca orca;
  orca.module = LoadLibraryA("pborc70.dll");
  ASSERT_NE(orca.module, nullptr);
  orca.Reset();
  uint32_t handle = CallOrFail<uint32_t>(bridge, "ORCA_SessionOpen", &session);
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(session.lastResult, 0);
  EXPECT_EQ(session.libraryModule, Addr(orca.module));
  EXPECT_EQ(orca.CallCount(ORD_SESSION_OPEN), 1);
  EXPECT_NE(CallOrFail<int32_t>(bridge, "ORCA_SessionClose", &session), 0);
  EXPECT_EQ(orca.CallCount(ORD_SESSION_CLOSE), 1);
}

// The stand-in exports ORCA's entries by ordinal alone: it passes.
TEST(WrongOrcaTest, ALibraryOfOrdinalsAloneIsTaken) {
  UseFixture("standin");
  HMODULE bridge = LoadLibraryA("tarnwick.dll");
  ASSERT_NE(bridge, nullptr);
  char errorText[64] = "";
  HostSession session = {errorText, 0, sizeof(errorText), 0, 0, 0};
  EXPECT_NE(CallOrFail<uint32_t>(bridge, "ORCA_SessionOpen", &session), 0u);
  EXPECT_EQ(session.lastResult, 0) << errorText;
  EXPECT_NE(CallOrFail<int32_t>(bridge, "ORCA_SessionClose", &session), 0);
}

// ORCA's names at ORCA's ordinals, plain and decorated, as ORCA 7 names them:
// the bridge calls it.
TEST(WrongOrcaTest, ALibraryNamingOrcasEntriesAtTheirOrdinalsIsTaken) {
  UseFixture("named");
  HMODULE bridge = LoadLibraryA("tarnwick.dll");
  ASSERT_NE(bridge, nullptr);
  char errorText[64] = "";
  HostSession session = {errorText, 0, sizeof(errorText), 0, 0, 0};
  EXPECT_EQ(CallOrFail<uint32_t>(bridge, "ORCA_SessionOpen", &session), 0x5E55u);
  EXPECT_EQ(session.lastResult, 0) << errorText;
  EXPECT_NE(session.libraryModule, 0u);
  CallOrFail<int32_t>(bridge, "ORCA_SessionGetError", &session);
  EXPECT_STREQ(errorText, "The fixture's error text.");
  EXPECT_NE(CallOrFail<int32_t>(bridge, "ORCA_SessionClose", &session), 0);
  EXPECT_EQ(session.sessionHandle, 0u);
}

}  // namespace
