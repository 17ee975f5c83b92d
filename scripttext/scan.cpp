// The four scans. Every loop walks the text byte by byte and stops at its
// terminator, so nothing past it is ever read; no call measures the whole text
// unless its answer needs the length (of_LastPos from 0), so a call costs time
// linear in the bytes between the text's start, the position and the answer.
#include "scan.h"

namespace {

enum : unsigned char { kCr = 0x0D, kLf = 0x0A };

bool IsIdChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '#' ||
         c == '$' || c == '%' || c == '-';
}

unsigned char At(const char* text, int32_t index) { return static_cast<unsigned char>(text[index]); }

int32_t Length(const char* text) {
  int32_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

// The smaller of index and the text's length: how far the text reaches
// towards index, read no further than both.
int32_t Reach(const char* text, int32_t index) {
  int32_t i = 0;
  while (i < index && text[i] != '\0') ++i;
  return i;
}

// v - 1 in 32-bit two's complement, as the host's own arithmetic would wrap.
int32_t Decrement(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) - 1u); }

// True if pattern occurs in text at the 0-based offset (at most the text's
// length). Stops at the first difference, which at the latest is the text's
// terminator.
bool MatchAt(const char* text, const char* pattern, int32_t offset) {
  for (int32_t k = 0; pattern[k] != '\0'; ++k) {
    if (text[offset + k] != pattern[k]) return false;
  }
  return true;
}

// The position of the first occurrence of pattern starting at position p or
// later, or 0. The text must reach index p - 1 (p - 1 at most its length).
int32_t FindForward(const char* text, const char* pattern, int32_t p) {
  if (text[0] == '\0' || pattern[0] == '\0') return 0;
  for (int32_t i = p - 1; text[i] != '\0'; ++i) {
    if (MatchAt(text, pattern, i)) return i + 1;
  }
  return 0;
}

// The position of the last occurrence of pattern that covers no index beyond
// last (at most the text's length), or 0. Walks back from last only as far as
// the occurrence.
int32_t LastPosFrom(const char* text, const char* pattern, int32_t last) {
  for (int32_t s = last - Length(pattern) + 1; s >= 0; --s) {
    if (MatchAt(text, pattern, s)) return s + 1;
  }
  return 0;
}

}  // namespace

int32_t __stdcall of_IsValidIdChar(int32_t c) { return IsIdChar(static_cast<unsigned char>(c)) ? 1 : 0; }

int32_t __stdcall of_GetIdentifier(const char* script, int32_t* pos, int32_t* identEnd) {
  int32_t p = *pos;
  *pos = 0;
  *identEnd = 0;
  if (script == nullptr || p < 1) return -1;
  int32_t i = p - 1;
  if (Reach(script, i) < i) return -1;  // the start lies beyond n + 1
  if (script[i] == '\0') return 0;      // just behind the last character
  while (!IsIdChar(At(script, i))) {
    ++i;
    if (script[i] == '\0') return 0;
  }
  int32_t first = i;
  while (first > 0 && IsIdChar(At(script, first - 1))) --first;
  while (IsIdChar(At(script, i + 1))) ++i;  // the terminator ends the run
  *pos = first + 1;
  *identEnd = i + 1;
  return i - first + 1;
}

int32_t __stdcall of_LastPos(const char* script, const char* pattern, int32_t* pos) {
  if (script == nullptr || script[0] == '\0') return 0;
  if (pattern == nullptr || pattern[0] == '\0') return 0;
  int32_t p = *pos;
  int32_t last = p == 0 ? Length(script) - 1 : Decrement(p);
  *pos = last;
  if (p < 0) return 0;  // nothing lies before the text
  // Beyond n + 1 the search starts from n + 1: no further than the text reaches.
  return LastPosFrom(script, pattern, p == 0 ? last : Reach(script, last));
}

int32_t __stdcall of_GetLineAt(const char* script, int32_t* pos, int32_t* lineStart, int32_t* lineEnd) {
  if (script == nullptr || script[0] == '\0') {
    *lineStart = 1;
    *lineEnd = 0;
    return 0;
  }
  // Positions outside 1 to n + 1 have no character and take the search below:
  // below 1 finds no CR LF before it (the first line), above n + 1 searches
  // back from n + 1 (the last line).
  int32_t p = *pos;
  int32_t reach = p >= 1 ? Reach(script, p - 1) : -1;
  unsigned char c = (p >= 1 && reach == p - 1) ? At(script, p - 1) : 0;
  int32_t start;
  if (c == kCr) {
    // The line after the CR LF that this CR is taken to begin. A CR as the
    // last character leaves that line empty, just behind the text's end.
    if (script[p] == '\0') {
      *lineStart = p + 2;
      *lineEnd = p;
      return 0;
    }
    start = p + 2;
  } else if (c == kLf) {
    start = p + 1;
  } else {
    int32_t q = reach >= 0 ? LastPosFrom(script, "\r\n", reach) : 0;
    *pos = Decrement(p);
    start = q != 0 ? q + 2 : 1;
  }
  int32_t r = FindForward(script, "\r\n", start);
  *lineStart = start;
  *lineEnd = r != 0 ? r - 1 : start - 1 + Length(script + start - 1);
  return 0;
}
