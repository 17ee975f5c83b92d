// The ORCA stand-in's sample content. While a process never scripts the
// stand-in (never calls Standin_Reset), every entry answers from a small store
// of library files on disk instead of from a script, so the probe and the
// demonstration walk a real road, and what one process changes the next one
// sees. Library file names are taken as given, relative to the working folder.
//
// A library file is plain text of the stand-in's own (sample/demo.pbl shows
// it with comments):
//   ORCA stand-in library 1     the first line, always
//   comment TEXT                the library's comment (before the first entry)
//   entry TYPE STAMP NAME       an entry: type name, seconds since 1970 UTC, name
//   comment TEXT                the entry's comment
//   checkout MODE USER LIBRARY  a check-out mark: s (checked out of this
//                               library to LIBRARY) or d (a working copy of
//                               LIBRARY's entry)
//   |TEXT                       a source line; the source holds TEXT and CR LF
//   >TEXT                       a last piece of source without a line break
//   end                         closes the entry
// Empty lines and lines starting with # are skipped. In every TEXT, NAME,
// USER and LIBRARY, %25, %0D, %0A and %00 stand for %, CR, LF and NUL, and in
// USER %20 for a space.
//
// The sample's compiler knows one rule: a call of a global function (an
// identifier beginning with f_ followed by an opening parenthesis) must name a
// Function entry of the library or of the library list, or a function the
// source declares. Each call that does not gives a compile error.
#ifndef ORCA_STANDIN_SAMPLE_H
#define ORCA_STANDIN_SAMPLE_H

#include <stdint.h>

// The sample's results; each failure also leaves its text for SessionGetError.
enum SampleResult {
  SAMPLE_OK = 0,
  SAMPLE_BAD_ARGUMENT = -1,      // no session, an unknown type code, a missing name or array
  SAMPLE_NO_LIBRARY = -2,        // the library file is missing or is not a sample library
  SAMPLE_NO_ENTRY = -3,          // the library holds no such entry
  SAMPLE_EXISTS = -4,            // the library to create exists already
  SAMPLE_IO_ERROR = -5,          // a file could not be written, or is not ours to overwrite
  SAMPLE_BUFFER_TOO_SMALL = -10, // the export buffer cannot hold the source and its NUL
  SAMPLE_COMPILE_FAILED = -7,    // the compiler rejected a source; nothing was stored
  SAMPLE_LINK_FAILED = -8,       // an executable build found errors; nothing was written
  SAMPLE_NO_APPLICATION = -9,    // no current application, or no such application
  SAMPLE_CHECK_OUT = -18         // already checked out, or not checked out as check-in needs
};

// The first line of every sample library file.
#define SAMPLE_LIBRARY_MAGIC "ORCA stand-in library 1"

// The compiler's message number for a call of an undefined function.
#define SAMPLE_UNDEFINED_FUNCTION "S0101"

// Answers one ORCA entry from the sample store: the entry's ordinal and its
// raw 32-bit arguments, the session first (none for SessionOpen).
int32_t SampleDispatch(int ordinal, const uint32_t* args);

#endif
