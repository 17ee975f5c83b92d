// The identifier characters of PowerScript as fenwold counts them, written
// once: the DLL, its tests and the benchmark all read them here. A unit (a
// byte, or a whole UTF-16 code unit) is one only when its value is one of
// these 67 ASCII characters; no value of 128 or above is one.
#ifndef FENWOLD_ID_CHARS_H
#define FENWOLD_ID_CHARS_H

#include <stdint.h>

constexpr char kIdentifierCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    "_#$%-";

// The same set as a bit for each value 0 to 127, in two 64-bit halves.
constexpr uint64_t IdentifierMask(unsigned half) {
  uint64_t mask = 0;
  for (const char* k = kIdentifierCharacters; *k != '\0'; ++k) {
    unsigned value = static_cast<unsigned char>(*k);
    if (value / 64 == half) mask |= uint64_t(1) << (value % 64);
  }
  return mask;
}
enum : uint64_t { kIdentifierLow = IdentifierMask(0), kIdentifierHigh = IdentifierMask(1) };

constexpr bool IsIdentifierUnit(uint32_t unit) {
  return unit < 128 && (((unit < 64 ? kIdentifierLow : kIdentifierHigh) >> (unit % 64)) & 1) != 0;
}

#endif
