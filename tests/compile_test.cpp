// Importing and compiling entries, regenerating them, building executables and
// dynamic libraries, and fetching the compiler's and linker's messages.
#include <limits.h>

#include "host.h"

namespace {

#define NEGATIVE_COUNT_TEXT "The number of entries must not be negative."
#define NO_TYPE_MEMORY_TEXT "Not enough memory for the list of entry types."

// What a hook sees while ORCA's entry runs.
struct DuringCall {
  // Set by Watch before the call, so that the hook can reach the test's session.
  const HostSession* session;
  // What the hook returns in place of ORCA's own result.
  int32_t result;
  uint32_t collection;   // session->collection at that moment
  int typeArrayIndex;    // argument holding the type-code array, -1: none
  void* typeArray;       // its address
  SIZE_T typeArraySize;  // GlobalSize of its block
  bool typeArrayFixed;   // GlobalHandle gives back the address itself
  // A copy, because the block itself is released before the test can look at it.
  unsigned char typeBytes[32];
};

int32_t __stdcall WatchCall(int, const uint32_t* args, void* context) {
  DuringCall* seen = static_cast<DuringCall*>(context);
  seen->collection = seen->session->collection;
  // With -1 no argument is taken as an address, and the type fields stay zero.
  if (seen->typeArrayIndex >= 0) {
    void* array = reinterpret_cast<void*>(args[seen->typeArrayIndex]);
    seen->typeArray = array;
    HGLOBAL handle = GlobalHandle(array);
    // For a fixed block the global allocator's handle is the address itself; a movable one would
    // give a different value.
    seen->typeArrayFixed = handle == array;
    seen->typeArraySize = GlobalSize(handle);
    // Copies no more than the block holds and typeBytes takes; the largest block checked here has
    // 20 bytes.
    SIZE_T n = seen->typeArraySize < sizeof(seen->typeBytes) ? seen->typeArraySize : sizeof(seen->typeBytes);
    memcpy(seen->typeBytes, array, n);
  }
  return seen->result;
}

class CompileTest : public BridgeTest {
 public:
  // A member, because the hook keeps its address and writes to it after Watch has returned.
  DuringCall seen = {};

  void Watch(int ordinal, int32_t result, int typeArrayIndex = -1) {
    // Starts from zero, so that what an earlier call left cannot pass for the result of this one.
    seen = DuringCall();
    seen.session = &session;
    seen.result = result;
    seen.typeArrayIndex = typeArrayIndex;
    orca.SetHook(ordinal, WatchCall, &seen);
  }
};

// The three compile operations, each with its own arguments, all collecting
// through CompileEntryErrors.
struct CompileOperation {
  const char* name;
  int ordinal;
  int callbackIndex;  // where ORCA receives the collector; the buffer follows
  // Takes the test as a parameter, since a lambda that becomes a plain function pointer cannot
  // capture it.
  int32_t (*call)(CompileTest*);
};

// Lists of one entry. kListNames also stands in for the libraries, comments and sources, whose
// contents these tests do not check.
const char* kListTypes[] = {"Window"};
const char* kListNames[] = {"w_main"};

// The collector's position follows from the arguments before it: the session and six host
// arguments put it at 7, the session and seven at 8, the session and three at 4.
const CompileOperation kCompileOperations[] = {
    {"ORCA_CompileEntryImport", ORD_COMPILE_ENTRY_IMPORT, 7,
     [](CompileTest* t) {
       return t->Bridge("ORCA_CompileEntryImport", "app.pbl", "w_main", "Window", "comment", "source", 6);
     }},
    {"ORCA_CompileEntryImportList", ORD_COMPILE_ENTRY_IMPORT_LIST, 8,
     [](CompileTest* t) {
       // The lengths are a poison address, so reading through it on the way to ORCA would crash
       // the test.
       return t->Bridge("ORCA_CompileEntryImportList", kListNames, kListNames, kListTypes, kListNames, kListNames,
                        Poison<const int32_t*>(0x10), 1);
     }},
    {"ORCA_CompileEntryRegenerate", ORD_COMPILE_ENTRY_REGENERATE, 4,
     [](CompileTest* t) { return t->Bridge("ORCA_CompileEntryRegenerate", "app.pbl", "w_main", "Window"); }},
};

TEST_F(CompileTest, CompilerMessagesBecomeOneLineOfFiveFieldsEach) {
  // Covers negative and extreme numbers and both null and empty strings. Either kind of missing
  // text leaves its field empty but keeps the tabs, so a line has five fields throughout.
  CompileErrorRecord records[] = {
      {1, "C0001", "Illegal data type: integr", 5, 12},
      {-1, nullptr, "No number", 0, -3},
      {0, "C0015", nullptr, -7, INT_MAX},
      {INT_MIN, nullptr, nullptr, INT_MIN, INT_MIN},
      {2, "", "", 100, 0},
  };
  const std::string expected =
      "1\tC0001\tIllegal data type: integr\t5\t12\r\n"
      "-1\t\tNo number\t0\t-3\r\n"
      "0\tC0015\t\t-7\t2147483647\r\n"
      "-2147483648\t\t\t-2147483648\t-2147483648\r\n"
      "2\t\t\t100\t0\r\n";
  Open();
  for (const CompileOperation& op : kCompileOperations) {
    // Comes before the records and the hook, so that they belong to the operation about to run.
    orca.Reset();
    for (const CompileErrorRecord& record : records) orca.AddRecord(op.ordinal, &record);
    Watch(op.ordinal, 0);
    EXPECT_EQ(op.call(this), static_cast<int32_t>(expected.size())) << op.name;
    EXPECT_EQ(session.lastResult, 0) << op.name;

    StandinCall call = orca.Call(op.ordinal);
    EXPECT_EQ(call.args[op.callbackIndex], ExportAddress("CompileEntryErrors")) << op.name;
    // Nonzero inside the hook means that the session already holds the buffer while ORCA delivers
    // its messages.
    EXPECT_NE(seen.collection, 0u) << op.name;
    EXPECT_EQ(call.args[op.callbackIndex + 1], seen.collection) << op.name << ": the buffer is the user data";
    EXPECT_EQ(session.collection, seen.collection) << op.name << ": the text is pending";
    EXPECT_EQ(Fetch(expected.size()), expected) << op.name;
    // Fetching hands the text over and ends its pending state, which leaves the session ready for
    // the next operation.
    EXPECT_EQ(session.collection, 0u) << op.name;
  }
}

TEST_F(CompileTest, CompileEntryImportPassesItsArgumentsInOrcasOrder) {
  Open();
  const char* library = "app.pbl";
  const char* entry = "w_main";
  const char* comment = "Main window";
  // 22 characters long; the length passed below is -22, which shows that the bridge neither checks
  // nor corrects it.
  const char* source = "forward\r\nend forward\r\n";
  struct Case {
    // Type names are matched with regard to case: "window" gives 99 just as the empty name does.
    const char* typeName;
    uint32_t code;
  } cases[] = {{"Window", 7}, {"Menu", 3}, {"window", 99}, {"", 99}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Bridge("ORCA_CompileEntryImport", library, entry, cases[i].typeName, comment, source, -22), 0);
    // The index i picks the call made in this round, as the log keeps the earlier ones.
    StandinCall call = orca.Call(ORD_COMPILE_ENTRY_IMPORT, i);
    // The session, six host arguments, the collector and its buffer make nine.
    ASSERT_EQ(call.argCount, 9);
    EXPECT_EQ(call.args[0], STANDIN_DEFAULT_SESSION);
    EXPECT_EQ(call.args[1], Addr(library));
    EXPECT_EQ(call.args[2], Addr(entry));
    EXPECT_EQ(call.args[3], cases[i].code) << cases[i].typeName;
    EXPECT_EQ(call.args[4], Addr(comment));
    EXPECT_EQ(call.args[5], Addr(source));
    EXPECT_EQ(call.args[6], static_cast<uint32_t>(-22));
  }
}

TEST_F(CompileTest, CompileEntryRegeneratePassesItsArgumentsInOrcasOrder) {
  Open();
  const char* library = "app.pbl";
  const char* entry = "m_frame";
  EXPECT_EQ(Bridge("ORCA_CompileEntryRegenerate", library, entry, "Menu"), 0);
  StandinCall call = orca.Call(ORD_COMPILE_ENTRY_REGENERATE);
  ASSERT_EQ(call.argCount, 6);
  EXPECT_EQ(call.args[0], STANDIN_DEFAULT_SESSION);
  EXPECT_EQ(call.args[1], Addr(library));
  EXPECT_EQ(call.args[2], Addr(entry));
  EXPECT_EQ(call.args[3], 3u);
}

TEST_F(CompileTest, ImportListHandsOrcaTheTypeCodesAndReleasesThemAfterwards) {
  Open();
  const char* libraries[] = {"a.pbl", "b.pbl", "c.pbl"};
  const char* entries[] = {"w_one", "m_two", "w_three"};
  const char* types[] = {"Window", "Menu", "window"};
  const char* comments[] = {"", "", ""};
  const char* sources[] = {"s1", "s2", "s3"};
  const int32_t lengths[] = {2, 2, 2};
  // Argument 3 is where ORCA expects the type codes, so the hook inspects that block.
  Watch(ORD_COMPILE_ENTRY_IMPORT_LIST, 0, 3);

  EXPECT_EQ(Bridge("ORCA_CompileEntryImportList", libraries, entries, types, comments, sources, lengths, 3), 0);
  // Asked at once, before anything else can take the freed block again.
  SIZE_T sizeAfter = GlobalSize(seen.typeArray);
  StandinCall call = orca.Call(ORD_COMPILE_ENTRY_IMPORT_LIST);
  // The session, seven host arguments, the collector and its buffer make ten.
  ASSERT_EQ(call.argCount, 10);
  EXPECT_EQ(call.args[0], STANDIN_DEFAULT_SESSION);
  EXPECT_EQ(call.args[1], Addr(libraries));
  EXPECT_EQ(call.args[2], Addr(entries));
  EXPECT_NE(call.args[3], Addr(types)) << "codes, not the names";
  EXPECT_EQ(call.args[4], Addr(comments));
  // The other arrays go to ORCA as the host's own addresses; the types alone are replaced by a new
  // block.
  EXPECT_EQ(call.args[5], Addr(sources));
  EXPECT_EQ(call.args[6], Addr(lengths));
  EXPECT_EQ(call.args[7], 3u);
  EXPECT_EQ(call.args[8], ExportAddress("CompileEntryErrors"));

  EXPECT_TRUE(seen.typeArrayFixed) << "a fixed block from the global allocator";
  // Three codes of 4 bytes are 12, and 8 more make 20.
  EXPECT_EQ(seen.typeArraySize, 20u) << "3 codes and 8 zero bytes";
  // The last two zeros are the 8 bytes after the codes; 99 is the code for "window", which is not
  // matched.
  const int32_t expected[] = {7, 3, 99, 0, 0};
  EXPECT_EQ(0, memcmp(seen.typeBytes, expected, sizeof(expected)));
  EXPECT_EQ(sizeAfter, 0u) << "the type-code array is released when the operation returns";
  EXPECT_STREQ(types[2], "window") << "the host's names are only read";
}

TEST_F(CompileTest, ImportListOfNoEntriesReadsNoTypeName) {
  Open();
  Watch(ORD_COMPILE_ENTRY_IMPORT_LIST, 0, 3);
  // None of these addresses can be read, so the call gets through only if a count of 0 keeps the
  // bridge away from the arrays.
  EXPECT_EQ(Bridge("ORCA_CompileEntryImportList", Poison<const char**>(0x11), Poison<const char**>(0x12),
                   Poison<const char**>(0x13), Poison<const char**>(0x14), Poison<const char**>(0x15),
                   Poison<const int32_t*>(0x16), 0),
            0);
  EXPECT_EQ(session.lastResult, 0);
  StandinCall call = orca.Call(ORD_COMPILE_ENTRY_IMPORT_LIST);
  // Argument 3 is left out of the checks below, as it holds the bridge's own block and not 0x13.
  ASSERT_EQ(call.argCount, 10);
  EXPECT_EQ(call.args[1], 0x11u);
  EXPECT_EQ(call.args[2], 0x12u);
  EXPECT_EQ(call.args[4], 0x14u);
  EXPECT_EQ(call.args[5], 0x15u);
  EXPECT_EQ(call.args[6], 0x16u);
  EXPECT_EQ(call.args[7], 0u);
  // No codes, so the 8 zero bytes are all there is; even an empty list has a block.
  EXPECT_EQ(seen.typeArraySize, 8u);
  const unsigned char zeros[8] = {};
  EXPECT_EQ(0, memcmp(seen.typeBytes, zeros, sizeof(zeros)));
}

// Counts the bridge cannot serve: refused with a message, before any array is
// read and without calling ORCA; nothing is left pending.
TEST_F(CompileTest, ImportListRefusesCountsItCannotServe) {
  // With the 8 bytes after the codes, 0x3FFFFFFD entries need 0xFFFFFFFC bytes, which still fits
  // 32 bits, while 0x3FFFFFFE need 0x100000000. A size that wrapped to 0 would yield a tiny block
  // and codes written far past it.
  struct Case {
    int32_t count;
    const char* message;
  } cases[] = {
      {-1, NEGATIVE_COUNT_TEXT},         {INT_MIN, NEGATIVE_COUNT_TEXT},
      {0x3FFFFFFD, NO_TYPE_MEMORY_TEXT},  // 4294967284 bytes: more than the process can have
      {0x3FFFFFFE, NO_TYPE_MEMORY_TEXT},  // the size no longer fits 32 bits
      {INT_MAX, NO_TYPE_MEMORY_TEXT},
  };
  Open();
  for (const Case& c : cases) {
    // Wipes the message of the round before, so the comparison below sees what this call wrote.
    memset(errorText, 'x', sizeof(errorText));
    EXPECT_EQ(Bridge("ORCA_CompileEntryImportList", Poison<const char**>(0x11), Poison<const char**>(0x12),
                     Poison<const char**>(0x13), Poison<const char**>(0x14), Poison<const char**>(0x15),
                     Poison<const int32_t*>(0x16), c.count),
              0)
        << c.count;
    EXPECT_EQ(session.lastResult, BRIDGE_FAILED) << c.count;
    EXPECT_STREQ(errorText, c.message) << c.count;
    // At most 51 characters, which is 52 bytes with the NUL.
    EXPECT_LE(strlen(c.message), 51u);
    EXPECT_EQ(session.collection, 0u) << c.count << ": nothing pending";
  }
  EXPECT_EQ(orca.CallCount(), 0);

  // The session goes on working afterwards.
  CompileErrorRecord record = {1, "C1", "x", 1, 1};
  orca.AddRecord(ORD_COMPILE_ENTRY_IMPORT_LIST, &record);
  // The one line has five fields of 1, 2, 1, 1 and 1 characters, four tabs and CR LF: 12 bytes.
  EXPECT_EQ(Bridge("ORCA_CompileEntryImportList", kListNames, kListNames, kListTypes, kListNames, kListNames,
                   Poison<const int32_t*>(0x16), 1),
            12);
  EXPECT_EQ(Fetch(12), "1\tC1\tx\t1\t1\r\n");
}

TEST_F(CompileTest, ExecutableCreateTakesTheCollectorBetweenTheFileNamesAndTheRest) {
  Open();
  const char* executable = "app.exe";
  const char* icon = "app.ico";
  const char* resource = "app.pbr";
  // The flags, the count of -3 and the last argument with its top bit set are there to show that
  // the bridge passes them on unchanged.
  const int32_t flags[] = {1, 0, 1};
  Watch(ORD_EXECUTABLE_CREATE, 0);
  EXPECT_EQ(Bridge("ORCA_ExecutableCreate", executable, icon, resource, flags, -3, static_cast<int32_t>(0x80000011)),
            0);
  StandinCall call = orca.Call(ORD_EXECUTABLE_CREATE);
  ASSERT_EQ(call.argCount, 9);
  EXPECT_EQ(call.args[0], STANDIN_DEFAULT_SESSION);
  EXPECT_EQ(call.args[1], Addr(executable));
  EXPECT_EQ(call.args[2], Addr(icon));
  EXPECT_EQ(call.args[3], Addr(resource));
  // The collector and its buffer sit at 4 and 5, between the file names and the host's last three
  // arguments, which move to 6, 7 and 8.
  EXPECT_EQ(call.args[4], ExportAddress("LinkErrors"));
  EXPECT_NE(seen.collection, 0u);
  EXPECT_EQ(call.args[5], seen.collection) << "the buffer is the user data";
  EXPECT_EQ(call.args[6], Addr(flags));
  EXPECT_EQ(call.args[7], static_cast<uint32_t>(-3));
  EXPECT_EQ(call.args[8], 0x80000011u);
  // The buffer seen by the hook is given up again when no message came, so there is nothing to
  // fetch.
  EXPECT_EQ(session.collection, 0u) << "no message, nothing pending";
}

TEST_F(CompileTest, LinkerMessagesBecomeOneLineEach) {
  // A null text and an empty one both give a bare CR LF, so the number of lines still equals the
  // number of messages.
  LinkErrorRecord records[] = {{"Unresolved reference: f_start"}, {nullptr}, {""}, {"x"}};
  const std::string expected = "Unresolved reference: f_start\r\n\r\n\r\nx\r\n";
  Open();
  for (const LinkErrorRecord& record : records) orca.AddRecord(ORD_EXECUTABLE_CREATE, &record);
  orca.SetResult(ORD_EXECUTABLE_CREATE, -17);
  // The flags are a poison address with a count of 0; the bridge hands the address on without
  // reading it.
  EXPECT_EQ(Bridge("ORCA_ExecutableCreate", "app.exe", "", "", Poison<const int32_t*>(0x20), 0, 0),
            static_cast<int32_t>(expected.size()));
  EXPECT_EQ(session.lastResult, -17) << "the build failed after delivering its messages";
  EXPECT_EQ(Fetch(expected.size()), expected);
}

TEST_F(CompileTest, ResultsWithAndWithoutMessages) {
  CompileErrorRecord record = {3, "C0100", "Bad", 1, 2};
  const std::string line = "3\tC0100\tBad\t1\t2\r\n";
  Open();
  for (const CompileOperation& op : kCompileOperations) {
    orca.Reset();
    orca.SetResult(op.ordinal, 5);
    // Returns 0 although ORCA's result is 5: the return value counts bytes of text, and the result
    // goes to lastResult.
    EXPECT_EQ(op.call(this), 0) << op.name << ": no message";
    EXPECT_EQ(session.lastResult, 5) << op.name;
    EXPECT_EQ(session.collection, 0u) << op.name;

    orca.AddRecord(op.ordinal, &record);
    orca.AddRecord(op.ordinal, &record);
    // Replaces the 5 set above. The two records are delivered before this failure is returned, so
    // their lines are kept.
    orca.SetResult(op.ordinal, -9);
    EXPECT_EQ(op.call(this), static_cast<int32_t>(2 * line.size())) << op.name << ": failed after messages";
    EXPECT_EQ(session.lastResult, -9) << op.name;
    EXPECT_EQ(Fetch(2 * line.size()), line + line) << op.name;
  }
}

// Many long messages: the text grows block by block and stays whole.
TEST_F(CompileTest, ManyMessagesCrossTheBlockGrowth) {
  std::string text(700, 'm');
  // INT_MIN has the longest decimal form, 11 characters, so the numeric fields are at their
  // widest.
  CompileErrorRecord record = {INT_MIN, "C9999", text.c_str(), INT_MIN, INT_MIN};
  const std::string line = "-2147483648\tC9999\t" + text + "\t-2147483648\t-2147483648\r\n";
  const int count = 60;  // about 45000 bytes
  Open();
  for (int i = 0; i < count; ++i) orca.AddRecord(ORD_COMPILE_ENTRY_REGENERATE, &record);
  // A line is 744 bytes, so 60 of them make 44640 and cross several growth steps, with lines that
  // straddle the old block's end.
  EXPECT_EQ(Bridge("ORCA_CompileEntryRegenerate", "a.pbl", "w", "Window"), static_cast<int32_t>(count * line.size()));
  std::string expected;
  for (int i = 0; i < count; ++i) expected += line;
  EXPECT_EQ(Fetch(expected.size()), expected);
}

TEST_F(CompileTest, DynamicLibraryCreateIsAPlainCallThatLeavesPendingTextAlone) {
  Open();
  LinkErrorRecord message = {"pending"};
  orca.AddRecord(ORD_EXECUTABLE_CREATE, &message);
  // Leaves 9 bytes pending, seven letters and CR LF, for the next call to leave alone.
  ASSERT_EQ(Bridge("ORCA_ExecutableCreate", "app.exe", "", "", Poison<const int32_t*>(0x20), 0, 0), 9);
  uint32_t pending = session.collection;

  const char* library = "lib.pbl";
  const char* resource = "lib.pbr";
  orca.SetResult(ORD_DYNAMIC_LIBRARY_CREATE, -4);
  // This operation collects nothing, so ORCA's result is itself the return value, as well as being
  // kept in lastResult.
  EXPECT_EQ(Bridge("ORCA_DynamicLibraryCreate", library, resource, 0x41), -4);
  EXPECT_EQ(session.lastResult, -4);
  StandinCall call = orca.Call(ORD_DYNAMIC_LIBRARY_CREATE);
  ASSERT_EQ(call.argCount, 4);
  EXPECT_EQ(call.args[0], STANDIN_DEFAULT_SESSION);
  EXPECT_EQ(call.args[1], Addr(library));
  EXPECT_EQ(call.args[2], Addr(resource));
  EXPECT_EQ(call.args[3], 0x41u);

  // The same value as before the call; the fetch after it shows that the text behind it is whole
  // too.
  EXPECT_EQ(session.collection, pending);
  EXPECT_EQ(Fetch(9), "pending\r\n");
}

}  // namespace
