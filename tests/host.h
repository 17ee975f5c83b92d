// Calling the DLLs the way a PowerBuilder host does: load them by name, resolve
// each export with GetProcAddress, call through stdcall pointers with records
// laid out as the host declares them (host/host_view.h).
#ifndef TESTS_HOST_H
#define TESTS_HOST_H

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/exports.h"
#include "heap.h"
#include "host/host_view.h"
#include "orca/orca.h"
#include "standin/control.h"

#define NO_SESSION_TEXT "A session has not yet been established."
#define TOO_SHORT_TEXT "The buffer is too short to contain all of the data."

// Resolves name in module (or an ordinal, as MAKEINTRESOURCEA gives it) and
// calls it as stdcall with the given 32-bit arguments (common/exports.h); a
// missing export fails the test.
template <typename R = int32_t, typename... A>
R CallOrFail(HMODULE module, const char* name, A... args) {
  R result = R();
  if (CallExport(module, name, &result, args...)) return result;
  if (IS_INTRESOURCE(name)) {
    ADD_FAILURE() << "export not found: ordinal " << reinterpret_cast<uintptr_t>(name);
  } else {
    ADD_FAILURE() << "export not found: " << name;
  }
  return R();
}

// The same by ordinal, as the bridge reaches ORCA's entries.
template <typename R = int32_t, typename... A>
R CallOrdinal(HMODULE module, int ordinal, A... args) {
  return CallOrFail<R>(module, MAKEINTRESOURCEA(ordinal), args...);
}

// Scripting the ORCA stand-in, loaded by the same name the bridge loads.
struct Orca {
  HMODULE module = nullptr;

  template <typename Fn>
  Fn Get(const char* name) const {
    return ExportOf<Fn>(module, name);
  }
  void Reset() const { Get<StandinResetFn>("Standin_Reset")(); }
  void SetResult(int ordinal, int32_t result) const { Get<StandinSetResultFn>("Standin_SetResult")(ordinal, result); }
  void AddRecord(int ordinal, const void* record) const {
    Get<StandinAddRecordFn>("Standin_AddRecord")(ordinal, record);
  }
  void SetText(int ordinal, const char* text) const { Get<StandinSetTextFn>("Standin_SetText")(ordinal, text); }
  void SetInformation(const void* record) const { Get<StandinSetInformationFn>("Standin_SetInformation")(record); }
  void SetHook(int ordinal, StandinHook hook, void* context = nullptr) const {
    Get<StandinSetHookFn>("Standin_SetHook")(ordinal, hook, context);
  }
  int32_t CallCount(int ordinal = 0) const { return Get<StandinCallCountFn>("Standin_CallCount")(ordinal); }
  // The index-th call of an ordinal (0: of all); argCount -1 when there is none.
  StandinCall Call(int ordinal, int32_t index = 0) const {
    StandinCall call = {};
    call.argCount = Get<StandinGetCallFn>("Standin_GetCall")(ordinal, index, &call);
    return call;
  }
};

// Seconds since 1970 for a UTC calendar time.
inline int32_t UtcStamp(int year, int month, int day, int hour, int minute, int second) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return static_cast<int32_t>(_mkgmtime(&t));
}

// The local time zone of this process; the C runtime, and so the zone, is the DLL's too.
inline void SetZone(const char* zone) {
  std::string setting = std::string("TZ=") + zone;
  _putenv(setting.c_str());
  _tzset();
}

// An address the bridge must pass on or leave alone, never read: one in the
// first page, where any access faults.
template <typename T>
T Poison(uintptr_t value) {
  return reinterpret_cast<T>(value);
}

inline uint32_t Addr(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// A test with tarnwick.dll and the stand-in loaded and a fresh session record
// whose error string holds 256 bytes.
class BridgeTest : public ::testing::Test {
 public:
  HMODULE bridge = nullptr;
  Orca orca;
  HostSession session = {};
  char errorText[256];

  void SetUp() override {
    bridge = LoadLibraryA("tarnwick.dll");
    ASSERT_NE(bridge, nullptr) << "tarnwick.dll did not load";
    orca.module = LoadLibraryA("pborc70.dll");
    ASSERT_NE(orca.module, nullptr) << "the ORCA stand-in did not load";
    orca.Reset();
    memset(errorText, 0, sizeof(errorText));
    session.errorText = errorText;
    session.errorTextSize = sizeof(errorText);
  }

  void TearDown() override {
    if (orca.module) FreeLibrary(orca.module);
    if (bridge) FreeLibrary(bridge);
  }

  template <typename R = int32_t, typename... A>
  R Bridge(const char* name, A... args) {
    return CallOrFail<R>(bridge, name, &session, args...);
  }

  // The address of one of the bridge's exports, as ORCA receives a collector.
  uint32_t ExportAddress(const char* name) const { return Addr(ExportOf<void*>(bridge, name)); }

  // ORCA_SessionOpen with the stand-in's default session; the call log is
  // cleared afterwards so a test sees only its own calls.
  void Open() {
    ASSERT_EQ(Bridge<uint32_t>("ORCA_SessionOpen"), STANDIN_DEFAULT_SESSION);
    ASSERT_EQ(session.lastResult, 0);
    uint32_t handle = session.sessionHandle;
    orca.Reset();
    session.sessionHandle = handle;
  }

  // Fetches the pending text with a destination of room spaces, as a host
  // does; returns what the destination holds up to its first NUL.
  std::string Fetch(size_t room) {
    std::string destination(room, ' ');
    EXPECT_EQ(Bridge("ORCA_ReturnTheData", &destination[0]), 0);
    return std::string(destination.c_str());
  }

  std::string ErrorText() const { return std::string(errorText); }
};

#endif
