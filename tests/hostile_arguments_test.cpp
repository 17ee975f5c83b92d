// What a host can pass by mistake must not end its process: null type names
// and lists, a null information record, and session records whose collection
// is not the bridge's pending text (never zeroed, copied and then stale,
// garbage).
#include <functional>
#include <vector>

#include "host.h"

namespace {

#define NO_TYPE_LIST_TEXT "The list of entry types is missing."
#define NO_INFORMATION_TEXT "The entry information record is missing."
#define NOTHING_PENDING_TEXT "No collected data is waiting to be returned."

// Whether block is an allocated block of the process heap.
bool HeapBlockInUse(const void* block) {
  bool found = false;
  PROCESS_HEAP_ENTRY entry = {};
  HANDLE heap = GetProcessHeap();
  HeapLock(heap);
  while (HeapWalk(heap, &entry)) {
    if (entry.lpData == block && (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)) found = true;
  }
  HeapUnlock(heap);
  return found;
}

const char kLibrary[] = "lib.pbl";
const char kEntry[] = "w_main";

class HostileTest : public BridgeTest {
 public:
  char comment[64] = "";
  DirectoryRecord line = {};
  char commentText[256], dateText[16], timeText[16];
  HostEntryInformation info = {};

  void SetUp() override {
    BridgeTest::SetUp();
    SetZone("UTC0");
    strcpy(line.comment, "c");
    line.size = 1;
    line.name = "w_main";
    line.type = 7;
    memset(commentText, ' ', sizeof(commentText) - 1);
    commentText[sizeof(commentText) - 1] = '\0';
    strcpy(dateText, "          ");
    strcpy(timeText, "        ");
    info = {0, 0, commentText, dateText, timeText};
  }

  // A directory listing of one line through record, whose text is left
  // pending; returns the length.
  int32_t List(HostSession* record) {
    orca.Reset();
    orca.AddRecord(ORD_LIBRARY_DIRECTORY, &line);
    return CallOrFail(bridge, "ORCA_LibraryDirectory", record, kLibrary, comment, int32_t(sizeof(comment)));
  }
  int32_t List() { return List(&session); }

  // ORCA_ReturnTheData through record with a destination of room spaces;
  // what the destination then holds.
  std::string FetchThrough(HostSession* record, size_t room) {
    std::string destination(room, ' ');
    EXPECT_EQ(CallOrFail(bridge, "ORCA_ReturnTheData", record, &destination[0]), 0);
    return std::string(destination.c_str());
  }

  std::string Line() const { return "Window\tw_main\t1/1/1970 0:0:0\t1\tc\r\n"; }
};

// Every operation that converts a type name, with the argument where ORCA
// receives the code (the session handle is argument 0).
struct Converting {
  const char* name;
  int ordinal;
  int typeIndex;
  bool collecting;  // returns the collected length rather than ORCA's result
  std::function<int32_t(HostileTest*, const char*)> call;
};

std::vector<Converting> ConvertingOperations() {
  static char exportBuffer[16];
  return {
      {"ORCA_LibraryEntryCopy", ORD_LIBRARY_ENTRY_COPY, 4, false,
       [](HostileTest* t, const char* type) {
         return t->Bridge("ORCA_LibraryEntryCopy", kLibrary, "b.pbl", kEntry, type);
       }},
      {"ORCA_LibraryEntryMove", ORD_LIBRARY_ENTRY_MOVE, 4, false,
       [](HostileTest* t, const char* type) {
         return t->Bridge("ORCA_LibraryEntryMove", kLibrary, "b.pbl", kEntry, type);
       }},
      {"ORCA_LibraryEntryDelete", ORD_LIBRARY_ENTRY_DELETE, 3, false,
       [](HostileTest* t, const char* type) { return t->Bridge("ORCA_LibraryEntryDelete", kLibrary, kEntry, type); }},
      {"ORCA_LibraryEntryExport", ORD_LIBRARY_ENTRY_EXPORT, 3, false,
       [](HostileTest* t, const char* type) {
         return t->Bridge("ORCA_LibraryEntryExport", kLibrary, kEntry, type, exportBuffer,
                          int32_t(sizeof(exportBuffer)));
       }},
      {"ORCA_LibraryEntryInformation", ORD_LIBRARY_ENTRY_INFORMATION, 3, false,
       [](HostileTest* t, const char* type) {
         return t->Bridge("ORCA_LibraryEntryInformation", kLibrary, kEntry, type, &t->info);
       }},
      {"ORCA_CheckOutEntry", ORD_CHECK_OUT_ENTRY, 5, false,
       [](HostileTest* t, const char* type) {
         return t->Bridge("ORCA_CheckOutEntry", kLibrary, "b.pbl", kEntry, type, "alice", 1);
       }},
      {"ORCA_CheckInEntry", ORD_CHECK_IN_ENTRY, 5, false,
       [](HostileTest* t, const char* type) {
         return t->Bridge("ORCA_CheckInEntry", kLibrary, "b.pbl", kEntry, type, "alice", 1);
       }},
      {"ORCA_CompileEntryImport", ORD_COMPILE_ENTRY_IMPORT, 3, true,
       [](HostileTest* t, const char* type) {
         return t->Bridge("ORCA_CompileEntryImport", kLibrary, kEntry, type, "", "source", 6);
       }},
      {"ORCA_CompileEntryRegenerate", ORD_COMPILE_ENTRY_REGENERATE, 3, true,
       [](HostileTest* t, const char* type) {
         return t->Bridge("ORCA_CompileEntryRegenerate", kLibrary, kEntry, type);
       }},
      {"ORCA_ObjectQueryHierarchy", ORD_OBJECT_QUERY_HIERARCHY, 3, true,
       [](HostileTest* t, const char* type) { return t->Bridge("ORCA_ObjectQueryHierarchy", kLibrary, kEntry, type); }},
      {"ORCA_ObjectQueryReference", ORD_OBJECT_QUERY_REFERENCE, 3, true,
       [](HostileTest* t, const char* type) { return t->Bridge("ORCA_ObjectQueryReference", kLibrary, kEntry, type); }},
  };
}

// PowerScript passes a null address for a string set with SetNull.
TEST_F(HostileTest, ANullTypeNameReachesOrcaAsTheCodeOfAnUnknownName) {
  Open();
  for (const Converting& op : ConvertingOperations()) {
    for (const char* type : {static_cast<const char*>(nullptr), "NoSuchType"}) {
      orca.Reset();
      orca.SetResult(op.ordinal, -11);
      EXPECT_EQ(op.call(this, type), op.collecting ? 0 : -11) << op.name << (type ? " NoSuchType" : " null");
      EXPECT_EQ(session.lastResult, -11) << op.name << (type ? " NoSuchType" : " null") << ": ORCA's answer";
      StandinCall call = orca.Call(op.ordinal);
      ASSERT_GT(call.argCount, op.typeIndex) << op.name;
      EXPECT_EQ(call.args[op.typeIndex], 99u) << op.name << (type ? " NoSuchType" : " null");
    }
  }
}

// What ORCA finds in the list of type codes while the import runs.
struct SeenCodes {
  uint32_t codes[4];
};

int32_t __stdcall CopyTypeCodes(int, const uint32_t* args, void* context) {
  memcpy(static_cast<SeenCodes*>(context)->codes, reinterpret_cast<const void*>(args[3]), sizeof(SeenCodes::codes));
  return 0;
}

TEST_F(HostileTest, NullNamesInTheImportListConvertTo99) {
  Open();
  const char* names[] = {"w_a", "w_b", "w_c", "w_d"};
  const char* types[] = {"Window", nullptr, "Menu", nullptr};
  const int32_t lengths[] = {1, 1, 1, 1};
  SeenCodes seen = {};
  orca.SetHook(ORD_COMPILE_ENTRY_IMPORT_LIST, CopyTypeCodes, &seen);
  EXPECT_EQ(Bridge("ORCA_CompileEntryImportList", names, names, types, names, names, lengths, 4), 0);
  EXPECT_EQ(session.lastResult, 0);
  EXPECT_EQ(seen.codes[0], 7u);
  EXPECT_EQ(seen.codes[1], 99u);
  EXPECT_EQ(seen.codes[2], 3u);
  EXPECT_EQ(seen.codes[3], 99u);
}

// A refusal of the bridge's own: its message, no ORCA call, no block taken,
// and the pending text still there to fetch.
TEST_F(HostileTest, AMissingTypeListOrInformationRecordIsRefusedAndTouchesNothing) {
  const char* names[] = {"w_a", "w_b"};
  const int32_t lengths[] = {1, 1};
  struct Case {
    const char* name;
    const char* message;
    int32_t result;  // a collecting operation's length, a plain one's lastResult
    std::function<int32_t(HostileTest*)> call;
  } cases[] = {
      {"ORCA_CompileEntryImportList", NO_TYPE_LIST_TEXT, 0,
       [&](HostileTest* t) {
         return t->Bridge("ORCA_CompileEntryImportList", names, names, static_cast<const char**>(nullptr), names, names,
                          lengths, 2);
       }},
      {"ORCA_LibraryEntryInformation", NO_INFORMATION_TEXT, BRIDGE_FAILED,
       [](HostileTest* t) {
         return t->Bridge("ORCA_LibraryEntryInformation", kLibrary, kEntry, "Window",
                          static_cast<HostEntryInformation*>(nullptr));
       }},
  };
  Open();
  for (const Case& c : cases) {
    int32_t n = List();
    uint32_t pending = session.collection;
    orca.Reset();
    memset(errorText, 'x', sizeof(errorText));
    size_t heapBefore = HeapBytesInUse();
    EXPECT_EQ(c.call(this), c.result) << c.name;
    size_t heapAfter = HeapBytesInUse();
    EXPECT_EQ(session.lastResult, BRIDGE_FAILED) << c.name;
    EXPECT_STREQ(errorText, c.message) << c.name;
    EXPECT_LE(strlen(c.message), 51u) << c.name;
    EXPECT_EQ(orca.CallCount(), 0) << c.name << ": ORCA is not called";
    EXPECT_EQ(heapAfter, heapBefore) << c.name << ": nothing allocated";
    EXPECT_EQ(session.collection, pending) << c.name;
    EXPECT_EQ(Fetch(n), Line()) << c.name << ": the pending text is intact";

    // Without a session the guard answers first.
    uint32_t handle = session.sessionHandle;
    session.sessionHandle = 0;
    EXPECT_EQ(c.call(this), 0) << c.name;
    EXPECT_STREQ(errorText, NO_SESSION_TEXT) << c.name;
    session.sessionHandle = handle;
  }
}

TEST_F(HostileTest, AMissingTypeListIsFineWhenThereIsNothingToConvert) {
  Open();
  const char** none = nullptr;
  EXPECT_EQ(
      Bridge("ORCA_CompileEntryImportList", none, none, none, none, none, static_cast<const int32_t*>(nullptr), 0), 0);
  EXPECT_EQ(session.lastResult, 0);
  StandinCall call = orca.Call(ORD_COMPILE_ENTRY_IMPORT_LIST);
  ASSERT_EQ(call.argCount, 10);
  EXPECT_NE(call.args[3], 0u) << "an empty list of codes";
  EXPECT_EQ(call.args[7], 0u);
}

// A collection value the bridge did not leave: every garbage a record can
// hold, some with memory behind them that must not be read, written or freed.
struct Foreign {
  std::string name;
  uint32_t value;
  const void* bytes = nullptr;  // memory that must stay as it is
  size_t size = 0;
};

TEST_F(HostileTest, ACollectionThatIsNotTheBridgesIsNeitherReadNorWrittenNorFreed) {
  Open();
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const size_t page = system.dwPageSize;

  // A live buffer's bytes, copied into a global block of the same size.
  ASSERT_GT(List(), 0);
  const void* live = reinterpret_cast<const void*>(session.collection);
  SIZE_T recordSize = GlobalSize(reinterpret_cast<HGLOBAL>(const_cast<void*>(live)));
  ASSERT_GT(recordSize, 0u);
  void* copied = GlobalAlloc(GMEM_FIXED, recordSize);
  memcpy(copied, live, recordSize);
  Fetch(Line().size());
  void* zeroed = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, recordSize);
  void* released = GlobalAlloc(GMEM_FIXED, recordSize);
  GlobalFree(released);
  unsigned char stack[64];
  memset(stack, 0x5A, sizeof(stack));

  // Pages: no access; read-only; a guard page; a record running into a page
  // without access; reserved only.
  char* pages = static_cast<char*>(VirtualAlloc(nullptr, 5 * page, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(pages, nullptr);
  char* noAccess = static_cast<char*>(VirtualAlloc(pages, page, MEM_COMMIT, PAGE_NOACCESS));
  char* readOnly = static_cast<char*>(VirtualAlloc(pages + page, page, MEM_COMMIT, PAGE_READWRITE));
  memcpy(readOnly, copied, recordSize);
  DWORD old;
  VirtualProtect(readOnly, page, PAGE_READONLY, &old);
  char* guard = static_cast<char*>(VirtualAlloc(pages + 2 * page, page, MEM_COMMIT, PAGE_READWRITE | PAGE_GUARD));
  char* edge = static_cast<char*>(VirtualAlloc(pages + 3 * page, page, MEM_COMMIT, PAGE_READWRITE));
  ASSERT_TRUE(noAccess && readOnly && guard && edge);
  char* reserved = pages + 4 * page;
  char* beforeEdge = edge + page - 16;
  memset(beforeEdge, 0x5A, 16);

  const Foreign foreign[] = {
      {"0x12345678", 0x12345678u},
      {"1", 1u},
      {"8", 8u},
      {"0xFFFF", 0xFFFFu},
      {"odd", 0x12345679u},
      {"0xCDCDCDCD", 0xCDCDCDCDu},
      {"0xFFFFFFF8", 0xFFFFFFF8u},
      {"0xFFFFFFFF", 0xFFFFFFFFu},
      {"0x80000000", 0x80000000u},
      {"the host's stack", Addr(stack), stack, sizeof(stack)},
      {"a global block holding a copy of a buffer", Addr(copied), copied, recordSize},
      {"a zeroed global block of a buffer's size", Addr(zeroed), zeroed, recordSize},
      {"a released global block", Addr(released)},
      {"a page without access", Addr(noAccess)},
      {"a read-only page", Addr(readOnly), readOnly, recordSize},
      {"a guard page", Addr(guard)},
      {"16 bytes before a page without access", Addr(beforeEdge), beforeEdge, 16},
      {"reserved address space", Addr(reserved)},
  };
  VirtualProtect(edge + page, page, PAGE_NOACCESS, &old);
  for (const Foreign& f : foreign) {
    std::vector<unsigned char> before;
    if (f.bytes)
      before.assign(static_cast<const unsigned char*>(f.bytes), static_cast<const unsigned char*>(f.bytes) + f.size);

    session.collection = f.value;
    memset(errorText, 0, sizeof(errorText));
    EXPECT_EQ(FetchThrough(&session, 40), std::string(40, ' ')) << f.name << ": the destination stays as it was";
    EXPECT_EQ(session.lastResult, BRIDGE_FAILED) << f.name;
    EXPECT_STREQ(errorText, NOTHING_PENDING_TEXT) << f.name;
    EXPECT_EQ(session.collection, f.value) << f.name;

    // A collecting operation starts a new buffer over the value.
    EXPECT_EQ(List(), int32_t(Line().size())) << f.name;
    EXPECT_NE(session.collection, 0u) << f.name;
    EXPECT_EQ(Fetch(Line().size()), Line()) << f.name;

    if (f.bytes) {
      EXPECT_EQ(0, memcmp(before.data(), f.bytes, f.size)) << f.name << ": the memory is not written";
    }
  }
  EXPECT_TRUE(HeapBlockInUse(copied)) << "the host's block is not freed";
  EXPECT_TRUE(HeapBlockInUse(zeroed)) << "the host's block is not freed";
  MEMORY_BASIC_INFORMATION region;
  VirtualQuery(guard, &region, sizeof(region));
  EXPECT_TRUE(region.Protect & PAGE_GUARD) << "the guard page was never touched";

  GlobalFree(copied);
  GlobalFree(zeroed);
  VirtualFree(pages, 0, MEM_RELEASE);
}

// PowerScript copies a structure on assignment. A copy taken while a text was
// pending holds its address after the original has fetched it.
TEST_F(HostileTest, ACopyWhoseTextWasFetchedThroughTheOriginalHasNothingPending) {
  Open();
  int32_t n = List();
  HostSession copy = session;
  EXPECT_EQ(Fetch(n), Line());
  uint32_t stale = copy.collection;

  EXPECT_EQ(FetchThrough(&copy, 80), std::string(80, ' '));
  EXPECT_EQ(copy.lastResult, BRIDGE_FAILED);
  EXPECT_STREQ(errorText, NOTHING_PENDING_TEXT);
  EXPECT_EQ(copy.collection, stale);

  // The copy collects anew over the stale value (its new buffer may well lie
  // where the old one was); the original is unaffected.
  EXPECT_EQ(List(&copy), n);
  EXPECT_EQ(FetchThrough(&copy, n), Line());
  EXPECT_EQ(copy.lastResult, 0);
  EXPECT_EQ(session.collection, 0u);
  EXPECT_EQ(List(), n);
  EXPECT_EQ(Fetch(n), Line());
}

// The process (the host's runtime, any library in it) takes the released
// block for something of its own before the copy is used: the copy must not
// take that block's bytes for a text, nor free it.
TEST_F(HostileTest, ACopyWhoseReleasedBlockNowHoldsSomethingElseHasNothingPending) {
  Open();
  int32_t n = List();
  HostSession copy = session;
  void* stale = reinterpret_cast<void*>(copy.collection);
  SIZE_T size = GlobalSize(stale);
  EXPECT_EQ(Fetch(n), Line());

  // The allocator hands the freed block out again, its old bytes still in it.
  std::vector<void*> taken;
  void* reused = nullptr;
  for (int i = 0; i < 64 && !reused; ++i) {
    taken.push_back(GlobalAlloc(GMEM_FIXED, size));
    if (taken.back() == stale) reused = stale;
  }
  if (reused) {
    std::vector<unsigned char> before(static_cast<unsigned char*>(reused), static_cast<unsigned char*>(reused) + size);
    EXPECT_EQ(FetchThrough(&copy, 80), std::string(80, ' '));
    EXPECT_STREQ(errorText, NOTHING_PENDING_TEXT);
    EXPECT_EQ(List(&copy), n);
    EXPECT_EQ(FetchThrough(&copy, n), Line());
    EXPECT_EQ(0, memcmp(before.data(), reused, size)) << "the block's owner finds its bytes as it left them";
    EXPECT_TRUE(HeapBlockInUse(reused)) << "and its block still allocated";
  }
  for (void* block : taken) GlobalFree(block);
  if (!reused) GTEST_SKIP() << "the allocator did not hand the released block out again";
}

// The original fetches and collects again; its new buffer may lie where the
// old one was, so the copy's stale value may be the new buffer's address. The
// text is handed over once either way, and nothing is left allocated.
TEST_F(HostileTest, AStaleCopyAndItsOriginalHandATextOverOnce) {
  Open();
  Fetch(List());
  size_t heapBefore = HeapBytesInUse();
  for (int round = 0; round < 20; ++round) {
    int32_t n = List();
    HostSession copy = session;
    Fetch(n);
    line.size = round;  // each round's line its own
    n = List();
    std::string expected = "Window\tw_main\t1/1/1970 0:0:0\t" + std::to_string(round) + "\tc\r\n";
    std::string throughCopy = FetchThrough(&copy, n);
    bool copyFetched = copy.lastResult == 0;
    std::string throughOriginal = Fetch(n);
    bool originalFetched = session.lastResult == 0;
    EXPECT_NE(copyFetched, originalFetched) << "round " << round << ": exactly one of them gets the text";
    EXPECT_EQ(copyFetched ? throughCopy : throughOriginal, expected) << "round " << round;
    line.size = 1;
  }
  EXPECT_LE(HeapBytesInUse(), heapBefore + 256) << "no buffer is left behind";
}

// A record a host never cleared: every field garbage until ORCA_SessionOpen.
TEST_F(HostileTest, ANeverZeroedRecordWorksOnceASessionIsOpen) {
  HostSession record;
  memset(&record, 0xCD, sizeof(record));
  record.errorText = errorText;
  record.errorTextSize = sizeof(errorText);
  ASSERT_EQ(CallOrFail<uint32_t>(bridge, "ORCA_SessionOpen", &record), STANDIN_DEFAULT_SESSION);
  EXPECT_EQ(record.collection, 0xCDCDCDCDu);
  EXPECT_EQ(FetchThrough(&record, 10), std::string(10, ' '));
  EXPECT_STREQ(errorText, NOTHING_PENDING_TEXT);
  int32_t n = List(&record);
  EXPECT_EQ(n, int32_t(Line().size()));
  EXPECT_EQ(FetchThrough(&record, n), Line());
  EXPECT_EQ(record.collection, 0u);
}

// A copy of the record taken while the session was open still names the
// session and the library reference after the original closed it; closing
// through the copy as well gives one reference too many back. The ORCA library
// must stay where the bridge's bound imports point, so a later session works.
// No stand-in is loaded by the test itself: the bridge's references are the
// only ones the process holds.
TEST(HostileCloseTest, ClosingTwiceThroughAStaleCopyLeavesTheOrcaLibraryLoaded) {
  HMODULE bridge = LoadLibraryA("tarnwick.dll");
  ASSERT_NE(bridge, nullptr);
  ASSERT_EQ(GetModuleHandleA("pborc70.dll"), nullptr) << "nothing else holds the ORCA library";
  char errorText[256] = {};
  HostSession session = {errorText, 0, sizeof(errorText), 0, 0, 0};
  ASSERT_NE(CallOrFail<uint32_t>(bridge, "ORCA_SessionOpen", &session), 0u);
  HostSession copy = session;
  EXPECT_NE(CallOrFail<int32_t>(bridge, "ORCA_SessionClose", &session), 0);
  CallOrFail<int32_t>(bridge, "ORCA_SessionClose", &copy);
  EXPECT_NE(GetModuleHandleA("pborc70.dll"), nullptr) << "the ORCA library was unloaded under the bridge's imports";

  HostSession again = {errorText, 0, sizeof(errorText), 0, 0, 0};
  ASSERT_NE(CallOrFail<uint32_t>(bridge, "ORCA_SessionOpen", &again), 0u);
  char comment[256] = {};
  CallOrFail<int32_t>(bridge, "ORCA_LibraryDirectory", &again, "missing.pbl", comment, 255);
  EXPECT_NE(again.lastResult, 0) << "the sample store reports the missing library";
  EXPECT_NE(CallOrFail<int32_t>(bridge, "ORCA_SessionClose", &again), 0);
}

}  // namespace
