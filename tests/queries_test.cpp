// Asking for an object's ancestors and for the objects it refers to.
#include <limits.h>

#include "host.h"

namespace {

// Carries the session into a hook and brings back the collection handle seen there. It must be
// read while the ORCA call is running: when no record arrives, the session holds 0 again once the
// bridge returns.
struct DuringCall {
  const HostSession* session;
  uint32_t collection;
};

// The context is the DuringCall handed to SetHook, so that object has to outlive the bridge call
// that triggers the hook.
int32_t __stdcall WatchCollection(int, const uint32_t*, void* context) {
  DuringCall* seen = static_cast<DuringCall*>(context);
  seen->collection = seen->session->collection;
  return 0;
}

class QueriesTest : public BridgeTest {
 public:
};

struct Query {
  const char* operation;
  const char* collector;
  int ordinal;
};
// The order matters: ResultsWithAndWithoutRecords pairs these rows by index with its own records
// and expected lines, hierarchy first and reference second.
const Query kQueries[] = {
    {"ORCA_ObjectQueryHierarchy", "ObjectQueryHierarchy", ORD_OBJECT_QUERY_HIERARCHY},
    {"ORCA_ObjectQueryReference", "ObjectQueryReference", ORD_OBJECT_QUERY_REFERENCE},
};

TEST_F(QueriesTest, BothQueriesPassTheirArgumentsAndTheirOwnCollector) {
  Open();
  const char* library = "app.pbl";
  const char* entry = "w_main";
  // Type names match by exact case: "Window" becomes 7, while "WINDOW" matches nothing and goes to
  // ORCA as 99 instead of being refused.
  struct Case {
    const char* typeName;
    uint32_t code;
  } cases[] = {{"Window", 7}, {"UserObject", 6}, {"WINDOW", 99}};
  for (const Query& q : kQueries) {
    for (const Case& c : cases) {
      orca.Reset();
      DuringCall seen = {&session, 0};
      orca.SetHook(q.ordinal, WatchCollection, &seen);
      EXPECT_EQ(Bridge(q.operation, library, entry, c.typeName), 0) << q.operation;
      StandinCall call = orca.Call(q.ordinal);
      ASSERT_EQ(call.argCount, 6) << q.operation;
      EXPECT_EQ(call.args[0], STANDIN_DEFAULT_SESSION);
      EXPECT_EQ(call.args[1], Addr(library));
      EXPECT_EQ(call.args[2], Addr(entry));
      EXPECT_EQ(call.args[3], c.code) << q.operation << " " << c.typeName;
      EXPECT_EQ(call.args[4], ExportAddress(q.collector)) << q.operation;
      EXPECT_NE(seen.collection, 0u) << q.operation;
      EXPECT_EQ(call.args[5], seen.collection) << q.operation << ": the buffer is the user data";
      EXPECT_EQ(session.collection, 0u) << q.operation << ": no record, nothing pending";
    }
  }
}

TEST_F(QueriesTest, HierarchyGivesOneAncestorPerLine) {
  // A null name and an empty one both still yield a line, so the text is 9 + 2 + 2 + 8 = 21 bytes,
  // and the bridge returns that count without a terminator.
  HierarchyRecord records[] = {{"w_sheet"}, {nullptr}, {""}, {"window"}};
  const std::string expected = "w_sheet\r\n\r\n\r\nwindow\r\n";
  Open();
  for (const HierarchyRecord& record : records) orca.AddRecord(ORD_OBJECT_QUERY_HIERARCHY, &record);
  EXPECT_EQ(Bridge("ORCA_ObjectQueryHierarchy", "app.pbl", "w_main", "Window"), static_cast<int32_t>(expected.size()));
  EXPECT_EQ(session.lastResult, 0);
  EXPECT_EQ(Fetch(expected.size()), expected);
}

TEST_F(QueriesTest, ReferenceLinesNameTheTypeAndTheKind) {
  // Null or empty strings leave their field blank but keep its tab, so each line has three tabs.
  // Type codes run from 0 to 10 (ProxyObject), so 11, 99 and -1 read Unknown, as do reference
  // kinds other than 0 and 1.
  ReferenceRecord records[] = {
      {"L", "w_main", 7, 0},
      {nullptr, "E", 3, 1},
      {"L", nullptr, 99, 2},
      {nullptr, nullptr, -1, -1},
      {"lib.pbl", "p_proxy", 10, INT_MIN},
      {"", "", 0, 1},
      {"x", "y", 11, 0},
  };
  const std::string expected =
      "L\tw_main\tWindow\tSimple\r\n"
      "\tE\tMenu\tOpen\r\n"
      "L\t\tUnknown\tUnknown\r\n"
      "\t\tUnknown\tUnknown\r\n"
      "lib.pbl\tp_proxy\tProxyObject\tUnknown\r\n"
      "\t\tApplication\tOpen\r\n"
      "x\ty\tUnknown\tSimple\r\n";
  Open();
  for (const ReferenceRecord& record : records) orca.AddRecord(ORD_OBJECT_QUERY_REFERENCE, &record);
  EXPECT_EQ(Bridge("ORCA_ObjectQueryReference", "app.pbl", "w_main", "Window"), static_cast<int32_t>(expected.size()));
  EXPECT_EQ(Fetch(expected.size()), expected);
}

TEST_F(QueriesTest, ResultsWithAndWithoutRecords) {
  HierarchyRecord ancestor = {"w_base"};
  ReferenceRecord reference = {"L", "f", 2, 0};
  const void* records[] = {&ancestor, &reference};
  const std::string lines[] = {"w_base\r\n", "L\tf\tFunction\tSimple\r\n"};
  Open();
  for (int i = 0; i < 2; ++i) {
    const Query& q = kQueries[i];
    orca.Reset();
    // With no record the bridge returns 0 even on failure, so only lastResult tells this from an
    // empty success.
    orca.SetResult(q.ordinal, -6);
    EXPECT_EQ(Bridge(q.operation, "a.pbl", "w", "Window"), 0) << q.operation;
    EXPECT_EQ(session.lastResult, -6) << q.operation;
    EXPECT_EQ(session.collection, 0u) << q.operation;

    orca.AddRecord(q.ordinal, records[i]);
    orca.SetResult(q.ordinal, 14);
    // Records delivered before a failure are kept: the length is returned and the text can be
    // fetched, while lastResult reports the 14.
    EXPECT_EQ(Bridge(q.operation, "a.pbl", "w", "Window"), static_cast<int32_t>(lines[i].size())) << q.operation;
    EXPECT_EQ(session.lastResult, 14) << q.operation << ": failed after delivering a record";
    EXPECT_EQ(Fetch(lines[i].size()), lines[i]) << q.operation;
  }
}

}  // namespace
