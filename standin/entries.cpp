// pborc70.dll test double: the 24 ORCA entries at their ordinals (standin.def)
// with their stdcall argument counts. Each hands its raw arguments on to
// StandinDispatch.
#include <stdint.h>

#include "control.h"
#include "dispatch.h"

namespace {

// Packs an entry's arguments into one array of 32-bit words, in declaration order, and returns the
// dispatcher's answer unchanged. The array lives only for this call. It needs at least one
// argument, since C++ has no zero-length arrays.
template <typename... A>
int32_t Record(int ordinal, A... a) {
  // The double cast takes pointers and integers alike: a pointer keeps its address in a 32-bit
  // process, and a length of -1 becomes 0xFFFFFFFF, which reads back as -1 when cast to int32_t.
  uint32_t args[] = {(uint32_t)(uintptr_t)a...};
  return StandinDispatch(ordinal, args, sizeof...(A));
}

typedef const void* P;
typedef int32_t I;

}  // namespace

extern "C" {

// The entries, in ordinal order.
P __stdcall StandinSessionOpen() {
  // A placeholder that gives the dispatcher a valid pointer; the count of 0 says that it holds no
  // argument.
  uint32_t none[1] = {0};
  // The 32-bit result becomes the handle, which the caller passes back as args[0] of later calls.
  return reinterpret_cast<P>(static_cast<uintptr_t>(StandinDispatch(ORD_SESSION_OPEN, none, 0)));
}
void __stdcall StandinSessionClose(P s) { Record(ORD_SESSION_CLOSE, s); }
// The sample store answers this before it clears the last error, so the failed call's text can
// still be read.
I __stdcall StandinSessionGetError(P s, P b, I n) { return Record(ORD_SESSION_GET_ERROR, s, b, n); }
I __stdcall StandinSessionSetLibraryList(P s, P a, I n) { return Record(ORD_SESSION_SET_LIBRARY_LIST, s, a, n); }
I __stdcall StandinSessionSetCurrentAppl(P s, P l, P a) { return Record(ORD_SESSION_SET_CURRENT_APPL, s, l, a); }
I __stdcall StandinLibraryCommentModify(P s, P l, P c) { return Record(ORD_LIBRARY_COMMENT_MODIFY, s, l, c); }
I __stdcall StandinLibraryCreate(P s, P l, P c) { return Record(ORD_LIBRARY_CREATE, s, l, c); }
I __stdcall StandinLibraryDelete(P s, P l) { return Record(ORD_LIBRARY_DELETE, s, l); }
I __stdcall StandinLibraryDirectory(P s, P l, P b, I n, P cb, P ud) {
  return Record(ORD_LIBRARY_DIRECTORY, s, l, b, n, cb, ud);
}
// Copy and move must keep the same parameter order, as the sample store decodes both in one
// branch.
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
// Types and lengths are arrays here, hence pointers. With the session these are ten arguments,
// exactly STANDIN_MAX_ARGS; under stdcall the callee pops all 40 bytes, so the parameter count
// must match the caller's.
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
// The entry name comes before the two libraries, so the master is args[2] and the work library
// args[3].
I __stdcall StandinCheckOutEntry(P s, P e, P a, P b, P u, I t, I f) {
  return Record(ORD_CHECK_OUT_ENTRY, s, e, a, b, u, t, f);
}
I __stdcall StandinCheckInEntry(P s, P e, P a, P b, P u, I t, I f) {
  return Record(ORD_CHECK_IN_ENTRY, s, e, a, b, u, t, f);
}
I __stdcall StandinListCheckOutEntries(P s, P l, P cb, P ud) {
  return Record(ORD_LIST_CHECK_OUT_ENTRIES, s, l, cb, ud);
}

}  // extern "C"
