// Everything fenwold.dll exports: four scans over PowerScript text held in the
// caller's NUL-terminated 8-bit string. All are stdcall with 32-bit arguments
// and a 32-bit signed result; fenwold.def exports each under its decorated and
// its plain name. Positions count from 1; position n + 1 is just behind the
// last of the text's n characters. Bytes compare exactly. Only CR LF ends a
// line for the searches. No call reads outside the text (its terminator
// included) or the pattern, allocates, or keeps anything between calls.
#ifndef FENWOLD_SCAN_H
#define FENWOLD_SCAN_H

#include <stdint.h>

extern "C" {

// 1 if the low byte of c is a letter a-z or A-Z, a digit, or one of _ # $ % -;
// else 0. No byte of 128 or above is one.
int32_t __stdcall of_IsValidIdChar(int32_t c);

// The identifier (maximal run of identifier characters) that covers the start
// position in *pos, or else the first one after it. Returns its length and
// leaves its first position in *pos and its last in *identEnd. Returns 0 when
// none lies at or after the start, -1 for a null script or a start outside
// 1 to n + 1; both references then hold 0.
int32_t __stdcall of_GetIdentifier(const char* script, int32_t* pos, int32_t* identEnd);

// The position of the last occurrence of pattern lying wholly within positions
// 1 to *pos (0: the whole text), or 0. Occurrences may overlap. *pos is left
// at the 0-based index of the last character an occurrence may cover: *pos - 1
// (32-bit wrapping), or n - 1 for 0. A position above n + 1 answers as n + 1.
// A null or empty script or pattern answers 0 and leaves *pos alone.
int32_t __stdcall of_LastPos(const char* script, const char* pattern, int32_t* pos);

// The line around position *pos: *lineStart is the position after the last
// CR LF lying wholly within 1 to *pos (1 if none), *lineEnd the position before
// the next CR LF from *lineStart on (n if none). A CR at *pos is taken as the
// first half of a CR LF and gives the line after it (*lineStart = *pos + 2); a
// LF at *pos gives *lineStart = *pos + 1; *pos then keeps its value. Otherwise
// *pos is left at *pos - 1, as of_LastPos leaves it. A position below 1 gives
// the first line, one above n + 1 the last line, both with *pos left at
// *pos - 1. A null or empty script gives 1 and 0 and leaves *pos alone.
// Always returns 0.
int32_t __stdcall of_GetLineAt(const char* script, int32_t* pos, int32_t* lineStart, int32_t* lineEnd);

}  // extern "C"

#endif
