// Code page 1252: from UTF-16 and to UTF-8.
#include <stdio.h>

#include "internal.h"

namespace {

// The characters of bytes 0x80 to 0x9F; the five bytes 1252 leaves undefined
// stand for the control characters of the same value, as Windows maps them.
const uint16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The 1252 byte of a character; -1 where it has none.
int ByteOf(uint32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) return 0x80 + i;
  return -1;
}

uint32_t CharacterOf(unsigned char byte) { return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte; }

}  // namespace

bool PblUtf16ToCp1252(const uint8_t* p, size_t count, std::string* text, std::string* why) {
  text->clear();
  text->reserve(count);
  bool ok = true;
  for (size_t i = 0; i < count; ++i) {
    uint32_t unit = static_cast<uint32_t>(p[2 * i] | p[2 * i + 1] << 8);
    uint32_t c = unit;
    size_t at = i;
    bool paired = false;
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
      uint32_t low = static_cast<uint32_t>(p[2 * i + 2] | p[2 * i + 3] << 8);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        paired = true;
        ++i;
      }
    }
    int byte = (unit >= 0xD800 && unit < 0xE000 && !paired) ? -1 : ByteOf(c);
    if (byte >= 0) {
      *text += static_cast<char>(byte);
      continue;
    }
    *text += '?';
    if (ok) {
      char message[128];
      if (unit >= 0xD800 && unit < 0xE000 && !paired)
        snprintf(message, sizeof(message), "holds the unpaired surrogate 0x%04X at character %lu", unit,
                 static_cast<unsigned long>(at + 1));
      else
        snprintf(message, sizeof(message), "holds U+%04X at character %lu, which code page 1252 has no form for",
                 c, static_cast<unsigned long>(at + 1));
      *why = message;
      ok = false;
    }
  }
  return ok;
}

void PblAppendUtf8(const std::string& text, std::string* out) {
  for (unsigned char byte : text) {
    uint32_t c = CharacterOf(byte);
    if (c < 0x80) {
      *out += static_cast<char>(c);
    } else if (c < 0x800) {
      *out += static_cast<char>(0xC0 | c >> 6);
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out += static_cast<char>(0xE0 | c >> 12);
      *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}
