// The byte loop baseline: the four scans reading the text one unit at a time
// (tests/scan_reference.h), in a file of their own so that they are compiled
// apart from any caller, as a DLL's code is; the block scans are measured
// against them side by side.
#include "byte_loop.h"

#include "tests/scan_reference.h"

using scan_reference::GetIdentifier;
using scan_reference::GetLineAt;
using scan_reference::LastPos;

int32_t ByteLoopGetIdentifier(const char* s, int32_t* pos, int32_t* identEnd) {
  return GetIdentifier(s, pos, identEnd);
}
int32_t ByteLoopGetIdentifier(const wchar_t* s, int32_t* pos, int32_t* identEnd) {
  return GetIdentifier(s, pos, identEnd);
}
int32_t ByteLoopLastPos(const char* s, const char* pattern, int32_t* pos) { return LastPos(s, pattern, pos); }
int32_t ByteLoopLastPos(const wchar_t* s, const wchar_t* pattern, int32_t* pos) { return LastPos(s, pattern, pos); }
int32_t ByteLoopGetLineAt(const char* s, int32_t* pos, int32_t* lineStart, int32_t* lineEnd) {
  return GetLineAt(s, pos, lineStart, lineEnd);
}
int32_t ByteLoopGetLineAt(const wchar_t* s, int32_t* pos, int32_t* lineStart, int32_t* lineEnd) {
  return GetLineAt(s, pos, lineStart, lineEnd);
}
