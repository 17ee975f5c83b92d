// An ORCA that forgets: pborc70.dll in front of the stand-in (loaded as
// standin.dll beside it), handing every entry on to it except the imports,
// which delete the old version of each entry and then fail as a full disk
// would make ORCA fail, storing nothing. The probe's tests run against it to
// see that the probe says so, names the backup that holds the old versions,
// and names the entry ORCA's text names.
#include <stdint.h>
#include <stdio.h>
#include <windows.h>

#include "orca/entries.h"
#include "orca/results.h"

namespace {

typedef uint32_t U;
typedef int32_t I;

// The text of the last failed import, until the next entry other than
// SessionGetError is called. A test double's own state.
char failure[256];

FARPROC Entry(int ordinal) {
  static HMODULE standin = LoadLibraryA("standin.dll");
  return standin ? GetProcAddress(standin, MAKEINTRESOURCEA(ordinal)) : nullptr;
}

template <int Ordinal, typename... A>
I Forward(A... a) {
  failure[0] = '\0';
  typedef I(__stdcall * Function)(A...);
  Function function = reinterpret_cast<Function>(reinterpret_cast<void*>(Entry(Ordinal)));
  return function ? function(a...) : ORCA_INVALID_PARAMETERS;
}

// Deletes each entry's old version, as ORCA does before an import, and fails.
I Forget(U session, const char* const* libraries, const char* const* names, const I* types, I count) {
  for (I i = 0; i < count; ++i)
    Forward<ORD_LIBRARY_ENTRY_DELETE>(session, reinterpret_cast<U>(libraries[i]), reinterpret_cast<U>(names[i]),
                                      static_cast<U>(types[i]));
  snprintf(failure, sizeof(failure), "The disk is full: %s and the entries after it were not imported.",
           count > 0 ? names[0] : "");
  return ORCA_LIBRARY_IO_ERROR;
}

}  // namespace

extern "C" {

I __stdcall ForgetfulSessionOpen() { return Forward<ORD_SESSION_OPEN>(); }
I __stdcall ForgetfulSessionClose(U s) { return Forward<ORD_SESSION_CLOSE>(s); }
I __stdcall ForgetfulSessionGetError(U s, char* buffer, I size) {
  if (!failure[0]) return Forward<ORD_SESSION_GET_ERROR>(s, buffer, size);
  if (buffer && size > 0) lstrcpynA(buffer, failure, size);
  return 0;
}
I __stdcall ForgetfulSessionSetLibraryList(U s, U a, U n) { return Forward<ORD_SESSION_SET_LIBRARY_LIST>(s, a, n); }
I __stdcall ForgetfulSessionSetCurrentAppl(U s, U l, U a) { return Forward<ORD_SESSION_SET_CURRENT_APPL>(s, l, a); }
I __stdcall ForgetfulLibraryCommentModify(U s, U l, U c) { return Forward<ORD_LIBRARY_COMMENT_MODIFY>(s, l, c); }
I __stdcall ForgetfulLibraryCreate(U s, U l, U c) { return Forward<ORD_LIBRARY_CREATE>(s, l, c); }
I __stdcall ForgetfulLibraryDelete(U s, U l) { return Forward<ORD_LIBRARY_DELETE>(s, l); }
I __stdcall ForgetfulLibraryDirectory(U s, U l, U b, U n, U cb, U ud) {
  return Forward<ORD_LIBRARY_DIRECTORY>(s, l, b, n, cb, ud);
}
I __stdcall ForgetfulLibraryEntryCopy(U s, U a, U b, U e, U t) {
  return Forward<ORD_LIBRARY_ENTRY_COPY>(s, a, b, e, t);
}
I __stdcall ForgetfulLibraryEntryDelete(U s, U l, U e, U t) { return Forward<ORD_LIBRARY_ENTRY_DELETE>(s, l, e, t); }
I __stdcall ForgetfulLibraryEntryMove(U s, U a, U b, U e, U t) {
  return Forward<ORD_LIBRARY_ENTRY_MOVE>(s, a, b, e, t);
}
I __stdcall ForgetfulLibraryEntryExport(U s, U l, U e, U t, U b, U n) {
  return Forward<ORD_LIBRARY_ENTRY_EXPORT>(s, l, e, t, b, n);
}
I __stdcall ForgetfulLibraryEntryInformation(U s, U l, U e, U t, U i) {
  return Forward<ORD_LIBRARY_ENTRY_INFORMATION>(s, l, e, t, i);
}
I __stdcall ForgetfulCompileEntryImport(U s, const char* l, const char* e, I t, U, U, U, U, U) {
  return Forget(s, &l, &e, &t, 1);
}
I __stdcall ForgetfulCompileEntryImportList(U s, const char* const* l, const char* const* e, const I* t, U, U, U,
                                            I count, U, U) {
  return Forget(s, l, e, t, count);
}
I __stdcall ForgetfulCompileEntryRegenerate(U s, U l, U e, U t, U cb, U ud) {
  return Forward<ORD_COMPILE_ENTRY_REGENERATE>(s, l, e, t, cb, ud);
}
I __stdcall ForgetfulObjectQueryHierarchy(U s, U l, U e, U t, U cb, U ud) {
  return Forward<ORD_OBJECT_QUERY_HIERARCHY>(s, l, e, t, cb, ud);
}
I __stdcall ForgetfulObjectQueryReference(U s, U l, U e, U t, U cb, U ud) {
  return Forward<ORD_OBJECT_QUERY_REFERENCE>(s, l, e, t, cb, ud);
}
I __stdcall ForgetfulExecutableCreate(U s, U e, U i, U r, U cb, U ud, U f, U n, U o) {
  return Forward<ORD_EXECUTABLE_CREATE>(s, e, i, r, cb, ud, f, n, o);
}
I __stdcall ForgetfulDynamicLibraryCreate(U s, U l, U r, U o) {
  return Forward<ORD_DYNAMIC_LIBRARY_CREATE>(s, l, r, o);
}
I __stdcall ForgetfulCheckOutEntry(U s, U e, U m, U w, U u, U t, U f) {
  return Forward<ORD_CHECK_OUT_ENTRY>(s, e, m, w, u, t, f);
}
I __stdcall ForgetfulCheckInEntry(U s, U e, U m, U w, U u, U t, U f) {
  return Forward<ORD_CHECK_IN_ENTRY>(s, e, m, w, u, t, f);
}
I __stdcall ForgetfulListCheckOutEntries(U s, U l, U cb, U ud) {
  return Forward<ORD_LIST_CHECK_OUT_ENTRIES>(s, l, cb, ud);
}

}  // extern "C"
