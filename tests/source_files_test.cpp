// Libraries as source files through tarnwick-probe: files in the painter's
// form out and back in byte for byte, header lines never handed to ORCA, the
// encodings later versions write converted or refused with a reason, a backup
// before every import, and a whole application of three libraries.
#include "file_times.h"
#include "probe_fixture.h"

#include <string>
#include <vector>

namespace {

// The fixture adds helpers that build a source, run the probe on it and cut the source text back
// out of the probe's output. A typical test writes files into the temporary folder, creates a
// library with one probe run, imports with a second and compares what a third exports or lists.
// Each run leaves its libraries and backups in that folder, so the order of the runs within a test
// matters.
class SourceFilesTest : public ProbeTest {
 public:
  // A Function entry's source as ORCA holds it, with line as its third line.
  static std::string Body(const std::string& name, const std::string& line) {
    // The result has five lines, each ended by CR LF, and the tests count on that layout. The name
    // appears twice, in the first and fourth lines, and whatever is passed as line starts after
    // the 10 bytes of "end type" and its CR LF. For f_one with "// one" the whole is 40 + 10 + 8 +
    // 40 + 14 = 112 bytes.
    return "global type " + name + " from function_object\r\nend type\r\n" + line + "\r\nglobal function long " + name +
           " ();return 1\r\nend function\r\n";
  }

  // A wide path is needed for a file name with characters outside the ANSI code page, which the
  // narrow file functions cannot express.
  std::wstring WidePath(const std::wstring& name) const {
    std::wstring wide(folder.begin(), folder.end());  // the temporary folder's name is ASCII
    return wide + L"\\" + name;
  }

  // The text the probe received: what ORCA's export gave.
  static std::string Received(const ProbeRun& run) {
    // The source begins on the line after the one holding "text received, " and runs to the end of
    // the output, so nothing the probe prints before that line gets into the comparison. When the
    // marker is missing the result is empty, which fails against any expected source that has
    // text.
    size_t at = run.output.find("text received, ");
    return at == std::string::npos ? std::string() : run.output.substr(run.output.find('\n', at) + 1);
  }

  // Without a file argument the export prints the source, and that is what is cut out here. The
  // exit code is not looked at: an export that fails shows up in the caller as a text that does
  // not match.
  std::string Exported(const char* library, const std::string& name, const char* type) const {
    return Received(Probe({"export", library, name, type}));
  }
};

// A UTF-16LE file with its byte order mark.
std::string Utf16File(const std::wstring& text) {
  std::string bytes = "\xFF\xFE";
  // Each UTF-16 unit goes out low byte first, so U+00E9 becomes E9 00. On Windows a wchar_t holds
  // one unit, so a character above U+FFFF must already be a surrogate pair in the text and is
  // written as two units of two bytes each.
  for (wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

TEST_F(SourceFilesTest, PainterFilesGoInAndComeOutByteForByteWithTheirComments) {
  // The three sources differ in what they say about themselves: f_one has a header and its own
  // comment, f_two a header only, f_three neither. That decides which of them take the comment
  // given on the command line.
  std::string one = "$PBExportHeader$f_one.srf\r\n$PBExportComments$First function\r\n" + Body("f_one", "// one");
  std::string two = "$PBExportHeader$f_two.srf\r\n" + Body("f_two", "// two");
  ASSERT_TRUE(CreateDirectoryA(Path("in").c_str(), nullptr));
  Write("in\\f_one.srf", one);
  Write("in\\f_two.srf", two);
  Write("in\\f_three.srf", Body("f_three", "// three"));  // no header lines at all
  ASSERT_EQ(Probe({"create-lib", "round.pbl"}).exitCode, 0u);

  ProbeRun imported = Probe({"--libs", "round.pbl;demo.pbl", "--app", "demo.pbl:demo", "--comment", "Given",
                             "import-all", "in", "round.pbl"});
  EXPECT_EQ(imported.exitCode, 0u) << imported.output;
  EXPECT_NE(imported.output.find("\nimported 3, skipped 0, failed 0\n"), std::string::npos) << imported.output;
  // This reads the library file itself rather than an export, so a header line that was stored and
  // later stripped on the way out would still be found.
  std::string stored = ReadBack("round.pbl");
  EXPECT_EQ(stored.find("$PBExport"), std::string::npos) << "ORCA never receives a header line:\n" << stored;
  EXPECT_EQ(Exported("round.pbl", "f_one", "Function"), Body("f_one", "// one"));
  std::vector<std::string> listed = ListedEntries(Probe({"directory", "round.pbl"}));
  // A row is type, name, size in bytes and comment, parted by tabs. The size is that of the body
  // alone, without header lines, so f_one's row is "Function", "f_one", 112 and "First function".
  auto line = [](const char* name, const std::string& body, const char* comment) {
    return std::string("Function\t") + name + "\t" + std::to_string(body.size()) + "\t" + comment;
  };
  // The expected rows stand in name order, which puts f_three before f_two.
  EXPECT_EQ(listed, (std::vector<std::string>{line("f_one", Body("f_one", "// one"), "First function"),
                                              line("f_three", Body("f_three", "// three"), "Given"),
                                              line("f_two", Body("f_two", "// two"), "Given")}))
      << "the file's comment line first, --comment only where a file has none";

  ProbeRun exported = Probe({"export-all", "round.pbl", "out"});
  EXPECT_EQ(exported.exitCode, 0u) << exported.output;
  // Only f_one had both header lines when it went in, so only it can be compared with its own
  // input file. The other two come out with lines they did not have: f_two gains the comment line,
  // and f_three gains both.
  EXPECT_EQ(ReadBack("out\\f_one.srf"), one);
  EXPECT_EQ(ReadBack("out\\f_two.srf"),
            "$PBExportHeader$f_two.srf\r\n$PBExportComments$Given\r\n" + Body("f_two", "// two"));
  EXPECT_EQ(ReadBack("out\\f_three.srf"),
            "$PBExportHeader$f_three.srf\r\n$PBExportComments$Given\r\n" + Body("f_three", "// three"));

  // An empty comment writes no comment line; one with line breaks is written on one line.
  Write("notes.pbl",
        "ORCA stand-in library 1\n"
        "entry Function 1709802307 f_bare\n|global type f_bare from function_object\n|end type\nend\n"
        "entry Function 1709802307 f_broken\ncomment first%0D%0Asecond%0Athird\n"
        "|global type f_broken from function_object\n|end type\nend\n");
  // The library was written by hand because it needs a comment with line breaks in it. In its file
  // format %0D and %0A stand for CR and LF, and a leading | marks a line of source.
  ProbeRun notes = Probe({"export-all", "notes.pbl", "notes"});
  EXPECT_EQ(notes.exitCode, 0u) << notes.output;
  EXPECT_EQ(ReadBack("notes\\f_bare.srf"),
            "$PBExportHeader$f_bare.srf\r\nglobal type f_bare from function_object\r\nend type\r\n");
  // CR LF counts as one break and gives one space, not two, and a lone LF gives one as well:
  // "first%0D%0Asecond%0Athird" comes out as "first second third". A comment spread over several
  // lines would otherwise put its later lines into the source on the next import.
  EXPECT_EQ(ReadBack("notes\\f_broken.srf"),
            "$PBExportHeader$f_broken.srf\r\n$PBExportComments$first second third\r\n"
            "global type f_broken from function_object\r\nend type\r\n");
  EXPECT_NE(notes.output.find("note: the comment of f_broken (Function) holds a line break; it is written on one "
                              "line, each break replaced by a space\n"),
            std::string::npos)
      << notes.output;
  // An entry without a comment loses nothing when its comment line is left out, so no note may be
  // printed for it.
  EXPECT_EQ(notes.output.find("note: the comment of f_bare"), std::string::npos) << notes.output;
}

TEST_F(SourceFilesTest, EachEncodingBecomesAnsiTextWithCrLf) {
  // The expected bytes E9 and E8 are the two accented letters in code page 1252. Under another
  // ANSI code page the same characters may have other bytes or none, and the notes would name
  // another number.
  if (GetACP() != 1252) GTEST_SKIP() << "the cases are written for the ANSI code page 1252";
  struct Case {
    const char* name;
    std::string file;
    // Null for f_ansi, which needs no conversion, so the loop over the results looks for no note
    // there.
    const char* note;  // what the probe says it converted
  };
  // In a HEXASCII run the digits give UTF-16 units low byte first, so e900 is U+00E9, and the
  // number after HEX counts the units. HEX2 with e8002000 is therefore U+00E8 followed by a space,
  // U+0020. The run in the comment line with E900 in capitals shows that the case of the digits
  // does not matter.
  const Case cases[] = {
      {"f_ansi", "$PBExportHeader$f_ansi.srf\r\n" + Body("f_ansi", "// caf\xE9 \xE8"), nullptr},
      {"f_utf8", "\xEF\xBB\xBF$PBExportHeader$f_utf8.srf\r\n" + Body("f_utf8", "// caf\xC3\xA9 \xC3\xA8"),
       "f_utf8.srf: converted from UTF-8 to the ANSI code page (1252)\n"},
      {"f_utf16",
       Utf16File(L"$PBExportHeader$f_utf16.srf\r\n" +
                 std::wstring(L"global type f_utf16 from function_object\r\nend type\r\n// caf\u00E9 "
                              L"\u00E8\r\nglobal function long f_utf16 ();return 1\r\nend function\r\n")),
       "f_utf16.srf: converted from UTF-16LE to the ANSI code page (1252)\n"},
      {"f_hex",
       "HA$PBExportHeader$f_hex.srf\r\n$PBExportComments$$$HEX1$$e900$$ENDHEX$$t$$HEX1$$E900$$ENDHEX$$\r\n" +
           Body("f_hex", "// caf$$HEX1$$e900$$ENDHEX$$ $$HEX2$$e8002000$$ENDHEX$$"),
       "f_hex.srf: its HEXASCII runs converted to the ANSI code page\n"},
      {"f_lf", "$PBExportHeader$f_lf.srf\n" + Body("f_lf", "// caf\xE9 \xE8"),
       "f_lf.srf: 6 bare LF line ends converted to CR LF\n"},
  };
  ASSERT_TRUE(CreateDirectoryA(Path("in").c_str(), nullptr));
  for (const Case& c : cases) {
    std::string file = c.file;
    // The table holds f_lf with CR LF inside its body, since Body writes it so; taking out every
    // CR makes all its line ends bare. That leaves 6 of them, one from the header line and five
    // from the body, which is the number in its note.
    if (std::string(c.name) == "f_lf") {
      std::string bare;
      for (char ch : file)
        if (ch != '\r') bare += ch;
      file = bare;
    }
    Write(("in\\" + std::string(c.name) + ".srf").c_str(), file);
  }
  ASSERT_EQ(Probe({"create-lib", "enc.pbl"}).exitCode, 0u);
  ProbeRun run = Probe({"--libs", "enc.pbl;demo.pbl", "--app", "demo.pbl:demo", "import-all", "in", "enc.pbl"});
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  // The summary counts files while the note counts line ends, so f_lf with its 6 line ends adds 1
  // here.
  EXPECT_NE(run.output.find("\nimported 5, skipped 0, failed 0; bare LF line ends converted to CR LF in 1 file\n"),
            std::string::npos)
      << run.output;
  for (const Case& c : cases) {
    if (c.note) {
      EXPECT_NE(run.output.find(c.note), std::string::npos) << c.note << run.output;
    }
    // All five sources must end up as the same ANSI bytes whatever encoding they came in. Only
    // f_hex differs, by the space that its second HEXASCII run carries.
    std::string expected = Body(c.name, std::string(c.name) == "f_hex" ? "// caf\xE9 \xE8 " : "// caf\xE9 \xE8");
    EXPECT_EQ(Exported("enc.pbl", c.name, "Function"), expected) << c.name;
  }
  EXPECT_NE(Probe({"directory", "enc.pbl"}).output.find("\tf_hex\t"), std::string::npos);
  // No other file here has a comment line and the import gives no --comment, so this comment can
  // only belong to f_hex.
  EXPECT_NE(Probe({"directory", "enc.pbl"}).output.find("\t\xE9t\xE9\r\n"), std::string::npos)
      << "the HEXASCII comment line, decoded, is the entry's comment";
}

TEST_F(SourceFilesTest, AFileThatCannotBeConvertedIsRefusedWithItsReasonAndTheOthersGoOn) {
  if (GetACP() != 1252) GTEST_SKIP() << "the cases are written for the ANSI code page 1252";
  struct Case {
    const char* file;
    std::string content;
    // The full line the probe must print, with its newline, so a reason that is cut short or runs
    // on does not match.
    const char* why;
  };
  std::string nul = Body("f_nul", "// x");
  // The first line takes 38 + 2 bytes and "end type" with its line end 10 more, so offset 50 is
  // the first byte of the third line. The message must name this same offset.
  nul[50] = '\0';
  // The offsets and code points in the messages can be worked out from the content. For f_hexcjk
  // the first line is 2 + 16 + 12 + 2 = 32 bytes and "// " adds 3, giving 35; f_hexshort has a
  // name two bytes longer, giving 37. The pair D83D DE00 is 0x10000 + 0xF400 + 0x200 = U+1F600.
  // The content of f_wide needs its explicit length of 8, since a string built from the literal
  // alone would stop at the first NUL.
  const Case cases[] = {
      {"f_nul.srf", nul, "FAILED f_nul.srf: it holds a NUL byte at offset 50\n"},
      {"f_wide.srf", std::string("g\0l\0o\0b\0", 8), "FAILED f_wide.srf: it holds a NUL byte at offset 1\n"},
      {"f_cjk.srf", "\xEF\xBB\xBF" + Body("f_cjk", "// \xE7\xAA\x97"),
       "FAILED f_cjk.srf: line 3 holds the character U+7A97, which the ANSI code page (1252) cannot hold\n"},
      {"f_surrogate.srf", Utf16File(L"// \xD83D\xDE00"),
       "FAILED f_surrogate.srf: line 1 holds the character U+1F600, which the ANSI code page (1252) cannot hold\n"},
      {"f_hexcjk.srf", "HA$PBExportHeader$f_hexcjk.srf\r\n// $$HEX1$$977a$$ENDHEX$$\r\n",
       "FAILED f_hexcjk.srf: line 2 holds the character U+7A97 (in the HEXASCII run at offset 35), which the ANSI "
       "code page (1252) cannot hold\n"},
      {"f_hexshort.srf", "HA$PBExportHeader$f_hexshort.srf\r\n// $$HEX2$$e900$$ENDHEX$$\r\n",
       "FAILED f_hexshort.srf: the HEXASCII run at offset 37 is not $$HEXn$$, 4 x n hex digits and $$ENDHEX$$\n"},
      {"f_badutf8.srf", "\xEF\xBB\xBF// \xC3(\r\n",
       "FAILED f_badutf8.srf: it has a UTF-8 byte order mark but is not valid UTF-8\n"},
      {"w_other.srw", "$PBExportHeader$w_main.srw\r\n" + Body("w_other", ""),
       "FAILED w_other.srw: its $PBExportHeader$ line names w_main.srw (Window), another entry or type than w_other "
       "(Window)\n"},
      {"u_kind.srw", "$PBExportHeader$u_kind.sru\r\n" + Body("u_kind", ""),
       "FAILED u_kind.srw: its $PBExportHeader$ line names u_kind.sru (UserObject), another entry or type than u_kind "
       "(Window)\n"},
  };
  ASSERT_TRUE(CreateDirectoryA(Path("in").c_str(), nullptr));
  for (const Case& c : cases) Write((std::string("in\\") + c.file).c_str(), c.content);
  // One good file among the bad ones shows that a refusal does not stop the rest.
  Write("in\\f_good.srf", Body("f_good", "// good"));
  // A name outside the ANSI code page, which no entry can have.
  FILE* wide = _wfopen(WidePath(L"in\\w_\u7A97\u53E3.srw").c_str(), L"wb");
  ASSERT_NE(wide, nullptr);
  fputs("global type w_x from window\r\nend type\r\n", wide);
  fclose(wide);
  ASSERT_EQ(Probe({"create-lib", "bad.pbl"}).exitCode, 0u);

  ProbeRun run = Probe({"--libs", "bad.pbl;demo.pbl", "--app", "demo.pbl:demo", "import-all", "in", "bad.pbl"});
  // One refused file is enough for exit code 1, even though f_good is imported.
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  for (const Case& c : cases) EXPECT_NE(run.output.find(c.why), std::string::npos) << c.why << run.output;
  // The output carries the name as UTF-8, E7 AA 97 and E5 8F A3 for its two characters, because
  // the ANSI code page has no bytes for them. The reason names only the first character that does
  // not fit.
  EXPECT_NE(run.output.find("FAILED w_\xE7\xAA\x97\xE5\x8F\xA3.srw: its name holds the character U+7A97, which the "
                            "ANSI code page (1252) cannot hold, so no entry can have its name\n"),
            std::string::npos)
      << "named in UTF-8: " << run.output;
  // The refused files are taken out before the list is built, so ORCA is handed f_good alone and
  // reports success for it.
  EXPECT_NE(run.output.find("ORCA_CompileEntryImportList(1 entries into \"bad.pbl\") = 0, lastResult 0\n"),
            std::string::npos)
      << run.output;
  // The nine cases of the table and the file with the wide name, which is not in the table, make
  // 10.
  size_t refused = sizeof(cases) / sizeof(cases[0]) + 1;
  EXPECT_NE(run.output.find("\nimported 1, skipped 0, failed " + std::to_string(refused) + "\n"), std::string::npos)
      << run.output;
  EXPECT_EQ(ListedEntries(Probe({"directory", "bad.pbl"})).size(), 1u);

  // A single import refuses the same way, before ORCA is called.
  ProbeRun single = Probe({"--libs", "bad.pbl;demo.pbl", "--app", "demo.pbl:demo", "import", "bad.pbl", "w_other",
                           "Window", "in\\w_other.srw"});
  EXPECT_EQ(single.exitCode, 1u);
  EXPECT_NE(single.output.find("FAILED in\\w_other.srw: its $PBExportHeader$ line names w_main.srw (Window), another "
                               "entry or type than w_other (Window); nothing is imported\n"),
            std::string::npos)
      << single.output;
  EXPECT_EQ(single.output.find("ORCA_CompileEntryImport"), std::string::npos) << single.output;
  // The import-all before this would have used the name bad.pbl.bak, so a backup made by the
  // single import would be numbered 1. Checking for the unnumbered name would say nothing about
  // this run.
  EXPECT_EQ(GetFileAttributesA(Path("bad.pbl.1.bak").c_str()), INVALID_FILE_ATTRIBUTES) << "nothing was backed up";
}

// A doubled header line: the probe takes the first off, and ORCA refuses a
// source that still starts with one.
TEST_F(SourceFilesTest, ASourceStartingWithAHeaderLineIsRefusedByOrca) {
  std::string body = Body("f_twice", "// twice");
  Write("f_twice.srf", "$PBExportHeader$f_twice.srf\r\n$PBExportHeader$f_twice.srf\r\n" + body);
  ASSERT_EQ(Probe({"create-lib", "twice.pbl"}).exitCode, 0u);
  ProbeRun run = Probe({"--libs", "twice.pbl;demo.pbl", "--app", "demo.pbl:demo", "import", "twice.pbl", "f_twice",
                        "Function", "f_twice.srf"});
  // The probe does not refuse this file itself, as the header line it takes off names the right
  // entry and type. The failure comes back from ORCA, so the output must hold ORCA's result, its
  // error text and its message rows.
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  EXPECT_NE(run.output.find("lastResult -11\n  ORCA_SessionGetError: The source of f_twice starts with a "
                            "$PBExportHeader$ line, which ORCA's import does not take; nothing was imported.\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("0\t\tObject: f_twice\t0\t0\r\n"
                            "0\t\tf_twice\t0\t0\r\n"
                            "4\tS0110\tThe library painter's header line is not PowerScript.\t1\t1\r\n"),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(ListedEntries(Probe({"directory", "twice.pbl"})).empty());
}

// ORCA refuses the whole list for one source: the summary says so, counts
// nothing as imported and names the entry ORCA objected to.
TEST_F(SourceFilesTest, AnImportListRefusedWholeIsSaidSoNamingTheEntry) {
  ASSERT_TRUE(CreateDirectoryA(Path("in").c_str(), nullptr));
  Write("in\\f_good.srf", Body("f_good", "// good"));
  Write("in\\f_twice.srf", "$PBExportHeader$f_twice.srf\r\n$PBExportHeader$f_twice.srf\r\n" + Body("f_twice", ""));
  ASSERT_EQ(Probe({"create-lib", "whole.pbl"}).exitCode, 0u);
  // The good source comes along to show that it is lost with the bad one: ORCA takes the list as a
  // whole, and neither entry is stored.
  ProbeRun run = Probe({"--libs", "whole.pbl;demo.pbl", "--app", "demo.pbl:demo", "--json", "whole.json", "import-all",
                        "in", "whole.pbl"});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  EXPECT_NE(run.output.find(
                "\nORCA refused the whole import list of 2 entries: nothing was imported (The source of "
                "f_twice starts with a $PBExportHeader$ line, which ORCA's import does not take; nothing "
                "was imported.); it objected to f_twice (Function) from f_twice.srf; skipped 0, failed 0\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("imported with compile errors"), std::string::npos) << run.output;
  // The refusal is told once in the summary, so there must be no further line for each entry that
  // was not imported.
  EXPECT_EQ(run.output.find("not imported:"), std::string::npos) << "said once: " << run.output;
  EXPECT_TRUE(ListedEntries(Probe({"directory", "whole.pbl"})).empty());
  std::string json = ReadBack("whole.json");
  EXPECT_NE(json.find("\"imported\": 0,"), std::string::npos) << json;
  // The JSON counts differ from the text summary. The text says "failed 0" after telling of the
  // refusal, while the JSON, which has to carry the outcome in its numbers, counts both entries of
  // the refused list as failed.
  EXPECT_NE(json.find("\"failed\": 2,"), std::string::npos) << json;
}

// Today's editors write UTF-8 without a byte order mark: such a file is read
// as UTF-8 and the probe says so; --ansi reads it as ANSI bytes. A file that
// is not valid UTF-8 is ANSI text, as before.
TEST_F(SourceFilesTest, UnmarkedUtf8IsReadAsUtf8UnlessAnsiIsGiven) {
  if (GetACP() != 1252) GTEST_SKIP() << "the cases are written for the ANSI code page 1252";
  ASSERT_TRUE(CreateDirectoryA(Path("in").c_str(), nullptr));
  // The three files cover the three ways a file without a mark can go. C3 A9 is a valid two-byte
  // UTF-8 sequence; E9 followed by "t" is not valid UTF-8, so f_ansi stays ANSI; f_plain is pure
  // ASCII and reads the same either way.
  Write("in\\f_utf8.srf", Body("f_utf8", "// \xC3\xA9t\xC3\xA9"));
  Write("in\\f_ansi.srf", Body("f_ansi", "// \xE9t\xE9"));
  Write("in\\f_plain.srf", Body("f_plain", "// ete"));
  ASSERT_EQ(Probe({"create-lib", "u.pbl"}).exitCode, 0u);
  struct Case {
    std::vector<std::string> options;
    std::string utf8;  // what f_utf8's third line becomes
    // Whether the note about reading f_utf8 as UTF-8 must appear. With --ansi it must be absent,
    // as nothing is converted.
    bool said;
  };
  const Case cases[] = {
      {{}, "// \xE9t\xE9", true},
      {{"--ansi"}, "// \xC3\xA9t\xC3\xA9", false},
  };
  // Both rounds import into the same library, and the second replaces the entries of the first, so
  // the export at the end of a round shows that round's reading.
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    for (const char* arg : {"--libs", "u.pbl;demo.pbl", "--app", "demo.pbl:demo", "import-all", "in", "u.pbl"})
      args.push_back(arg);
    ProbeRun run = Probe(args);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    std::string note =
        "f_utf8.srf: read as UTF-8, having no byte order mark but valid UTF-8 with characters of more than one byte "
        "(--ansi reads it as ANSI), and converted to the ANSI code page (1252)\n";
    EXPECT_EQ(run.output.find(note) != std::string::npos, c.said) << run.output;
    // Neither f_ansi nor f_plain may get a note in either round, since their bytes go to ORCA
    // unchanged.
    EXPECT_EQ(run.output.find("f_ansi.srf: "), std::string::npos) << "ANSI text, as it always was: " << run.output;
    EXPECT_EQ(run.output.find("f_plain.srf: "), std::string::npos) << run.output;
    EXPECT_EQ(Exported("u.pbl", "f_utf8", "Function"), Body("f_utf8", c.utf8));
    EXPECT_EQ(Exported("u.pbl", "f_ansi", "Function"), Body("f_ansi", "// \xE9t\xE9"));
  }
}

// export-all leaves no file of an entry deleted from the library for a later
// import-all to bring back: without --mirror it lists such files as stale,
// with it deletes them (only source files), each named.
TEST_F(SourceFilesTest, ExportAllMirrorDeletesTheFilesOfNoEntryAndListsThemWithout) {
  // This first export puts the five files of demo.pbl into the folder, and the four written next
  // bring it to nine. Two of those four are stale: w_gone.srw, whose entry does not exist, and
  // w_main.sru, whose name exists but only as a Window. The other two do not end in a source
  // extension and must never be counted.
  ASSERT_EQ(Probe({"export-all", "demo.pbl", "out"}).exitCode, 0u);
  Write("out\\w_gone.srw", Body("w_gone", ""));
  Write("out\\w_main.sru", Body("w_main", ""));  // no UserObject w_main
  Write("out\\notes.txt", "not a source\r\n");
  Write("out\\w_main.srw.orig", "not a source either\r\n");

  ProbeRun listed = Probe({"export-all", "demo.pbl", "out"});
  EXPECT_EQ(listed.exitCode, 0u) << listed.output;
  EXPECT_NE(listed.output.find("stale: out\\w_gone.srw: no entry of demo.pbl is w_gone (Window); export-all --mirror "
                               "deletes it\n"),
            std::string::npos)
      << listed.output;
  EXPECT_NE(listed.output.find("stale: out\\w_main.sru: no entry of demo.pbl is w_main (UserObject); "),
            std::string::npos)
      << listed.output;
  EXPECT_NE(listed.output.find("\nexported 5, skipped 0, failed 0; 2 stale files (named above; --mirror deletes "
                               "them)\n"),
            std::string::npos)
      << listed.output;
  EXPECT_EQ(Names("out").size(), 9u) << "nothing deleted";

  // An entry left out by --types is still the library's: its file stays.
  ProbeRun mirrored = Probe({"--mirror", "--types", "Window", "export-all", "demo.pbl", "out"});
  EXPECT_EQ(mirrored.exitCode, 0u) << mirrored.output;
  EXPECT_NE(mirrored.output.find("deleted out\\w_gone.srw: no entry of demo.pbl is w_gone (Window)\n"),
            std::string::npos)
      << mirrored.output;
  EXPECT_NE(mirrored.output.find("\nexported 1, skipped 4, failed 0; deleted 2 stale files (named above)\n"),
            std::string::npos)
      << mirrored.output;
  // Nine files less the two stale ones leave seven, among them the two that are not sources.
  EXPECT_EQ(Names("out"), (std::vector<std::string>{"d_customers.srd", "demo.sra", "f_greeting.srf", "m_main.srm",
                                                    "notes.txt", "w_main.srw", "w_main.srw.orig"}));

  // The whole application: the folder of a library no longer in the list is named, and left.
  ASSERT_EQ(Probe({"--libs", "demo.pbl;base.pbl", "export-all", "app"}).exitCode, 0u);
  // The folder matches no library given in --libs. Mirroring works inside the folders of listed
  // libraries, so w_old.srw in base.pbl.src is deleted while this folder is only named in a note.
  ASSERT_TRUE(CreateDirectoryA(Path("app\\old.pbl.src").c_str(), nullptr));
  Write("app\\base.pbl.src\\w_old.srw", Body("w_old", ""));
  ProbeRun app = Probe({"--mirror", "--libs", "demo.pbl;base.pbl", "export-all", "app"});
  EXPECT_EQ(app.exitCode, 0u) << app.output;
  EXPECT_NE(app.output.find("deleted app\\base.pbl.src\\w_old.srw: no entry of base.pbl is w_old (Window)\n"),
            std::string::npos)
      << app.output;
  EXPECT_NE(app.output.find("note: app\\old.pbl.src is the folder of no library of the list; it is left as it is\n"),
            std::string::npos)
      << app.output;
  EXPECT_EQ(Names("app\\base.pbl.src"), std::vector<std::string>{"w_base.srw"});
}

// A file whose entry the library does not hold, older than the library's last
// change, looks like the source of an entry deleted since the export:
// import-all warns and imports it; a newer file is a new source, and no warning.
TEST_F(SourceFilesTest, ImportAllWarnsOfAFileOlderThanTheLibraryWhoseEntryItDoesNotHold) {
  ASSERT_EQ(Probe({"export-all", "demo.pbl", "out"}).exitCode, 0u);
  // Deleting the entry also changes the library, and its last change is what the age of a file is
  // compared with. The delete must therefore come after the export and before f_new.srf is
  // written.
  ASSERT_EQ(Probe({"delete", "demo.pbl", "f_greeting", "Function"}).exitCode, 0u);
  // The file's time is set back explicitly, because the export and the delete can follow each
  // other too closely for their times to tell them apart.
  ASSERT_TRUE(SetWrittenAgo(Path("out\\f_greeting.srf"), 60));
  Write("out\\f_new.srf", Body("f_new", "// new"));
  ProbeRun run = Probe({"--libs", "demo.pbl;base.pbl", "--app", "demo.pbl:demo", "import-all", "out", "demo.pbl"});
  // The warning is no failure: the exit code stays 0 and the file is imported all the same.
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_NE(run.output.find("warning: f_greeting.srf: demo.pbl holds no f_greeting (Function), and the file is older "
                            "than the library's last change: it may be the source of an entry deleted since the last "
                            "export (export-all --mirror deletes such files); it is imported\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("warning: f_new.srf"), std::string::npos) << run.output;
  // The five exported files and f_new make 6, so the deleted f_greeting is back in the library.
  // Only that file counts as stale-looking.
  EXPECT_NE(run.output.find("\nimported 6, skipped 0, failed 0; 1 stale-looking file (named above)\n"),
            std::string::npos)
      << run.output;
}

TEST_F(SourceFilesTest, AnExportShorterThanTheSizeOrcaReportsIsAFailure) {
  // A source holding a NUL: ORCA's text ends there, before the size it reports.
  Write("cut.pbl",
        "ORCA stand-in library 1\n"
        "entry Function 1709802307 f_cut\n|global type f_cut from function_object\n|// a%00b\n|end type\nend\n");
  // The numbers follow from the source with its line ends as CR LF. The first line is 38 + 2 = 40
  // bytes and "// a" brings it to 44, where the text ends at the NUL. The NUL, "b", a line end and
  // the 10 bytes of "end type" with its own make 58.
  ProbeRun all = Probe({"export-all", "cut.pbl", "out"});
  EXPECT_EQ(all.exitCode, 1u) << all.output;
  EXPECT_NE(all.output.find("FAILED f_cut (Function): ORCA reported a source of 58 bytes, but its text ends after "
                            "44 bytes; nothing is written\n"),
            std::string::npos)
      << all.output;
  EXPECT_NE(all.output.find("\nexported 0, skipped 0, failed 1\n"), std::string::npos) << all.output;
  EXPECT_TRUE(Names("out").empty());

  ProbeRun single = Probe({"export", "cut.pbl", "f_cut", "Function", "f_cut.srf"});
  EXPECT_EQ(single.exitCode, 1u) << single.output;
  // A single export to a file must not leave a shortened source behind either, as a later import
  // would put it in place of the whole one.
  EXPECT_EQ(GetFileAttributesA(Path("f_cut.srf").c_str()), INVALID_FILE_ATTRIBUTES);
}

// ORCA keeps an entry that does not compile: it is imported, with errors,
// and the backup holds the version it replaced.
TEST_F(SourceFilesTest, AnEntryStoredWithErrorsIsImportedWithErrorsAndTheBackupHoldsWhatItReplaced) {
  // Read before any import, so the backup can be compared byte for byte with the library as it
  // was.
  std::string original = ReadBack("demo.pbl");
  ASSERT_TRUE(CreateDirectoryA(Path("in").c_str(), nullptr));
  std::string broken = "$PBExportHeader$f_greeting.srf\r\n" + Body("f_greeting", "// f_missing()") +
                       "global subroutine f_use ();f_missing()\r\nend subroutine\r\n";
  Write("in\\f_greeting.srf", broken);

  ProbeRun all = Probe({"--libs", "demo.pbl;base.pbl", "--app", "demo.pbl:demo", "import-all", "in", "demo.pbl"});
  // Compile errors give exit code 1 although the entry counts as imported and not as failed.
  EXPECT_EQ(all.exitCode, 1u) << all.output;
  EXPECT_NE(all.output.find("backup of demo.pbl: demo.pbl.bak\n"), std::string::npos) << all.output;
  EXPECT_NE(all.output.find("\n    at f_greeting.srf line 7, column 28\n"), std::string::npos) << all.output;
  EXPECT_NE(all.output.find("\nimported with compile errors: f_greeting (Function) into demo.pbl, from "
                            "f_greeting.srf\n"),
            std::string::npos)
      << all.output;
  EXPECT_NE(all.output.find("\nimported 1 (1 with compile errors, named above), skipped 0, failed 0\n"),
            std::string::npos)
      << all.output;
  EXPECT_EQ(all.output.find("ORCA deleted"), std::string::npos) << "the entry is there: " << all.output;
  EXPECT_EQ(ReadBack("demo.pbl.bak"), original);
  // Cutting after the first CR LF takes off the header line, which ORCA never received.
  EXPECT_EQ(Exported("demo.pbl", "f_greeting", "Function"), broken.substr(broken.find("\r\n") + 2))
      << "the library holds the new version, with its compile errors";

  // By now the library already holds the broken version, so the second backup must equal this
  // state and not the original.
  std::string before = ReadBack("demo.pbl");
  ProbeRun single = Probe({"--libs", "demo.pbl;base.pbl", "--app", "demo.pbl:demo", "import", "demo.pbl", "f_greeting",
                           "Function", "in\\f_greeting.srf"});
  EXPECT_EQ(single.exitCode, 1u) << single.output;
  EXPECT_NE(single.output.find("\nimported f_greeting (Function) into demo.pbl with compile errors (the messages "
                               "above); the backup demo.pbl.1.bak holds the old version it replaced\n"),
            std::string::npos)
      << single.output;
  EXPECT_EQ(ReadBack("demo.pbl.1.bak"), before) << "a second backup beside the first";

  ProbeRun unsaved = Probe({"--no-backup", "--libs", "demo.pbl;base.pbl", "--app", "demo.pbl:demo", "import",
                            "demo.pbl", "f_greeting", "Function", "in\\f_greeting.srf"});
  EXPECT_EQ(unsaved.exitCode, 1u) << unsaved.output;
  EXPECT_EQ(unsaved.output.find("backup of"), std::string::npos) << unsaved.output;
  EXPECT_NE(unsaved.output.find("; no backup holds the old version it replaced (--no-backup)\n"), std::string::npos)
      << unsaved.output;
  // The backups .bak and .1.bak exist already, so one made in spite of --no-backup would have been
  // called demo.pbl.2.bak.
  EXPECT_EQ(GetFileAttributesA(Path("demo.pbl.2.bak").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Each backup is numbered after the highest there; the oldest beyond
// --keep-backups (3 unless given) go; a library the run created has none.
TEST_F(SourceFilesTest, BackupsAreNumberedOnAndTheOldestBeyondKeepBackupsGo) {
  Write("f_one.srf", Body("f_one", "// one"));
  // The same import is run in every step, with that step's options put in front of it. It succeeds
  // each time and replaces f_one from the second run on.
  std::vector<std::string> import = {"--libs", "demo.pbl;base.pbl", "--app",    "demo.pbl:demo", "import", "demo.pbl",
                                     "f_one",  "Function",          "f_one.srf"};
  struct Step {
    std::vector<std::string> options;
    const char* made;
    std::vector<std::string> backups;  // demo.pbl's afterwards
    const char* removed;               // the line that says one went, or null
  };
  // The steps build on one another and cannot be reordered. The backup without a number counts as
  // the oldest: making .3 gives four, one more than the default of 3, so it is the one to go. With
  // --keep-backups 1 the new .4 pushes out .1, .2 and .3, and the table checks the line for .2 as
  // one of them. The last step makes no backup and removes none.
  const Step steps[] = {
      {{}, "demo.pbl.bak", {"demo.pbl.bak"}, nullptr},
      {{}, "demo.pbl.1.bak", {"demo.pbl.1.bak", "demo.pbl.bak"}, nullptr},
      {{}, "demo.pbl.2.bak", {"demo.pbl.1.bak", "demo.pbl.2.bak", "demo.pbl.bak"}, nullptr},
      {{},
       "demo.pbl.3.bak",
       {"demo.pbl.1.bak", "demo.pbl.2.bak", "demo.pbl.3.bak"},
       "removed the old backup demo.pbl.bak (--keep-backups 3)\n"},
      {{"--keep-backups", "1"},
       "demo.pbl.4.bak",
       {"demo.pbl.4.bak"},
       "removed the old backup demo.pbl.2.bak (--keep-backups 1)\n"},
      {{"--no-backup"}, nullptr, {"demo.pbl.4.bak"}, nullptr},
  };
  for (const Step& step : steps) {
    std::vector<std::string> args = step.options;
    args.insert(args.end(), import.begin(), import.end());
    ProbeRun run = Probe(args);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    // Where no backup is expected the search is for the bare words "backup of", so that a backup
    // under any name would be noticed.
    std::string made = step.made ? std::string("backup of demo.pbl: ") + step.made + "\n" : "backup of";
    EXPECT_EQ(run.output.find(made) != std::string::npos, step.made != nullptr) << run.output;
    EXPECT_EQ(run.output.find("removed the old backup") != std::string::npos, step.removed != nullptr) << run.output;
    EXPECT_TRUE(!step.removed || run.output.find(step.removed) != std::string::npos) << run.output;
    std::vector<std::string> backups;
    // The names are compared in sorted order, in which demo.pbl.1.bak comes before demo.pbl.bak
    // because a digit sorts before a letter.
    for (const std::string& name : Names(""))
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bak") == 0) backups.push_back(name);
    EXPECT_EQ(backups, step.backups) << run.output;
  }
  // Zero is refused as a wrong command line with exit code 2, apart from the 1 that a failed
  // import gives.
  ProbeRun none = Probe({"--keep-backups", "0", "import", "demo.pbl", "f_one", "Function", "f_one.srf"});
  EXPECT_EQ(none.exitCode, 2u);
  EXPECT_NE(none.output.find("--keep-backups takes a number from 1 up (--no-backup makes none)"), std::string::npos)
      << none.output;

  // A script that creates a library and imports into it makes no backup of it.
  Write("fresh.txt",
        "create-lib fresh.pbl\n"
        "set libs fresh.pbl;demo.pbl\n"
        "set app demo.pbl:demo\n"
        "import fresh.pbl f_one Function f_one.srf\n"
        "import fresh.pbl f_one Function f_one.srf\n");
  ProbeRun fresh = Probe({"run", "fresh.txt"});
  EXPECT_EQ(fresh.exitCode, 0u) << fresh.output;
  // The script imports f_one twice, so the second import does replace an entry. There is still no
  // backup, because what counts is that the library was created in this same run; in the other
  // tests a separate run creates it.
  EXPECT_NE(fresh.output.find("no backup of fresh.pbl: this run created it\n"), std::string::npos) << fresh.output;
  EXPECT_EQ(GetFileAttributesA(Path("fresh.pbl.bak").c_str()), INVALID_FILE_ATTRIBUTES);
}

// An ORCA whose import deletes the old versions and then fails, storing
// nothing (tests/forgetful_orca): only then does the probe say the old
// version is gone, naming the backup that holds it.
TEST_F(SourceFilesTest, OnlyAnEntryGoneFromTheLibraryIsReportedDeletedWithTheBackupThatHoldsIt) {
  // This probe is run only for the two imports that are to go wrong. The directory listings go
  // through Probe, so they show what is really left in the library.
  std::string program = ProgramFolder() + "\\forgetful_orca\\tarnwick-probe.exe";
  std::string original = ReadBack("demo.pbl");
  ASSERT_TRUE(CreateDirectoryA(Path("in").c_str(), nullptr));
  Write("in\\f_greeting.srf", Body("f_greeting", "// new"));
  // f_new has no old version to lose. It shows that being in a refused list is not enough for an
  // entry to be reported as deleted.
  Write("in\\f_new.srf", Body("f_new", "// new"));
  std::vector<std::string> session = {"--libs", "demo.pbl;base.pbl", "--app", "demo.pbl:demo"};

  std::vector<std::string> all = session;
  all.insert(all.end(), {"import-all", "in", "demo.pbl"});
  ProbeRun list = RunProbe(folder, all, program);
  EXPECT_EQ(list.exitCode, 1u) << list.output;
  EXPECT_NE(list.output.find("ORCA deleted the old version of f_greeting (Function) from demo.pbl before the import, "
                             "and the library no longer holds it\n"),
            std::string::npos)
      << list.output;
  EXPECT_EQ(list.output.find("old version of f_new"), std::string::npos) << "it had none: " << list.output;
  // The summary keeps the two facts apart: the list of 2 entries was refused whole, but only 1 old
  // version was lost.
  EXPECT_NE(list.output.find("\nORCA refused the whole import list of 2 entries: nothing was imported (The disk is "
                             "full: f_greeting and the entries after it were not imported.); it objected to "
                             "f_greeting (Function) from f_greeting.srf; skipped 0, failed 0; ORCA deleted the old "
                             "version of 1 entry (named above), and the backup demo.pbl.bak holds it\n"),
            std::string::npos)
      << list.output;
  EXPECT_EQ(ReadBack("demo.pbl.bak"), original);
  // demo.pbl starts with five entries, and four remain once f_greeting is deleted and nothing is
  // stored.
  EXPECT_EQ(ListedEntries(Probe({"directory", "demo.pbl"})).size(), 4u) << "f_greeting is gone";

  // Copying the backup over the library brings f_greeting back, so the single import has an old
  // version to delete. FALSE lets the copy overwrite the existing file.
  ASSERT_TRUE(CopyFileA(Path("demo.pbl.bak").c_str(), Path("demo.pbl").c_str(), FALSE));
  std::vector<std::string> one = session;
  one.insert(one.end(), {"import", "demo.pbl", "f_greeting", "Function", "in\\f_greeting.srf"});
  ProbeRun single = RunProbe(folder, one, program);
  EXPECT_EQ(single.exitCode, 1u) << single.output;
  // The first backup is still in the folder, so the message must name the new one, demo.pbl.1.bak.
  EXPECT_NE(single.output.find("\nFAILED f_greeting (Function): not imported: The disk is full: f_greeting and the "
                               "entries after it were not imported.; ORCA deleted its old version from demo.pbl "
                               "before the import, and the backup demo.pbl.1.bak holds it\n"),
            std::string::npos)
      << single.output;
}

TEST_F(SourceFilesTest, AWholeApplicationOfThreeLibrariesGoesOutAndBackIn) {
  const char* const kLibraries[] = {"base.pbl", "demo.pbl", "work.pbl"};
  ProbeRun out = Probe({"--libs", "demo.pbl;base.pbl;work.pbl", "export-all", "app"});
  EXPECT_EQ(out.exitCode, 0u) << out.output;
  // The seven are five entries of demo.pbl and one each of base.pbl and work.pbl. Both demo.pbl
  // and work.pbl hold an f_greeting, and a folder for each library keeps the two files from
  // overwriting each other.
  EXPECT_NE(out.output.find("\nexported 7, skipped 0, failed 0\n"), std::string::npos) << out.output;
  EXPECT_EQ(Names("app"), (std::vector<std::string>{"base.pbl.src", "demo.pbl.src", "work.pbl.src"}));
  EXPECT_EQ(Names("app\\demo.pbl.src"),
            (std::vector<std::string>{"d_customers.srd", "demo.sra", "f_greeting.srf", "m_main.srm", "w_main.srw"}));
  EXPECT_EQ(Names("app\\base.pbl.src"), std::vector<std::string>{"w_base.srw"});
  EXPECT_EQ(Names("app\\work.pbl.src"), std::vector<std::string>{"f_greeting.srf"});

  ASSERT_TRUE(CreateDirectoryA(Path("new").c_str(), nullptr));
  for (const char* library : kLibraries) ASSERT_EQ(Probe({"create-lib", std::string("new\\") + library}).exitCode, 0u);
  std::string list = "new\\demo.pbl;new\\base.pbl;new\\work.pbl";
  // ORCA imports only with a current application, which the new libraries do not hold yet.
  Write("boot.pbl", "ORCA stand-in library 1\nentry Application 1 boot\n|global type boot from application\nend\n");
  // boot.pbl is put at the end of the list only to supply the current application. No folder in
  // app belongs to it, so nothing is imported into it.
  std::vector<std::string> importing = {"--libs", list + ";boot.pbl", "--app", "boot.pbl:boot"};
  ProbeRun in = Probe({importing[0], importing[1], importing[2], importing[3], "import-all", "app"});
  EXPECT_EQ(in.exitCode, 0u) << in.output;
  // A single ORCA call takes the entries of all three libraries, named in the order of their
  // folders and not in the order of --libs. A folder is matched by the library's file name alone,
  // so base.pbl.src goes into new\base.pbl.
  EXPECT_NE(in.output.find("ORCA_CompileEntryImportList(7 entries into \"new\\base.pbl\", \"new\\demo.pbl\", "
                           "\"new\\work.pbl\") = 0, lastResult 0\n"),
            std::string::npos)
      << in.output;
  for (const char* library : kLibraries) {
    EXPECT_NE(in.output.find(std::string("backup of new\\") + library + ": new\\" + library + ".bak\n"),
              std::string::npos)
        << in.output;
    // The rows carry type, name, size and comment, so equal listings mean that no entry went to
    // the wrong library and no comment was lost.
    EXPECT_EQ(ListedEntries(Probe({"directory", std::string("new\\") + library})),
              ListedEntries(Probe({"directory", library})))
        << library;
  }

  // With --libs, a folder must name a library of the list.
  ASSERT_TRUE(CreateDirectoryA(Path("app\\stray.pbl.src").c_str(), nullptr));
  // The stray folder is empty and still counts as one failure, while the seven sources of the
  // other folders are imported again over the entries already there.
  ProbeRun stray = Probe({"--no-backup", importing[0], importing[1], importing[2], importing[3], "import-all", "app"});
  EXPECT_EQ(stray.exitCode, 1u) << stray.output;
  EXPECT_NE(stray.output.find("FAILED the folder stray.pbl.src: no library of the list is named stray.pbl\n"),
            std::string::npos)
      << stray.output;
  EXPECT_NE(stray.output.find("\nimported 7, skipped 0, failed 1\n"), std::string::npos) << stray.output;
  RemoveDirectoryA(Path("app\\stray.pbl.src").c_str());

  // boot.pbl is no longer needed in the list, since an export works without a current application.
  ProbeRun again = Probe({"--libs", list, "export-all", "again"});
  EXPECT_EQ(again.exitCode, 0u) << again.output;
  for (const char* library : kLibraries) {
    std::string sub = std::string(library) + ".src";
    std::vector<std::string> files = Names("app\\" + sub);
    EXPECT_EQ(Names("again\\" + sub), files);
    // The file lists are compared first, so a file missing from the second export is reported as
    // such. The contents are then compared byte for byte, header and comment lines included.
    for (const std::string& file : files)
      EXPECT_EQ(ReadBack(("again\\" + sub + "\\" + file).c_str()), ReadBack(("app\\" + sub + "\\" + file).c_str()))
          << sub << "\\" << file;
  }
}

}  // namespace
