// Text: code page 1252 from UTF-16 and to UTF-8, UTF-16 and UTF-8, HEXASCII.
#include <stdio.h>
#include <string.h>

#include "common/format.h"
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
  // These ranges have the same value in code page 1252 and in Unicode, so only 0x80 to 0x9F need
  // the table.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  // U+20AC is at index 0 and gives 0x80. A control character such as U+0085 is not in the table,
  // as that byte stands for U+2026, and gives -1.
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) return 0x80 + i;
  return -1;
}

// The reverse of ByteOf. Each byte has a character, so this direction cannot fail.
uint32_t CharacterOf(unsigned char byte) { return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte; }

// A high unit followed by a low one forms a pair. Either of them alone is no character, and the
// callers here treat it as an error or replace it.
bool High(uint32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool Low(uint32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

const char kHexDigits[] = "0123456789abcdef";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void PblAppendCharacter(uint32_t c, std::string* out) {
  // Each range takes one more byte, with six bits in each byte after the first. U+20AC takes
  // three: 0xE2, 0x82, 0xAC. The value is not checked, so a caller must keep surrogates and values
  // past U+10FFFF away.
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | c >> 6);
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | c >> 12);
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | c >> 18);
    *out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool PblUnitsToCp1252(const std::u16string& units, std::string* text, std::string* why) {
  text->clear();
  text->reserve(units.size());
  bool ok = true;
  size_t count = units.size();
  for (size_t i = 0; i < count; ++i) {
    uint32_t unit = units[i];
    uint32_t c = unit;
    // The position of the character's first unit, kept because i moves on over a pair. Messages
    // count units, from 1.
    size_t at = i;
    bool paired = false;
    if (High(unit) && i + 1 < count && Low(units[i + 1])) {
      // 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Such a value has no 1252
      // byte, so a pair becomes a single question mark.
      c = 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
      paired = true;
      ++i;
    }
    int byte = (unit >= 0xD800 && unit < 0xE000 && !paired) ? -1 : ByteOf(c);
    if (byte >= 0) {
      *text += static_cast<char>(byte);
      continue;
    }
    *text += '?';
    // Only the first failure is described, while the conversion goes on to the end. text is
    // therefore complete even when the result is false, with a question mark for each character
    // that has no byte.
    if (ok) {
      if (unit >= 0xD800 && unit < 0xE000 && !paired)
        *why = Format("holds the unpaired surrogate 0x%04X at character %lu", unit, static_cast<unsigned long>(at + 1));
      else
        *why = Format("holds U+%04X at character %lu, which code page 1252 has no form for", c,
                      static_cast<unsigned long>(at + 1));
      ok = false;
    }
  }
  return ok;
}

std::u16string PblUnitsAt(const uint8_t* p, size_t count) {
  std::u16string units(count, u'\0');
  // Reads 2 x count bytes, low byte first, and needs no alignment. The caller must know that they
  // are there.
  for (size_t i = 0; i < count; ++i) units[i] = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
  return units;
}

void PblAppendUtf8(const std::string& text, std::string* out) {
  for (unsigned char byte : text) PblAppendCharacter(CharacterOf(byte), out);
}

std::string PblUtf16ToUtf8(const std::u16string& units) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t unit = units[i];
    if (High(unit) && i + 1 < units.size() && Low(units[i + 1])) {
      PblAppendCharacter(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00u), &out);
      ++i;
    } else {
      // An unpaired surrogate has no UTF-8 form and becomes U+FFFD, so the result cannot always be
      // turned back into the same units.
      PblAppendCharacter(High(unit) || Low(unit) ? 0xFFFD : unit, &out);
    }
  }
  return out;
}

bool PblUtf8ToUtf16(const std::string& text, std::u16string* units) {
  units->clear();
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    uint32_t c;
    size_t length;
    if (b < 0x80) {
      c = b;
      length = 1;
    } else if (b >= 0xC2 && b < 0xE0) {
      c = b & 0x1Fu;
      length = 2;
    } else if (b >= 0xE0 && b < 0xF0) {
      c = b & 0x0Fu;
      length = 3;
    } else if (b >= 0xF0 && b < 0xF5) {
      c = b & 0x07u;
      length = 4;
    } else {
      return false;
    }
    // A sequence cut short by the end of the text is refused before its missing bytes are read. On
    // failure units may hold what was converted so far.
    if (n - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = c << 6 | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // The bytes E0 80 80 give 0, below the 0x800 that three bytes must reach; ED A0 80 gives the
    // surrogate 0xD800; F4 90 80 80 gives 0x110000, past the last character.
    if (c < kLeast[length] || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) return false;
    if (c >= 0x10000) {
      *units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      *units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      *units += static_cast<char16_t>(c);
    }
    i += length;
  }
  return true;
}

std::string PblHexAscii(const std::u16string& units) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size();) {
    if (units[i] < 0x80) {
      out += static_cast<char>(units[i++]);
      continue;
    }
    size_t end = i;
    while (end < units.size() && units[end] >= 0x80) ++end;
    // The count is in UTF-16 units, so a surrogate pair counts as two.
    out += "$$HEX" + std::to_string(end - i) + "$$";
    for (; i < end; ++i) {
      uint32_t unit = units[i];
      // The low byte's digits come before the high byte's: U+00E9 alone is written as
      // $$HEX1$$e900$$ENDHEX$$.
      const uint32_t nibbles[4] = {unit >> 4 & 15, unit & 15, unit >> 12 & 15, unit >> 8 & 15};
      for (uint32_t nibble : nibbles) out += kHexDigits[nibble];
    }
    out += "$$ENDHEX$$";
  }
  return out;
}

bool PblFromHexAscii(const std::string& text, std::u16string* units, std::string* why) {
  static const char kOpen[] = "$$HEX";
  static const char kClose[] = "$$ENDHEX$$";
  units->clear();
  units->reserve(text.size());
  size_t n = text.size();
  for (size_t at = 0; at < n;) {
    if (text.compare(at, strlen(kOpen), kOpen) != 0) {
      unsigned char c = static_cast<unsigned char>(text[at]);
      if (c >= 0x80) {
        *why = Format("the byte 0x%02X at offset %lu is not 7-bit text", c, static_cast<unsigned long>(at));
        return false;
      }
      *units += static_cast<char16_t>(c);
      ++at;
      continue;
    }
    size_t p = at + strlen(kOpen);
    size_t count = 0, digits = 0;
    // Eight digits at most keep count below 100,000,000, so it cannot overflow. A ninth digit then
    // fails the test for $$.
    while (p < n && text[p] >= '0' && text[p] <= '9' && digits < 8) {
      count = count * 10 + static_cast<size_t>(text[p++] - '0');
      ++digits;
    }
    // The order matters: the $$ match shows that two characters follow p, so n - p - 2 cannot
    // wrap. The division then makes sure that four digits for each unit are there before the loop
    // reads them.
    bool good = digits > 0 && text.compare(p, 2, "$$") == 0 && count <= (n - p - 2) / 4;
    if (good) {
      p += 2;
      for (size_t u = 0; u < count && good; ++u, p += 4) {
        int d[4];
        for (int k = 0; k < 4; ++k) d[k] = HexValue(text[p + k]);
        good = d[0] >= 0 && d[1] >= 0 && d[2] >= 0 && d[3] >= 0;
        // The first two digits form the low byte, so "e900" becomes 0xE9 | 0x00 << 8 = U+00E9.
        if (good) *units += static_cast<char16_t>((d[0] << 4 | d[1]) | (d[2] << 4 | d[3]) << 8);
      }
      // Right after the counted digits the closing mark must follow, so a count that is too small
      // or too large fails here or above.
      good = good && text.compare(p, strlen(kClose), kClose) == 0;
    }
    if (!good) {
      *why = Format("the HEXASCII run at offset %lu is not $$HEXn$$, 4 x n hex digits and $$ENDHEX$$",
                    static_cast<unsigned long>(at));
      return false;
    }
    at = p + strlen(kClose);
  }
  return true;
}

bool PblEncodingFromName(const std::string& name, PblEncoding* encoding) {
  static const struct {
    const char* name;
    PblEncoding encoding;
  } kNames[] = {{"hexascii", PBL_HEXASCII}, {"utf8", PBL_UTF8}, {"utf16le", PBL_UTF16LE}, {"ansi", PBL_ANSI}};
  for (const auto& known : kNames) {
    // The names must match exactly, in lower case. For an unknown name encoding is left unchanged.
    if (name == known.name) {
      *encoding = known.encoding;
      return true;
    }
  }
  return false;
}
