// The reader on real libraries: every fact the test data's SOURCES.md states,
// and the painter's export form on made libraries.
#include <gtest/gtest.h>
#include <stdio.h>

#include <map>

#include "make_library.h"
#include "pbl.h"
#include "testdata.h"

namespace {

struct LibraryFact {
  const char* file;
  size_t size;
  const char* version;
  uint32_t timeStamp;
  const char* comment;
  size_t entries, sources, commented;
  std::vector<uint32_t> nodes;
  const char* versions;    // entry versions with their counts
  const char* extensions;  // extensions with their counts
};

// clang-format off
const LibraryFact kLibraries[] = {
    {"pb7_pfcapp.pbl", 11264, "0600", 901638112, "7.0 PFC Application used for migration puproses only", 3, 1, 1,
     {0x400}, "0600 3", "apl 1, pra 1, sra 1"},
    {"pb7_pbexbm.pbl", 278016, "0400", 812317765,
     "PowerBuilder 6.0 performance benchmarks.  This app is compiled as pbexbm_p.exe and pbexbm_m.exe.", 35, 18, 18,
     {0x400}, "0400 22, 0600 13",
     "apl 1, dwo 5, fun 4, pra 1, sra 1, srd 5, srf 4, srj 2, sru 1, srw 5, udo 1, win 5"},
    {"pb7_catalog.pbl", 936960, "0600", 917988137, "", 84, 42, 20, {0x400, 0xe4000, 0xcba00, 0xdf000}, "0600 84",
     "apl 1, dwo 20, men 4, pra 1, sra 1, srd 20, srj 1, srm 4, srs 1, sru 6, srw 9, str 1, udo 6, win 9"},
    {"pb7_pfcwnsrv.pbl", 709632, "0600", 879450611, "7.0 PFC Window services", 28, 14, 14, {0x400}, "0600 28",
     "dwo 1, men 1, srd 1, srm 1, sru 10, srw 2, udo 10, win 2"},
    {"pb8_pfcapp.pbl", 473088, "0600", 938289624, "8.0 PFC Application used for migration puproses only", 2, 1, 1,
     {0x400}, "0600 2", "apl 1, sra 1"},
    {"pb9_pbtutor.pbl", 402432, "0600", 1033506813, "", 42, 21, 17, {0x400}, "0600 42",
     "apl 1, dwo 2, men 3, pra 1, sra 1, srd 2, srj 1, srm 3, sru 5, srw 9, udo 5, win 9"},
};
// clang-format on

struct EntryFact {
  const char* file;
  const char* name;
  int32_t type;
  PblForm form;
  const char* version;
  uint32_t data, size, timeStamp, commentLength;
  const char* comment;
  const char* start;  // source: its first bytes after the comment; else the data's first 8 bytes in hex
};

const EntryFact kEntries[] = {
    {"pb7_pfcapp.pbl", "generic_pfc_app.sra", 0, PBL_SOURCE, "0600", 0x1000, 1284, 1058755648, 21,
     "PFC-Based Application", "forward\r\nglobal type generic_pfc_app fro"},
    {"pb7_pfcapp.pbl", "generic_pfc_app.apl", 0, PBL_COMPILED, "0600", 0x1600, 4703, 1058755648, 0, "",
     "9200030068400000"},
    {"pb7_pfcapp.pbl", "generic_pfc_app.pra", 0, PBL_BINARY, "0600", 0x2a00, 337, 957553327, 0, "",
     "00e912008928e777"},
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
    {"pb7_pfcwnsrv.pbl", "d_toolbars.srd", 1, PBL_SOURCE, "0600", 0x1c00, 1469, 876490642, 20,
     "PFC Display toolbars", "release 5;\r\ndatawindow(units=0 timer_int"},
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
    {"pb9_pbtutor.pbl", "pbtutor.apl", 0, PBL_COMPILED, "0600", 0xbc00, 3661, 1163564476, 0, "",
     "c10003006c400000"},
};

std::string Hex(const std::string& bytes) {
  std::string hex;
  char two[3];
  for (unsigned char c : bytes) {
    snprintf(two, sizeof(two), "%02x", c);
    hex += two;
  }
  return hex;
}

// "a 2, b 1" of a map of counts.
std::string Counts(const std::map<std::string, int>& counts, const char* separator) {
  std::string text;
  for (const auto& item : counts) {
    if (!text.empty()) text += separator;
    text += item.first + " " + std::to_string(item.second);
  }
  return text;
}

const PblEntry* Find(const PblLibrary& library, const std::string& name) {
  for (const PblEntry& entry : library.entries)
    if (entry.name == name) return &entry;
  return nullptr;
}

struct Opened {
  PblLibrary library;
  explicit Opened(const char* file) {
    std::string error;
    EXPECT_TRUE(PblOpenFile(TestData(file).c_str(), &library, &error)) << file << ": " << error;
  }
  ~Opened() { PblClose(&library); }
};

TEST(RealLibraries, HeaderTreeAndCountsAreTheDocumentedOnes) {
  REQUIRE_TESTDATA();
  for (const LibraryFact& fact : kLibraries) {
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
      if (i > 0) {
        EXPECT_LT(library.entries[i - 1].name, entry.name);
      }
      sources += entry.form == PBL_SOURCE;
      commented += entry.commentLength > 0;
      ++versions[entry.version];
      ++extensions[entry.name.substr(entry.name.rfind('.') + 1)];
      // Every chain reads whole, and a source follows its comment.
      std::string data, error;
      EXPECT_TRUE(PblReadData(library, entry, &data, &error)) << error;
      EXPECT_EQ(entry.size, data.size()) << entry.name;
      if (entry.form == PBL_SOURCE) {
        std::string source;
        EXPECT_TRUE(PblReadSource(library, entry, &source, &error)) << error;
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

TEST(RealLibraries, EntriesAreTheDocumentedOnes) {
  REQUIRE_TESTDATA();
  for (const EntryFact& fact : kEntries) {
    SCOPED_TRACE(std::string(fact.file) + " " + fact.name);
    Opened opened(fact.file);
    const PblEntry* entry = Find(opened.library, fact.name);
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
    if (fact.form == PBL_SOURCE) {
      ASSERT_TRUE(PblReadSource(opened.library, *entry, &text, &error)) << error;
      EXPECT_EQ(fact.start, text.substr(0, strlen(fact.start)));
    } else {
      ASSERT_TRUE(PblReadData(opened.library, *entry, &text, &error)) << error;
      EXPECT_EQ(fact.start, Hex(text.substr(0, 8)));
    }
  }
}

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

TEST(RealLibraries, TrailingNulsAreKeptInTheSourceAndLeftOutOfTheExport) {
  REQUIRE_TESTDATA();
  // Every .srd of pb7_pbexbm.pbl ends with one NUL; the release 9 ones of pb9_pbtutor.pbl do not.
  const struct {
    const char* file;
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
      int32_t at = PblFindObject(directory, entry.object, entry.type);
      ASSERT_GE(at, 0);
      ASSERT_TRUE(PblExportText(opened.library, directory[at], &text, &error)) << error;
      std::string body = c.nul ? source.substr(0, source.size() - 1) : source;
      EXPECT_EQ(body, text.substr(text.size() - body.size()));
      EXPECT_NE('\0', text.back());
      ++seen;
    }
    EXPECT_GT(seen, 0);
  }
  Opened opened("pb7_pbexbm.pbl");
  std::string source, error;
  ASSERT_TRUE(PblReadSource(opened.library, *Find(opened.library, "d_dddw_cust.srd"), &source, &error));
  EXPECT_EQ(std::string("\r\n \0", 4), source.substr(source.size() - 4));
}

TEST(RealLibraries, DirectoryPairsSourceAndCompiledEntries) {
  REQUIRE_TESTDATA();
  Opened pb8("pb8_pfcapp.pbl");
  std::vector<PblObject> directory = PblDirectory(pb8.library);
  ASSERT_EQ(1u, directory.size());
  const PblObject& app = directory[0];
  EXPECT_EQ("generic_pfc_app", app.name);
  EXPECT_EQ(0, app.type);
  EXPECT_EQ(1214u, app.sourceSize);
  EXPECT_EQ(4715u, app.objectSize);
  EXPECT_EQ(1214u + 4715u, app.size);
  EXPECT_EQ(1063286314u, app.timeStamp);  // the compiled entry's, the later one
  EXPECT_EQ("PFC-Based Application", app.comment);

  // One object per source or compiled entry's name and type; .pra stays out.
  Opened catalog("pb7_catalog.pbl");
  directory = PblDirectory(catalog.library);
  EXPECT_EQ(42u, directory.size());
  for (size_t i = 1; i < directory.size(); ++i) EXPECT_LT(directory[i - 1].name, directory[i].name);
  int32_t window = PblFindObject(directory, "w_surfside_catalog_main", 7);
  ASSERT_GE(window, 0);
  EXPECT_EQ(26651u, directory[window].objectSize);
  EXPECT_EQ(-1, PblFindObject(directory, "w_surfside_catalog_main", 6));
}

TEST(RealLibraries, UnicodeLibraryReadsInCodePage1252) {
  REQUIRE_TESTDATA();
  Opened opened("pb10_tutor.pbl");
  const PblLibrary& library = opened.library;
  EXPECT_TRUE(library.unicode);
  EXPECT_EQ(104960u, library.size);
  EXPECT_EQ("", library.comment);
  EXPECT_EQ(std::vector<uint32_t>{1536}, library.nodes);
  const struct {
    const char* name;
    uint32_t size, timeStamp, commentLength;
    const char* comment;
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
    if (kFacts[i].start) {
      std::string source, error;
      ASSERT_TRUE(PblReadSource(library, entry, &source, &error)) << error;
      // Half the bytes the entry stores, less the comment's: one byte per character.
      EXPECT_EQ((entry.size - 2 * entry.commentLength) / 2, source.size());
      EXPECT_EQ(kFacts[i].start, source.substr(0, strlen(kFacts[i].start)));
    }
  }
  std::vector<PblObject> directory = PblDirectory(library);
  ASSERT_EQ(4u, directory.size());
  EXPECT_EQ("u_dwstandard", directory[3].name);
  EXPECT_EQ(6, directory[3].type);
  EXPECT_EQ(30048u + 7884u, directory[3].size);
}

// ---- The painter's export form, on made libraries ----

std::string Exported(const std::string& file, const std::string& name, int32_t type) {
  PblLibrary library;
  std::string error, text;
  EXPECT_TRUE(PblOpenBytes(file.data(), file.size(), &library, &error)) << error;
  std::vector<PblObject> directory = PblDirectory(library);
  int32_t at = PblFindObject(directory, name, type);
  EXPECT_GE(at, 0);
  if (at >= 0) {
    EXPECT_TRUE(PblExportText(library, directory[at], &text, &error)) << error;
  }
  PblClose(&library);
  return text;
}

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
    std::string file = MakeLibrary({Source("w_a.srw", c.comment, "forward\r\n"), Source("w_a.win", "", "xx")});
    EXPECT_EQ(c.expected, Exported(file, "w_a", 7)) << c.comment;
  }
  // One trailing NUL is dropped; a NUL before it stays as stored.
  std::string file = MakeLibrary({Source("p.srj", "", std::string("EXE:\0\0", 6))});
  EXPECT_EQ(std::string("$PBExportHeader$p.srj\r\nEXE:\0", 28), Exported(file, "p", 9));
}

TEST(ExportText, PainterFileTakenApartGivesBackItsParts) {
  for (const char* comment : {"", "Main window"}) {
    PblPainterParts parts;
    PblSplitPainterFile(PblPainterFile("w_a.b", "srw", comment, "forward\r\n"), &parts);
    EXPECT_TRUE(parts.hasHeader);
    EXPECT_EQ("w_a.b", parts.object);
    EXPECT_EQ("srw", parts.extension);
    EXPECT_EQ(*comment != '\0', parts.hasComment);
    EXPECT_EQ(comment, parts.comment);
    EXPECT_EQ("forward\r\n", parts.source);
  }
  // Each line may be missing, but a header line after a comment line is source.
  const struct {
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

TEST(ExportText, UnicodeTextConvertsWhereCodePage1252HasEveryCharacter) {
  // "é €" and a pair of quotation marks exist in 1252; a CJK character does not.
  std::string good = Units({0xE9, ' ', 0x20AC, ' ', 0x201C, 0x201D});
  std::string bad = Units({'a', 0x4E2D});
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
  EXPECT_EQ("f_bad.srf: its source holds U+4E2D at character 2, which code page 1252 has no form for", error);
  EXPECT_FALSE(PblReadSource(library, library.entries[1], &source, &error));
  EXPECT_EQ("f_lone.srf: its source holds the unpaired surrogate 0xD800 at character 2", error);
  EXPECT_EQ("f_ok.srf", library.entries[2].name);
  EXPECT_EQ("C", library.entries[2].comment);
  ASSERT_TRUE(PblReadSource(library, library.entries[2], &source, &error)) << error;
  EXPECT_EQ("\xE9 \x80 \x93\x94", source);
  // A name without a 1252 form is listed, with '?' for the character, and refused.
  EXPECT_EQ("f_x?.srf", library.entries[3].name);
  EXPECT_EQ("its name holds U+4E2D at character 4, which code page 1252 has no form for", library.entries[3].problem);
  EXPECT_FALSE(PblReadData(library, library.entries[3], &source, &error));
  PblClose(&library);

  std::string utf8;
  PblAppendUtf8("\xE9 \x80", &utf8);
  EXPECT_EQ("\xC3\xA9 \xE2\x82\xAC", utf8);
}

TEST(Names, PlainFileNamesOnly) {
  const struct {
    const char* name;
    bool plain;
  } kCases[] = {
      {"w_main", true},     {"w main", true},  {"", false},       {"..", false},      {"a..b", false},
      {"a/b", false},       {"a\\b", false},   {"c:x", false},    {"a\tb", false},    {"x.", false},
      {"x ", false},        {"CON", false},    {"con.txt", false}, {"Com1", false},   {"LPT\xB9", false},
      {"COM10", true},      {"NUL ", false},   {"console", true},
  };
  for (const auto& c : kCases) {
    std::string why;
    EXPECT_EQ(c.plain, PblPlainFileName(c.name, &why)) << "\"" << c.name << "\" " << why;
  }
}

}  // namespace
