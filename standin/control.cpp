// The stand-in's script: what each entry answers while a test scripts it, and
// the control exports (control.h) through which tests write the script and
// read back every call.
#include "control.h"

#include "dispatch.h"
#include "orca/orca.h"

#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

struct Script {
  int32_t result = 0;
  std::vector<const void*> records;
  bool hasText = false;
  std::string text;
  StandinHook hook = nullptr;
  void* hookContext = nullptr;
};

struct State {
  bool scripted = false;  // until a test calls Standin_Reset, the sample store answers
  Script scripts[ORD_LAST + 1];
  std::vector<StandinCall> calls;
  bool hasInformation = false;
  InformationRecord information;
};

State& Standin() {
  static State state;
  return state;
}

void ResetState() {
  State& s = Standin();
  for (Script& script : s.scripts) script = Script();
  s.scripts[ORD_SESSION_OPEN].result = static_cast<int32_t>(STANDIN_DEFAULT_SESSION);
  s.calls.clear();
  s.hasInformation = false;
}

// Where each entry takes its callback and user data, and its text buffer and size.
struct Shape {
  int callback;  // argument index, -1: none
  int buffer;    // argument index of a buffer the entry fills, -1: none
};

Shape ShapeOf(int ordinal) {
  switch (ordinal) {
    case ORD_SESSION_GET_ERROR: return {-1, 1};
    case ORD_LIBRARY_DIRECTORY: return {4, 2};
    case ORD_LIBRARY_ENTRY_EXPORT: return {-1, 4};
    case ORD_COMPILE_ENTRY_IMPORT: return {7, -1};
    case ORD_COMPILE_ENTRY_IMPORT_LIST: return {8, -1};
    case ORD_COMPILE_ENTRY_REGENERATE:
    case ORD_OBJECT_QUERY_HIERARCHY:
    case ORD_OBJECT_QUERY_REFERENCE:
    case ORD_EXECUTABLE_CREATE: return {4, -1};
    case ORD_LIST_CHECK_OUT_ENTRIES: return {2, -1};
    default: return {-1, -1};
  }
}

}  // namespace

int32_t StandinDispatch(int ordinal, const uint32_t* args, int argCount) {
  State& s = Standin();
  StandinCall call = {};
  call.ordinal = ordinal;
  call.argCount = argCount;
  memcpy(call.args, args, sizeof(uint32_t) * argCount);
  s.calls.push_back(call);
  if (!s.scripted) return SampleDispatch(ordinal, args);

  Script& script = s.scripts[ordinal];
  Shape shape = ShapeOf(ordinal);
  if (script.hasText && shape.buffer >= 0) {
    char* buffer = reinterpret_cast<char*>(args[shape.buffer]);
    int32_t size = static_cast<int32_t>(args[shape.buffer + 1]);
    if (buffer && size > 0) {
      size_t n = script.text.size();
      if (n > static_cast<size_t>(size) - 1) n = static_cast<size_t>(size) - 1;
      memcpy(buffer, script.text.data(), n);
      buffer[n] = '\0';
    }
  }
  if (ordinal == ORD_LIBRARY_ENTRY_INFORMATION && s.hasInformation && args[4]) {
    memcpy(reinterpret_cast<void*>(args[4]), &s.information, sizeof(s.information));
  }
  if (shape.callback >= 0) {
    OrcaCallback callback = reinterpret_cast<OrcaCallback>(args[shape.callback]);
    void* userData = reinterpret_cast<void*>(args[shape.callback + 1]);
    std::vector<const void*> records = script.records;  // a hook may script more
    for (const void* record : records) callback(record, userData);
  }
  if (script.hook) return script.hook(ordinal, args, script.hookContext);
  return script.result;
}

extern "C" {

// Control.
void __stdcall Standin_Reset() {
  Standin().scripted = true;
  ResetState();
}
void __stdcall Standin_SetResult(int ordinal, int32_t result) { Standin().scripts[ordinal].result = result; }
void __stdcall Standin_AddRecord(int ordinal, const void* record) {
  Standin().scripts[ordinal].records.push_back(record);
}
void __stdcall Standin_SetText(int ordinal, const char* text) {
  Script& script = Standin().scripts[ordinal];
  script.hasText = text != nullptr;
  script.text = text ? text : "";
}
void __stdcall Standin_SetInformation(const void* record) {
  State& s = Standin();
  s.hasInformation = record != nullptr;
  if (record) memcpy(&s.information, record, sizeof(s.information));
}
void __stdcall Standin_SetHook(int ordinal, StandinHook hook, void* context) {
  Standin().scripts[ordinal].hook = hook;
  Standin().scripts[ordinal].hookContext = context;
}
int32_t __stdcall Standin_CallCount(int ordinal) {
  const State& s = Standin();
  if (ordinal == 0) return static_cast<int32_t>(s.calls.size());
  int32_t count = 0;
  for (const StandinCall& call : s.calls) count += call.ordinal == ordinal;
  return count;
}
int32_t __stdcall Standin_GetCall(int ordinal, int32_t index, StandinCall* out) {
  for (const StandinCall& call : Standin().calls) {
    if (ordinal != 0 && call.ordinal != ordinal) continue;
    if (index-- == 0) {
      *out = call;
      return call.argCount;
    }
  }
  return -1;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) ResetState();
  return TRUE;
}

}  // extern "C"
