// tarnwick-pbl find, tree and diff run as child processes over made folders
// and libraries and the real test libraries, and find's regular expressions
// matched in-process. Where TARNWICK_PBL_WINDOWS names tarnwick-pbl.exe (the
// cross build's ctest does), every command runs it under wine instead.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "extended_regex.h"
#include "make_library.h"
#include "pbl.h"
#include "run_tool.h"
#include "scripttext/id_chars.h"
#include "testdata.h"

namespace {

// Makes the parent folders, then writes the bytes as given, in binary mode so that line ends stay
// untouched. path needs a '/' before the file name: without one the whole path would be made a
// folder. It must not hold a single quote either, which would end the quoting in the shell
// command. A failed ASSERT returns from here alone, and the calling test goes on.
void Write(const std::string& path, const std::string& content) {
  std::string folder = path.substr(0, path.rfind('/'));
  ASSERT_EQ(0, system(("mkdir -p '" + folder + "'").c_str()));
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_TRUE(file) << path;
  fwrite(content.data(), 1, content.size(), file);
  fclose(file);
}

// Keeps a path with spaces as one argument of a command line; a single quote inside path would end
// it early.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Splits at '\n' only, so a '\r' stays at the end of its line. A final '\n' adds no empty line,
// and empty text gives no lines.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The last line gets its CR LF too, so no text made here stops in the middle of a line.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// ---- find's regular expressions, in-process ----

TEST(QueryRegex, FindsTheLeftmostMatch) {
  // The earliest start wins, whatever the order of the alternatives: b|ab in "ab" must give 0,
  // where ab starts, not 1, where b does. With whole set, a match may not touch an identifier
  // character on either side: of_x in "of_x2 of_x" is found at 6, and in "a-of_x" not at all,
  // since '-' is such a character. Patterns that can match nothing, such as x* or (), match at 0.
  const struct {
    const char* pattern;
    bool ignoreCase, whole;
    const char* line;
    int start;  // -1: no match
  } kCases[] = {
      {"abc", false, false, "xxabcxx", 2},
      {"a|b", false, false, "xxb", 2},
      {"b|ab", false, false, "ab", 0},
      {"^ab", false, false, "ab", 0},
      {"^ab", false, false, "cab", -1},
      {"ab$", false, false, "cab", 1},
      {"ab$", false, false, "abc", -1},
      {"^$", false, false, "", 0},
      {"a.c", false, false, "abc", 0},
      {"a.c", false, false, "ac", -1},
      {"colou?r", false, false, "color", 0},
      {"a{2,3}", false, false, "caaa", 1},
      {"a{2}", false, false, "a", -1},
      {"a{,2}b", false, false, "aab", 0},
      {"x{2,}", false, false, "x xx", 2},
      {"[[:digit:]]+", false, false, "ab12", 2},
      {"[^a-z]", false, false, "abC", 2},
      {"[^a-z]", true, false, "abC1", 3},
      {"[]a]", false, false, "x]", 1},
      {"[^]a]", false, false, "]ab", 2},
      {"[a-]", false, false, "-", 0},
      {"(ab)+c", false, false, "ababc", 0},
      {"((a|b)*c){2}", false, false, "xabcac", 1},
      {"x*", false, false, "abc", 0},
      {"()", false, false, "abc", 0},
      {"a\\.b", false, false, "axb a.b", 4},
      {"\\(", false, false, "f(x)", 1},
      {"{", false, false, "a{b", 1},
      {"a{x", false, false, "a{x", 0},
      {"\\<of_x\\>", false, false, "of_x2 of_x", 6},
      {"\\bx", false, false, "ax x", 3},
      {"x\\B", false, false, "x xa", 2},
      {"\\w+", false, false, "  ab", 2},
      {"\\W", false, false, "ab-c d", 4},  // '-' is an identifier character
      {"\xC3\xA9", false, false, "caf\xC3\xA9", 3},
      {"a.b", false, false,
       "a\xC3\xA9"
       "b",
       0},
      {"[\xC3\xA9]", false, false, "x\xC3\xA9", 1},
      {"OF_X", true, false, "x of_x", 2},
      {"of_x", true, false, "x OF_X", 2},
      {"\xC3\x89", true, false, "\xC3\xA9", -1},  // case is ASCII's only, as PowerScript's names
      {"of_x", false, true, "of_x2 of_x", 6},
      {"of_x", false, true, "a-of_x", -1},
      {"of_x", false, true, "(of_x)", 1},
      {"of_x|x", false, true, "of_x1 x", 6},
      {"(a*)*b", false, false, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", -1},
  };
  for (const auto& c : kCases) {
    // New objects for each row, so no pattern can lean on what the one before it left behind.
    Regex regex;
    RegexScratch scratch;
    RegexOptions options;
    options.ignoreCase = c.ignoreCase;
    options.wholeIdentifiers = c.whole;
    std::string error;
    ASSERT_TRUE(RegexCompile(c.pattern, options, &regex, &error)) << c.pattern << ": " << error;
    size_t start = 0;
    bool found = RegexSearch(regex, &scratch, c.line, &start);
    EXPECT_EQ(c.start >= 0, found) << c.pattern << " in " << c.line;
    // Compared only when a match was both expected and found; -1 cast to size_t would be a huge
    // number and add a second, misleading failure.
    if (found && c.start >= 0) {
      EXPECT_EQ(static_cast<size_t>(c.start), start) << c.pattern << " in " << c.line;
    }
  }
}

// With no y in the line the match must fail, and a backtracking matcher would first try every way
// of sharing out the 20,000 x's among the two x+ and the outer repetition, a number that grows
// exponentially. Five seconds is a loose bound that only has to tell the two kinds of matcher
// apart. clock() counts processor time, so waiting for other processes on a busy machine hardly
// matters.
TEST(QueryRegex, TakesLinearTimeWhereBacktrackingWouldNot) {
  Regex regex;
  RegexScratch scratch;
  std::string error;
  ASSERT_TRUE(RegexCompile("(x+x+)+y", RegexOptions(), &regex, &error)) << error;
  std::string line(20000, 'x');
  clock_t start = clock();
  size_t at = 0;
  EXPECT_FALSE(RegexSearch(regex, &scratch, line, &at));
  EXPECT_LT(static_cast<double>(clock() - start) / CLOCKS_PER_SEC, 5.0);
}

TEST(QueryRegex, NamesWhatIsWrongWithAPattern) {
  // The whole message is compared, offset included. Offsets count from 0: an unclosed ( is noticed
  // at the end of the pattern, so "(a" gives 2, while a trailing backslash is named where it
  // stands, so "a\" gives 1. In (a{255}){255}{255} each count is within its limit of 255, but
  // together they ask for 16,581,375 copies of a, so it is the limit on steps that must refuse it.
  const struct {
    const char* pattern;
    const char* error;
  } kCases[] = {
      {"(a", "a ( without its ) at offset 2"},
      {"a)", "a ) without its ( at offset 1"},
      {"*a", "a repetition with nothing to repeat at offset 0"},
      {"a|+", "a repetition with nothing to repeat at offset 2"},
      {"[a", "a [ without its ] at offset 2"},
      {"[z-a]", "a range whose end is before its start at offset 2"},
      {"[[:foo:]]", "an unknown character class at offset 1"},
      {"[[.a.]]", "collating elements and equivalence classes are not supported at offset 1"},
      {"a\\1", "back-references are not supported at offset 2"},
      {"\\q", "an unknown escape at offset 1"},
      {"a\\", "a \\ at the end of the pattern at offset 1"},
      {"a{256}", "a count above 255 or a {n,m} with m below n at offset 1"},
      {"a{3,2}", "a count above 255 or a {n,m} with m below n at offset 1"},
      {"(a{255}){255}{255}", "the pattern makes a program of more than 100000 steps; repeat less"},
      {"\xC3", "the pattern is not UTF-8 at offset 0"},
  };
  for (const auto& c : kCases) {
    Regex regex;
    std::string error;
    EXPECT_FALSE(RegexCompile(c.pattern, RegexOptions(), &regex, &error)) << c.pattern;
    EXPECT_EQ(c.error, error) << c.pattern;
  }
}

// ---- find ----

// A window's source whose lines say where find must find of_x: P plain, W
// with -w, C with --code, K with --code -w; the lower-case letters where only
// -i finds it.
struct FindLine {
  // Without its line end, which FindSource adds. The place in the list gives the line number,
  // counted from 1.
  std::string text;
  const char* found;
};

std::vector<FindLine> FindLines() {
  std::vector<FindLine> lines = {
      {"$PBExportHeader$w_find.srw", ""},
      {"$PBExportComments$of_x in the comment line", "P"},  // '$' is an identifier character
      {"forward", ""},
      {"global type w_find from window", ""},
      {"end type", ""},
      {"end forward", ""},
      {"of_x(1)", "PWCK"},
      {"li = of_x", "PWCK"},
      {"of_x2(1)", "PC"},
      {"OF_X(1)", "pwck"},
      {"// of_x in a line comment", "PW"},
      {"/* of_x in a block comment */", "PW"},
      {"/* a /* nested */ of_x still in the comment */ li = 1", "PW"},
      {"/* a block", ""},
      {"of_x inside it", "PW"},
      {"*/ of_x(3)", "PWCK"},
      {"ls = \"of_x in a string\"", "PW"},
      {"ls = 'of_x in a string'", "PW"},
      {"ls = \"~\"of_x~\"\" + of_X", "PWck"},
      {"ls = '~'' + of_x", "PWCK"},
      {"ls = \"~~\" + of_x", "PWCK"},
      {"ls = \"// not a comment\" + of_x", "PWCK"},
      {"ls = \"unclosed of_x", "PW"},
      {"of_x(4) // a line after an unclosed string is code", "PWCK"},
      {"\t(of_x)", "PWCK"},
      {"x.of_x.y", "PWCK"},
      {"\xE9of_x\xE9", "PWCK"},  // a character from 0x80 up is none of the identifier characters
  };
  // Each identifier character is joined to of_x once in front and once behind. Such a line is code
  // and holds the text, hence P and C, but of_x is then only part of a longer name, so neither W
  // nor K.
  for (const char* c = kIdentifierCharacters; *c; ++c) {
    lines.push_back({std::string(1, *c) + "of_x", "PC"});
    lines.push_back({"of_x" + std::string(1, *c), "PC"});
  }
  return lines;
}

// Written to disk as it is, and split into comment and source for the library, so both places
// searched hold the same lines.
std::string FindSource() {
  std::string text;
  for (const FindLine& line : FindLines()) text += line.text + "\r\n";
  return text;
}

// The line numbers find should give with options (a set of P W C K) and with -i or not.
std::set<int> ExpectedLines(char option, bool ignoreCase) {
  std::set<int> lines;
  std::vector<FindLine> all = FindLines();
  for (size_t i = 0; i < all.size(); ++i) {
    std::string found = all[i].found;
    // The capital counts with or without -i, the small letter only with it: OF_X(1), marked pwck,
    // is expected for 'P' when ignoreCase is set and left out otherwise.
    if (found.find(option) != std::string::npos ||
        (ignoreCase && found.find(static_cast<char>(option - 'A' + 'a')) != std::string::npos))
      lines.insert(static_cast<int>(i + 1));
  }
  return lines;
}

// The lines of a find output of one source (prefix before ":LINE:").
std::set<int> FoundLines(const std::string& out, const std::string& prefix) {
  // Output lines with another prefix are passed over, and a line number reported twice counts
  // once, so this shows which lines were found but not how often. atoi stops at the colon before
  // the column.
  std::set<int> lines;
  for (const std::string& line : LinesOf(out))
    if (line.compare(0, prefix.size() + 1, prefix + ":") == 0) lines.insert(atoi(line.c_str() + prefix.size() + 1));
  return lines;
}

// Searches one source twice, as a file in a folder and as an entry of a library, with each set of
// options. Both must report the line numbers that FindLines predicts, which count the two
// $PBExport lines at the top, although the library is given its comment and source separately. The
// checks after the table then fix the exact form of an output line.
TEST(QueryFind, CaseWholeIdentifiersCommentsAndStrings) {
  Folder folder;
  std::string source = FindSource();
  Write(folder / "src/w_find.srw", source);
  PblPainterParts parts;
  PblSplitPainterFile(source, &parts);
  // The entry holds the comment text and the source in one chain with the comment's length beside
  // it, so the file's text has to be split into these parts first.
  Write(folder / "app.pbl", MakeLibrary({Source("w_find.srw", parts.comment, parts.source)}));
  const struct {
    const char* options;
    char expected;
    bool ignoreCase;
  } kCases[] = {
      {"", 'P', false},           {"-i", 'P', true},
      {"-w", 'W', false},         {"-iw", 'W', true},
      {"--code", 'C', false},     {"-i --code", 'C', true},
      {"--code -w", 'K', false},  {"-i -w --code", 'K', true},
      {"-E", 'P', false},         {"-E -i", 'P', true},
      {"-E -w", 'W', false},      {"-Eiw", 'W', true},
      {"-E --code", 'C', false},  {"-E -w --code", 'K', false},
      {"-Eiw --code", 'K', true},
  };
  for (const auto& c : kCases) {
    for (const char* where : {"src", "app.pbl"}) {
      Ran run = Tool(folder, std::string("find ") + c.options + " of_x " + where);
      EXPECT_EQ(0, run.status) << c.options << " " << where << ": " << run.err;
      // A folder's source is named by its path, an entry by its library with the entry name in
      // parentheses.
      std::string prefix = std::string(where) == "src" ? "src/w_find.srw" : "app.pbl(w_find.srw)";
      EXPECT_EQ(ExpectedLines(c.expected, c.ignoreCase), FoundLines(run.out, prefix)) << c.options << " " << where;
    }
  }
  // Columns count characters from 1; the text is the line as UTF-8.
  Ran run = Tool(folder, "find -w --code of_X src");
  EXPECT_EQ("src/w_find.srw:19:19: ls = \"~\"of_x~\"\" + of_X\n", run.out);
  run = Tool(folder, "find -i of_x src");
  // The single byte E9 of the source comes out as the two bytes C3 A9, but it is one character, so
  // of_x starts in column 2 and not 3.
  EXPECT_NE(std::string::npos, run.out.find("src/w_find.srw:27:2: \xC3\xA9of_x\xC3\xA9\n")) << run.out;
  // A tab is one column: the tab is 1, the parenthesis 2 and of_x 3.
  EXPECT_NE(std::string::npos, run.out.find("src/w_find.srw:25:3: \t(of_x)\n")) << run.out;
  // The same lines from the library as from its exported file.
  Ran library = Tool(folder, "find -i -w of_x app.pbl"), files = Tool(folder, "find -i -w of_x src");
  std::string mapped = library.out;
  // Rewrites each library prefix as the file's path so that the two outputs can be compared whole.
  // The loop ends because the new text does not contain the one searched for.
  for (size_t at; (at = mapped.find("app.pbl(w_find.srw)")) != std::string::npos;)
    mapped.replace(at, strlen("app.pbl(w_find.srw)"), "src/w_find.srw");
  EXPECT_EQ(files.out, mapped);
}

TEST(QueryFind, HexAsciiUtf8AndUtf16Sources) {
  Folder folder;
  Write(folder / "src/u_hex.sru",
        "HA$PBExportHeader$u_hex.sru\r\n$PBExportComments$Gr$$HEX1$$fc00$$ENDHEX$$n\r\n"
        "global type u_hex from userobject\r\n"
        "ls = \"K$$HEX1$$e400$$ENDHEX$$\" + of_x\r\n"
        "ls = \"$$HEX2$$e5652c67$$ENDHEX$$\" // of_x\r\n"
        "ls = \"$$HEX1$$00d8$$ENDHEX$$\" + of_x\r\n");
  std::string utf8 =
      "$PBExportHeader$u_utf8.sru\r\n// \xE6\x97\xA5\xE6\x9C\xAC of_x\r\nof_x = \"\xE6\x97\xA5\xE6\x9C\xAC\"\r\n";
  Write(folder / "src/u_utf8.sru", "\xEF\xBB\xBF" + utf8);
  std::u16string units;
  // The UTF-16 file is made from the same text as the UTF-8 one, so both must give the same lines
  // and columns.
  ASSERT_TRUE(PblUtf8ToUtf16(utf8, &units));
  std::string utf16 = "\xFF\xFE";
  // Low byte first, as the mark FF FE announces. The braces make a string of two characters;
  // parentheses would select the constructor that takes a count and a character.
  for (char16_t u : units) utf16 += std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  Write(folder / "src/u_utf16.sru", utf16);
  const struct {
    const char* arguments;
    const char* out;
  } kCases[] = {
      {"find K\xC3\xA4 src/u_hex.sru", "src/u_hex.sru:4:7: ls = \"K\xC3\xA4\" + of_x\n"},
      {"find -w --code of_x src/u_hex.sru",
       "src/u_hex.sru:4:13: ls = \"K\xC3\xA4\" + of_x\nsrc/u_hex.sru:6:12: ls = \"\xEF\xBF\xBD\" + of_x\n"},
      {"find Gr\xC3\xBCn src", "src/u_hex.sru:2:19: $PBExportComments$Gr\xC3\xBCn\n"},
      {"find \xE6\x97\xA5\xE6\x9C\xAC src",
       "src/u_hex.sru:5:7: ls = \"\xE6\x97\xA5\xE6\x9C\xAC\" // of_x\n"
       "src/u_utf16.sru:2:4: // \xE6\x97\xA5\xE6\x9C\xAC of_x\nsrc/u_utf16.sru:3:9: of_x = "
       "\"\xE6\x97\xA5\xE6\x9C\xAC\"\n"
       "src/u_utf8.sru:2:4: // \xE6\x97\xA5\xE6\x9C\xAC of_x\nsrc/u_utf8.sru:3:9: of_x = "
       "\"\xE6\x97\xA5\xE6\x9C\xAC\"\n"},
      {"find -E '\xE6\x97\xA5. ' src/u_utf8.sru", "src/u_utf8.sru:2:4: // \xE6\x97\xA5\xE6\x9C\xAC of_x\n"},
      {"find -E 'HA\\$' src", ""},  // the HEXASCII mark is no part of the text
  };
  for (const auto& c : kCases) {
    Ran run = Tool(folder, c.arguments);
    EXPECT_EQ(c.out, run.out) << c.arguments;
    // As with grep, 0 means that something was found and 1 that nothing was.
    EXPECT_EQ(c.out[0] ? 0 : 1, run.status) << c.arguments << ": " << run.err;
  }
}

// The status is 0 when a line is found, 1 when none is, and 2 for trouble, which outranks matches:
// with a missing folder or an undecodable file, the lines found elsewhere are still printed but
// the status is 2. A pattern that starts with '-' has to follow -- or -e, or it would be taken for
// an option.
TEST(QueryFind, TypesCountAndExitStatus) {
  Folder folder;
  Write(folder / "src/w_a.srw", "$PBExportHeader$w_a.srw\r\nof_x()\r\n");
  Write(folder / "src/m_a.srm", "$PBExportHeader$m_a.srm\r\nof_x()\r\n");
  Write(folder / "src/readme.txt", "of_x\r\n");  // not a source file: a folder's are .sra to .srx
  // zz is not hexadecimal, so this file cannot be decoded. It must be named on standard error
  // without keeping u_good.sru beside it from being searched.
  Write(folder / "bad/u_bad.sru", "HA$PBExportHeader$u_bad.sru\r\n$$HEX1$$zz00$$ENDHEX$$of_x\r\n");
  Write(folder / "bad/u_good.sru", "$PBExportHeader$u_good.sru\r\nof_x\r\n");
  const struct {
    const char* arguments;
    int status;
    const char* out;
    const char* err;  // the start of standard error
  } kCases[] = {
      {"find of_x src", 0, "src/m_a.srm:2:1: of_x()\nsrc/w_a.srw:2:1: of_x()\n", ""},
      {"find --type Window of_x src", 0, "src/w_a.srw:2:1: of_x()\n", ""},
      {"find --type srm,srw --count of_x src", 0, "src/m_a.srm:2:1: of_x()\nsrc/w_a.srw:2:1: of_x()\n",
       "found 2 lines in 2 of 2 sources\n"},
      {"find --count nothing src", 1, "", "found 0 lines in 0 of 2 sources\n"},
      {"find -- -x src", 1, "", ""},
      {"find -e -x src", 1, "", ""},
      {"find of_x src missing", 2, "src/m_a.srm:2:1: of_x()\nsrc/w_a.srw:2:1: of_x()\n", "tarnwick-pbl: missing: "},
      {"find of_x bad", 2, "bad/u_good.sru:2:1: of_x\n", "tarnwick-pbl: bad/u_bad.sru: HEXASCII: "},
      {"find -E 'a(' src", 2, "", "tarnwick-pbl: find: the pattern a(: a ( without its ) at offset 2\n"},
      {"find --type Widget of_x src", 2, "", "tarnwick-pbl: find: no object type Widget"},
      {"find --codepage 1251 of_x src", 0, "src/m_a.srm:2:1: of_x()\nsrc/w_a.srw:2:1: of_x()\n", ""},
      {"find --codepage 1 of_x src", 2, "", "tarnwick-pbl: find: no code page 1 "},
      {"find -q of_x src", 2, "", "tarnwick-pbl: find: unknown option -q"},
      {"find of_x", 2, "", "tarnwick-pbl: find: find needs a pattern and at least one library or folder"},
  };
  for (const auto& c : kCases) {
    Ran run = Tool(folder, c.arguments);
    EXPECT_EQ(c.status, run.status) << c.arguments << ": " << run.err;
    EXPECT_EQ(c.out, run.out) << c.arguments;
    // Only the start is compared, so an empty err accepts whatever is on standard error; those
    // rows do not show that it was empty.
    EXPECT_EQ(0u, run.err.find(c.err)) << c.arguments << ": " << run.err;
  }
}

// Every test library's find gives the lines of its exported files, numbered
// as they are, header lines included.
TEST(QueryFind, LinesOfTheTestLibrariesAreTheExportedFilesLines) {
  REQUIRE_TESTDATA();
  Folder folder;
  for (const char* file : {"pb7_pfcapp.pbl", "pb7_pbexbm.pbl", "pb7_catalog.pbl", "pb7_pfcwnsrv.pbl", "pb8_pfcapp.pbl",
                           "pb9_pbtutor.pbl", "pb10_tutor.pbl", "pb115_reportsdw.pbl", "pb2019_workarounds.pbl"}) {
    std::string library = TestData(file);
    // The export goes into a folder named like the library, which the second find below then
    // searches.
    ASSERT_EQ(0, Tool(folder, "export " + Quoted(library) + " " + file).status) << file;
    for (const char* pattern : {"end", "-i -w dw_1", "--code -w of_getparentwindow", "-E -i '^(for|end) ?[a-z]+$'"}) {
      Ran fromLibrary = Tool(folder, std::string("find ") + pattern + " " + Quoted(library));
      Ran fromFiles = Tool(folder, std::string("find ") + pattern + " " + file);
      // Status 1 is accepted because a pattern need not occur in each library; only trouble fails
      // here.
      EXPECT_EQ(fromFiles.status == 2, false) << file << " " << pattern << ": " << fromFiles.err;
      std::vector<std::string> expected;
      for (std::string line : LinesOf(fromLibrary.out)) {
        ASSERT_EQ(0u, line.find(library + "(")) << line;
        // The search starts after the library's path, so parentheses in the path itself cannot be
        // taken for the end of the entry name.
        size_t close = line.find("):", library.size());
        std::string entry = line.substr(library.size() + 1, close - library.size() - 1);
        std::string exportedFile = folder / (std::string(file) + "/" + entry);
        // Turns LIBRARY(ENTRY):LINE:COLUMN: text into FILE/ENTRY:LINE:COLUMN: text, the form in
        // which the folder's search reports the same line.
        expected.push_back(std::string(file) + "/" + entry + line.substr(close + 1));
        // Line by line as the exported file holds it, where the line is ASCII.
        size_t number = strtoul(line.c_str() + close + 2, nullptr, 10);
        // The first ": " after the entry name is the one behind the column, as the colon between
        // line and column has no space after it. Later ones belong to the text.
        std::string text = line.substr(line.find(": ", close + 2) + 2);
        // Where char is signed, c > 0 rules out bytes from 0x80 up. Lines left out here, also
        // those with a backslash, are still compared between library and folder through expected.
        if (std::all_of(text.begin(), text.end(), [](char c) { return c > 0 && c != '\\'; })) {
          std::vector<std::string> lines = LinesOf(WholeFile(exportedFile));
          ASSERT_LE(number, lines.size()) << line;
          std::string inFile = lines[number - 1];
          // LinesOf leaves the '\r' of a CR LF on the line, while find prints its text without it.
          if (!inFile.empty() && inFile.back() == '\r') inFile.pop_back();
          EXPECT_EQ(text, inFile) << line;
        }
      }
      // The vectors are compared in order, so both searches must also go through the sources in
      // the same sequence.
      EXPECT_EQ(expected, LinesOf(fromFiles.out)) << file << " " << pattern;
    }
  }
}

// ---- tree ----

struct TreeLine {
  // Two spaces of indentation make one level; a root has depth 0.
  int depth;
  std::string name;
  // What follows the name and one space: the place in parentheses, with any remark after it.
  std::string rest;
};

// "  m_a (cyc/m_a.srm)" gives depth 1, name m_a and rest "(cyc/m_a.srm)". Names are taken to hold
// no space, and an empty line would make substr throw.
std::vector<TreeLine> TreeLines(const std::string& out) {
  std::vector<TreeLine> lines;
  for (const std::string& line : LinesOf(out)) {
    size_t indent = line.find_first_not_of(' ');
    size_t space = line.find(' ', indent);
    lines.push_back({static_cast<int>(indent / 2), line.substr(indent, space - indent), line.substr(space + 1)});
  }
  return lines;
}

// Works out each class's ancestor from the sources on its own, then walks the printed tree and
// checks each line against the name above it. The order of files is the same for the map and for
// the command, because a class found in several libraries is expected under the first of them.
TEST(QueryTree, ThePfcLibrariesAncestorsFirst) {
  REQUIRE_TESTDATA();
  Folder folder;
  std::vector<std::string> files = {TestData("pb7_pfcwnsrv.pbl"), TestData("pb7_pfcapp.pbl"),
                                    TestData("pb8_pfcapp.pbl")};
  // Every class's ancestor as its source names it, read here with the reader.
  std::map<std::string, std::string> ancestors, where;
  for (const std::string& file : files) {
    PblLibrary library;
    std::string error, source;
    ASSERT_TRUE(PblOpenFile(file.c_str(), &library, &error)) << error;
    for (const PblEntry& entry : library.entries) {
      if (entry.form != PBL_SOURCE || !PblReadSourceUtf8(library, entry, 1252, &source, &error)) continue;
      // The leading newline ties the declaration to the start of a line, and the name with its
      // spaces keeps a longer name from matching. Entries without such a line, such as
      // DataWindows, are left out of the comparison.
      size_t at = source.find("\nglobal type " + entry.object + " from ");
      if (at == std::string::npos) continue;
      // The literal has both spaces that surround the name, so its length plus the name's leads to
      // the first letter of the ancestor.
      at += strlen("\nglobal type  from ") + entry.object.size();
      // The first library with the class wins; later ones must appear only in the "also in"
      // remark.
      if (!ancestors.count(entry.object)) {
        ancestors[entry.object] = source.substr(at, source.find_first_of(" \r", at) - at);
        where[entry.object] = file;
      }
    }
    PblClose(&library);
  }
  Ran run = Tool(folder, "tree " + Quoted(files[0]) + " " + Quoted(files[1]) + " " + Quoted(files[2]));
  EXPECT_EQ(0, run.status) << run.err;
  std::vector<TreeLine> lines = TreeLines(run.out);
  std::vector<std::string> path;  // the names above the line, by depth
  std::set<std::string> seen;
  for (const TreeLine& line : lines) {
    // path has one name more than the depth of the line before, so a line may go at most one level
    // deeper. Cutting path to the line's depth then leaves its parent at the back.
    ASSERT_LE(line.depth, static_cast<int>(path.size())) << line.name;
    path.resize(line.depth);
    if (line.depth == 0) {
      EXPECT_TRUE(line.rest == "(PowerBuilder)" || line.rest == "(missing)") << line.name << " " << line.rest;
      EXPECT_FALSE(line.rest == "(missing)" && ancestors.count(line.name)) << line.name;
    } else {
      ASSERT_TRUE(ancestors.count(line.name)) << line.name;
      // Names are compared without regard to case, since a source may spell its ancestor
      // differently from the entry that defines it.
      EXPECT_EQ(0, strcasecmp(ancestors[line.name].c_str(), path.back().c_str())) << line.name;
      // The closing parenthesis is left out of the check, as "; also in" may follow the path.
      EXPECT_EQ(0u, line.rest.find("(" + where[line.name])) << line.name << " " << line.rest;
      EXPECT_TRUE(seen.insert(line.name).second) << line.name << " twice";
    }
    path.push_back(line.name);
  }
  // Together with the check for duplicates above, this shows that each class is printed below some
  // ancestor exactly once. Roots are not put into seen.
  EXPECT_EQ(ancestors.size(), seen.size());
  EXPECT_NE(std::string::npos, run.out.find("Menu (PowerBuilder)\n  pfc_m_master (" + files[0] + ")\n")) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("Application (PowerBuilder)\n  generic_pfc_app (" + files[1] +
                                            "; also in " + files[2] + ")\n"))
      << run.out;
  EXPECT_NE(std::string::npos, run.out.find("\nw_popup (missing)\n  pfc_w_statusbar (")) << run.out;
}

// Writes classes for each case of the tree: w_x, w_z and w_y inherit from one another in a ring,
// w_child hangs from that ring, w_self names itself, u_lost names a class that is nowhere, and
// u_sub spells its ancestor in capitals.
void WriteClasses(const Folder& folder) {
  const char* const kClasses[][2] = {
      {"w_x.srw", "w_z"},       {"w_y.srw", "w_x"},         {"w_z.srw", "w_y"},       {"w_child.srw", "w_y"},
      {"w_self.srw", "w_self"}, {"u_ok.sru", "userobject"}, {"u_lost.sru", "u_gone"}, {"m_a.srm", "menu"},
      {"s_s.srs", "structure"}, {"u_sub.sru", "U_OK"},
  };
  for (const auto& c : kClasses) {
    // Drops the four characters of the extension: w_x.srw declares the class w_x.
    std::string name = std::string(c[0]).substr(0, strlen(c[0]) - 4);
    Write(folder / ("cyc/" + std::string(c[0])), "$PBExportHeader$" + std::string(c[0]) +
                                                     "\r\nforward\r\nglobal type " + name + " from " + c[1] +
                                                     "\r\nend type\r\nend forward\r\n");
  }
  Write(folder / "cyc/d_a.srd", "$PBExportHeader$d_a.srd\r\nrelease 7;\r\n");  // no class
}

TEST(QueryTree, MissingAncestorsAndCyclesInAFolder) {
  Folder folder;
  WriteClasses(folder);
  Ran run = Tool(folder, "tree cyc");
  EXPECT_EQ(0, run.status) << run.err;
  // Roots come in three groups: PowerBuilder's own classes, missing ancestors, then one class from
  // each cycle. From w_x the tree goes down to w_y and then w_z, whose own descendant is w_x
  // again; it is not repeated, or the output would never end. Cycles are no failure: the status
  // stays 0 and they are reported on standard error.
  EXPECT_EQ(
      "Menu (PowerBuilder)\n"
      "  m_a (cyc/m_a.srm)\n"
      "Structure (PowerBuilder)\n"
      "  s_s (cyc/s_s.srs)\n"
      "UserObject (PowerBuilder)\n"
      "  u_ok (cyc/u_ok.sru)\n"
      "    u_sub (cyc/u_sub.sru)\n"
      "u_gone (missing)\n"
      "  u_lost (cyc/u_lost.sru)\n"
      "w_x (cyc/w_x.srw), its ancestors go round: w_x -> w_z -> w_y -> w_x\n"
      "  w_y (cyc/w_y.srw)\n"
      "    w_child (cyc/w_child.srw)\n"
      "    w_z (cyc/w_z.srw)\n"
      "w_self (cyc/w_self.srw), its ancestors go round: w_self -> w_self\n",
      run.out);
  EXPECT_EQ(
      "tarnwick-pbl: tree: ancestors go round in a cycle: w_x -> w_z -> w_y -> w_x; shown from w_x\n"
      "tarnwick-pbl: tree: ancestors go round in a cycle: w_self -> w_self; shown from w_self\n",
      run.err);

  // A null out means that the output is not compared, only the status. Starting at w_y inside the
  // ring shows w_z but does not go on to w_x below it. --from takes a name in any case, and a name
  // found neither as a class nor as an ancestor gives 1.
  const struct {
    const char* arguments;
    int status;
    const char* out;
  } kCases[] = {
      {"tree --from w_y cyc", 0, "w_y (cyc/w_y.srw)\n  w_child (cyc/w_child.srw)\n  w_z (cyc/w_z.srw)\n"},
      {"tree --from USEROBJECT cyc", 0,
       "UserObject (PowerBuilder)\n  u_ok (cyc/u_ok.sru)\n    u_sub (cyc/u_sub.sru)\n"},
      {"tree --from u_gone cyc", 0, "u_gone (missing)\n  u_lost (cyc/u_lost.sru)\n"},
      {"tree --from nothing cyc", 1, ""},
      {"tree --dot --from u_ok cyc", 0,
       "digraph inheritance {\n  rankdir=LR;\n  node [shape=box, fontname=\"Helvetica\", fontsize=10];\n"
       "  \"u_ok\" [label=\"u_ok\\ncyc/u_ok.sru\"];\n  \"u_ok\" -> \"u_sub\";\n"
       "  \"u_sub\" [label=\"u_sub\\ncyc/u_sub.sru\"];\n}\n"},
      {"tree cyc missing", 2, nullptr},
      {"tree --bad cyc", 2, ""},
      {"tree", 2, ""},
  };
  for (const auto& c : kCases) {
    Ran result = Tool(folder, c.arguments);
    EXPECT_EQ(c.status, result.status) << c.arguments << ": " << result.err;
    if (c.out) {
      EXPECT_EQ(c.out, result.out) << c.arguments;
    }
  }

  run = Tool(folder, "tree --dot cyc");
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(0u, run.out.find("digraph inheritance {\n"));
  // Unlike the indented tree, the graph does draw the edge that closes the ring, from w_z back to
  // w_x, dashed and labelled so that it stands out.
  for (const char* part :
       {"  \"menu\" [label=\"Menu\", style=filled, fillcolor=\"#e8e8e8\"];\n", "  \"menu\" -> \"m_a\";\n",
        "  \"u_gone\" [label=\"u_gone\\nmissing\", style=dashed, color=\"#c00000\"];\n",
        "  \"w_z\" -> \"w_x\" [style=dashed, color=\"#c00000\", label=\"cycle\"];\n"})
    EXPECT_NE(std::string::npos, run.out.find(part)) << part << run.out;
  EXPECT_EQ("}\n", run.out.substr(run.out.size() - 2));
  // Graphviz is optional: where dot is installed it must accept the output, and elsewhere this
  // check is passed over without a word.
  if (Shell(folder, "command -v dot").status == 0) {
    Write(folder / "tree.dot", run.out);
    EXPECT_EQ(0, Shell(folder, "dot -Tsvg tree.dot -o tree.svg").status);
  }
}

// ---- diff ----

MadeEntry Compiled(const std::string& name, const std::string& bytes, uint32_t time) {
  // The comment length is 0, so none of the bytes count as a comment.
  return MadeEntry{name, bytes, 0, time};
}

// Counts from 1 to count inclusive; a count of 0 gives no lines.
std::vector<std::string> Numbered(const char* prefix, int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(prefix + std::to_string(i));
  return lines;
}

TEST(QueryDiff, AddedRemovedAndChangedEntries) {
  Folder folder;
  std::vector<std::string> b = Numbered("line ", 20);
  std::vector<std::string> changed = b;
  changed[2] = "line three";
  changed.insert(changed.begin() + 12, "line 12a");
  changed.push_back("line 21");
  Write(folder / "old.pbl", MakeLibrary({Source("a.srw", "A", "forward\r\n", 1000), Compiled("a.win", "old", 1000),
                                         Source("b.sru", "", Crlf(b), 1000), Source("c.srm", "C", "menu\r\n", 1000)}));
  Write(folder / "new.pbl",
        MakeLibrary({Source("a.srw", "A", "forward\r\n", 2000), Compiled("a.win", "new!", 2000),
                     Source("b.sru", "", Crlf(changed), 2000), Source("d.srf", "D", "function\r\n", 2000)}));
  Ran run = Tool(folder, "diff old.pbl new.pbl");
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_EQ("M b.sru\n- c.srm\n+ d.srf\n", run.out);
  run = Tool(folder, "diff -u old.pbl new.pbl");
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_EQ(
      "M b.sru\n- c.srm\n+ d.srf\n"
      "--- old.pbl(b.sru)\n+++ new.pbl(b.sru)\n"
      "@@ -1,7 +1,7 @@\n"
      " $PBExportHeader$b.sru\n line 1\n line 2\n-line 3\n+line three\n line 4\n line 5\n line 6\n"
      "@@ -11,6 +11,7 @@\n"
      " line 10\n line 11\n line 12\n+line 12a\n line 13\n line 14\n line 15\n"
      "@@ -19,3 +20,4 @@\n"
      " line 18\n line 19\n line 20\n+line 21\n",
      run.out);

  // The same hunks as GNU diff's of the exported files.
  ASSERT_EQ(0, Tool(folder, "export old.pbl old").status);
  ASSERT_EQ(0, Tool(folder, "export new.pbl new").status);
  // tail drops the two heading lines, which carry GNU diff's own file names and times, and tr
  // drops the CRs, which the tool does not print.
  Ran gnu = Shell(folder, "diff -u old/b.sru new/b.sru | tail -n +3 | tr -d '\\r'");
  EXPECT_EQ(run.out.substr(run.out.find("@@")), gnu.out) << gnu.err;
  // A folder and a library can be compared with each other; each side's heading keeps its own way
  // of naming a source.
  run = Tool(folder, "diff -u old new.pbl");
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(0u, run.out.find("M b.sru\n- c.srm\n+ d.srf\n--- old/b.sru\n+++ new.pbl(b.sru)\n@@ -1,7 +1,7 @@\n"))
      << run.out;
}

// Exporting must lose nothing that diff looks at, so a library and its export give no output and
// status 0. The folder is then compared with itself as well.
TEST(QueryDiff, ALibraryAndItsExportAreEqual) {
  REQUIRE_TESTDATA();
  Folder folder;
  for (const char* file : {"pb7_pfcapp.pbl", "pb7_pbexbm.pbl", "pb7_catalog.pbl", "pb7_pfcwnsrv.pbl", "pb8_pfcapp.pbl",
                           "pb9_pbtutor.pbl", "pb10_tutor.pbl", "pb115_reportsdw.pbl", "pb2019_workarounds.pbl"}) {
    ASSERT_EQ(0, Tool(folder, "export " + Quoted(TestData(file)) + " " + file).status) << file;
    Ran run = Tool(folder, "diff -u " + Quoted(TestData(file)) + " " + file);
    EXPECT_EQ(0, run.status) << file << ": " << run.err;
    EXPECT_EQ("", run.out) << file;
    run = Tool(folder, std::string("diff ") + file + " " + file);
    EXPECT_EQ(0, run.status) << file << ": " << run.err;
  }
}

// Differences of form are not differences: a missing header line, LF for CR LF, no line end after
// the last line, the HEXASCII mark, or a file name in capitals. The second half shows that this
// goes no further, as a trailing space and another comment are both reported.
TEST(QueryDiff, LineEndsHeaderLinesAndNamesNormalised) {
  Folder folder;
  Write(folder / "app.pbl",
        MakeLibrary({Source("w_a.srw", "", "forward\r\nend forward\r\n"),
                     Source("w_b.srw", "Its comment", "forward\r\n"), Source("w_c.srw", "", "forward\r\n")}));
  Write(folder / "src/w_a.srw", "forward\nend forward\n");                                           // no header, LF
  Write(folder / "src/W_B.SRW", "$PBExportHeader$w_b.srw\n$PBExportComments$Its comment\nforward");  // no last line end
  Write(folder / "src/w_c.srw", "HA$PBExportHeader$w_c.srw\r\nforward\r\n");                         // HEXASCII
  Ran run = Tool(folder, "diff app.pbl src");
  EXPECT_EQ(0, run.status) << run.out << run.err;
  EXPECT_EQ("", run.out);
  Write(folder / "src/w_c.srw", "$PBExportHeader$w_c.srw\r\nforward \r\n");
  Write(folder / "src/W_B.SRW", "$PBExportHeader$w_b.srw\r\n$PBExportComments$Another\r\nforward\r\n");
  run = Tool(folder, "diff -u app.pbl src");
  EXPECT_EQ(1, run.status);
  // The list uses the second side's spelling, W_B.SRW, while each heading keeps the spelling of
  // its own side. w_a.srw is unchanged and so does not appear.
  EXPECT_EQ(
      "M W_B.SRW\nM w_c.srw\n"
      "--- app.pbl(w_b.srw)\n+++ src/W_B.SRW\n@@ -1,3 +1,3 @@\n $PBExportHeader$w_b.srw\n"
      "-$PBExportComments$Its comment\n+$PBExportComments$Another\n forward\n"
      "--- app.pbl(w_c.srw)\n+++ src/w_c.srw\n@@ -1,2 +1,2 @@\n $PBExportHeader$w_c.srw\n-forward\n+forward \n",
      run.out);
}

TEST(QueryDiff, ExitStatusTwoForTrouble) {
  Folder folder;
  Write(folder / "a/w_a.srw", "$PBExportHeader$w_a.srw\r\n");
  Write(folder / "b/w_a.srw", "HA$PBExportHeader$w_a.srw\r\n$$HEX1$$zz$$ENDHEX$$\r\n");
  Write(folder / "b/w_b.srw", "$PBExportHeader$w_b.srw\r\n");
  // Trouble outranks a difference: in a against b the added w_b.srw is still listed, but the
  // status is 2 and not 1.
  const struct {
    const char* arguments;
    int status;
    const char* out;
  } kCases[] = {
      {"diff a a", 0, ""},
      {"diff a missing", 2, ""},
      {"diff a b", 2, "+ w_b.srw\n"},  // w_a.srw cannot be read in b: named, not shown as removed
      {"diff a", 2, ""},
      {"diff -x a a", 2, ""},
  };
  for (const auto& c : kCases) {
    Ran run = Tool(folder, c.arguments);
    EXPECT_EQ(c.status, run.status) << c.arguments << ": " << run.err;
    EXPECT_EQ(c.out, run.out) << c.arguments;
  }
}

// ---- a whole application ----

// An application of 7,000 entries in 10 libraries, in folder/dir: user
// objects each inheriting from one made before, a hundred lines each; the
// first changed ones end in one more line.
std::vector<std::string> MakeApplication(const Folder& folder, const std::string& dir, int changed) {
  std::vector<std::string> paths;
  for (int l = 0; l < 10; ++l) {
    std::vector<MadeEntry> entries;
    for (int i = 0; i < 700; ++i) {
      // Numbers run on through the libraries, so app3.pbl starts with u_2100, whose ancestor u_699
      // is in app0.pbl; the tree has to be joined across libraries.
      int n = l * 700 + i;
      entries.push_back(MadeApplicationObject(n, n < changed));
    }
    paths.push_back(dir + "/app" + std::to_string(l) + ".pbl");
    // Written below folder, but returned as a relative path, the form in which the commands name
    // it.
    Write(folder / paths.back(), MakeLibrary(entries));
  }
  return paths;
}

// Elapsed time of one command, whose result goes to *run. clock() would not do here, as it does
// not count the work of a child process still to be waited for.
double Seconds(const Folder& folder, const std::string& arguments, Ran* run) {
  timespec a, b;
  clock_gettime(CLOCK_MONOTONIC, &a);
  *run = Tool(folder, arguments);
  clock_gettime(CLOCK_MONOTONIC, &b);
  // The nanosecond part may be negative: from 1.9 s to 2.1 s is 1 - 0.8 = 0.2.
  return static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_nsec - a.tv_nsec) / 1e9;
}

TEST(QueryApplication, TreeAndDiffOfSevenThousandEntriesWithinSeconds) {
  Folder folder;
  // Under wine every file opened costs more: a looser bound there.
  const double kSeconds = getenv("TARNWICK_PBL_WINDOWS") ? 60.0 : 10.0;
  std::vector<std::string> old = MakeApplication(folder, "old", 0), now = MakeApplication(folder, "new", 100);
  std::string all;
  for (const std::string& path : old) all += " " + path;
  Ran run;
  double seconds = Seconds(folder, "tree" + all, &run);
  EXPECT_EQ(0, run.status) << run.err;
  // One line for each of the 7,000 classes and one for NonVisualObject, the only root.
  EXPECT_EQ(7001u, LinesOf(run.out).size());
  EXPECT_EQ(0u, run.out.find("NonVisualObject (PowerBuilder)\n  u_0 (old/app0.pbl)\n    u_1 (old/app0.pbl)\n"
                             "      u_4 (old/app0.pbl)\n        u_13 (old/app0.pbl)\n"))
      << run.out.substr(0, 300);
  EXPECT_LT(seconds, kSeconds);
  printf("tree of 7000 entries in 10 libraries: %.3f s\n", seconds);

  seconds = Seconds(folder, "diff -u old/app0.pbl new/app0.pbl", &run);
  EXPECT_EQ(1, run.status) << run.err;
  // Names are sorted as text, so u_10 comes before u_2.
  EXPECT_EQ(0u, run.out.find("M u_0.sru\nM u_1.sru\nM u_10.sru\n")) << run.out.substr(0, 300);
  EXPECT_LT(seconds, kSeconds);

  // The application exported as source-control folders keep it, diffed whole.
  for (size_t l = 0; l < old.size(); ++l) {
    // Takes off the leading "old/". Both exports then use the same folder names, so that entries
    // pair up by their path below old-src and new-src.
    std::string library = old[l].substr(old[l].find('/') + 1);
    ASSERT_EQ(0, Shell(folder, "mkdir -p old-src new-src").status);
    ASSERT_EQ(0, Tool(folder, "export " + old[l] + " old-src/" + library + ".src").status);
    ASSERT_EQ(0, Tool(folder, "export " + now[l] + " new-src/" + library + ".src").status);
  }
  seconds = Seconds(folder, "diff -u old-src new-src", &run);
  EXPECT_EQ(1, run.status) << run.err;
  std::vector<std::string> lines = LinesOf(run.out);
  // Stops the test before lines[100] is read if the output is too short.
  ASSERT_LT(100u, lines.size());
  EXPECT_EQ("M app0.pbl.src/u_0.sru", lines[0]);
  EXPECT_EQ("M app0.pbl.src/u_99.sru", lines[99]);
  EXPECT_EQ("--- old-src/app0.pbl.src/u_0.sru", lines[100]);
  // Each changed object has exactly one added line of this text, so the count shows that no file's
  // hunk is missing or repeated.
  EXPECT_EQ(100,
            std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line == "+\t// changed"; }));
  EXPECT_LT(seconds, kSeconds);
  printf("diff -u of the two exports, 7000 files each: %.3f s\n", seconds);
  // app3.pbl holds u_2100 to u_2799, which are the same in both applications; here its export is
  // compared with the library it came from.
  EXPECT_EQ(0, Tool(folder, "diff old-src/app3.pbl.src old/app3.pbl").status);
}

}  // namespace
