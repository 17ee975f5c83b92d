// The bridge's internals where they show a fault more clearly than the DLL
// boundary: growth boundaries, type names and codes, numbers and time forms.
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>

#include "collect.h"
#include "entry_types.h"
#include "exports.h"
#include "host.h"
#include "load_check.h"

namespace {

// Gives each test a new collection buffer of 10000 bytes. The session holds it in collection and
// is what release works on; the buffer member is a shortcut to the same object and must not be
// used after a release.
class GrowthTest : public ::testing::Test {
 public:
  char errorText[64] = "";
  BridgeSession session = {errorText, 0, sizeof(errorText), 0, 0, 0};
  CollectBuffer* buffer = nullptr;

  void SetUp() override {
    buffer = CollectBufferCreate(&session);
    ASSERT_NE(buffer, nullptr);
  }
  // After ReleaseClearsTheSession this is a second release, so CollectBufferRelease has to accept
  // a session whose collection is already null.
  void TearDown() override { CollectBufferRelease(&session); }

  // Appends filler until used reaches target.
  void FillTo(uint32_t target) {
    // The subtraction is unsigned, so target must not lie below used. No room is reserved here, so
    // target also has to stay below the capacity to leave a byte for the NUL.
    std::string piece(target - buffer->used, 'a');
    CollectBufferAppend(buffer, piece.c_str());
    ASSERT_EQ(buffer->used, target);
  }

  bool AllZeroAfterText() const {
    // Starts at used itself, so the text's own NUL is checked along with the free bytes, which
    // growth has to hand over zeroed.
    for (uint32_t i = buffer->used; i < buffer->capacity; ++i) {
      if (buffer->text[i] != 0) return false;
    }
    return true;
  }
};

TEST_F(GrowthTest, NewBufferIsTenThousandZeroBytesStoredInTheSession) {
  EXPECT_EQ(session.collection, buffer);
  EXPECT_EQ(buffer->capacity, 10000u);
  EXPECT_EQ(buffer->used, 0u);
  EXPECT_EQ(buffer->entryCount, 0u);
  EXPECT_EQ(GlobalSize(buffer->textMemory), 10000u);
  EXPECT_EQ(GlobalSize(buffer->bufferMemory), sizeof(CollectBuffer));
  EXPECT_TRUE(AllZeroAfterText());
}

TEST_F(GrowthTest, ReserveEqualToFreeRoomDoesNotGrow) {
  FillTo(9000);
  char* before = buffer->text;
  // 9000 used + 1000 reserved is exactly 10000, so the block stays; an unchanged text pointer
  // shows that nothing was moved.
  ASSERT_TRUE(CollectBufferReserve(buffer, 1000));
  EXPECT_EQ(buffer->text, before);
  EXPECT_EQ(buffer->capacity, 10000u);
}

TEST_F(GrowthTest, OneByteMoreGrowsByTenThousandAndKeepsTheText) {
  FillTo(9000);
  ASSERT_TRUE(CollectBufferReserve(buffer, 1001));
  EXPECT_EQ(buffer->capacity, 20000u);
  EXPECT_EQ(GlobalSize(buffer->textMemory), 20000u);
  EXPECT_EQ(buffer->used, 9000u);
  EXPECT_EQ(std::string(buffer->text), std::string(9000, 'a'));
  EXPECT_TRUE(AllZeroAfterText());
  CollectBufferAppend(buffer, "bc");
  EXPECT_EQ(std::string(buffer->text + 8999), "abc") << "the text continues without a gap";
}

TEST_F(GrowthTest, AReserveBeyondOneStepSizesTheBlockExactly) {
  FillTo(9000);
  // 9000 used + 12001 is 21001, more than the 20000 that one step would give, so the need itself
  // becomes the capacity. A reserve leaves used alone, so the same reserve then fits without
  // growth.
  ASSERT_TRUE(CollectBufferReserve(buffer, 11001 + 1000));
  EXPECT_EQ(buffer->capacity, 9000u + 12001u) << "used + reserve";
  ASSERT_TRUE(CollectBufferReserve(buffer, 12001)) << "and then it fits";
  EXPECT_EQ(buffer->capacity, 21001u);
}

// After two growths of 10000 bytes the block grows by half, so a long listing
// moves its text a few dozen times instead of once every 10000 bytes.
TEST_F(GrowthTest, LaterGrowthsAddHalfTheBlockAndALongLineStillGetsItsNeed) {
  // Half of 10000 is less than the step of 10000, and half of 20000 equals it, so the first two
  // growths add 10000. From 30000 on, half is larger: 30000 + 15000 = 45000, 45000 + 22500 =
  // 67500, 67500 + 33750 = 101250.
  for (uint32_t after : {20000u, 30000u, 45000u, 67500u, 101250u}) {
    uint32_t before = buffer->capacity;
    FillTo(before - 100);
    ASSERT_TRUE(CollectBufferReserve(buffer, 100));
    EXPECT_EQ(buffer->capacity, before) << "an exact fit does not grow";
    ASSERT_TRUE(CollectBufferReserve(buffer, 101));
    EXPECT_EQ(buffer->capacity, after) << "growing from " << before;
    EXPECT_EQ(GlobalSize(buffer->textMemory), after);
    EXPECT_TRUE(AllZeroAfterText());
  }
  uint32_t used = buffer->used;
  // 101250 bytes with 67400 used: a line of 45000 needs more than one step of
  // 10000 but less than half the block, and gets exactly its need.
  ASSERT_TRUE(CollectBufferReserve(buffer, 45000));
  // 67400 + 45000 = 112400, while 101250 + 10000 is 111250. Half a block more would have given
  // 151875, so this tells the exact rule from the half rule.
  EXPECT_EQ(buffer->capacity, used + 45000);
  used = buffer->used;
  ASSERT_TRUE(CollectBufferReserve(buffer, 120000)) << "more than half the block";
  EXPECT_EQ(buffer->capacity, used + 120000);
  EXPECT_EQ(std::string(buffer->text), std::string(used, 'a'));
  EXPECT_TRUE(AllZeroAfterText());
}

TEST_F(GrowthTest, TwentyMegabytesOfLinesMoveTheTextAFewDozenTimes) {
  std::string expected;
  uint32_t moves = 0;
  uint32_t capacity = buffer->capacity;
  while (expected.size() < 20u * 1000 * 1000) {
    // Numbered lines, so a shifted or lost piece shows.
    std::string line = std::to_string(expected.size());
    // Lines run from 40 to 100 characters. The number has at most 8 digits, so resize only pads
    // and never cuts it.
    line.resize(40 + expected.size() % 61, '.');
    ASSERT_TRUE(CollectBufferReserve(buffer, static_cast<uint32_t>(line.size() + 1)));
    CollectBufferAppendBytes(buffer, line.data(), line.size());
    expected += line;
    if (buffer->capacity != capacity) {
      ++moves;
      capacity = buffer->capacity;
    }
  }
  // Two steps of 10000 lead to 30000, and 17 growths by half lead past 20 million, 19 moves in
  // all; the limit leaves a little slack.
  EXPECT_LE(moves, 25u) << "a fixed step of 10000 bytes would move it 2000 times";
  ASSERT_EQ(buffer->used, expected.size());
  EXPECT_EQ(0, memcmp(buffer->text, expected.c_str(), expected.size() + 1));
  EXPECT_TRUE(AllZeroAfterText());
}

TEST_F(GrowthTest, ReleaseClearsTheSession) {
  CollectBufferRelease(&session);
  EXPECT_EQ(session.collection, nullptr);
}

#if !COLLECT_CHECK_RESERVE
#error "the internals are tested with the check of every append against its reserve"
#endif

// Every collector's longest line against the room it reserved. The check
// counts each append whose NUL falls outside that room; and every bound is
// exact, nothing reserved beyond the line (collect.h): its longest line and
// NUL fill the reserve.
TEST_F(GrowthTest, EveryCollectorsLongestLineStaysInsideItsReserve) {
  SetZone("UTC0");
  // 2037 is the last full year that a signed 32-bit stamp can hold, and two digits in each other
  // field make the text 19 characters long.
  const int32_t latest = UtcStamp(2037, 12, 31, 23, 59, 59);  // every stamp field at its widest
  DirectoryRecord directory = {};
  // The collector has to stop at the field's 256 bytes, because no NUL ends the text.
  memset(directory.comment, 'c', sizeof(directory.comment));  // 256 bytes, no NUL
  directory.timeStamp = latest;
  directory.size = INT_MIN;
  directory.name = "n";
  directory.type = 0;  // Application
  const CheckOutRecord checkOut = {"e", "l", "u", 'd'};
  const CompileErrorRecord compileError = {INT_MIN, "N", "T", INT_MIN, INT_MIN};
  const LinkErrorRecord linkError = {"T"};
  const HierarchyRecord hierarchy = {"a"};
  const ReferenceRecord reference = {"l", "e", 10, 5};  // ProxyObject, an unknown kind
  // Lambdas without captures convert to plain function pointers, so collectors with different
  // record types fit one table. Each casts the pointer back to the type its record had.
  struct Case {
    const char* collector;
    void (*collect)(const void* record, void* buffer);
    const void* record;
  } cases[] = {
      {"LibraryDirectory", [](const void* r, void* b) { LibraryDirectory(static_cast<const DirectoryRecord*>(r), b); },
       &directory},
      {"ListCheckOutEntries",
       [](const void* r, void* b) { ListCheckOutEntries(static_cast<const CheckOutRecord*>(r), b); }, &checkOut},
      {"CompileEntryErrors",
       [](const void* r, void* b) { CompileEntryErrors(static_cast<const CompileErrorRecord*>(r), b); }, &compileError},
      {"LinkErrors", [](const void* r, void* b) { LinkErrors(static_cast<const LinkErrorRecord*>(r), b); }, &linkError},
      {"ObjectQueryHierarchy",
       [](const void* r, void* b) { ObjectQueryHierarchy(static_cast<const HierarchyRecord*>(r), b); }, &hierarchy},
      {"ObjectQueryReference",
       [](const void* r, void* b) { ObjectQueryReference(static_cast<const ReferenceRecord*>(r), b); }, &reference},
  };
  for (const Case& c : cases) {
    buffer = CollectBufferCreate(&session);
    ASSERT_NE(buffer, nullptr);
    c.collect(c.record, buffer);
    EXPECT_EQ(buffer->entryCount, 1u) << c.collector;
    EXPECT_EQ(buffer->overruns, 0u) << c.collector << ": " << buffer->text;
    // reservedEnd is the offset just past the reserve. used leaves the NUL out, so a line of 47
    // characters in a reserve of 48 has used + 1 equal to it. The first check fails for a reserve
    // that is too small, the second also for one that is too large.
    EXPECT_LT(buffer->used, buffer->reservedEnd) << c.collector << ": the NUL is inside the reserve";
    EXPECT_EQ(buffer->used + 1, buffer->reservedEnd) << c.collector << ": " << buffer->text;
  }
}

TEST_F(GrowthTest, AnAppendPastTheReserveIsCounted) {
  ASSERT_TRUE(CollectBufferReserve(buffer, 4));
  CollectBufferAppend(buffer, "abc");
  EXPECT_EQ(buffer->overruns, 0u) << "three characters and the NUL fill a reserve of 4";
  // The digit takes the byte reserved for the NUL and pushes the NUL one byte past the reserve.
  // The block itself has 10000 bytes, so the text still comes out whole.
  CollectBufferAppendDecimal(buffer, 7);
  EXPECT_EQ(buffer->overruns, 1u);
  CollectBufferAppendTypeName(buffer, 7);
  EXPECT_EQ(buffer->overruns, 2u);
  EXPECT_STREQ(buffer->text, "abc7Window");
}

TEST(EntryTypeTest, NamesToCodes) {
  struct Case {
    const char* name;
    EntryType code;
  } cases[] = {
      {"Application", 0}, {"DataWindow", 1}, {"Function", 2}, {"Menu", 3},    {"Query", 4},        {"Structure", 5},
      {"UserObject", 6},  {"Window", 7},     {"Pipeline", 8}, {"Project", 9}, {"ProxyObject", 10}, {"window", 99},
      {"WINDOW", 99},     {"Window ", 99},   {"", 99},        {"Win", 99},    {"Proxy", 99},
  };
  // Matching is exact: another case, a trailing space, a prefix or an empty name gives 99, a code
  // outside 0 to 10.
  for (const Case& c : cases) EXPECT_EQ(EntryTypeFromName(c.name), c.code) << '"' << c.name << '"';
}

TEST(EntryTypeTest, CodeToNameWritesTheNameAndItsNulOnly) {
  // Negative codes need a lower bound check as well; with the upper one alone, -1 would index
  // before the table.
  struct Case {
    EntryType code;
    const char* name;
  } cases[] = {{0, "Application"}, {7, "Window"},   {10, "ProxyObject"}, {11, "Unknown"},
               {99, "Unknown"},    {-1, "Unknown"}, {INT_MIN, "Unknown"}};
  for (const Case& c : cases) {
    char destination[16];
    // The marker bytes show a write past the NUL, such as clearing the rest of the field. The
    // longest name with its NUL takes 12 of the 16 bytes.
    memset(destination, '#', sizeof(destination));
    size_t length = EntryTypeName(c.code, destination);
    EXPECT_EQ(length, strlen(c.name)) << c.code;
    EXPECT_STREQ(destination, c.name) << c.code;
    for (size_t i = length + 1; i < sizeof(destination); ++i) {
      EXPECT_EQ(destination[i], '#') << "byte " << i << " after the name of " << c.code;
    }
  }
}

TEST(NumberTest, PlainDecimalWithSign) {
  struct Case {
    int32_t value;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {-1, "-1"}, {512, "512"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
  // INT_MIN is the value to watch: its magnitude does not fit in int32_t, so negating it first
  // would overflow.
  for (const Case& c : cases) {
    char destination[16];
    char* end = WriteDecimal(destination, c.value);
    EXPECT_STREQ(destination, c.text);
    EXPECT_EQ(end - destination, static_cast<ptrdiff_t>(strlen(c.text)));
  }
}

struct Forms {
  std::string directory, date, time;
};

// One conversion to local time feeds all three writers, so the texts describe the same moment. The
// strings are copied out of the local arrays on return.
Forms FormsOf(int32_t stamp) {
  LocalStamp local = LocalStampOf(stamp);
  char directory[32], date[16], time[16];
  WriteDirectoryStamp(directory, local);
  WriteInformationDate(date, local);
  WriteInformationTime(time, local);
  return {directory, date, time};
}

TEST(TimeFormTest, NoFieldIsPaddedExceptTheInformationMinuteAndSecond) {
  SetZone("UTC0");
  struct Case {
    int32_t stamp;
    const char* directory;
    const char* date;
    const char* time;
  } cases[] = {
      {UtcStamp(2024, 1, 5, 9, 3, 7), "1/5/2024 9:3:7", "1/5/2024", "9:03:07"},
      {UtcStamp(2024, 2, 1, 0, 0, 0), "2/1/2024 0:0:0", "2/1/2024", "0:00:00"},
      {UtcStamp(2023, 12, 31, 23, 59, 59), "12/31/2023 23:59:59", "12/31/2023", "23:59:59"},
      {UtcStamp(2024, 3, 7, 10, 30, 0), "3/7/2024 10:30:0", "3/7/2024", "10:30:00"},
      {UtcStamp(2024, 3, 7, 9, 5, 7), "3/7/2024 9:5:7", "3/7/2024", "9:05:07"},
      {0, "1/1/1970 0:0:0", "1/1/1970", "0:00:00"},
      {INT_MAX, "1/19/2038 3:14:7", "1/19/2038", "3:14:07"},
  };
  for (const Case& c : cases) {
    Forms forms = FormsOf(c.stamp);
    EXPECT_EQ(forms.directory, c.directory) << c.stamp;
    EXPECT_EQ(forms.date, c.date) << c.stamp;
    EXPECT_EQ(forms.time, c.time) << c.stamp;
    EXPECT_EQ(forms.directory.substr(0, forms.directory.find(' ')), forms.date) << c.stamp;
    EXPECT_LE(forms.directory.size(), size_t(DIRECTORY_STAMP_MAX));
  }
}

TEST(TimeFormTest, LocalZoneAndDaylightSavingApply) {
  int32_t winter = UtcStamp(2024, 1, 15, 12, 0, 0);
  int32_t summer = UtcStamp(2024, 7, 15, 12, 0, 0);
  SetZone("EST5EDT");
  // EST5EDT lies 5 hours behind UTC in winter, so 12 becomes 7, and 4 hours behind in summer, so
  // 12 becomes 8.
  EXPECT_EQ(FormsOf(winter).directory, "1/15/2024 7:0:0");
  EXPECT_EQ(FormsOf(summer).directory, "7/15/2024 8:0:0") << "daylight-saving hour";
  SetZone("UTC0");
  EXPECT_EQ(FormsOf(summer).directory, "7/15/2024 12:0:0") << "same seconds, another zone";
}

TEST(TimeFormTest, AStampBefore1970GivesEmptyTexts) {
  SetZone("UTC0");
  Forms forms = FormsOf(-1);
  EXPECT_EQ(forms.directory, "");
  EXPECT_EQ(forms.date, "");
  EXPECT_EQ(forms.time, "");
}

TEST(LoadCheckTest, AnExportNameIsTheEntrysOrcaNamePlainOrDecoratedWithItsBytes) {
  const OrcaEntry& directory = kOrcaEntries[8];  // LibraryDirectory, 24 bytes
  ASSERT_STREQ(directory.name, "LibraryDirectory");
  // The accepted decoration is that of 32-bit stdcall, an underscore, the name and the argument
  // bytes: six arguments of 4 bytes give @24. The number has to match as text, so 024 and 240 fail
  // along with 20.
  struct Case {
    const char* name;
    bool matches;
  } cases[] = {
      {"PBORCA_LibraryDirectory", true},
      {"PBORCA_LibraryDirectory@24", true},
      {"_PBORCA_LibraryDirectory@24", true},
      {"_PBORCA_LibraryDirectory", false},    // an underscore belongs to a decorated name
      {"PBORCA_LibraryDirectory@20", false},  // other arguments
      {"_PBORCA_LibraryDirectory@240", false},
      {"PBORCA_LibraryDirectory@", false},
      {"PBORCA_LibraryDirectory@024", false},
      {"PBORCA_LibraryDirectory@2x", false},
      {"PBORCA_LibraryDirectoryEx", false},
      {"PBORCA_LibraryDirector", false},
      {"pborca_LibraryDirectory", false},  // names are compared exactly
      {"PBORCA_librarydirectory", false},
      {"LibraryDirectory", false},
      {"PBORCA_SessionOpen", false},
      {"__PBORCA_LibraryDirectory@24", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OrcaExportNameMatches(c.name, strlen(c.name), directory), c.matches) << c.name;
  }
  // The length given is the name: what follows it is not read as part of it.
  const char longer[] = "PBORCA_LibraryDirectory@24XYZ";
  // Cutting three characters leaves "@24", cutting four leaves "@2", which is another byte count.
  EXPECT_TRUE(OrcaExportNameMatches(longer, strlen(longer) - 3, directory));
  EXPECT_FALSE(OrcaExportNameMatches(longer, strlen(longer) - 4, directory));

  const OrcaEntry& open = kOrcaEntries[0];  // SessionOpen, no arguments
  // 21 is the length of the name up to and including @0, the suffix for a function without
  // arguments.
  EXPECT_TRUE(OrcaExportNameMatches("_PBORCA_SessionOpen@0", 21, open));
  EXPECT_FALSE(OrcaExportNameMatches("_PBORCA_SessionOpen@4", 21, open));
}

}  // namespace
