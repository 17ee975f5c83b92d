// pborc70.dll test double: the 24 ORCA entries at their ordinals with their
// stdcall argument counts, scripted by the tests through standin.h.
#include "standin.h"

#include "sample.h"

#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

typedef void(__stdcall* Callback)(const void* record, void* userData);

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
  unsigned char information[268];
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

int32_t Dispatch(int ordinal, const uint32_t* args, int argCount) {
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
    memcpy(reinterpret_cast<void*>(args[4]), s.information, sizeof(s.information));
  }
  if (shape.callback >= 0) {
    Callback callback = reinterpret_cast<Callback>(args[shape.callback]);
    void* userData = reinterpret_cast<void*>(args[shape.callback + 1]);
    std::vector<const void*> records = script.records;  // a hook may script more
    for (const void* record : records) callback(record, userData);
  }
  if (script.hook) return script.hook(ordinal, args, script.hookContext);
  return script.result;
}

template <typename... A>
int32_t Record(int ordinal, A... a) {
  uint32_t args[] = {(uint32_t)(uintptr_t)a...};
  return Dispatch(ordinal, args, sizeof...(A));
}

typedef const void* P;
typedef int32_t I;

}  // namespace

extern "C" {

// The entries, in ordinal order.
P __stdcall StandinSessionOpen() {
  uint32_t none[1] = {0};
  return reinterpret_cast<P>(static_cast<uintptr_t>(Dispatch(ORD_SESSION_OPEN, none, 0)));
}
void __stdcall StandinSessionClose(P s) { Record(ORD_SESSION_CLOSE, s); }
I __stdcall StandinSessionGetError(P s, P b, I n) { return Record(ORD_SESSION_GET_ERROR, s, b, n); }
I __stdcall StandinSessionSetLibraryList(P s, P a, I n) { return Record(ORD_SESSION_SET_LIBRARY_LIST, s, a, n); }
I __stdcall StandinSessionSetCurrentAppl(P s, P l, P a) { return Record(ORD_SESSION_SET_CURRENT_APPL, s, l, a); }
I __stdcall StandinLibraryCommentModify(P s, P l, P c) { return Record(ORD_LIBRARY_COMMENT_MODIFY, s, l, c); }
I __stdcall StandinLibraryCreate(P s, P l, P c) { return Record(ORD_LIBRARY_CREATE, s, l, c); }
I __stdcall StandinLibraryDelete(P s, P l) { return Record(ORD_LIBRARY_DELETE, s, l); }
I __stdcall StandinLibraryDirectory(P s, P l, P b, I n, P cb, P ud) {
  return Record(ORD_LIBRARY_DIRECTORY, s, l, b, n, cb, ud);
}
I __stdcall StandinLibraryEntryCopy(P s, P a, P b, P e, I t) { return Record(ORD_LIBRARY_ENTRY_COPY, s, a, b, e, t); }
I __stdcall StandinLibraryEntryDelete(P s, P l, P e, I t) { return Record(ORD_LIBRARY_ENTRY_DELETE, s, l, e, t); }
I __stdcall StandinLibraryEntryMove(P s, P a, P b, P e, I t) { return Record(ORD_LIBRARY_ENTRY_MOVE, s, a, b, e, t); }
I __stdcall StandinLibraryEntryExport(P s, P l, P e, I t, P b, I n) {
  return Record(ORD_LIBRARY_ENTRY_EXPORT, s, l, e, t, b, n);
}
I __stdcall StandinLibraryEntryInformation(P s, P l, P e, I t, P i) {
  return Record(ORD_LIBRARY_ENTRY_INFORMATION, s, l, e, t, i);
}
I __stdcall StandinCompileEntryImport(P s, P l, P e, I t, P c, P src, I n, P cb, P ud) {
  return Record(ORD_COMPILE_ENTRY_IMPORT, s, l, e, t, c, src, n, cb, ud);
}
I __stdcall StandinCompileEntryImportList(P s, P l, P e, P t, P c, P src, P n, I count, P cb, P ud) {
  return Record(ORD_COMPILE_ENTRY_IMPORT_LIST, s, l, e, t, c, src, n, count, cb, ud);
}
I __stdcall StandinCompileEntryRegenerate(P s, P l, P e, I t, P cb, P ud) {
  return Record(ORD_COMPILE_ENTRY_REGENERATE, s, l, e, t, cb, ud);
}
I __stdcall StandinObjectQueryHierarchy(P s, P l, P e, I t, P cb, P ud) {
  return Record(ORD_OBJECT_QUERY_HIERARCHY, s, l, e, t, cb, ud);
}
I __stdcall StandinObjectQueryReference(P s, P l, P e, I t, P cb, P ud) {
  return Record(ORD_OBJECT_QUERY_REFERENCE, s, l, e, t, cb, ud);
}
I __stdcall StandinExecutableCreate(P s, P exe, P icon, P res, P cb, P ud, P flags, I count, I options) {
  return Record(ORD_EXECUTABLE_CREATE, s, exe, icon, res, cb, ud, flags, count, options);
}
I __stdcall StandinDynamicLibraryCreate(P s, P l, P r, I o) { return Record(ORD_DYNAMIC_LIBRARY_CREATE, s, l, r, o); }
I __stdcall StandinCheckOutEntry(P s, P e, P a, P b, P u, I t, I f) {
  return Record(ORD_CHECK_OUT_ENTRY, s, e, a, b, u, t, f);
}
I __stdcall StandinCheckInEntry(P s, P e, P a, P b, P u, I t, I f) {
  return Record(ORD_CHECK_IN_ENTRY, s, e, a, b, u, t, f);
}
I __stdcall StandinListCheckOutEntries(P s, P l, P cb, P ud) { return Record(ORD_LIST_CHECK_OUT_ENTRIES, s, l, cb, ud); }

// Control.
void __stdcall Standin_Reset() {
  Standin().scripted = true;
  ResetState();
}
void __stdcall Standin_SetResult(int ordinal, int32_t result) { Standin().scripts[ordinal].result = result; }
void __stdcall Standin_AddRecord(int ordinal, const void* record) { Standin().scripts[ordinal].records.push_back(record); }
void __stdcall Standin_SetText(int ordinal, const char* text) {
  Script& script = Standin().scripts[ordinal];
  script.hasText = text != nullptr;
  script.text = text ? text : "";
}
void __stdcall Standin_SetInformation(const void* record) {
  State& s = Standin();
  s.hasInformation = record != nullptr;
  if (record) memcpy(s.information, record, sizeof(s.information));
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
