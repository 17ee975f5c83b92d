// Real PowerBuilder libraries through tarnwick.dll and the ORCA stand-in, as a
// host sees them: this process never scripts the stand-in, so its sample store
// answers, and it reads a real library with the library-file reader. What the
// test data's SOURCES.md says of each library, as the host receives it
// (directory lines, information, export text, ancestors); every write to a
// real library refused with -1 and the file unchanged to the byte.
#include <stdio.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "file_times.h"
#include "host.h"
#include "pbl.h"
#include "pbl/tests/make_library.h"
#include "real_libraries.h"

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The reader keeps its own table of type names, as it builds without the
// host's declarations; the stand-in hands its codes to the host unchanged.
TEST(ReaderTypes, TheReaderNamesEveryTypeCodeAsTheHostDoes) {
  for (int32_t code = 0; code < ENTRY_TYPE_COUNT; ++code) {
    EXPECT_STREQ(PblTypeName(code), kEntryTypeNames[code]);
    EXPECT_EQ(PblTypeFromName(kEntryTypeNames[code]), code);
  }
  EXPECT_EQ(PblTypeName(ENTRY_TYPE_COUNT), nullptr);
}

// tarnwick.dll and the stand-in loaded, never scripted, and a session open
// through the bridge; time stamps read in UTC.
class RealLibraryTest : public ::testing::Test {
 public:
  HMODULE bridge = nullptr;
  HMODULE orca = nullptr;
  HostSession session = {};
  char errorText[256] = "";
  std::string scratch;  // a folder of this test's own

  void SetUp() override {
    SetZone("UTC0");
    bridge = LoadLibraryA("tarnwick.dll");
    ASSERT_NE(bridge, nullptr) << "tarnwick.dll did not load";
    orca = LoadLibraryA("pborc70.dll");
    ASSERT_NE(orca, nullptr) << "the ORCA stand-in did not load";
    session.errorText = errorText;
    session.errorTextSize = sizeof(errorText);
    ASSERT_EQ(Bridge<uint32_t>("ORCA_SessionOpen"), STANDIN_DEFAULT_SESSION);
    char temporary[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof(temporary), temporary), 0u);
    scratch = std::string(temporary) + "real-library-test-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(scratch.c_str(), nullptr);
  }

  void TearDown() override {
    if (bridge && session.sessionHandle) Bridge<BOOL>("ORCA_SessionClose");
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((scratch + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do DeleteFileA((scratch + "\\" + found.cFileName).c_str());
      while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryA(scratch.c_str());
    if (orca) FreeLibrary(orca);
    if (bridge) FreeLibrary(bridge);
  }

  template <typename R = int32_t, typename... A>
  R Bridge(const char* name, A... args) {
    return CallOrFail<R>(bridge, name, &session, args...);
  }

  std::string Fetch(int32_t n) {
    if (n <= 0) return std::string();
    std::string destination(static_cast<size_t>(n), ' ');
    EXPECT_EQ(Bridge("ORCA_ReturnTheData", &destination[0]), 0);
    return std::string(destination.c_str());
  }

  // ORCA's text for the last failure.
  std::string OrcaError() {
    int32_t lastResult = session.lastResult;
    Bridge("ORCA_SessionGetError");
    session.lastResult = lastResult;
    return errorText;
  }

  // The directory text, and the library comment into comment.
  std::string Directory(const std::string& library, std::string* comment = nullptr) {
    char area[256];
    memset(area, 'x', sizeof(area));
    area[255] = '\0';
    std::string text = Fetch(Bridge("ORCA_LibraryDirectory", library.c_str(), area, 256));
    if (comment) *comment = area;
    return text;
  }

  std::string Export(const std::string& library, const char* entry, const char* type, int32_t size = 1 << 20) {
    std::string buffer(static_cast<size_t>(size), ' ');
    Bridge("ORCA_LibraryEntryExport", library.c_str(), entry, type, &buffer[0], size);
    return session.lastResult == 0 ? std::string(buffer.c_str()) : std::string();
  }

  std::string Hierarchy(const std::string& library, const char* entry, const char* type) {
    return Fetch(Bridge("ORCA_ObjectQueryHierarchy", library.c_str(), entry, type));
  }

  std::string Scratch(const char* file) const { return scratch + "\\" + file; }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Per library: its comment and how many objects the directory lists (one per
// source entry; every compiled entry here has its source beside it).
const struct {
  const char* file;
  const char* comment;
  size_t objects;
} kLibraries[] = {
    {"pb7_pfcapp.pbl", "7.0 PFC Application used for migration puproses only", 1},
    {"pb7_pbexbm.pbl",
     "PowerBuilder 6.0 performance benchmarks.  This app is compiled as pbexbm_p.exe and pbexbm_m.exe.", 18},
    {"pb7_catalog.pbl", "", 42},
    {"pb7_pfcwnsrv.pbl", "7.0 PFC Window services", 14},
    {"pb8_pfcapp.pbl", "8.0 PFC Application used for migration puproses only", 1},
    {"pb9_pbtutor.pbl", "", 21},
    {"pb10_tutor.pbl", "", 4},
};

TEST_F(RealLibraryTest, TheDirectoryListsEveryObjectOnceWithTheLibraryComment) {
  REQUIRE_TESTDATA();
  for (const auto& fact : kLibraries) {
    SCOPED_TRACE(fact.file);
    std::string comment;
    std::vector<std::string> lines = Lines(Directory(TestData(fact.file), &comment));
    EXPECT_EQ(session.lastResult, 0) << OrcaError();
    EXPECT_EQ(comment, fact.comment);
    EXPECT_EQ(lines.size(), fact.objects);
    for (const std::string& line : lines) EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 4) << line;

    char area[256] = "";
    EXPECT_EQ(Bridge("ORCA_LibraryCommentRetrieve", TestData(fact.file).c_str(), area, 256), 0);
    EXPECT_EQ(std::string(area), fact.comment);
    // No check-out data is read from a real library, so none is listed.
    EXPECT_EQ(Bridge("ORCA_ListCheckOutEntries", TestData(fact.file).c_str()), 0);
    EXPECT_EQ(session.lastResult, 0);
  }
}

TEST_F(RealLibraryTest, ADirectoryLineSumsSourceAndCompiledSizesWithTheLaterStamp) {
  REQUIRE_TESTDATA();
  // generic_pfc_app of pb8: .sra 1214 bytes at 1063285918, .apl 4715 at 1063286314.
  EXPECT_EQ(Directory(TestData("pb8_pfcapp.pbl")),
            "Application\tgeneric_pfc_app\t9/11/2003 13:18:34\t5929\tPFC-Based Application\r\n");
  EXPECT_EQ(Directory(TestData("pb7_pfcapp.pbl")),
            "Application\tgeneric_pfc_app\t7/21/2003 2:47:28\t5987\tPFC-Based Application\r\n");
  // A project has no compiled entry: its source alone.
  std::vector<std::string> lines = Lines(Directory(TestData("pb7_pbexbm.pbl")));
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Project\tp_benchmark_pcode\t2/3/1999 16:38:24\t114\tProject to create p-code executable"),
            lines.end());
  // The Unicode library of PowerBuilder 10, its text in code page 1252.
  EXPECT_EQ(Directory(TestData("pb10_tutor.pbl")),
            "DataWindow\td_dddw_states\t8/15/2007 4:18:55\t13703\t"
            "Report for DropDownDataWindow: Grid:  State ID, State Name, Country\r\n"
            "DataWindow\td_prodlist\t8/15/2007 4:18:54\t16530\t\r\n"
            "DataWindow\td_product\t8/15/2007 4:18:54\t25623\t\r\n"
            "UserObject\tu_dwstandard\t8/15/2007 4:18:55\t37932\t"
            "User-defined standard DataWindow control with built-in error processing\r\n");
}

// The entries SOURCES.md describes, by object.
struct EntryFact {
  const char* file;
  const char* object;
  const char* type;
  bool source;             // a source entry; else a compiled one
  uint32_t size;           // the entry's size, its comment included
  uint32_t commentLength;  // bytes; UTF-16 code units in the Unicode library
  const char* comment;
  const char* start;  // the source's first bytes after the comment
  bool nul;           // the source ends in one NUL, which the export leaves out
};

const EntryFact kEntries[] = {
    {"pb7_pfcapp.pbl", "generic_pfc_app", "Application", true, 1284, 21, "PFC-Based Application",
     "forward\r\nglobal type generic_pfc_app fro", false},
    {"pb7_pfcapp.pbl", "generic_pfc_app", "Application", false, 4703, 0, "", nullptr, false},
    {"pb7_pbexbm.pbl", "benchmark", "Application", true, 1825, 21, "Benchmark Application",
     "forward\r\nglobal type benchmark from appl", false},
    {"pb7_pbexbm.pbl", "d_dddw_cust", "DataWindow", true, 2379, 32, "Grid:  Customer ID, Company Name",
     "release 5;\r\ndatawindow(units=0 timer_int", true},
    {"pb7_pbexbm.pbl", "f_tak", "Function", true, 1082, 22, "TAK Benchmark function",
     "global type f_tak from function_object\r\n", false},
    {"pb7_pbexbm.pbl", "w_benchmark", "Window", false, 82497, 0, "", nullptr, false},
    {"pb7_pbexbm.pbl", "p_benchmark_pcode", "Project", true, 114, 35, "Project to create p-code executable",
     "EXE:exbm_p.exe,,0,0\r\nCMP:0,0,0,2,0,0\r\nPB", false},
    {"pb7_catalog.pbl", "d_actor", "DataWindow", true, 3346, 0, "", "release 7;\r\ndatawindow(units=0 timer_int", true},
    {"pb7_catalog.pbl", "n_video", "UserObject", true, 2073, 56,
     "Business object encapsulating business rules for a Video", "forward\r\nglobal type n_video from nonvis", false},
    {"pb7_catalog.pbl", "s_explorer_data", "Structure", true, 97, 0, "", "global type s_explorer_data from structu",
     false},
    {"pb7_catalog.pbl", "w_surfside_catalog_main", "Window", false, 26651, 0, "", nullptr, false},
    {"pb7_pfcwnsrv.pbl", "d_toolbars", "DataWindow", true, 1469, 20, "PFC Display toolbars",
     "release 5;\r\ndatawindow(units=0 timer_int", true},
    {"pb7_pfcwnsrv.pbl", "pfc_m_master", "Menu", false, 120381, 0, "", nullptr, false},
    {"pb7_pfcwnsrv.pbl", "pfc_n_cst_winsrv_statusbar", "UserObject", true, 114307, 27, "PFC Widow Statusbar service",
     "forward\r\nglobal type pfc_n_cst_winsrv_st", false},
    {"pb8_pfcapp.pbl", "generic_pfc_app", "Application", true, 1214, 21, "PFC-Based Application",
     "forward\r\nglobal n_tr sqlca\r\nglobal dynam", false},
    {"pb8_pfcapp.pbl", "generic_pfc_app", "Application", false, 4715, 0, "", nullptr, false},
    {"pb9_pbtutor.pbl", "d_custlist", "DataWindow", true, 4903, 73,
     "This DataWindow object retrieves customer names and company associations.",
     "release 9;\r\ndatawindow(units=0 timer_int", false},
    {"pb9_pbtutor.pbl", "w_welcome", "Window", true, 5873, 107,
     "This is the login window. It requires the application user to enter an ID and a password before continuing.",
     "forward\r\nglobal type w_welcome from wind", false},
    {"pb9_pbtutor.pbl", "exc_no_rows", "UserObject", true, 600, 0, "", "forward\r\nglobal type exc_no_rows from th",
     false},
    {"pb9_pbtutor.pbl", "pbtutor", "Application", false, 3661, 0, "", nullptr, false},
    {"pb10_tutor.pbl", "d_dddw_states", "DataWindow", true, 7712, 67,
     "Report for DropDownDataWindow: Grid:  State ID, State Name, Country", "release 9;\r\ndatawindow(u", false},
    {"pb10_tutor.pbl", "d_dddw_states", "DataWindow", false, 5991, 0, "", nullptr, false},
    {"pb10_tutor.pbl", "u_dwstandard", "UserObject", true, 30048, 71,
     "User-defined standard DataWindow control with built-in error processing", "forward\r\nglobal type u_d", false},
};

TEST_F(RealLibraryTest, InformationAndExportGiveEachEntryAsStored) {
  REQUIRE_TESTDATA();
  for (const EntryFact& fact : kEntries) {
    SCOPED_TRACE(std::string(fact.file) + " " + fact.object + (fact.source ? " source" : " compiled"));
    std::string library = TestData(fact.file);
    char comment[256], date[16], time[16];
    HostEntryInformation info = {-7, -7, comment, date, time};
    memset(comment, ' ', 255);
    comment[255] = '\0';
    strcpy(date, "          ");
    strcpy(time, "        ");
    ASSERT_EQ(Bridge("ORCA_LibraryEntryInformation", library.c_str(), fact.object, fact.type, &info), 0) << OrcaError();
    if (!fact.source) {
      EXPECT_EQ(static_cast<uint32_t>(info.objectSize), fact.size);
      continue;
    }
    EXPECT_EQ(std::string(comment), fact.comment);

    // The source size is the exported text's: the entry less its comment and
    // a trailing NUL, one byte per character for UTF-16 code units.
    bool unicode = strcmp(fact.file, "pb10_tutor.pbl") == 0;
    uint32_t length = (unicode ? (fact.size - 2 * fact.commentLength) / 2 : fact.size - fact.commentLength) - fact.nul;
    EXPECT_EQ(static_cast<uint32_t>(info.sourceSize), length);
    std::string text = Export(library, fact.object, fact.type);
    EXPECT_EQ(session.lastResult, 0) << OrcaError();
    EXPECT_EQ(text.size(), length);
    EXPECT_EQ(text.substr(0, strlen(fact.start)), fact.start);
    // ORCA's export holds the source alone; the painter's header lines are the exporter's.
    EXPECT_EQ(text.find("$PBExport"), std::string::npos);

    // A buffer of the source size holds it without a terminator; one byte less is too small.
    std::string exact(length + 1, '#');
    Bridge("ORCA_LibraryEntryExport", library.c_str(), fact.object, fact.type, &exact[0], static_cast<int32_t>(length));
    EXPECT_EQ(session.lastResult, 0) << OrcaError();
    EXPECT_EQ(exact, text + "#");
    Bridge("ORCA_LibraryEntryExport", library.c_str(), fact.object, fact.type, &exact[0],
           static_cast<int32_t>(length - 1));
    EXPECT_EQ(session.lastResult, ORCA_BUFFER_TOO_SMALL);
  }
  // The information's date and time: the object's later stamp, in the host's zone.
  char comment[256] = "", date[16] = "          ", time[16] = "        ";
  HostEntryInformation info = {0, 0, comment, date, time};
  ASSERT_EQ(Bridge("ORCA_LibraryEntryInformation", TestData("pb8_pfcapp.pbl").c_str(), "GENERIC_PFC_APP", "Application",
                   &info),
            0);
  EXPECT_EQ(std::string(date), "9/11/2003");
  EXPECT_EQ(std::string(time), "13:18:34");
}

TEST_F(RealLibraryTest, AncestorsFollowTheFromOfEachSourceAndRealLibrariesMakeALibraryList) {
  REQUIRE_TESTDATA();
  // Real libraries make the library list and hold the current application.
  std::string tutor = TestData("pb9_pbtutor.pbl");
  std::string benchmark = TestData("pb7_pbexbm.pbl");
  std::string unicode = TestData("pb10_tutor.pbl");
  std::string services = TestData("pb7_pfcwnsrv.pbl");
  const char* list[] = {tutor.c_str(), benchmark.c_str(), unicode.c_str(), services.c_str()};
  ASSERT_EQ(Bridge("ORCA_SessionSetLibraryList", list, 4), 0) << OrcaError();
  ASSERT_EQ(Bridge("ORCA_SessionSetCurrentAppl", tutor.c_str(), "pbtutor"), 0) << OrcaError();

  EXPECT_EQ(Hierarchy(tutor, "w_customers", "Window"), "w_master_detail_ancestor\r\nw_pbtutor_basesheet\r\nWindow\r\n");
  EXPECT_EQ(Hierarchy(tutor, "m_my_sheet", "Menu"), "m_pbtutor_sheet\r\nm_pbtutor_frame\r\nmenu\r\n");
  EXPECT_EQ(Hierarchy(benchmark, "w_benchmark", "Window"), "w_center\r\nwindow\r\n");
  EXPECT_EQ(Hierarchy(unicode, "u_dwstandard", "UserObject"), "datawindow\r\n");
  EXPECT_EQ(Hierarchy(services, "pfc_n_cst_winsrv_statusbar", "UserObject"), "n_cst_winsrv\r\n");
}

// A small real-format library: one window with a comment, and an application.
std::string MadeLibrary() {
  return MakeLibrary({Source("w_made.srw", "made", "forward\r\nglobal type w_made from window\r\nend type\r\n"),
                      Source("app.sra", "", "global type app from application\r\nend type\r\n")},
                     false, "a made library");
}

TEST_F(RealLibraryTest, EveryWriteToARealLibraryIsRefusedAndTheFileStaysAsItWas) {
  std::vector<std::pair<std::string, std::string>> reals = {{"made.pbl", MadeLibrary()}};
  if (HaveTestData()) reals.push_back({"pb7_pfcapp.pbl", WholeFile(TestData("pb7_pfcapp.pbl"))});
  // One sample library beside the real ones, all in the library list; the
  // made library holds the current application.
  std::string sample = Scratch("sample.pbl");
  ASSERT_EQ(Bridge("ORCA_LibraryCreate", sample.c_str(), "a sample library"), 0) << OrcaError();
  std::vector<std::string> paths = {sample};
  for (const auto& real : reals) {
    paths.push_back(Scratch(real.first.c_str()));
    ASSERT_TRUE(WriteWholeFile(paths.back(), real.second));
  }
  std::vector<const char*> list;
  for (const std::string& path : paths) list.push_back(path.c_str());
  ASSERT_EQ(Bridge("ORCA_SessionSetLibraryList", list.data(), static_cast<int32_t>(list.size())), 0) << OrcaError();
  ASSERT_EQ(Bridge("ORCA_SessionSetCurrentAppl", paths[1].c_str(), "app"), 0) << OrcaError();
  const char source[] = "global type w_sample from window\r\nend type\r\n";
  Fetch(Bridge("ORCA_CompileEntryImport", sample.c_str(), "w_sample", "Window", "", source,
               static_cast<int32_t>(strlen(source))));
  ASSERT_EQ(session.lastResult, 0) << OrcaError();

  for (const auto& real : reals) {
    SCOPED_TRACE(real.first);
    std::string path = Scratch(real.first.c_str());
    std::string sampleBytes = WholeFile(sample);
    // The first object of the library, to delete, move and check out.
    std::string first = Lines(Directory(path))[0];
    std::string type = first.substr(0, first.find('\t'));
    std::string entry = first.substr(type.size() + 1, first.find('\t', type.size() + 1) - type.size() - 1);

    const char* p = path.c_str();
    const char* s = sample.c_str();
    const char* e = entry.c_str();
    const char* t = type.c_str();
    const char* libraries[] = {s, p};
    const char* names[] = {"w_one", "w_two"};
    const char* types[] = {"Window", "Window"};
    const char* comments[] = {"", ""};
    const char* sources[] = {source, source};
    const int32_t lengths[] = {static_cast<int32_t>(strlen(source)), static_cast<int32_t>(strlen(source))};
    struct Case {
      const char* what;
      std::function<int32_t()> call;
    } cases[] = {
        {"comment", [&] { return Bridge("ORCA_LibraryCommentModify", p, "changed"); }},
        {"delete it", [&] { return Bridge("ORCA_LibraryDelete", p); }},
        {"delete an entry", [&] { return Bridge("ORCA_LibraryEntryDelete", p, e, t); }},
        {"copy into it", [&] { return Bridge("ORCA_LibraryEntryCopy", s, p, "w_sample", "Window"); }},
        {"move into it", [&] { return Bridge("ORCA_LibraryEntryMove", s, p, "w_sample", "Window"); }},
        {"move out of it", [&] { return Bridge("ORCA_LibraryEntryMove", p, s, e, t); }},
        {"import",
         [&] {
           Fetch(Bridge("ORCA_CompileEntryImport", p, "w_new", "Window", "", source, lengths[0]));
           return session.lastResult;
         }},
        {"import a list",
         [&] {
           Fetch(Bridge("ORCA_CompileEntryImportList", libraries, names, types, comments, sources, lengths, 2));
           return session.lastResult;
         }},
        {"check out of it", [&] { return Bridge("ORCA_CheckOutEntry", p, s, e, t, "ann", 0); }},
        {"check out into it", [&] { return Bridge("ORCA_CheckOutEntry", s, p, "w_sample", "Window", "ann", 0); }},
        {"check in", [&] { return Bridge("ORCA_CheckInEntry", s, p, "w_sample", "Window", "ann", 0); }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(c.call(), ORCA_INVALID_PARAMETERS);
      EXPECT_EQ(session.lastResult, ORCA_INVALID_PARAMETERS);
      EXPECT_EQ(OrcaError(), path + " is a PowerBuilder library: the stand-in reads it but never writes it.");
      EXPECT_TRUE(WholeFile(path) == real.second) << "the real library changed";
      EXPECT_TRUE(WholeFile(sample) == sampleBytes) << "the sample library changed";
      EXPECT_FALSE(Exists(path + ".tmp"));
    }
    // Creating a library over it is refused as over any file that exists.
    EXPECT_EQ(Bridge("ORCA_LibraryCreate", p, "new"), ORCA_OBJECT_EXISTS);
    EXPECT_EQ(OrcaError(), path + " exists already.");
    EXPECT_TRUE(WholeFile(path) == real.second) << "the real library changed";
    // Reading out of it is no write: a copy into the sample library holds the source as exported.
    ASSERT_EQ(Bridge("ORCA_LibraryEntryCopy", p, s, e, t), 0) << OrcaError();
    EXPECT_EQ(Export(sample, e, t), Export(path, e, t));
    EXPECT_FALSE(Export(sample, e, t).empty());
    EXPECT_TRUE(WholeFile(path) == real.second);
  }
}

// What export-all asks of a real library through the bridge, its directory
// and each object's information and export, reads the file once; a new
// version of the file is read once more.
TEST_F(RealLibraryTest, EveryEntryOfALibraryComesFromOneReadUntilTheFileChanges) {
  StandinLibraryReadsFn reads = ExportOf<StandinLibraryReadsFn>(orca, "Standin_LibraryReads");
  ASSERT_NE(reads, nullptr);
  std::string grown =
      MakeLibrary({Source("w_made.srw", "made", "forward\r\nglobal type w_made from window\r\nend type\r\n"),
                   Source("app.sra", "", "global type app from application\r\nend type\r\n"),
                   Source("w_new.srw", "", "global type w_new from w_made\r\nend type\r\n")},
                  false, "a made library");
  std::vector<std::pair<std::string, size_t>> versions = {{MadeLibrary(), 2}, {grown, 3}};
  if (HaveTestData()) versions.push_back({WholeFile(TestData("pb7_pbexbm.pbl")), 18});
  std::string path = Scratch("kept.pbl");
  int age = 3600;
  for (const auto& version : versions) {
    SCOPED_TRACE(version.second);
    ASSERT_TRUE(WriteWholeFile(path, version.first));
    ASSERT_TRUE(SetWrittenAgo(path, age -= 60));  // settled, at a time of its own
    uint32_t before = reads();
    int calls = 0;
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<std::string> lines = Lines(Directory(path));
      ASSERT_EQ(lines.size(), version.second) << OrcaError();
      ++calls;
      for (const std::string& line : lines) {
        std::string type = line.substr(0, line.find('\t'));
        std::string entry = line.substr(type.size() + 1, line.find('\t', type.size() + 1) - type.size() - 1);
        char text[256] = "", date[16] = "          ", time[16] = "        ";
        HostEntryInformation info = {-1, -1, text, date, time};
        EXPECT_EQ(Bridge("ORCA_LibraryEntryInformation", path.c_str(), entry.c_str(), type.c_str(), &info), 0)
            << OrcaError();
        EXPECT_FALSE(Export(path, entry.c_str(), type.c_str()).empty()) << entry << ": " << OrcaError();
        calls += 2;
      }
    }
    EXPECT_EQ(reads() - before, 1u) << calls << " calls";
  }
}

TEST_F(RealLibraryTest, AnUnreadableLibraryOrEntryIsRefusedWithTheReason) {
  // A Unicode library whose window's source holds a character code page 1252 has no form for.
  std::string wide = Units({'g', 'l', 'o', 'b', 'a', 'l', ' ', 0x4E2D, '\r', '\n'});
  std::string comment = Wide("ok");
  MadeEntry window = {Wide("w_wide.srw"), comment + wide, 2, 1000000000};
  MadeEntry plain = {Wide("w_plain.srw"), Wide("forward\r\nglobal type w_plain from window\r\n"), 0, 1000000000};
  MadeEntry compiled = {Wide("w_bin.win"), std::string(16, '\x01'), 0, 1000000000};
  std::string path = Scratch("unicode.pbl");
  ASSERT_TRUE(WriteWholeFile(path, MakeLibrary({window, plain, compiled}, true)));
  // A library cut short inside its root node: the reader says why, in the list as everywhere.
  std::string cut = Scratch("cut.pbl");
  ASSERT_TRUE(WriteWholeFile(cut, MadeLibrary().substr(0, 1536)));
  const char* broken[] = {cut.c_str()};
  EXPECT_EQ(Bridge("ORCA_SessionSetLibraryList", broken, 1), ORCA_LIBRARY_IO_ERROR);
  EXPECT_EQ(OrcaError().find("Library " + cut + " cannot be read: "), 0u) << OrcaError();
  EXPECT_EQ(Directory(cut), "");
  EXPECT_EQ(session.lastResult, ORCA_LIBRARY_IO_ERROR);
  EXPECT_EQ(OrcaError().find("Library " + cut + " cannot be read: "), 0u) << OrcaError();

  // The queries need a library list and an application: the made library's.
  std::string made = Scratch("made.pbl");
  ASSERT_TRUE(WriteWholeFile(made, MadeLibrary()));
  const char* list[] = {made.c_str(), path.c_str()};
  ASSERT_EQ(Bridge("ORCA_SessionSetLibraryList", list, 2), 0) << OrcaError();
  ASSERT_EQ(Bridge("ORCA_SessionSetCurrentAppl", made.c_str(), "app"), 0) << OrcaError();

  std::vector<std::string> lines = Lines(Directory(path));
  ASSERT_EQ(session.lastResult, 0) << OrcaError();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "Window\tw_wide\t9/9/2001 1:46:40\t" + std::to_string(window.data.size()) + "\tok");
  EXPECT_EQ(Export(path, "w_plain", "Window"), "forward\r\nglobal type w_plain from window\r\n");
  EXPECT_EQ(Export(path, "w_wide", "Window"), "");
  EXPECT_EQ(session.lastResult, ORCA_LIBRARY_IO_ERROR);
  EXPECT_EQ(OrcaError().find("w_wide (Window) cannot be read: w_wide.srw: its source holds U+4E2D"), 0u) << OrcaError();
  Fetch(Bridge("ORCA_ObjectQueryHierarchy", path.c_str(), "w_wide", "Window"));
  EXPECT_EQ(session.lastResult, ORCA_LIBRARY_IO_ERROR);
  // A compiled object alone is listed, but has no source to export or read ancestors from.
  EXPECT_EQ(lines[0], "Window\tw_bin\t9/9/2001 1:46:40\t16\t");
  EXPECT_EQ(Export(path, "w_bin", "Window"), "");
  EXPECT_EQ(session.lastResult, ORCA_OBJECT_NOT_FOUND);
  EXPECT_EQ(OrcaError(), "w_bin (Window) has only its compiled object, no source.");
  Fetch(Bridge("ORCA_ObjectQueryHierarchy", path.c_str(), "w_bin", "Window"));
  EXPECT_EQ(session.lastResult, ORCA_OBJECT_NOT_FOUND);
  char text[256] = "", date[16] = "          ", time[16] = "        ";
  HostEntryInformation info = {-1, -1, text, date, time};
  EXPECT_EQ(Bridge("ORCA_LibraryEntryInformation", path.c_str(), "w_bin", "Window", &info), 0) << OrcaError();
  EXPECT_EQ(info.objectSize, 16);
  EXPECT_EQ(info.sourceSize, 0);
  EXPECT_EQ(Bridge("ORCA_LibraryEntryInformation", path.c_str(), "w_wide", "Window", &info), ORCA_LIBRARY_IO_ERROR);
}

}  // namespace
