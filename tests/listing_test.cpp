// Listing a library's entries and its checked-out entries, and reading the
// library's comment, as a host does: the lines, their growth within the
// collection buffer, and what ORCA receives.
#include <stdlib.h>
#include <time.h>

#include <algorithm>

#include "bridge/collect_view.h"
#include "host.h"

namespace {

// Comment text is copied into the record, cut at the field's size; a comment that fills the field
// has no NUL. The name is kept as a pointer, so the caller's string has to outlive the record.
DirectoryRecord Entry(int32_t type, const char* name, int32_t stamp, int32_t size, const char* comment) {
  DirectoryRecord record;
  memset(&record, 0, sizeof(record));
  memcpy(record.comment, comment, std::min(strlen(comment), sizeof(record.comment)));
  record.timeStamp = stamp;
  record.size = size;
  record.name = name;
  record.type = type;
  return record;
}

// The longest fixed part: an 11-character type name, a 19-character stamp and
// an 11-character size make a line exactly 1 byte shorter than its reserve.
DirectoryRecord LongestEntry(const char* name) {
  return Entry(0, name, UtcStamp(2024, 12, 31, 23, 59, 59), INT32_MIN, "");
}
// 11 for the type, 19 for the stamp, 11 for the size, 4 TABs and CR LF make 47; the reserve of 48
// adds the NUL.
const size_t kLongestFixed = 47;  // the line without name and comment

// A listing call returns the length of the collected text and leaves the text pending in
// session.collection; Fetch then takes it with that length and the session's collection goes back
// to 0. ORCA's own result is read from session.lastResult.
class ListingTest : public BridgeTest {
 public:
  char comment[64] = "";

  void SetUp() override {
    BridgeTest::SetUp();
    SetZone("UTC0");
  }

  int32_t Directory() { return Bridge("ORCA_LibraryDirectory", "lib.pbl", comment, int32_t(sizeof(comment))); }
  int32_t CheckOuts() { return Bridge("ORCA_ListCheckOutEntries", "lib.pbl"); }

  // Works only while a listing is pending, so the tests look at the buffer before Fetch.
  CollectView Buffer() const { return ViewCollection(session.collection); }
};

TEST_F(ListingTest, DirectoryLineHoldsTheFiveFieldsExactly) {
  Open();
  const int32_t march = UtcStamp(2024, 3, 7, 9, 5, 7);
  std::string comment255(255, 'c');
  // A null name, an empty comment and a stamp before 1970 leave their field empty but keep its
  // TAB, so each line still has five fields. Types -1 and 11 lie just outside the known 0 to 10.
  struct Case {
    DirectoryRecord record;
    std::string line;
  } cases[] = {
      {Entry(7, "w_main", march, 512, "Main window"), "Window\tw_main\t3/7/2024 9:5:7\t512\tMain window\r\n"},
      {Entry(0, "app", UtcStamp(2024, 1, 1, 0, 0, 0), 0, "x"), "Application\tapp\t1/1/2024 0:0:0\t0\tx\r\n"},
      {Entry(10, "p", UtcStamp(2024, 12, 31, 23, 59, 59), INT32_MIN, "y"),
       "ProxyObject\tp\t12/31/2024 23:59:59\t-2147483648\ty\r\n"},
      {Entry(-1, nullptr, march, -42, "z"), "Unknown\t\t3/7/2024 9:5:7\t-42\tz\r\n"},
      {Entry(11, "d", march, 1, ""), "Unknown\td\t3/7/2024 9:5:7\t1\t\r\n"},
      {Entry(1, "d_list", -1, 7, "old"), "DataWindow\td_list\t\t7\told\r\n"},  // before 1970: no stamp text
      {Entry(2, "f", march, 2147483647, comment255.c_str()),
       "Function\tf\t3/7/2024 9:5:7\t2147483647\t" + comment255 + "\r\n"},
  };
  for (const Case& c : cases) {
    orca.Reset();
    orca.AddRecord(ORD_LIBRARY_DIRECTORY, &c.record);
    EXPECT_EQ(Directory(), int32_t(c.line.size())) << c.line;
    EXPECT_EQ(Fetch(c.line.size()), c.line);
  }
}

TEST_F(ListingTest, DirectoryRendersTheHostsLocalTime) {
  Open();
  DirectoryRecord record = Entry(7, "w", UtcStamp(2024, 3, 7, 9, 5, 7), 1, "");
  orca.AddRecord(ORD_LIBRARY_DIRECTORY, &record);
  // In this notation the minus sign means east of UTC, so 9:05:07 becomes 18:5:7. The zone changes
  // after the record is made and before the call, because the stamp turns into text only when the
  // collector runs.
  SetZone("JST-9");
  std::string expected = "Window\tw\t3/7/2024 18:5:7\t1\t\r\n";
  EXPECT_EQ(Directory(), int32_t(expected.size()));
  EXPECT_EQ(Fetch(expected.size()), expected);
}

TEST_F(ListingTest, DirectoryHandsOrcaTheCallersArgumentsAndTheBuffer) {
  Open();
  DirectoryRecord a = Entry(3, "m_main", UtcStamp(2024, 2, 1, 0, 0, 0), 10, "menu");
  DirectoryRecord b = Entry(5, "s_pair", UtcStamp(2024, 2, 1, 12, 30, 5), 20, "");
  orca.AddRecord(ORD_LIBRARY_DIRECTORY, &a);
  orca.AddRecord(ORD_LIBRARY_DIRECTORY, &b);
  orca.SetResult(ORD_LIBRARY_DIRECTORY, -9);  // a failure after two entries: the lines are kept
  // Kept in a variable so that the address the host passes can be compared with what ORCA
  // receives; the pointer itself has to arrive, not a copy of the text.
  const char* library = "lib.pbl";
  std::string expected = "Menu\tm_main\t2/1/2024 0:0:0\t10\tmenu\r\nStructure\ts_pair\t2/1/2024 12:30:5\t20\t\r\n";
  EXPECT_EQ(Bridge("ORCA_LibraryDirectory", library, comment, 64), int32_t(expected.size()));
  EXPECT_EQ(session.lastResult, -9);
  StandinCall call = orca.Call(ORD_LIBRARY_DIRECTORY);
  ASSERT_EQ(call.argCount, 6);
  EXPECT_EQ(call.args[0], STANDIN_DEFAULT_SESSION);
  EXPECT_EQ(call.args[1], Addr(library));
  EXPECT_EQ(call.args[2], Addr(comment));
  EXPECT_EQ(call.args[3], 64u);
  EXPECT_EQ(call.args[4], ExportAddress("LibraryDirectory"));
  // The collection goes to ORCA as user data, the value the callback gets back with each entry.
  // This comparison has to come before Fetch, which clears session.collection.
  EXPECT_EQ(call.args[5], session.collection);
  EXPECT_EQ(Buffer().entryCount, 2u);
  EXPECT_EQ(Fetch(expected.size()), expected);
  EXPECT_EQ(session.collection, 0u);
}

TEST_F(ListingTest, CheckOutLineNamesTheModeInLowerCaseOnly) {
  Open();
  // Only 'd', 'r' and 's' have a word of their own; capitals, other letters and a zero byte give
  // Unknown. Null texts become empty fields.
  struct Case {
    CheckOutRecord record;
    const char* line;
  } cases[] = {
      {{"w_main", "app.pbl", "alice", 'd'}, "w_main\tapp.pbl\talice\tDestination\r\n"},
      {{"w_main", "app.pbl", "alice", 'r'}, "w_main\tapp.pbl\talice\tRegister\r\n"},
      {{"w_main", "app.pbl", "alice", 's'}, "w_main\tapp.pbl\talice\tSource\r\n"},
      {{nullptr, nullptr, nullptr, 'D'}, "\t\t\tUnknown\r\n"},
      {{"e", nullptr, "u", 'x'}, "e\t\tu\tUnknown\r\n"},
      {{nullptr, "l", nullptr, '\0'}, "\tl\t\tUnknown\r\n"},
  };
  for (const Case& c : cases) {
    orca.Reset();
    orca.AddRecord(ORD_LIST_CHECK_OUT_ENTRIES, &c.record);
    EXPECT_EQ(CheckOuts(), int32_t(strlen(c.line))) << c.line;
    EXPECT_EQ(Fetch(strlen(c.line)), c.line);
  }
}

TEST_F(ListingTest, CheckOutListingHandsOrcaTheLibraryAndTheCollector) {
  Open();
  CheckOutRecord a = {"w_one", "a.pbl", "bob", 's'};
  CheckOutRecord b = {"w_two", "b.pbl", "eve", 'r'};
  orca.AddRecord(ORD_LIST_CHECK_OUT_ENTRIES, &a);
  orca.AddRecord(ORD_LIST_CHECK_OUT_ENTRIES, &b);
  orca.SetResult(ORD_LIST_CHECK_OUT_ENTRIES, -4);
  const char* library = "lib.pbl";
  std::string expected = "w_one\ta.pbl\tbob\tSource\r\nw_two\tb.pbl\teve\tRegister\r\n";
  EXPECT_EQ(Bridge("ORCA_ListCheckOutEntries", library), int32_t(expected.size()));
  EXPECT_EQ(session.lastResult, -4);
  StandinCall call = orca.Call(ORD_LIST_CHECK_OUT_ENTRIES);
  ASSERT_EQ(call.argCount, 4);
  EXPECT_EQ(call.args[0], STANDIN_DEFAULT_SESSION);
  EXPECT_EQ(call.args[1], Addr(library));
  EXPECT_EQ(call.args[2], ExportAddress("ListCheckOutEntries"));
  EXPECT_EQ(call.args[3], session.collection);
  EXPECT_EQ(Fetch(expected.size()), expected);

  // No entry: nothing pending, ORCA's result kept.
  orca.Reset();
  orca.SetResult(ORD_LIST_CHECK_OUT_ENTRIES, 3);
  EXPECT_EQ(CheckOuts(), 0);
  EXPECT_EQ(session.lastResult, 3);
  EXPECT_EQ(session.collection, 0u);
}

// A first line leaves used bytes taken; the second line's reserve then meets
// the free room exactly (no growth) or misses it by one (growth by 10000).
TEST_F(ListingTest, DirectoryReserveFillsTheBlockToTheByte) {
  Open();
  const uint32_t secondReserve = 100;  // 48 + a 52-character name
  std::string secondName(secondReserve - 48, 'b');
  for (uint32_t shortBy : {0u, 1u}) {
    // The name of 9853 characters makes a first line of 9900 bytes and leaves 100 free, the second
    // reserve exactly. With shortBy 1 the line is 9901 bytes, 99 are left, and the block has to
    // grow to 20000.
    std::string firstName(10000 - secondReserve - kLongestFixed + shortBy, 'a');
    DirectoryRecord first = LongestEntry(firstName.c_str());
    DirectoryRecord second = LongestEntry(secondName.c_str());
    orca.Reset();
    orca.AddRecord(ORD_LIBRARY_DIRECTORY, &first);
    orca.AddRecord(ORD_LIBRARY_DIRECTORY, &second);
    std::string expected = "Application\t" + firstName + "\t12/31/2024 23:59:59\t-2147483648\t\r\n" + "Application\t" +
                           secondName + "\t12/31/2024 23:59:59\t-2147483648\t\r\n";
    ASSERT_EQ(Directory(), int32_t(expected.size()));
    ASSERT_NE(session.collection, 0u);
    EXPECT_EQ(Buffer().capacity, shortBy ? 20000u : 10000u) << "free room short by " << shortBy;
    EXPECT_EQ(Buffer().used, expected.size());
    EXPECT_EQ(Fetch(expected.size()), expected);
  }
}

TEST_F(ListingTest, CheckOutReserveFillsTheBlockToTheByte) {
  Open();
  // A "Destination" line is 16 bytes plus its texts; its reserve is 17 plus
  // them, the line and its NUL.
  const uint32_t secondReserve = 40;
  std::string secondUser(secondReserve - 17, 'u');
  for (uint32_t shortBy : {0u, 1u}) {
    // "Destination", three TABs and CR LF are the 16. The name of 9944 characters gives a line of
    // 9960 bytes and leaves 40 free; one character more leaves 39, too few for the second reserve
    // of 17 + 23.
    std::string firstEntry(10000 - secondReserve - 16 + shortBy, 'e');
    CheckOutRecord first = {firstEntry.c_str(), nullptr, nullptr, 'd'};
    CheckOutRecord second = {nullptr, nullptr, secondUser.c_str(), 'd'};
    orca.Reset();
    orca.AddRecord(ORD_LIST_CHECK_OUT_ENTRIES, &first);
    orca.AddRecord(ORD_LIST_CHECK_OUT_ENTRIES, &second);
    std::string expected = firstEntry + "\t\t\tDestination\r\n\t\t" + secondUser + "\tDestination\r\n";
    ASSERT_EQ(CheckOuts(), int32_t(expected.size()));
    ASSERT_NE(session.collection, 0u);
    EXPECT_EQ(Buffer().capacity, shortBy ? 20000u : 10000u) << "free room short by " << shortBy;
    EXPECT_EQ(Fetch(expected.size()), expected);
  }
}

// A line far longer than one growth step gets a block of exactly its size.
TEST_F(ListingTest, LongTextsGrowTheBlockToFit) {
  Open();
  std::string longName(25000, 'n');
  std::string longUser(30000, 'u');
  DirectoryRecord small = Entry(7, "w", UtcStamp(2024, 3, 7, 9, 5, 7), 1, "");
  // The temporary comment may die after this statement because Entry copies it; longName has to
  // stay alive until the listing is done.
  DirectoryRecord large = Entry(7, longName.c_str(), UtcStamp(2024, 3, 7, 9, 5, 7), 1, std::string(200, 'c').c_str());
  orca.AddRecord(ORD_LIBRARY_DIRECTORY, &small);
  orca.AddRecord(ORD_LIBRARY_DIRECTORY, &large);
  std::string first = "Window\tw\t3/7/2024 9:5:7\t1\t\r\n";
  std::string expected = first + "Window\t" + longName + "\t3/7/2024 9:5:7\t1\t" + std::string(200, 'c') + "\r\n";
  ASSERT_EQ(Directory(), int32_t(expected.size()));
  // The first line takes 28 bytes. The second reserve counts the widest type, stamp and size, not
  // those of this record, so the block becomes 28 + 48 + 25000 + 200 = 25276 bytes, more than the
  // 20000 of one step.
  EXPECT_EQ(Buffer().capacity, first.size() + 48 + 25000 + 200);
  EXPECT_EQ(Fetch(expected.size()), expected);

  CheckOutRecord a = {"e", "l", "u", 's'};
  CheckOutRecord b = {"e", "l", longUser.c_str(), 's'};
  orca.Reset();
  orca.AddRecord(ORD_LIST_CHECK_OUT_ENTRIES, &a);
  orca.AddRecord(ORD_LIST_CHECK_OUT_ENTRIES, &b);
  std::string line = "e\tl\tu\tSource\r\n";
  expected = line + "e\tl\t" + longUser + "\tSource\r\n";
  ASSERT_EQ(CheckOuts(), int32_t(expected.size()));
  // The 2 stands for "e" and "l". The reserve counts the 11 letters of Destination although the
  // line says Source: 14 + 17 + 2 + 30000 = 30033.
  EXPECT_EQ(Buffer().capacity, line.size() + 17 + 2 + 30000) << "the longest mode word, TABs, CR LF, NUL and texts";
  EXPECT_EQ(Fetch(expected.size()), expected);
}

// Many entries across several growth steps: every line, in delivery order, no
// gap, and the block grown by half (at least 10000 bytes) only when a line needs it.
TEST_F(ListingTest, ManyEntriesAcrossSeveralGrowthSteps) {
  Open();
  const int count = 1500;
  std::vector<std::string> names;
  std::vector<DirectoryRecord> records;
  // Both vectors get their full room first. Each record's name points into an element of names,
  // and orca is given the address of each record; a reallocation during the loop would move both.
  names.reserve(count);
  records.reserve(count);
  std::string expected;
  uint32_t capacity = 10000, used = 0;
  for (int i = 0; i < count; ++i) {
    names.push_back("entry_" + std::to_string(i));
    std::string comment(i % 97, static_cast<char>('a' + i % 26));
    int32_t stamp = UtcStamp(2024, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60);
    // Types run from -1 to 11, one past the known codes at either end, and sizes from -700000 to
    // 799000.
    records.push_back(Entry(i % 13 - 1, names.back().c_str(), stamp, i * 1000 - 700000, comment.c_str()));
    orca.AddRecord(ORD_LIBRARY_DIRECTORY, &records.back());

    time_t seconds = stamp;
    // gmtime gives the fields the collector should render because SetUp chose UTC. Its result is
    // shared storage, so it is copied.
    struct tm t = *gmtime(&seconds);
    int type = i % 13 - 1;
    std::string line = std::string(type >= 0 && type < ENTRY_TYPE_COUNT ? kEntryTypeNames[type] : UNKNOWN_TYPE_NAME) +
                       "\t" + names.back() + "\t" + std::to_string(t.tm_mon + 1) + "/" + std::to_string(t.tm_mday) +
                       "/" + std::to_string(t.tm_year + 1900) + " " + std::to_string(t.tm_hour) + ":" +
                       std::to_string(t.tm_min) + ":" + std::to_string(t.tm_sec) + "\t" +
                       std::to_string(i * 1000 - 700000) + "\t" + comment + "\r\n";
    uint32_t reserve = static_cast<uint32_t>(48 + names.back().size() + comment.size());
    if (reserve > capacity - used) {
      // A need beyond one step of 10000 would become the exact size; otherwise the block adds the
      // larger of 10000 and its half: 10000, 20000, 30000, 45000 and so on. Lines here reserve at
      // most 154 bytes, so the second choice is the one taken.
      capacity = used + reserve > capacity + 10000 ? used + reserve : capacity + std::max(10000u, capacity / 2);
    }
    // The line's true length counts, not its reserve, so room a short line left over is used by
    // the next one.
    used += static_cast<uint32_t>(line.size());
    expected += line;
  }
  ASSERT_GT(expected.size(), 40000u) << "the listing spans several growth steps";
  ASSERT_EQ(Directory(), int32_t(expected.size()));
  EXPECT_EQ(Buffer().entryCount, uint32_t(count));
  EXPECT_EQ(Buffer().capacity, capacity);
  EXPECT_EQ(Fetch(expected.size()), expected);
}

TEST_F(ListingTest, CommentRetrieveLeavesAPendingListingAlone) {
  Open();
  DirectoryRecord record = Entry(7, "w_main", UtcStamp(2024, 3, 7, 9, 5, 7), 512, "Main window");
  orca.AddRecord(ORD_LIBRARY_DIRECTORY, &record);
  std::string expected = "Window\tw_main\t3/7/2024 9:5:7\t512\tMain window\r\n";
  ASSERT_EQ(Directory(), int32_t(expected.size()));
  uint32_t pending = session.collection;

  // ORCA fills the comment and still hands over its entries; the callback ignores them.
  orca.SetText(ORD_LIBRARY_DIRECTORY, "The library comment");
  orca.SetResult(ORD_LIBRARY_DIRECTORY, 6);
  char libraryComment[40];
  // The filler makes sure that the text and its NUL come from the call.
  memset(libraryComment, 'x', sizeof(libraryComment));
  const char* library = "lib.pbl";
  // Unlike a listing, this call returns ORCA's own result, 6, rather than a length.
  EXPECT_EQ(Bridge("ORCA_LibraryCommentRetrieve", library, libraryComment, int32_t(sizeof(libraryComment))), 6);
  EXPECT_EQ(session.lastResult, 6);
  EXPECT_STREQ(libraryComment, "The library comment");
  EXPECT_EQ(session.collection, pending);

  // Index 1 is the second LibraryDirectory call; the first was the listing above. Both use the
  // same ORCA entry and differ in callback and user data.
  StandinCall call = orca.Call(ORD_LIBRARY_DIRECTORY, 1);
  ASSERT_EQ(call.argCount, 6);
  EXPECT_EQ(call.args[0], STANDIN_DEFAULT_SESSION);
  EXPECT_EQ(call.args[1], Addr(library));
  EXPECT_EQ(call.args[2], Addr(libraryComment));
  EXPECT_EQ(call.args[3], sizeof(libraryComment));
  EXPECT_EQ(call.args[4], ExportAddress("LibraryCommentRetrieve"));
  EXPECT_EQ(call.args[5], 0u) << "no user data";

  EXPECT_EQ(Fetch(expected.size()), expected);
  // The 6 from the comment call is gone: fetching has set lastResult to 0.
  EXPECT_EQ(session.lastResult, 0);
}

}  // namespace
