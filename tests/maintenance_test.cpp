// Creating and deleting libraries, changing their comments, copying, moving,
// deleting, exporting, checking out and in entries, and reading an entry's
// information, as a host does.
#include <stdlib.h>
#include <time.h>

#include <algorithm>

#include "host.h"

namespace {

// The tests compare addresses, not texts: Operations records where these arrays lie and its
// lambdas pass the same arrays, so an argument matches only when ORCA gets the host's own pointer.
// A literal repeated in both places need not have one address.
const char kLibraryA[] = "a.pbl";
const char kLibraryB[] = "b.pbl";
const char kEntry[] = "w_main";
const char kUser[] = "alice";
const char kComment[] = "new comment";
// In an expected argument list: the bridge's own non-null address.
const uint32_t kOwnAddress = 0xFFFFFFFFu;

// A host string pre-filled with length spaces, then its NUL and guard bytes.
struct HostString {
  std::vector<char> bytes;
  std::vector<char> before;
  // Sixteen 'G' bytes behind the terminator catch an overrun. For length 10 the buffer has 27
  // bytes: spaces at 0 to 9, the NUL at 10 and guards at 11 to 26.
  explicit HostString(size_t length) : bytes(length + 1 + 16, 'G') {
    memset(bytes.data(), ' ', length);
    bytes[length] = '\0';
    // The snapshot has to follow the filling, because Holds and Untouched measure every change
    // against it.
    before = bytes;
  }
  char* data() { return bytes.data(); }
  // The string holds text and its NUL at its start, every other byte as it was.
  ::testing::AssertionResult Holds(const std::string& text) const {
    // The text is laid over the snapshot, so stray padding or clearing fails too. With "1/5/2024"
    // in a 10-character string, the new NUL sits at 8, while the space at 9 and the old NUL at 10
    // must remain. The text and its NUL must fit the buffer, as memcpy does not check.
    std::vector<char> expected = before;
    memcpy(expected.data(), text.c_str(), text.size() + 1);
    if (bytes == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "holds \"" << std::string(bytes.data()) << "\", expected \"" << text
                                         << "\" with the bytes behind it unchanged";
  }
  bool Untouched() const { return bytes == before; }
};

class MaintenanceTest : public BridgeTest {
 public:
  // Information passes this record's address, so a test sets its string pointers before a call
  // that succeeds, and those strings must outlive the call.
  HostEntryInformation info = {};
  char exportBuffer[32] = "";

  void SetUp() override {
    BridgeTest::SetUp();
    // A fixed zone makes local time equal UTC, so the expected dates and times do not depend on
    // the machine.
    SetZone("UTC0");
  }

  int32_t Information(const char* type = "Window") {
    return Bridge("ORCA_LibraryEntryInformation", kLibraryA, kEntry, type, &info);
  }
};

struct Operation {
  const char* name;
  int ordinal;
  // A plain function pointer takes only lambdas without captures, which is why the fixture comes
  // in as a parameter.
  int32_t (*call)(MaintenanceTest*);
  std::vector<uint32_t> orcaArgs;  // after the session handle
};

// The list holds addresses inside the fixture, so it is built anew in each test. The type names
// the host passes become numbers in the expected arguments: "Window" is 7, "Menu" 3, "DataWindow"
// 1. Case counts: "window" and "proxyobject" both give 99, though "ProxyObject" gives 10.
std::vector<Operation> Operations(MaintenanceTest* t) {
  uint32_t a = Addr(kLibraryA), b = Addr(kLibraryB), e = Addr(kEntry), u = Addr(kUser), c = Addr(kComment);
  return {
      {"ORCA_LibraryCreate", ORD_LIBRARY_CREATE,
       [](MaintenanceTest* t) { return t->Bridge("ORCA_LibraryCreate", kLibraryA, kComment); }, {a, c}},
      {"ORCA_LibraryDelete", ORD_LIBRARY_DELETE,
       [](MaintenanceTest* t) { return t->Bridge("ORCA_LibraryDelete", kLibraryA); }, {a}},
      {"ORCA_LibraryCommentModify", ORD_LIBRARY_COMMENT_MODIFY,
       [](MaintenanceTest* t) { return t->Bridge("ORCA_LibraryCommentModify", kLibraryA, kComment); }, {a, c}},
      {"ORCA_LibraryEntryCopy", ORD_LIBRARY_ENTRY_COPY,
       [](MaintenanceTest* t) {
         return t->Bridge("ORCA_LibraryEntryCopy", kLibraryA, kLibraryB, kEntry, "Window");
       },
       {a, b, e, 7}},
      {"ORCA_LibraryEntryMove", ORD_LIBRARY_ENTRY_MOVE,
       [](MaintenanceTest* t) {
         return t->Bridge("ORCA_LibraryEntryMove", kLibraryA, kLibraryB, kEntry, "Menu");
       },
       {a, b, e, 3}},
      {"ORCA_LibraryEntryDelete", ORD_LIBRARY_ENTRY_DELETE,
       [](MaintenanceTest* t) {
         return t->Bridge("ORCA_LibraryEntryDelete", kLibraryA, kEntry, "DataWindow");
       },
       {a, e, 1}},
      {"ORCA_LibraryEntryExport", ORD_LIBRARY_ENTRY_EXPORT,
       [](MaintenanceTest* t) {
         // ORCA is to write straight into the host's buffer, so its address and its size of 32 are
         // expected unchanged.
         return t->Bridge("ORCA_LibraryEntryExport", kLibraryA, kEntry, "window", t->exportBuffer,
                          int32_t(sizeof(t->exportBuffer)));
       },
       {a, e, 99, Addr(t->exportBuffer), sizeof(t->exportBuffer)}},
      {"ORCA_LibraryEntryInformation", ORD_LIBRARY_ENTRY_INFORMATION,
       [](MaintenanceTest* t) { return t->Information("Function"); }, {a, e, 2, kOwnAddress}},
      {"ORCA_CheckOutEntry", ORD_CHECK_OUT_ENTRY,
       [](MaintenanceTest* t) {
         // The order changes on the way: the host names both libraries before the entry and the
         // type before the user, while ORCA gets the entry first and the user before the type
         // code.
         return t->Bridge("ORCA_CheckOutEntry", kLibraryA, kLibraryB, kEntry, "Window", kUser, 1);
       },
       {e, a, b, u, 7, 1}},
      {"ORCA_CheckInEntry", ORD_CHECK_IN_ENTRY,
       [](MaintenanceTest* t) {
         return t->Bridge("ORCA_CheckInEntry", kLibraryA, kLibraryB, kEntry, "Window", kUser, 1);
       },
       {e, a, b, u, 7, 1}},
      {"ORCA_CheckInEntry lower case", ORD_CHECK_IN_ENTRY,
       [](MaintenanceTest* t) {
         // A negative last argument must arrive with all its bits, so -1 is expected as
         // 0xFFFFFFFF.
         return t->Bridge("ORCA_CheckInEntry", kLibraryA, kLibraryB, kEntry, "proxyobject", kUser, -1);
       },
       {e, a, b, u, 99, 0xFFFFFFFFu}},
      {"ORCA_CheckOutEntry ProxyObject", ORD_CHECK_OUT_ENTRY,
       [](MaintenanceTest* t) {
         return t->Bridge("ORCA_CheckOutEntry", kLibraryA, kLibraryB, kEntry, "ProxyObject", kUser, 0);
       },
       {e, a, b, u, 10, 0}},
  };
}

TEST_F(MaintenanceTest, EachOperationHandsOrcaItsArgumentsInOrcasOrder) {
  Open();
  // Each operation gets a result of its own, 101 for the first, so a value left from the previous
  // round cannot pass.
  int32_t result = 100;
  for (const Operation& op : Operations(this)) {
    orca.Reset();
    orca.SetResult(op.ordinal, ++result);
    // No scripted result is -1, so the later check proves that the bridge stored the result in the
    // session as well as returning it.
    session.lastResult = -1;
    EXPECT_EQ(op.call(this), result) << op.name;
    EXPECT_EQ(session.lastResult, result) << op.name;
    EXPECT_EQ(orca.CallCount(), 1) << op.name << " makes one ORCA call";
    StandinCall call = orca.Call(op.ordinal);
    // The one extra argument is the session handle. A wrong count ends the test here, before the
    // loop below compares arguments that were not passed.
    ASSERT_EQ(call.argCount, int32_t(op.orcaArgs.size() + 1)) << op.name;
    EXPECT_EQ(call.args[0], STANDIN_DEFAULT_SESSION) << op.name;
    for (size_t i = 0; i < op.orcaArgs.size(); ++i) {
      // The address of the bridge's own record cannot be known beforehand, so it is only required
      // to be neither null nor the host's record.
      if (op.orcaArgs[i] == kOwnAddress) {
        EXPECT_NE(call.args[i + 1], 0u) << op.name << " argument " << i + 2;
        EXPECT_NE(call.args[i + 1], Addr(&info)) << op.name << " hands ORCA its own record, not the host's";
      } else {
        EXPECT_EQ(call.args[i + 1], op.orcaArgs[i]) << op.name << " argument " << i + 2;
      }
    }
  }
}

// A listing stays pending in the session between the call that reports its size and the fetch of
// its text. Operations made in between must neither drop nor replace it.
TEST_F(MaintenanceTest, APendingListingSurvivesEveryOperation) {
  Open();
  DirectoryRecord record = {};
  strcpy(record.comment, "c");
  record.name = "w";
  record.type = 7;
  orca.AddRecord(ORD_LIBRARY_DIRECTORY, &record);
  char libraryComment[16] = "";
  // The zeroed record gives stamp 0 and size 0. A listing does not pad its time, hence "0:0:0",
  // whereas entry information writes the same moment as "0:00:00".
  std::string line = "Window\tw\t1/1/1970 0:0:0\t0\tc\r\n";
  ASSERT_EQ(Bridge("ORCA_LibraryDirectory", "a.pbl", libraryComment, 16), int32_t(line.size()));
  uint32_t pending = session.collection;
  HostString comment(255), date(10), time(8);
  // One of the operations reads entry information and writes through these pointers when it
  // succeeds, so they must point to real strings.
  info = {0, 0, comment.data(), date.data(), time.data()};

  for (const Operation& op : Operations(this)) {
    orca.Reset();
    op.call(this);
    EXPECT_EQ(session.collection, pending) << op.name;
  }
  orca.Reset();
  Bridge("ORCA_LibraryCommentRetrieve", "a.pbl", libraryComment, 16);
  EXPECT_EQ(session.collection, pending);
  // An unchanged collection value alone would not show that the text is intact, so the listing is
  // fetched at the end and compared whole.
  EXPECT_EQ(Fetch(line.size()), line);
}

InformationRecord Answer(const char* comment, int32_t stamp, int32_t objectSize, int32_t sourceSize) {
  InformationRecord record;
  memset(&record, 0, sizeof(record));
  // The copy takes no NUL along. A shorter comment ends at the zeros set above, while one that
  // fills the area has no terminator.
  memcpy(record.comment, comment, std::min(strlen(comment), sizeof(record.comment)));
  record.timeStamp = stamp;
  record.objectSize = objectSize;
  record.sourceSize = sourceSize;
  return record;
}

// A host that pre-sizes its strings as asked (255, 10 and 8 characters).
TEST_F(MaintenanceTest, InformationFillsPreSizedStringsWithTheExactTexts) {
  Open();
  // Month, day and hour are unpadded, minutes and seconds have two digits. The longest texts,
  // "12/31/2024" and "23:59:59", exactly fill the 10 and 8 characters the host provides.
  struct Case {
    int32_t stamp;
    const char* date;
    const char* time;
  } cases[] = {
      {UtcStamp(2024, 1, 5, 9, 3, 7), "1/5/2024", "9:03:07"},
      {UtcStamp(2024, 6, 15, 10, 30, 0), "6/15/2024", "10:30:00"},
      {UtcStamp(2024, 2, 29, 0, 0, 0), "2/29/2024", "0:00:00"},
      {UtcStamp(2024, 12, 31, 23, 59, 59), "12/31/2024", "23:59:59"},
      {-1, "", ""},  // before 1970: no date or time, the rest as usual
  };
  for (const Case& c : cases) {
    InformationRecord answer = Answer("Main window", c.stamp, 1234, -5);
    orca.SetInformation(&answer);
    HostString comment(255), date(10), time(8);
    info = {0, 0, comment.data(), date.data(), time.data()};
    EXPECT_EQ(Information(), 0);
    EXPECT_EQ(session.lastResult, 0);
    EXPECT_EQ(info.objectSize, 1234);
    EXPECT_EQ(info.sourceSize, -5);
    EXPECT_TRUE(comment.Holds("Main window"));
    EXPECT_TRUE(date.Holds(c.date)) << c.date;
    EXPECT_TRUE(time.Holds(c.time)) << c.time;
    EXPECT_EQ(info.commentText, comment.data()) << "the addresses stay the host's";
    EXPECT_EQ(info.dateText, date.data());
    EXPECT_EQ(info.timeText, time.data());
  }
}

TEST_F(MaintenanceTest, InformationCommentIsAtMost256Bytes) {
  Open();
  std::string longest(255, 'c');
  struct Case {
    std::string area;  // what ORCA writes into the comment area
    std::string expect;
  } cases[] = {
      {"", ""},
      {longest, longest},
      {std::string(256, 'c'), longest},  // an area without its NUL
  };
  for (const Case& c : cases) {
    InformationRecord answer = Answer("", 0, 1, 2);
    // Copying 256 bytes overwrites the area's last zero as well, so the bridge has to stop by
    // itself: the host gets 255 characters and a NUL.
    memcpy(answer.comment, c.area.data(), c.area.size());
    orca.SetInformation(&answer);
    HostString comment(255), date(10), time(8);
    info = {0, 0, comment.data(), date.data(), time.data()};
    EXPECT_EQ(Information(), 0);
    EXPECT_TRUE(comment.Holds(c.expect)) << c.area.size();
  }
}

// A host that forgot to pre-size a string gets what fits in its current
// length: nothing is written past the string's own terminator.
TEST_F(MaintenanceTest, InformationNeverWritesPastAShortString) {
  Open();
  InformationRecord answer = Answer("Main window", UtcStamp(2024, 12, 31, 23, 59, 59), 7, 8);
  orca.SetInformation(&answer);
  // The call passes no lengths, so the current length of each string is its limit. At lengths 3, 4
  // and 2 the texts are cut to "Mai", "12/3" and "23"; at 12, 11 and 9 each fits with one
  // character to spare.
  struct Case {
    size_t commentLength, dateLength, timeLength;
    const char *comment, *date, *time;
  } cases[] = {
      {0, 0, 0, "", "", ""},
      {3, 4, 2, "Mai", "12/3", "23"},
      {11, 9, 7, "Main window", "12/31/202", "23:59:5"},
      {12, 11, 9, "Main window", "12/31/2024", "23:59:59"},
  };
  for (const Case& c : cases) {
    HostString comment(c.commentLength), date(c.dateLength), time(c.timeLength);
    info = {0, 0, comment.data(), date.data(), time.data()};
    EXPECT_EQ(Information(), 0);
    EXPECT_TRUE(comment.Holds(c.comment));
    EXPECT_TRUE(date.Holds(c.date));
    EXPECT_TRUE(time.Holds(c.time));
  }

  // Absent strings get nothing; the sizes still arrive.
  info = {0, 0, nullptr, nullptr, nullptr};
  EXPECT_EQ(Information(), 0);
  EXPECT_EQ(info.objectSize, 7);
  EXPECT_EQ(info.sourceSize, 8);
}

TEST_F(MaintenanceTest, FailedInformationReadLeavesTheHostsRecordAlone) {
  Open();
  InformationRecord answer = Answer("Main window", UtcStamp(2024, 1, 5, 9, 3, 7), 1234, 5678);
  orca.SetInformation(&answer);  // written by ORCA, yet not to be used
  // Any nonzero result counts as a failure here, positive or negative, and comes back unchanged.
  for (int32_t failure : {17, -1}) {
    orca.SetResult(ORD_LIBRARY_ENTRY_INFORMATION, failure);
    HostString comment(255), date(10), time(8);
    // The sizes start at values that differ from the answer's 1234 and 5678, so a partial copy
    // would show.
    info = {-3, -4, comment.data(), date.data(), time.data()};
    EXPECT_EQ(Information(), failure);
    EXPECT_EQ(session.lastResult, failure);
    EXPECT_EQ(info.objectSize, -3);
    EXPECT_EQ(info.sourceSize, -4);
    EXPECT_TRUE(comment.Untouched() && date.Untouched() && time.Untouched());
  }
}

// ORCA sees a zero-filled record; where it reports success without writing,
// the host gets zeros, not whatever the bridge's stack held.
int32_t __stdcall RecordIsZeroFilled(int, const uint32_t* args, void* context) {
  // The session is argument 0, followed by library, entry and type code, which puts the record at
  // index 4.
  const unsigned char* record = reinterpret_cast<const unsigned char*>(args[4]);
  bool zero = true;
  // Every byte is checked, not just the named fields, so leftovers in any part of the record are
  // noticed.
  for (size_t i = 0; i < sizeof(InformationRecord); ++i) zero = zero && record[i] == 0;
  *static_cast<bool*>(context) = zero;
  return 0;
}

TEST_F(MaintenanceTest, InformationRecordStartsZeroFilled) {
  Open();
  bool zero = false;
  orca.SetHook(ORD_LIBRARY_ENTRY_INFORMATION, RecordIsZeroFilled, &zero);
  HostString comment(255), date(10), time(8);
  info = {-3, -4, comment.data(), date.data(), time.data()};
  EXPECT_EQ(Information(), 0);
  EXPECT_TRUE(zero);
  EXPECT_EQ(info.objectSize, 0);
  EXPECT_EQ(info.sourceSize, 0);
  EXPECT_TRUE(comment.Holds(""));
  // Stamp 0 is a valid time and gives a date, unlike the negative stamp, which leaves both texts
  // empty.
  EXPECT_TRUE(date.Holds("1/1/1970"));
  EXPECT_TRUE(time.Holds("0:00:00"));
}

}  // namespace
