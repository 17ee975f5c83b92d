// Everything fenwold.dll exports: four scans over PowerScript text held in the
// caller's NUL-terminated string, each twice: over 8-bit text with positions
// in bytes, and (the W functions) over UTF-16 text with positions in code
// units, as PowerBuilder 10 and later counts them. All are stdcall with a
// 32-bit signed result; the integers given by reference are 32 bits wide in
// the 32-bit and in the 64-bit build, where the text pointers are 64-bit. The
// 32-bit fenwold.def exports each function under its decorated and its plain
// name, the 64-bit build under its plain name alone (x64 has one calling
// convention). Positions count from 1; position n + 1 is just behind the last
// of the text's n units. Units compare exactly, by their whole value. Only
// CR LF (U+000D U+000A in UTF-16) ends a line for the searches. No call reads
// a byte of a page the text (its terminator included) or the pattern does not
// occupy, uses a byte outside them, allocates, or keeps anything between calls.
// The W functions behave as their 8-bit twins in every other respect.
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

// 1 if the low 16 bits of c, as one UTF-16 code unit, are one of the 67
// identifier characters; else 0. U+0141 is not "A".
int32_t __stdcall of_IsValidIdCharW(int32_t c);

int32_t __stdcall of_GetIdentifierW(const wchar_t* script, int32_t* pos, int32_t* identEnd);
int32_t __stdcall of_LastPosW(const wchar_t* script, const wchar_t* pattern, int32_t* pos);
int32_t __stdcall of_GetLineAtW(const wchar_t* script, int32_t* pos, int32_t* lineStart, int32_t* lineEnd);

}  // extern "C"

#endif
