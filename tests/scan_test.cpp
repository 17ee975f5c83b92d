// fenwold.dll as a host calls it: loaded by name, every function resolved under
// both of its export names, called through stdcall pointers. Every text (and
// pattern) lies in pages of its own with a no-access page right behind its
// terminator or right before its first byte, so any read outside it faults.
#include <gtest/gtest.h>
#include <ctype.h>
#include <limits.h>
#include <stdint.h>
#include <string.h>
#include <windows.h>

#include <string>

namespace {

typedef int32_t(__stdcall* IsValidIdCharFn)(int32_t c);
typedef int32_t(__stdcall* GetIdentifierFn)(const char* script, int32_t* pos, int32_t* identEnd);
typedef int32_t(__stdcall* LastPosFn)(const char* script, const char* pattern, int32_t* pos);
typedef int32_t(__stdcall* GetLineAtFn)(const char* script, int32_t* pos, int32_t* lineStart, int32_t* lineEnd);

enum Guard { kGuardAfter, kGuardBefore };
const Guard kGuards[] = {kGuardAfter, kGuardBefore};

// A copy of a text and its terminator in pages of their own, fenced by a
// no-access page directly behind the terminator or directly before the text.
class PlacedText {
 public:
  PlacedText(const std::string& text, Guard guard) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    size_t bytes = text.size() + 1;
    size_t dataPages = (bytes + page_ - 1) / page_;
    base_ = static_cast<char*>(VirtualAlloc(nullptr, (dataPages + 1) * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (base_ == nullptr) return;
    char* fence = guard == kGuardAfter ? base_ + dataPages * page_ : base_;
    text_ = guard == kGuardAfter ? fence - bytes : base_ + page_;
    memcpy(text_, text.c_str(), bytes);
    DWORD old;
    ok_ = VirtualProtect(fence, page_, PAGE_NOACCESS, &old) != 0;
  }
  ~PlacedText() {
    if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
  }
  PlacedText(const PlacedText&) = delete;
  PlacedText& operator=(const PlacedText&) = delete;

  bool ok() const { return ok_; }
  const char* get() const { return text_; }

  // Makes every whole page from text index `from` onwards no-access, so a call
  // that reads that far faults.
  bool FenceFrom(size_t from) {
    char* start = text_ + from;
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(start) + page_ - 1) / page_ * page_;
    char* first = reinterpret_cast<char*>(aligned);
    char* end = text_ + strlen(text_) + 1;
    size_t length = static_cast<size_t>(end - first) / page_ * page_;
    DWORD old;
    return length > 0 && VirtualProtect(first, length, PAGE_NOACCESS, &old) != 0;
  }

 private:
  size_t page_ = 0;
  char* base_ = nullptr;
  char* text_ = nullptr;
  bool ok_ = false;
};

// The scans written down step by step, measuring the text on every call. The
// DLL must give the same result and leave the same values in every reference
// wherever these are defined: every start position of of_GetIdentifier, and
// the positions up to n + 1 of the other two.
namespace literal {

bool IsId(unsigned char c) { return isalnum(c) || strchr("_#$%-", c) != nullptr; }

bool MatchAt(const char* text, const char* pattern, int32_t offset) {
  int32_t m = static_cast<int32_t>(strlen(pattern));
  for (int32_t k = 0; k < m; ++k) {
    if (text[offset + k] != pattern[k]) return false;
  }
  return true;
}

int32_t FindForward(const char* text, const char* pattern, int32_t p) {
  int32_t n = static_cast<int32_t>(strlen(text));
  int32_t m = static_cast<int32_t>(strlen(pattern));
  if (n == 0 || m == 0 || m > n - p + 1) return 0;
  for (int32_t i = p - 1; i <= n - 1; ++i) {
    if (MatchAt(text, pattern, i)) return i + 1;
  }
  return 0;
}

int32_t GetIdentifier(const char* script, int32_t* pos, int32_t* identEnd) {
  int32_t p = *pos;
  *pos = 0;
  *identEnd = 0;
  int32_t n = static_cast<int32_t>(strlen(script));
  int32_t i = p - 1;
  if (i < 0 || i > n) return -1;
  if (i == n) return 0;
  while (!IsId(static_cast<unsigned char>(script[i]))) {
    if (++i == n) return 0;
  }
  while (i > 0 && IsId(static_cast<unsigned char>(script[i - 1]))) --i;
  *pos = i + 1;
  while (i < n - 1 && IsId(static_cast<unsigned char>(script[i + 1]))) ++i;
  *identEnd = i + 1;
  return *identEnd - *pos + 1;
}

int32_t LastPos(const char* script, const char* pattern, int32_t* pos) {
  int32_t n = static_cast<int32_t>(strlen(script));
  int32_t m = static_cast<int32_t>(strlen(pattern));
  if (n == 0 || m == 0) return 0;
  *pos = *pos == 0 ? n - 1 : *pos - 1;
  for (int32_t s = *pos - m + 1; s >= 0; --s) {
    if (MatchAt(script, pattern, s)) return s + 1;
  }
  return 0;
}

void GetLineAt(const char* script, int32_t* pos, int32_t* lineStart, int32_t* lineEnd) {
  int32_t p = *pos;
  if (script[p - 1] == '\r') {
    *lineStart = p + 2;
  } else if (script[p - 1] == '\n') {
    *lineStart = p + 1;
  } else {
    int32_t q = LastPos(script, "\r\n", pos);
    *lineStart = q != 0 ? q + 2 : 1;
  }
  int32_t r = FindForward(script, "\r\n", *lineStart);
  *lineEnd = r != 0 ? r - 1 : static_cast<int32_t>(strlen(script));
}

}  // namespace literal

std::string GuardName(Guard guard) { return guard == kGuardAfter ? "no-access page after" : "no-access page before"; }

class ScanTest : public ::testing::Test {
 protected:
  HMODULE module = nullptr;
  IsValidIdCharFn IsValidIdChar = nullptr;
  GetIdentifierFn GetIdentifier = nullptr;
  LastPosFn LastPos = nullptr;
  GetLineAtFn GetLineAt = nullptr;

  void SetUp() override {
    module = LoadLibraryA("fenwold.dll");
    ASSERT_NE(module, nullptr) << "fenwold.dll did not load";
    IsValidIdChar = Resolve<IsValidIdCharFn>("_of_IsValidIdChar@4", "of_IsValidIdChar");
    GetIdentifier = Resolve<GetIdentifierFn>("_of_GetIdentifier@12", "of_GetIdentifier");
    LastPos = Resolve<LastPosFn>("_of_LastPos@12", "of_LastPos");
    GetLineAt = Resolve<GetLineAtFn>("_of_GetLineAt@16", "of_GetLineAt");
    ASSERT_FALSE(HasFailure());
  }

  void TearDown() override {
    if (module != nullptr) FreeLibrary(module);
  }

  FARPROC Export(const char* name) const { return GetProcAddress(module, name); }

  // Both names must name the same function.
  template <typename Fn>
  Fn Resolve(const char* decorated, const char* plain) {
    FARPROC a = Export(decorated);
    FARPROC b = Export(plain);
    EXPECT_NE(a, nullptr) << "export not found: " << decorated;
    EXPECT_EQ(a, b) << decorated << " and " << plain << " differ";
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(a));
  }
};

TEST_F(ScanTest, ExportsEachFunctionUnderBothNamesAtItsOrdinals) {
  struct Row {
    int ordinal;
    const char* name;
    const char* sameAs;
  };
  const Row rows[] = {
      {1, "_of_GetIdentifier@12", "of_GetIdentifier"}, {2, "_of_GetLineAt@16", "of_GetLineAt"},
      {3, "_of_IsValidIdChar@4", "of_IsValidIdChar"},  {4, "_of_LastPos@12", "of_LastPos"},
      {5, "of_GetIdentifier", "_of_GetIdentifier@12"}, {6, "of_GetLineAt", "_of_GetLineAt@16"},
      {7, "of_IsValidIdChar", "_of_IsValidIdChar@4"},  {8, "of_LastPos", "_of_LastPos@12"},
  };
  for (const Row& row : rows) {
    FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(row.ordinal));
    EXPECT_NE(byOrdinal, nullptr) << "ordinal " << row.ordinal;
    EXPECT_EQ(byOrdinal, Export(row.name)) << "ordinal " << row.ordinal << " is not " << row.name;
    EXPECT_EQ(byOrdinal, Export(row.sameAs)) << "ordinal " << row.ordinal << " is not " << row.sameAs;
  }
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(9)), nullptr) << "no ninth export";
}

TEST_F(ScanTest, IdentifierCharactersAreExactlyTheSixtySevenLowBytes) {
  const std::string idChars =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
      "_#$%-";
  ASSERT_EQ(idChars.size(), 67u);
  int count = 0;
  for (int32_t c = 0; c < 256; ++c) {
    int32_t expected = (c != 0 && idChars.find(static_cast<char>(c)) != std::string::npos) ? 1 : 0;
    count += expected;
    EXPECT_EQ(IsValidIdChar(c), expected) << "byte " << c;
    // Only the low byte counts.
    EXPECT_EQ(IsValidIdChar(c | 0x100), expected) << "byte " << c << " + 0x100";
    EXPECT_EQ(IsValidIdChar(c | 0x7FFFFF00), expected) << "byte " << c << " + 0x7FFFFF00";
    EXPECT_EQ(IsValidIdChar(static_cast<int32_t>(0xFFFFFF00u | static_cast<uint32_t>(c))), expected)
        << "byte " << c << " sign-extended";
  }
  EXPECT_EQ(count, 67);
}

TEST_F(ScanTest, GetIdentifierFindsTheIdentifierAtOrAfterTheStart) {
  struct Row {
    const char* text;
    int32_t start, result, pos, identEnd;
  };
  const Row rows[] = {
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
      // Bytes of 128 and above are never identifier characters.
      {"\xE4" "bc d", 1, 2, 2, 3},
      {"ab\xC3\xA9" "cd", 1, 2, 1, 2},
      {"ab\xC3\xA9" "cd", 3, 2, 5, 6},
      {"\xC3\xA9\xFF", 1, 0, 0, 0},
      // A lone CR or LF is just another separator.
      {"ab\r\ncd", 3, 2, 5, 6},
      {"\r\n\r\n", 1, 0, 0, 0},
  };
  for (Guard guard : kGuards) {
    for (const Row& row : rows) {
      PlacedText text(row.text, guard);
      ASSERT_TRUE(text.ok());
      int32_t pos = row.start;
      int32_t identEnd = 12345;
      EXPECT_EQ(GetIdentifier(text.get(), &pos, &identEnd), row.result)
          << "\"" << row.text << "\" from " << row.start << ", " << GuardName(guard);
      EXPECT_EQ(pos, row.pos) << "pos, \"" << row.text << "\" from " << row.start;
      EXPECT_EQ(identEnd, row.identEnd) << "identEnd, \"" << row.text << "\" from " << row.start;
    }
  }
}

TEST_F(ScanTest, LastPosFindsTheLastOccurrenceUpToThePosition) {
  struct Row {
    const char* text;
    const char* pattern;
    int32_t pos, result, posAfter;
  };
  const Row rows[] = {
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
      {"a\xE9" "b\xE9", "\xE9", 0, 4, 3},
      {"a\xC9", "\xE9", 0, 0, 1},
      {"a\r\nb\r\n", "\r\n", 0, 5, 5},
      {"a\r\nb\r\n", "\r\n", 5, 2, 4},
      {"a\rb\nc", "\r\n", 0, 0, 4},
  };
  for (Guard guard : kGuards) {
    for (const Row& row : rows) {
      PlacedText text(row.text, guard);
      PlacedText pattern(row.pattern, guard);
      ASSERT_TRUE(text.ok() && pattern.ok());
      int32_t pos = row.pos;
      EXPECT_EQ(LastPos(text.get(), pattern.get(), &pos), row.result)
          << "\"" << row.pattern << "\" in \"" << row.text << "\" from " << row.pos << ", " << GuardName(guard);
      EXPECT_EQ(pos, row.posAfter) << "pos, \"" << row.pattern << "\" in \"" << row.text << "\" from " << row.pos;
    }
  }
}

TEST_F(ScanTest, GetLineAtGivesTheLineAroundThePosition) {
  struct Row {
    const char* text;
    int32_t pos, lineStart, lineEnd, posAfter;
  };
  const char* const tenChars = "ab\r\ncd\r\nef";
  const Row rows[] = {
      {tenChars, 1, 1, 2, 0},
      {tenChars, 2, 1, 2, 1},
      {tenChars, 3, 5, 6, 3},
      {tenChars, 4, 5, 6, 4},
      {tenChars, 5, 5, 6, 4},
      {tenChars, 6, 5, 6, 5},
      {tenChars, 7, 9, 10, 7},
      {tenChars, 8, 9, 10, 8},
      {tenChars, 9, 9, 10, 8},
      {tenChars, 10, 9, 10, 9},
      {tenChars, 11, 9, 10, 10},
      // Below 1: the first line; above n + 1: the last line; pos decreased
      // by one in 32-bit arithmetic either way.
      {tenChars, 0, 1, 2, -1},
      {tenChars, -7, 1, 2, -8},
      {tenChars, INT_MIN, 1, 2, INT_MAX},
      {tenChars, 12, 9, 10, 11},
      {tenChars, 1000, 9, 10, 999},
      {tenChars, INT_MAX, 9, 10, INT_MAX - 1},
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
  };
  for (Guard guard : kGuards) {
    for (const Row& row : rows) {
      PlacedText text(row.text, guard);
      ASSERT_TRUE(text.ok());
      int32_t pos = row.pos;
      int32_t lineStart = 12345;
      int32_t lineEnd = 12345;
      EXPECT_EQ(GetLineAt(text.get(), &pos, &lineStart, &lineEnd), 0);
      std::string where = "position " + std::to_string(row.pos) + " in a text of " +
                          std::to_string(strlen(row.text)) + ", " + GuardName(guard);
      EXPECT_EQ(lineStart, row.lineStart) << where;
      EXPECT_EQ(lineEnd, row.lineEnd) << where;
      EXPECT_EQ(pos, row.posAfter) << "pos, " << where;
    }
  }
}

TEST_F(ScanTest, AnswersAsTheStepByStepScansOnManySmallTexts) {
  const char alphabet[] = {'a', 'b', '_', ' ', '\r', '\n', '\xE9', '-'};
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string script;
    for (uint32_t length = next(13); length > 0; --length) script += alphabet[next(sizeof(alphabet))];
    std::string pattern;
    for (uint32_t length = 1 + next(3); length > 0; --length) pattern += alphabet[next(sizeof(alphabet))];
    if (next(4) == 0) pattern = "\r\n";
    const Guard guard = kGuards[round % 2];
    PlacedText text(script, guard);
    PlacedText placedPattern(pattern, guard);
    ASSERT_TRUE(text.ok() && placedPattern.ok());
    const int32_t n = static_cast<int32_t>(script.size());
    std::string what = "text \"" + script + "\", pattern \"" + pattern + "\", position ";
    for (int32_t p = -2; p <= n + 3; ++p) {
      int32_t pos = p, identEnd = -7, wantPos = p, wantEnd = -7;
      int32_t want = literal::GetIdentifier(script.c_str(), &wantPos, &wantEnd);
      ASSERT_EQ(GetIdentifier(text.get(), &pos, &identEnd), want) << "of_GetIdentifier, " << what << p;
      ASSERT_EQ(pos, wantPos) << "of_GetIdentifier pos, " << what << p;
      ASSERT_EQ(identEnd, wantEnd) << "of_GetIdentifier identEnd, " << what << p;
      if (p > n + 1) continue;

      pos = wantPos = p;
      want = literal::LastPos(script.c_str(), pattern.c_str(), &wantPos);
      ASSERT_EQ(LastPos(text.get(), placedPattern.get(), &pos), want) << "of_LastPos, " << what << p;
      ASSERT_EQ(pos, wantPos) << "of_LastPos pos, " << what << p;
      if (p < 1) continue;

      int32_t lineStart = -7, lineEnd = -7, wantStart = -7;
      pos = wantPos = p;
      literal::GetLineAt(script.c_str(), &wantPos, &wantStart, &wantEnd);
      ASSERT_EQ(GetLineAt(text.get(), &pos, &lineStart, &lineEnd), 0);
      ASSERT_EQ(lineStart, wantStart) << "of_GetLineAt lineStart, " << what << p;
      ASSERT_EQ(lineEnd, wantEnd) << "of_GetLineAt lineEnd, " << what << p;
      ASSERT_EQ(pos, wantPos) << "of_GetLineAt pos, " << what << p;
    }
  }
}

TEST_F(ScanTest, NullTextsAreAnsweredWithoutTouchingMemory) {
  int32_t pos = 2;
  int32_t identEnd = 12345;
  EXPECT_EQ(GetIdentifier(nullptr, &pos, &identEnd), -1);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(identEnd, 0);

  pos = 3;
  EXPECT_EQ(LastPos(nullptr, "a", &pos), 0);
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(LastPos("abc", nullptr, &pos), 0);
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(LastPos(nullptr, nullptr, &pos), 0);
  EXPECT_EQ(pos, 3);

  pos = 4;
  int32_t lineStart = 12345;
  int32_t lineEnd = 12345;
  EXPECT_EQ(GetLineAt(nullptr, &pos, &lineStart, &lineEnd), 0);
  EXPECT_EQ(lineStart, 1);
  EXPECT_EQ(lineEnd, 0);
  EXPECT_EQ(pos, 4);
}

// An 8 MB script: a first line, many equal lines, a last line without a break.
struct BigScript {
  std::string text;
  int32_t n;
  static constexpr int32_t kFirstLine = 14;  // "ls_first = 1" and CR LF
  static constexpr int32_t kLine = 25;       // "ll_count = ll_count + 1" and CR LF
  BigScript() {
    text = "ls_first = 1\r\n";
    const std::string line = "ll_count = ll_count + 1\r\n";
    while (text.size() < (8u << 20)) text += line;
    text += "ls_last";
    n = static_cast<int32_t>(text.size());
  }
};

TEST_F(ScanTest, MultiMegabyteTextAnswersAtAnyPositionQuickly) {
  BigScript big;
  PlacedText text(big.text, kGuardAfter);
  PlacedText first("ls_first", kGuardAfter);
  ASSERT_TRUE(text.ok() && first.ok());
  const int32_t n = big.n;
  DWORD started = GetTickCount();

  int32_t pos = 0;
  EXPECT_EQ(LastPos(text.get(), first.get(), &pos), 1);
  EXPECT_EQ(pos, n - 1);
  pos = n + 1;
  EXPECT_EQ(LastPos(text.get(), first.get(), &pos), 1);
  EXPECT_EQ(pos, n);
  pos = n;
  EXPECT_EQ(LastPos(text.get(), "\r\n", &pos), n - 8);
  EXPECT_EQ(pos, n - 1);

  int32_t lineStart = 0;
  int32_t lineEnd = 0;
  pos = n - 3;
  GetLineAt(text.get(), &pos, &lineStart, &lineEnd);
  EXPECT_EQ(lineStart, n - 6);
  EXPECT_EQ(lineEnd, n);
  EXPECT_EQ(pos, n - 4);

  // A line in the middle: its "+" at position mid.
  const int32_t line = (n / 2 - BigScript::kFirstLine) / BigScript::kLine;
  const int32_t start = BigScript::kFirstLine + line * BigScript::kLine + 1;
  pos = start + 21;
  GetLineAt(text.get(), &pos, &lineStart, &lineEnd);
  EXPECT_EQ(lineStart, start);
  EXPECT_EQ(lineEnd, start + 22);
  pos = start + 20;
  int32_t identEnd = 0;
  EXPECT_EQ(GetIdentifier(text.get(), &pos, &identEnd), 1);
  EXPECT_EQ(pos, start + 22);
  EXPECT_EQ(identEnd, start + 22);

  pos = n;
  EXPECT_EQ(GetIdentifier(text.get(), &pos, &identEnd), 7);
  EXPECT_EQ(pos, n - 6);
  EXPECT_EQ(identEnd, n);
  pos = n + 2;
  EXPECT_EQ(GetIdentifier(text.get(), &pos, &identEnd), -1);

  // Each call crosses the text at most a few times: well under a second each.
  EXPECT_LT(GetTickCount() - started, 5000u);
}

TEST_F(ScanTest, CallsNearTheStartOfALongTextReadNothingFarBehind) {
  BigScript big;
  PlacedText text(big.text, kGuardAfter);
  ASSERT_TRUE(text.ok());
  // Everything from 64 KB on faults: no call below may measure the whole text.
  ASSERT_TRUE(text.FenceFrom(64 * 1024));

  // Walk the lines as an editor does, from the first to the thousandth.
  int32_t pos = 1;
  int32_t lineStart = 0;
  int32_t lineEnd = 0;
  GetLineAt(text.get(), &pos, &lineStart, &lineEnd);
  EXPECT_EQ(lineStart, 1);
  EXPECT_EQ(lineEnd, BigScript::kFirstLine - 2);
  for (int32_t line = 0; line < 1000; ++line) {
    const int32_t start = BigScript::kFirstLine + line * BigScript::kLine + 1;
    pos = lineEnd + 3;
    GetLineAt(text.get(), &pos, &lineStart, &lineEnd);
    ASSERT_EQ(lineStart, start) << "line " << line;
    ASSERT_EQ(lineEnd, start + 22) << "line " << line;

    pos = lineEnd;
    ASSERT_EQ(LastPos(text.get(), "ll_count", &pos), start + 11) << "line " << line;
    pos = start + 8;
    int32_t identEnd = 0;
    ASSERT_EQ(GetIdentifier(text.get(), &pos, &identEnd), 8) << "line " << line;
    ASSERT_EQ(pos, start + 11);
  }
}

}  // namespace
