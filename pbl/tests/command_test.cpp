// tarnwick-pbl run as a child process: list, export and cat on real and made
// libraries, and a real git diff through its textconv. Where
// TARNWICK_PBL_WINDOWS names tarnwick-pbl.exe (the cross build's ctest does),
// every test runs it under wine instead, and its output is compared with the
// native program's on every test library.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "make_library.h"
#include "pbl.h"
#include "testdata.h"

namespace {

// What one shell command left behind: its exit status, or -1 where it did not exit normally, and
// its two output streams kept whole and apart. Tests compare out and err separately, so a message
// on the wrong stream shows.
struct Ran {
  int status;
  std::string out;
  std::string err;
};

// A fresh folder for one test, removed by its destructor.
struct Folder {
  // The folder's full path, with no slash at the end; operator/ adds the one between it and a
  // name.
  std::string path;
  // mkdtemp writes the unique letters over the X's in place, so name has to be a writable array
  // and not a pointer to a literal. Pass a Folder by reference: a copy's destructor would remove
  // the folder while the original still uses it.
  Folder() {
    char name[] = "/tmp/pbl_command_XXXXXX";
    path = mkdtemp(name);
  }
  // Runs on each way out of a test, a failed ASSERT or a skip included. The check is an EXPECT
  // because the ASSERT macros return from the function, which a destructor does not allow.
  ~Folder() { EXPECT_EQ(0, system(("rm -rf '" + path + "'").c_str())); }
  // name may hold several parts, as in folder / "src/exc_no_rows.sru". The result is a bare path,
  // so it needs quotes before it goes into a shell command.
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Runs a shell command line in folder, its output kept apart.
Ran Shell(const Folder& folder, const std::string& line) {
  // The redirections bind to the last command of line. With "git add . && git commit" the commit's
  // output alone is kept, and out.txt does not yet exist when "git add ." runs, so it does not end
  // up in the commit. Standard input is empty, so a program that reads it meets the end at once
  // instead of waiting.
  std::string command = "cd '" + folder.path + "' && " + line + " >out.txt 2>err.txt </dev/null";
  int status = system(command.c_str());
  // An exit status lies between 0 and 255, so -1 cannot be mistaken for one the program gave. The
  // files are read here, before they are removed below.
  Ran run = {WIFEXITED(status) ? WEXITSTATUS(status) : -1, WholeFile(folder / "out.txt"),
             WholeFile(folder / "err.txt")};
  // Both files go again so that the folder holds just what the test and the program put there:
  // ExportRefusesUnsafeNames compares the whole folder with "out" and "x.pbl", and the git tests
  // add everything they find.
  remove((folder / "out.txt").c_str());
  remove((folder / "err.txt").c_str());
  return run;
}

// The Windows build under test, or nullptr for the native one.
const char* WindowsProgram() { return getenv("TARNWICK_PBL_WINDOWS"); }

// The native program, or tarnwick-pbl.exe under wine (in a UTF-8 locale, so
// that wine hands the program its arguments in any language whole), as a
// shell command.
std::string Native() { return std::string("'") + TARNWICK_PBL + "'"; }
// Call this only where WindowsProgram() is not null, since a std::string cannot take a null
// pointer; Program() and the Windows test check first. The setting before wine is shell syntax, so
// the result has to be run by a shell.
std::string Windows() { return std::string("LC_ALL=C.UTF-8 wine '") + WindowsProgram() + "'"; }
// The git tests put this text into the textconv setting as well, so it must stay valid both in
// Shell and as the start of a command that git runs.
std::string Program() { return WindowsProgram() ? Windows() : Native(); }

Ran Tool(const Folder& folder, const std::string& arguments) { return Shell(folder, Program() + " " + arguments); }

// A failed ASSERT returns from this helper and not from the test that called it: the test is
// marked as failed but runs on.
void Write(const std::string& path, const std::string& content) { ASSERT_TRUE(WriteWholeFile(path, content)) << path; }

// Names starting with a dot are left out, which drops "." and ".." and a .git folder too;
// subfolders are included. readdir gives no fixed order, so the names are sorted to be compared
// with a list. A folder that cannot be opened gives an empty list, the same as an empty folder.
std::vector<std::string> FilesIn(const std::string& path) {
  std::vector<std::string> names;
  DIR* folder = opendir(path.c_str());
  if (!folder) return names;
  while (dirent* item = readdir(folder))
    if (item->d_name[0] != '.') names.push_back(item->d_name);
  closedir(folder);
  std::sort(names.begin(), names.end());
  return names;
}

// Quoted for a shell command line. Code that opens the library inside the test, such as
// PblOpenFile, takes TestData's bare path instead.
std::string Library(const char* file) { return "'" + TestData(file) + "'"; }

// A text shorter than start compares unequal, so no length check is needed first.
bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// Entries in a cat text: its lines that start with "== ".
int Headers(const std::string& text) {
  // The first header can stand at the very start, with no line end before it, as when cat is asked
  // for one entry; the bool counts as 1. "== a\nx\n\n== b\n" gives 1 here and 1 from the loop, so
  // 2.
  int n = StartsWith(text, "== ");
  for (size_t at = text.find("\n== "); at != std::string::npos; at = text.find("\n== ", at + 1)) ++n;
  return n;
}

// The columns are type, object name, time, size and comment, parted by tabs; an empty comment
// still has its tab. The size takes in more than the source: for pb7_pfcapp.pbl, 5987 is the 1284
// bytes of the .sra entry plus the 4703 of the .apl entry, both shown in CatPrintsAStableText.
TEST(Command, ListGivesTheDirectoryLines) {
  REQUIRE_TESTDATA();
  Folder folder;
  const struct {
    const char* file;
    const char* lines;
  } kCases[] = {
      {"pb7_pfcapp.pbl", "Application\tgeneric_pfc_app\t7/21/2003 02:47:28\t5987\tPFC-Based Application\n"},
      {"pb8_pfcapp.pbl", "Application\tgeneric_pfc_app\t9/11/2003 13:18:34\t5929\tPFC-Based Application\n"},
      {"pb10_tutor.pbl",
       "DataWindow\td_dddw_states\t8/15/2007 04:18:55\t13703\tReport for DropDownDataWindow: Grid:  State ID, State "
       "Name, Country\n"
       "DataWindow\td_prodlist\t8/15/2007 04:18:54\t16530\t\n"
       "DataWindow\td_product\t8/15/2007 04:18:54\t25623\t\n"
       "UserObject\tu_dwstandard\t8/15/2007 04:18:55\t37932\tUser-defined standard DataWindow control with built-in "
       "error processing\n"},
  };
  for (const auto& c : kCases) {
    Ran run = Tool(folder, "list " + Library(c.file));
    EXPECT_EQ(0, run.status) << c.file << ": " << run.err;
    EXPECT_EQ(c.lines, run.out) << c.file;
    EXPECT_EQ("", run.err);
  }
  Ran run = Tool(folder, "list " + Library("pb7_catalog.pbl"));
  EXPECT_EQ(0, run.status);
  // One line for each object. TruncatedLibraryListsItsSurvivingEntries uses the same 42 as its
  // upper limit, so the two numbers go together.
  EXPECT_EQ(42, std::count(run.out.begin(), run.out.end(), '\n'));
  // The Unicode libraries of PowerBuilder 11.5 and 2019, whatever their text holds.
  run = Tool(folder, "list " + Library("pb115_reportsdw.pbl"));
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(30, std::count(run.out.begin(), run.out.end(), '\n'));
  EXPECT_EQ("", run.err);
  run = Tool(folder, "list " + Library("pb2019_workarounds.pbl"));
  EXPECT_EQ(0, run.status) << run.err;
  // The line end in front ties the match to the start of a line, so the type column is checked and
  // not just some text within a comment.
  EXPECT_NE(std::string::npos, run.out.find("\nUserObject\tparse_retval_object\t"));
}

TEST(Command, ListNamesAnUnreadableObjectAndFails) {
  Folder folder;
  // Both names have five letters, and the offset below counts on that. The sizes in the listing
  // are comment plus source: 1 + 9 = 10 for a.srw, 1 + 8 = 9 for b.srf.
  std::string file = MakeLibrary({Source("a.srw", "A", "forward\r\n"), Source("b.srf", "B", "global\r\n")});
  // The first record starts at 0x420 and takes 24 bytes plus 6 for the name, 0x1E in all, so the
  // second runs from 0x43E to 0x45C. 0x45C - 0x1E + 8 is thus 0x446, the block address 8 bytes
  // into the second record. A name of another length would move it.
  Put32(&file, 0x45C - 0x1E + 8, 0x10000);  // b.srf's first block, outside the file
  Write(folder / "x.pbl", file);
  Ran run = Tool(folder, "list x.pbl");
  // One unreadable object makes the status 1, yet the listing goes on and still shows the rest.
  EXPECT_EQ(1, run.status);
  // The problem stands in a sixth column, after the comment's. That column is empty for b although
  // it was given the comment B, because a comment is stored at the start of the entry's data and
  // the data is what cannot be read.
  EXPECT_EQ(
      "Window\ta\t9/9/2001 01:46:40\t10\tA\n"
      "Function\tb\t9/9/2001 01:46:40\t9\t\tcannot be read: b.srf: its 9 bytes of data start at 0x10000, "
      "past the end of the file (0x1400, 5120 bytes)\n",
      run.out);
  EXPECT_EQ(
      "tarnwick-pbl: x.pbl: b (Function): b.srf: its 9 bytes of data start at 0x10000, past the end of the "
      "file (0x1400, 5120 bytes)\n",
      run.err);
}

// A library whose child nodes lie past its end (pb7_catalog.pbl cut at
// 0xD0000) lists the objects of its root node's 23 records, and says what it lost.
TEST(Command, TruncatedLibraryListsItsSurvivingEntries) {
  REQUIRE_TESTDATA();
  Folder folder;
  // 0xD0000 is 851968 bytes. Both child nodes, at 0xDF000 and 0xE4000, lie beyond it, while the
  // root node at 0x400 stays whole.
  Write(folder / "cut.pbl", WholeFile(TestData("pb7_catalog.pbl")).substr(0, 0xD0000));
  Ran run = Tool(folder, "list cut.pbl");
  EXPECT_EQ(1, run.status);
  const char* kLost[] = {
      "the directory node at 0xE4000 (left child of the node at 0x400) lies past the end of the file (0xD0000, "
      "851968 bytes): the entries under it cannot be read",
      "the directory node at 0xDF000 (right child of the node at 0x400) lies past the end of the file (0xD0000, "
      "851968 bytes): the entries under it cannot be read"};
  // The same two problems in the forms the two streams give them. On standard output each is a
  // line of type "-" with four empty columns, so that the message falls into the sixth, as it does
  // for an unreadable object.
  std::string lost, said;
  for (const char* text : kLost) {
    lost += std::string("-\t\t\t\t\tcannot be read: ") + text + "\n";
    said += std::string("tarnwick-pbl: cut.pbl: ") + text + "\n";
  }
  // Guards the substr calls below: with less output than lost, the subtraction would wrap round to
  // a huge position and substr would throw.
  ASSERT_GE(run.out.size(), lost.size());
  EXPECT_EQ(lost, run.out.substr(run.out.size() - lost.size()));
  EXPECT_NE(std::string::npos, run.err.find(said)) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("Window\tw_report_rentals\t3/22/1999 18:16:29\t"));
  // Every object line that reads is one of the whole library's.
  std::string whole = Tool(folder, "list " + Library("pb7_catalog.pbl")).out;
  // The lost lines come last, so cutting that many bytes off the end leaves the object lines
  // alone.
  std::string objects = run.out.substr(0, run.out.size() - lost.size());
  size_t lines = 0;
  // Goes line by line: end is the line's closing '\n', and the next line starts one past it. lines
  // counts all of them, readable or not.
  for (size_t at = 0, end; (end = objects.find('\n', at)) != std::string::npos; at = end + 1, ++lines) {
    std::string line = objects.substr(at, end - at);
    // An object in the root node may itself have data past the cut. Its line then carries a
    // problem that the whole library's listing does not have, so it is counted but not looked up.
    if (line.find("\tcannot be read: ") == std::string::npos) {
      EXPECT_NE(std::string::npos, whole.find(line + "\n")) << line;
    }
  }
  // The lower limit keeps the loop from passing on an almost empty listing; the upper one, the 42
  // objects of the whole library, shows that some were really lost.
  EXPECT_GT(lines, 10u);
  EXPECT_LT(lines, 42u);
}

// Checks the written files against text put together here from PblReadSource, so that the
// program's output is compared with what the library code reads for the same entry.
TEST(Command, ExportWritesPainterFiles) {
  REQUIRE_TESTDATA();
  Folder folder;
  Ran run = Tool(folder, "export " + Library("pb9_pbtutor.pbl") + " src");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("\nexported 21, skipped 0, failed 0\n")) << run.out;
  std::vector<std::string> files = FilesIn(folder / "src");
  EXPECT_EQ(21u, files.size());
  // The 21 files are the finished ones; no name with .partial in it may remain beside them.
  for (const std::string& name : files) EXPECT_EQ(std::string::npos, name.find(".partial")) << name;

  PblLibrary library;
  std::string error, source;
  ASSERT_TRUE(PblOpenFile(TestData("pb9_pbtutor.pbl").c_str(), &library, &error)) << error;
  for (const PblEntry& entry : library.entries) {
    // Compiled entries have no file in the export, so they are passed over here too.
    if (entry.form != PBL_SOURCE) continue;
    ASSERT_TRUE(PblReadSource(library, entry, &source, &error)) << error;
    // A header line, a comment line where the entry has a comment, then the source as read. With
    // no comment the second line is missing altogether and not merely empty, as the check of
    // exc_no_rows.sru below shows: "forward" follows the header at once.
    std::string expected = "$PBExportHeader$" + entry.name + "\r\n" +
                           (entry.comment.empty() ? "" : "$PBExportComments$" + entry.comment + "\r\n") + source;
    EXPECT_EQ(expected, WholeFile(folder / ("src/" + entry.name))) << entry.name;
  }
  PblClose(&library);
  EXPECT_TRUE(StartsWith(WholeFile(folder / "src/exc_no_rows.sru"), "$PBExportHeader$exc_no_rows.sru\r\nforward\r\n"));

  // A Unicode library's sources are written in HEXASCII, as the painter of
  // PowerBuilder 10 and later writes them; in code page 1252 with --encoding ansi.
  run = Tool(folder, "export " + Library("pb10_tutor.pbl") + " src10");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("\nexported 4, skipped 0, failed 0\n")) << run.out;
  std::string text = WholeFile(folder / "src10/u_dwstandard.sru");
  const char kStart[] =
      "$PBExportHeader$u_dwstandard.sru\r\n$PBExportComments$User-defined standard DataWindow control with built-in "
      "error processing\r\nforward\r\nglobal type u_d";
  // HEXASCII is marked by the two letters HA before the header line. This source is plain 7-bit
  // text, so the mark is all that sets it apart from the ansi export, and substr(2) below takes it
  // off.
  EXPECT_TRUE(StartsWith(text, std::string("HA") + kStart)) << text.substr(0, 200);
  run = Tool(folder, "export --encoding ansi " + Library("pb10_tutor.pbl") + " ansi10");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(text.substr(2), WholeFile(folder / "ansi10/u_dwstandard.sru"));  // 7-bit text: the same bytes
}

// The test's own HEXASCII of UTF-16LE bytes, from the format's description.
std::string HexAsciiOf(const std::string& utf16le) {
  std::string out;
  std::vector<unsigned> units;
  // Joins two bytes into a unit, the low one first. The casts keep a byte such as 0xE4 from being
  // widened as a negative number, which would set the high bits of the unit. An odd last byte is
  // dropped.
  for (size_t i = 0; i + 1 < utf16le.size(); i += 2)
    units.push_back(static_cast<unsigned char>(utf16le[i]) | static_cast<unsigned char>(utf16le[i + 1]) << 8);
  for (size_t i = 0; i < units.size();) {
    // Units below 0x80 are written as they are, line ends included; the run below starts at the
    // first unit that is not.
    if (units[i] < 0x80) {
      out += static_cast<char>(units[i++]);
      continue;
    }
    // Finds the end of the whole run of units from 0x80 up, since the opening mark gives its
    // length. That length counts units, not bytes: U+FF09 U+FF0B becomes
    // $$HEX2$$09ff0bff$$ENDHEX$$.
    size_t end = i;
    while (end < units.size() && units[end] >= 0x80) ++end;
    out += "$$HEX" + std::to_string(end - i) + "$$";
    char four[16];
    for (; i < end; ++i) {
      // Four digits for each unit, low byte first: U+FF08 gives 08ff.
      snprintf(four, sizeof(four), "%02x%02x", units[i] & 0xFF, units[i] >> 8);
      out += four;
    }
    out += "$$ENDHEX$$";
  }
  return out;
}

// HEXASCII byte for byte, every unit kept: the sources SOURCES.md names as
// holding units code page 1252 has no form for, lone surrogates among them.
TEST(Command, UnicodeLibrariesExportEveryUnitAsHexAscii) {
  REQUIRE_TESTDATA();
  Folder folder;
  const struct {
    const char* library;
    const char* entry;
    const char* holds;  // a run the file must hold
  } kCases[] = {
      {"pb115_reportsdw.pbl", "attrib_rotate_emp_total_comp.srd", "e4db"},  // U+DBE4, low byte first
      {"pb115_reportsdw.pbl", "customers_with_nested_orders.srd", "$$HEX"},
      {"pb115_reportsdw.pbl", "d_emp_by_dept.srd", "$$HEX"},
      {"pb115_reportsdw.pbl", "d_fin_data_graph.srd", "$$HEX"},
      {"pb115_reportsdw.pbl", "d_fin_data_graph_detail.srd", "$$HEX"},
      {"pb115_reportsdw.pbl", "emp_info_freeform_watermark.srd", "$$HEX"},
      {"pb115_reportsdw.pbl", "expenses.srd", "$$HEX"},
      {"pb115_reportsdw.pbl", "tabular_orders.srd", "$$HEX"},
      {"pb2019_workarounds.pbl", "parse_retval_object.sru", "$$HEX1$$08ff$$ENDHEX$$"},      // U+FF08
      {"pb2019_workarounds.pbl", "parse_retval_object.sru", "$$HEX2$$09ff0bff$$ENDHEX$$"},  // U+FF09 U+FF0B
  };
  // Which libraries have been exported so far. The cases name a library several times, and
  // operator[] starts a new key at false, so the export runs at its first case alone and the later
  // ones read the same folder.
  std::map<std::string, bool> exported;
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.library) + " " + c.entry);
    std::string out = std::string(c.library) + ".src";
    if (!exported[c.library]) {
      Ran run = Tool(folder, "export " + Library(c.library) + " '" + out + "'");
      EXPECT_EQ(0, run.status) << run.err;
      EXPECT_NE(std::string::npos, run.out.find(", skipped 0, failed 0\n")) << run.out;
      exported[c.library] = true;
    }
    std::string file = WholeFile(folder / (out + "/" + c.entry));
    // Expected from the chain's bytes: the header line, the comment line
    // where there is a comment, the source without a trailing NUL.
    PblLibrary library;
    std::string error, data;
    ASSERT_TRUE(PblOpenFile(TestData(c.library).c_str(), &library, &error)) << error;
    const PblEntry* entry = nullptr;
    for (const PblEntry& e : library.entries)
      if (e.name == c.entry) entry = &e;
    ASSERT_TRUE(entry);
    // The raw data, comment and source together, rather than PblReadSource: the expected file is
    // then built by this test's own HexAsciiOf from the stored bytes, and a lone surrogate cannot
    // be lost in a conversion on the way.
    ASSERT_TRUE(PblReadData(library, *entry, &data, &error)) << error;
    // commentLength counts UTF-16 units, so the comment takes twice as many bytes; the source
    // starts right after it.
    std::string comment = data.substr(0, 2 * entry->commentLength), source = data.substr(comment.size());
    // A closing NUL is two zero bytes here, and one of them at most is taken off. The size check
    // keeps the subtraction from wrapping on an empty source.
    if (source.size() >= 2 && source.compare(source.size() - 2, 2, std::string(2, '\0')) == 0)
      source.resize(source.size() - 2);
    std::string expected = "HA$PBExportHeader$" + std::string(c.entry) + "\r\n" +
                           (comment.empty() ? "" : "$PBExportComments$" + HexAsciiOf(comment) + "\r\n") +
                           HexAsciiOf(source);
    PblClose(&library);
    // Compared by size and then as a plain truth value, so a mismatch reports the two lengths
    // without printing both files in full.
    EXPECT_EQ(expected.size(), file.size());
    EXPECT_TRUE(expected == file);
    EXPECT_NE(std::string::npos, file.find(c.holds));
    // Whatever the source holds, the file is 7-bit throughout, since higher units appear as hex
    // digits.
    for (unsigned char byte : file) ASSERT_LT(byte, 0x80);
  }
  // The lone surrogates: units 2321 and 2323 of the text, each alone in its run.
  std::string file = WholeFile(folder / "pb115_reportsdw.pbl.src/attrib_rotate_emp_total_comp.srd");
  std::u16string units;
  std::string why;
  // substr(2) skips the HA mark, which is not part of the encoded text.
  ASSERT_TRUE(PblFromHexAscii(file.substr(2), &units, &why)) << why;
  // The header line is 7-bit, so its length in bytes is also its length in units, and the
  // positions below count from the start of the source. They hold as long as this entry has no
  // comment line between the two.
  size_t header = strlen("$PBExportHeader$attrib_rotate_emp_total_comp.srd\r\n");
  // The highest unit read below is header + 2324, so the text must be longer than that.
  ASSERT_GT(units.size(), header + 2324);
  EXPECT_EQ(0xDBE4, units[header + 2321]);
  EXPECT_EQ(0xDBE4, units[header + 2323]);
  // 0xDBE4 is the first half of a surrogate pair and would need a unit from 0xDC00 to 0xDFFF after
  // it. These two checks show that none follows, so both are truly alone and must survive the
  // export as they are.
  EXPECT_FALSE(units[header + 2322] >= 0xDC00 && units[header + 2322] < 0xE000);
  EXPECT_FALSE(units[header + 2324] >= 0xDC00 && units[header + 2324] < 0xE000);
}

// The painter's other encodings: UTF-8 and UTF-16LE with a byte order mark,
// and code page 1252, which refuses what it cannot hold, naming it.
TEST(Command, ExportEncodings) {
  REQUIRE_TESTDATA();
  Folder folder;
  const char kEntry[] = "parse_retval_object.sru";
  // The option is given once with a blank and once with "=", so both ways of writing it are
  // covered.
  Ran run = Tool(folder, "export --encoding utf16le " + Library("pb2019_workarounds.pbl") + " w");
  EXPECT_EQ(0, run.status) << run.err;
  run = Tool(folder, "export --encoding=utf8 " + Library("pb2019_workarounds.pbl") + " u");
  EXPECT_EQ(0, run.status) << run.err;
  PblLibrary library;
  std::string error;
  std::u16string units;
  ASSERT_TRUE(PblOpenFile(TestData("pb2019_workarounds.pbl").c_str(), &library, &error)) << error;
  for (const PblEntry& entry : library.entries) {
    if (entry.name != kEntry) continue;
    ASSERT_TRUE(PblReadSourceUnits(library, entry, &units, &error)) << error;
    std::u16string header = u"$PBExportHeader$parse_retval_object.sru\r\n";
    if (!entry.commentUnits.empty()) header += u"$PBExportComments$" + entry.commentUnits + u"\r\n";
    // The byte order mark U+FEFF with its low byte first, as the units after it are written.
    std::string utf16 = "\xFF\xFE";
    for (char16_t unit : header + units) {
      utf16 += static_cast<char>(unit & 0xFF);
      utf16 += static_cast<char>(unit >> 8);
    }
    EXPECT_TRUE(utf16 == WholeFile(folder / (std::string("w/") + kEntry)));
    // The expected text goes through the library's own converter, so this compares the program
    // with that code and not with fixed bytes.
    EXPECT_TRUE("\xEF\xBB\xBF" + PblUtf16ToUtf8(header + units) == WholeFile(folder / (std::string("u/") + kEntry)));
  }
  PblClose(&library);
  // Fixed bytes for one known character, which would catch an error that the converter made on
  // both sides above. It also needs the entry to have been exported, whether or not the loop found
  // it.
  EXPECT_NE(std::string::npos, WholeFile(folder / (std::string("u/") + kEntry)).find("\xEF\xBC\x88"));  // U+FF08

  // Sources that code page 1252 cannot hold are refused one by one and the others still written:
  // 22 + 8 is the 30 objects that list counts. The 8 are as many as the sources of this library
  // named in UnicodeLibrariesExportEveryUnitAsHexAscii. Any refusal makes the status 1.
  run = Tool(folder, "export --encoding ansi " + Library("pb115_reportsdw.pbl") + " a");
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.out.find("\nexported 22, skipped 0, failed 8\n")) << run.out;
  EXPECT_NE(std::string::npos,
            run.out.find("FAILED attrib_rotate_emp_total_comp (DataWindow): attrib_rotate_emp_total_comp.srd: its "
                         "source holds "))
      << run.out;
  // A refused source leaves no file behind, not even a partly written one.
  EXPECT_EQ(22u, FilesIn(folder / "a").size());
  // An encoding it does not know, and an option that belongs to cat, are errors in the arguments,
  // hence 2 and not the 1 of a failed export.
  EXPECT_EQ(2, Tool(folder, "export --encoding latin1 " + Library("pb10_tutor.pbl") + " x").status);
  EXPECT_EQ(2, Tool(folder, "export --all " + Library("pb10_tutor.pbl") + " x").status);
}

// pb2019_workarounds.pbl's entry with an empty name: listed as such, exported
// under a name that says so, and the library is not refused.
TEST(Command, EntryWithoutANameIsListedAndExported) {
  REQUIRE_TESTDATA();
  Folder folder;
  const char kFile[] = "eon_cjsonnodeex (entry without a name).sru";
  Ran run = Tool(folder, "list " + Library("pb2019_workarounds.pbl"));
  // A missing name is a note and not a failure: the status stays 0, with the name column empty,
  // the note in the sixth column, and the same said on standard error.
  EXPECT_EQ(0, run.status);
  EXPECT_NE(std::string::npos, run.out.find(std::string("\nUserObject\t\t6/22/2016 06:26:34\t42392\t\tno name: "
                                                        "exported as ") +
                                            kFile + "\n"))
      << run.out;
  EXPECT_NE(std::string::npos, run.err.find("the entry without a name at 0xF8B44: exported as ")) << run.err;

  run = Tool(folder, "export " + Library("pb2019_workarounds.pbl") + " src");
  EXPECT_EQ(0, run.status) << run.out;
  EXPECT_NE(std::string::npos,
            run.out.find(std::string("to src/") + kFile +
                         "\nnote: the entry at 0xF8B44 has no name; its source is that of eon_cjsonnodeex from "
                         "eon_cjsonnode, so it is written as a UserObject under a name that says it had none\n"))
      << run.out;
  // The header line repeats the made-up file name in full, so the file and its first line agree.
  std::string text = WholeFile(folder / (std::string("src/") + kFile));
  EXPECT_TRUE(StartsWith(text, std::string("HA$PBExportHeader$") + kFile +
                                   "\r\nforward\r\nglobal type eon_cjsonnodeex from eon_cjsonnode\r\n"))
      << text.substr(0, 200);
  std::vector<std::string> files = FilesIn(folder / "src");
  EXPECT_EQ(106u, files.size());
  // The name taken from the source is not used by itself, so nobody takes the file for an entry
  // that really had that name.
  EXPECT_TRUE(std::find(files.begin(), files.end(), "eon_cjsonnodeex.sru") == files.end());

  run = Tool(folder, "cat " + Library("pb2019_workarounds.pbl"));
  EXPECT_EQ(0, run.status);
  EXPECT_NE(std::string::npos, run.out.find("\n== the entry without a name at 0xF8B44\ntype UserObject source\n"
                                            "version 0600\ntime 6/22/2016 06:26:34 UTC\nsize 42392\ncomment\nsource\n"
                                            "forward\nglobal type eon_cjsonnodeex from eon_cjsonnode\n"));
}

TEST(Command, ExportRefusesUnsafeNames) {
  Folder folder;
  // Five objects, one of which gets a file. ../evil holds a slash, con is a Windows device name,
  // w_ok differs from W_OK by case alone and would overwrite it where file names ignore case, and
  // compiled.win has no source, which counts as skipped and not as failed.
  std::string file =
      MakeLibrary({Source("../evil.srw", "", "x"), Source("W_OK.srw", "", "a"), Source("con.srw", "", "b"),
                   Source("w_ok.srw", "", "c"), Source("compiled.win", "", "d")});
  Write(folder / "x.pbl", file);
  Ran run = Tool(folder, "export x.pbl out");
  EXPECT_EQ(1, run.status);
  // The lines come in byte order of the names, so the capital W of W_OK goes before compiled and
  // W_OK, coming first, keeps the file name. Its 27 bytes are the header line, 16 + 8 + 2, and 1
  // of source.
  EXPECT_EQ(
      "FAILED ../evil (Window): refused: the name holds the character '/', which a plain file name cannot; it "
      "is not exported\n"
      "wrote 27 bytes to out/W_OK.srw\n"
      "skipped compiled (Window): no source entry\n"
      "FAILED con (Window): refused: the name is the device name con; it is not exported\n"
      "FAILED w_ok (Window): refused: the file W_OK.srw was written for another entry of this run\n"
      "exported 1, skipped 1, failed 3\n",
      run.out);
  EXPECT_EQ(std::vector<std::string>{"W_OK.srw"}, FilesIn(folder / "out"));
  // From out, ../evil.srw would land in the test's own folder; its contents show that nothing was
  // written there.
  EXPECT_EQ((std::vector<std::string>{"out", "x.pbl"}), FilesIn(folder.path));
}

TEST(Command, CatPrintsAStableText) {
  REQUIRE_TESTDATA();
  Folder folder;
  Ran run = Tool(folder, "cat " + Library("pb7_pfcapp.pbl"));
  EXPECT_EQ(0, run.status) << run.err;
  // By default the source entries alone, so that regenerating (which stamps
  // the compiled entries) changes nothing in the text.
  const char kSource[] =
      "== generic_pfc_app.sra\n"
      "type Application source\n"
      "version 0600\n"
      "time 7/21/2003 02:47:28 UTC\n"
      "size 1284\n"
      "comment PFC-Based Application\n"
      "source\n"
      "forward\n"
      "global type generic_pfc_app from application\n";
  EXPECT_TRUE(StartsWith(run.out, std::string("library ANSI, version 0600\n"
                                              "time 7/28/1998 15:01:52 UTC\n"
                                              "comment 7.0 PFC Application used for migration puproses only\n"
                                              "\n") +
                                      kSource))
      << run.out;
  EXPECT_EQ(1, Headers(run.out));
  // A second run gives the same bytes. Git compares two such texts, so anything that varied from
  // run to run would show as a change.
  EXPECT_EQ(run.out, Tool(folder, "cat " + Library("pb7_pfcapp.pbl")).out);
  // With --all, every entry.
  run = Tool(folder, "cat --all " + Library("pb7_pfcapp.pbl"));
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_TRUE(StartsWith(run.out,
                         "library ANSI, version 0600\n"
                         "time 7/28/1998 15:01:52 UTC\n"
                         "comment 7.0 PFC Application used for migration puproses only\n"
                         "\n"
                         "== generic_pfc_app.apl\n"
                         "type Application compiled\n"
                         "version 0600\n"
                         "time 7/21/2003 02:47:28 UTC\n"
                         "size 4703\n"
                         "\n"
                         "== generic_pfc_app.pra\n"))
      << run.out;
  EXPECT_NE(std::string::npos, run.out.find(kSource));
  // The .apl, .pra and .sra entries of the one object.
  EXPECT_EQ(3, Headers(run.out));

  // One entry by its name, or the entries of one object.
  run = Tool(folder, "cat " + Library("pb7_pfcapp.pbl") + " generic_pfc_app.sra");
  EXPECT_EQ(0, run.status);
  // Asked for by name, an entry comes without the lines about the library, so its header is the
  // very first thing printed.
  EXPECT_EQ(0u, run.out.find("== generic_pfc_app.sra\n"));
  EXPECT_EQ(1, Headers(run.out));
  // A name without an ending stands for the object and brings its compiled entries too, without
  // --all: 3 headers, against 1 for the full entry name above.
  run = Tool(folder, "cat " + Library("pb7_pfcapp.pbl") + " generic_pfc_app");
  EXPECT_EQ(3, Headers(run.out));
  run = Tool(folder, "cat " + Library("pb7_pfcapp.pbl") + " w_none");
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find("no entry w_none"));
}

TEST(Command, CatShowsStrayControlBytesAndCodePage1252AsUtf8) {
  Folder folder;
  // The size shown is 4 bytes of comment and 13 of source, 17. A lone CR and the byte 0x01 are
  // printed as visible \x codes, while CR LF becomes a plain line end and the tab stays. The last
  // line has no line end, and a marker line says so.
  Write(folder / "x.pbl", MakeLibrary({Source("a.srw", "caf\xE9", "a\rb\r\nc\x01\td\xE9\r\ne")}));
  Ran run = Tool(folder, "cat x.pbl a.srw");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(
      "== a.srw\ntype Window source\nversion 0600\ntime 9/9/2001 01:46:40 UTC\nsize 17\n"
      "comment caf\xC3\xA9\nsource\na\\x0Db\nc\\x01\td\xC3\xA9\ne\n\\ no line end\n\n",
      run.out);
}

// An ANSI library's text in the code page --codepage names, in list and cat.
TEST(Command, CodePageOfAnAnsiLibrary) {
  Folder folder;
  // One case for each code page, with a comment and a source as stored and the UTF-8 that list and
  // cat should print. The 932 source is the single byte 0x5C, which has to come out as a
  // backslash.
  const struct {
    const char* codePage;
    const char* comment;  // as stored
    const char* source;
    const char* utf8Comment;
    const char* utf8Source;
  } kCases[] = {
      {"936", "\xD6\xD0\xCE\xC4\xD7\xA2\xCA\xCD", "s = \"\xD6\xD0\"\r\n",
       "\xE4\xB8\xAD\xE6\x96\x87\xE6\xB3\xA8\xE9\x87\x8A", "s = \"\xE4\xB8\xAD\""},                   // 中文注释
      {"950", "\xA4\xA4\xA4\xE5", "\xA4\xA4\r\n", "\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD"},        // 中文
      {"932", "\x93\xFA\x96\x7B\x8C\xEA", "\x5C\r\n", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\\"},  // 日本語
      {"949", "\xC7\xD1\xB1\xDB", "\xC7\xD1\r\n", "\xED\x95\x9C\xEA\xB8\x80", "\xED\x95\x9C"},        // 한글
      {"1251", "\xCF\xF0\xE8", "\xE0\r\n", "\xD0\x9F\xD1\x80\xD0\xB8", "\xD0\xB0"},
      {"1250", "\x8A", "\xE8\r\n", "\xC5\xA0", "\xC4\x8D"},
      {"1252", "caf\xE9", "\x80\r\n", "caf\xC3\xA9", "\xE2\x82\xAC"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.codePage);
    Write(folder / "x.pbl", MakeLibrary({Source("w_a.srw", c.comment, c.source)}));
    Ran run = Tool(folder, std::string("list --codepage ") + c.codePage + " x.pbl");
    EXPECT_EQ(0, run.status) << run.err;
    // The size counts stored bytes and not those of the UTF-8 printed beside it. For 1251 it is 3
    // + 3 = 6, although the comment alone takes 6 bytes as UTF-8.
    EXPECT_EQ(std::string("Window\tw_a\t9/9/2001 01:46:40\t") + std::to_string(strlen(c.comment) + strlen(c.source)) +
                  "\t" + c.utf8Comment + "\n",
              run.out);
    run = Tool(folder, std::string("cat x.pbl --codepage=") + c.codePage);  // as git adds the path: anywhere
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos,
              run.out.find(std::string("\ncomment ") + c.utf8Comment + "\nsource\n" + c.utf8Source + "\n\n"))
        << run.out;
    // The export keeps the bytes as stored.
    run = Tool(folder, std::string("export --codepage ") + c.codePage + " x.pbl out");
    EXPECT_EQ(0, run.status) << run.out;
    EXPECT_EQ(std::string("$PBExportHeader$w_a.srw\r\n$PBExportComments$") + c.comment + "\r\n" + c.source,
              WholeFile(folder / "out/w_a.srw"));
  }
  // An unsupported number, a word, a missing value, an option of export and an unknown option: all
  // end with 2 and a message that starts with the program's name.
  for (const char* bad : {"--codepage 437", "--codepage x", "--codepage", "--encoding utf8", "--whatever"}) {
    Ran run = Tool(folder, std::string("list ") + bad + " x.pbl");
    EXPECT_EQ(2, run.status) << bad;
    EXPECT_EQ(0u, run.err.find("tarnwick-pbl: ")) << run.err;
  }
}

// A Unicode library's Chinese comment and text, in list and cat as UTF-8.
TEST(Command, ChineseCommentInListAndCat) {
  Folder folder;
  std::string comment = Units({0x4E2D, 0x6587, 0x6CE8, 0x91CA});  // 中文注释
  // Wide and Units give the bytes of UTF-16 text. In the entry below, comment and source form one
  // block of data, and the 4 beside it is the comment's length in units, 8 bytes.
  std::string source = Wide("global type w_a from window\r\n") + Units({0x7A97, 0x53E3}) + Wide("\r\n");
  std::string file = MakeLibrary({{Wide("w_a.srw"), comment + source, 4, 1000000000},
                                  {Wide("w_") + Units({0x7A97}) + Wide(".srw"), Wide("x\r\n"), 0, 1000000000}},
                                 true, Units({0x5E93}));
  Write(folder / "x.pbl", file);
  Ran run = Tool(folder, "list x.pbl");
  EXPECT_EQ(0, run.status) << run.err;
  // Sizes are bytes here too: the first entry has 8 of comment and 66 of source, 74, and the
  // second has three units, "x", CR and LF, which make 6.
  EXPECT_EQ("Window\tw_a\t9/9/2001 01:46:40\t" + std::to_string(comment.size() + source.size()) +
                "\t\xE4\xB8\xAD\xE6\x96\x87\xE6\xB3\xA8\xE9\x87\x8A\n"
                "Window\tw_\xE7\xAA\x97\t9/9/2001 01:46:40\t6\t\n",
            run.out);
  run = Tool(folder, "cat x.pbl");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(std::string("library Unicode, version 0600\ntime 7/9/1998 16:00:00 UTC\ncomment \xE5\xBA\x93\n\n") +
                "== w_a.srw\ntype Window source\nversion 0600\ntime 9/9/2001 01:46:40 UTC\nsize " +
                std::to_string(comment.size() + source.size()) +
                "\n"
                "comment \xE4\xB8\xAD\xE6\x96\x87\xE6\xB3\xA8\xE9\x87\x8A\nsource\nglobal type w_a from window\n"
                "\xE7\xAA\x97\xE5\x8F\xA3\n\n"
                "== w_\xE7\xAA\x97.srw\ntype Window source\nversion 0600\ntime 9/9/2001 01:46:40 UTC\nsize 6\ncomment\n"
                "source\nx\n\n",
            run.out);
  // The argument is UTF-8 while the library stores the name as UTF-16, so a match needs one of
  // them converted first.
  run = Tool(folder, "cat x.pbl w_\xE7\xAA\x97");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(1, Headers(run.out));
  // Its export: the name in the file name (UTF-8 here), the characters as HEXASCII runs.
  run = Tool(folder, "export x.pbl out");
  EXPECT_EQ(0, run.status) << run.out;
  EXPECT_EQ(
      "HA$PBExportHeader$w_a.srw\r\n$PBExportComments$$$HEX4$$2d4e8765e86cca91$$ENDHEX$$\r\n"
      "global type w_a from window\r\n$$HEX2$$977ae353$$ENDHEX$$\r\n",
      WholeFile(folder / "out/w_a.srw"));
  // The same character in two forms: UTF-8 in the file's name, a HEXASCII run in the header line
  // inside it.
  EXPECT_EQ("HA$PBExportHeader$w_$$HEX1$$977a$$ENDHEX$$.srw\r\nx\r\n", WholeFile(folder / "out/w_\xE7\xAA\x97.srw"));
}

// Paths in any language, on Linux and through the Windows program's wide
// file names alike.
TEST(Command, PathsInAnyLanguage) {
  Folder folder;
  std::string place = folder / "\xE5\xBA\x93";  // 库
  ASSERT_EQ(0, mkdir(place.c_str(), 0777));
  Write(place + "/\xE6\xB5\x8B\xE8\xAF\x95.pbl", MakeLibrary({Source("w_a.srw", "A", "forward\r\n")}));
  Ran run = Tool(folder, "list '\xE5\xBA\x93/\xE6\xB5\x8B\xE8\xAF\x95.pbl'");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("Window\tw_a\t9/9/2001 01:46:40\t10\tA\n", run.out);
  run = Tool(folder, "export '\xE5\xBA\x93/\xE6\xB5\x8B\xE8\xAF\x95.pbl' '\xE8\xBE\x93\xE5\x87\xBA'");
  EXPECT_EQ(0, run.status) << run.out << run.err;
  // The 55 bytes are the header line, 16 + 7 + 2 = 25, the comment line, 18 + 1 + 2 = 21, and the
  // 9 of the source. The output folder did not exist before; the export makes it.
  EXPECT_EQ("wrote 55 bytes to \xE8\xBE\x93\xE5\x87\xBA/w_a.srw\nexported 1, skipped 0, failed 0\n", run.out);
  EXPECT_EQ("$PBExportHeader$w_a.srw\r\n$PBExportComments$A\r\nforward\r\n",
            WholeFile(folder / "\xE8\xBE\x93\xE5\x87\xBA/w_a.srw"));
  run = Tool(folder, "cat '\xE5\xBA\x93/\xE6\xB5\x8B\xE8\xAF\x95.pbl' w_a");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(1, Headers(run.out));
}

TEST(Command, GitDiffShowsTheChangeThroughTextconv) {
  REQUIRE_TESTDATA();
  Folder folder;
  // GTEST_SKIP returns from the test, so nothing below runs without git.
  if (Shell(folder, "git --version").status != 0) GTEST_SKIP() << "git is not installed";
  // A name and an address given on the command line let commits work on a machine with no git
  // identity set. core.autocrlf=false keeps git from changing line ends in the files.
  std::string git = "git -c user.name=t -c user.email=t@t -c core.autocrlf=false";
  // The program's path has single quotes inside the double quotes of this command, so they are
  // stored with the setting and protect the path again when git runs it.
  ASSERT_EQ(0, Shell(folder,
                     "git init -q . && echo '*.pbl diff=pbl' > .gitattributes && git config diff.pbl.textconv "
                     "\"" +
                         Program() + " cat\"")
                   .status);
  // Commits the PowerBuilder 7 library and then puts the 8 one in its place uncommitted, for the
  // diff below to compare. The rm makes the second cp create a new file, which works even where
  // the first copy came out read-only.
  ASSERT_EQ(0, Shell(folder, "cp " + Library("pb7_pfcapp.pbl") + " app.pbl && " + git + " add . && " + git +
                                 " commit -qm one && rm -f app.pbl && cp " + Library("pb8_pfcapp.pbl") + " app.pbl")
                   .status);
  Ran run = Shell(folder, git + " diff app.pbl");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("\n-comment 7.0 PFC Application used for migration puproses only\n"))
      << run.out;
  EXPECT_NE(std::string::npos, run.out.find("\n+comment 8.0 PFC Application used for migration puproses only\n"));
  EXPECT_NE(std::string::npos, run.out.find("\n-time 7/21/2003 02:47:28 UTC\n"));
  EXPECT_NE(std::string::npos, run.out.find("\n+time 9/11/2003 13:11:58 UTC\n")) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("generic_pfc_app.apl"));  // compiled entries are left out
  // Git would print this for a library it could not show as text, so its absence means that
  // textconv was used.
  EXPECT_EQ(std::string::npos, run.out.find("Binary files"));

  // A regenerate stamps and rewrites the compiled entries only: no change to show.
  ASSERT_EQ(0, Shell(folder, "git add . && " + git + " commit -qm two").status);
  Write(folder / "app.pbl", MakeLibrary({Source("w_a.srw", "A", "forward\r\n", 1000000000),
                                         Source("w_a.win", "", "compiled one", 1000000000)}));
  ASSERT_EQ(0, Shell(folder, "git add . && " + git + " commit -qm three").status);
  // The compiled entry gets other bytes of the same length and a time one day, 86400 seconds,
  // later; the source entry is the same. Since cat leaves compiled entries out, both versions give
  // the same text and the diff is empty.
  Write(folder / "app.pbl", MakeLibrary({Source("w_a.srw", "A", "forward\r\n", 1000000000),
                                         Source("w_a.win", "", "compiled two", 1000086400)}));
  run = Shell(folder, git + " diff app.pbl");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.out);
  // Without textconv git compares the raw files. This proves that the empty diff above comes from
  // the text and not from two equal files.
  run = Shell(folder, git + " diff --no-textconv --stat app.pbl");
  EXPECT_NE(std::string::npos, run.out.find("app.pbl")) << run.out;  // the file did change
}

// A library whose second entry's chain points outside the file.
std::string DamagedLibrary() {
  std::string file = MakeLibrary({Source("a.srw", "A", "forward\r\n"), Source("b.srf", "", "global\r\n")});
  // The block address in the second record, 0x446, worked out as in
  // ListNamesAnUnreadableObjectAndFails; it holds for names of five letters. b.srf has no comment
  // here, so its messages speak of 8 bytes.
  Put32(&file, 0x45C - 0x1E + 8, 0x10000);
  return file;
}

// What git needs of a textconv: a text and status 0 for every version of a
// file, damaged or not a library at all; an empty comment has no trailing
// blank, and each problem is said once.
TEST(Command, CatGivesATextForADamagedOrForeignFile) {
  Folder folder;
  Write(folder / "damaged.pbl", DamagedLibrary());
  Ran run = Tool(folder, "cat damaged.pbl");
  // Status 0 in spite of the damage, where list gives 1 for the same kind of library: git would
  // take a failing textconv as an error and stop.
  EXPECT_EQ(0, run.status);
  // Version, time and size come from the entry's record and are still shown. The problem line
  // stands where comment and source would be, as both are in the data that cannot be read.
  EXPECT_EQ(
      "library ANSI, version 0600\ntime 7/9/1998 16:00:00 UTC\ncomment\n\n"
      "== a.srw\ntype Window source\nversion 0600\ntime 9/9/2001 01:46:40 UTC\nsize 10\ncomment A\n"
      "source\nforward\n\n"
      "== b.srf\ntype Function source\nversion 0600\ntime 9/9/2001 01:46:40 UTC\nsize 8\n"
      "problem its 8 bytes of data start at 0x10000, past the end of the file (0x1400, 5120 bytes)\n\n",
      run.out);
  EXPECT_EQ(
      "tarnwick-pbl: damaged.pbl: b.srf: its 8 bytes of data start at 0x10000, past the end of the file "
      "(0x1400, 5120 bytes)\n",
      run.err);
  run = Tool(folder, "cat damaged.pbl b");
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(1, Headers(run.out));

  // Records a node cannot give: once in the text, once on standard error.
  std::string lost = MakeLibrary({Source("a.srw", "", "x"), Source("b.srw", "", "y"), Source("c.srw", "", "z")});
  // 0x420 + 24 + 6 is 0x43E, the second record's start, and 3 more is the last character of its
  // ENT* mark. With that record unreadable the place of the third is not known either, so c.srw is
  // lost with b.srw and one header remains.
  lost[0x420 + 24 + 6 + 3] = 'X';  // the second record's signature
  Write(folder / "lost.pbl", lost);
  run = Tool(folder, "cat lost.pbl");
  EXPECT_EQ(0, run.status);
  const char kLost[] =
      "entry record 2 of the node at 0x400 (at 0x43E) does not start with ENT*: it and the node's "
      "record after it cannot be read";
  EXPECT_TRUE(StartsWith(run.out, std::string("library ANSI, version 0600\ntime 7/9/1998 16:00:00 UTC\ncomment\n"
                                              "problem ") +
                                      kLost + "\n\n== a.srw\n"))
      << run.out;
  EXPECT_EQ(1, Headers(run.out));
  EXPECT_EQ(std::string("tarnwick-pbl: lost.pbl: ") + kLost + "\n", run.err);

  // Contents that are no readable library and the one line that cat prints for each. Those with
  // NUL bytes are given with their length, since a std::string made from a bare literal would end
  // at the first NUL.
  const struct {
    const char* file;
    std::string content;
    const char* line;
  } kForeign[] = {
      {"empty.pbl", "", "not a library: an empty file (0 bytes)\n"},
      {"notes.pbl", "just some text\r\n", "not a library: a text file (16 bytes)\n"},
      {"picture.pbl", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
       "not a library: a binary file of another kind (16 bytes)\n"},
      {"wide.pbl", std::string("\xFF\xFEh\0i\0", 6), "not a library: a UTF-16 text file (6 bytes)\n"},
      {"header.pbl", MakeLibrary({}).substr(0, 600),  // a header, then nothing
       "a damaged library (600 bytes): the file has 600 bytes, fewer than the 4096 of a header, a bitmap and the root "
       "node\n"},
      {"rootless.pbl", MakeLibrary({}).replace(0x400, 4, "XXXX"),
       "a damaged library (4096 bytes): the root node at 0x400 does not start with NOD*\n"},
  };
  for (const auto& c : kForeign) {
    Write(folder / c.file, c.content);
    run = Tool(folder, std::string("cat ") + c.file);
    // The line goes to standard output, where git takes it as the file's text; standard error
    // stays empty and the status is 0, so a history with such a version can still be shown.
    EXPECT_EQ(0, run.status) << c.file;
    EXPECT_EQ(c.line, run.out);
    EXPECT_EQ("", run.err);
  }
  // The limits of that leniency: a file that cannot be read at all or an entry that is not there
  // gives 1, and a missing argument gives 2.
  EXPECT_EQ(1, Tool(folder, "cat missing.pbl").status);
  EXPECT_EQ(1, Tool(folder, "cat damaged.pbl w_none").status);
  EXPECT_EQ(1, Tool(folder, "cat .").status);  // a folder: nothing to read
  EXPECT_EQ(2, Tool(folder, "cat").status);
}

TEST(Command, GitLogShowsEveryCommitThroughDamagedAndForeignVersions) {
  Folder folder;
  if (Shell(folder, "git --version").status != 0) GTEST_SKIP() << "git is not installed";
  std::string git = "git -c user.name=t -c user.email=t@t -c core.autocrlf=false";
  // The configuration as the README gives it.
  Write(folder / ".gitattributes", "*.pbl diff=pbl\n");
  ASSERT_EQ(0, Shell(folder, "git init -q .").status);
  // Appends to the file that "git init" has just made, so the settings git wrote there stay.
  FILE* config = fopen((folder / ".git/config").c_str(), "ab");
  ASSERT_TRUE(config);
  fputs(("[diff \"pbl\"]\n\ttextconv = " + Program() + " cat\n").c_str(), config);
  fclose(config);
  // A good library, a damaged one, a text file and a good one again, committed in this order, so
  // that neighbouring commits compare each kind with the next.
  const std::string kVersions[] = {MakeLibrary({Source("a.srw", "first", "one\r\n")}), DamagedLibrary(),
                                   "not a library\n", MakeLibrary({Source("a.srw", "last", "four\r\n")})};
  for (size_t i = 0; i < 4; ++i) {
    Write(folder / "app.pbl", kVersions[i]);
    ASSERT_EQ(0, Shell(folder, git + " add . && " + git + " commit -qm version" + std::to_string(i + 1)).status);
  }
  Ran run = Shell(folder, git + " log -p");
  EXPECT_EQ(0, run.status) << run.err;
  // Each part is looked for on its own, so their order in the log is not checked. The 14 bytes are
  // "not a library" and its line end.
  for (const char* part :
       {"    version4\n", "+comment last\n", "+four\n", "    version3\n", "+not a library: a text file (14 bytes)\n",
        "    version2\n", "+problem its 8 bytes of data start at 0x10000", "    version1\n", "+comment first\n"})
    EXPECT_NE(std::string::npos, run.out.find(part)) << part << "\n" << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("Binary files"));
  // HEAD is version4, so this compares version2, the damaged library, with version3, the text
  // file: the header of b.srf appears as a removed line, although its data could not be read.
  run = Shell(folder, git + " diff HEAD~2 HEAD~1");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("-== b.srf\n")) << run.out;
}

TEST(Command, ExitStatusTwoForBadArgumentsOneForAMissingLibrary) {
  Folder folder;
  // No command, no library, an unknown command, an option without a library and one library too
  // many all give 2; asking for help is no error and gives 0.
  EXPECT_EQ(2, Tool(folder, "").status);
  EXPECT_EQ(2, Tool(folder, "list").status);
  EXPECT_EQ(2, Tool(folder, "move a b").status);
  EXPECT_EQ(2, Tool(folder, "cat --all").status);
  EXPECT_EQ(2, Tool(folder, "list a.pbl b.pbl").status);
  EXPECT_EQ(0, Tool(folder, "--help").status);
  Ran run = Tool(folder, "list missing.pbl");
  EXPECT_EQ(1, run.status);
  // The whole message is compared, so the program must give this same text for a missing file
  // under wine as well.
  EXPECT_EQ("tarnwick-pbl: missing.pbl: cannot open the file: No such file or directory\n", run.err);
}

// tarnwick-pbl.exe under wine prints and writes what the native program
// does, byte for byte, on every test library.
TEST(Windows, OutputIsTheNativeOneOnEveryTestLibrary) {
  REQUIRE_TESTDATA();
  if (!WindowsProgram())
    GTEST_SKIP() << "no Windows build to compare with (TARNWICK_PBL_WINDOWS is unset; the cross build's ctest sets it)";
  // Nine libraries by nine command lines, so 81 pairs of runs. A new test library has to be added
  // here to be compared.
  const char* const kLibraries[] = {"pb7_pfcapp.pbl",   "pb7_pbexbm.pbl",      "pb7_catalog.pbl",
                                    "pb7_pfcwnsrv.pbl", "pb8_pfcapp.pbl",      "pb9_pbtutor.pbl",
                                    "pb10_tutor.pbl",   "pb115_reportsdw.pbl", "pb2019_workarounds.pbl"};
  const struct {
    const char* command;
    // Whether the command takes a target folder; then "out" is added to the arguments and the
    // written files are compared as well.
    bool writes;  // into the folder out
  } kRuns[] = {
      {"list", false},
      {"list --codepage 932", false},
      {"cat", false},
      {"cat --all", false},
      {"cat --codepage 950", false},
      {"export", true},
      {"export --encoding utf8", true},
      {"export --encoding utf16le", true},
      {"export --encoding ansi", true},
  };
  for (const char* library : kLibraries) {
    for (const auto& run : kRuns) {
      SCOPED_TRACE(std::string(run.command) + " " + library);
      // A folder for each program, so that neither finds the other's files. Both write to the
      // relative name "out", so the paths they print are the same.
      Folder native, windows;
      std::string arguments = std::string(run.command) + " " + Library(library) + (run.writes ? " out" : "");
      // Shell and not Tool, because Program() would pick the Windows build for both once the
      // variable is set.
      Ran a = Shell(native, Native() + " " + arguments);
      Ran b = Shell(windows, Windows() + " " + arguments);
      // Equal, not necessarily 0: the ansi export of pb115_reportsdw.pbl ends with 1 natively, and
      // wine has to show the same.
      EXPECT_EQ(a.status, b.status);
      EXPECT_TRUE(a.out == b.out) << "standard output differs";
      EXPECT_EQ(a.err, b.err);
      if (!run.writes) continue;
      std::vector<std::string> files = FilesIn(native / "out");
      // The names first, so that a file written by one program alone is reported; then the bytes
      // of each file the native program wrote.
      EXPECT_EQ(files, FilesIn(windows / "out"));
      for (const std::string& file : files)
        EXPECT_TRUE(WholeFile(native / ("out/" + file)) == WholeFile(windows / ("out/" + file))) << file;
    }
  }
}

}  // namespace
