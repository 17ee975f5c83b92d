// tarnwick-pbl run as a child process: list, export and cat on real and made
// libraries, and a real git diff through its textconv.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "make_library.h"
#include "pbl.h"
#include "testdata.h"

namespace {

struct Ran {
  int status;
  std::string out;
  std::string err;
};

// A fresh folder for one test, removed by its destructor.
struct Folder {
  std::string path;
  Folder() {
    char name[] = "/tmp/pbl_command_XXXXXX";
    path = mkdtemp(name);
  }
  ~Folder() { EXPECT_EQ(0, system(("rm -rf '" + path + "'").c_str())); }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Runs a shell command line in folder, its output kept apart.
Ran Shell(const Folder& folder, const std::string& line) {
  std::string command = "cd '" + folder.path + "' && " + line + " >out.txt 2>err.txt";
  int status = system(command.c_str());
  Ran run = {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWhole(folder / "out.txt"),
             ReadWhole(folder / "err.txt")};
  remove((folder / "out.txt").c_str());
  remove((folder / "err.txt").c_str());
  return run;
}

Ran Tool(const Folder& folder, const std::string& arguments) {
  return Shell(folder, std::string("'") + TARNWICK_PBL + "' " + arguments);
}

void Write(const std::string& path, const std::string& content) {
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_TRUE(file);
  fwrite(content.data(), 1, content.size(), file);
  fclose(file);
}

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

std::string Library(const char* file) { return "'" + TestData(file) + "'"; }

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// Entries in a cat text: its lines that start with "== ".
int Headers(const std::string& text) {
  int n = StartsWith(text, "== ");
  for (size_t at = text.find("\n== "); at != std::string::npos; at = text.find("\n== ", at + 1)) ++n;
  return n;
}

TEST(Command, ListGivesTheDirectoryLines) {
  REQUIRE_TESTDATA();
  Folder folder;
  const struct {
    const char* file;
    const char* lines;
  } kCases[] = {
      {"pb7_pfcapp.pbl", "Application\tgeneric_pfc_app\t7/21/2003 2:47:28\t5987\tPFC-Based Application\n"},
      {"pb8_pfcapp.pbl", "Application\tgeneric_pfc_app\t9/11/2003 13:18:34\t5929\tPFC-Based Application\n"},
      {"pb10_tutor.pbl",
       "DataWindow\td_dddw_states\t8/15/2007 4:18:55\t13703\tReport for DropDownDataWindow: Grid:  State ID, State "
       "Name, Country\n"
       "DataWindow\td_prodlist\t8/15/2007 4:18:54\t16530\t\n"
       "DataWindow\td_product\t8/15/2007 4:18:54\t25623\t\n"
       "UserObject\tu_dwstandard\t8/15/2007 4:18:55\t37932\tUser-defined standard DataWindow control with built-in "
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
  EXPECT_EQ(42, std::count(run.out.begin(), run.out.end(), '\n'));
}

TEST(Command, ListNamesAnUnreadableObjectAndFails) {
  Folder folder;
  std::string file = MakeLibrary({Source("a.srw", "A", "forward\r\n"), Source("b.srf", "B", "global\r\n")});
  Put32(&file, 0x45C - 0x1E + 8, 0x10000);  // b.srf's first block, outside the file
  Write(folder / "x.pbl", file);
  Ran run = Tool(folder, "list x.pbl");
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("Window\ta\t9/9/2001 1:46:40\t10\tA\n", run.out);
  EXPECT_EQ(
      "tarnwick-pbl: x.pbl: b (Function): b.srf: its first data block 0x10000 lies outside the file "
      "(5120 bytes)\n",
      run.err);
}

TEST(Command, ExportWritesPainterFiles) {
  REQUIRE_TESTDATA();
  Folder folder;
  Ran run = Tool(folder, "export " + Library("pb9_pbtutor.pbl") + " src");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("\nexported 21, skipped 0, failed 0\n")) << run.out;
  std::vector<std::string> files = FilesIn(folder / "src");
  EXPECT_EQ(21u, files.size());
  for (const std::string& name : files) EXPECT_EQ(std::string::npos, name.find(".partial")) << name;

  PblLibrary library;
  std::string error, source;
  ASSERT_TRUE(PblOpenFile(TestData("pb9_pbtutor.pbl").c_str(), &library, &error)) << error;
  for (const PblEntry& entry : library.entries) {
    if (entry.form != PBL_SOURCE) continue;
    ASSERT_TRUE(PblReadSource(library, entry, &source, &error)) << error;
    std::string expected = "$PBExportHeader$" + entry.name + "\r\n" +
                           (entry.comment.empty() ? "" : "$PBExportComments$" + entry.comment + "\r\n") + source;
    EXPECT_EQ(expected, ReadWhole(folder / ("src/" + entry.name))) << entry.name;
  }
  PblClose(&library);
  EXPECT_TRUE(StartsWith(ReadWhole(folder / "src/exc_no_rows.sru"), "$PBExportHeader$exc_no_rows.sru\r\nforward\r\n"));

  // A Unicode library's sources are written in code page 1252; a pbd-like
  // object without source is skipped, not failed.
  run = Tool(folder, "export " + Library("pb10_tutor.pbl") + " src10");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("\nexported 4, skipped 0, failed 0\n")) << run.out;
  std::string text = ReadWhole(folder / "src10/u_dwstandard.sru");
  EXPECT_TRUE(StartsWith(text,
                         "$PBExportHeader$u_dwstandard.sru\r\n$PBExportComments$User-defined standard DataWindow "
                         "control with built-in error processing\r\nforward\r\nglobal type u_d"))
      << text.substr(0, 200);
}

TEST(Command, ExportRefusesUnsafeNames) {
  Folder folder;
  std::string file =
      MakeLibrary({Source("../evil.srw", "", "x"), Source("W_OK.srw", "", "a"), Source("con.srw", "", "b"),
                   Source("w_ok.srw", "", "c"), Source("compiled.win", "", "d")});
  Write(folder / "x.pbl", file);
  Ran run = Tool(folder, "export x.pbl out");
  EXPECT_EQ(1, run.status);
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
  EXPECT_EQ((std::vector<std::string>{"out", "x.pbl"}), FilesIn(folder.path));
}

TEST(Command, CatPrintsAStableText) {
  REQUIRE_TESTDATA();
  Folder folder;
  Ran run = Tool(folder, "cat " + Library("pb7_pfcapp.pbl"));
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_TRUE(StartsWith(run.out,
                         "library ANSI, version 0600\n"
                         "time 7/28/1998 15:1:52 UTC\n"
                         "comment 7.0 PFC Application used for migration puproses only\n"
                         "\n"
                         "== generic_pfc_app.apl\n"
                         "type Application compiled\n"
                         "version 0600\n"
                         "time 7/21/2003 2:47:28 UTC\n"
                         "size 4703\n"
                         "\n"
                         "== generic_pfc_app.pra\n"))
      << run.out;
  EXPECT_NE(std::string::npos, run.out.find("== generic_pfc_app.sra\n"
                                            "type Application source\n"
                                            "version 0600\n"
                                            "time 7/21/2003 2:47:28 UTC\n"
                                            "size 1284\n"
                                            "comment PFC-Based Application\n"
                                            "source\n"
                                            "forward\n"
                                            "global type generic_pfc_app from application\n"));
  EXPECT_EQ(run.out, Tool(folder, "cat " + Library("pb7_pfcapp.pbl")).out);

  // One entry by its name, or the entries of one object.
  run = Tool(folder, "cat " + Library("pb7_pfcapp.pbl") + " generic_pfc_app.sra");
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(0u, run.out.find("== generic_pfc_app.sra\n"));
  EXPECT_EQ(1, Headers(run.out));
  run = Tool(folder, "cat " + Library("pb7_pfcapp.pbl") + " generic_pfc_app");
  EXPECT_EQ(3, Headers(run.out));
  run = Tool(folder, "cat " + Library("pb7_pfcapp.pbl") + " w_none");
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find("no entry w_none"));
}

TEST(Command, CatShowsStrayControlBytesAndCodePage1252AsUtf8) {
  Folder folder;
  Write(folder / "x.pbl", MakeLibrary({Source("a.srw", "caf\xE9", "a\rb\r\nc\x01\td\xE9\r\ne")}));
  Ran run = Tool(folder, "cat x.pbl a.srw");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(
      "== a.srw\ntype Window source\nversion 0600\ntime 9/9/2001 1:46:40 UTC\nsize 17\n"
      "comment caf\xC3\xA9\nsource\na\\x0Db\nc\\x01\td\xC3\xA9\ne\n\\ no line end\n\n",
      run.out);
}

TEST(Command, GitDiffShowsTheChangeThroughTextconv) {
  REQUIRE_TESTDATA();
  Folder folder;
  if (Shell(folder, "git --version").status != 0) GTEST_SKIP() << "git is not installed";
  std::string git = "git -c user.name=t -c user.email=t@t -c core.autocrlf=false";
  ASSERT_EQ(0, Shell(folder,
                     "git init -q . && echo '*.pbl diff=pbl' > .gitattributes && git config diff.pbl.textconv "
                     "'\"" TARNWICK_PBL "\" cat'")
                   .status);
  ASSERT_EQ(0, Shell(folder, "cp " + Library("pb7_pfcapp.pbl") + " app.pbl && " + git + " add . && " + git +
                                 " commit -qm one && rm -f app.pbl && cp " + Library("pb8_pfcapp.pbl") + " app.pbl")
                   .status);
  Ran run = Shell(folder, git + " diff app.pbl");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("\n-comment 7.0 PFC Application used for migration puproses only\n"))
      << run.out;
  EXPECT_NE(std::string::npos, run.out.find("\n+comment 8.0 PFC Application used for migration puproses only\n"));
  EXPECT_NE(std::string::npos, run.out.find("\n-== generic_pfc_app.pra\n"));
  EXPECT_EQ(std::string::npos, run.out.find("Binary files"));
}

// A library whose second entry's chain points outside the file.
std::string DamagedLibrary() {
  std::string file = MakeLibrary({Source("a.srw", "A", "forward\r\n"), Source("b.srf", "", "global\r\n")});
  Put32(&file, 0x45C - 0x1E + 8, 0x10000);
  return file;
}

// What git needs of a textconv: a text and status 0 for every version of a
// file, damaged or not a library at all; an empty comment has no trailing blank.
TEST(Command, CatGivesATextForADamagedOrForeignFile) {
  Folder folder;
  Write(folder / "damaged.pbl", DamagedLibrary());
  Write(folder / "notes.pbl", "just some text\n");
  Write(folder / "header.pbl", MakeLibrary({}).substr(0, 600));  // a header, then nothing
  Ran run = Tool(folder, "cat damaged.pbl");
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(
      "library ANSI, version 0600\ntime 7/9/1998 16:0:0 UTC\ncomment\n\n"
      "== a.srw\ntype Window source\nversion 0600\ntime 9/9/2001 1:46:40 UTC\nsize 10\ncomment A\n"
      "source\nforward\n\n"
      "== b.srf\ntype Function source\nversion 0600\ntime 9/9/2001 1:46:40 UTC\nsize 8\n"
      "problem its first data block 0x10000 lies outside the file (5120 bytes)\n\n",
      run.out);
  EXPECT_NE(std::string::npos, run.err.find("b.srf: its first data block 0x10000")) << run.err;
  run = Tool(folder, "cat damaged.pbl b");
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(1, Headers(run.out));

  const struct {
    const char* file;
    const char* line;
  } kForeign[] = {
      {"notes.pbl", "not a library: the file does not start with HDR*\n"},
      {"header.pbl", "not readable as a library: the file has 600 bytes, fewer than the "},
  };
  for (const auto& c : kForeign) {
    run = Tool(folder, std::string("cat ") + c.file);
    EXPECT_EQ(0, run.status) << c.file;
    EXPECT_TRUE(StartsWith(run.out, c.line)) << run.out;
    EXPECT_EQ(1, std::count(run.out.begin(), run.out.end(), '\n')) << run.out;
  }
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
  FILE* config = fopen((folder / ".git/config").c_str(), "ab");
  ASSERT_TRUE(config);
  fputs("[diff \"pbl\"]\n\ttextconv = \"" TARNWICK_PBL "\" cat\n", config);
  fclose(config);
  const std::string kVersions[] = {MakeLibrary({Source("a.srw", "first", "one\r\n")}), DamagedLibrary(),
                                   "not a library\n", MakeLibrary({Source("a.srw", "last", "four\r\n")})};
  for (size_t i = 0; i < 4; ++i) {
    Write(folder / "app.pbl", kVersions[i]);
    ASSERT_EQ(0, Shell(folder, git + " add . && " + git + " commit -qm version" + std::to_string(i + 1)).status);
  }
  Ran run = Shell(folder, git + " log -p");
  EXPECT_EQ(0, run.status) << run.err;
  for (const char* part : {"    version4\n", "+comment last\n", "+four\n", "    version3\n",
                           "+not a library: the file does not start with HDR*\n", "    version2\n",
                           "+problem its first data block 0x10000", "    version1\n", "+comment first\n"})
    EXPECT_NE(std::string::npos, run.out.find(part)) << part << "\n" << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("Binary files"));
  run = Shell(folder, git + " diff HEAD~2 HEAD~1");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("-== b.srf\n")) << run.out;
}

TEST(Command, ExitStatusTwoForBadArgumentsOneForAMissingLibrary) {
  Folder folder;
  EXPECT_EQ(2, Tool(folder, "").status);
  EXPECT_EQ(2, Tool(folder, "list").status);
  EXPECT_EQ(2, Tool(folder, "move a b").status);
  Ran run = Tool(folder, "list missing.pbl");
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("tarnwick-pbl: missing.pbl: cannot open the file: No such file or directory\n", run.err);
}

}  // namespace
