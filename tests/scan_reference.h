// fenwold's four scans step by step, one unit at a time, as the DLL first
// made them: the reference that tests/scan_test.cpp holds the DLL's scans to,
// and the benchmark's byte loop baseline (tools/bench/byte_loop.cpp, which
// compiles them apart from any caller, as a DLL's code is). Defined for every
// input a host may pass: a null text, an empty one, any position. Internal to
// each file that includes it, so the byte loop compiles as the DLL's own code
// did.
#ifndef TESTS_SCAN_REFERENCE_H
#define TESTS_SCAN_REFERENCE_H

#include <stdint.h>

#include "scripttext/id_chars.h"

namespace scan_reference {
namespace {

template <typename C>
bool IsId(C c) {
  return IsIdentifierUnit(sizeof(C) == 1 ? static_cast<unsigned char>(c) : static_cast<uint16_t>(c));
}

template <typename C>
int32_t Length(const C* text) {
  int32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

template <typename C>
int32_t Reach(const C* text, int32_t index) {
  int32_t i = 0;
  while (i < index && text[i] != 0) ++i;
  return i;
}

template <typename C>
bool MatchAt(const C* text, const C* pattern, int32_t offset) {
  for (int32_t k = 0; pattern[k] != 0; ++k) {
    if (text[offset + k] != pattern[k]) return false;
  }
  return true;
}

template <typename C>
int32_t FindForward(const C* text, const C* pattern, int32_t p) {
  if (text[0] == 0 || pattern[0] == 0) return 0;
  for (int32_t i = p - 1; text[i] != 0; ++i) {
    if (MatchAt(text, pattern, i)) return i + 1;
  }
  return 0;
}

template <typename C>
int32_t LastPosFrom(const C* text, const C* pattern, int32_t last) {
  for (int32_t s = last - Length(pattern) + 1; s >= 0; --s) {
    if (MatchAt(text, pattern, s)) return s + 1;
  }
  return 0;
}

template <typename C>
int32_t GetIdentifier(const C* script, int32_t* pos, int32_t* identEnd) {
  int32_t p = *pos;
  *pos = 0;
  *identEnd = 0;
  if (script == nullptr || p < 1) return -1;
  int32_t i = p - 1;
  if (Reach(script, i) < i) return -1;
  if (script[i] == 0) return 0;
  while (!IsId(script[i])) {
    ++i;
    if (script[i] == 0) return 0;
  }
  int32_t first = i;
  while (first > 0 && IsId(script[first - 1])) --first;
  while (IsId(script[i + 1])) ++i;
  *pos = first + 1;
  *identEnd = i + 1;
  return i - first + 1;
}

template <typename C>
int32_t LastPos(const C* script, const C* pattern, int32_t* pos) {
  if (script == nullptr || script[0] == 0) return 0;
  if (pattern == nullptr || pattern[0] == 0) return 0;
  int32_t p = *pos;
  int32_t last = p == 0 ? Length(script) - 1 : static_cast<int32_t>(static_cast<uint32_t>(p) - 1u);
  *pos = last;
  if (p < 0) return 0;
  return LastPosFrom(script, pattern, p == 0 ? last : Reach(script, last));
}

template <typename C>
int32_t GetLineAt(const C* script, int32_t* pos, int32_t* lineStart, int32_t* lineEnd) {
  const C crLf[] = {C('\r'), C('\n'), C(0)};
  if (script == nullptr || script[0] == 0) {
    *lineStart = 1;
    *lineEnd = 0;
    return 0;
  }
  int32_t p = *pos;
  int32_t reach = p >= 1 ? Reach(script, p - 1) : -1;
  C c = (p >= 1 && reach == p - 1) ? script[p - 1] : C(0);
  int32_t start;
  if (c == '\r') {
    if (script[p] == 0) {
      *lineStart = p + 2;
      *lineEnd = p;
      return 0;
    }
    start = p + 2;
  } else if (c == '\n') {
    start = p + 1;
  } else {
    int32_t q = reach >= 0 ? LastPosFrom(script, crLf, reach) : 0;
    *pos = static_cast<int32_t>(static_cast<uint32_t>(p) - 1u);
    start = q != 0 ? q + 2 : 1;
  }
  int32_t r = FindForward(script, crLf, start);
  *lineStart = start;
  *lineEnd = r != 0 ? r - 1 : start - 1 + Length(script + start - 1);
  return 0;
}

}  // namespace
}  // namespace scan_reference

#endif
