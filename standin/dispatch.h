// Where the stand-in's entries go. Every entry (entries.cpp) hands its ordinal
// and raw 32-bit arguments, the session first, to StandinDispatch (control.cpp),
// which records the call and answers from the test's script. While a process
// never scripts the stand-in (never calls Standin_Reset), SampleDispatch
// (sample_entries.cpp) answers instead, from a small store of library files on
// disk, so the probe and the demonstration work on real files and what one
// process changes the next one sees; a real PowerBuilder library among them
// is read but never written (real_library.h). Library file names are taken
// as given, relative to the working folder.
#ifndef STANDIN_DISPATCH_H
#define STANDIN_DISPATCH_H

#include <stdint.h>

int32_t StandinDispatch(int ordinal, const uint32_t* args, int argCount);

// args as for StandinDispatch (none for SessionOpen).
int32_t SampleDispatch(int ordinal, const uint32_t* args);

#endif
