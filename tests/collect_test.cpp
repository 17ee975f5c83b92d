// Collected text and its hand-over through the DLL: the collecting pattern as
// a directory listing shows it, ORCA_ReturnTheData, and memory that runs out.
#include <algorithm>
#include <vector>

#include "bridge/collect_view.h"
#include "host.h"

namespace {

DirectoryRecord Entry(const char* name, const char* comment = "c") {
  DirectoryRecord r = {};
  // The record starts zeroed, so copying at most one byte less than the field leaves a NUL at its
  // end.
  strncpy(r.comment, comment, sizeof(r.comment) - 1);
  r.timeStamp = 0;  // 1/1/1970 0:0:0 in UTC
  r.size = 10;
  r.name = name;
  r.type = 7;
  return r;
}

// The line expected for Entry with the same arguments: type 7 reads Window, stamp 0 the date and
// time, and the size is 10.
std::string LineOf(const char* name, const char* comment = "c") {
  return std::string("Window\t") + name + "\t1/1/1970 0:0:0\t10\t" + comment + "\r\n";
}

class CollectTest : public BridgeTest {
 public:
  char comment[64] = "";
  void SetUp() override {
    BridgeTest::SetUp();
    // Fixes the zone after the base set-up, because a local zone other than UTC would shift the
    // time that stamp 0 is written as.
    SetZone("UTC0");
  }
  // Returns the byte count of the collected text, not ORCA's result, which is left in
  // session.lastResult.
  int32_t List() { return Bridge("ORCA_LibraryDirectory", "demo.pbl", comment, int32_t(sizeof(comment))); }
  CollectView Pending() const { return ViewCollection(session.collection); }
};

TEST_F(CollectTest, NothingDeliveredLeavesNothingPendingAndKeepsOrcasResult) {
  Open();
  orca.SetResult(ORD_LIBRARY_DIRECTORY, -4);
  EXPECT_EQ(List(), 0);
  EXPECT_EQ(session.collection, 0u);
  EXPECT_EQ(session.lastResult, -4);
  StandinCall call = orca.Call(ORD_LIBRARY_DIRECTORY);
  ASSERT_EQ(call.argCount, 6);
  EXPECT_NE(call.args[5], 0u) << "a buffer was passed as user data";
}

TEST_F(CollectTest, OneRecordIsOneLineAndTheHandOverCopiesItOnce) {
  Open();
  DirectoryRecord r = Entry("w_main");
  orca.AddRecord(ORD_LIBRARY_DIRECTORY, &r);
  std::string line = LineOf("w_main");
  ASSERT_EQ(List(), int32_t(line.size()));
  EXPECT_NE(session.collection, 0u);

  // Exactly n characters of room, then some the bridge must not touch.
  std::string destination(line.size(), ' ');
  destination += "zzzz";
  // The call passes no size, so the room is the length of the string up to this NUL, which
  // replaces the first z.
  destination[line.size()] = '\0';
  EXPECT_EQ(Bridge("ORCA_ReturnTheData", &destination[0]), 0);
  EXPECT_EQ(session.lastResult, 0);
  EXPECT_EQ(session.collection, 0u);
  EXPECT_EQ(std::string(destination.c_str()), line);
  // The text fills the room exactly and the NUL stays where it was; a longer write would change
  // these three bytes.
  EXPECT_EQ(destination.substr(line.size() + 1), "zzz");
}

TEST_F(CollectTest, ATooShortDestinationKeepsTheTextPendingForARetry) {
  Open();
  DirectoryRecord r = Entry("w_main");
  orca.AddRecord(ORD_LIBRARY_DIRECTORY, &r);
  int32_t n = List();
  uint32_t pending = session.collection;
  // One byte too few and no room at all are the two ends of the failing range.
  for (size_t room : {size_t(n - 1), size_t(0)}) {
    // The fill shows below how many bytes the message wrote.
    memset(errorText, 'x', sizeof(errorText));
    std::string destination(room, ' ');
    EXPECT_EQ(Bridge("ORCA_ReturnTheData", &destination[0]), 0);
    EXPECT_EQ(session.lastResult, BRIDGE_FAILED);
    EXPECT_EQ(0, memcmp(errorText, TOO_SHORT_TEXT, 52)) << "52 bytes with the NUL";
    EXPECT_EQ(errorText[52], 'x');
    EXPECT_EQ(destination, std::string(room, ' ')) << "the destination is not written";
    EXPECT_EQ(session.collection, pending);
  }
  EXPECT_EQ(Fetch(n), LineOf("w_main"));
  EXPECT_EQ(session.lastResult, 0);
}

TEST_F(CollectTest, LinesDeliveredBeforeAFailureAreHandedOver) {
  Open();
  DirectoryRecord a = Entry("a"), b = Entry("b");
  orca.AddRecord(ORD_LIBRARY_DIRECTORY, &a);
  orca.AddRecord(ORD_LIBRARY_DIRECTORY, &b);
  orca.SetResult(ORD_LIBRARY_DIRECTORY, -9);
  std::string text = LineOf("a") + LineOf("b");
  EXPECT_EQ(List(), int32_t(text.size()));
  EXPECT_EQ(session.lastResult, -9);
  EXPECT_EQ(Fetch(text.size()), text);
}

TEST_F(CollectTest, ManyGrowthsKeepEveryLineInDeliveryOrder) {
  Open();
  std::vector<std::string> names;
  // The 0 to 49 added letters vary the line length, so block ends fall at different places within
  // a line.
  for (int i = 0; i < 3000; ++i) names.push_back("w_entry_" + std::to_string(i) + std::string(i % 50, 'x'));
  std::vector<DirectoryRecord> records;
  // Each record points at its string in names, so names has to be complete before this loop;
  // growing it later could move the strings.
  for (const std::string& name : names) records.push_back(Entry(name.c_str(), "comment"));
  std::string text;
  for (size_t i = 0; i < records.size(); ++i) {
    orca.AddRecord(ORD_LIBRARY_DIRECTORY, &records[i]);
    text += LineOf(names[i].c_str(), "comment");
  }
  ASSERT_GT(text.size(), 100000u);
  EXPECT_EQ(List(), int32_t(text.size()));
  CollectView buffer = Pending();
  EXPECT_EQ(buffer.entryCount, 3000u);
  EXPECT_EQ(buffer.used, text.size());
  // Growth is in whole steps (10000 bytes, later half the block), never line by line.
  uint32_t capacity = 10000;
  while (capacity < buffer.capacity) capacity += std::max(10000u, capacity / 2);
  // The loop above repeats the steps 10000, 20000, 30000, 45000, 67500, 101250 and on, and stops
  // at the first that is not below the real capacity. A size between two steps fails here.
  EXPECT_EQ(buffer.capacity, capacity) << "a size the steps pass through";
  EXPECT_EQ(Fetch(text.size()), text);
}

TEST_F(CollectTest, ASecondListingReplacesAndReleasesAPendingOne) {
  Open();
  DirectoryRecord r = Entry("w_main");
  orca.AddRecord(ORD_LIBRARY_DIRECTORY, &r);
  int32_t n = List();
  EXPECT_EQ(List(), n) << "only its own text";
  EXPECT_EQ(Fetch(n), LineOf("w_main"));

  // 500 displaced texts of 10000 bytes each would be 5 MB if they leaked.
  List();
  // Measured with one listing pending, so the buffer that stays pending after the loop is already
  // counted.
  size_t before = HeapBytesInUse();
  for (int i = 0; i < 500; ++i) List();
  EXPECT_LT(HeapBytesInUse(), before + 1000000) << "displaced buffers are given back";
}

TEST_F(CollectTest, FetchingWithNothingPendingIsAClearFailure) {
  Open();
  std::string destination(10, ' ');
  EXPECT_EQ(Bridge("ORCA_ReturnTheData", &destination[0]), 0);
  EXPECT_EQ(session.lastResult, BRIDGE_FAILED);
  EXPECT_EQ(ErrorText(), "No collected data is waiting to be returned.");
  EXPECT_EQ(destination, std::string(10, ' '));
  EXPECT_EQ(Bridge("ORCA_ReturnTheData", static_cast<char*>(nullptr)), 0) << "a null destination: no crash";
}

// Takes all the address space and heap the process has left, and gives it back.
struct Exhaustion {
  std::vector<void*> regions;
  std::vector<HGLOBAL> blocks;
  void Take() {
    // Reserved up front, because growing the vectors later would need the very memory being used
    // up. The capacities also bound the loops.
    regions.reserve(70000);
    blocks.reserve(400000);
    // Halving from 64 MB to 64 KB fills the large gaps first and then the smaller ones.
    for (SIZE_T size = 64u << 20; size >= 64u << 10; size /= 2) {
      while (regions.size() < regions.capacity()) {
        // Reserving takes address space without committing memory to it.
        void* p = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
        if (!p) break;
        regions.push_back(p);
      }
    }
    // Blocks of 4096, 1024, 256, 64 and 16 bytes use up what is left inside the heap.
    for (SIZE_T size = 4096; size >= 16; size /= 4) {
      while (blocks.size() < blocks.capacity()) {
        HGLOBAL h = GlobalAlloc(GMEM_FIXED, size);
        if (!h) break;
        blocks.push_back(h);
      }
    }
  }
  void Give() {
    for (HGLOBAL h : blocks) GlobalFree(h);
    for (void* p : regions) VirtualFree(p, 0, MEM_RELEASE);
    blocks.clear();
    regions.clear();
  }
};

TEST_F(CollectTest, NoMemoryForANewBufferIsReportedAndOrcaIsNotCalled) {
  Open();
  Exhaustion exhaustion;
  exhaustion.Take();
  // Probes with the size of a first buffer; the test proves something only if this fails.
  bool exhausted = GlobalAlloc(GMEM_FIXED, 10000) == nullptr;
  int32_t n = List();
  // Kept in locals, so that the checks run after Give, when a failure message can get memory
  // again.
  uint32_t collection = session.collection;
  exhaustion.Give();
  ASSERT_TRUE(exhausted) << "could not exhaust memory here";
  EXPECT_EQ(n, 0);
  EXPECT_EQ(collection, 0u);
  EXPECT_EQ(session.lastResult, BRIDGE_FAILED);
  EXPECT_EQ(ErrorText(), "Not enough memory to collect the data.");
  EXPECT_EQ(orca.CallCount(ORD_LIBRARY_DIRECTORY), 0);
}

// During the listing: one line, then memory runs out before a line that needs
// a larger block; that line and every later one are dropped.
struct Starve {
  DirectoryRecord first, large, last;
  // Twice the first block of 10000 bytes, so this line cannot fit without growth.
  std::string largeName = std::string(20000, 'n');
  Exhaustion exhaustion;
};

int32_t __stdcall StarveDuringListing(int, const uint32_t* args, void* context) {
  Starve* s = static_cast<Starve*>(context);
  auto callback = reinterpret_cast<void(__stdcall*)(const void*, void*)>(args[4]);
  void* buffer = reinterpret_cast<void*>(args[5]);
  callback(&s->first, buffer);
  s->exhaustion.Take();
  callback(&s->large, buffer);
  // This short line would still fit in the block, so its absence shows that collecting stops for
  // good after a failure, leaving no gap in the middle.
  callback(&s->last, buffer);
  s->exhaustion.Give();
  // ORCA itself reports success, so the BRIDGE_FAILED the test expects must come from the bridge.
  return 0;
}

TEST_F(CollectTest, MemoryRunningOutMidwayKeepsWhatWasGatheredAndSaysSo) {
  Open();
  Starve starve;
  starve.first = Entry("w_first");
  starve.large = Entry(starve.largeName.c_str());
  starve.last = Entry("w_last");
  orca.SetHook(ORD_LIBRARY_DIRECTORY, StarveDuringListing, &starve);
  std::string line = LineOf("w_first");
  EXPECT_EQ(List(), int32_t(line.size()));
  EXPECT_EQ(session.lastResult, BRIDGE_FAILED);
  EXPECT_EQ(ErrorText(), "Out of memory: the collected data is incomplete.");
  EXPECT_EQ(Fetch(line.size()), line);
}

}  // namespace
