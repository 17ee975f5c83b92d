// tarnwick-probe as a developer runs it: a child process whose output and exit
// status the test captures, against a scratch copy of the ORCA stand-in's
// sample libraries. The probe never scripts the stand-in, so the sample store
// answers, and what one run changes the next run sees.
#include "probe_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Every byte of a run: no line end of the probe's without its CR, and none doubled.
void ExpectCrLfThroughout(const std::string& raw) {
  // Visits the line feeds one after another. A text without any passes, so a caller that needs
  // line ends has to check for them separately.
  for (size_t at = raw.find('\n'); at != std::string::npos; at = raw.find('\n', at + 1)) {
    // A line feed at position 0 has nothing before it and counts as bare. The assertion leaves
    // only this helper, and the calling test goes on.
    ASSERT_TRUE(at > 0 && raw[at - 1] == '\r') << "a bare LF at " << at << " of\n" << raw;
    // The bound keeps at - 2 from wrapping around. In "a\r\r\n" the line feed is at 3, raw[2] is
    // its CR and raw[1] is the doubled one, so this fails.
    ASSERT_FALSE(at > 1 && raw[at - 2] == '\r') << "CR CR LF at " << at << " of\n" << raw;
  }
}

// Expects text with bare line feeds: a CR already there would be doubled, "a\r\n" becoming
// "a\r\r\n".
std::string WithCrLf(const std::string& text) {
  std::string out;
  // Both branches are made strings because the conditional operator needs one common type.
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// Help and version are answered with status 0 and without a library. The three spellings of help
// go through the same checks.
TEST_F(ProbeTest, HelpAndVersionAnswerWithoutARun) {
  for (const char* help : {"--help", "-h", "/?"}) {
    ProbeRun run = Probe({help});
    EXPECT_EQ(run.exitCode, 0u) << help;
    // rfind with position 0 can match only at the very start, so this checks how the output
    // begins. The file uses the same form wherever a beginning matters.
    EXPECT_EQ(run.output.rfind("Usage: tarnwick-probe [OPTIONS] COMMAND [ARGUMENTS]\n", 0), 0u) << run.output;
    // The leading line feed ties the match to the start of a line, so a mention of the command
    // inside another sentence does not count.
    EXPECT_NE(run.output.find("\n  directory LIB "), std::string::npos);
    EXPECT_NE(run.output.find("\n  --help, -h, /?  "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\n  --text-only  "), std::string::npos) << run.output;
    ExpectCrLfThroughout(run.raw);
  }
  std::string version;
  // The expected number comes from the VERSION file of the source tree, so a new version needs no
  // change here.
  ASSERT_TRUE(ReadWholeFile(PROJECT_SOURCE_DIR "/VERSION", &version));
  // Cuts the trailing line end and blanks. For a file of nothing but blanks the search gives npos,
  // npos + 1 is 0, and the whole string is erased.
  version.erase(version.find_last_not_of(" \r\n") + 1);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, std::vector<std::string>{"--version", "directory", "demo.pbl"}}) {
    ProbeRun run = Probe(args);
    EXPECT_EQ(run.exitCode, 0u);
    // Comparing the whole raw output also shows that the directory command after --version is not
    // carried out.
    EXPECT_EQ(run.raw, "tarnwick-probe " + version + "\r\n");
  }
}

// An argument mistake: the problem, the usage of the command it is for (or the
// probe's first line), where the rest is, all on standard error; nothing runs.
TEST_F(ProbeTest, BadArgumentsPrintTheProblemAndTheCommandsUsageWithStatus2) {
  // Shown when no valid command is known, so that no command's own usage can be chosen.
  const std::string any = "usage: tarnwick-probe [OPTIONS] COMMAND [ARGUMENTS]\n";
  const std::string directory = "usage: tarnwick-probe [OPTIONS] directory LIB\n";
  const std::string exportOne = "usage: tarnwick-probe [OPTIONS] export LIB ENTRY TYPE [FILE]\n";
  const std::string exportAll =
      "usage: tarnwick-probe [OPTIONS] export-all LIB FOLDER\n"
      "       tarnwick-probe [OPTIONS] export-all FOLDER\n";
  // run has an options list of its own, since the script sets what the other options would.
  const std::string run = "usage: tarnwick-probe [--quiet] [--json FILE] [--keep-going] run SCRIPT\n";
  struct Case {
    std::vector<std::string> args;
    const char* problem;
    std::string usage;
  };
  // A wrong option still gets the usage of the command that follows it, as in --bogus directory
  // demo.pbl. A near miss such as exprot earns a suggestion, while frobnicate is only called
  // unknown.
  const Case cases[] = {
      {{}, "no command given", any},
      {{"frobnicate"}, "unknown command frobnicate", any},
      {{"exprot", "demo.pbl", "w_main", "Window"}, "unknown command exprot; did you mean export?", any},
      {{"directory"}, "directory takes 1 argument", directory},
      {{"export", "demo.pbl", "w_main"}, "export takes 3 to 4 arguments", exportOne},
      {{"--bogus", "directory", "demo.pbl"}, "unknown option --bogus", directory},
      {{"--quite", "directory", "demo.pbl"}, "unknown option --quite; did you mean --quiet?", directory},
      {{"directory", "demo.pbl", "--libs"}, "--libs needs a value", directory},
      {{"--size", "0", "export", "demo.pbl", "w_main", "Window"},
       "--size takes a number of bytes from 1 to 67108864",
       exportOne},
      {{"--app", "demo.pbl", "directory", "demo.pbl"}, "--app takes LIBRARY:NAME", directory},
      {{"--keep-going", "directory", "demo.pbl"}, "--keep-going is for run", directory},
      {{"export-all"}, "export-all takes 1 to 2 arguments", exportAll},
      {{"export-all", "out"},
       "export-all FOLDER exports the libraries of --libs; give --libs, or LIB and FOLDER",
       exportAll},
      {{"--since", "yesterday", "export-all", "demo.pbl", "out"},
       "--since takes a time stamp M/D/YYYY H:M:S",
       exportAll},
      {{"--types", "Window,meun", "export-all", "demo.pbl", "out"},
       "--types takes type names separated by commas: \"meun\" is not an entry type; did you mean Menu?",
       exportAll},
      {{"export", "demo.pbl", "w_main", "Windw"}, "\"Windw\" is not an entry type; did you mean Window?", exportOne},
      {{"copy", "demo.pbl", "work.pbl", "w_main", "Form"},
       "\"Form\" is not an entry type; the types are Application, DataWindow, Function, Menu, Query, Structure, "
       "UserObject, Window, Pipeline, Project and ProxyObject",
       "usage: tarnwick-probe [OPTIONS] copy FROM TO ENTRY TYPE\n"},
      {{"run"}, "run takes 1 argument", run},
      {{"--text-only", "run", "nightly.txt"},
       "run takes only --quiet, --json and --keep-going; the script sets the rest",
       run},
  };
  for (const Case& c : cases) {
    // The two streams are captured apart here, because the test has to show that the complaint
    // went to standard error and that standard output stayed empty.
    ProbeRun mistake = ProbeApart(c.args);
    EXPECT_EQ(mistake.exitCode, 2u) << c.problem;
    // The whole text is compared, so an extra line fails too. For directory without an argument it
    // is the problem, the usage of directory and the pointer to --help, three lines ending in CR
    // LF.
    EXPECT_EQ(mistake.errors,
              WithCrLf(std::string("tarnwick-probe: ") + c.problem + "\n" + c.usage + "see tarnwick-probe --help\n"));
    EXPECT_EQ(mistake.raw, "") << "nothing is called, nothing on standard output";
  }
}

// Type names as a person types them: the probe passes ORCA's spelling.
TEST_F(ProbeTest, TypeNamesAreMatchedWithoutRegardToCase) {
  // The call printed must say "Window" although "window" was typed. Its result 16 is the length of
  // the answer: w_base and window, 6 characters and a CR LF for both.
  ProbeRun run =
      Probe({"--libs", "demo.pbl;base.pbl", "--app", "demo.pbl:demo", "hierarchy", "demo.pbl", "w_main", "window"});
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_NE(run.output.find("ORCA_ObjectQueryHierarchy(\"demo.pbl\", \"w_main\", \"Window\") = 16, lastResult 0\n"),
            std::string::npos)
      << run.output;
  // The names in the --types list are matched in the same way, so WINDOW,menu selects one window
  // and one menu.
  ProbeRun typed = Probe({"--types", "WINDOW,menu", "export-all", "demo.pbl", "typed"});
  EXPECT_EQ(typed.exitCode, 0u) << typed.output;
  EXPECT_EQ(Names("typed"), (std::vector<std::string>{"m_main.srm", "w_main.srw"}));
  ProbeRun copied = Probe({"copy", "demo.pbl", "work.pbl", "m_main", "mEnU"});
  EXPECT_EQ(copied.exitCode, 0u) << copied.output;
  EXPECT_NE(copied.output.find("ORCA_LibraryEntryCopy(\"demo.pbl\", \"work.pbl\", \"m_main\", \"Menu\") = 0"),
            std::string::npos)
      << copied.output;
}

// What ORCA needs and what it takes, checked before anything is backed up or
// changed: a refusal with the reason and status 2, no call, no backup.
TEST_F(ProbeTest, WhatOrcaNeedsIsCheckedBeforeAnythingChanges) {
  struct Case {
    std::vector<std::string> args;
    std::string problem;
  };
  // The middle part shared by the messages about a missing library list or application. A row puts
  // the command before it and the command's own reason after it.
  const std::string both =
      " needs the library list and the current application (--libs and --app; in a script, set "
      "libs and set app), as ORCA ";
  const std::vector<std::string> session = {"--libs", "demo.pbl;base.pbl", "--app", "demo.pbl:demo"};
  // Puts the session options in front of a command. The list is taken by value because it is
  // changed, and session itself stays as it was for the next row.
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.begin(), session.begin(), session.end());
    return args;
  };
  // Three groups: no complete session, a complete session with a target outside the library list,
  // and names ORCA would not take. The folder in does not exist, so its rows also show that the
  // session and the list are checked before the folder is read.
  const Case cases[] = {
      {{"import", "demo.pbl", "w_about", "Window", "w_about.srw"}, "import" + both + "compiles only with both"},
      {{"--libs", "demo.pbl;base.pbl", "import", "demo.pbl", "w_about", "Window", "w_about.srw"},
       "import" + both + "compiles only with both"},
      {{"import-all", "in", "demo.pbl"}, "import-all" + both + "compiles only with both"},
      {{"regenerate", "demo.pbl", "w_main", "Window"}, "regenerate" + both + "compiles only with both"},
      {{"hierarchy", "demo.pbl", "w_main", "Window"}, "hierarchy" + both + "answers queries only with both"},
      {{"--libs", "demo.pbl;base.pbl", "build-pbd", "base.pbl"}, "build-pbd" + both + "builds only with both"},
      {with({"import", "work.pbl", "w_about", "Window", "w_about.srw"}),
       "import: the library work.pbl is not in the library list, and ORCA imports only into a library of the list"},
      {with({"import-all", "in", "work.pbl"}),
       "import-all: the library work.pbl is not in the library list, and ORCA imports only into a library of the "
       "list"},
      {with({"regenerate", "work.pbl", "m_main", "Menu"}),
       "regenerate: the library work.pbl is not in the library list, and ORCA compiles only the entries of a library "
       "of the list"},
      {with({"import", "demo.pbl", "1w", "Window", "w_about.srw"}),
       "import: \"1w\" does not begin with a letter, as an entry's name does"},
      {with({"import", "demo.pbl", "w_about_box_of_the_demonstration_application", "Window", "w_about.srw"}),
       "import: \"w_about_box_of_the_demonstration_application\" has 44 characters, more than the 40 of an entry's "
       "name"},
      {with({"import", "demo.pbl", "w.about", "Window", "w_about.srw"}),
       "import: \"w.about\" holds the character '.', which an entry's name cannot hold (letters, digits and _ # $ % - "
       "only)"},
  };
  for (const Case& c : cases) {
    ProbeRun run = Probe(c.args);
    EXPECT_EQ(run.exitCode, 2u) << run.output;
    // Only the problem is searched for, since the usage text around it is not what this test is
    // about.
    EXPECT_NE(run.output.find(c.problem), std::string::npos) << c.problem << "\n" << run.output;
    // A missing session call means that ORCA was not reached at all, not merely that the command's
    // own call was left out.
    EXPECT_EQ(run.output.find("ORCA_SessionOpen"), std::string::npos) << run.output;
  }
  // These are the four files of the sample, so a backup or a half-made library would show up as a
  // fifth name.
  EXPECT_EQ(Names(""), (std::vector<std::string>{"base.pbl", "demo.pbl", "w_about.srw", "work.pbl"})) << "no backup";
}

// Compares the complete output of one command, session calls included. A change in the wording,
// the order or the number of the printed lines shows here first.
TEST_F(ProbeTest, ListsTheSampleLibraryExactlyAsTheHostReceivesIt) {
  // The rows stand in the order of the library, not sorted. Their fields are type, name, time
  // stamp, source size and comment, separated by tabs and ended by CR LF.
  std::string text = "Application\tdemo\t" + Stamp(1709802307) + "\t462\tThe demo application\r\n" +
                     "Window\tw_main\t" + Stamp(1709908200) + "\t916\tMain window\r\n" + "Menu\tm_main\t" +
                     Stamp(1710151335) + "\t570\tMain menu\r\n" + "Function\tf_greeting\t" + Stamp(1710261909) +
                     "\t276\tBuilds a greeting\r\n" + "DataWindow\td_customers\t" + Stamp(1710328833) +
                     "\t572\tCustomer list\r\n";
  // One length has to appear three times: as the result of ORCA_LibraryDirectory, as the buffer
  // given to ORCA_ReturnTheData and in the heading of the text received. Computing it keeps the
  // three in step when a row changes.
  std::string n = std::to_string(text.size());
  std::string expected =
      "ORCA_SessionOpen() = 0x5E55104E, lastResult 0\n"
      "ORCA_SessionSetLibraryList({\"demo.pbl\", \"base.pbl\"}, 2) = 0, lastResult 0\n"
      "ORCA_SessionSetCurrentAppl(\"demo.pbl\", \"demo\") = 0, lastResult 0\n"
      "ORCA_LibraryDirectory(\"demo.pbl\", Space(255), 255) = " +
      n +
      ", lastResult 0\n"
      "  comment: Demo application\n"
      "ORCA_ReturnTheData(Space(" +
      n +
      ")) = 0, lastResult 0\n"
      "ORCA_SessionClose() = 1, lastResult 0\n"
      "text received, " +
      n + " bytes:\n" + text;
  ProbeRun run = Probe({"--libs", "demo.pbl;base.pbl", "--app", "demo.pbl:demo", "directory", "demo.pbl"});
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(run.output, expected);
}

TEST_F(ProbeTest, FailingOperationsExitWith1AndPrintOrcasText) {
  struct Case {
    std::vector<std::string> args;
    const char* report;
  };
  // The two calls report failure differently. ORCA_LibraryDirectory returns a length, so it gives
  // 0 and the code stands only in lastResult. ORCA_SessionSetLibraryList returns the code -4
  // itself.
  const Case cases[] = {
      {{"directory", "nosuch.pbl"},
       "ORCA_LibraryDirectory(\"nosuch.pbl\", Space(255), 255) = 0, lastResult -4\n"
       "  ORCA_SessionGetError: Library nosuch.pbl does not exist.\n"},
      // A library list that ORCA refuses stops the run before the command.
      {{"--libs", "demo.pbl;nosuch.pbl", "directory", "demo.pbl"},
       "ORCA_SessionSetLibraryList({\"demo.pbl\", \"nosuch.pbl\"}, 2) = -4, lastResult -4\n"
       "  ORCA_SessionGetError: Library nosuch.pbl does not exist.\n"
       "ORCA_SessionClose() = 1, lastResult 0\n"},
  };
  for (const Case& c : cases) {
    ProbeRun run = Probe(c.args);
    EXPECT_EQ(run.exitCode, 1u) << c.report;
    // The second report has ORCA_SessionClose directly after the error text. As the match is
    // contiguous, it also proves that no directory call came in between.
    EXPECT_NE(run.output.find(c.report), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("text received"), std::string::npos) << run.output;
  }
}

// As ORCA does, the stand-in keeps an entry that does not compile.
TEST_F(ProbeTest, ACompileErrorReportsTheMessagesAndNamesTheEntry) {
  // In this session f_version is the one function of w_about that cannot be found, so exactly one
  // error is expected besides the two context lines.
  ProbeRun run = Probe({"--libs", "demo.pbl;base.pbl", "--app", "demo.pbl:demo", "import", "demo.pbl", "w_about",
                        "Window", "w_about.srw", "About box"});
  // Status 1 although the entry is stored, so that a build script notices the errors.
  EXPECT_EQ(run.exitCode, 1u);
  std::string messages =
      "0\t\tObject: w_about\t0\t0\r\n"
      "0\t\topen\t0\t0\r\n"
      "4\tS0101\tUndefined function f_version.\t14\t15\r\n";  // the file's header lines never reach ORCA
  // 24 + 13 + 45 bytes, 82 in all, counting the CR LF of the three rows.
  std::string n = std::to_string(messages.size());
  // The return value is the length of the messages, so a positive result does not mean success
  // here. The failure is told by lastResult -11.
  EXPECT_NE(run.output.find("ORCA_CompileEntryImport(\"demo.pbl\", \"w_about\", \"Window\", \"About box\", <299 bytes "
                            "of w_about.srw>, 299) = " +
                            n +
                            ", lastResult -11\n"
                            "  ORCA_SessionGetError: 1 of 1 entries did not compile; they are in the library with "
                            "their errors.\n"
                            "ORCA_ReturnTheData(Space(" +
                            n + ")) = 0, lastResult 0\n"),
            std::string::npos)
      << run.output;
  // The received text comes unchanged, with its own CR LF, before the probe prints its version of
  // the messages grouped by entry.
  EXPECT_NE(run.output.find("text received, " + n + " bytes:\n" + messages), std::string::npos) << run.output;
  // Stored with its errors: said so, with each message's place in the file, whose two header lines ORCA never saw.
  EXPECT_NE(run.output.find("messages for w_about:\n  0\t\tObject: w_about\t0\t0\n  0\t\topen\t0\t0\n"
                            "  4\tS0101\tUndefined function f_version.\t14\t15\n"
                            "    at w_about.srw line 17, column 14\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\nimported w_about (Window) into demo.pbl with compile errors (the messages above)\n"),
            std::string::npos)
      << run.output;
  // FAILED is the word for an entry that did not get into the library, so it must not appear for
  // one stored with errors.
  EXPECT_EQ(run.output.find("FAILED"), std::string::npos) << run.output;

  // A second process reads the library again, which shows that the entry reached the file.
  ProbeRun listing = Probe({"directory", "demo.pbl"});
  EXPECT_EQ(listing.exitCode, 0u);
  EXPECT_NE(listing.output.find("Window\tw_about\t"), std::string::npos) << listing.output;
}

// Each step is a process of its own: the store lives in the library files.
TEST_F(ProbeTest, ALibraryCreatedAndFilledInOneRunIsThereInTheNext) {
  // Kept apart from the header line because ORCA is given only this part. Its size is the one the
  // directory has to report.
  std::string body =
      "global type f_twice from function_object\r\n"
      "end type\r\n"
      "\r\n"
      "global function long f_twice (long al_value);return al_value * 2\r\n"
      "end function\r\n";
  Write("f_twice.srf", "$PBExportHeader$f_twice.srf\r\n" + body);
  // The comment given here belongs to the library, while "Doubles" below belongs to the entry. The
  // listing has to show both in their own places.
  EXPECT_EQ(Probe({"create-lib", "fresh.pbl", "Made by a test"}).exitCode, 0u);
  // fresh.pbl has to be in the library list because ORCA imports only into a library of the list.
  // demo.pbl is there for the application object.
  ProbeRun import = Probe({"--libs", "fresh.pbl;demo.pbl", "--app", "demo.pbl:demo", "import", "fresh.pbl", "f_twice",
                           "Function", "f_twice.srf", "Doubles"});
  EXPECT_EQ(import.exitCode, 0u) << import.output;

  ProbeRun listing = Probe({"directory", "fresh.pbl"});
  EXPECT_EQ(listing.exitCode, 0u) << listing.output;
  EXPECT_NE(listing.output.find("  comment: Made by a test\n"), std::string::npos) << listing.output;
  std::string line = "Function\tf_twice\t";
  // The received text begins on the line after this heading, so the code finds the heading first
  // and then skips to the end of its line.
  size_t at = listing.output.find("text received, ");
  ASSERT_NE(at, std::string::npos) << listing.output;
  std::string text = listing.output.substr(listing.output.find('\n', at) + 1);
  EXPECT_EQ(text.rfind(line, 0), 0u) << text;
  // Size and comment are matched as neighbouring fields up to the line end, leaving the time stamp
  // before them open, since it depends on when the test runs.
  EXPECT_NE(text.find("\t" + std::to_string(body.size()) + "\tDoubles\r\n"), std::string::npos) << text;

  ProbeRun exported = Probe({"export", "fresh.pbl", "f_twice", "Function", "out.srf"});
  EXPECT_EQ(exported.exitCode, 0u) << exported.output;
  // The header line names f_twice.srf although the file is out.srf: it is made from the entry's
  // name, not from the target file.
  EXPECT_EQ(ReadBack("out.srf"), "$PBExportHeader$f_twice.srf\r\n$PBExportComments$Doubles\r\n" + body)
      << "the painter's file, with the comment the import gave";

  // Deleting is checked by its effect as well: the listing after it must fail with status 1.
  EXPECT_EQ(Probe({"delete-lib", "fresh.pbl"}).exitCode, 0u);
  EXPECT_EQ(Probe({"directory", "fresh.pbl"}).exitCode, 1u) << "the library is gone";
}

// Sets three buffer sizes against the same entry: one given too small, the one the probe chooses
// by itself and one that fits to the byte.
TEST_F(ProbeTest, ATooSmallExportBufferIsADistinctFailure) {
  ProbeRun run = Probe({"--size", "100", "export", "demo.pbl", "f_greeting", "Function"});
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_NE(run.output.find("ORCA_LibraryEntryExport(\"demo.pbl\", \"f_greeting\", \"Function\", Space(100), 100) = "
                            "-10, lastResult -10\n"
                            "  ORCA_SessionGetError: The buffer of 100 bytes is too small for the "),
            std::string::npos)
      << run.output;
  // 200 would be twice the 100 asked for, the next size if this command doubled its buffer as
  // export-all does.
  EXPECT_EQ(run.output.find("Space(200)"), std::string::npos) << "a single export never grows the buffer";

  // Without --size the buffer holds the size ORCA reports and the NUL.
  ProbeRun sized = Probe({"export", "demo.pbl", "f_greeting", "Function"});
  // The size is read from the output of this run, so the test does not depend on the length of
  // f_greeting in the sample.
  EXPECT_EQ(sized.exitCode, 0u) << sized.output;
  size_t at = sized.output.find("  sourceSize: ");
  ASSERT_NE(at, std::string::npos) << sized.output;
  // 14 is the length of the label "  sourceSize: " with its blanks, so atol starts at the first
  // digit and stops at the end of the line.
  long size = atol(sized.output.c_str() + at + 14);
  // One byte more than the source, for the terminator. The text received below is still counted
  // without it.
  std::string buffer = std::to_string(size + 1);
  EXPECT_NE(sized.output.find("Space(" + buffer + "), " + buffer + ") = 0, lastResult 0\n"), std::string::npos)
      << sized.output;
  EXPECT_NE(sized.output.find("text received, " + std::to_string(size) + " bytes:\n"), std::string::npos)
      << sized.output;

  // A buffer the source fills exactly: it comes without a terminator, and the
  // string's own ends it.
  ProbeRun exact = Probe({"--size", std::to_string(size), "export", "demo.pbl", "f_greeting", "Function"});
  EXPECT_EQ(exact.exitCode, 0u) << exact.output;
  EXPECT_NE(exact.output.find("text received, " + std::to_string(size) + " bytes:\n"), std::string::npos)
      << exact.output;
}

// Hierarchy and references depend on the library list: w_main is in demo.pbl, but its ancestor
// w_base is found in base.pbl.
TEST_F(ProbeTest, QueriesAnswerFromTheSampleSources) {
  ProbeRun hierarchy =
      Probe({"--libs", "demo.pbl;base.pbl", "--app", "demo.pbl:demo", "hierarchy", "demo.pbl", "w_main", "Window"});
  EXPECT_EQ(hierarchy.exitCode, 0u);
  // The nearest ancestor comes first and the system class last.
  EXPECT_NE(hierarchy.output.find("text received, 16 bytes:\nw_base\r\nwindow\r\n"), std::string::npos)
      << hierarchy.output;

  std::string references =
      "base.pbl\tw_base\tWindow\tSimple\r\n"
      "demo.pbl\tm_main\tMenu\tSimple\r\n"
      "demo.pbl\tf_greeting\tFunction\tSimple\r\n";
  ProbeRun run =
      Probe({"--libs", "demo.pbl;base.pbl", "--app", "demo.pbl:demo", "references", "demo.pbl", "w_main", "Window"});
  EXPECT_EQ(run.exitCode, 0u);
  // The byte count is computed from the expected rows and matched together with them, so a missing
  // or additional row fails even when the first rows agree.
  EXPECT_NE(run.output.find(std::to_string(references.size()) + " bytes:\n" + references), std::string::npos)
      << run.output;
  // The application opens w_main, and such a reference is marked Open where the others above are
  // marked Simple.
  ProbeRun opened =
      Probe({"--libs", "demo.pbl;base.pbl", "--app", "demo.pbl:demo", "references", "demo.pbl", "demo", "Application"});
  EXPECT_NE(opened.output.find("bytes:\ndemo.pbl\tw_main\tWindow\tOpen\r\n"), std::string::npos) << opened.output;
}

// The same build runs twice with only a deletion between the two, so the missing function is the
// one thing that can make the second fail.
TEST_F(ProbeTest, BuildsFailWithTheLinkerMessagesOnceACalledFunctionIsGone) {
  // Kept in a variable so that both builds get identical arguments.
  std::vector<std::string> build = {"--libs", "demo.pbl;base.pbl", "--app", "demo.pbl:demo", "build-exe", "demo.exe"};
  ProbeRun built = Probe(build);
  EXPECT_EQ(built.exitCode, 0u) << built.output;
  EXPECT_NE(built.output.find("ORCA_ExecutableCreate(\"demo.exe\", null, null, {0, 0}, 2, 0) = 0, lastResult 0\n"),
            std::string::npos)
      << built.output;
  // Only the first line of the built file is checked. It shows that the build wrote a file and did
  // not just report success.
  EXPECT_EQ(ReadBack("demo.exe").rfind("ORCA stand-in executable\r\n", 0), 0u);

  // w_main still calls the function after this. Deleting an entry that is in use succeeds, and the
  // damage shows only at the next build.
  EXPECT_EQ(Probe({"delete", "demo.pbl", "f_greeting", "Function"}).exitCode, 0u);
  ProbeRun broken = Probe(build);
  EXPECT_EQ(broken.exitCode, 1u);
  // The linker names the place as an entry, its library and a line, unlike the compiler's rows
  // with their tabs.
  std::string message = "w_main (Window) in demo.pbl, line 41: undefined function f_greeting.\r\n";
  EXPECT_NE(broken.output.find("lastResult -12\n  ORCA_SessionGetError: demo.exe was not built: 1 problem.\n"),
            std::string::npos)
      << broken.output;
  EXPECT_NE(broken.output.find(std::to_string(message.size()) + " bytes:\n" + message), std::string::npos)
      << broken.output;

  ProbeRun regenerated =
      Probe({"--libs", "demo.pbl;base.pbl", "--app", "demo.pbl:demo", "regenerate", "demo.pbl", "w_main", "Window"});
  EXPECT_EQ(regenerated.exitCode, 1u);
  EXPECT_NE(regenerated.output.find("0\t\tclicked\t0\t0\r\n4\tS0101\tUndefined function f_greeting.\t11\t41\r\n"),
            std::string::npos)
      << regenerated.output;
}

// The sample: alice has f_greeting checked out of the master demo.pbl into
// the work library work.pbl. Both commands take the master first.
TEST_F(ProbeTest, CheckOutAndCheckInTakeTheMasterFirstAndMoveTheMarks) {
  // A row holds the entry, the library at the other end, the user and the role of that other
  // library. Seen from the master, work.pbl is the Destination; seen from work.pbl, the master is
  // the Source.
  std::string master = "f_greeting\twork.pbl\talice\tDestination\r\n";
  EXPECT_NE(Probe({"checkouts", "demo.pbl"}).output.find("bytes:\n" + master), std::string::npos);
  std::string copy = "f_greeting\tdemo.pbl\talice\tSource\r\n";
  EXPECT_NE(Probe({"checkouts", "work.pbl"}).output.find("bytes:\n" + copy), std::string::npos);

  // The mark alice holds blocks bob, whatever library he asks for. The message has to name the
  // holder and the place, so that he knows whom to ask.
  ProbeRun refused = Probe({"checkout", "demo.pbl", "other.pbl", "f_greeting", "Function", "bob"});
  EXPECT_EQ(refused.exitCode, 1u);
  EXPECT_NE(refused.output.find("lastResult -18\n  ORCA_SessionGetError: f_greeting is checked out already, to "
                                "work.pbl by alice.\n"),
            std::string::npos)
      << refused.output;

  // Check-in with flag 1 moves the work copy back into the master.
  ProbeRun checkedIn = Probe({"--flag", "1", "checkin", "demo.pbl", "work.pbl", "f_greeting", "Function", "alice"});
  EXPECT_EQ(checkedIn.exitCode, 0u) << checkedIn.output;
  EXPECT_NE(checkedIn.output.find("ORCA_CheckInEntry(\"demo.pbl\", \"work.pbl\", \"f_greeting\", \"Function\", "
                                  "\"alice\", 1) = 0, lastResult 0\n"),
            std::string::npos)
      << checkedIn.output;
  // Without marks there are no rows, and then the heading of the text received is left out as
  // well. Its absence is the sign for no check-outs.
  EXPECT_EQ(Probe({"checkouts", "demo.pbl"}).output.find("text received"), std::string::npos);
  EXPECT_EQ(Probe({"directory", "work.pbl"}).output.find("f_greeting"), std::string::npos) << "the work copy is gone";

  // Check-out with flag 1 copies the entry; check-in with flag 0 only clears the marks.
  EXPECT_EQ(Probe({"--flag", "1", "checkout", "demo.pbl", "work.pbl", "m_main", "Menu", "bob"}).exitCode, 0u);
  // --visible prints a tab as an arrow and a CR LF as the characters \r\n followed by a real line
  // end, which the expected string below spells out.
  ProbeRun working = Probe({"--visible", "checkouts", "work.pbl"});
  // The literal is split after the arrow's bytes on purpose. A hex escape takes as many hex digits
  // as follow, so the d of demo or the b of bob would otherwise become part of \x92.
  EXPECT_NE(working.output.find("m_main\xE2\x86\x92"
                                "demo.pbl\xE2\x86\x92"
                                "bob\xE2\x86\x92"
                                "Source\\r\\n\n"),
            std::string::npos)
      << working.output;
  EXPECT_NE(Probe({"checkouts", "demo.pbl"}).output.find("bytes:\nm_main\twork.pbl\tbob\tDestination\r\n"),
            std::string::npos);
  // No --flag is given this time. The marks must disappear from both libraries while the copy of
  // m_main stays in work.pbl.
  EXPECT_EQ(Probe({"checkin", "demo.pbl", "work.pbl", "m_main", "Menu", "bob"}).exitCode, 0u);
  EXPECT_EQ(Probe({"checkouts", "demo.pbl"}).output.find("text received"), std::string::npos);
  EXPECT_EQ(Probe({"checkouts", "work.pbl"}).output.find("text received"), std::string::npos);
  EXPECT_NE(Probe({"directory", "work.pbl"}).output.find("Menu\tm_main\t"), std::string::npos) << "the work copy stays";
}

// ---- Whole libraries as source files ----

const char* const kDemoFiles[] = {"d_customers.srd", "demo.sra", "f_greeting.srf", "m_main.srm", "w_main.srw"};

// A round trip: export demo.pbl, import the files into an empty library, export that and compare
// the files byte for byte. Anything lost on the way, such as a comment or a header line, shows as
// a difference.
TEST_F(ProbeTest, ExportAllAndImportAllRebuildTheLibraryFromItsSources) {
  ProbeRun exported = Probe({"export-all", "demo.pbl", "out"});
  EXPECT_EQ(exported.exitCode, 0u) << exported.output;
  EXPECT_NE(exported.output.find("\nexported 5, skipped 0, failed 0\n"), std::string::npos) << exported.output;
  // w_main is second because the entries are numbered in the library's order, not in the
  // alphabetical order of the files.
  EXPECT_NE(exported.output.find("entry 2 of 5: w_main (Window)\n"), std::string::npos) << exported.output;
  EXPECT_EQ(Names("out"), std::vector<std::string>(std::begin(kDemoFiles), std::end(kDemoFiles)));
  ProbeRun single = Probe({"export", "demo.pbl", "w_main", "Window", "w_main.srw"});
  EXPECT_EQ(ReadBack("out\\w_main.srw"), ReadBack("w_main.srw")) << "the same bytes as a single export";

  ASSERT_EQ(Probe({"create-lib", "copy.pbl"}).exitCode, 0u);
  // The target has to be in the library list. demo.pbl and base.pbl are there too, to supply the
  // application object and the ancestor of w_main.
  ProbeRun imported =
      Probe({"--libs", "copy.pbl;demo.pbl;base.pbl", "--app", "demo.pbl:demo", "import-all", "out", "copy.pbl"});
  EXPECT_EQ(imported.exitCode, 0u) << imported.output;
  // The five sources go to the compiler in one call, so entries that refer to each other do not
  // depend on the order of the files.
  EXPECT_NE(imported.output.find("ORCA_CompileEntryImportList(5 entries into \"copy.pbl\") = 0, lastResult 0\n"),
            std::string::npos)
      << imported.output;
  EXPECT_NE(imported.output.find("\nimported 5, skipped 0, failed 0\n"), std::string::npos) << imported.output;

  // Sizes and comments: the header lines stay in the files, the comments come back.
  std::vector<std::string> original = ListedEntries(Probe({"directory", "demo.pbl"}));
  // Two empty listings would compare equal, so the number of entries is pinned before the
  // comparison.
  EXPECT_EQ(original.size(), 5u);
  EXPECT_EQ(ListedEntries(Probe({"directory", "copy.pbl"})), original);

  ProbeRun again = Probe({"export-all", "copy.pbl", "again"});
  EXPECT_EQ(again.exitCode, 0u) << again.output;
  EXPECT_EQ(Names("again"), Names("out"));
  for (const char* file : kDemoFiles) {
    std::string first = ReadBack((std::string("out\\") + file).c_str());
    // ReadBack may give an empty string for a file that is not there, and two missing files would
    // then look the same.
    EXPECT_FALSE(first.empty()) << file;
    EXPECT_EQ(ReadBack((std::string("again\\") + file).c_str()), first) << file;
  }
}

// Both filters count what they leave out as skipped, not as failed, so the status stays 0 and the
// three numbers of the summary add up to the five entries.
TEST_F(ProbeTest, ExportAllChoosesEntriesByTypeAndTimeStamp) {
  ProbeRun typed = Probe({"--types", "Window,Menu", "export-all", "demo.pbl", "typed"});
  EXPECT_EQ(typed.exitCode, 0u) << typed.output;
  EXPECT_NE(typed.output.find("\nexported 2, skipped 3, failed 0\n"), std::string::npos) << typed.output;
  // The reason is given with the name, so that a filter which is too narrow can be recognised from
  // the log.
  EXPECT_NE(typed.output.find("skipped demo (Application): not of the types asked for\n"), std::string::npos);
  EXPECT_EQ(Names("typed"), (std::vector<std::string>{"m_main.srm", "w_main.srw"}));

  // m_main's stamp itself is included; w_main, a day older, is not.
  ProbeRun recent = Probe({"--since", Stamp(1710151335), "export-all", "demo.pbl", "recent"});
  EXPECT_EQ(recent.exitCode, 0u) << recent.output;
  EXPECT_NE(recent.output.find("\nexported 3, skipped 2, failed 0\n"), std::string::npos) << recent.output;
  EXPECT_EQ(Names("recent"), (std::vector<std::string>{"d_customers.srd", "f_greeting.srf", "m_main.srm"}));
  // One second later m_main drops out and the two newer entries remain. Together with the run
  // above this pins the limit exactly.
  ProbeRun later = Probe({"--since", Stamp(1710151336), "export-all", "demo.pbl", "later"});
  EXPECT_EQ(Names("later"), (std::vector<std::string>{"d_customers.srd", "f_greeting.srf"}));

  // An unknown type, a date in another form and a month 13: three values that must be refused
  // before a session is opened.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--types", "Window,Form", "export-all", "demo.pbl", "x"},
        std::vector<std::string>{"--since", "2024-03-11", "export-all", "demo.pbl", "x"},
        std::vector<std::string>{"--since", "13/1/2024 0:0:0", "export-all", "demo.pbl", "x"}}) {
    ProbeRun bad = Probe(args);
    EXPECT_EQ(bad.exitCode, 2u) << bad.output;
    EXPECT_EQ(bad.output.find("ORCA_SessionOpen"), std::string::npos) << bad.output;
  }
  // The commands name the folder x, which must not have been made for a refused command.
  EXPECT_TRUE(Names("x").empty());
}

// One source of more than 300000 bytes is exported with the size ORCA reports and then with a
// start of 64 bytes, and both must give the same file.
TEST_F(ProbeTest, ExportAllGrowsTheBufferUntilALargeSourceFits) {
  std::string body = "global type f_large from function_object\r\nend type\r\n";
  // The loop ends at the first line that reaches 300000 bytes. The running size in the text makes
  // the lines differ, so a block lost or repeated in the export would not go unnoticed.
  while (body.size() < 300000)
    body += "// a long comment line to make the source large, " + std::to_string(body.size()) + "\r\n";
  body += "global function long f_large ();return 1\r\nend function\r\n";
  // The header line is in the file but not in the stored source. No comment is given at the
  // import, so the export adds back just this one line and must equal source.
  std::string source = "$PBExportHeader$f_large.srf\r\n" + body;
  Write("f_large.srf", source);
  ASSERT_EQ(Probe({"create-lib", "large.pbl"}).exitCode, 0u);
  ASSERT_EQ(Probe({"--libs", "large.pbl;demo.pbl", "--app", "demo.pbl:demo", "import", "large.pbl", "f_large",
                   "Function", "f_large.srf"})
                .exitCode,
            0u);

  ProbeRun sized = Probe({"export-all", "large.pbl", "sized"});
  EXPECT_EQ(sized.exitCode, 0u) << sized.output;
  EXPECT_EQ(sized.output.find("growing"), std::string::npos) << "the reported size is enough";
  EXPECT_EQ(ReadBack("sized\\f_large.srf"), source);

  ProbeRun grown = Probe({"--size", "64", "export-all", "large.pbl", "grown"});
  EXPECT_EQ(grown.exitCode, 0u) << grown.output;
  // The size in ORCA's message is that of body, without the header line. The step after the
  // failure doubles 64 to 128.
  EXPECT_NE(grown.output.find("Space(64), 64) = -10, lastResult -10\n"
                              "  ORCA_SessionGetError: The buffer of 64 bytes is too small for the " +
                              std::to_string(body.size()) +
                              " bytes of f_large.\n"
                              "  growing the buffer to 128 bytes\n"),
            std::string::npos)
      << grown.output;
  // 64 doubled 13 times is 524288. The size before it, 262144, is still less than the 300000 bytes
  // of the source, so growing has to stop exactly here.
  EXPECT_NE(grown.output.find("Space(524288), 524288) = 0, lastResult 0\n"), std::string::npos) << grown.output;
  EXPECT_NE(grown.output.find("\nexported 1, skipped 0, failed 0\n"), std::string::npos) << grown.output;
  EXPECT_EQ(ReadBack("grown\\f_large.srf"), source);

  // A buffer the source fills exactly succeeds without a terminator: no growing.
  ProbeRun exact = Probe({"--size", std::to_string(source.size()), "export-all", "large.pbl", "exact"});
  EXPECT_EQ(exact.exitCode, 0u) << exact.output;
  EXPECT_EQ(exact.output.find("growing"), std::string::npos) << exact.output;
  EXPECT_EQ(ReadBack("exact\\f_large.srf"), source);
}

// Two entries that cannot be read for different reasons: f_ok fails with -10 and is tried again
// with a larger buffer, the other fails with -3 and is given up.
TEST_F(ProbeTest, ExportAllGrowsTheBufferOnlyOnOrcasCodeForTooSmall) {
  // The second name carries what follows a name in a directory line, so the
  // directory reads it as "buffer", which the library does not hold: asking
  // for its size fails already, and no export is tried.
  std::string body = "|global type x from function_object\n|end type\n|// " + std::string(80, 'x') + "\nend\n";
  // The 80 letters in body make the source longer than the 64 bytes asked for below, so that f_ok
  // needs a second try.
  Write("odd.pbl", "ORCA stand-in library 1\nentry Function 1709802307 f_ok\n" + body +
                       "entry Function 1709802307 buffer\t1/1/2024 0:0:0\t5\ttoo small\n" + body);
  ProbeRun run = Probe({"--size", "64", "export-all", "odd.pbl", "out"});
  // One failed entry is enough for status 1, even though the other was exported.
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  EXPECT_NE(run.output.find("\"f_ok\", \"Function\", Space(64), 64) = -10, lastResult -10\n"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("  growing the buffer to 128 bytes\n"), std::string::npos) << run.output;
  EXPECT_EQ(Names("out"), std::vector<std::string>{"f_ok.srf"});

  EXPECT_NE(run.output.find("ORCA_LibraryEntryInformation(\"odd.pbl\", \"buffer\", \"Function\", information) = -3, "
                            "lastResult -3\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("ORCA_LibraryEntryExport(\"odd.pbl\", \"buffer\""), std::string::npos) << run.output;
  // ORCA's own text follows the name, so the reason can be read without looking up -3.
  EXPECT_NE(run.output.find("FAILED buffer (Function): Library odd.pbl has no Function named buffer.\n"),
            std::string::npos)
      << run.output;
  // f_ok counts once however often its buffer was enlarged.
  EXPECT_NE(run.output.find("\nexported 1, skipped 0, failed 1\n"), std::string::npos) << run.output;
}

// The probe writes to a file ending in .partial and renames it when it is complete. The test makes
// the rename fail for one entry and looks at what is left.
TEST_F(ProbeTest, ExportAllNamesAFailedEntryExportsTheOthersAndLeavesNoPartialFile) {
  // The export folder exists already here, which must not be an error.
  ASSERT_TRUE(CreateDirectoryA(Path("out").c_str(), nullptr));
  // A folder with the name of the file lets the writing succeed and stops only the rename, so the
  // clean-up after it is put to the test.
  ASSERT_TRUE(CreateDirectoryA(Path("out\\m_main.srm").c_str(), nullptr));  // in the way of the file
  ProbeRun run = Probe({"export-all", "demo.pbl", "out"});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  EXPECT_NE(run.output.find("FAILED m_main (Menu): cannot rename "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\nexported 4, skipped 0, failed 1\n"), std::string::npos) << run.output;
  // All five names are expected although m_main failed, because the folder in the way bears its
  // name. A left-over partial file would be a sixth.
  EXPECT_EQ(Names("out"), std::vector<std::string>(std::begin(kDemoFiles), std::end(kDemoFiles)))
      << "no .partial file is left";
  EXPECT_EQ(ReadBack("out\\w_main.srw").rfind("$PBExportHeader$w_main.srw\r\n", 0), 0u);
}

// Builds a library whose entry names would lead out of the folder or open a device if they were
// used as file names. One plain entry among them shows that the export goes on.
TEST_F(ProbeTest, ExportAllRefusesEntryNamesThatAreNotPlainFileNames) {
  struct Case {
    const char* stored;  // as the library file holds it
    const char* why;
  };
  // The reports show names in a printable form: a backslash is doubled, a tab becomes an arrow and
  // a control character an escape. Device names are matched without regard to case and up to the
  // first dot, so com9.x.y counts as com9.
  const Case cases[] = {
      {"..\\up", "FAILED ..\\\\up (Function): refused: the name holds the character '\\'"},
      {"../up", "FAILED ../up (Function): refused: the name holds the character '/'"},
      {"..", "FAILED .. (Function): refused: the name is a folder reference"},
      {"C:up", "FAILED C:up (Function): refused: the name holds the character ':'"},
      {"a..b", "FAILED a..b (Function): refused: the name holds \"..\""},
      {"CON", "FAILED CON (Function): refused: the name is the device name CON"},
      {"nul.txt", "FAILED nul.txt (Function): refused: the name is the device name nul"},
      {"Lpt1", "FAILED Lpt1 (Function): refused: the name is the device name Lpt1"},
      {"com9.x.y", "FAILED com9.x.y (Function): refused: the name is the device name com9"},
      {"a%0Ab", "FAILED a\\nb (Function): refused: the name holds the control character 0x0A"},
      {"tab\x01", "FAILED tab\\x01 (Function): refused: the name holds the control character 0x01"},
      {"trail.", "FAILED trail. (Function): refused: the name ends in a dot or a space"},
      {"up*", "FAILED up* (Function): refused: the name holds the character '*'"},
      // A TAB or CR LF in a name: the directory line still parses, the name is refused.
      {"tab\tname", "FAILED tab\xE2\x86\x92name (Function): refused: the name holds the control character 0x09"},
      {"cr%0D%0Alf", "FAILED cr\\r\\n\nlf (Function): refused: the name holds the control character 0x0D"},
      {"COM0", "FAILED COM0 (Function): refused: the name is the device name COM0"},
      {"lpt\xB9.txt", "FAILED lpt\\xB9.txt (Function): refused: the name is the device name lpt\xB9"},
  };
  // The library is written as text, in which %0A and %0D stand for the line feed and the CR. That
  // is how a name can contain a line break without breaking its line in the file.
  std::string library = "ORCA stand-in library 1\ncomment Hostile names\n";
  std::string body = "|global type x from function_object\n|end type\nend\n";
  // A comment with a line break in it, which the directory line carries as it is.
  library += "entry Function 1709802307 f_ok\ncomment first line%0D%0Asecond line\n" + body;
  // The entries share one valid source, so only the name can be the cause of a failure.
  for (const Case& c : cases) library += std::string("entry Function 1709802307 ") + c.stored + "\n" + body;
  // 201 characters, one more than the limit of 200.
  library += "entry Function 1709802307 " + std::string(201, 'x') + "\n" + body;
  Write("hostile.pbl", library);
  // Taken after hostile.pbl has been written, so that the library itself is in the list and only
  // the export can add to it.
  std::vector<std::string> before = Names("");

  ProbeRun run = Probe({"export-all", "hostile.pbl", "out"});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  for (const Case& c : cases) EXPECT_NE(run.output.find(c.why), std::string::npos) << c.why << "\n" << run.output;
  EXPECT_NE(run.output.find("refused: the name is longer than 200 characters"), std::string::npos);
  // The 17 rows above and the name of 201 characters make 18 failures.
  size_t count = sizeof(cases) / sizeof(cases[0]) + 1;
  EXPECT_NE(run.output.find("\nexported 1, skipped 0, failed " + std::to_string(count) + "\n"), std::string::npos)
      << run.output;
  EXPECT_EQ(Names("out"), std::vector<std::string>{"f_ok.srf"});
  // The export folder is the only name that may be new. It is added at the end, so the list has to
  // be sorted again before the comparison.
  before.push_back("out");
  std::sort(before.begin(), before.end());
  EXPECT_EQ(Names(""), before) << "nothing was written beside the export folder";
  // A file in the root of the drive lies outside the scratch folder, where Names would not see it.
  // Function entries get the ending .srf.
  EXPECT_EQ(GetFileAttributesA("C:\\up.srf"), INVALID_FILE_ATTRIBUTES);
}

// The folder is made only once the library has been read, and a folder that
// cannot be one fails the export once, with the reason, before any entry.
TEST_F(ProbeTest, ExportAllMakesNoFolderForALibraryItCannotReadAndRefusesAFolderItCannotUse) {
  std::vector<std::string> before = Names("");
  // The third row would need two folders, new and new\out. Comparing the top level shows that the
  // outer one is not made either.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"export-all", "nosuch.pbl", "out"},
                                               std::vector<std::string>{"export-all", "--offline", "nosuch.pbl", "out"},
                                               std::vector<std::string>{"export-all", "nosuch.pbl", "new\\out"}}) {
    ProbeRun run = Probe(args);
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    EXPECT_NE(run.output.find("FAILED nosuch.pbl: "), std::string::npos) << run.output;
    // A library that cannot be read counts as one failure, as its entries are not known.
    EXPECT_NE(run.output.find("\nexported 0, skipped 0, failed 1\n"), std::string::npos) << run.output;
    EXPECT_EQ(Names(""), before) << "no folder is made for a library that does not exist";
  }
  EXPECT_NE(
      Probe({"export-all", "nosuch.pbl", "out"})
          .output.find(
              "FAILED nosuch.pbl: the directory of nosuch.pbl cannot be read: Library nosuch.pbl does not exist.\n"),
      std::string::npos);

  struct Case {
    std::vector<std::string> args;
    const char* why;
  };
  // The file w_about.srw is in the way, once as the folder itself and once as its parent. Error 3
  // is the Windows code for a path that is not found.
  const Case cases[] = {
      {{"export-all", "demo.pbl", "w_about.srw"}, "FAILED: w_about.srw is a file, not a folder; nothing is exported\n"},
      {{"export-all", "demo.pbl", "w_about.srw\\src"},
       "FAILED: cannot create the folder w_about.srw\\src, nothing is exported: error 3: "},
      // A whole application stops at its folder: the next library would fail the same way.
      {{"--libs", "demo.pbl;base.pbl", "export-all", "w_about.srw"},
       "FAILED: w_about.srw is a file, not a folder; nothing is exported\n"},
  };
  for (const Case& c : cases) {
    ProbeRun run = Probe(c.args);
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    size_t at = run.output.find(c.why);
    ASSERT_NE(at, std::string::npos) << c.why << "\n" << run.output;
    std::string why = c.why;
    // Only the row with the error number ends in a blank. The words after it depend on the
    // language of Windows, so the test asks only that something follows.
    if (why.back() == ' ') {
      EXPECT_NE(run.output[at + why.size()], '\n') << "the system's text follows the number";
    }
    // The search starts one position after the first match, so it finds only a second FAILED.
    EXPECT_EQ(run.output.find("FAILED", at + 1), std::string::npos) << "once, not once per entry\n" << run.output;
    EXPECT_EQ(run.output.find("ORCA_LibraryEntryExport"), std::string::npos) << run.output;
    // With two libraries in the list, the second must not even be started.
    EXPECT_EQ(run.output.find("library base.pbl"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nexported 0, skipped 0, failed 1\n"), std::string::npos) << run.output;
  }
  // The file that was taken for a folder has to keep its bytes.
  EXPECT_EQ(ReadBack("w_about.srw"), WholeFile(ProgramFolder() + "\\sample\\w_about.srw"));
}

// Both sources have errors, and a file that is no source lies beside them. The test follows them
// through the grouped messages, the summary and the listing of the new library.
TEST_F(ProbeTest, ImportAllPrintsTheCompilersMessagesByEntryAndKeepsTheEntriesWithTheirErrors) {
  ASSERT_TRUE(CreateDirectoryA(Path("sources").c_str(), nullptr));
  ASSERT_TRUE(CopyFileA(Path("w_about.srw").c_str(), Path("sources\\w_about.srw").c_str(), FALSE));
  // f_half exists nowhere in the list, which gives this entry one error. The file has no header
  // line.
  Write("sources\\f_twice.srf",
        "global type f_twice from function_object\r\nend type\r\n"
        "global function long f_twice (long al_value);return f_half(al_value) * 4\r\nend function\r\n");
  // The ending .txt is what the import has to skip, with a line that says so.
  Write("sources\\notes.txt", "not a source\r\n");
  ASSERT_EQ(Probe({"create-lib", "new.pbl"}).exitCode, 0u);
  // A library with nothing but an application object. demo.pbl stays out of the list because it
  // holds f_greeting, and w_about is meant to miss that function as well as f_version.
  Write("app.pbl", "ORCA stand-in library 1\nentry Application 1 app\n|global type app from application\nend\n");

  ProbeRun run =
      Probe({"--libs", "new.pbl;app.pbl;base.pbl", "--app", "app.pbl:app", "import-all", "sources", "new.pbl"});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  EXPECT_NE(run.output.find("skipped notes.txt: not a source file\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(": 2 of 2 entries did not compile; they are in the library with their errors.\n"),
            std::string::npos);
  // A heading for each "Object:" line, none for the script's context line.
  EXPECT_NE(run.output.find("messages for f_twice:\n"
                            "  0\t\tObject: f_twice\t0\t0\n"
                            "  0\t\tf_twice\t0\t0\n"
                            "  4\tS0101\tUndefined function f_half.\t"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("messages for w_about:\n"
                            "  0\t\tObject: w_about\t0\t0\n"
                            "  0\t\topen\t0\t0\n"
                            "  4\tS0101\tUndefined function f_greeting.\t11\t14\n"
                            "    at w_about.srw line 16, column 11\n"
                            "  4\tS0101\tUndefined function f_version.\t14\t15\n"
                            "    at w_about.srw line 17, column 14\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\nimported with compile errors: f_twice (Function) into new.pbl, from f_twice.srf\n"
                            "imported with compile errors: w_about (Window) into new.pbl, from w_about.srw\n"),
            std::string::npos)
      << run.output;
  // Entries with errors count as imported, so failed is 0 although the status is 1. The number in
  // brackets is the part of the 2 that did not compile.
  EXPECT_NE(run.output.find("\nimported 2 (2 with compile errors, named above), skipped 1, failed 0\n"),
            std::string::npos)
      << run.output;
  // Reads the new library in a separate run to show that both entries were kept.
  EXPECT_EQ(ListedEntries(Probe({"directory", "new.pbl"})).size(), 2u);
}

// ---- Logs and pipes ----

// A run redirected into one file (> log 2>&1) reads in the order it was
// written: standard output is flushed before each line on standard error.
TEST_F(ProbeTest, OutputAndProgressOnOneStreamComeInTheirOrder) {
  ProbeRun run = Probe({"export-all", "demo.pbl", "out"});
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  const char* const entries[] = {"demo", "w_main", "m_main", "f_greeting", "d_customers"};  // the directory's order
  // Moves forward with the matches: a search begins where the one before it succeeded, so texts
  // that are present but in the wrong order are not found.
  size_t at = 0;
  for (size_t i = 0; i < 5; ++i) {
    size_t progress = run.output.find("entry " + std::to_string(i + 1) + " of 5", at);  // on standard error
    ASSERT_NE(progress, std::string::npos) << i << "\n" << run.output;
    // The character before the progress line has to be a line end. Otherwise it would have landed
    // in the middle of a line from standard output.
    EXPECT_EQ(run.output[progress - 1], '\n') << "a line of its own\n" << run.output;
    // The first call for an entry must come after its progress line. This fails if standard output
    // is held back in a buffer while standard error is written at once.
    at = run.output.find(std::string("ORCA_LibraryEntryInformation(\"demo.pbl\", \"") + entries[i] + "\"", progress);
    ASSERT_NE(at, std::string::npos) << entries[i] << " after its progress line\n" << run.output;
  }
  EXPECT_NE(run.output.find("\nexported 5, skipped 0, failed 0\n", at), std::string::npos) << run.output;
}

// The probe's lines end in CR LF like ORCA's texts, on both streams; the
// texts received keep their own CR LF, never doubled.
TEST_F(ProbeTest, EveryLineEndsInOneCrLf) {
  // Chosen to cover the different writers: a listing, the visible form, progress lines, compiler
  // messages, a failed call and an argument mistake.
  const std::vector<std::string> runs[] = {
      {"directory", "demo.pbl"},
      {"--visible", "directory", "demo.pbl"},
      {"export-all", "demo.pbl", "out"},
      {"--libs", "demo.pbl;base.pbl", "--app", "demo.pbl:demo", "import", "demo.pbl", "w_about", "Window",
       "w_about.srw"},
      {"directory", "nosuch.pbl"},
      {"export", "demo.pbl", "w_main"},
  };
  for (const std::vector<std::string>& args : runs) {
    ProbeRun run = Probe(args);
    // Needed because the check below also passes for a text without line ends, an empty one
    // included.
    EXPECT_NE(run.raw.find("\r\n"), std::string::npos) << run.raw;
    ExpectCrLfThroughout(run.raw);
  }
}

// The system's text for a Windows error, not its number alone.
TEST_F(ProbeTest, ALoadFailureSaysWhy) {
  CreateDirectoryA(Path("alone").c_str(), nullptr);
  std::string program = Path("alone\\tarnwick-probe.exe");
  // The program is copied without its library. Windows looks for a DLL in the folder of the
  // program first, so a folder with the program alone makes the loading fail.
  ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\tarnwick-probe.exe").c_str(), program.c_str(), FALSE));
  // The third argument names the copy as the program to run, in place of the one beside the tests.
  ProbeRun run = RunProbe(Path("alone"), {"directory", "demo.pbl"}, program);
  EXPECT_EQ(run.exitCode, 1u);
  // 126 is the Windows code for a module that cannot be found.
  const std::string why = "tarnwick.dll cannot be loaded: error 126: ";
  size_t at = run.output.find(why);
  ASSERT_NE(at, std::string::npos) << run.output;
  // The line end must lie beyond the end of the fixed part, so some text stands between them. Its
  // wording depends on the language of Windows and is not compared.
  EXPECT_GT(run.output.find('\n', at), at + why.size()) << run.output;
}

// --text-only: standard output holds the text received and nothing else, for
// a pipe; a failed command's lines go to standard error.
TEST_F(ProbeTest, TextOnlyPrintsTheTextReceivedByteForByte) {
  // The ordinary output supplies the expected text, so the two forms are compared with each other
  // and not with a copy of the source kept here.
  ProbeRun full = Probe({"export", "demo.pbl", "f_greeting", "Function"});
  ASSERT_EQ(full.exitCode, 0u) << full.output;
  std::string heading = "text received, ";
  size_t at = full.output.find(heading);
  ASSERT_NE(at, std::string::npos) << full.output;
  // The text received is the last thing printed, so the rest of the output after the heading line
  // is the source.
  std::string source = full.output.substr(full.output.find('\n', at) + 1);
  // atol reads the digits after the heading and stops at the blank before "bytes". This makes sure
  // that nothing else follows the source in the output.
  EXPECT_EQ(source.size(), static_cast<size_t>(atol(full.output.c_str() + at + heading.size())));

  ProbeRun exported = ProbeApart({"--text-only", "export", "demo.pbl", "f_greeting", "Function"});
  EXPECT_EQ(exported.exitCode, 0u);
  EXPECT_EQ(exported.raw, source);
  EXPECT_EQ(exported.errors, "");

  // The option stands after the command this time, and it has to work there too.
  ProbeRun listed = ProbeApart({"directory", "--text-only", "demo.pbl"});
  EXPECT_EQ(listed.exitCode, 0u);
  EXPECT_EQ(listed.raw.rfind("Application\tdemo\t", 0), 0u) << listed.raw;
  // The bare listing has no heading, so a run is put together by hand with one in front of it.
  // Both listings can then go through ListedEntries.
  EXPECT_EQ(ListedEntries(Probe({"directory", "demo.pbl"})),
            ListedEntries(ProbeRun{0, "text received, 0 bytes:\n" + listed.raw, "", ""}));

  // A text that comes with a failure is still the text: the compiler's messages.
  ProbeRun compiled = ProbeApart({"--text-only", "--libs", "demo.pbl;base.pbl", "--app", "demo.pbl:demo", "import",
                                  "demo.pbl", "w_about", "Window", "w_about.srw"});
  EXPECT_EQ(compiled.exitCode, 1u);
  // Status 1 and still a text on standard output: the messages are what the command received,
  // while the call that failed is reported on standard error.
  EXPECT_EQ(compiled.raw,
            "0\t\tObject: w_about\t0\t0\r\n"
            "0\t\topen\t0\t0\r\n"
            "4\tS0101\tUndefined function f_version.\t14\t15\r\n");
  EXPECT_NE(compiled.errors.find("ORCA_CompileEntryImport(\"demo.pbl\", \"w_about\""), std::string::npos)
      << compiled.errors;

  // The entry does not exist, so the query for its size fails and there is no text. A program
  // reading the pipe gets nothing instead of an error message.
  ProbeRun failed = ProbeApart({"--text-only", "export", "demo.pbl", "f_none", "Function"});
  EXPECT_EQ(failed.exitCode, 1u);
  EXPECT_EQ(failed.raw, "");
  EXPECT_NE(failed.errors.find("ORCA_LibraryEntryInformation(\"demo.pbl\", \"f_none\", \"Function\", information) = "
                               "-3, lastResult -3\r\n"),
            std::string::npos)
      << failed.errors;
  EXPECT_NE(failed.errors.find("FAILED f_none (Function): "), std::string::npos) << failed.errors;
  ExpectCrLfThroughout(failed.errors);

  // Nothing on standard output where a command succeeds without a text.
  ProbeRun created = ProbeApart({"--text-only", "create-lib", "made.pbl"});
  EXPECT_EQ(created.exitCode, 0u);
  // Joining the two streams checks in one step that both are empty.
  EXPECT_EQ(created.raw + created.errors, "");
  // Silence could also mean that nothing happened, so the library file itself is looked for.
  EXPECT_NE(GetFileAttributesA(Path("made.pbl").c_str()), INVALID_FILE_ATTRIBUTES);
}

// --quiet on a single command leaves out the calls that succeed, not what the
// command is for: its text received and its summary.
TEST_F(ProbeTest, QuietOnOneCommandKeepsItsTextAndItsFailures) {
  ProbeRun full = Probe({"directory", "demo.pbl"});
  ProbeRun quiet = Probe({"--quiet", "directory", "demo.pbl"});
  EXPECT_EQ(quiet.exitCode, 0u);
  // The expected output is the end of the full one, from the heading on. The successful calls and
  // the library comment printed before it have to be missing.
  EXPECT_EQ(quiet.output, full.output.substr(full.output.find("text received, ")));

  ProbeRun exported = Probe({"--quiet", "export-all", "demo.pbl", "out"});
  EXPECT_EQ(exported.exitCode, 0u);
  // Compared as a whole, so the progress lines must be gone as well as the calls. The summary is
  // the first line here and has no line end before it.
  EXPECT_EQ(exported.output, "exported 5, skipped 0, failed 0\n");

  ProbeRun failed = Probe({"--quiet", "directory", "nosuch.pbl"});
  EXPECT_EQ(failed.exitCode, 1u);
  // A failed call is printed in full, with its arguments and ORCA's text, as it would be without
  // --quiet.
  EXPECT_NE(failed.output.find("ORCA_LibraryDirectory(\"nosuch.pbl\", Space(255), 255) = 0, lastResult -4\n"
                               "  ORCA_SessionGetError: Library nosuch.pbl does not exist.\n"),
            std::string::npos)
      << failed.output;
}

}  // namespace
