// The four scans, written once for both widths of text: C is char (8-bit
// text, positions in bytes) or wchar_t (UTF-16 text, positions in code units).
//
// Every scan that may cover more than a few units (the check that a position
// lies within the text, the text's length, the backward search for a pattern,
// the forward search for CR LF) reads the text in 16-byte blocks aligned on 16
// bytes and compares all units of a block at once with SSE2. An aligned block
// never crosses a page boundary, so a block that holds any unit of the text
// (its terminator included) lies in a page the text occupies: the bytes a
// block holds before the text or behind its terminator are loaded but never
// used, and no page the text does not occupy is ever touched. A forward scan
// reads on only until it meets the terminator, four blocks at a time in
// groups aligned on 64 bytes (which never cross a page boundary either); a
// backward scan reads only blocks between the one holding its start and the
// one holding the text's first unit. UTF-16 text at an odd address (its units
// straddling blocks) takes a unit-by-unit path instead.
//
// No call measures the whole text unless its answer needs the length
// (of_LastPos from 0), so a call costs time linear in the units between the
// text's start, the position and the answer. Nothing is kept between calls.
#include "scan.h"

#include <emmintrin.h>
#include <stddef.h>

#include "id_chars.h"

static_assert(sizeof(wchar_t) == 2, "UTF-16 code units");

namespace {

enum : uint32_t { kCr = 0x0D, kLf = 0x0A };
enum : uintptr_t { kBlock = 16, kGroup = 64 };

// What differs between the widths: a unit's value, and the SSE2 comparison.
template <typename C>
struct Width;

template <>
struct Width<char> {
  static uint32_t Value(char c) { return static_cast<unsigned char>(c); }
  static __m128i Splat(uint32_t v) { return _mm_set1_epi8(static_cast<char>(v)); }
  static __m128i Equal(__m128i a, __m128i b) { return _mm_cmpeq_epi8(a, b); }
};

template <>
struct Width<wchar_t> {
  static uint32_t Value(wchar_t c) { return static_cast<uint16_t>(c); }
  static __m128i Splat(uint32_t v) { return _mm_set1_epi16(static_cast<short>(v)); }
  static __m128i Equal(__m128i a, __m128i b) { return _mm_cmpeq_epi16(a, b); }
};

// A comparison's result as one bit per byte of the block: a matching unit
// sets all its bytes' bits.
template <typename C>
struct Bits {
  static constexpr uint32_t kUnit = sizeof(C) == 1 ? 0x1u : 0x3u;   // the bits of the unit at byte 0
  static constexpr uint32_t kLastUnit = kUnit << (16 - sizeof(C));  // the bits of the block's last unit
};

uint32_t MaskOf(__m128i compared) { return static_cast<uint32_t>(_mm_movemask_epi8(compared)); }
__m128i LoadBlock(const char* block) { return _mm_load_si128(reinterpret_cast<const __m128i*>(block)); }
const char* BlockOf(const void* p) {
  return reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kBlock - 1));
}
uint32_t LowestBit(uint32_t mask) { return static_cast<uint32_t>(__builtin_ctz(mask)); }
uint32_t HighestBit(uint32_t mask) { return 31u - static_cast<uint32_t>(__builtin_clz(mask)); }

template <typename C>
uint32_t At(const C* text, int32_t index) {
  return Width<C>::Value(text[index]);
}

template <typename C>
bool Vectorised(const C* text) {
  return reinterpret_cast<uintptr_t>(text) % sizeof(C) == 0;
}

// The index of the unit at byte address p of text.
template <typename C>
int32_t IndexOf(const C* text, const char* p) {
  return static_cast<int32_t>((p - reinterpret_cast<const char*>(text)) / static_cast<ptrdiff_t>(sizeof(C)));
}

// The index of the first terminator at or after index from, or limit if none
// lies before limit. The text must reach from (from at most its length).
// Reads nothing beyond the aligned 64-byte group that holds the terminator or
// index limit - 1.
template <typename C>
int32_t FindEnd(const C* text, int32_t from, int32_t limit) {
  if (from >= limit) return limit;
  if (!Vectorised(text)) {
    int32_t i = from;
    while (i < limit && At(text, i) != 0) ++i;
    return i;
  }
  const __m128i zero = _mm_setzero_si128();
  const char* start = reinterpret_cast<const char*>(text + from);
  const char* block = BlockOf(start);
  uint32_t mask = MaskOf(Width<C>::Equal(LoadBlock(block), zero)) & (~0u << (start - block));
  // Single blocks up to a 64-byte boundary, then four blocks at a time: an
  // aligned group of 64 bytes never crosses a page boundary either.
  for (;;) {
    if (mask != 0) {
      int32_t i = IndexOf(text, block + LowestBit(mask));
      return i < limit ? i : limit;
    }
    block += kBlock;
    if (IndexOf(text, block) >= limit) return limit;
    if (reinterpret_cast<uintptr_t>(block) % kGroup == 0) break;
    mask = MaskOf(Width<C>::Equal(LoadBlock(block), zero));
  }
  for (;;) {
    __m128i a = Width<C>::Equal(LoadBlock(block), zero);
    __m128i b = Width<C>::Equal(LoadBlock(block + kBlock), zero);
    __m128i c = Width<C>::Equal(LoadBlock(block + 2 * kBlock), zero);
    __m128i d = Width<C>::Equal(LoadBlock(block + 3 * kBlock), zero);
    if (MaskOf(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) {
      uint32_t low = MaskOf(a) | (MaskOf(b) << 16);
      uint32_t high = MaskOf(c) | (MaskOf(d) << 16);
      uint32_t offset = low != 0 ? LowestBit(low) : 32 + LowestBit(high);
      int32_t i = IndexOf(text, block + offset);
      return i < limit ? i : limit;
    }
    block += kGroup;
    if (IndexOf(text, block) >= limit) return limit;
  }
}

template <typename C>
int32_t Length(const C* text) {
  return FindEnd(text, 0, INT32_MAX);
}

// The smaller of index and the text's length: how far the text reaches
// towards index, read no further than both.
template <typename C>
int32_t Reach(const C* text, int32_t index) {
  return index <= 0 ? 0 : FindEnd(text, 0, index);
}

// v - 1 in 32-bit two's complement, as the host's own arithmetic would wrap.
int32_t Decrement(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) - 1u); }

// True if pattern occurs in text at the 0-based offset (at most the text's
// length). Stops at the first difference, which at the latest is the text's
// terminator.
template <typename C>
bool MatchAt(const C* text, const C* pattern, int32_t offset) {
  for (int32_t k = 0; At(pattern, k) != 0; ++k) {
    if (At(text, offset + k) != At(pattern, k)) return false;
  }
  return true;
}

// Whether each unit of a block is followed, `J` units on, by the unit `unit`;
// the block's last J units pass, their followers lying in the next block.
template <typename C, int J>
__m128i Followed(__m128i v, __m128i unit) {
  const __m128i behind = _mm_srli_si128(Width<C>::Equal(v, unit), J * sizeof(C));
  return _mm_or_si128(behind, _mm_slli_si128(_mm_set1_epi8(-1), 16 - J * sizeof(C)));
}

// The first units of a pattern (up to four) as LastMatch looks for them.
struct Prefix {
  __m128i unit[4];
  int32_t length;  // how many of them count: the pattern's length, at most 4
};

// The candidates of one block for LastMatch, as a vector: the units that
// begin the pattern's first units (as far as the block shows them).
template <typename C>
__m128i Candidates(__m128i v, const Prefix& prefix) {
  __m128i candidates = Width<C>::Equal(v, prefix.unit[0]);
  if (prefix.length > 1) candidates = _mm_and_si128(candidates, Followed<C, 1>(v, prefix.unit[1]));
  if (prefix.length > 2) candidates = _mm_and_si128(candidates, Followed<C, 2>(v, prefix.unit[2]));
  if (prefix.length > 3) candidates = _mm_and_si128(candidates, Followed<C, 3>(v, prefix.unit[3]));
  return candidates;
}

// The last index s from `from` down to 0 where pattern (of length m, at
// least 1) occurs, or -1. The text must reach from + m - 1. Candidates are
// the units where the pattern's first four units (or all, if fewer) begin, as
// far as the block shows them; each is confirmed by MatchAt. Every block read lies between the one holding the
// unit at from and the one holding the text's first unit, so it holds units
// of the text; that bound is known, so blocks below the first are taken four
// at a time without regard to any wider alignment.
template <typename C>
int32_t LastMatch(const C* text, const C* pattern, int32_t m, int32_t from) {
  if (from < 0) return -1;
  if (!Vectorised(text)) {
    for (int32_t s = from; s >= 0; --s) {
      if (MatchAt(text, pattern, s)) return s;
    }
    return -1;
  }
  Prefix prefix;
  prefix.length = m < 4 ? m : 4;
  for (int32_t k = 0; k < 4; ++k) prefix.unit[k] = Width<C>::Splat(k < prefix.length ? At(pattern, k) : 0);
  const char* base = reinterpret_cast<const char*>(text);
  const char* lowest = BlockOf(base);
  const char* last = reinterpret_cast<const char*>(text + from);
  // The candidates of the block at b, highest first: the index of the first
  // that MatchAt confirms, or -1.
  auto confirm = [text, pattern](const char* b, uint32_t mask) -> int32_t {
    while (mask != 0) {
      uint32_t offset = HighestBit(mask) & ~uint32_t(sizeof(C) - 1);
      int32_t s = IndexOf(text, b + offset);
      if (MatchAt(text, pattern, s)) return s;
      mask &= (1u << offset) - 1;
    }
    return -1;
  };
  const char* block = BlockOf(last);
  // The bytes up to and including the unit at from.
  uint32_t mask = MaskOf(Candidates<C>(LoadBlock(block), prefix)) & ((1u << (last - block + sizeof(C))) - 1);
  for (;;) {
    if (block == lowest) mask &= ~0u << (base - block);  // the bytes before the text
    int32_t s = confirm(block, mask);
    if (s >= 0 || block == lowest) return s;
    // The next four blocks at a time, while all four lie above the lowest.
    while (reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(lowest) > 4 * kBlock) {
      __m128i a = Candidates<C>(LoadBlock(block - kBlock), prefix);
      __m128i b = Candidates<C>(LoadBlock(block - 2 * kBlock), prefix);
      __m128i c = Candidates<C>(LoadBlock(block - 3 * kBlock), prefix);
      __m128i d = Candidates<C>(LoadBlock(block - 4 * kBlock), prefix);
      if (MaskOf(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) {
        if ((s = confirm(block - kBlock, MaskOf(a))) >= 0) return s;
        if ((s = confirm(block - 2 * kBlock, MaskOf(b))) >= 0) return s;
        if ((s = confirm(block - 3 * kBlock, MaskOf(c))) >= 0) return s;
        if ((s = confirm(block - 4 * kBlock, MaskOf(d))) >= 0) return s;
      }
      block -= 4 * kBlock;
    }
    block -= kBlock;
    mask = MaskOf(Candidates<C>(LoadBlock(block), prefix));
  }
}

// The index of the first CR LF's CR at or after index from, or else of the
// terminator. The text must reach from.
template <typename C>
int32_t LineEnd(const C* text, int32_t from) {
  if (!Vectorised(text)) {
    int32_t i = from;
    while (At(text, i) != 0 && !(At(text, i) == kCr && At(text, i + 1) == kLf)) ++i;
    return i;
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i cr = Width<C>::Splat(kCr);
  const __m128i lf = Width<C>::Splat(kLf);
  const char* start = reinterpret_cast<const char*>(text + from);
  const char* block = BlockOf(start);
  uint32_t skip = static_cast<uint32_t>(start - block);
  for (;;) {
    __m128i v = LoadBlock(block);
    uint32_t end = MaskOf(Width<C>::Equal(v, zero));
    // A CR whose LF lies in the same block, or a CR as the block's last unit
    // (its LF, if any, is in the next block: confirmed below).
    uint32_t pair =
        MaskOf(Width<C>::Equal(v, cr)) & ((MaskOf(Width<C>::Equal(v, lf)) >> sizeof(C)) | Bits<C>::kLastUnit);
    uint32_t mask = (end | pair) & (~0u << skip);
    while (mask != 0) {
      uint32_t offset = LowestBit(mask);
      int32_t i = IndexOf(text, block + offset);
      if ((end >> offset) & 1) return i;
      if (At(text, i + 1) == kLf) return i;  // a CR is never the terminator: i + 1 lies in the text
      mask &= ~(uint32_t(Bits<C>::kUnit) << offset);
    }
    block += kBlock;
    skip = 0;
  }
}

template <typename C>
int32_t GetIdentifier(const C* script, int32_t* pos, int32_t* identEnd) {
  int32_t p = *pos;
  *pos = 0;
  *identEnd = 0;
  if (script == nullptr || p < 1) return -1;
  int32_t i = p - 1;
  if (Reach(script, i) < i) return -1;  // the start lies beyond n + 1
  if (At(script, i) == 0) return 0;     // just behind the last character
  while (!IsIdentifierUnit(At(script, i))) {
    ++i;
    if (At(script, i) == 0) return 0;
  }
  int32_t first = i;
  while (first > 0 && IsIdentifierUnit(At(script, first - 1))) --first;
  while (IsIdentifierUnit(At(script, i + 1))) ++i;  // the terminator ends the run
  *pos = first + 1;
  *identEnd = i + 1;
  return i - first + 1;
}

template <typename C>
int32_t LastPos(const C* script, const C* pattern, int32_t* pos) {
  if (script == nullptr || At(script, 0) == 0) return 0;
  if (pattern == nullptr || At(pattern, 0) == 0) return 0;
  int32_t p = *pos;
  int32_t last = p == 0 ? Length(script) - 1 : Decrement(p);
  *pos = last;
  if (p < 0) return 0;  // nothing lies before the text
  // Beyond n + 1 the search starts from n + 1: no further than the text reaches.
  int32_t reach = p == 0 ? last : Reach(script, last);
  int32_t m = Length(pattern);
  return LastMatch(script, pattern, m, reach - m + 1) + 1;
}

template <typename C>
int32_t GetLineAt(const C* script, int32_t* pos, int32_t* lineStart, int32_t* lineEnd) {
  if (script == nullptr || At(script, 0) == 0) {
    *lineStart = 1;
    *lineEnd = 0;
    return 0;
  }
  // Positions outside 1 to n + 1 have no character and take the search below:
  // below 1 finds no CR LF before it (the first line), above n + 1 searches
  // back from n + 1 (the last line).
  int32_t p = *pos;
  int32_t reach = p >= 1 ? Reach(script, p - 1) : -1;
  uint32_t c = (p >= 1 && reach == p - 1) ? At(script, p - 1) : 0;
  int32_t start;
  if (c == kCr) {
    // The line after the CR LF that this CR is taken to begin. A CR as the
    // last character leaves that line empty, just behind the text's end.
    if (At(script, p) == 0) {
      *lineStart = p + 2;
      *lineEnd = p;
      return 0;
    }
    start = p + 2;
  } else if (c == kLf) {
    start = p + 1;
  } else {
    const C crLf[] = {static_cast<C>(kCr), static_cast<C>(kLf), 0};
    int32_t q = reach >= 0 ? LastMatch(script, crLf, 2, reach - 1) + 1 : 0;
    *pos = Decrement(p);
    start = q != 0 ? q + 2 : 1;
  }
  *lineStart = start;
  *lineEnd = LineEnd(script, start - 1);  // the CR's index is the position before it; the terminator's is n
  return 0;
}

}  // namespace

int32_t __stdcall of_IsValidIdChar(int32_t c) { return IsIdentifierUnit(static_cast<uint8_t>(c)) ? 1 : 0; }

int32_t __stdcall of_GetIdentifier(const char* script, int32_t* pos, int32_t* identEnd) {
  return GetIdentifier(script, pos, identEnd);
}

int32_t __stdcall of_LastPos(const char* script, const char* pattern, int32_t* pos) {
  return LastPos(script, pattern, pos);
}

int32_t __stdcall of_GetLineAt(const char* script, int32_t* pos, int32_t* lineStart, int32_t* lineEnd) {
  return GetLineAt(script, pos, lineStart, lineEnd);
}

int32_t __stdcall of_IsValidIdCharW(int32_t c) { return IsIdentifierUnit(static_cast<uint16_t>(c)) ? 1 : 0; }

int32_t __stdcall of_GetIdentifierW(const wchar_t* script, int32_t* pos, int32_t* identEnd) {
  return GetIdentifier(script, pos, identEnd);
}

int32_t __stdcall of_LastPosW(const wchar_t* script, const wchar_t* pattern, int32_t* pos) {
  return LastPos(script, pattern, pos);
}

int32_t __stdcall of_GetLineAtW(const wchar_t* script, int32_t* pos, int32_t* lineStart, int32_t* lineEnd) {
  return GetLineAt(script, pos, lineStart, lineEnd);
}
