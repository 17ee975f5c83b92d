// The functions of the libraries that take the stand-in's place as
// pborc70.dll in wrong_orca_test, each with its entry's argument bytes; the
// .def files put them at ordinals under names. Only the three a session needs
// answer; every other one stops the process, so a library the bridge should
// have refused and calls all the same fails the test loudly.
#include <stdint.h>
#include <string.h>

typedef int32_t I;

extern "C" {

// The session handle the fixtures hand out.
void* __stdcall FixtureSessionOpen(void) { return reinterpret_cast<void*>(0x5E55); }
void __stdcall FixtureSessionClose(void*) {}
I __stdcall FixtureSessionGetError(void*, char* buffer, I size) {
  const char text[] = "The fixture's error text.";
  if (size >= static_cast<I>(sizeof(text))) memcpy(buffer, text, sizeof(text));
  return 0;
}

#define STOPS(name, ...) \
  I __stdcall Fixture##name(__VA_ARGS__) { __builtin_trap(); }
STOPS(SessionSetLibraryList, I, I, I)
STOPS(SessionSetCurrentAppl, I, I, I)
STOPS(LibraryCommentModify, I, I, I)
STOPS(LibraryCreate, I, I, I)
STOPS(LibraryDelete, I, I)
STOPS(LibraryDirectory, I, I, I, I, I, I)
STOPS(LibraryEntryCopy, I, I, I, I, I)
STOPS(LibraryEntryDelete, I, I, I, I)
STOPS(LibraryEntryMove, I, I, I, I, I)
STOPS(LibraryEntryExport, I, I, I, I, I, I)
STOPS(LibraryEntryInformation, I, I, I, I, I)
STOPS(CompileEntryImport, I, I, I, I, I, I, I, I, I)
STOPS(CompileEntryImportList, I, I, I, I, I, I, I, I, I, I)
STOPS(CompileEntryRegenerate, I, I, I, I, I, I)
STOPS(ObjectQueryHierarchy, I, I, I, I, I, I)
STOPS(ObjectQueryReference, I, I, I, I, I, I)
STOPS(ExecutableCreate, I, I, I, I, I, I, I, I, I)
STOPS(DynamicLibraryCreate, I, I, I, I)
STOPS(CheckOutEntry, I, I, I, I, I, I, I)
STOPS(CheckInEntry, I, I, I, I, I, I, I)
STOPS(ListCheckOutEntries, I, I, I, I)

}  // extern "C"
