// fenwold.dll as a host calls it: loaded by name, every function resolved
// under each of its export names, called through stdcall pointers; the 8-bit
// scans and their UTF-16 twins (the W functions) run the same cases. The same
// source runs against the 32-bit and the 64-bit DLL.
//
// Every text (and pattern) lies in pages of its own between two no-access
// pages, its terminator ending the last readable page or its first unit
// starting at a chosen offset of the first one, so any read of a page the
// text does not occupy faults. The bytes around it in its own pages hold
// terminators, CR LF and identifier characters, so a scan that uses a byte
// outside the text gives a wrong answer.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdint.h>
#include <string.h>
#include <windows.h>

#include <string>

#include "common/exports.h"
#include "host/host_view.h"
#include "id_chars.h"
#include "scan_reference.h"

namespace {

template <typename C>
using Text = std::basic_string<C>;

// The 8-bit text as given; for UTF-16 each byte becomes the code unit of the
// same value (so "\xE9" is U+00E9).
template <typename C>
Text<C> Widen(const std::string& bytes) {
  Text<C> text;
  for (char b : bytes) text += static_cast<C>(static_cast<unsigned char>(b));
  return text;
}

template <typename C>
uint32_t Value(C c) {
  return sizeof(C) == 1 ? static_cast<unsigned char>(c) : static_cast<uint16_t>(c);
}

// A text as a message shows it: printable ASCII as it is, the rest escaped.
template <typename C>
std::string Show(const Text<C>& text) {
  std::string out = "\"";
  char hex[16];
  for (C c : text) {
    uint32_t v = Value(c);
    if (v >= 0x20 && v < 0x7F && v != '\\') {
      out += static_cast<char>(v);
    } else {
      snprintf(hex, sizeof(hex), v < 0x100 ? "\\x%02X" : "\\u%04X", v);
      out += hex;
    }
  }
  return out + "\"";
}

const char* WidthName(size_t size) { return size == 1 ? "8-bit" : "UTF-16"; }

// ---- placing texts between no-access pages ---------------------------------------

enum Guard { kGuardAfter, kGuardBefore };
const Guard kGuards[] = {kGuardAfter, kGuardBefore};

// Bytes around a text in its pages: terminators, CR LF, identifier characters.
const unsigned char kJunk[] = {0x00, 0x0D, 0x0A, 'a', '_',  0x0D, 0x00, 'b', 0x0A,
                               0x0D, '#',  0x00, 'x', 0x0D, 0x0A, 0x00, 'l'};

// A copy of a text and its terminator between two no-access pages: with
// kGuardAfter the terminator is the last readable byte, with kGuardBefore the
// text starts `offset` bytes into the first readable page.
template <typename C>
class Placed {
 public:
  Placed(const Text<C>& text, Guard guard, size_t offset = 0) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    size_t bytes = (text.size() + 1) * sizeof(C);
    size_t dataPages = (bytes + offset + page_ - 1) / page_;
    base_ =
        static_cast<char*>(VirtualAlloc(nullptr, (dataPages + 2) * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (base_ == nullptr) return;
    char* data = base_ + page_;
    for (size_t k = 0; k < dataPages * page_; ++k) data[k] = static_cast<char>(kJunk[k % sizeof(kJunk)]);
    char* at = guard == kGuardAfter ? data + dataPages * page_ - bytes : data + offset;
    memcpy(at, text.c_str(), bytes);
    text_ = reinterpret_cast<C*>(at);
    units_ = text.size();
    DWORD old;
    ok_ = VirtualProtect(base_, page_, PAGE_NOACCESS, &old) != 0 &&
          VirtualProtect(data + dataPages * page_, page_, PAGE_NOACCESS, &old) != 0;
  }
  ~Placed() {
    if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
  }
  Placed(const Placed&) = delete;
  Placed& operator=(const Placed&) = delete;

  bool ok() const { return ok_; }
  const C* get() const { return text_; }

  // Makes every whole page from text index `from` onwards no-access, so a call
  // that reads that far faults.
  bool FenceFrom(size_t from) {
    char* start = reinterpret_cast<char*>(text_ + from);
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(start) + page_ - 1) / page_ * page_;
    char* first = reinterpret_cast<char*>(aligned);
    char* end = reinterpret_cast<char*>(text_ + units_ + 1);
    size_t length = static_cast<size_t>(end - first) / page_ * page_;
    DWORD old;
    return length > 0 && VirtualProtect(first, length, PAGE_NOACCESS, &old) != 0;
  }

 private:
  size_t page_ = 0;
  char* base_ = nullptr;
  C* text_ = nullptr;
  size_t units_ = 0;
  bool ok_ = false;
};

std::string GuardName(Guard guard, size_t offset = 0) {
  return guard == kGuardAfter ? "no-access page after" : "no-access page before, offset " + std::to_string(offset);
}

// ---- the scans step by step ---------------------------------------------------------
// The reference (scan_reference.h), the scans one unit at a time. The DLL must
// give the same result and leave the same values in every reference for every
// start position of of_GetIdentifier, and the positions up to n + 1 of the
// other two.

// ---- the DLL ------------------------------------------------------------------------

// One width's four functions as the host declares them.
template <typename C>
struct Scans {
  typedef int32_t(__stdcall* IsValidIdCharFn)(int32_t c);
  typedef int32_t(__stdcall* GetIdentifierFn)(const C* script, int32_t* pos, int32_t* identEnd);
  typedef int32_t(__stdcall* LastPosFn)(const C* script, const C* pattern, int32_t* pos);
  typedef int32_t(__stdcall* GetLineAtFn)(const C* script, int32_t* pos, int32_t* lineStart, int32_t* lineEnd);
  IsValidIdCharFn IsValidIdChar = nullptr;
  GetIdentifierFn GetIdentifier = nullptr;
  LastPosFn LastPos = nullptr;
  GetLineAtFn GetLineAt = nullptr;
};

#ifdef _WIN64
const bool kDecorated = false;  // x64 has one calling convention and no decoration
#else
const bool kDecorated = true;
#endif

std::string Decorated(const HostExport& e) { return "_" + std::string(e.name) + "@" + std::to_string(e.argumentBytes); }

// The host view's export table: the 8-bit functions, then the W functions,
// each block in alphabetical order. The 32-bit DLL has each decorated name
// four ordinals before its plain one (1 to 4 and 9 to 12); the 64-bit DLL has
// only the plain ones, at the same ordinals.
static_assert(sizeof(kFenwoldExports) / sizeof(kFenwoldExports[0]) == 8, "four scans, 8-bit and W");
int DecoratedOrdinal(int k) { return kFenwoldExports[k].ordinal - 4; }
int PlainOrdinal(int k) { return kFenwoldExports[k].ordinal; }

class ScanTest : public ::testing::Test {
 protected:
  HMODULE module = nullptr;
  Scans<char> narrow;
  Scans<wchar_t> wide;

  void SetUp() override {
    module = LoadLibraryA("fenwold.dll");
    ASSERT_NE(module, nullptr) << "fenwold.dll did not load";
    Resolve(0, 4, &narrow);
    Resolve(4, 8, &wide);
    ASSERT_FALSE(HasFailure());
  }

  void TearDown() override {
    if (module != nullptr) FreeLibrary(module);
  }

  FARPROC Export(const std::string& name) const { return ExportOf<FARPROC>(module, name.c_str()); }

  // Each function by its plain name, which on the 32-bit DLL must name the
  // same function as the decorated one.
  template <typename C>
  void Resolve(int first, int end, Scans<C>* scans) {
    FARPROC found[4] = {};
    for (int k = first; k < end; ++k) {
      found[k - first] = Export(kFenwoldExports[k].name);
      EXPECT_NE(found[k - first], nullptr) << "export not found: " << kFenwoldExports[k].name;
      if (kDecorated) {
        EXPECT_EQ(Export(Decorated(kFenwoldExports[k])), found[k - first]) << Decorated(kFenwoldExports[k]);
      }
    }
    scans->GetIdentifier = reinterpret_cast<typename Scans<C>::GetIdentifierFn>(reinterpret_cast<void*>(found[0]));
    scans->GetLineAt = reinterpret_cast<typename Scans<C>::GetLineAtFn>(reinterpret_cast<void*>(found[1]));
    scans->IsValidIdChar = reinterpret_cast<typename Scans<C>::IsValidIdCharFn>(reinterpret_cast<void*>(found[2]));
    scans->LastPos = reinterpret_cast<typename Scans<C>::LastPosFn>(reinterpret_cast<void*>(found[3]));
  }
};

TEST_F(ScanTest, ExportsEachFunctionUnderItsNamesAtItsOrdinals) {
  for (int k = 0; k < 8; ++k) {
    FARPROC plain = Export(kFenwoldExports[k].name);
    EXPECT_NE(plain, nullptr) << kFenwoldExports[k].name;
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(PlainOrdinal(k))), plain)
        << "ordinal " << PlainOrdinal(k) << " is not " << kFenwoldExports[k].name;
    FARPROC decorated = GetProcAddress(module, MAKEINTRESOURCEA(DecoratedOrdinal(k)));
    if (kDecorated) {
      EXPECT_EQ(decorated, plain) << "ordinal " << DecoratedOrdinal(k) << " is not " << Decorated(kFenwoldExports[k]);
      EXPECT_EQ(Export(Decorated(kFenwoldExports[k])), plain) << Decorated(kFenwoldExports[k]);
    } else {
      EXPECT_EQ(decorated, nullptr) << "the 64-bit DLL has no ordinal " << DecoratedOrdinal(k);
      EXPECT_EQ(Export(Decorated(kFenwoldExports[k])), nullptr)
          << "the 64-bit DLL exports " << Decorated(kFenwoldExports[k]);
    }
  }
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(17)), nullptr) << "no seventeenth export";
}

TEST_F(ScanTest, IdentifierCharactersAreExactlyTheSixtySevenAsciiCharacters) {
  ASSERT_EQ(strlen(kIdentifierCharacters), 67u);
  int count = 0;
  for (int32_t c = 0; c < 0x10000; ++c) {
    int32_t expected = (c != 0 && c < 128 && strchr(kIdentifierCharacters, c) != nullptr) ? 1 : 0;
    count += expected;
    // Only the low 16 bits count: the whole UTF-16 unit, not its low byte.
    ASSERT_EQ(wide.IsValidIdChar(c), expected) << "unit " << c;
    ASSERT_EQ(wide.IsValidIdChar(c | 0x10000), expected) << "unit " << c << " + 0x10000";
    ASSERT_EQ(wide.IsValidIdChar(static_cast<int32_t>(0xFFFF0000u | static_cast<uint32_t>(c))), expected)
        << "unit " << c << " sign-extended";
    if (c >= 256) continue;
    // Only the low 8 bits count.
    EXPECT_EQ(narrow.IsValidIdChar(c), expected) << "byte " << c;
    EXPECT_EQ(narrow.IsValidIdChar(c | 0x100), expected) << "byte " << c << " + 0x100";
    EXPECT_EQ(narrow.IsValidIdChar(c | 0x7FFFFF00), expected) << "byte " << c << " + 0x7FFFFF00";
    EXPECT_EQ(narrow.IsValidIdChar(static_cast<int32_t>(0xFFFFFF00u | static_cast<uint32_t>(c))), expected)
        << "byte " << c << " sign-extended";
  }
  EXPECT_EQ(count, 67);
  EXPECT_EQ(wide.IsValidIdChar(0x141), 0) << "U+0141 is not A";
  EXPECT_EQ(narrow.IsValidIdChar(0x141), 1) << "its low byte is";
}

// ---- tables of cases, for both widths ------------------------------------------------

struct IdentifierRow {
  const char* text;
  int32_t start, result, pos, identEnd;
};
const IdentifierRow kIdentifierRows[] = {
    {"abc", 1, 3, 1, 3},
    {"abc", 2, 3, 1, 3},
    {"abc", 3, 3, 1, 3},
    {"abc", 4, 0, 0, 0},
    {"abc", 5, -1, 0, 0},
    {"abc", 0, -1, 0, 0},
    {"abc", -1, -1, 0, 0},
    {"abc", INT_MAX, -1, 0, 0},
    {"abc", INT_MIN, -1, 0, 0},
    {"", 1, 0, 0, 0},
    {"", 2, -1, 0, 0},
    {"", 0, -1, 0, 0},
    {"  x_1 = y", 1, 3, 3, 5},
    {"  x_1 = y", 2, 3, 3, 5},
    {"  x_1 = y", 3, 3, 3, 5},
    {"  x_1 = y", 4, 3, 3, 5},
    {"  x_1 = y", 5, 3, 3, 5},
    {"  x_1 = y", 6, 1, 9, 9},
    {"  x_1 = y", 7, 1, 9, 9},
    {"  x_1 = y", 8, 1, 9, 9},
    {"  x_1 = y", 9, 1, 9, 9},
    {"  x_1 = y", 10, 0, 0, 0},
    {"  x_1 = y", 11, -1, 0, 0},
    {"li_count += 1", 2, 8, 1, 8},
    {"li_count += 1", 9, 1, 13, 13},
    {"a-b#c$d%e", 5, 9, 1, 9},
    {"x = 10", 2, 2, 5, 6},
    {"x  ", 2, 0, 0, 0},
    {"a bc", 3, 2, 3, 4},
    {"a.b(c)", 2, 1, 3, 3},
    // Bytes (units) of 128 and above are never identifier characters.
    {"\xE4"
     "bc d",
     1, 2, 2, 3},
    {"ab\xC3\xA9"
     "cd",
     1, 2, 1, 2},
    {"ab\xC3\xA9"
     "cd",
     3, 2, 5, 6},
    {"\xC3\xA9\xFF", 1, 0, 0, 0},
    // A lone CR or LF is just another separator.
    {"ab\r\ncd", 3, 2, 5, 6},
    {"\r\n\r\n", 1, 0, 0, 0},
};

struct LastPosRow {
  const char* text;
  const char* pattern;
  int32_t pos, result, posAfter;
};
const LastPosRow kLastPosRows[] = {
    {"abcabc", "bc", 0, 5, 5},
    {"abcabc", "bc", 6, 5, 5},
    {"abcabc", "bc", 5, 2, 4},
    {"abcabc", "bc", 4, 2, 3},
    {"abcabc", "bc", 3, 2, 2},
    {"abcabc", "bc", 2, 0, 1},
    {"abcabc", "bc", 1, 0, 0},
    {"abcabc", "bc", -1, 0, -2},
    // Just behind the text and beyond it: the whole text, pos still
    // decreased by one.
    {"abcabc", "bc", 7, 5, 6},
    {"abcabc", "bc", 8, 5, 7},
    {"abcabc", "bc", 1000, 5, 999},
    {"abcabc", "bc", INT_MAX, 5, INT_MAX - 1},
    // Below the text: nothing, pos decreased in 32-bit arithmetic.
    {"abcabc", "bc", -50, 0, -51},
    {"abcabc", "bc", INT_MIN, 0, INT_MAX},
    // Empty text or pattern: pos untouched.
    {"", "a", 3, 0, 3},
    {"", "a", 0, 0, 0},
    {"abc", "", 2, 0, 2},
    {"abc", "", 0, 0, 0},
    {"ab", "abc", 0, 0, 1},
    {"ab", "abc", 3, 0, 2},
    {"ABC", "b", 0, 0, 2},
    {"aaa", "aa", 0, 2, 2},
    {"aaa", "aa", 3, 2, 2},
    {"aaa", "aa", 2, 1, 1},
    {"abc", "abc", 0, 1, 2},
    {"abc", "abc", 4, 1, 3},
    {"abc", "abc", 9, 1, 8},
    {"xyz", "yz", 4, 2, 3},
    {"xyz", "yz", 3, 2, 2},
    {"xyz", "yz", 2, 0, 1},
    {"a\xE9"
     "b\xE9",
     "\xE9", 0, 4, 3},
    {"a\xC9", "\xE9", 0, 0, 1},
    {"a\r\nb\r\n", "\r\n", 0, 5, 5},
    {"a\r\nb\r\n", "\r\n", 5, 2, 4},
    {"a\rb\nc", "\r\n", 0, 0, 4},
    // Patterns longer than a block of 16 bytes.
    {"0123456789abcdefghij0123456789abcdefghij!", "0123456789abcdefghij", 0, 21, 40},
    {"0123456789abcdefghij0123456789abcdefghij!", "0123456789abcdefghij", 40, 21, 39},
    {"0123456789abcdefghij0123456789abcdefghij!", "0123456789abcdefghij", 39, 1, 38},
    {"0123456789abcdefghij0123456789abcdefghi", "0123456789abcdefghij0123456789abcdefghij", 0, 0, 38},
};

struct LineRow {
  const char* text;
  int32_t pos, lineStart, lineEnd, posAfter;
};
const char* const kTenChars = "ab\r\ncd\r\nef";
const LineRow kLineRows[] = {
    {kTenChars, 1, 1, 2, 0},
    {kTenChars, 2, 1, 2, 1},
    {kTenChars, 3, 5, 6, 3},
    {kTenChars, 4, 5, 6, 4},
    {kTenChars, 5, 5, 6, 4},
    {kTenChars, 6, 5, 6, 5},
    {kTenChars, 7, 9, 10, 7},
    {kTenChars, 8, 9, 10, 8},
    {kTenChars, 9, 9, 10, 8},
    {kTenChars, 10, 9, 10, 9},
    {kTenChars, 11, 9, 10, 10},
    // Below 1: the first line; above n + 1: the last line; pos decreased
    // by one in 32-bit arithmetic either way.
    {kTenChars, 0, 1, 2, -1},
    {kTenChars, -7, 1, 2, -8},
    {kTenChars, INT_MIN, 1, 2, INT_MAX},
    {kTenChars, 12, 9, 10, 11},
    {kTenChars, 1000, 9, 10, 999},
    {kTenChars, INT_MAX, 9, 10, INT_MAX - 1},
    // Empty text: an empty first line, pos untouched.
    {"", 1, 1, 0, 1},
    {"", 0, 1, 0, 0},
    {"", 5, 1, 0, 5},
    {"", -5, 1, 0, -5},
    // The empty line behind a final break and between two breaks.
    {"ab\r\n", 3, 5, 4, 3},
    {"ab\r\n", 4, 5, 4, 4},
    {"ab\r\n", 5, 5, 4, 4},
    {"ab\r\n", 1, 1, 2, 0},
    {"ab\r\n", 9, 5, 4, 8},
    {"ab\r\n\r\n", 3, 5, 4, 3},
    {"ab\r\n\r\n", 5, 7, 6, 5},
    {"ab\r\n\r\n", 6, 7, 6, 6},
    {"ab\r\n\r\n", 7, 7, 6, 6},
    {"\r\n", 1, 3, 2, 1},
    {"\r\n", 2, 3, 2, 2},
    {"\r\n", 3, 3, 2, 2},
    {"\r\nab", 3, 3, 4, 2},
    {"\r\nab", 0, 1, 0, -1},
    // No CR LF anywhere.
    {"abc def", 1, 1, 7, 0},
    {"abc def", 4, 1, 7, 3},
    {"abc def", 8, 1, 7, 7},
    // A lone LF counts only at the position itself.
    {"a\nb\r\nc", 2, 3, 3, 2},
    {"a\nb\r\nc", 3, 1, 3, 2},
    {"a\nb\r\nc", 1, 1, 3, 0},
    {"a\nb\r\nc", 4, 6, 6, 4},
    {"a\nb\r\nc", 7, 6, 6, 6},
    // A CR at the position is taken as the first half of a CR LF, even when
    // no LF follows; as the last character it gives lineStart n + 2.
    {"a\rb\r\nc", 2, 4, 3, 2},
    {"a\rb", 2, 4, 3, 2},
    {"a\rb", 3, 1, 3, 2},
    {"ab\r", 3, 5, 3, 3},
    {"\r", 1, 3, 1, 1},
    {"\n", 1, 2, 1, 1},
    // A CR as the last byte of a 16-byte line, its LF the next one's first.
    {"0123456789abcde\r\nx", 17, 18, 18, 17},
    {"0123456789abcde\r\nx", 18, 18, 18, 17},
    {"0123456789abcde\r\nx", 15, 1, 15, 14},
};

template <typename C>
void GetIdentifierRows(const Scans<C>& scans) {
  for (Guard guard : kGuards) {
    for (const IdentifierRow& row : kIdentifierRows) {
      Placed<C> text(Widen<C>(row.text), guard);
      ASSERT_TRUE(text.ok());
      int32_t pos = row.start;
      int32_t identEnd = 12345;
      std::string where = Show(Widen<C>(row.text)) + " from " + std::to_string(row.start) + ", " + GuardName(guard) +
                          ", " + WidthName(sizeof(C));
      EXPECT_EQ(scans.GetIdentifier(text.get(), &pos, &identEnd), row.result) << where;
      EXPECT_EQ(pos, row.pos) << "pos, " << where;
      EXPECT_EQ(identEnd, row.identEnd) << "identEnd, " << where;
    }
  }
}

TEST_F(ScanTest, GetIdentifierFindsTheIdentifierAtOrAfterTheStart) {
  GetIdentifierRows(narrow);
  GetIdentifierRows(wide);
}

template <typename C>
void LastPosRows(const Scans<C>& scans) {
  for (Guard guard : kGuards) {
    for (const LastPosRow& row : kLastPosRows) {
      Placed<C> text(Widen<C>(row.text), guard);
      Placed<C> pattern(Widen<C>(row.pattern), guard);
      ASSERT_TRUE(text.ok() && pattern.ok());
      int32_t pos = row.pos;
      std::string where = Show(Widen<C>(row.pattern)) + " in " + Show(Widen<C>(row.text)) + " from " +
                          std::to_string(row.pos) + ", " + GuardName(guard) + ", " + WidthName(sizeof(C));
      EXPECT_EQ(scans.LastPos(text.get(), pattern.get(), &pos), row.result) << where;
      EXPECT_EQ(pos, row.posAfter) << "pos, " << where;
    }
  }
}

TEST_F(ScanTest, LastPosFindsTheLastOccurrenceUpToThePosition) {
  LastPosRows(narrow);
  LastPosRows(wide);
}

template <typename C>
void LineRows(const Scans<C>& scans) {
  for (Guard guard : kGuards) {
    for (const LineRow& row : kLineRows) {
      Placed<C> text(Widen<C>(row.text), guard);
      ASSERT_TRUE(text.ok());
      int32_t pos = row.pos;
      int32_t lineStart = 12345;
      int32_t lineEnd = 12345;
      EXPECT_EQ(scans.GetLineAt(text.get(), &pos, &lineStart, &lineEnd), 0);
      std::string where = "position " + std::to_string(row.pos) + " in " + Show(Widen<C>(row.text)) + ", " +
                          GuardName(guard) + ", " + WidthName(sizeof(C));
      EXPECT_EQ(lineStart, row.lineStart) << where;
      EXPECT_EQ(lineEnd, row.lineEnd) << where;
      EXPECT_EQ(pos, row.posAfter) << "pos, " << where;
    }
  }
}

TEST_F(ScanTest, GetLineAtGivesTheLineAroundThePosition) {
  LineRows(narrow);
  LineRows(wide);
}

TEST_F(ScanTest, WideUnitsCompareByTheirWholeValue) {
  // A unit whose low byte is an identifier character, CR, LF or zero is none
  // of them; U+0A0D holds the bytes CR LF; U+4E00 (a Chinese "one") has a
  // zero low byte and does not end the text.
  const wchar_t text[] = L"a\u0141b \u4E61\u4E00x\u0A0D\u0D0Ay\r\n\u4E2D\u6587 z";
  Placed<wchar_t> placed(text, kGuardAfter);
  ASSERT_TRUE(placed.ok());
  int32_t pos = 1, identEnd = 0;
  EXPECT_EQ(wide.GetIdentifier(placed.get(), &pos, &identEnd), 1);
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(identEnd, 1);
  pos = 2;
  EXPECT_EQ(wide.GetIdentifier(placed.get(), &pos, &identEnd), 1);
  EXPECT_EQ(pos, 3);
  pos = 5;
  EXPECT_EQ(wide.GetIdentifier(placed.get(), &pos, &identEnd), 1);
  EXPECT_EQ(pos, 7);
  // The only CR LF is at 11; the line after it is "\u4E2D\u6587 z", 13 to 16.
  int32_t lineStart = 0, lineEnd = 0;
  pos = 6;
  wide.GetLineAt(placed.get(), &pos, &lineStart, &lineEnd);
  EXPECT_EQ(lineStart, 1);
  EXPECT_EQ(lineEnd, 10);
  pos = 14;
  wide.GetLineAt(placed.get(), &pos, &lineStart, &lineEnd);
  EXPECT_EQ(lineStart, 13);
  EXPECT_EQ(lineEnd, 16);
  pos = 0;
  EXPECT_EQ(wide.LastPos(placed.get(), L"\r\n", &pos), 11);
  EXPECT_EQ(pos, 15);
  pos = 0;
  EXPECT_EQ(wide.LastPos(placed.get(), L"\u4E00x", &pos), 6);
  pos = 0;
  EXPECT_EQ(wide.LastPos(placed.get(), L"A", &pos), 0);
}

// ---- every position against the step-by-step scans ----------------------------------

// Compares every function at every position of one placed text (and pattern)
// with the step-by-step scans; false after the first difference.
template <typename C>
bool SameAsReference(const Scans<C>& scans, const Text<C>& script, const C* placed, const Text<C>& pattern,
                     const C* placedPattern, const std::string& where) {
  const int32_t n = static_cast<int32_t>(script.size());
  std::string what = std::string(WidthName(sizeof(C))) + " text " + Show(script) + ", pattern " + Show(pattern) + ", " +
                     where + ", position ";
  for (int32_t p = -2; p <= n + 3; ++p) {
    int32_t pos = p, identEnd = -7, wantPos = p, wantEnd = -7;
    int32_t want = scan_reference::GetIdentifier(script.c_str(), &wantPos, &wantEnd);
    EXPECT_EQ(scans.GetIdentifier(placed, &pos, &identEnd), want) << "of_GetIdentifier, " << what << p;
    EXPECT_EQ(pos, wantPos) << "of_GetIdentifier pos, " << what << p;
    EXPECT_EQ(identEnd, wantEnd) << "of_GetIdentifier identEnd, " << what << p;
    if (p > n + 1) continue;

    pos = wantPos = p;
    want = scan_reference::LastPos(script.c_str(), pattern.c_str(), &wantPos);
    EXPECT_EQ(scans.LastPos(placed, placedPattern, &pos), want) << "of_LastPos, " << what << p;
    EXPECT_EQ(pos, wantPos) << "of_LastPos pos, " << what << p;
    if (p < 1) continue;

    int32_t lineStart = -7, lineEnd = -7, wantStart = -7;
    pos = wantPos = p;
    scan_reference::GetLineAt(script.c_str(), &wantPos, &wantStart, &wantEnd);
    EXPECT_EQ(scans.GetLineAt(placed, &pos, &lineStart, &lineEnd), 0);
    EXPECT_EQ(lineStart, wantStart) << "of_GetLineAt lineStart, " << what << p;
    EXPECT_EQ(lineEnd, wantEnd) << "of_GetLineAt lineEnd, " << what << p;
    EXPECT_EQ(pos, wantPos) << "of_GetLineAt pos, " << what << p;
    if (::testing::Test::HasFailure()) return false;
  }
  return !::testing::Test::HasFailure();
}

uint32_t g_seed = 12345;
uint32_t Next(uint32_t below) {
  g_seed = g_seed * 1103515245u + 12345u;
  return (g_seed >> 16) % below;
}

template <typename C>
void ManySmallTexts(const Scans<C>& scans, const Text<C>* alphabet, size_t letters) {
  for (int round = 0; round < 3000; ++round) {
    Text<C> script;
    for (uint32_t length = Next(13); length > 0; --length) script += alphabet[Next(static_cast<uint32_t>(letters))];
    Text<C> pattern;
    for (uint32_t length = 1 + Next(3); length > 0; --length) pattern += alphabet[Next(static_cast<uint32_t>(letters))];
    if (Next(4) == 0) pattern = Widen<C>("\r\n");
    const Guard guard = kGuards[round % 2];
    Placed<C> text(script, guard);
    Placed<C> placedPattern(pattern, guard);
    ASSERT_TRUE(text.ok() && placedPattern.ok());
    if (!SameAsReference(scans, script, text.get(), pattern, placedPattern.get(), GuardName(guard))) return;
  }
}

TEST_F(ScanTest, AnswersAsTheStepByStepScansOnManySmallTexts) {
  const Text<char> bytes[] = {"a", "b", "_", " ", "\r", "\n", "\xE9", "-"};
  ManySmallTexts(narrow, bytes, sizeof(bytes) / sizeof(bytes[0]));
}

TEST_F(ScanTest, WideAnswersAsTheStepByStepScansOnManySmallTexts) {
  // Random BMP characters, a surrogate pair (one letter here, so it is never
  // split), U+000D alone, and units whose low byte is an identifier byte, CR,
  // LF or zero.
  const Text<wchar_t> units[] = {L"a",      L"b",      L"_",      L" ",      L"\r",         L"\n",
                                 L"-",      L"\u00E9", L"\u0141", L"\u4E61", L"\u4E2D",     L"\u4E00",
                                 L"\u0A0D", L"\u0D0A", L"\u0D00", L"\uFF41", L"\U0001F600", L"\r"};
  ManySmallTexts(wide, units, sizeof(units) / sizeof(units[0]));
  // Random code units anywhere in the BMP (lone surrogates included).
  g_seed = 777;
  Text<wchar_t> random[24];
  for (Text<wchar_t>& unit : random) unit = Text<wchar_t>(1, static_cast<wchar_t>(1 + Next(0xFFFF)));
  random[0] = L"\r\n";
  random[1] = L"a";
  ManySmallTexts(wide, random, sizeof(random) / sizeof(random[0]));
}

// Where the block scans differ most from a unit-by-unit loop: the
// terminator, a CR LF and a pattern at every offset of a 16-byte block, texts
// starting at every offset of a block, a CR as the last unit of a block and
// its LF in the next, and texts ending right at a page end.
template <typename C>
void AtEveryOffsetOfABlock(const Scans<C>& scans) {
  const size_t units = 16 / sizeof(C);
  const Text<C> crLf = Widen<C>("\r\n");
  const Text<C> pattern = Widen<C>("a_");
  for (size_t length = 0; length <= 3 * units + 2; ++length) {
    for (size_t at = 0; at <= length; ++at) {
      // "x" units, with a CR LF at `at` (cut short at the text's end) and the
      // pattern's first unit in between.
      Text<C> script(length, static_cast<C>('x'));
      for (size_t k = 0; k < length; k += 5) script[k] = static_cast<C>('a');
      if (at < length) script[at] = static_cast<C>('\r');
      if (at + 1 < length) script[at + 1] = static_cast<C>('\n');
      if (length > 3 && at + 3 < length) script[at + 3] = static_cast<C>('_');
      if (length > 3 && at + 2 < length) script[at + 2] = static_cast<C>('a');
      for (const Text<C>& wanted : {crLf, pattern}) {
        {
          Placed<C> text(script, kGuardAfter);
          Placed<C> placedPattern(wanted, kGuardAfter);
          ASSERT_TRUE(text.ok() && placedPattern.ok());
          if (!SameAsReference(scans, script, text.get(), wanted, placedPattern.get(), GuardName(kGuardAfter))) return;
        }
        // Every start offset within a block; for UTF-16 the odd ones too,
        // which a host never passes but which must still be answered.
        for (size_t offset = 0; offset < 16; ++offset) {
          Placed<C> text(script, kGuardBefore, offset);
          Placed<C> placedPattern(wanted, kGuardBefore, 15 - offset);
          ASSERT_TRUE(text.ok() && placedPattern.ok());
          if (!SameAsReference(scans, script, text.get(), wanted, placedPattern.get(), GuardName(kGuardBefore, offset)))
            return;
        }
      }
    }
  }
}

TEST_F(ScanTest, AnswersAsTheStepByStepScansAtEveryOffsetOfABlock) {
  AtEveryOffsetOfABlock(narrow);
  AtEveryOffsetOfABlock(wide);
}

// Texts of many blocks, where the scans take several blocks at a step: the
// terminator at every offset, and one CR LF or occurrence at every offset,
// found from far behind or far ahead.
template <typename C>
void AcrossManyBlocks(const Scans<C>& scans) {
  const int32_t longest = 320;
  for (Guard guard : kGuards) {
    for (int32_t n = 1; n <= longest; ++n) {
      Placed<C> text(Text<C>(n, static_cast<C>('x')), guard);
      Placed<C> x(Widen<C>("x"), guard);
      ASSERT_TRUE(text.ok() && x.ok());
      std::string where = "length " + std::to_string(n) + ", " + GuardName(guard) + ", " + WidthName(sizeof(C));
      int32_t pos = 0;
      ASSERT_EQ(scans.LastPos(text.get(), x.get(), &pos), n) << where;
      ASSERT_EQ(pos, n - 1) << where;
      int32_t identEnd = 0;
      pos = n + 1;
      ASSERT_EQ(scans.GetIdentifier(text.get(), &pos, &identEnd), 0) << where;
      pos = n + 2;
      ASSERT_EQ(scans.GetIdentifier(text.get(), &pos, &identEnd), -1) << where;
      int32_t lineStart = 0, lineEnd = 0;
      pos = n;
      scans.GetLineAt(text.get(), &pos, &lineStart, &lineEnd);
      ASSERT_EQ(lineEnd, n) << where;
    }
    const int32_t n = 2 * longest;
    for (int32_t at = 0; at + 1 < n; ++at) {
      Text<C> script(n, static_cast<C>('x'));
      script[at] = static_cast<C>('\r');
      script[at + 1] = static_cast<C>('\n');
      Placed<C> text(script, guard);
      Placed<C> crLf(Widen<C>("\r\n"), guard);
      Placed<C> cr(Widen<C>("\r"), guard);
      ASSERT_TRUE(text.ok() && crLf.ok() && cr.ok());
      std::string where = "CR LF at " + std::to_string(at + 1) + ", " + GuardName(guard) + ", " + WidthName(sizeof(C));
      int32_t pos = 0;
      ASSERT_EQ(scans.LastPos(text.get(), crLf.get(), &pos), at + 1) << where;
      pos = 0;
      ASSERT_EQ(scans.LastPos(text.get(), cr.get(), &pos), at + 1) << where;
      int32_t lineStart = 0, lineEnd = 0;
      pos = n;
      if (at + 2 < n) {
        scans.GetLineAt(text.get(), &pos, &lineStart, &lineEnd);
        ASSERT_EQ(lineStart, at + 3) << where;
      }
      pos = 1;
      if (at > 0) {
        scans.GetLineAt(text.get(), &pos, &lineStart, &lineEnd);
        ASSERT_EQ(lineEnd, at) << where;
      }
    }
  }
}

TEST_F(ScanTest, AnswersAcrossManyBlocks) {
  AcrossManyBlocks(narrow);
  AcrossManyBlocks(wide);
}

// The pattern's first unit repeated thousands of times: every unit is a
// candidate, and only the last few, or none, are an occurrence.
template <typename C>
void RepeatedFirstUnit(const Scans<C>& scans) {
  const Text<C> script = Text<C>(6000, static_cast<C>('a')) + Widen<C>("ab") + Text<C>(3000, static_cast<C>('a'));
  const Text<C> patterns[] = {Widen<C>("ab"), Widen<C>("aab"), Widen<C>("aaaaaaaaaaaaaaaaaaaaab"), Widen<C>("ac"),
                              Widen<C>("a")};
  for (Guard guard : kGuards) {
    Placed<C> text(script, guard);
    ASSERT_TRUE(text.ok());
    for (const Text<C>& pattern : patterns) {
      Placed<C> placedPattern(pattern, guard);
      ASSERT_TRUE(placedPattern.ok());
      for (int32_t p : {0, 1, 2, 100, 6001, 6002, 6003, 9001, 9002, 9003}) {
        int32_t pos = p, wantPos = p;
        int32_t want = scan_reference::LastPos(script.c_str(), pattern.c_str(), &wantPos);
        EXPECT_EQ(scans.LastPos(text.get(), placedPattern.get(), &pos), want)
            << Show(pattern) << " from " << p << ", " << GuardName(guard) << ", " << WidthName(sizeof(C));
        EXPECT_EQ(pos, wantPos) << "pos, " << Show(pattern) << " from " << p;
      }
    }
  }
}

TEST_F(ScanTest, LastPosOverThousandsOfCandidates) {
  RepeatedFirstUnit(narrow);
  RepeatedFirstUnit(wide);
}

TEST_F(ScanTest, NullTextsAreAnsweredWithoutTouchingMemory) {
  int32_t pos = 2;
  int32_t identEnd = 12345;
  EXPECT_EQ(narrow.GetIdentifier(nullptr, &pos, &identEnd), -1);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(identEnd, 0);
  pos = 2;
  identEnd = 12345;
  EXPECT_EQ(wide.GetIdentifier(nullptr, &pos, &identEnd), -1);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(identEnd, 0);

  pos = 3;
  EXPECT_EQ(narrow.LastPos(nullptr, "a", &pos), 0);
  EXPECT_EQ(narrow.LastPos("abc", nullptr, &pos), 0);
  EXPECT_EQ(narrow.LastPos(nullptr, nullptr, &pos), 0);
  EXPECT_EQ(wide.LastPos(nullptr, L"a", &pos), 0);
  EXPECT_EQ(wide.LastPos(L"abc", nullptr, &pos), 0);
  EXPECT_EQ(wide.LastPos(nullptr, nullptr, &pos), 0);
  EXPECT_EQ(pos, 3);

  pos = 4;
  int32_t lineStart = 12345;
  int32_t lineEnd = 12345;
  EXPECT_EQ(narrow.GetLineAt(nullptr, &pos, &lineStart, &lineEnd), 0);
  EXPECT_EQ(lineStart, 1);
  EXPECT_EQ(lineEnd, 0);
  EXPECT_EQ(pos, 4);
  lineStart = lineEnd = 12345;
  EXPECT_EQ(wide.GetLineAt(nullptr, &pos, &lineStart, &lineEnd), 0);
  EXPECT_EQ(lineStart, 1);
  EXPECT_EQ(lineEnd, 0);
  EXPECT_EQ(pos, 4);
}

// ---- long texts -----------------------------------------------------------------------

// An 8 MB script: a first line, many equal lines, a last line without a break.
template <typename C>
struct BigScript {
  Text<C> text;
  int32_t n;
  static constexpr int32_t kFirstLine = 14;  // "ls_first = 1" and CR LF
  static constexpr int32_t kLine = 25;       // "ll_count = ll_count + 1" and CR LF
  BigScript() {
    std::string bytes = "ls_first = 1\r\n";
    const std::string line = "ll_count = ll_count + 1\r\n";
    while (bytes.size() < (8u << 20)) bytes += line;
    bytes += "ls_last";
    text = Widen<C>(bytes);
    n = static_cast<int32_t>(text.size());
  }
};

template <typename C>
void MultiMegabyte(const Scans<C>& scans) {
  BigScript<C> big;
  Placed<C> text(big.text, kGuardAfter);
  Placed<C> first(Widen<C>("ls_first"), kGuardAfter);
  Placed<C> crLf(Widen<C>("\r\n"), kGuardAfter);
  Placed<C> count(Widen<C>("ll_count"), kGuardAfter);
  ASSERT_TRUE(text.ok() && first.ok() && crLf.ok() && count.ok());
  const int32_t n = big.n;

  int32_t pos = 0;
  EXPECT_EQ(scans.LastPos(text.get(), first.get(), &pos), 1);
  EXPECT_EQ(pos, n - 1);
  pos = n + 1;
  EXPECT_EQ(scans.LastPos(text.get(), first.get(), &pos), 1);
  EXPECT_EQ(pos, n);
  pos = n;
  EXPECT_EQ(scans.LastPos(text.get(), crLf.get(), &pos), n - 8);
  EXPECT_EQ(pos, n - 1);

  int32_t lineStart = 0;
  int32_t lineEnd = 0;
  pos = n - 3;
  scans.GetLineAt(text.get(), &pos, &lineStart, &lineEnd);
  EXPECT_EQ(lineStart, n - 6);
  EXPECT_EQ(lineEnd, n);
  EXPECT_EQ(pos, n - 4);

  // A line in the middle: its "+" at position mid.
  const int32_t line = (n / 2 - BigScript<C>::kFirstLine) / BigScript<C>::kLine;
  const int32_t start = BigScript<C>::kFirstLine + line * BigScript<C>::kLine + 1;
  pos = start + 21;
  scans.GetLineAt(text.get(), &pos, &lineStart, &lineEnd);
  EXPECT_EQ(lineStart, start);
  EXPECT_EQ(lineEnd, start + 22);
  pos = start + 20;
  int32_t identEnd = 0;
  EXPECT_EQ(scans.GetIdentifier(text.get(), &pos, &identEnd), 1);
  EXPECT_EQ(pos, start + 22);
  EXPECT_EQ(identEnd, start + 22);
  pos = start + 24;
  EXPECT_EQ(scans.LastPos(text.get(), count.get(), &pos), start + 11);

  pos = n;
  EXPECT_EQ(scans.GetIdentifier(text.get(), &pos, &identEnd), 7);
  EXPECT_EQ(pos, n - 6);
  EXPECT_EQ(identEnd, n);
  pos = n + 2;
  EXPECT_EQ(scans.GetIdentifier(text.get(), &pos, &identEnd), -1);
}

TEST_F(ScanTest, MultiMegabyteTextAnswersAtAnyPosition) {
  MultiMegabyte(narrow);
  MultiMegabyte(wide);
}

template <typename C>
void NearTheStart(const Scans<C>& scans) {
  BigScript<C> big;
  Placed<C> text(big.text, kGuardAfter);
  Placed<C> count(Widen<C>("ll_count"), kGuardAfter);
  ASSERT_TRUE(text.ok() && count.ok());
  // Everything from 64 K units on faults: no call below may measure the whole text.
  ASSERT_TRUE(text.FenceFrom(64 * 1024));

  // Walk the lines as an editor does, from the first to the thousandth.
  int32_t pos = 1;
  int32_t lineStart = 0;
  int32_t lineEnd = 0;
  scans.GetLineAt(text.get(), &pos, &lineStart, &lineEnd);
  EXPECT_EQ(lineStart, 1);
  EXPECT_EQ(lineEnd, BigScript<C>::kFirstLine - 2);
  for (int32_t line = 0; line < 1000; ++line) {
    const int32_t start = BigScript<C>::kFirstLine + line * BigScript<C>::kLine + 1;
    pos = lineEnd + 3;
    scans.GetLineAt(text.get(), &pos, &lineStart, &lineEnd);
    ASSERT_EQ(lineStart, start) << "line " << line << ", " << WidthName(sizeof(C));
    ASSERT_EQ(lineEnd, start + 22) << "line " << line;

    pos = lineEnd;
    ASSERT_EQ(scans.LastPos(text.get(), count.get(), &pos), start + 11) << "line " << line;
    pos = start + 8;
    int32_t identEnd = 0;
    ASSERT_EQ(scans.GetIdentifier(text.get(), &pos, &identEnd), 8) << "line " << line;
    ASSERT_EQ(pos, start + 11);
  }
}

TEST_F(ScanTest, CallsNearTheStartOfALongTextReadNothingFarBehind) {
  NearTheStart(narrow);
  NearTheStart(wide);
}

}  // namespace
