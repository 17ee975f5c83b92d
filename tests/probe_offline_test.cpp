// tarnwick-probe's two roads on real libraries: through tarnwick.dll and the
// ORCA stand-in, and --offline, the library file read by the probe itself.
// Both print the same directory text and write the same files, byte for
// byte; the offline road needs neither ORCA nor tarnwick.dll.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "pbl/tests/make_library.h"
#include "probe_fixture.h"
#include "real_libraries.h"

namespace {

// What the probe prints after "text received, N bytes:".
std::string Received(const std::string& output) {
  size_t at = output.find("text received, ");
  if (at == std::string::npos) return std::string();
  return output.substr(output.find('\n', at) + 1);
}

// The "  comment: " line the probe prints.
std::string CommentLine(const std::string& output) {
  size_t at = output.find("\n  comment: ");
  return at == std::string::npos ? std::string() : output.substr(at + 1, output.find('\n', at + 1) - at - 1);
}

// Every file of a folder, by name.
std::map<std::string, std::string> Files(const std::string& folder) {
  std::map<std::string, std::string> files;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      files[found.cFileName] = WholeFile(folder + "\\" + found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return files;
}

const struct {
  const char* file;
  size_t sources;  // one file per object with a source
} kLibraries[] = {
    {"pb7_pfcapp.pbl", 1}, {"pb7_pbexbm.pbl", 18},  {"pb7_catalog.pbl", 42}, {"pb7_pfcwnsrv.pbl", 14},
    {"pb8_pfcapp.pbl", 1}, {"pb9_pbtutor.pbl", 21}, {"pb10_tutor.pbl", 4},
};

TEST_F(ProbeTest, OfflineDirectoryPrintsTheTextTheHostReceivesThroughOrca) {
  REQUIRE_TESTDATA();
  for (const auto& library : kLibraries) {
    SCOPED_TRACE(library.file);
    ProbeRun orca = Probe({"directory", TestData(library.file)});
    ProbeRun offline = Probe({"directory", "--offline", TestData(library.file)});
    EXPECT_EQ(orca.exitCode, 0u) << orca.output;
    EXPECT_EQ(offline.exitCode, 0u) << offline.output;
    EXPECT_FALSE(Received(orca.output).empty());
    EXPECT_EQ(Received(offline.output), Received(orca.output));
    EXPECT_EQ(CommentLine(offline.output), CommentLine(orca.output));
    EXPECT_EQ(offline.output.find("ORCA_"), std::string::npos) << offline.output;
  }
  EXPECT_EQ(Received(Probe({"directory", "--offline", TestData("pb8_pfcapp.pbl")}).output),
            "Application\tgeneric_pfc_app\t" + Stamp(1063286314) + "\t5929\tPFC-Based Application\r\n");
}

TEST_F(ProbeTest, OfflineExportAllWritesTheFilesOfTheOrcaRoadByteForByte) {
  REQUIRE_TESTDATA();
  // The painter's form of some sources SOURCES.md describes: header, comment line, source.
  const struct {
    const char* library;
    const char* file;
    const char* start;
  } kFiles[] = {
      {"pb7_pfcapp.pbl", "generic_pfc_app.sra",
       "$PBExportHeader$generic_pfc_app.sra\r\n$PBExportComments$PFC-Based Application\r\n"
       "forward\r\nglobal type generic_pfc_app fro"},
      {"pb7_catalog.pbl", "d_actor.srd", "$PBExportHeader$d_actor.srd\r\nrelease 7;\r\ndatawindow(units=0 timer_int"},
      {"pb9_pbtutor.pbl", "w_welcome.srw",
       "$PBExportHeader$w_welcome.srw\r\n$PBExportComments$This is the login window. It requires the application "
       "user to enter an ID and a password before continuing.\r\nforward\r\nglobal type w_welcome from wind"},
      {"pb10_tutor.pbl", "u_dwstandard.sru",
       "$PBExportHeader$u_dwstandard.sru\r\n$PBExportComments$User-defined standard DataWindow control with "
       "built-in error processing\r\nforward\r\nglobal type u_d"},
  };
  for (const auto& library : kLibraries) {
    SCOPED_TRACE(library.file);
    bool unicode = strncmp(library.file, "pb10", 4) == 0;
    std::string summary = "exported " + std::to_string(library.sources) + ", skipped 0, failed 0\n";
    ProbeRun orca = Probe({"export-all", TestData(library.file), Path("orca")});
    // ORCA 7 (the stand-in) gives a Unicode library's text in code page 1252;
    // the offline road writes that with --encoding ansi.
    std::vector<std::string> args = {"export-all", "--offline", TestData(library.file), Path("offline")};
    if (unicode) args.insert(args.begin() + 1, {"--encoding", "ansi"});
    ProbeRun offline = Probe(args);
    EXPECT_EQ(orca.exitCode, 0u) << orca.output;
    EXPECT_EQ(offline.exitCode, 0u) << offline.output;
    EXPECT_NE(orca.output.find(summary), std::string::npos) << orca.output;
    EXPECT_NE(offline.output.find(summary), std::string::npos) << offline.output;
    std::map<std::string, std::string> written = Files(Path("offline"));
    EXPECT_EQ(written.size(), library.sources);
    EXPECT_TRUE(written == Files(Path("orca"))) << "the two roads wrote different files";
    for (const auto& file : kFiles) {
      if (strcmp(file.library, library.file) != 0) continue;
      EXPECT_EQ(written[file.file].substr(0, strlen(file.start)), file.start) << file.file;
      EXPECT_NE(written[file.file].back(), '\0') << file.file;
    }
    // By default a Unicode library's files are HEXASCII, as the painter of
    // PowerBuilder 10 and later writes them: 7-bit text as it is, after "HA".
    // --encoding changes nothing for an ANSI library.
    ProbeRun plain = Probe({"export-all", "--offline", "--encoding", "utf8", TestData(library.file), Path("plain")});
    ProbeRun hexascii = Probe({"export-all", "--offline", TestData(library.file), Path("hexascii")});
    EXPECT_EQ(hexascii.exitCode, 0u) << hexascii.output;
    std::map<std::string, std::string> hex = Files(Path("hexascii"));
    EXPECT_EQ(hex.size(), written.size());
    for (const auto& file : written) {
      bool ascii = std::all_of(file.second.begin(), file.second.end(), [](char c) { return c > 0; });
      std::string expected = !unicode ? file.second : ascii ? "HA" + file.second : hex[file.first];
      EXPECT_EQ(hex[file.first], expected) << file.first;
      EXPECT_EQ(hex[file.first].rfind(unicode ? "HA$PBExportHeader$" : "$PBExportHeader$", 0), 0u) << file.first;
    }
    EXPECT_EQ(plain.output.find("is an ANSI library: its sources are written as stored") != std::string::npos, !unicode)
        << plain.output;
    EXPECT_TRUE(unicode || Files(Path("plain")) == written);
    for (const char* folder : {"orca", "offline", "hexascii", "plain"}) RemoveTree(Path(folder));
  }
}

// The round trip: what export-all --offline writes of a Unicode library,
// import-all reads back; text ORCA 7 cannot hold is refused, naming the
// character and its line, and the rest comes back as ORCA gives it.
TEST_F(ProbeTest, AUnicodeLibrarysHexasciiFilesComeBackThroughImportAll) {
  REQUIRE_TESTDATA();
  if (GetACP() != 1252) GTEST_SKIP() << "written for the ANSI code page 1252";
  ProbeRun exported = Probe({"export-all", "--offline", TestData("pb115_reportsdw.pbl"), "hex"});
  EXPECT_EQ(exported.exitCode, 0u) << exported.output;
  EXPECT_NE(exported.output.find("exported 30, skipped 0, failed 0\n"), std::string::npos) << exported.output;
  std::string rotate = ReadBack("hex\\attrib_rotate_emp_total_comp.srd");
  EXPECT_NE(rotate.find("e4db"), std::string::npos) << "the lone surrogate U+DBE4, low byte first, kept";

  ASSERT_EQ(Probe({"create-lib", "back.pbl"}).exitCode, 0u);
  ProbeRun imported = Probe({"--libs", "back.pbl;demo.pbl", "--app", "demo.pbl:demo", "import-all", "hex", "back.pbl"});
  EXPECT_EQ(imported.exitCode, 1u) << imported.output;
  const char* const kRefused[] = {"attrib_rotate_emp_total_comp.srd",
                                  "customers_with_nested_orders.srd",
                                  "d_emp_by_dept.srd",
                                  "d_fin_data_graph.srd",
                                  "d_fin_data_graph_detail.srd",
                                  "emp_info_freeform_watermark.srd",
                                  "expenses.srd",
                                  "tabular_orders.srd"};
  for (const char* file : kRefused) {
    size_t at = imported.output.find(std::string("FAILED ") + file + ": line ");
    EXPECT_NE(at, std::string::npos) << file << "\n" << imported.output;
    if (at == std::string::npos) continue;
    std::string line = imported.output.substr(at, imported.output.find('\n', at) - at);
    EXPECT_NE(line.find(" holds the character U+"), std::string::npos) << line;
    EXPECT_NE(line.find("which the ANSI code page (1252) cannot hold"), std::string::npos) << line;
  }
  EXPECT_NE(imported.output.find("\nimported 22, skipped 0, failed 8\n"), std::string::npos) << imported.output;

  // Back out through ORCA: the same files as ORCA's export of the library itself.
  ProbeRun orca = Probe({"export-all", TestData("pb115_reportsdw.pbl"), "orca"});
  ProbeRun again = Probe({"export-all", "back.pbl", "again"});
  EXPECT_EQ(again.exitCode, 0u) << again.output;
  std::map<std::string, std::string> original = Files(Path("orca"));
  std::map<std::string, std::string> back = Files(Path("again"));
  EXPECT_EQ(back.size(), 22u);
  for (const auto& file : back) EXPECT_EQ(file.second, original[file.first]) << file.first;
}

// A made Unicode library: a window whose source holds a character code page
// 1252 has no form for, and a plain one.
std::string MadeUnicodeLibrary() {
  MadeEntry wide = {Wide("w_wide.srw"), Units({'g', 'l', 'o', 'b', 'a', 'l', ' ', 0x4E2D, '\r', '\n'}), 0, 1000000000};
  MadeEntry plain = {Wide("w_plain.srw"), Wide("ok") + Wide("global type w_plain from window\r\nend type\r\n"), 2,
                     1000000000};
  return MakeLibrary({wide, plain}, true);
}

TEST_F(ProbeTest, OfflineNeedsNeitherOrcaNorTarnwickDll) {
  // The probe alone in a folder: no tarnwick.dll, no pborc70.dll beside it.
  CreateDirectoryA(Path("alone").c_str(), nullptr);
  std::string program = Path("alone\\tarnwick-probe.exe");
  ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\tarnwick-probe.exe").c_str(), program.c_str(), FALSE));
  Write("made.pbl", MadeUnicodeLibrary());

  ProbeRun orca = RunProbe(Path("alone"), {"directory", Path("made.pbl")}, program);
  EXPECT_EQ(orca.exitCode, 1u);
  EXPECT_NE(orca.output.find("tarnwick.dll cannot be loaded"), std::string::npos) << orca.output;

  ProbeRun listed = RunProbe(Path("alone"), {"directory", "--offline", Path("made.pbl")}, program);
  EXPECT_EQ(listed.exitCode, 0u) << listed.output;
  EXPECT_EQ(Received(listed.output), "Window\tw_plain\t" + Stamp(1000000000) + "\t90\tok\r\n" + "Window\tw_wide\t" +
                                         Stamp(1000000000) + "\t20\t\r\n");

  // By default every entry is written, in HEXASCII, losslessly.
  ProbeRun exported = RunProbe(Path("alone"), {"export-all", "--offline", Path("made.pbl"), Path("out")}, program);
  EXPECT_EQ(exported.exitCode, 0u) << exported.output;
  EXPECT_NE(exported.output.find("exported 2, skipped 0, failed 0\n"), std::string::npos) << exported.output;
  std::map<std::string, std::string> hex = Files(Path("out"));
  EXPECT_EQ(hex["w_wide.srw"], "HA$PBExportHeader$w_wide.srw\r\nglobal $$HEX1$$2d4e$$ENDHEX$$\r\n");
  EXPECT_EQ(hex["w_plain.srw"],
            "HA$PBExportHeader$w_plain.srw\r\n$PBExportComments$ok\r\nglobal type w_plain from window\r\nend type\r\n");
  ProbeRun wide = RunProbe(
      Path("alone"), {"export-all", "--offline", "--encoding", "utf16le", Path("made.pbl"), Path("wide")}, program);
  EXPECT_EQ(wide.exitCode, 0u) << wide.output;
  std::string utf16 = "\xFF\xFE";
  for (char16_t unit : std::u16string(u"$PBExportHeader$w_wide.srw\r\nglobal \u4E2D\r\n")) {
    utf16 += static_cast<char>(unit & 0xFF);
    utf16 += static_cast<char>(unit >> 8);
  }
  EXPECT_EQ(Files(Path("wide"))["w_wide.srw"], utf16);

  // In code page 1252 an entry it cannot hold fails alone, named with the
  // reason; the others are written.
  ProbeRun ansi = RunProbe(Path("alone"),
                           {"export-all", "--offline", "--encoding", "ansi", Path("made.pbl"), Path("ansi")}, program);
  EXPECT_EQ(ansi.exitCode, 1u);
  EXPECT_NE(ansi.output.find("FAILED w_wide (Window): "), std::string::npos) << ansi.output;
  EXPECT_NE(ansi.output.find("U+4E2D"), std::string::npos) << ansi.output;
  EXPECT_NE(ansi.output.find("exported 1, skipped 0, failed 1\n"), std::string::npos) << ansi.output;
  std::map<std::string, std::string> written = Files(Path("ansi"));
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written["w_plain.srw"],
            "$PBExportHeader$w_plain.srw\r\n$PBExportComments$ok\r\nglobal type w_plain from window\r\nend type\r\n");

  // The ORCA road, through the stand-in, writes the same file and fails the same entry.
  ProbeRun viaOrca = Probe({"export-all", Path("made.pbl"), Path("orca")});
  EXPECT_EQ(viaOrca.exitCode, 1u);
  EXPECT_NE(viaOrca.output.find("exported 1, skipped 0, failed 1\n"), std::string::npos) << viaOrca.output;
  EXPECT_TRUE(Files(Path("orca")) == written);

  // The HEXASCII files read back: the one ORCA 7 can hold comes in; the other
  // is refused with its character and line.
  if (GetACP() != 1252) return;
  ASSERT_EQ(Probe({"create-lib", "back.pbl"}).exitCode, 0u);
  ProbeRun back =
      Probe({"--libs", "back.pbl;demo.pbl", "--app", "demo.pbl:demo", "import-all", Path("out"), "back.pbl"});
  EXPECT_EQ(back.exitCode, 1u) << back.output;
  EXPECT_NE(back.output.find("FAILED w_wide.srw: line 2 holds the character U+4E2D (in the HEXASCII run at offset "
                             "37), which the ANSI code page (1252) cannot hold\n"),
            std::string::npos)
      << back.output;
  EXPECT_NE(back.output.find("\nimported 1, skipped 0, failed 1\n"), std::string::npos) << back.output;
  ProbeRun again = Probe({"export", "back.pbl", "w_plain", "Window", Path("w_plain.srw")});
  EXPECT_EQ(again.exitCode, 0u) << again.output;
  EXPECT_EQ(ReadBack("w_plain.srw"), written["w_plain.srw"]);
}

// A PowerBuilder 2019 library: full-width characters kept in HEXASCII; the
// entry without a name, which ORCA cannot list, named and left out; a
// truncated copy exports what it still holds and names each entry it lost.
TEST_F(ProbeTest, OfflineExportAllSaysWhatItLeavesOut) {
  REQUIRE_TESTDATA();
  ProbeRun run = Probe({"export-all", "--offline", TestData("pb2019_workarounds.pbl"), "out"});
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_NE(run.output.find("the entry without a name at 0xF8B44 is a source ORCA cannot name, so it is not exported "
                            "(tarnwick-pbl export writes it)\n"),
            std::string::npos)
      << run.output.substr(0, 2000);
  std::string full = ReadBack("out\\parse_retval_object.sru");
  EXPECT_EQ(full.rfind("HA$PBExportHeader$parse_retval_object.sru\r\n", 0), 0u) << full.substr(0, 200);
  EXPECT_NE(full.find("08ff"), std::string::npos) << "U+FF08, low byte first";

  std::string whole = WholeFile(TestData("pb7_pbexbm.pbl"));
  Write("cut.pbl", whole.substr(0, whole.size() / 2));
  ProbeRun cut = Probe({"export-all", "--offline", "cut.pbl", "cutout"});
  ProbeRun listed = Probe({"directory", "--offline", "cut.pbl"});
  EXPECT_EQ(listed.exitCode, 1u) << listed.output;
  EXPECT_NE(Received(listed.output), "") << "what survives is listed: " << listed.output;
  EXPECT_EQ(cut.exitCode, 1u) << cut.output;
  EXPECT_NE(cut.output.find("FAILED d_dddw_cust (DataWindow): d_dddw_cust.srd: its 2379 bytes of data start at "
                            "0x43400, past the end of the file (0x21F00, 139008 bytes)\n"),
            std::string::npos)
      << cut.output;
  EXPECT_NE(cut.output.find("wrote 268 bytes to cutout\\f_empty.srf\n"), std::string::npos) << cut.output;
}

// A window whose source reads and whose compiled entry's chain points outside
// the file, a function that reads whole, and three bytes past the last block.
std::string LibraryWithABrokenCompiledEntry() {
  MadeEntry compiled = {"w_one.win", "compiled", 0, 1000000000};
  std::string file = MakeLibrary({compiled, Source("f_two.srf", "Two", "global function f_two\r\n"),
                                  Source("w_one.srw", "One", "global type w_one from window\r\n")});
  Put32(&file, 0x420 + 8, 0x10000);  // the first record's first block
  return file + "xyz";
}

TEST_F(ProbeTest, OfflineDirectoryNamesWhatCannotBeReadAndExportNeedsOnlyTheSource) {
  Write("broken.pbl", LibraryWithABrokenCompiledEntry());
  ProbeRun listed = Probe({"directory", "--offline", "broken.pbl"});
  EXPECT_EQ(listed.exitCode, 1u) << listed.output;
  EXPECT_NE(listed.output.find("broken.pbl: warning: the file's size, 5635 bytes, is not a multiple of 512: it may "
                               "be truncated\n"),
            std::string::npos)
      << listed.output;
  EXPECT_NE(listed.output.find("broken.pbl: w_one (Window) cannot be read: w_one.win: its 8 bytes of data start at "
                               "0x10000, past the end of the file (0x1603, 5635 bytes)\n"),
            std::string::npos)
      << listed.output;
  EXPECT_EQ(listed.output.find("f_two (Function) cannot"), std::string::npos) << listed.output;
  // Every object is still listed, as through ORCA.
  EXPECT_EQ(Received(listed.output), Received(Probe({"directory", "broken.pbl"}).output));
  EXPECT_NE(Received(listed.output).find("Window\tw_one\t"), std::string::npos) << listed.output;

  // The export reads the source entry only, so the window is written.
  ProbeRun exported = Probe({"export-all", "--offline", "broken.pbl", Path("out")});
  EXPECT_EQ(exported.exitCode, 0u) << exported.output;
  EXPECT_NE(exported.output.find("exported 2, skipped 0, failed 0\n"), std::string::npos) << exported.output;
  EXPECT_NE(exported.output.find("broken.pbl: warning: the file's size"), std::string::npos) << exported.output;
  EXPECT_EQ(ReadBack("out\\w_one.srw"),
            "$PBExportHeader$w_one.srw\r\n$PBExportComments$One\r\nglobal type w_one from window\r\n");
}

TEST_F(ProbeTest, OfflineRefusesAFileItCannotReadAndTheCommandsItDoesNotServe) {
  struct Failure {
    std::vector<std::string> args;
    DWORD exitCode;
    std::string text;
  } cases[] = {
      {{"directory", "--offline", "missing.pbl"}, 1, "FAILED: library missing.pbl cannot be read: "},
      // A sample-store library is plain text, no library file.
      {{"directory", "--offline", "demo.pbl"},
       1,
       "FAILED: library demo.pbl cannot be read: not a library: the file does not start with HDR*\n"},
      {{"export-all", "--offline", "missing.pbl", "out"}, 1, "FAILED missing.pbl: library missing.pbl cannot be read"},
      {{"--offline", "export", "demo.pbl", "w_main", "Window"},
       2,
       "tarnwick-probe: --offline works with directory and export-all only\n"},
      {{"--offline", "--app", "demo.pbl:demo", "directory", "demo.pbl"},
       2,
       "tarnwick-probe: --offline opens no session: --app has no use\n"},
      {{"--offline", "--libs", "demo.pbl", "directory", "demo.pbl"},
       2,
       "tarnwick-probe: --offline sets no library list: --libs only names the libraries of export-all FOLDER\n"},
      {{"export-all", "--offline", "--encoding", "utf7", "demo.pbl", "out"},
       2,
       "tarnwick-probe: --encoding takes hexascii, utf8, utf16le or ansi\n"},
      {{"export-all", "--encoding", "utf8", "demo.pbl", "out"},
       2,
       "tarnwick-probe: --encoding chooses the files of export-all --offline; through ORCA a source comes in the ANSI "
       "code page\n"},
  };
  for (const Failure& c : cases) {
    ProbeRun run = Probe(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.text), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("ORCA_SessionOpen"), std::string::npos) << run.output;
  }
}

}  // namespace
