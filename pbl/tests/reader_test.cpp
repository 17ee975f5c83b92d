// The reader on real libraries: every fact the test data's SOURCES.md states,
// and the painter's export form on made libraries.
#include <gtest/gtest.h>
#include <stdio.h>

#include <map>

#include "make_library.h"
#include "pbl.h"
#include "testdata.h"

namespace {

// One row per library: the header values, node list and tallies that the first test compares with
// what PblOpenFile reports. The tallies of a row agree with each other: for pb7_pbexbm.pbl the
// versions 22 + 13 and the sum of the extension counts both give its 35 entries, so a changed row
// has to be changed in several places.
struct LibraryFact {
  const char* file;
  size_t size;
  const char* version;
  uint32_t timeStamp;
  const char* comment;
  // entries counts whatever the library lists, sources those of form PBL_SOURCE, and commented
  // those whose commentLength is above 0.
  size_t entries, sources, commented;
  // Offsets in the order the reader lists the nodes, which need not rise: pb7_catalog.pbl has
  // 0xe4000 before 0xcba00. The vectors are compared element by element, so the order counts.
  std::vector<uint32_t> nodes;
  // Must be written as Counts() prints it: keys in sorted order, a space before the count and ", "
  // between items.
  const char* versions;    // entry versions with their counts
  const char* extensions;  // extensions with their counts
};

// clang-format off
const LibraryFact kLibraries[] = {
    {"pb7_pfcapp.pbl",
     11264,
     "0600",
     901638112,
     "7.0 PFC Application used for migration puproses only",
     3,
     1,
     1,
     {0x400},
     "0600 3",
     "apl 1, pra 1, sra 1"},
    {"pb7_pbexbm.pbl",
     278016,
     "0400",
     812317765,
     "PowerBuilder 6.0 performance benchmarks.  This app is compiled as pbexbm_p.exe and pbexbm_m.exe.",
     35,
     18,
     18,
     {0x400},
     "0400 22, 0600 13",
     "apl 1, dwo 5, fun 4, pra 1, sra 1, srd 5, srf 4, srj 2, sru 1, srw 5, udo 1, win 5"},
    {"pb7_catalog.pbl",
     936960,
     "0600",
     917988137,
     "",
     84,
     42,
     20,
     {0x400, 0xe4000, 0xcba00, 0xdf000},
     "0600 84",
     "apl 1, dwo 20, men 4, pra 1, sra 1, srd 20, srj 1, srm 4, srs 1, sru 6, srw 9, str 1, udo 6, win 9"},
    {"pb7_pfcwnsrv.pbl",
     709632,
     "0600",
     879450611,
     "7.0 PFC Window services",
     28,
     14,
     14,
     {0x400},
     "0600 28",
     "dwo 1, men 1, srd 1, srm 1, sru 10, srw 2, udo 10, win 2"},
    {"pb8_pfcapp.pbl",
     473088,
     "0600",
     938289624,
     "8.0 PFC Application used for migration puproses only",
     2,
     1,
     1,
     {0x400},
     "0600 2",
     "apl 1, sra 1"},
    {"pb9_pbtutor.pbl",
     402432,
     "0600",
     1033506813,
     "",
     42,
     21,
     17,
     {0x400},
     "0600 42",
     "apl 1, dwo 2, men 3, pra 1, sra 1, srd 2, srj 1, srm 3, sru 5, srw 9, udo 5, win 9"},
};
// clang-format on

struct EntryFact {
  const char* file;
  const char* name;
  // The number goes with the kind of object, not with the form: in the rows below 0 stands beside
  // .sra, .apl and .pra, 1 beside .srd, 2 .srf, 3 .men, 5 .srs, 6 .sru, 7 .srw and .win, 9 .srj.
  int32_t type;
  PblForm form;
  const char* version;
  // size includes the comment stored ahead of the source, so generic_pfc_app.sra of
  // pb7_pfcapp.pbl, with 1284 bytes and a comment of 21, has 1263 bytes of source.
  uint32_t data, size, timeStamp, commentLength;
  const char* comment;
  const char* start;  // source: its first bytes after the comment; else the data's first 8 bytes in hex
};

// Source rows give their start as text and the compiled and binary rows give theirs as 16 hex
// digits; the test picks the comparison by form, so a row's form and the notation of its start
// have to change together. The compiled and binary rows here have no comment.
const EntryFact kEntries[] = {
    {"pb7_pfcapp.pbl", "generic_pfc_app.sra", 0, PBL_SOURCE, "0600", 0x1000, 1284, 1058755648, 21,
     "PFC-Based Application", "forward\r\nglobal type generic_pfc_app fro"},
    {"pb7_pfcapp.pbl", "generic_pfc_app.apl", 0, PBL_COMPILED, "0600", 0x1600, 4703, 1058755648, 0, "",
     "9200030068400000"},
    {"pb7_pfcapp.pbl", "generic_pfc_app.pra", 0, PBL_BINARY, "0600", 0x2a00, 337, 957553327, 0, "", "00e912008928e777"},
    {"pb7_pbexbm.pbl", "benchmark.sra", 0, PBL_SOURCE, "0400", 0x7000, 1825, 1058755792, 21, "Benchmark Application",
     "forward\r\nglobal type benchmark from appl"},
    {"pb7_pbexbm.pbl", "d_dddw_cust.srd", 1, PBL_SOURCE, "0600", 0x43400, 2379, 815331438, 32,
     "Grid:  Customer ID, Company Name", "release 5;\r\ndatawindow(units=0 timer_int"},
    {"pb7_pbexbm.pbl", "f_tak.srf", 2, PBL_SOURCE, "0400", 0x20800, 1082, 1058755792, 22, "TAK Benchmark function",
     "global type f_tak from function_object\r\n"},
    {"pb7_pbexbm.pbl", "w_benchmark.win", 7, PBL_COMPILED, "0600", 0x1e00, 82497, 1058755793, 0, "",
     "9200030070400000"},
    {"pb7_pbexbm.pbl", "p_benchmark_pcode.srj", 9, PBL_SOURCE, "0400", 0x2c000, 114, 918059904, 35,
     "Project to create p-code executable", "EXE:exbm_p.exe,,0,0\r\nCMP:0,0,0,2,0,0\r\nPB"},
    {"pb7_catalog.pbl", "d_actor.srd", 1, PBL_SOURCE, "0600", 0x1c600, 3346, 918220004, 0, "",
     "release 7;\r\ndatawindow(units=0 timer_int"},
    {"pb7_catalog.pbl", "n_video.sru", 6, PBL_SOURCE, "0600", 0x27a00, 2073, 922126591, 56,
     "Business object encapsulating business rules for a Video", "forward\r\nglobal type n_video from nonvis"},
    {"pb7_catalog.pbl", "s_explorer_data.srs", 5, PBL_SOURCE, "0600", 0x52600, 97, 922126590, 0, "",
     "global type s_explorer_data from structu"},
    {"pb7_catalog.pbl", "w_surfside_catalog_main.win", 7, PBL_COMPILED, "0600", 0x3600, 26651, 922126592, 0, "",
     "9200030070400000"},
    {"pb7_pfcwnsrv.pbl", "d_toolbars.srd", 1, PBL_SOURCE, "0600", 0x1c00, 1469, 876490642, 20, "PFC Display toolbars",
     "release 5;\r\ndatawindow(units=0 timer_int"},
    {"pb7_pfcwnsrv.pbl", "pfc_m_master.men", 3, PBL_COMPILED, "0600", 0x2200, 120381, 1058755496, 0, "",
     "9200030094400000"},
    {"pb7_pfcwnsrv.pbl", "pfc_n_cst_winsrv_statusbar.sru", 6, PBL_SOURCE, "0600", 0xca00, 114307, 1058755556, 27,
     "PFC Widow Statusbar service", "forward\r\nglobal type pfc_n_cst_winsrv_st"},
    {"pb8_pfcapp.pbl", "generic_pfc_app.sra", 0, PBL_SOURCE, "0600", 0x1800, 1214, 1063285918, 21,
     "PFC-Based Application", "forward\r\nglobal n_tr sqlca\r\nglobal dynam"},
    {"pb8_pfcapp.pbl", "generic_pfc_app.apl", 0, PBL_COMPILED, "0600", 0x1000, 4715, 1063286314, 0, "",
     "a600030068400000"},
    {"pb9_pbtutor.pbl", "d_custlist.srd", 1, PBL_SOURCE, "0600", 0x34200, 4903, 1045817189, 73,
     "This DataWindow object retrieves customer names and company associations.",
     "release 9;\r\ndatawindow(units=0 timer_int"},
    {"pb9_pbtutor.pbl", "w_welcome.srw", 7, PBL_SOURCE, "0600", 0x34e00, 5873, 1045224358, 107,
     "This is the login window. It requires the application user to enter an ID and a password before "
     "continuing.",
     "forward\r\nglobal type w_welcome from wind"},
    {"pb9_pbtutor.pbl", "exc_no_rows.sru", 6, PBL_SOURCE, "0600", 0x59600, 600, 1045224359, 0, "",
     "forward\r\nglobal type exc_no_rows from th"},
    {"pb9_pbtutor.pbl", "pbtutor.apl", 0, PBL_COMPILED, "0600", 0xbc00, 3661, 1163564476, 0, "", "c10003006c400000"},
};

// Two lower-case digits per byte in stored order, so the bytes 0x92 0x00 become "9200".
std::string Hex(const std::string& bytes) {
  std::string hex;
  // Two digits and the terminating NUL that snprintf writes.
  char two[3];
  // The unsigned type matters: where char is signed, 0x92 would reach %02x as a negative int,
  // print as ffffff92 and be cut to "ff" by the three-byte buffer.
  for (unsigned char c : bytes) {
    snprintf(two, sizeof(two), "%02x", c);
    hex += two;
  }
  return hex;
}

// "a 2, b 1" of a map of counts.
std::string Counts(const std::map<std::string, int>& counts, const char* separator) {
  std::string text;
  // A std::map is walked in key order, so the text does not depend on the order in which the
  // entries were counted.
  for (const auto& item : counts) {
    // The separator goes in front of each item but the first, so an empty map gives an empty
    // string and no separator trails.
    if (!text.empty()) text += separator;
    text += item.first + " " + std::to_string(item.second);
  }
  return text;
}

// Code units as the UTF-16LE bytes a library stores.
std::string Utf16le(const std::u16string& units) {
  std::string bytes;
  // Works unit by unit without looking at surrogates, so a lone one passes through unchanged and
  // can be compared with the stored bytes. The low byte goes first: U+4E2D becomes 2D 4E.
  for (char16_t unit : units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// Matches the full name with its extension, case included. The pointer leads into library.entries,
// so it is good only while that library stays open and its entries are left alone; nullptr means
// no such entry.
const PblEntry* Find(const PblLibrary& library, const std::string& name) {
  for (const PblEntry& entry : library.entries)
    if (entry.name == name) return &entry;
  return nullptr;
}

// Ties an open library to a scope, so that PblClose runs even when a failed ASSERT leaves the test
// early.
struct Opened {
  PblLibrary library;
  explicit Opened(const char* file) {
    std::string error;
    // An EXPECT, since the ASSERT macros return from the function and cannot be used in a
    // constructor. After a failed open the test is marked failed but its body still runs.
    EXPECT_TRUE(PblOpenFile(TestData(file).c_str(), &library, &error)) << file << ": " << error;
  }
  ~Opened() { PblClose(&library); }
};

// Checks the header fields first, then walks the entries once, tallying as it goes, and compares
// the tallies with the row after the walk.
TEST(RealLibraries, HeaderTreeAndCountsAreTheDocumentedOnes) {
  REQUIRE_TESTDATA();
  for (const LibraryFact& fact : kLibraries) {
    // Adds the file name to any failure reported in this turn of the loop, since the expectations
    // are the same for each library.
    SCOPED_TRACE(fact.file);
    Opened opened(fact.file);
    const PblLibrary& library = opened.library;
    EXPECT_FALSE(library.unicode);
    EXPECT_EQ(fact.size, library.size);
    EXPECT_STREQ(fact.version, library.version);
    EXPECT_EQ(fact.timeStamp, library.timeStamp);
    EXPECT_EQ(fact.comment, library.comment);
    EXPECT_EQ(0u, library.sccOffset);
    EXPECT_EQ(0u, library.sccSize);
    EXPECT_EQ(fact.nodes, library.nodes);
    // Parent links and free-byte counts hold in every node, and the bitmap
    // bits past the end of pb8_pfcapp.pbl are no concern of the reader's.
    EXPECT_TRUE(library.warnings.empty()) << library.warnings[0];
    EXPECT_EQ(fact.entries, library.entries.size());
    size_t sources = 0, commented = 0;
    std::map<std::string, int> versions, extensions;
    for (size_t i = 0; i < library.entries.size(); ++i) {
      const PblEntry& entry = library.entries[i];
      EXPECT_EQ("", entry.problem) << entry.name;
      // The first entry has no predecessor. Strictly less shows two things at once: the entries
      // are sorted by name, and no name occurs twice.
      if (i > 0) {
        EXPECT_LT(library.entries[i - 1].name, entry.name);
      }
      // The comparison yields 0 or 1, so this adds one for a source and nothing for another form.
      sources += entry.form == PBL_SOURCE;
      commented += entry.commentLength > 0;
      ++versions[entry.version];
      // Takes what follows the last dot. For a name without a dot rfind gives npos, and npos + 1
      // wraps to 0, so the whole name would be counted as its extension and show up in the
      // comparison below.
      ++extensions[entry.name.substr(entry.name.rfind('.') + 1)];
      // Every chain reads whole, and a source follows its comment.
      std::string data, error;
      EXPECT_TRUE(PblReadData(library, entry, &data, &error)) << error;
      // size covers the whole chain, comment included, which is why it is held against
      // PblReadData's result and not against PblReadSource's.
      EXPECT_EQ(entry.size, data.size()) << entry.name;
      if (entry.form == PBL_SOURCE) {
        std::string source;
        EXPECT_TRUE(PblReadSource(library, entry, &source, &error)) << error;
        // commentLength can serve as a byte offset here because these libraries are not Unicode
        // and store one byte per character; the Unicode tests below have to double it.
        EXPECT_EQ(data.substr(entry.commentLength), source) << entry.name;
        EXPECT_EQ(data.substr(0, entry.commentLength), entry.comment) << entry.name;
      }
    }
    EXPECT_EQ(fact.sources, sources);
    EXPECT_EQ(fact.commented, commented);
    EXPECT_EQ(fact.versions, Counts(versions, ", "));
    EXPECT_EQ(fact.extensions, Counts(extensions, ", "));
  }
}

// Looks closely at single entries where the previous test only counts them. Each row opens its
// library afresh, so the rows do not depend on one another.
TEST(RealLibraries, EntriesAreTheDocumentedOnes) {
  REQUIRE_TESTDATA();
  for (const EntryFact& fact : kEntries) {
    SCOPED_TRACE(std::string(fact.file) + " " + fact.name);
    Opened opened(fact.file);
    const PblEntry* entry = Find(opened.library, fact.name);
    // The lines below dereference the pointer, so a missing entry has to end the test here; the
    // later rows are then not checked.
    ASSERT_TRUE(entry);
    EXPECT_EQ(fact.type, entry->type);
    EXPECT_EQ(fact.form, entry->form);
    EXPECT_STREQ(fact.version, entry->version);
    EXPECT_EQ(fact.data, entry->data);
    EXPECT_EQ(fact.size, entry->size);
    EXPECT_EQ(fact.timeStamp, entry->timeStamp);
    EXPECT_EQ(fact.commentLength, entry->commentLength);
    EXPECT_EQ(fact.comment, entry->comment);
    std::string text, error;
    // PblReadSource leaves the comment out, so start is matched against the first bytes of the
    // code itself. Other forms are read raw and compared in hex, as their data holds NULs that a C
    // string could not carry.
    if (fact.form == PBL_SOURCE) {
      ASSERT_TRUE(PblReadSource(opened.library, *entry, &text, &error)) << error;
      // Cuts the text to the length of the expected start, which makes this a prefix comparison.
      EXPECT_EQ(fact.start, text.substr(0, strlen(fact.start)));
    } else {
      ASSERT_TRUE(PblReadData(opened.library, *entry, &text, &error)) << error;
      // Eight bytes make the 16 digits of the table; substr would return fewer for shorter data,
      // and the comparison would then fail.
      EXPECT_EQ(fact.start, Hex(text.substr(0, 8)));
    }
  }
}

// Expects the absence of two names. A library that failed to open would have no such entries
// either, but Opened reports that failure itself, so the test cannot pass that way.
TEST(RealLibraries, OrphanNodesAreNotListed) {
  REQUIRE_TESTDATA();
  const struct {
    const char* file;
    const char* orphan;
  } kOrphans[] = {{"pb7_catalog.pbl", "n_cst_parms.sru"}, {"pb8_pfcapp.pbl", "d_emp_grid.srd"}};
  for (const auto& orphan : kOrphans) {
    Opened opened(orphan.file);
    EXPECT_EQ(nullptr, Find(opened.library, orphan.orphan)) << orphan.file;
  }
}

// Compares two views of the same DataWindow source: PblReadSource must return a closing NUL as
// stored, while PblExportText must drop it and change nothing else at the end of the text.
TEST(RealLibraries, TrailingNulsAreKeptInTheSourceAndLeftOutOfTheExport) {
  REQUIRE_TESTDATA();
  // Every .srd of pb7_pbexbm.pbl ends with one NUL; the release 9 ones of pb9_pbtutor.pbl do not.
  const struct {
    const char* file;
    // Whether the type 1 sources of this library end with a NUL; it holds for the library as a
    // whole, not for single entries.
    bool nul;
  } kCases[] = {{"pb7_pbexbm.pbl", true}, {"pb9_pbtutor.pbl", false}};
  for (const auto& c : kCases) {
    Opened opened(c.file);
    std::vector<PblObject> directory = PblDirectory(opened.library);
    int seen = 0;
    for (const PblEntry& entry : opened.library.entries) {
      if (entry.form != PBL_SOURCE || entry.type != 1) continue;
      std::string source, text, error;
      ASSERT_TRUE(PblReadSource(opened.library, entry, &source, &error)) << error;
      EXPECT_EQ(c.nul, source.back() == '\0') << entry.name;
      // The directory is looked up by the name without its extension together with the type, which
      // is what entry.object and entry.type supply.
      int32_t at = PblFindObject(directory, entry.object, entry.type);
      // PblFindObject returns -1 when nothing matches, and that must not reach directory[at].
      ASSERT_GE(at, 0);
      ASSERT_TRUE(PblExportText(opened.library, directory[at], &text, &error)) << error;
      // What the export should end with: the stored source less exactly one byte where a NUL
      // closes it, or the source as it is.
      std::string body = c.nul ? source.substr(0, source.size() - 1) : source;
      // Only the tail is compared, as the header line and a possible comment line in front vary in
      // length from object to object.
      EXPECT_EQ(body, text.substr(text.size() - body.size()));
      EXPECT_NE('\0', text.back());
      ++seen;
    }
    // Without this the case would pass untested if the filter above let no entry through.
    EXPECT_GT(seen, 0);
  }
  Opened opened("pb7_pbexbm.pbl");
  std::string source, error;
  ASSERT_TRUE(PblReadSource(opened.library, *Find(opened.library, "d_dddw_cust.srd"), &source, &error));
  // The length 4 is needed: built from the literal alone, the string would end before the NUL that
  // this line is about.
  EXPECT_EQ(std::string("\r\n \0", 4), source.substr(source.size() - 4));
}

// PblDirectory merges the source and the compiled entry of one object into a single PblObject. The
// small library shows how the fields are put together, the larger one how many objects result.
TEST(RealLibraries, DirectoryPairsSourceAndCompiledEntries) {
  REQUIRE_TESTDATA();
  Opened pb8("pb8_pfcapp.pbl");
  std::vector<PblObject> directory = PblDirectory(pb8.library);
  ASSERT_EQ(1u, directory.size());
  const PblObject& app = directory[0];
  EXPECT_EQ("generic_pfc_app", app.name);
  EXPECT_EQ(0, app.type);
  // The full size of the .sra entry as kEntries has it, so its 21-byte comment is counted in.
  EXPECT_EQ(1214u, app.sourceSize);
  EXPECT_EQ(4715u, app.objectSize);
  // The sum of both entries, 5929 bytes.
  EXPECT_EQ(1214u + 4715u, app.size);
  EXPECT_EQ(1063286314u, app.timeStamp);  // the compiled entry's, the later one
  // Comes from the source entry; the compiled one, generic_pfc_app.apl, has none.
  EXPECT_EQ("PFC-Based Application", app.comment);

  // One object per source or compiled entry's name and type; .pra stays out.
  Opened catalog("pb7_catalog.pbl");
  directory = PblDirectory(catalog.library);
  // The 84 entries come down to 42 objects: 41 pairs of a source and a compiled entry make 82, the
  // .srj has no compiled partner and forms an object alone, and the .pra is left out.
  EXPECT_EQ(42u, directory.size());
  // Sorted by name without the extension, and strictly so: two objects of one name but different
  // types would fail here.
  for (size_t i = 1; i < directory.size(); ++i) EXPECT_LT(directory[i - 1].name, directory[i].name);
  int32_t window = PblFindObject(directory, "w_surfside_catalog_main", 7);
  ASSERT_GE(window, 0);
  EXPECT_EQ(26651u, directory[window].objectSize);
  // The type is part of the key, so a name that exists as a window is not found as type 6.
  EXPECT_EQ(-1, PblFindObject(directory, "w_surfside_catalog_main", 6));
}

// In a Unicode library the stored text takes two bytes per character, while PblReadSource still
// returns one byte per character in code page 1252. The facts below are matched with the entries
// by position, so they have to stay in the library's sorted order.
TEST(RealLibraries, UnicodeLibraryReadsInCodePage1252) {
  REQUIRE_TESTDATA();
  Opened opened("pb10_tutor.pbl");
  const PblLibrary& library = opened.library;
  EXPECT_TRUE(library.unicode);
  EXPECT_EQ(104960u, library.size);
  EXPECT_EQ("", library.comment);
  // The braces make a vector with the one element 1536, that is 0x600; parentheses would make 1536
  // zeros.
  EXPECT_EQ(std::vector<uint32_t>{1536}, library.nodes);
  const struct {
    const char* name;
    // size is in bytes but commentLength in characters: the 67 characters of the first .srd
    // comment take 134 bytes.
    uint32_t size, timeStamp, commentLength;
    const char* comment;
    // nullptr marks a compiled entry, for which no source is read.
    const char* start;
  } kFacts[] = {
      {"d_dddw_states.dwo", 5991, 1187151535, 0, "", nullptr},
      {"d_dddw_states.srd", 7712, 1060066955, 67, "Report for DropDownDataWindow: Grid:  State ID, State Name, Country",
       "release 9;\r\ndatawindow(u"},
      {"d_prodlist.dwo", 7124, 1187151534, 0, "", nullptr},
      {"d_prodlist.srd", 9406, 1060066955, 0, "", "release 9;\r\ndatawindow(u"},
      {"d_product.dwo", 10013, 1187151534, 0, "", nullptr},
      {"d_product.srd", 15610, 1060066955, 0, "", "release 9;\r\ndatawindow(u"},
      {"u_dwstandard.sru", 30048, 1088166654, 71,
       "User-defined standard DataWindow control with built-in error processing", "forward\r\nglobal type u_d"},
      {"u_dwstandard.udo", 7884, 1187151535, 0, "", nullptr},
  };
  // Has to stop the test on a mismatch, because the loop uses the same index for kFacts and for
  // the entries.
  ASSERT_EQ(sizeof(kFacts) / sizeof(kFacts[0]), library.entries.size());
  for (size_t i = 0; i < library.entries.size(); ++i) {
    const PblEntry& entry = library.entries[i];
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(kFacts[i].name, entry.name);
    EXPECT_EQ("", entry.problem);
    EXPECT_EQ(kFacts[i].size, entry.size);
    EXPECT_EQ(kFacts[i].timeStamp, entry.timeStamp);
    EXPECT_EQ(kFacts[i].commentLength, entry.commentLength);
    EXPECT_EQ(kFacts[i].comment, entry.comment);
    // For d_dddw_states.srd the length check works out as (7712 - 2 * 67) / 2 = 3789 characters.
    if (kFacts[i].start) {
      std::string source, error;
      ASSERT_TRUE(PblReadSource(library, entry, &source, &error)) << error;
      // Half the bytes the entry stores, less the comment's: one byte per character.
      EXPECT_EQ((entry.size - 2 * entry.commentLength) / 2, source.size());
      EXPECT_EQ(kFacts[i].start, source.substr(0, strlen(kFacts[i].start)));
    }
  }
  std::vector<PblObject> directory = PblDirectory(library);
  // Eight entries in four pairs of a source and a compiled entry.
  ASSERT_EQ(4u, directory.size());
  EXPECT_EQ("u_dwstandard", directory[3].name);
  EXPECT_EQ(6, directory[3].type);
  // Both sizes are the stored bytes, 30048 + 7884 = 37932, not the halved count of characters.
  EXPECT_EQ(30048u + 7884u, directory[3].size);
}

// pb115_reportsdw.pbl: 30 DataWindow sources and their compiled entries; 8
// sources hold units code page 1252 has no form for, two of them lone high
// surrogates (U+DBE4 at units 2321 and 2323 of attrib_rotate_emp_total_comp.srd).
const char* const kBeyond1252[] = {
    "attrib_rotate_emp_total_comp.srd", "customers_with_nested_orders.srd", "d_emp_by_dept.srd", "d_fin_data_graph.srd",
    "d_fin_data_graph_detail.srd",      "emp_info_freeform_watermark.srd",  "expenses.srd",      "tabular_orders.srd",
};

// Exact match with the list above. The next test uses it to predict, for each source, whether the
// code page 1252 view will refuse it.
bool Beyond1252(const std::string& name) {
  for (const char* beyond : kBeyond1252)
    if (name == beyond) return true;
  return false;
}

// Reads each source in three ways: as stored units, which must lose nothing; in code page 1252,
// which must refuse what it cannot express; and in UTF-8, which must accept each of them by
// replacing what it cannot encode.
TEST(RealLibraries, UnicodeLibraryKeepsEveryCodeUnit) {
  REQUIRE_TESTDATA();
  Opened opened("pb115_reportsdw.pbl");
  const PblLibrary& library = opened.library;
  EXPECT_TRUE(library.unicode);
  EXPECT_EQ(1060352u, library.size);
  EXPECT_EQ("", library.comment);
  EXPECT_TRUE(library.problems.empty());
  ASSERT_EQ(60u, library.entries.size());
  std::map<std::string, int> extensions;
  size_t beyond = 0;
  for (const PblEntry& entry : library.entries) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ("", entry.problem);
    ++extensions[entry.name.substr(entry.name.rfind('.') + 1)];
    // Compiled entries still count in the extension tally above but have no source to read.
    if (entry.form != PBL_SOURCE) continue;
    // The units are the chain's bytes after the comment, every one.
    std::string data, ansi, error;
    std::u16string units;
    ASSERT_TRUE(PblReadData(library, entry, &data, &error)) << error;
    ASSERT_TRUE(PblReadSourceUnits(library, entry, &units, &error)) << error;
    // The comment takes two bytes per unit, hence the doubled offset. Turning the units back into
    // bytes shows that none was dropped, replaced or reordered, a closing NUL included.
    EXPECT_EQ(data.substr(2 * entry.commentLength), Utf16le(units));
    // The 1252 view refuses exactly the sources the facts name.
    bool outside = !PblReadSource(library, entry, &ansi, &error);
    // Checked in both directions: a listed source that reads and an unlisted one that is refused
    // both fail.
    EXPECT_EQ(Beyond1252(entry.name), outside) << error;
    beyond += outside;
    // error still holds the reason of the 1252 refusal here, so this has to come before the next
    // read, which is handed the same string.
    if (outside) {
      EXPECT_TRUE(error.find("code page 1252 has no form for") != std::string::npos ||
                  error.find("unpaired surrogate") != std::string::npos)
          << error;
    }
    // The UTF-8 view reads every source, lone surrogates as U+FFFD.
    std::string utf8;
    EXPECT_TRUE(PblReadSourceUtf8(library, entry, 1252, &utf8, &error)) << error;
    // Position 0 means the text starts with this word, so no byte order mark or comment stands in
    // front of it.
    EXPECT_EQ(0u, utf8.find("release "));
  }
  // Together with the check for each entry this shows that each name in kBeyond1252 was really met
  // in the library.
  EXPECT_EQ(8u, beyond);
  EXPECT_EQ(30, extensions["srd"]);
  EXPECT_EQ(30, extensions["dwo"]);

  const PblEntry* rotate = Find(library, "attrib_rotate_emp_total_comp.srd");
  ASSERT_TRUE(rotate);
  std::u16string units;
  std::string error;
  ASSERT_TRUE(PblReadSourceUnits(library, *rotate, &units, &error)) << error;
  // The loop below looks at units[at + 1], so index 2324 has to exist.
  ASSERT_GT(units.size(), 2324u);
  for (size_t at : {2321u, 2323u}) {
    // 0xDBE4 lies in the high surrogate range 0xD800 to 0xDBFF and would need a low surrogate
    // right after it to form a character.
    EXPECT_EQ(0xDBE4, units[at]) << at;
    EXPECT_FALSE(units[at + 1] >= 0xDC00 && units[at + 1] < 0xE000) << at;  // no low surrogate follows
  }
  std::string utf8;
  ASSERT_TRUE(PblReadSourceUtf8(library, *rotate, 1252, &utf8, &error)) << error;
  EXPECT_NE(std::string::npos, utf8.find("\xEF\xBF\xBD"));  // U+FFFD, in this view only
}

// One entry of this library has an empty name. It must be readable and exportable under a derived
// name, yet stay out of the directory, and the rest of the library must not suffer from it.
TEST(RealLibraries, EntryWithAnEmptyNameIsReadAndTheLibraryIsNot) {
  REQUIRE_TESTDATA();
  Opened opened("pb2019_workarounds.pbl");
  const PblLibrary& library = opened.library;
  EXPECT_TRUE(library.unicode);
  EXPECT_EQ(3732480u, library.size);
  EXPECT_EQ("", library.comment);
  EXPECT_TRUE(library.problems.empty());
  ASSERT_EQ(211u, library.entries.size());
  for (const PblEntry& entry : library.entries) EXPECT_EQ("", entry.problem) << entry.name;

  // Entry record 5 of the node at 0xF8A00: its name is one UTF-16 NUL.
  const PblEntry& unnamed = library.entries[0];  // the empty name sorts first
  EXPECT_EQ("", unnamed.name);
  // The stored NUL ends the name and is not part of it, so no units are left.
  EXPECT_TRUE(unnamed.nameUnits.empty());
  // The offset of the record in the file, 0x144 bytes after the start of its node at 0xF8A00. It
  // identifies the entry in messages, where a name would otherwise stand.
  EXPECT_EQ(0xF8B44u, unnamed.record);
  EXPECT_EQ(42392u, unnamed.size);
  EXPECT_EQ(1466576794u, unnamed.timeStamp);
  EXPECT_EQ("the entry without a name at 0xF8B44", PblEntryCalled(unnamed));
  // Its text is the source of eon_cjsonnodeex, a user object, which the
  // library holds under no other name.
  EXPECT_EQ(PBL_SOURCE, unnamed.form);
  // There is no extension to take the type from, so it is found from the text: a global type whose
  // ancestor, eon_cjsonnode, is itself a user type.
  EXPECT_EQ(6, unnamed.type);
  std::string text, error, name, note;
  ASSERT_TRUE(PblReadSourceUtf8(library, unnamed, 1252, &text, &error)) << error;
  EXPECT_EQ(0u, text.find("forward\r\nglobal type eon_cjsonnodeex from eon_cjsonnode\r\n"));
  // The export name has three parts: the object name found in the source, a mark that the entry
  // had no name, and the extension for type 6. The note tells the user why the file has a name
  // that the library does not contain.
  ASSERT_TRUE(PblExportName(library, unnamed, &name, &note, &error)) << error;
  EXPECT_EQ("eon_cjsonnodeex (entry without a name).sru", name);
  EXPECT_EQ(
      "the entry at 0xF8B44 has no name; its source is that of eon_cjsonnodeex from eon_cjsonnode, so it is "
      "written as a UserObject under a name that says it had none",
      note);
  std::vector<PblObject> directory = PblDirectory(library);
  // The derived name serves the export alone; looking it up in the directory must not find the
  // entry.
  EXPECT_EQ(-1, PblFindObject(directory, "eon_cjsonnodeex", 6));
  for (const PblObject& object : directory) EXPECT_NE("", object.name);

  // Full-width parentheses and plus sign, which 1252 has no form for.
  const PblEntry* parse = Find(library, "parse_retval_object.sru");
  ASSERT_TRUE(parse);
  std::u16string units;
  ASSERT_TRUE(PblReadSourceUnits(library, *parse, &units, &error)) << error;
  // These must be present in the stored units first, as the 1252 refusal and the UTF-8 result
  // below both rest on them.
  for (char16_t c : {u'\uFF08', u'\uFF09', u'\uFF0B'}) EXPECT_NE(std::u16string::npos, units.find(c)) << c;
  EXPECT_FALSE(PblReadSource(library, *parse, &text, &error));
  EXPECT_NE(std::string::npos, error.find("which code page 1252 has no form for")) << error;
  ASSERT_TRUE(PblReadSourceUtf8(library, *parse, 1252, &text, &error)) << error;
  EXPECT_NE(std::string::npos, text.find("\xEF\xBC\x88"));  // U+FF08 in UTF-8
}

// ---- The painter's export form, on made libraries ----

std::string Exported(const std::string& file, const std::string& name, int32_t type) {
  PblLibrary library;
  std::string error, text;
  // This and the other checks here are EXPECTs because the function returns a value, which rules
  // out the ASSERT macros.
  EXPECT_TRUE(PblOpenBytes(file.data(), file.size(), &library, &error)) << error;
  std::vector<PblObject> directory = PblDirectory(library);
  int32_t at = PblFindObject(directory, name, type);
  EXPECT_GE(at, 0);
  // EXPECT_GE does not stop the function, so the index is guarded again. When the object is not
  // found, the caller gets an empty string.
  if (at >= 0) {
    EXPECT_TRUE(PblExportText(library, directory[at], &text, &error)) << error;
  }
  PblClose(&library);
  return text;
}

// An empty comment yields no comment line at all, not an empty one. In the last case CR LF, a lone
// LF and a lone CR each become one space, so the comment cannot spill into the source.
TEST(ExportText, HeaderThenCommentOnOneLineThenTheSource) {
  const struct {
    const char* comment;
    const char* expected;
  } kCases[] = {
      {"", "$PBExportHeader$w_a.srw\r\nforward\r\n"},
      {"Main window", "$PBExportHeader$w_a.srw\r\n$PBExportComments$Main window\r\nforward\r\n"},
      {"two\r\nlines\nand\rmore", "$PBExportHeader$w_a.srw\r\n$PBExportComments$two lines and more\r\nforward\r\n"},
  };
  for (const auto& c : kCases) {
    // The compiled w_a.win lies beside the source to show that the export is made from the source
    // entry, not from the "xx" of the other.
    std::string file = MakeLibrary({Source("w_a.srw", c.comment, "forward\r\n"), Source("w_a.win", "", "xx")});
    EXPECT_EQ(c.expected, Exported(file, "w_a", 7)) << c.comment;
  }
  // One trailing NUL is dropped; a NUL before it stays as stored.
  std::string file = MakeLibrary({Source("p.srj", "", std::string("EXE:\0\0", 6))});
  // The length counts the NUL that stays: 23 bytes of header line with its line end, then the four
  // of "EXE:" and one NUL make 28. Two were stored.
  EXPECT_EQ(std::string("$PBExportHeader$p.srj\r\nEXE:\0", 28), Exported(file, "p", 9));
}

// Builds a painter file and splits it again, so PblPainterFile and PblSplitPainterFile have to
// agree on the layout; a change to one needs the other.
TEST(ExportText, PainterFileTakenApartGivesBackItsParts) {
  for (const char* comment : {"", "Main window"}) {
    PblPainterParts parts;
    PblSplitPainterFile(PblPainterFile("w_a.b", "srw", comment, "forward\r\n"), &parts);
    EXPECT_TRUE(parts.hasHeader);
    // The object name holds a dot itself, so the extension has to be split off at the last dot.
    EXPECT_EQ("w_a.b", parts.object);
    EXPECT_EQ("srw", parts.extension);
    // Without a comment no line is written, and hasComment is what reports the line's absence.
    EXPECT_EQ(*comment != '\0', parts.hasComment);
    EXPECT_EQ(comment, parts.comment);
    EXPECT_EQ("forward\r\n", parts.source);
  }
  // Each line may be missing, but a header line after a comment line is source.
  const struct {
    // A file is read as at most one header line, then at most one comment line, then source. The
    // last case is a header line without a line end, which leaves the source empty rather than
    // failing.
    const char* file;
    const char* source;
  } kCases[] = {
      {"$PBExportComments$C\r\n$PBExportHeader$w_a.srw\r\nx", "$PBExportHeader$w_a.srw\r\nx"},
      {"forward\r\n", "forward\r\n"},
      {"$PBExportHeader$w_a", ""},
  };
  for (const auto& c : kCases) {
    PblPainterParts parts;
    PblSplitPainterFile(c.file, &parts);
    EXPECT_EQ(c.source, parts.source) << c.file;
  }
}

TEST(ExportText, UnicodeTextIn1252WhereCodePage1252HasEveryCharacter) {
  // "é €" and a pair of quotation marks exist in 1252; a CJK character does not.
  std::string good = Units({0xE9, ' ', 0x20AC, ' ', 0x201C, 0x201D});
  std::string bad = Units({'a', 0x4E2D});
  // The entries are given out of order, and the reader sorts them to f_bad, f_lone, f_ok, f_x. The
  // third value of an entry is the length of its comment in characters: the 1 of f_ok.srf makes
  // the leading "C" its comment and the rest its source.
  std::string file = MakeLibrary({{Wide("f_ok.srf"), Wide("C") + good, 1, 1},
                                  {Wide("f_bad.srf"), bad, 0, 1},
                                  {Wide("f_x") + Units({0x4E2D}) + Wide(".srf"), Wide("x"), 0, 1},
                                  {Wide("f_lone.srf"), Units({'a', 0xD800, 'b'}), 0, 1}},
                                 true);
  PblLibrary library;
  std::string error, source;
  ASSERT_TRUE(PblOpenBytes(file.data(), file.size(), &library, &error)) << error;
  ASSERT_EQ(4u, library.entries.size());
  EXPECT_EQ("f_bad.srf", library.entries[0].name);
  EXPECT_FALSE(PblReadSource(library, library.entries[0], &source, &error));
  // Characters are counted from 1, so the one after "a" is character 2.
  EXPECT_EQ("f_bad.srf: its source holds U+4E2D at character 2, which code page 1252 has no form for", error);
  EXPECT_FALSE(PblReadSource(library, library.entries[1], &source, &error));
  // Half a pair is no character, so it is reported as a raw unit with 0x, not as U+ with the words
  // about code page 1252.
  EXPECT_EQ("f_lone.srf: its source holds the unpaired surrogate 0xD800 at character 2", error);
  EXPECT_EQ("f_ok.srf", library.entries[2].name);
  EXPECT_EQ("C", library.entries[2].comment);
  ASSERT_TRUE(PblReadSource(library, library.entries[2], &source, &error)) << error;
  // The euro sign becomes the single byte 0x80 and the two quotation marks 0x93 and 0x94, their
  // places in code page 1252.
  EXPECT_EQ("\xE9 \x80 \x93\x94", source);
  // A name without a 1252 form reads, in UTF-8; the 1252 view lists it with
  // '?' for the character and refuses it.
  EXPECT_EQ("f_x\xE4\xB8\xAD.srf", library.entries[3].name);
  EXPECT_EQ(Units({'f', '_', 'x', 0x4E2D, '.', 's', 'r', 'f'}), Utf16le(library.entries[3].nameUnits));
  EXPECT_EQ("", library.entries[3].problem);
  // The odd name affects only the 1252 view; the data of the entry can still be read.
  EXPECT_TRUE(PblReadData(library, library.entries[3], &source, &error)) << error;
  // Unlike PblDirectory, this view writes names in code page 1252. It keeps an object whose name
  // does not fit and puts the reason into its problem field, so the user still sees that it
  // exists.
  std::vector<PblObject> objects = PblDirectory1252(library);
  ASSERT_EQ(4u, objects.size());
  EXPECT_EQ("f_x?", objects[3].name);
  EXPECT_EQ("f_x?.srf: its name holds U+4E2D at character 4, which code page 1252 has no form for", objects[3].problem);
  EXPECT_EQ("", objects[2].problem);  // f_ok
  PblClose(&library);

  std::string utf8;
  // Takes its input as code page 1252: 0x80 becomes U+20AC, the euro sign, and not the control
  // character U+0080.
  PblAppendUtf8("\xE9 \x80", &utf8);
  EXPECT_EQ("\xC3\xA9 \xE2\x82\xAC", utf8);
}

// ---- Text in any language ----

TEST(Text, HexAsciiWritesUnitsFrom0x80AsRunsAndReadsThemBack) {
  // The count is decimal and is followed by four digits per unit, so HEX12 carries 48 digits. An
  // ASCII character ends a run, which is why two accented letters with a space between them give
  // two runs of one unit each.
  const struct {
    std::u16string units;
    const char* text;
  } kCases[] = {
      {u"", ""},
      {u"plain\r\n", "plain\r\n"},
      {u"\u00F3", "$$HEX1$$f300$$ENDHEX$$"},                // low byte first
      {u"a\u4E2D\u6587b", "a$$HEX2$$2d4e8765$$ENDHEX$$b"},  // neighbours share one run
      {u"\u00E9 \u00E9", "$$HEX1$$e900$$ENDHEX$$ $$HEX1$$e900$$ENDHEX$$"},
      {std::u16string(1, u'\xDBE4') + u"x" + std::u16string(1, u'\xDC00'),
       "$$HEX1$$e4db$$ENDHEX$$x$$HEX1$$00dc$$ENDHEX$$"},  // lone surrogates, unit by unit
      {std::u16string(12, u'\x80'), "$$HEX12$$800080008000800080008000800080008000800080008000$$ENDHEX$$"},
  };
  // Checks both directions. Since lone surrogates are among the cases, the form must carry any
  // code unit and not just valid characters.
  for (const auto& c : kCases) {
    EXPECT_EQ(c.text, PblHexAscii(c.units));
    std::u16string back;
    std::string why;
    EXPECT_TRUE(PblFromHexAscii(c.text, &back, &why)) << c.text << ": " << why;
    EXPECT_TRUE(back == c.units) << c.text;
  }
  // The cases are too few digits, no count, no end mark, a count larger than the digits present,
  // and a byte above 0x7F outside a run. Offsets here are in bytes and start at 0, unlike the
  // character positions in the code page messages.
  const struct {
    const char* text;
    const char* why;
  } kBad[] = {
      {"a$$HEX1$$f3$$ENDHEX$$", "the HEXASCII run at offset 1 is not $$HEXn$$, 4 x n hex digits and $$ENDHEX$$"},
      {"$$HEX$$$$ENDHEX$$", "the HEXASCII run at offset 0 is not $$HEXn$$, 4 x n hex digits and $$ENDHEX$$"},
      {"$$HEX1$$f300", "the HEXASCII run at offset 0 is not $$HEXn$$, 4 x n hex digits and $$ENDHEX$$"},
      {"$$HEX9999$$f300$$ENDHEX$$", "the HEXASCII run at offset 0 is not $$HEXn$$, 4 x n hex digits and $$ENDHEX$$"},
      {"caf\xC3\xA9", "the byte 0xC3 at offset 3 is not 7-bit text"},
  };
  for (const auto& c : kBad) {
    std::u16string units;
    std::string why;
    EXPECT_FALSE(PblFromHexAscii(c.text, &units, &why)) << c.text;
    EXPECT_EQ(c.why, why);
  }
}

// The two directions differ in strictness: writing UTF-8 replaces a lone surrogate with U+FFFD and
// goes on, while reading refuses malformed bytes outright.
TEST(Text, Utf16AndUtf8) {
  const struct {
    std::u16string units;
    const char* utf8;
  } kCases[] = {
      {u"a\u00E9\u4E2D", "a\xC3\xA9\xE4\xB8\xAD"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},  // a pair
      {std::u16string(1, u'\xD800') + u"b",
       "\xEF\xBF\xBD"
       "b"},  // a lone surrogate as U+FFFD
  };
  for (const auto& c : kCases) EXPECT_EQ(c.utf8, PblUtf16ToUtf8(c.units));
  std::u16string units;
  EXPECT_TRUE(PblUtf8ToUtf16("a\xC3\xA9\xF0\x9F\x98\x80", &units));
  EXPECT_TRUE(units == u"a\u00E9\U0001F600");
  // In order: a lead byte with nothing after it, an overlong form of U+0000, the surrogate U+D800
  // written as three bytes, a value of 0x110000, just past the last code point, and a continuation
  // byte without a lead.
  for (const char* bad : {"\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"})
    EXPECT_FALSE(PblUtf8ToUtf16(bad, &units)) << bad;
}

TEST(Text, AnsiTextReadsInTheCodePageNamed) {
  // A library without entries is enough, as the text to convert is handed straight to PblTextUtf8
  // and not read from an entry.
  std::string file = MakeLibrary({});
  PblLibrary library;
  std::string error;
  ASSERT_TRUE(PblOpenBytes(file.data(), file.size(), &library, &error)) << error;
  // Some rows fix edge cases. Byte 0x81, which 1252 assigns no character, becomes U+0081. In 932
  // the byte 0x5C stays a backslash and 0xB1 is a character by itself, not a lead byte. A lead
  // byte without a valid second byte gives one U+FFFD, and a line feed after it must survive and
  // not be swallowed.
  const struct {
    int codePage;
    const char* bytes;
    const char* utf8;
  } kCases[] = {
      {1252, "caf\xE9 \x80 \x81", "caf\xC3\xA9 \xE2\x82\xAC \xC2\x81"},
      {1250, "\x8A\xE8", "\xC5\xA0\xC4\x8D"},                           // Š č
      {1251, "\xCF\xF0\xE8", "\xD0\x9F\xD1\x80\xD0\xB8"},               // При
      {1253, "\xE1", "\xCE\xB1"},                                       // α
      {1254, "\xF0", "\xC4\x9F"},                                       // ğ
      {1255, "\xF9", "\xD7\xA9"},                                       // ש
      {1256, "\xC7", "\xD8\xA7"},                                       // ا
      {1257, "\xE0", "\xC4\x85"},                                       // ą
      {1258, "\xD2", "\xCC\x89"},                                       // combining hook above
      {874, "\xA1", "\xE0\xB8\x81"},                                    // ก
      {932, "\x93\xFA\x96\x7B a\x5C", "\xE6\x97\xA5\xE6\x9C\xAC a\\"},  // 日本, a backslash
      {932, "\xB1", "\xEF\xBD\xB1"},                                    // a half-width katakana
      {936, "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},            // 中文
      {949, "\xC7\xD1\xB1\xDB", "\xED\x95\x9C\xEA\xB8\x80"},            // 한글
      {950, "\xA4\xA4\xA4\xE5", "\xE4\xB8\xAD\xE6\x96\x87"},            // 中文
      {936, "a\xD6", "a\xEF\xBF\xBD"},                                  // a lead byte at the end
      {936, "\xD6\x0A", "\xEF\xBF\xBD\n"},                              // a lead byte before a control
  };
  for (const auto& c : kCases) {
    EXPECT_TRUE(PblKnownCodePage(c.codePage)) << c.codePage;
    EXPECT_EQ(c.utf8, PblTextUtf8(library, c.bytes, c.codePage)) << c.codePage << " " << c.bytes;
  }
  // 1259 lies just past the highest known number of the 125x row, and 65001, the Windows number
  // for UTF-8, is not accepted as a code page for stored text.
  for (int unknown : {0, 437, 1259, 65001}) EXPECT_FALSE(PblKnownCodePage(unknown)) << unknown;
  PblClose(&library);
}

// A made Unicode library's window in every encoding of the painter.
TEST(ExportText, UnicodeEntryInEveryEncoding) {
  // Holds characters outside ASCII and a line break, so that the encoding and the folding onto one
  // line are tested together.
  std::u16string comment = u"\u4E2D\u6587 note\r\nnext";
  std::u16string source = u"global type w_a from window\r\nstring s = \"\u00F3\u4E2D\"\r\n";
  // The data is laid out as a library stores it: comment, source, then a lone high surrogate and
  // the closing NUL. The NUL is missing from the expected files below, while the surrogate shows
  // which encodings can carry it.
  std::string data = Units(std::vector<uint16_t>(comment.begin(), comment.end())) +
                     Units(std::vector<uint16_t>(source.begin(), source.end())) + Units({0xDBE4, 0});
  // Nothing but this length separates comment and source in the data: 13 units, that is 26 bytes.
  std::string file = MakeLibrary({{Wide("w_a.srw"), data, static_cast<uint16_t>(comment.size()), 1}}, true);
  PblLibrary library;
  std::string error, text;
  ASSERT_TRUE(PblOpenBytes(file.data(), file.size(), &library, &error)) << error;
  const PblEntry& entry = library.entries[0];
  // The entry keeps the comment with its line break; only the exported files fold it to a space.
  EXPECT_EQ("\xE4\xB8\xAD\xE6\x96\x87 note\r\nnext", entry.comment);
  std::string lines = "$PBExportHeader$w_a.srw\r\n$PBExportComments$";
  // Each form has its own mark in front: "HA", the UTF-8 byte order mark or FF FE. HEXASCII and
  // UTF-16LE keep the lone surrogate as it is, whereas UTF-8 turns it into U+FFFD, so that form
  // does not give back the stored units here.
  const struct {
    PblEncoding encoding;
    const char* name;
    std::string file;
  } kCases[] = {
      {PBL_HEXASCII, "hexascii",
       "HA" + lines +
           "$$HEX2$$2d4e8765$$ENDHEX$$ note next\r\nglobal type w_a from window\r\nstring s = "
           "\"$$HEX2$$f3002d4e$$ENDHEX$$\"\r\n$$HEX1$$e4db$$ENDHEX$$"},
      {PBL_UTF8, "utf8",
       "\xEF\xBB\xBF" + lines +
           "\xE4\xB8\xAD\xE6\x96\x87 note next\r\nglobal type w_a from window\r\nstring s = "
           "\"\xC3\xB3\xE4\xB8\xAD\"\r\n\xEF\xBF\xBD"},
      {PBL_UTF16LE, "utf16le",
       "\xFF\xFE" + Wide(lines) + Units({0x4E2D, 0x6587}) + Wide(" note next\r\n") +
           Units(std::vector<uint16_t>(source.begin(), source.end())) + Units({0xDBE4})},
  };
  for (const auto& c : kCases) {
    PblEncoding named;
    ASSERT_TRUE(PblEncodingFromName(c.name, &named));
    EXPECT_EQ(c.encoding, named);
    ASSERT_TRUE(PblExportFile(library, entry, c.encoding, &text, &error)) << error;
    EXPECT_EQ(c.file, text) << c.name;
  }
  PblEncoding none;
  // Names have to match as spelled in the table above; the hyphen makes this one unknown.
  EXPECT_FALSE(PblEncodingFromName("utf-8", &none));
  // In code page 1252 the comment is refused, naming its first character.
  EXPECT_FALSE(PblExportFile(library, entry, PBL_ANSI, &text, &error));
  EXPECT_EQ("w_a.srw: its comment holds U+4E2D at character 1, which code page 1252 has no form for", error);
  PblClose(&library);
}

// Text of a library that is not Unicode is copied byte for byte whatever encoding is asked for, as
// its code page is not recorded in the call. There is no "HA" and no byte order mark, and 0xD6
// 0xD0 comes out as two unchanged bytes.
TEST(ExportText, AnsiEntryIsWrittenAsStoredInEveryEncoding) {
  // The length of 12 takes in the closing NUL: 9 bytes for the first line, the two high bytes and
  // the NUL. The expected text below ends without it.
  std::string file = MakeLibrary({Source("w_a.srw", "caf\xE9", std::string("forward\r\n\xD6\xD0\0", 12))});
  PblLibrary library;
  std::string error, text;
  ASSERT_TRUE(PblOpenBytes(file.data(), file.size(), &library, &error)) << error;
  for (PblEncoding encoding : {PBL_HEXASCII, PBL_UTF8, PBL_UTF16LE, PBL_ANSI}) {
    ASSERT_TRUE(PblExportFile(library, library.entries[0], encoding, &text, &error)) << error;
    EXPECT_EQ("$PBExportHeader$w_a.srw\r\n$PBExportComments$caf\xE9\r\nforward\r\n\xD6\xD0", text) << encoding;
  }
  PblClose(&library);
}

TEST(ExportText, EntryWithoutANameIsNamedAfterItsSource) {
  const struct {
    MadeEntry entry;
    int32_t type;
    const char* name;  // PblExportName's; nullptr where it refuses
  } kCases[] = {
      {Source("", "", "forward\r\nglobal type w_x from window\r\nend type\r\nend forward\r\n"), 7,
       "w_x (entry without a name).srw"},
      {Source("", "", "global type f_y from function_object\r\n"), 2, "f_y (entry without a name).srf"},
      {Source("", "", "global type u_z from u_base\r\n"), 6, "u_z (entry without a name).sru"},
      {Source("", "", "release 9;\r\ndatawindow()\r\n"), 1, "entry at 0x420 (entry without a name).srd"},
      {Source("", "", "\x01\x02 compiled"), PBL_TYPE_NONE, nullptr},
  };
  for (const auto& c : kCases) {
    // The named second entry gives the directory something to list, so the count of 1 below shows
    // that only the unnamed one is left out. The empty name sorts first and is therefore
    // entries[0].
    std::string file = MakeLibrary({c.entry, Source("w_b.srw", "", "x")});
    PblLibrary library;
    std::string error, name, note;
    ASSERT_TRUE(PblOpenBytes(file.data(), file.size(), &library, &error)) << error;
    ASSERT_EQ(2u, library.entries.size());
    const PblEntry& entry = library.entries[0];
    EXPECT_EQ("", entry.name);
    EXPECT_EQ("", entry.problem);
    EXPECT_EQ(c.type, entry.type) << c.entry.data;
    EXPECT_EQ(1u, PblDirectory(library).size());  // w_b only
    EXPECT_EQ(c.name != nullptr, PblExportName(library, entry, &name, &note, &error)) << error;
    if (c.name) {
      EXPECT_EQ(c.name, name);
      // Only the start is compared, since the rest of the note depends on what the source says.
      EXPECT_EQ(0u, note.find("the entry at 0x420 has no name; "));
      std::string text;
      ASSERT_TRUE(PblExportFile(library, entry, PBL_HEXASCII, &text, &error)) << error;
      // The header line carries the derived name, mark included, and the source follows unchanged.
      // HEXASCII adds no "HA" because this library is not Unicode.
      EXPECT_EQ(std::string(kPblExportHeader) + c.name + "\r\n" + c.entry.data, text);
    }
    PblClose(&library);
  }
}

TEST(Names, PlainFileNamesOnly) {
  // Path separators, colons, control characters, "..", and a dot or space at the end are refused.
  // Device names are refused in any case, with an extension or a trailing space, and also with a
  // superscript digit, as the single byte 0xB9 or as UTF-8 C2 B2. Only one digit counts, so COM10
  // passes, as does "console", which merely starts with CON.
  const struct {
    const char* name;
    bool plain;
  } kCases[] = {
      {"w_main", true}, {"w main", true},       {"", false},           {"..", false},   {"a..b", false},
      {"a/b", false},   {"a\\b", false},        {"c:x", false},        {"a\tb", false}, {"x.", false},
      {"x ", false},    {"CON", false},         {"con.txt", false},    {"Com1", false}, {"LPT\xB9", false},
      {"COM10", true},  {"com\xC2\xB2", false}, {"COM\xC2\xB5", true}, {"NUL ", false}, {"console", true},
  };
  for (const auto& c : kCases) {
    std::string why;
    EXPECT_EQ(c.plain, PblPlainFileName(c.name, &why)) << "\"" << c.name << "\" " << why;
  }
}

}  // namespace
