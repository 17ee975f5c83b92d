// Truncated, corrupt and hostile files: each fault gives a clear text naming
// what is wrong and where, and a fault in one chain costs only its entry.
#include <gtest/gtest.h>

#include <functional>

#include "make_library.h"
#include "pbl.h"
#include "testdata.h"

namespace {

// a.srw: 1200 bytes in blocks 0x1000, 0x1200, 0x1400; a.win: 600 bytes in
// 0x1600, 0x1800; b.srf: 100 bytes in 0x1A00. Records at 0x420, 0x43E, 0x45C.
std::string Base() {
  // The 7 bytes of "Comment" and the 1193 of text make the 1200 bytes of a.srw. A block holds 502
  // bytes, so they fill 502 + 502 + 196 in three blocks; the 600 of a.win fill 502 + 98. With
  // b.srf's block the file ends at 0x1C00, 7168 bytes. The offsets and the numbers in the expected
  // messages below rest on these lengths, so a change here means changing them too.
  return MakeLibrary({Source("a.srw", "Comment", std::string(1193, 's')), Source("a.win", "", std::string(600, 'w')),
                      Source("b.srf", "", std::string(100, 'f'))},
                     false, "Library");
}

// Records follow the node's first 32 bytes, so the first is at 0x400 + 0x20. Each takes 24 fixed
// bytes and its name with the NUL: 24 + 6 = 30, or 0x1E, from one to the next. Within a record the
// cases below write the first block at +8, the size at +12, the comment length at +20, the name
// length at +22 and the name from +24.
const uint32_t kRoot = 0x400, kA = 0x420, kWin = 0x43E, kB = 0x45C;

// Damages the file in place and may also shorten or lengthen it, as the cut and appended-node
// cases do.
typedef std::function<void(std::string*)> Mutation;

// The baseline for the damage tests: it pins the offsets they write to and shows that the
// undamaged file has no problems, so a problem seen later comes from the mutation.
TEST(Hostile, MadeLibraryReadsWhole) {
  std::string file = Base();
  PblLibrary library;
  std::string error;
  ASSERT_TRUE(PblOpenBytes(file.data(), file.size(), &library, &error)) << error;
  // Stops the test here on a wrong count, because the lines below index three entries.
  ASSERT_EQ(3u, library.entries.size());
  EXPECT_EQ(kA, library.entries[0].record);
  EXPECT_EQ(kWin, library.entries[1].record);
  EXPECT_EQ(kB, library.entries[2].record);
  EXPECT_EQ(0x1A00u, library.entries[2].data);
  EXPECT_TRUE(library.warnings.empty());
  for (const PblEntry& entry : library.entries) EXPECT_EQ("", entry.problem) << entry.name;
  PblClose(&library);
}

// These faults leave no directory to start from, so the open itself fails. The full text is
// compared, which makes a change of wording in the library a change here as well.
TEST(Hostile, BrokenHeaderOrRootNodeRefusesTheFile) {
  // Each row breaks one check and leaves the earlier ones passing. The cut to 4000 bytes, for
  // example, keeps the signature but falls short of 1024 bytes before the root node plus the
  // node's 3072.
  const struct {
    const char* what;
    Mutation mutate;
    const char* error;
  } kCases[] = {
      {"empty", [](std::string* f) { f->clear(); }, "not a library: the file does not start with HDR*"},
      {"other signature", [](std::string* f) { (*f)[15] = 'X'; },
       "not a library: HDR* is not followed by PowerBuilder at 0x4"},
      {"cut short", [](std::string* f) { f->resize(4000); },
       "the file has 4000 bytes, fewer than the 4096 of a header, a bitmap and the root node"},
      {"version", [](std::string* f) { (*f)[19] = 'x'; }, "not a library: no version digits at 0x12"},
      {"comment without end", [](std::string* f) { f->replace(28, 256, std::string(256, 'c')); },
       "the library comment at 0x1C is not ended by a NUL"},
      {"root signature", [](std::string* f) { (*f)[kRoot + 3] = 'X'; },
       "the root node at 0x400 does not start with NOD*"},
  };
  // The file is built anew for each row, so damage does not add up from one case to the next.
  for (const auto& c : kCases) {
    std::string file = Base();
    c.mutate(&file);
    PblLibrary library;
    std::string error;
    EXPECT_FALSE(PblOpenBytes(file.data(), file.size(), &library, &error)) << c.what;
    EXPECT_EQ(c.error, error) << c.what;
    // A refused open must hand back no half-filled library: no entries and no pointer to the
    // bytes. Closing it afterwards is still expected to work.
    EXPECT_TRUE(library.entries.empty() && !library.bytes) << c.what;
    PblClose(&library);
  }
}

// A child node or records that cannot be read cost only what they hold: the
// library opens, names each once in problems, and every other entry reads.
TEST(Hostile, BrokenChildNodeOrRecordCostsOnlyWhatItHolds) {
  // An empty node at the end of the file, the root's right child, whose left child is the root.
  auto pointsBack = [](std::string* f) {
    // A node is 3072 bytes. Zeros leave its record count at +20 and its right child at +12 at
    // none, so the link back to the root is the one fault it brings.
    std::string node(3072, '\0');
    node.replace(0, 4, "NOD*");
    Put32(&node, 4, kRoot);
    Put32(&node, 8, kRoot);
    Put16(&node, 16, 3040);
    // The size is taken before the node is appended, so the root's right child becomes 0x1C00,
    // just where the node then lands.
    Put32(f, kRoot + 12, static_cast<uint32_t>(f->size()));
    *f += node;
  };
  // Records have no fixed length: the next one is found from the name length of this one. A bad
  // signature or name length therefore loses the rest of the node, as when breaking a.win's
  // signature also hides b.srf. A bad version or a bad character in the name leaves the length
  // usable, so the walk goes on and the fault stays with its own entry.
  const struct {
    const char* what;
    Mutation mutate;
    const char* problem;  // the one library problem; empty for none
    const char* entries;  // the entries read, by name, and the problem of each that has one
  } kCases[] = {
      {"child is the root", [](std::string* f) { Put32(f, kRoot + 4, kRoot); },
       "the directory node at 0x400 (left child of the node at 0x400) is reached twice: the tree has a cycle: the "
       "entries under it cannot be read",
       "a.srw a.win b.srf"},
      {"child outside", [](std::string* f) { Put32(f, kRoot + 12, static_cast<uint32_t>(f->size())); },
       "the directory node at 0x1C00 (right child of the node at 0x400) lies past the end of the file (0x1C00, 7168 "
       "bytes): the entries under it cannot be read",
       "a.srw a.win b.srf"},
      {"child runs out of the file", [](std::string* f) { Put32(f, kRoot + 12, 0x1A00); },
       "the directory node at 0x1A00 (right child of the node at 0x400) runs past the end of the file (0x1C00, 7168 "
       "bytes): the entries under it cannot be read",
       "a.srw a.win b.srf"},
      {"child far outside", [](std::string* f) { Put32(f, kRoot + 12, 0xFFFFFE00u); },
       "the directory node at 0xFFFFFE00 (right child of the node at 0x400) lies past the end of the file (0x1C00, "
       "7168 bytes): the entries under it cannot be read",
       "a.srw a.win b.srf"},
      {"child unaligned", [](std::string* f) { Put32(f, kRoot + 4, 0x1001); },
       "the directory node at 0x1001 (left child of the node at 0x400) is not at a multiple of 512: the entries "
       "under it cannot be read",
       "a.srw a.win b.srf"},
      {"child before the root", [](std::string* f) { Put32(f, kRoot + 4, 0x200); },
       "the directory node at 0x200 (left child of the node at 0x400) lies before the root node at 0x400: the "
       "entries under it cannot be read",
       "a.srw a.win b.srf"},
      {"child is a data block", [](std::string* f) { Put32(f, kRoot + 4, 0x1000); },
       "the directory node at 0x1000 (left child of the node at 0x400) does not start with NOD*: the entries under "
       "it cannot be read",
       "a.srw a.win b.srf"},
      {"grandchild points back", pointsBack,
       "the directory node at 0x400 (left child of the node at 0x1C00) is reached twice: the tree has a cycle: the "
       "entries under it cannot be read",
       "a.srw a.win b.srf"},
      {"more records than stored", [](std::string* f) { Put16(f, kRoot + 20, 4); },
       "entry record 4 of the node at 0x400 (at 0x47A) does not start with ENT*: it cannot be read",
       "a.srw a.win b.srf"},
      {"records past the node", [](std::string* f) { Put16(f, kRoot + 20, 0xFFFF); },
       "entry record 4 of the node at 0x400 (at 0x47A) does not start with ENT*: it and the node's 65531 records "
       "after it cannot be read",
       "a.srw a.win b.srf"},
      {"record signature", [](std::string* f) { (*f)[kWin + 3] = 'X'; },
       "entry record 2 of the node at 0x400 (at 0x43E) does not start with ENT*: it and the node's record after it "
       "cannot be read",
       "a.srw"},
      {"name length too small", [](std::string* f) { Put16(f, kA + 22, 0); },
       "entry record 1 of the node at 0x400 (at 0x420) has the name length 0: it and the node's 2 records after it "
       "cannot be read",
       ""},
      {"name past the node", [](std::string* f) { Put16(f, kA + 22, 3020); },
       "entry record 1 of the node at 0x400 (at 0x420) has a name of 3020 bytes, which runs past the end of its "
       "node: it and the node's 2 records after it cannot be read",
       ""},
      {"record version", [](std::string* f) { (*f)[kWin + 4] = ' '; }, "",
       "a.srw a.win(its record has no version digits) b.srf"},
      {"name without its NUL", [](std::string* f) { (*f)[kA + 24 + 5] = 'x'; }, "",
       "a.srwx(its name is not ended by a NUL) a.win b.srf"},
      {"NUL inside the name", [](std::string* f) { (*f)[kA + 24 + 1] = '\0'; }, "",
       "a(its name holds a NUL at character 2) a.win b.srf"},
  };
  for (const auto& c : kCases) {
    std::string file = Base();
    c.mutate(&file);
    PblLibrary library;
    std::string error, data;
    ASSERT_TRUE(PblOpenBytes(file.data(), file.size(), &library, &error)) << c.what << ": " << error;
    // The whole list is compared, so a fault reported twice, or a second problem that follows from
    // the first, fails the case too.
    EXPECT_EQ(*c.problem ? std::vector<std::string>{c.problem} : std::vector<std::string>(), library.problems)
        << c.what;
    // Joins the entries into one line to compare with the row, such as "a.srw a.win(its record has
    // no version digits) b.srf". This checks names, order and problems at once, and an entry that
    // is missing shows up as well.
    std::string entries;
    for (const PblEntry& entry : library.entries) {
      entries += (entries.empty() ? "" : " ") + entry.name + (entry.problem.empty() ? "" : "(" + entry.problem + ")");
      // An entry must read exactly when it has no problem, so the listing and the reader cannot
      // disagree.
      EXPECT_EQ(entry.problem.empty(), PblReadData(library, entry, &data, &error)) << c.what << ": " << entry.name;
    }
    EXPECT_EQ(c.entries, entries) << c.what;
    PblClose(&library);
  }
}

// The directory is intact in these cases, so the open succeeds and all the damage has to appear as
// problems of entries.
TEST(Hostile, BrokenChainRefusesItsEntryOnly) {
  // A data block starts with DAT*, holds the next block's offset at +4 and its used bytes at +8,
  // and has room for 502 bytes in its 512. The counts in the messages follow from that: linking
  // 0x1000 straight to b.srf's block at 0x1A00 gives 502 + 100 = 602 of the 1200 bytes before the
  // chain ends.
  const struct {
    const char* what;
    Mutation mutate;
    const char* entry;
    const char* problem;
    // The defaults let a row with one victim leave these two out. They are needed where chains
    // meet, since a shared block makes both its entries doubtful.
    const char* other = nullptr;  // a second entry the fault refuses, if any
    const char* otherProblem = nullptr;
  } kCases[] = {
      {"first block outside", [](std::string* f) { Put32(f, kA + 8, 0xFFFFFE00u); }, "a.srw",
       "its 1200 bytes of data start at 0xFFFFFE00, past the end of the file (0x1C00, 7168 bytes)"},
      {"first block unaligned", [](std::string* f) { Put32(f, kA + 8, 0x1010); }, "a.srw",
       "its first data block 0x1010 is not at a multiple of 512"},
      {"first block is the header", [](std::string* f) { Put32(f, kA + 8, 0); }, "a.srw",
       "its first data block 0x0 lies before the root node at 0x400"},
      {"next points to itself", [](std::string* f) { Put32(f, 0x1204, 0x1200); }, "a.srw",
       "its chain reaches the block at 0x1200 twice"},
      {"next points back", [](std::string* f) { Put32(f, 0x1404, 0x1000); }, "a.srw",
       "its chain goes on past its 1200 bytes: the block at 0x1400 points to 0x1000"},
      {"next points back early", [](std::string* f) { Put32(f, 0x1204, 0x1000); }, "a.srw",
       "its chain reaches the block at 0x1000 twice"},
      {"next points forward into another chain", [](std::string* f) { Put32(f, 0x1004, 0x1A00); }, "a.srw",
       "its chain ends at the block 0x1A00 after 602 of its 1200 bytes: the file is truncated or damaged", "b.srf",
       "its chain shares the block at 0x1A00 with a.srw"},
      {"next points outside", [](std::string* f) { Put32(f, 0x1004, 0x1C00); }, "a.srw",
       "its 1200 bytes of data from 0x1000 run past the end of the file (0x1C00, 7168 bytes): after 502 bytes the "
       "block at 0x1000 points to 0x1C00"},
      {"next points into a node",
       [](std::string* f) {
         // Plants a block signature inside the root node at 0xE00, well past the last record,
         // which ends at 0x47A. The offset is a multiple of 512 and now starts with DAT*, so those
         // two checks pass and the overlap with the node is what must be caught.
         f->replace(kRoot + 2560, 4, "DAT*");
         Put32(f, 0x1004, kRoot + 2560);
       },
       "a.srw", "its chain runs into the directory node at 0x400"},
      {"not a data block", [](std::string* f) { (*f)[0x1200] = 'X'; }, "a.srw",
       "the block at 0x1200 in its chain does not start with DAT*"},
      {"block over-full", [](std::string* f) { Put16(f, 0x1008, 503); }, "a.srw",
       "the data block at 0x1000 claims 503 bytes, more than the 502 a block holds"},
      {"empty block inside", [](std::string* f) { Put16(f, 0x1008, 0); }, "a.srw",
       "the data block at 0x1000 is empty but not the last of its chain"},
      {"size beyond the chain", [](std::string* f) { Put32(f, kA + 12, 1300); }, "a.srw",
       "its chain ends at the block 0x1400 after 1200 of its 1300 bytes: the file is truncated or damaged"},
      {"size short of the chain", [](std::string* f) { Put32(f, kA + 12, 1100); }, "a.srw",
       "its chain holds more than its 1100 bytes at the block 0x1400"},
      {"size of 4 GB", [](std::string* f) { Put32(f, kA + 12, 0xFFFFFFFFu); }, "a.srw",
       "it claims 4294967295 bytes of data, more than a file of 7168 bytes holds: the file is truncated or damaged"},
      {"comment longer than the data", [](std::string* f) { Put16(f, kB + 20, 200); }, "b.srf",
       "its comment length 200 is more than its size 100"},
      {"a block in two chains", [](std::string* f) { Put32(f, kB + 8, 0x1400); }, "b.srf",
       "its chain shares the block at 0x1400 with a.srw", "a.srw", "its chain shares a block with b.srf"},
  };
  for (const auto& c : kCases) {
    std::string file = Base();
    c.mutate(&file);
    PblLibrary library;
    std::string error, data;
    ASSERT_TRUE(PblOpenBytes(file.data(), file.size(), &library, &error)) << c.what << ": " << error;
    // Gives the problem a name should have in this row, or an empty text for an entry that must
    // stay whole. The test of c.other comes before the comparison because comparing a string with
    // a null pointer is undefined.
    auto expected = [&c](const std::string& name) {
      return name == c.entry ? c.problem : c.other && name == c.other ? c.otherProblem : "";
    };
    // Walks all the entries, not just the damaged one, so damage that spreads to a neighbour fails
    // the case.
    for (const PblEntry& entry : library.entries) {
      std::string problem = expected(entry.name);
      EXPECT_EQ(problem, entry.problem) << c.what << ": " << entry.name;
      EXPECT_EQ(problem.empty(), PblReadData(library, entry, &data, &error)) << c.what << ": " << entry.name;
      if (!problem.empty()) {
        // The reader's error is the entry's problem with its name in front, so a caller can show
        // it without adding the name.
        EXPECT_EQ(entry.name + ": " + problem, error) << c.what;
      }
    }
    // The directory names the problem with its object; the other objects read.
    for (const PblObject& object : PblDirectory(library)) {
      // An object refers to its source and compiled entries by index, negative where it has none.
      // One broken entry of the two is enough for the object to carry a problem.
      bool broken = false;
      for (int32_t index : {object.source, object.compiled})
        if (index >= 0 && *expected(library.entries[index].name)) broken = true;
      EXPECT_EQ(broken, !object.problem.empty()) << c.what << ": " << object.name << " " << object.problem;
    }
    PblClose(&library);
  }
}

// With two equal names, a lookup by name could not tell which entry is meant, so neither the first
// nor the second is preferred. The third entry shows that the rest of the library is unaffected.
TEST(Hostile, NameTwiceRefusesBoth) {
  std::string file = MakeLibrary({Source("a.srw", "", "one"), Source("a.srw", "", "two"), Source("c.srf", "", "x")});
  PblLibrary library;
  std::string error;
  ASSERT_TRUE(PblOpenBytes(file.data(), file.size(), &library, &error)) << error;
  ASSERT_EQ(3u, library.entries.size());
  EXPECT_EQ("its name appears twice in the directory", library.entries[0].problem);
  EXPECT_EQ("its name appears twice in the directory", library.entries[1].problem);
  EXPECT_EQ("", library.entries[2].problem);
  PblClose(&library);
}

TEST(Hostile, UnicodeRecordChecksCountInBytes) {
  // In a Unicode library the root node is at 1536, or 0x600, and a record has 28 fixed bytes
  // instead of 24. The name length is their last two, hence 1536 + 32 + 26 in the write below; the
  // intact value is 12, six UTF-16 units with the NUL.
  std::string file = MakeLibrary({{Wide("a.srw"), Wide("x"), 0, 1}}, true);
  // A name length of an odd number of bytes cannot hold UTF-16.
  Put16(&file, 1536 + 32 + 26, 7);
  PblLibrary library;
  std::string error;
  ASSERT_TRUE(PblOpenBytes(file.data(), file.size(), &library, &error)) << error;
  EXPECT_EQ(std::vector<std::string>{"entry record 1 of the node at 0x600 (at 0x620) has the name length 7: it "
                                     "cannot be read"},
            library.problems);
  // The node's single record is lost, yet the open succeeded: an empty directory with a problem is
  // a valid result.
  EXPECT_TRUE(library.entries.empty());
  // Closed here because the same library object is opened again below.
  PblClose(&library);
  // A comment length counts code units: 2 of them need 4 of the entry's 2 bytes.
  file = MakeLibrary({{Wide("a.srw"), Wide("x"), 2, 1}}, true);
  ASSERT_TRUE(PblOpenBytes(file.data(), file.size(), &library, &error)) << error;
  // The message gives the length in code units and the size in bytes, so the two numbers can be
  // equal, as here, though 4 bytes are needed and 2 are there.
  EXPECT_EQ("its comment length 2 is more than its size 2", library.entries[0].problem);
  PblClose(&library);
}

TEST(Hostile, TruncatedRealLibraryKeepsItsDirectory) {
  REQUIRE_TESTDATA();
  std::string whole = WholeFile(TestData("pb7_pfcwnsrv.pbl"));
  // Pins the exact test file, since the cuts and the entry count below hold for this one alone.
  ASSERT_EQ(709632u, whole.size());
  // 400384 is 782 whole blocks; 400000 leaves 128 bytes of a block and 5000 leaves 392. Both kinds
  // of cut are covered: between blocks and inside one.
  const size_t kCuts[] = {400000, 400384, 5000};
  for (size_t cut : kCuts) {
    PblLibrary library;
    std::string error;
    // The root node is whole in each; at 5000 bytes every chain starts beyond the end.
    ASSERT_TRUE(PblOpenBytes(whole.data(), cut, &library, &error)) << cut << ": " << error;
    EXPECT_EQ(28u, library.entries.size());
    // A warning is due exactly when the file ends in a partial block, so the cut at 400384 must
    // give none.
    EXPECT_EQ(cut % 512 != 0, !library.warnings.empty()) << cut;
    size_t broken = 0;
    for (const PblEntry& entry : library.entries) {
      if (entry.problem.empty()) continue;
      ++broken;
      // A cut can show in two ways: a chain starts or runs past the end, or the data cannot be
      // completed. Another text would mean the damage was taken for something else.
      EXPECT_TRUE(entry.problem.find("past the end of the file (") != std::string::npos ||
                  entry.problem.find("truncated") != std::string::npos)
          << entry.name << ": " << entry.problem;
    }
    EXPECT_GT(broken, 0u) << cut;
    // The two large cuts must leave some entries whole. At 5000 bytes none can be, so no upper
    // limit is checked there.
    if (cut > 100000) {
      EXPECT_LT(broken, 28u) << cut;
    }
    PblClose(&library);
  }
}

TEST(Hostile, TruncatedRealLibraryListsTheEntriesOfItsSurvivingNodes) {
  REQUIRE_TESTDATA();
  // pb7_catalog.pbl's root node at 0x400 holds 23 records; its children at
  // 0xE4000 (with 0xCBA00 below it) and 0xDF000 lie past a cut at 0xD0000.
  std::string whole = WholeFile(TestData("pb7_catalog.pbl"));
  // The node at 0xE4000 takes the last 3072 bytes of this file: 0xE4000 + 0xC00 is 936960.
  ASSERT_EQ(936960u, whole.size());
  PblLibrary library;
  std::string error;
  ASSERT_TRUE(PblOpenBytes(whole.data(), 0xD0000, &library, &error)) << error;
  // Left child before right is part of what is checked. The outer parentheses keep the commas of
  // the list from being taken as separate macro arguments.
  EXPECT_EQ((std::vector<std::string>{
                "the directory node at 0xE4000 (left child of the node at 0x400) lies past the end of the file "
                "(0xD0000, 851968 bytes): the entries under it cannot be read",
                "the directory node at 0xDF000 (right child of the node at 0x400) lies past the end of the file "
                "(0xD0000, 851968 bytes): the entries under it cannot be read"}),
            library.problems);
  // The node at 0xCBA00 ends at 0xCC600, before the cut, but it is reached through the lost node
  // at 0xE4000. It is neither searched for nor listed, so the root stands alone here.
  EXPECT_EQ(std::vector<uint32_t>{0x400}, library.nodes);
  ASSERT_EQ(23u, library.entries.size());
  size_t read = 0;
  // Adds 1 for each entry without a problem. Some chains may lie past the cut, so the check below
  // asks for at least one whole entry and not for all 23.
  for (const PblEntry& entry : library.entries) read += entry.problem.empty();
  EXPECT_GT(read, 0u);
  PblClose(&library);
}

// Opening by path must report the system's own reason after the library's text. The expected
// ending is the usual POSIX wording for a path that does not exist.
TEST(Hostile, MissingFileIsAnError) {
  PblLibrary library;
  std::string error;
  EXPECT_FALSE(PblOpenFile("/nonexistent/x.pbl", &library, &error));
  EXPECT_EQ("cannot open the file: No such file or directory", error);
}

}  // namespace
