// The ORCA stand-in's sample store, which the demonstration and the probe's
// tests stand on: its library file format read and written back, its escapes,
// malformed files refused (directly, and through the stand-in's entries with
// ORCA's code), its compiler's two rules, and its entries answering as ORCA 7
// does: each result code in its situation, the library list and the current
// application where ORCA needs them, check-out and check-in, exports that fill
// their buffer, the compiler's message levels, the builds' flags and files,
// and file work in proportion to the entries a list import holds.
#include <ctype.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/pb_classes.h"
#include "file_times.h"
#include "host.h"
#include "standin/compiler.h"
#include "standin/control.h"
#include "standin/store.h"

namespace {

// Fills four fields only; the comment and the check-out fields keep what Entry's own
// initialisation gives them. A test that needs those assigns them afterwards, as the round-trip
// test does for its window.
Entry MakeEntry(int32_t type, int32_t stamp, const std::string& name, const std::string& source) {
  Entry entry;
  entry.type = type;
  entry.stamp = stamp;
  entry.name = name;
  entry.source = source;
  return entry;
}

// Differences are collected with EXPECT so that one run shows them all, and the index streamed
// behind each check tells which entry differs. The entry count is an ASSERT because the loop
// indexes both vectors by a's size; its failure ends this helper but not the test that called it.
void ExpectSameLibrary(const Library& a, const Library& b) {
  EXPECT_EQ(a.comment, b.comment);
  ASSERT_EQ(a.entries.size(), b.entries.size());
  for (size_t i = 0; i < a.entries.size(); ++i) {
    const Entry& x = a.entries[i];
    const Entry& y = b.entries[i];
    EXPECT_EQ(x.type, y.type) << i;
    EXPECT_EQ(x.stamp, y.stamp) << i;
    EXPECT_EQ(x.name, y.name) << i;
    EXPECT_EQ(x.comment, y.comment) << i;
    EXPECT_EQ(x.source, y.source) << i;
    EXPECT_EQ(x.checkOutMode, y.checkOutMode) << i;
    EXPECT_EQ(x.checkOutUser, y.checkOutUser) << i;
    EXPECT_EQ(x.checkOutLibrary, y.checkOutLibrary) << i;
  }
}

TEST(SampleStoreTest, ALibraryIsWrittenAsDocumentedAndReadBackUnchanged) {
  Library library;
  // The percent sign and the line break are bytes the format cannot hold as they are: in the text
  // they become %25 and %0D%0A, so the comment stays on one line of the file.
  library.comment = "100% sample\r\nsecond line";
  Entry window = MakeEntry(7, 1709802307, "w_main", "global type w_main from window\r\nend type\r\n");
  window.comment = "Main window";
  window.checkOutMode = 's';
  // The user name stands between two other fields on the checkout line, so its space must be
  // written as %20. The library name comes last on that line and keeps its space unescaped.
  window.checkOutUser = "Ann Lee";
  window.checkOutLibrary = "C:\\work 1.pbl";
  library.entries.push_back(window);
  // A source ending without a line break, holding a lone CR, a lone LF and a NUL.
  library.entries.push_back(MakeEntry(2, -5, "f_odd", std::string("a\rb\nc\0d\r\nlast", 13)));
  library.entries.push_back(MakeEntry(10, 0, "px_empty", ""));

  std::string text = FormatLibrary(library);
  // Within an entry, a CR LF ends a source line and is not written as bytes: the line gets a
  // leading bar instead. A lone CR, a lone LF and a NUL stay inside their line as %0D, %0A and
  // %00. The last piece of f_odd has no CR LF behind it, so it is marked with > and reads back
  // without one. An empty source gives no line between entry and end.
  EXPECT_EQ(text,
            "ORCA stand-in library 1\n"
            "comment 100%25 sample%0D%0Asecond line\n"
            "entry Window 1709802307 w_main\n"
            "comment Main window\n"
            "checkout s Ann%20Lee C:\\work 1.pbl\n"
            "|global type w_main from window\n"
            "|end type\n"
            "end\n"
            "entry Function -5 f_odd\n"
            "|a%0Db%0Ac%00d\n"
            ">last\n"
            "end\n"
            "entry ProxyObject 0 px_empty\n"
            "end\n");

  Library read;
  int badLine = -1;
  ASSERT_TRUE(ParseLibrary(text, &read, &badLine));
  ExpectSameLibrary(read, library);

  // CR LF line ends, comments and empty lines read as the same library.
  std::string crlf;
  // Rebuilds the same text with CR LF line ends, as an editor on Windows might save it. Bare line
  // feeds inside the sources are not affected, since the format has already escaped them.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // The first "entry" in the text is the first entry's own line, so the note and the empty line
  // land between the library's comment and its entries, outside any entry.
  crlf.insert(crlf.find("entry"), "# a note\r\n\r\n");
  // The same Library object is parsed into a second time. The parse has to replace its contents:
  // if it appended, there would be six entries instead of three and the comparison would fail.
  ASSERT_TRUE(ParseLibrary(crlf, &read, &badLine));
  ExpectSameLibrary(read, library);
}

TEST(SampleStoreTest, EscapesStandForTheirBytesAndABrokenOneIsRefused) {
  // The length 6 is given because a NUL is among the bytes and would otherwise end the string
  // early. The second argument decides about spaces: false leaves them, true turns them into %20
  // for fields that are separated by spaces.
  EXPECT_EQ(EscapeText(std::string("%\r\n\0 x", 6), false), "%25%0D%0A%00 x");
  EXPECT_EQ(EscapeText("a b", true), "a%20b");
  std::string out;
  // Hex digits are taken in either case, so %7e and %7E both give a tilde.
  EXPECT_TRUE(UnescapeText("%7e%7E%25%20", &out));
  EXPECT_EQ(out, "~~% ");
  // A percent sign needs two hex digits behind it. The broken ones have none, one, a letter that
  // is no hex digit, one at the end of longer text, and a second percent sign, which is not a
  // short form for a literal one.
  for (const char* broken : {"%", "%2", "%G0", "a%0", "%%"}) EXPECT_FALSE(UnescapeText(broken, &out)) << broken;
}

TEST(SampleStoreTest, AMalformedLibraryFileIsRefusedAtItsLine) {
  struct Case {
    const char* content;
    int badLine;  // 0: the content is empty or ends inside an entry
  } cases[] = {
      {"", 0},
      {"ORCA stand-in library 2\n", 1},
      {"ORCA stand-in library 1\n|a source line outside an entry\n", 2},
      {"ORCA stand-in library 1\nentry Widget 1 w\nend\n", 2},
      {"ORCA stand-in library 1\nentry Window 1x w\nend\n", 2},
      {"ORCA stand-in library 1\nentry Window 1 w\nentry Window 2 v\n", 3},
      {"ORCA stand-in library 1\nentry Window 1 w\n>last\n|after the last\nend\n", 4},
      {"ORCA stand-in library 1\nend\n", 2},
      {"ORCA stand-in library 1\ncheckout s u lib\n", 2},
      {"ORCA stand-in library 1\nentry Window 1 w\ncheckout sd u lib\nend\n", 3},
      {"ORCA stand-in library 1\ncomment 50%\n", 2},
      {"ORCA stand-in library 1\nentry Window 1 w\nend now\n", 3},
      {"ORCA stand-in library 1\nremark x\n", 2},
      {"ORCA stand-in library 1\nentry Window 1 w\n|open\n", 0},
  };
  for (const Case& c : cases) {
    Library library;
    // Starts at -1, which no case expects, so a parser that refuses the content without setting
    // the line is noticed even where the expected line is 0.
    int badLine = -1;
    EXPECT_FALSE(ParseLibrary(c.content, &library, &badLine)) << c.content;
    EXPECT_EQ(badLine, c.badLine) << c.content;
  }
}

// The stand-in's entries by ordinal, called as the bridge calls them. This
// process never scripts the stand-in, so its sample store answers.
struct Standin {
  // The library is loaded when the object is made and released when it goes, so a fixture that
  // holds one as a member keeps it loaded from before SetUp until after TearDown. A failed load
  // leaves a null module, which the tests assert against before they call anything.
  HMODULE module = LoadLibraryA("pborc70.dll");
  ~Standin() {
    if (module) FreeLibrary(module);
  }
  template <typename... A>
  int32_t Call(int ordinal, A... args) const {
    // The argument types are deduced from the call and passed on as they are. This is why callers
    // wrap sizes, counts and type constants in int32_t: a size_t or an enum would otherwise go on
    // under its own type.
    return CallOrdinal(module, ordinal, args...);
  }
};

// For calls whose result code alone matters. It touches neither argument, so a null user pointer
// may go with it.
void __stdcall IgnoreRecord(const void*, void*) {}

TEST(SampleStoreTest, TheEntriesRefuseAMissingOrMalformedLibraryAsABadLibraryName) {
  Standin standin;
  ASSERT_NE(standin.module, nullptr) << "the ORCA stand-in did not load";
  char folder[MAX_PATH];
  ASSERT_GT(GetTempPathA(sizeof(folder), folder), 0u);
  std::string bad = std::string(folder) + "sample_store_test_bad.pbl";
  ASSERT_TRUE(WriteWholeFile(bad, "ORCA stand-in library 1\nentry Window 1 w\n|line\nbroken\n"));
  std::string missing = std::string(folder) + "sample_store_test_missing.pbl";
  // A file left by an earlier run would turn the missing library into one that exists, so it is
  // removed first; that there is usually nothing to delete does not matter.
  DeleteFileA(missing.c_str());

  // Entries return a 32-bit integer, and this one's is a handle. It goes through uintptr_t so that
  // the cast to a pointer starts from an integer of pointer size.
  void* session = reinterpret_cast<void*>(static_cast<uintptr_t>(standin.Call(ORD_SESSION_OPEN)));
  ASSERT_EQ(reinterpret_cast<uintptr_t>(session), uintptr_t(STANDIN_DEFAULT_SESSION));
  char comment[256];
  char error[256];
  struct Case {
    std::string library;
    std::string error;
  } cases[] = {
      {bad, bad + " is not a sample library (line 4)."},
      {missing, "Library " + missing + " does not exist."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(standin.Call(ORD_LIBRARY_DIRECTORY, session, c.library.c_str(), comment, int32_t(sizeof(comment)),
                           &IgnoreRecord, nullptr),
              ORCA_BAD_LIBRARY_NAME)
        << c.library;
    standin.Call(ORD_SESSION_GET_ERROR, session, error, int32_t(sizeof(error)));
    EXPECT_EQ(std::string(error), c.error);
  }
  standin.Call(ORD_SESSION_CLOSE, session);
  DeleteFileA(bad.c_str());
}

// ---- The sample store's entries as ORCA 7 answers ----

// One callback record as a line: a check-out as "entry|library|user|mode", a
// compiler message as "level|number|text|column|line", a linker message as its
// text; a null text reads "(null)".
std::string Shown(const char* text) { return text ? text : "(null)"; }

// The user pointer is the caller's vector of strings. The record's texts are copied into a new
// string during the callback, so the collected line does not depend on the record once the
// callback returns. The mode is a single character and is appended as one.
void __stdcall CollectCheckOut(const void* record, void* lines) {
  const CheckOutRecord* r = static_cast<const CheckOutRecord*>(record);
  static_cast<std::vector<std::string>*>(lines)->push_back(Shown(r->entryName) + "|" + Shown(r->libraryName) + "|" +
                                                           Shown(r->userId) + "|" + r->mode);
}

// Heading records have no message number, which shows as "(null)": the heading of w_two becomes
// "0|(null)|Object: w_two|0|0". An error has all five parts, such as "4|S0101|Undefined function
// f_one.|12|3", with the column before the line.
void __stdcall CollectCompile(const void* record, void* lines) {
  const CompileErrorRecord* r = static_cast<const CompileErrorRecord*>(record);
  static_cast<std::vector<std::string>*>(lines)->push_back(std::to_string(r->level) + "|" + Shown(r->messageNumber) +
                                                           "|" + Shown(r->messageText) + "|" +
                                                           std::to_string(r->column) + "|" + std::to_string(r->line));
}

// Keeps the text alone, since a linker message carries its entry, library and line inside that
// text.
void __stdcall CollectLink(const void* record, void* lines) {
  static_cast<std::vector<std::string>*>(lines)->push_back(
      Shown(static_cast<const LinkErrorRecord*>(record)->messageText));
}

// The entry must be named app, because SetApplication asks this library for an application of that
// name.
const char kAppLibrary[] =
    "ORCA stand-in library 1\n"
    "entry Application 1 app\n|global type app from application\n|end type\nend\n";

// w_main calls f_known and inherits from w_base; w_bare names no ancestor;
// m_lone refers to nothing; f_known is a function.
const char kLibrary[] =
    "ORCA stand-in library 1\n"
    "entry Window 1 w_base\n|global type w_base from window\n|end type\nend\n"
    "entry Window 1 w_main\n|global type w_main from w_base\n|end type\n|event open;f_known()\n|end event\nend\n"
    "entry Window 1 w_bare\n|// no type line\nend\n"
    "entry Menu 1 m_lone\n|global type m_lone from menu\n|end type\nend\n"
    "entry Function 1 f_known\n|global type f_known from function_object\n|end type\n"
    "|global function integer f_known ();return 1\n|end function\nend\n";

// No library the fixture writes defines f_missing, so importing this gives a compile error. Under
// the name "w bad" the same source gives ORCA_INVALID_NAME instead, which shows that the name is
// judged before the source.
const char kBadSource[] = "global type w_bad from window\r\nend type\r\nevent open;f_missing()\r\nend event\r\n";

// A session of the sample store on library files in a folder of the test's
// own: app.pbl (the application app), lib.pbl (kLibrary) and an empty work.pbl.
class SampleSessionTest : public ::testing::Test {
 public:
  // Members are public because the lambdas in the case tables and ReadEverything reach them
  // through a SampleSessionTest pointer. Protected members could not be reached that way, not even
  // from a test derived from this class.
  Standin standin;
  std::string folder;
  std::string app, lib, work;
  void* session = nullptr;

  // Also called by hand between the cases of a loop, so it must work on a folder that already
  // exists and a session that is already open. It puts back the three libraries but removes
  // nothing else: a file made by an earlier case, such as a built lib.pbd or app.exe, is still
  // there for the next one.
  void SetUp() override {
    ASSERT_NE(standin.module, nullptr) << "the ORCA stand-in did not load";
    char temporary[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof(temporary), temporary), 0u);
    // The process id in the name keeps two test processes that run at the same time out of each
    // other's files.
    folder = std::string(temporary) + "sample-session-" + std::to_string(GetCurrentProcessId());
    // The result is not checked, because on a repeated SetUp the folder is already there and the
    // call fails harmlessly. If the folder could not be made at all, the first Write below reports
    // it.
    CreateDirectoryA(folder.c_str(), nullptr);
    app = Path("app.pbl");
    lib = Path("lib.pbl");
    work = Path("work.pbl");
    Write(app, kAppLibrary);
    Write(lib, kLibrary);
    Write(work, "ORCA stand-in library 1\n");
    Reopen();
  }

  void TearDown() override {
    standin.Call(ORD_SESSION_CLOSE, session);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      // The search also yields "." and "..", on which DeleteFileA simply fails. The folder has to
      // be empty and the search closed before RemoveDirectoryA can take it away.
      do DeleteFileA(Path(found.cFileName).c_str());
      while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
  }

  std::string Path(const char* name) const { return folder + "\\" + name; }

  // Returns void because ASSERT_TRUE needs a function that does. A failed write is recorded as a
  // failure but ends only this function, so the caller goes on.
  static void Write(const std::string& path, const std::string& content) {
    ASSERT_TRUE(WriteWholeFile(path, content)) << path;
  }

  // Gives the file's bytes without parsing them, so that tests can show a refused call left a
  // library unchanged to the byte.
  static std::string Read(const std::string& path) { return WholeFile(path); }

  // A fresh session, with nothing set.
  void Reopen() {
    // The session is null before the first SetUp, so there is nothing to close then. Later calls
    // must close the old one, or a test that reopens would leave it behind.
    if (session) standin.Call(ORD_SESSION_CLOSE, session);
    session = reinterpret_cast<void*>(static_cast<uintptr_t>(standin.Call(ORD_SESSION_OPEN)));
  }

  // The vector is taken by value and lives until the call returns, which keeps the pointers from
  // c_str valid for it. An empty vector passes a count of 0, which the entry refuses with
  // ORCA_INVALID_PARAMETERS.
  int32_t SetList(std::vector<std::string> files) {
    std::vector<const char*> names;
    for (const std::string& file : files) names.push_back(file.c_str());
    return standin.Call(ORD_SESSION_SET_LIBRARY_LIST, session, names.data(), int32_t(names.size()));
  }
  int32_t SetApplication() { return standin.Call(ORD_SESSION_SET_CURRENT_APPL, session, app.c_str(), "app"); }
  // A fresh session with the list {app, lib, work} and the application set.
  void Ready() {
    // A list and an application can be set once per session, hence the new session first. The list
    // has to come before the application, which is refused with ORCA_LIBRARY_LIST_NOT_SET
    // otherwise. A failed ASSERT in here ends Ready but not the calling test.
    Reopen();
    ASSERT_EQ(SetList({app, lib, work}), ORCA_OK);
    ASSERT_EQ(SetApplication(), ORCA_OK);
  }

  std::string Error() const {
    // Zeroed beforehand, so that a call which writes nothing gives an empty string. The test of
    // the result codes relies on this when it checks that an error left a text.
    char text[512] = {};
    standin.Call(ORD_SESSION_GET_ERROR, session, text, int32_t(sizeof(text)));
    return text;
  }

  int32_t Import(const std::string& library, const char* name, int32_t type, const std::string& source,
                 std::vector<std::string>* messages = nullptr) {
    // The collecting callback writes through its user pointer without testing it, so a caller who
    // wants no messages still needs a vector behind it; this one takes them and is dropped.
    std::vector<std::string> ignored;
    return standin.Call(ORD_COMPILE_ENTRY_IMPORT, session, library.c_str(), name, type, "", source.c_str(),
                        int32_t(source.size()), &CollectCompile, messages ? messages : &ignored);
  }
  int32_t Hierarchy(const char* name, int32_t type) {
    return standin.Call(ORD_OBJECT_QUERY_HIERARCHY, session, lib.c_str(), name, type, &IgnoreRecord, nullptr);
  }
  int32_t References(const char* name, int32_t type) {
    return standin.Call(ORD_OBJECT_QUERY_REFERENCE, session, lib.c_str(), name, type, &IgnoreRecord, nullptr);
  }
  int32_t Executable(const char* icon, const char* resource, std::vector<int32_t> flags,
                     std::vector<std::string>* messages = nullptr) {
    std::vector<std::string> ignored;
    // The count is taken before the extra zero is appended, so {0, 1, 0} is passed as three flags
    // in an array of four. The vector is a copy, and the caller's flags do not grow. A count that
    // differs from the number of libraries in the list is refused.
    int32_t count = int32_t(flags.size());
    flags.push_back(0);
    return standin.Call(ORD_EXECUTABLE_CREATE, session, Path("app.exe").c_str(), icon, resource, &CollectLink,
                        messages ? messages : &ignored, flags.data(), count, int32_t(0));
  }
  int32_t Dynamic(const std::string& library, const char* resource) {
    return standin.Call(ORD_DYNAMIC_LIBRARY_CREATE, session, library.c_str(), resource, int32_t(0));
  }
  // Argument order matters here: the master comes before the work library, and swapping them is an
  // error one test checks. The type is fixed to a function, so only functions such as f_known can
  // be checked out through this helper.
  int32_t CheckOut(const char* name, const std::string& master, const std::string& workLibrary, const char* user,
                   int32_t flag) {
    return standin.Call(ORD_CHECK_OUT_ENTRY, session, name, master.c_str(), workLibrary.c_str(), user,
                        int32_t(TYPE_FUNCTION), flag);
  }
  int32_t CheckIn(const char* name, const std::string& master, const std::string& workLibrary, const char* user,
                  int32_t flag) {
    return standin.Call(ORD_CHECK_IN_ENTRY, session, name, master.c_str(), workLibrary.c_str(), user,
                        int32_t(TYPE_FUNCTION), flag);
  }
  // Lists one library at a time. A check-out that copied its entry shows in both libraries, with
  // mode d in the master and s in the work library, so the tests ask for each separately.
  std::vector<std::string> CheckOuts(const std::string& library) {
    std::vector<std::string> lines;
    EXPECT_EQ(standin.Call(ORD_LIST_CHECK_OUT_ENTRIES, session, library.c_str(), &CollectCheckOut, &lines), ORCA_OK);
    return lines;
  }
  std::string Export(const std::string& library, const char* name, int32_t type) {
    // One byte fewer than the buffer is offered, because an export that fills its buffer exactly
    // comes without a terminator. The last zero then still ends the text. Sources longer than 4095
    // bytes would fail the check on the result.
    char buffer[4096] = {};
    EXPECT_EQ(standin.Call(ORD_LIBRARY_ENTRY_EXPORT, session, library.c_str(), name, type, buffer,
                           int32_t(sizeof(buffer) - 1)),
              ORCA_OK)
        << name;
    return buffer;
  }
};

// What each state of the session lets through: the list, then the
// application, each set once.
enum State { NOTHING_SET, LIST_SET, READY };

TEST_F(SampleSessionTest, EachResultCodeComesInItsSituation) {
  struct Case {
    const char* situation;
    State state;
    // A plain function pointer, so the lambdas below can capture nothing and get the fixture as
    // their argument.
    int32_t (*call)(SampleSessionTest* t);
    int32_t code;
  };
  const Case cases[] = {
      {"an empty library list", NOTHING_SET, [](SampleSessionTest* t) { return t->SetList({}); },
       ORCA_INVALID_PARAMETERS},
      {"a hierarchy of a function", READY, [](SampleSessionTest* t) { return t->Hierarchy("f_known", TYPE_FUNCTION); },
       ORCA_INVALID_PARAMETERS},
      {"a check-out without a user", NOTHING_SET,
       [](SampleSessionTest* t) { return t->CheckOut("f_known", t->lib, t->work, nullptr, 1); },
       ORCA_INVALID_PARAMETERS},
      {"the library list a second time", LIST_SET, [](SampleSessionTest* t) { return t->SetList({t->app}); },
       ORCA_DUPLICATE_OPERATION},
      {"the application a second time", READY, [](SampleSessionTest* t) { return t->SetApplication(); },
       ORCA_DUPLICATE_OPERATION},
      {"an application the library lacks", LIST_SET,
       [](SampleSessionTest* t) {
         // lib.pbl is in the list but holds no application named app. The library check therefore
         // passes and the lookup of the entry is what fails.
         return t->standin.Call(ORD_SESSION_SET_CURRENT_APPL, t->session, t->lib.c_str(), "app");
       },
       ORCA_OBJECT_NOT_FOUND},
      {"a library that does not exist", NOTHING_SET,
       [](SampleSessionTest* t) { return t->SetList({t->Path("missing.pbl")}); }, ORCA_BAD_LIBRARY_NAME},
      {"the application before the list", NOTHING_SET, [](SampleSessionTest* t) { return t->SetApplication(); },
       ORCA_LIBRARY_LIST_NOT_SET},
      {"the application in a library not in the list", NOTHING_SET,
       [](SampleSessionTest* t) {
         // The case starts with nothing set because it needs a list of its own, and a list can be
         // set only once per session. With lib.pbl alone in it, the app.pbl that SetApplication
         // names is not in the list.
         EXPECT_EQ(t->SetList({t->lib}), ORCA_OK);
         return t->SetApplication();
       },
       ORCA_LIBRARY_NOT_IN_LIST},
      {"an import into a library not in the list", NOTHING_SET,
       [](SampleSessionTest* t) {
         EXPECT_EQ(t->SetList({t->app, t->lib}), ORCA_OK);
         EXPECT_EQ(t->SetApplication(), ORCA_OK);
         // The source itself is sound, so the refusal can come only from work.pbl having been left
         // out of the list.
         return t->Import(t->work, "f_x", TYPE_FUNCTION, "global type f_x from function_object\r\nend type\r\n");
       },
       ORCA_LIBRARY_NOT_IN_LIST},
      {"a library in a folder that does not exist", NOTHING_SET,
       [](SampleSessionTest* t) {
         return t->standin.Call(ORD_LIBRARY_CREATE, t->session, t->Path("no\\such.pbl").c_str(), "");
       },
       ORCA_LIBRARY_IO_ERROR},
      {"an icon that does not exist", READY,
       [](SampleSessionTest* t) {
         // Flags of 0 for all three libraries build without any PBD, so the missing icon is the
         // one thing wrong with this call.
         return t->Executable(t->Path("missing.ico").c_str(), nullptr, {0, 0, 0});
       },
       ORCA_LIBRARY_IO_ERROR},
      {"an empty resource file name", READY,
       [](SampleSessionTest* t) {
         // An empty name counts as a file that cannot be read, whereas a null pointer means that
         // no resource file is wanted.
         return t->Executable(nullptr, "", {0, 0, 0});
       },
       ORCA_LIBRARY_IO_ERROR},
      {"a library created twice", NOTHING_SET,
       [](SampleSessionTest* t) { return t->standin.Call(ORD_LIBRARY_CREATE, t->session, t->lib.c_str(), ""); },
       ORCA_OBJECT_EXISTS},
      {"an import under a name that is no name", READY,
       [](SampleSessionTest* t) { return t->Import(t->lib, "w bad", TYPE_WINDOW, kBadSource); }, ORCA_INVALID_NAME},
      {"an export into a buffer too small", NOTHING_SET,
       [](SampleSessionTest* t) {
         // Eight bytes cannot hold even the first source line of f_known.
         char buffer[8];
         return t->standin.Call(ORD_LIBRARY_ENTRY_EXPORT, t->session, t->lib.c_str(), "f_known", int32_t(TYPE_FUNCTION),
                                buffer, int32_t(sizeof(buffer)));
       },
       ORCA_BUFFER_TOO_SMALL},
      {"a call of an undefined function", READY,
       [](SampleSessionTest* t) { return t->Import(t->lib, "w_bad", TYPE_WINDOW, kBadSource); }, ORCA_COMPILE_ERROR},
      {"a PBD that was never built", READY,
       [](SampleSessionTest* t) {
         // The 1 stands in the place of lib.pbl, the second library of the list, and asks for its
         // lib.pbd. SetUp does not delete that file, so a case that builds it must not come before
         // this one.
         return t->Executable(nullptr, nullptr, {0, 1, 0});
       },
       ORCA_LINK_ERROR},
      {"an import without the application", LIST_SET,
       [](SampleSessionTest* t) { return t->Import(t->lib, "w_bad", TYPE_WINDOW, kBadSource); },
       ORCA_CURRENT_APPL_NOT_SET},
      {"a hierarchy of a window without an ancestor", READY,
       [](SampleSessionTest* t) { return t->Hierarchy("w_bare", TYPE_WINDOW); }, ORCA_OBJECT_HAS_NO_ANCESTORS},
      {"the references of a menu that names nothing", READY,
       [](SampleSessionTest* t) { return t->References("m_lone", TYPE_MENU); }, ORCA_OBJECT_HAS_NO_REFERENCES},
      {"fewer flags than libraries", READY,
       [](SampleSessionTest* t) {
         return t->Executable(nullptr, nullptr, {0, 0});
       },
       ORCA_INVALID_PBD_COUNT},
      {"a dynamic library of a library that does not link", READY,
       [](SampleSessionTest* t) {
         // Replaces work.pbl while the session is open and the library is in its list, so the
         // build has to see the new content. A dynamic library with an undefined function gives
         // ORCA_PBD_CREATE_ERROR, where an executable gives ORCA_LINK_ERROR.
         t->Write(t->work, "ORCA stand-in library 1\nentry Function 1 f_y\n|x = f_missing()\nend\n");
         return t->Dynamic(t->work, nullptr);
       },
       ORCA_PBD_CREATE_ERROR},
      {"a check-in of an entry not checked out", NOTHING_SET,
       [](SampleSessionTest* t) { return t->CheckIn("f_known", t->lib, t->work, "ann", 1); }, ORCA_CHECK_OUT_ERROR},
      {"a check-out of an entry checked out", NOTHING_SET,
       [](SampleSessionTest* t) {
         // Flag 0 marks the master without copying anything. That mark alone makes the second
         // check-out fail, although it names another user and another work library.
         EXPECT_EQ(t->CheckOut("f_known", t->lib, t->work, "ann", 0), ORCA_OK);
         return t->CheckOut("f_known", t->lib, t->Path("other.pbl"), "bob", 0);
       },
       ORCA_CHECK_OUT_ERROR},
  };
  for (const Case& c : cases) {
    SetUp();  // fresh files and a fresh session for each case
    if (c.state != NOTHING_SET) {
      ASSERT_EQ(SetList({app, lib, work}), ORCA_OK) << c.situation;
    }
    if (c.state == READY) {
      ASSERT_EQ(SetApplication(), ORCA_OK) << c.situation;
    }
    EXPECT_EQ(c.call(this), c.code) << c.situation;
    // A result code by itself is not enough: whatever the situation, the failed call must leave a
    // message for the session.
    EXPECT_FALSE(Error().empty()) << c.situation << ": a text for SessionGetError";
  }
}

TEST_F(SampleSessionTest, CompilingQueriesAndBuildsNeedTheListAndTheApplicationAndNothingElseDoes) {
  int32_t (*const needing[])(SampleSessionTest*) = {
      [](SampleSessionTest* t) { return t->Import(t->lib, "f_new", TYPE_FUNCTION, "x = 1\r\n"); },
      [](SampleSessionTest* t) {
        const char* libraries[] = {t->lib.c_str()};
        const char* names[] = {"f_new"};
        const int32_t types[] = {TYPE_FUNCTION};
        const char* comments[] = {""};
        const char* sources[] = {"x = 1\r\n"};
        // The length leaves out the terminator: "x = 1" is five characters, and CR LF makes seven.
        const int32_t lengths[] = {7};
        return t->standin.Call(ORD_COMPILE_ENTRY_IMPORT_LIST, t->session, libraries, names, types, comments, sources,
                               lengths, int32_t(1), &IgnoreRecord, nullptr);
      },
      [](SampleSessionTest* t) {
        return t->standin.Call(ORD_COMPILE_ENTRY_REGENERATE, t->session, t->lib.c_str(), "w_main", int32_t(TYPE_WINDOW),
                               &IgnoreRecord, nullptr);
      },
      [](SampleSessionTest* t) { return t->Hierarchy("w_main", TYPE_WINDOW); },
      [](SampleSessionTest* t) { return t->References("w_main", TYPE_WINDOW); },
      [](SampleSessionTest* t) {
        return t->Executable(nullptr, nullptr, {0, 0, 0});
      },
      [](SampleSessionTest* t) { return t->Dynamic(t->lib, nullptr); },
  };
  // Runs the same call three times in one session: refused for the list, then for the application,
  // then accepted. The first answer shows that the list is asked for before the application, the
  // last that the refused calls did not spoil the session. SetUp in between keeps one call's
  // changes to the libraries from the next.
  for (size_t i = 0; i < sizeof(needing) / sizeof(needing[0]); ++i) {
    SetUp();
    EXPECT_EQ(needing[i](this), ORCA_LIBRARY_LIST_NOT_SET) << i;
    ASSERT_EQ(SetList({app, lib, work}), ORCA_OK);
    EXPECT_EQ(needing[i](this), ORCA_CURRENT_APPL_NOT_SET) << i;
    ASSERT_EQ(SetApplication(), ORCA_OK);
    EXPECT_EQ(needing[i](this), ORCA_OK) << i << ": " << Error();
  }

  // The library management entries, in a session with nothing set.
  SetUp();
  char comment[256];
  char buffer[1024];
  InformationRecord information;
  // The calls below form a chain: copy.pbl is created, receives w_base from lib.pbl, gives it to
  // work.pbl by a move, and work.pbl then loses it by a delete. Changing the order makes a later
  // step miss its entry or its library.
  std::string copy = Path("copy.pbl");
  EXPECT_EQ(standin.Call(ORD_LIBRARY_CREATE, session, copy.c_str(), "c"), ORCA_OK);
  EXPECT_EQ(standin.Call(ORD_LIBRARY_COMMENT_MODIFY, session, copy.c_str(), "d"), ORCA_OK);
  EXPECT_EQ(standin.Call(ORD_LIBRARY_DIRECTORY, session, lib.c_str(), comment, int32_t(255), &IgnoreRecord, nullptr),
            ORCA_OK);
  EXPECT_EQ(standin.Call(ORD_LIBRARY_ENTRY_COPY, session, lib.c_str(), copy.c_str(), "w_base", int32_t(TYPE_WINDOW)),
            ORCA_OK);
  EXPECT_EQ(standin.Call(ORD_LIBRARY_ENTRY_MOVE, session, copy.c_str(), work.c_str(), "w_base", int32_t(TYPE_WINDOW)),
            ORCA_OK);
  EXPECT_EQ(standin.Call(ORD_LIBRARY_ENTRY_DELETE, session, work.c_str(), "w_base", int32_t(TYPE_WINDOW)), ORCA_OK);
  EXPECT_EQ(standin.Call(ORD_LIBRARY_ENTRY_EXPORT, session, lib.c_str(), "w_main", int32_t(TYPE_WINDOW), buffer,
                         int32_t(sizeof(buffer) - 1)),
            ORCA_OK);
  EXPECT_EQ(standin.Call(ORD_LIBRARY_ENTRY_INFORMATION, session, lib.c_str(), "w_main", int32_t(TYPE_WINDOW),
                         &information),
            ORCA_OK);
  // Flag 1 copies f_known into work.pbl, which works because work.pbl does not hold that function
  // yet. The check-in with the same user and libraries takes it back.
  EXPECT_EQ(CheckOut("f_known", lib, work, "ann", 1), ORCA_OK);
  EXPECT_EQ(CheckOuts(lib).size(), 1u);
  EXPECT_EQ(CheckIn("f_known", lib, work, "ann", 1), ORCA_OK);
  EXPECT_EQ(standin.Call(ORD_LIBRARY_DELETE, session, copy.c_str()), ORCA_OK);
}

TEST_F(SampleSessionTest, CheckOutAndCheckInTakeTheMasterFirstAndMarkAsTheFlagsSay) {
  const std::string original = Export(lib, "f_known", TYPE_FUNCTION);

  // Flag 1 copies the entry into the work library; the master lists it as
  // checked out to the work library (d), the work library lists it as
  // checked out of the master (s).
  ASSERT_EQ(CheckOut("f_known", lib, work, "ann", 1), ORCA_OK) << Error();
  EXPECT_EQ(CheckOuts(lib), std::vector<std::string>{"f_known|" + work + "|ann|d"});
  EXPECT_EQ(CheckOuts(work), std::vector<std::string>{"f_known|" + lib + "|ann|s"});
  EXPECT_EQ(Export(work, "f_known", TYPE_FUNCTION), original);

  // Only the one who checked it out checks it in, into the master it came from.
  EXPECT_EQ(CheckIn("f_known", lib, work, "bob", 1), ORCA_CHECK_OUT_ERROR);
  // The copy in work.pbl is marked s, as one taken from a master, so it cannot serve as the master
  // of a check-in.
  EXPECT_EQ(CheckIn("f_known", work, lib, "ann", 1), ORCA_CHECK_OUT_ERROR) << "the libraries swapped";

  // Flag 1 moves the changed work copy back and clears both marks.
  std::string changed = "global type f_known from function_object\r\nend type\r\n// changed\r\n";
  // An import needs the list and the application, so a new session is opened here. The check-in
  // below still finds the check-out made in the old session, because marks are kept in the library
  // files and not in the session.
  Ready();
  ASSERT_EQ(Import(work, "f_known", TYPE_FUNCTION, changed), ORCA_OK) << Error();
  EXPECT_EQ(CheckOuts(work).size(), 1u) << "an import keeps the mark";
  ASSERT_EQ(CheckIn("f_known", lib, work, "ann", 1), ORCA_OK) << Error();
  EXPECT_TRUE(CheckOuts(lib).empty());
  EXPECT_TRUE(CheckOuts(work).empty());
  EXPECT_EQ(Export(lib, "f_known", TYPE_FUNCTION), changed);
  char buffer[64];
  EXPECT_EQ(standin.Call(ORD_LIBRARY_ENTRY_EXPORT, session, work.c_str(), "f_known", int32_t(TYPE_FUNCTION), buffer,
                         int32_t(sizeof(buffer))),
            ORCA_OBJECT_NOT_FOUND)
      << "the work copy was moved";

  // Flag 0 only marks: no copy; where the work library holds one, it is marked too.
  ASSERT_EQ(CheckOut("f_known", lib, work, "ann", 0), ORCA_OK) << Error();
  EXPECT_EQ(CheckOuts(lib), std::vector<std::string>{"f_known|" + work + "|ann|d"});
  // The earlier check-in moved the copy out of work.pbl, so there is no entry there for flag 0 to
  // mark.
  EXPECT_TRUE(CheckOuts(work).empty()) << "nothing was copied";
  ASSERT_EQ(CheckIn("f_known", lib, work, "ann", 0), ORCA_OK) << Error();
  EXPECT_TRUE(CheckOuts(lib).empty());

  // Puts an ordinary, unmarked copy into the work library to show what each flag does when one is
  // already there. The refused flag 1 must also leave the master unmarked, since the check-out
  // with flag 0 right after it would otherwise fail with ORCA_CHECK_OUT_ERROR.
  ASSERT_EQ(standin.Call(ORD_LIBRARY_ENTRY_COPY, session, lib.c_str(), work.c_str(), "f_known", int32_t(TYPE_FUNCTION)),
            ORCA_OK);
  EXPECT_EQ(CheckOut("f_known", lib, work, "ann", 1), ORCA_OBJECT_EXISTS) << "flag 1 never overwrites a copy";
  ASSERT_EQ(CheckOut("f_known", lib, work, "ann", 0), ORCA_OK) << Error();
  EXPECT_EQ(CheckOuts(work), std::vector<std::string>{"f_known|" + lib + "|ann|s"});

  // Flag 0 only clears the marks: the work copy stays, the master is unchanged.
  ASSERT_EQ(CheckIn("f_known", lib, work, "ann", 0), ORCA_OK) << Error();
  EXPECT_TRUE(CheckOuts(lib).empty());
  EXPECT_TRUE(CheckOuts(work).empty());
  EXPECT_EQ(Export(work, "f_known", TYPE_FUNCTION), changed);
  EXPECT_EQ(Export(lib, "f_known", TYPE_FUNCTION), changed);

  // A registered entry is listed with r, and with no user and no library.
  Write(work, "ORCA stand-in library 1\nentry Function 1 f_reg\ncheckout r\nend\n");
  // A registered entry has a checkout line with the mode and nothing behind it. The missing user
  // and library must arrive as null pointers, not as empty strings.
  EXPECT_EQ(CheckOuts(work), std::vector<std::string>{"f_reg|(null)|(null)|r"});
  // Parsing the file and formatting it again must give the same bytes, so a checkout line of one
  // field is neither dropped nor given empty fields.
  EXPECT_EQ(FormatLibrary([&] {
              Library read;
              int bad = 0;
              EXPECT_TRUE(ParseLibrary(Read(work), &read, &bad));
              return read;
            }()),
            Read(work));
}

// A library named twice, in two spellings, is one library: a copy or move
// from it into itself, or a check-out from it into itself, is refused and
// the library keeps its entries.
TEST_F(SampleSessionTest, ALibraryUnderAnotherSpellingIsTheSameLibrary) {
  const std::string original = Read(lib);
  // The spellings differ by a "." step, by a step into a folder and out again together with upper
  // case, and by a forward slash. The folder "none" need not exist, since Windows resolves ".." in
  // the path text before it opens anything.
  for (const std::string& alias : {folder + "\\.\\lib.pbl", folder + "\\none\\..\\LIB.pbl", folder + "/lib.pbl"}) {
    SCOPED_TRACE(alias);
    for (int ordinal : {ORD_LIBRARY_ENTRY_MOVE, ORD_LIBRARY_ENTRY_COPY}) {
      EXPECT_EQ(standin.Call(ordinal, session, lib.c_str(), alias.c_str(), "w_base", int32_t(TYPE_WINDOW)),
                ORCA_INVALID_PARAMETERS)
          << ordinal;
      // The result code would not show a loss: a move onto itself could write the entry and then
      // delete it. Comparing the whole file shows that nothing was written differently.
      EXPECT_EQ(Read(lib), original) << ordinal;
    }
    EXPECT_EQ(CheckOut("f_known", lib, alias, "ann", 1), ORCA_INVALID_PARAMETERS);
    EXPECT_EQ(Read(lib), original);
  }
}

TEST_F(SampleSessionTest, AnExportThatFillsTheBufferExactlyComesWithoutATerminator) {
  std::string source = Export(lib, "f_known", TYPE_FUNCTION);
  ASSERT_FALSE(source.empty());
  int32_t n = int32_t(source.size());
  for (int32_t size : {n + 1, n, n - 1}) {
    // The buffer is one byte longer than the size the call is told, and filled with '#'. That last
    // byte shows whether the export wrote past its limit.
    std::string buffer(size + 1, '#');
    int32_t result = standin.Call(ORD_LIBRARY_ENTRY_EXPORT, session, lib.c_str(), "f_known", int32_t(TYPE_FUNCTION),
                                  &buffer[0], size);
    if (size < n) {
      // One byte short is a refusal, not a shortened export. What the buffer holds then is not
      // checked.
      EXPECT_EQ(result, ORCA_BUFFER_TOO_SMALL);
      continue;
    }
    EXPECT_EQ(result, ORCA_OK) << size;
    EXPECT_EQ(buffer.substr(0, n), source) << size;
    // For size n, the byte behind the source is still '#': no terminator was written. For size n +
    // 1, a NUL follows the source and the '#' behind it is untouched.
    EXPECT_EQ(buffer.substr(n), size == n ? std::string("#") : std::string("\0#", 2)) << size;
  }
}

TEST_F(SampleSessionTest, CompileErrorsComeAtLevel4AfterTheObjectAndTheScript) {
  Ready();
  std::string source =
      "global type w_two from window\r\n"
      "end type\r\n"
      "event open;f_one()\r\n"
      "f_two()\r\n"
      "end event\r\n"
      "\r\n"
      "public function integer of_x (integer a);return f_three(a)\r\n"
      "end function\r\n";
  std::vector<std::string> messages;
  EXPECT_EQ(Import(lib, "w_two", TYPE_WINDOW, source, &messages), ORCA_COMPILE_ERROR);
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "0|(null)|Object: w_two|0|0",
                          "0|(null)|open|0|0",
                          "4|S0101|Undefined function f_one.|12|3",
                          "4|S0101|Undefined function f_two.|1|4",
                          "0|(null)|of_x|0|0",
                          "4|S0101|Undefined function f_three.|49|7",
                      }));
}

// As ORCA's guide builds a new application: a first session with the
// application's library as the list and no application imports the
// application object, which is kept with its errors; a second one with the
// whole list and that application regenerates it.
TEST_F(SampleSessionTest, ANewApplicationIsImportedWithNoApplicationSetAndRegeneratedOnceItsListIsThere) {
  ASSERT_EQ(SetList({work}), ORCA_OK);
  // Two empty names are accepted and mean that there is no application yet. Without this call the
  // import below would be refused with ORCA_CURRENT_APPL_NOT_SET; with it, a build is still
  // refused.
  ASSERT_EQ(standin.Call(ORD_SESSION_SET_CURRENT_APPL, session, "", ""), ORCA_OK);
  std::string source = "global type fresh from application\r\nend type\r\nevent open;f_known()\r\nend event\r\n";
  std::vector<std::string> messages;
  // f_known is defined in lib.pbl, which this first list leaves out, so the call inside the
  // application cannot be resolved yet.
  EXPECT_EQ(Import(work, "fresh", TYPE_APPLICATION, source, &messages), ORCA_COMPILE_ERROR);
  EXPECT_EQ(messages.back(), "4|S0101|Undefined function f_known.|12|3");
  EXPECT_EQ(Executable(nullptr, nullptr, {0}), ORCA_CURRENT_APPL_NOT_SET) << "no application to build";

  // The list cannot be changed within a session, so bringing in lib.pbl takes a new one.
  Reopen();
  ASSERT_EQ(SetList({work, lib}), ORCA_OK);
  // Succeeds only because the failed import stored the application in work.pbl all the same. The
  // regenerate then compiles that stored source, now with f_known within reach.
  ASSERT_EQ(standin.Call(ORD_SESSION_SET_CURRENT_APPL, session, work.c_str(), "fresh"), ORCA_OK);
  messages.clear();
  EXPECT_EQ(standin.Call(ORD_COMPILE_ENTRY_REGENERATE, session, work.c_str(), "fresh", int32_t(TYPE_APPLICATION),
                         &CollectCompile, &messages),
            ORCA_OK);
  EXPECT_TRUE(messages.empty());
}

// An ancestor compiles before its descendants: in a list, one that comes
// after its descendant is not there yet for it; once it is, a regenerate
// compiles the descendant.
TEST_F(SampleSessionTest, AnAncestorLaterInTheListIsUnknownUntilTheDescendantIsRegenerated) {
  Ready();
  std::string child = "global type w_child from w_parent\r\nend type\r\n";
  std::string parent = "global type w_parent from w_main\r\nend type\r\n";
  // The arrays run in parallel: index i of each describes entry i. The count of 2 in the call
  // bounds them, so the two trailing zeros in types lie outside the import.
  const char* libraries[] = {lib.c_str(), lib.c_str()};
  const char* names[] = {"w_child", "w_parent"};
  int32_t types[] = {TYPE_WINDOW, TYPE_WINDOW, 0, 0};
  const char* comments[] = {"", ""};
  const char* sources[] = {child.c_str(), parent.c_str()};
  int32_t lengths[] = {int32_t(child.size()), int32_t(parent.size())};
  std::vector<std::string> messages;
  EXPECT_EQ(standin.Call(ORD_COMPILE_ENTRY_IMPORT_LIST, session, libraries, names, types, comments, sources, lengths,
                         int32_t(2), &CollectCompile, &messages),
            ORCA_COMPILE_ERROR);
  // An error in the type line belongs to no event or function, so the object's own name is the
  // script heading. "global type w_child from " has 25 characters, which puts w_parent at column
  // 26. The call as a whole reports an error although the second entry compiled.
  EXPECT_EQ(messages, (std::vector<std::string>{"0|(null)|Object: w_child|0|0", "0|(null)|w_child|0|0",
                                                "4|S0102|The ancestor w_parent of w_child is not defined.|26|1"}))
      << "w_parent, from w_main of the library, compiles";
  messages.clear();
  // No source is passed here: the regenerate works on w_child as the failed list import stored it.
  EXPECT_EQ(standin.Call(ORD_COMPILE_ENTRY_REGENERATE, session, lib.c_str(), "w_child", int32_t(TYPE_WINDOW),
                         &CollectCompile, &messages),
            ORCA_OK);
  EXPECT_TRUE(messages.empty());
}

TEST_F(SampleSessionTest, AnExecutableUsesThePbdsItsFlagsNameAndBuildsTheOtherLibrariesIn) {
  Ready();
  std::vector<std::string> messages;
  // Flags follow the order of the list {app, lib, work}, so the 1 asks for lib.pbl to be used as a
  // PBD. None has been built yet, and this must give exactly one message.
  EXPECT_EQ(Executable(nullptr, nullptr, {0, 1, 0}, &messages), ORCA_LINK_ERROR);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("lib.pbd, the dynamic library of " + lib + ", does not exist"), std::string::npos)
      << messages[0];

  ASSERT_EQ(Dynamic(lib, nullptr), ORCA_OK) << Error();
  std::string icon = Path("app.ico");
  // The icon only has to exist: its four bytes are no real icon, and the build still succeeds.
  Write(icon, "icon");
  ASSERT_EQ(Executable(icon.c_str(), nullptr, {0, 1, 0}), ORCA_OK) << Error();
  std::string built = Read(Path("app.exe"));
  EXPECT_NE(built.find("icon " + icon + "\r\n"), std::string::npos) << built;
  EXPECT_EQ(built.find("resources"), std::string::npos) << "a null resource name is none";
  // The built file is text that names its parts in the order of the list, the library with flag 1
  // as its PBD and the other two as libraries.
  EXPECT_NE(built.find("library " + app + "\r\ndynamic library " + Path("lib.pbd") + "\r\nlibrary " + work + "\r\n"),
            std::string::npos)
      << built;
}

// A list import of N entries costs file work in proportion to N: each library
// is read and written once, not once per entry.
TEST_F(SampleSessionTest, AListImportReadsAndWritesEachLibraryOnce) {
  StandinFileBytesFn fileBytes = ExportOf<StandinFileBytesFn>(standin.module, "Standin_FileBytes");
  ASSERT_NE(fileBytes, nullptr);
  auto importBytes = [&](int count) {
    // Both runs must start from an empty work.pbl. Otherwise the larger import would also pay for
    // the 100 entries of the smaller one.
    Write(work, "ORCA stand-in library 1\n");
    Ready();
    std::vector<std::string> names, sources;
    for (int i = 0; i < count; ++i) {
      names.push_back("f_n" + std::to_string(i));
      // each calls the one before, which only the same list defines
      sources.push_back("global type " + names[i] + " from function_object\r\nend type\r\n" +
                        (i > 0 ? "x = " + names[i - 1] + "()\r\n" : std::string()) + std::string(200, '/') + "\r\n");
    }
    std::vector<const char*> libraries(count, work.c_str()), comments(count, ""), namePointers, sourcePointers;
    std::vector<int32_t> types(count, TYPE_FUNCTION), lengths;
    // Pointers are taken only after both string vectors are complete. Taken in the first loop,
    // they would be left dangling whenever a push_back moved the strings to a larger block.
    for (int i = 0; i < count; ++i) {
      namePointers.push_back(names[i].c_str());
      sourcePointers.push_back(sources[i].c_str());
      lengths.push_back(int32_t(sources[i].size()));
    }
    uint32_t before = fileBytes();
    EXPECT_EQ(standin.Call(ORD_COMPILE_ENTRY_IMPORT_LIST, session, libraries.data(), namePointers.data(), types.data(),
                           comments.data(), sourcePointers.data(), lengths.data(), int32_t(count), &IgnoreRecord,
                           nullptr),
              ORCA_OK)
        << Error();
    // The counter is an unsigned 32-bit number, so the subtraction gives the right amount even if
    // it wraps around once in between.
    return double(fileBytes() - before);
  };
  double small = importBytes(100);
  double large = importBytes(400);
  // Each source holds 200 slashes, so 100 entries make at least 20,000 bytes. Without this check,
  // a counter that does not count would give a ratio that says nothing.
  EXPECT_GT(small, 100 * 200.0) << "the entries were written";
  // Linear file work grows four times with four times the entries; reading or
  // writing the library once per entry would grow it sixteen times.
  EXPECT_LT(large / small, 6.0) << small << " bytes for 100 entries, " << large << " for 400";
}

// Calls through objects and of what an object inherits compile, in an
// import list, a regenerate and a build alike; an undefined global function
// is still an error in each.
TEST_F(SampleSessionTest, CallsThroughObjectsAndOfInheritedFunctionsCompileAndLink) {
  Ready();
  std::string root =
      "global type w_root from window\r\nevent f_root_event ( )\r\nend type\r\n"
      "forward prototypes\r\npublic function integer f_root (integer a)\r\nend prototypes\r\n"
      "public function integer f_root (integer a);return a\r\nend function\r\n";
  std::string leaf =
      "global type w_leaf from w_root\r\nend type\r\nevent open;f_root(1)\r\nthis.f_member()\r\n"
      "lnv_x.f_member()\r\nsuper::f_root(2)\r\nf_missing()\r\nend event\r\n";
  const char* libraries[] = {work.c_str(), work.c_str()};
  // w_root has to stand before w_leaf: the entries compile in list order, and w_leaf needs its
  // ancestor and f_root from it.
  const char* names[] = {"w_root", "w_leaf"};
  int32_t types[] = {TYPE_WINDOW, TYPE_WINDOW, 0, 0};
  const char* comments[] = {"", ""};
  const char* sources[] = {root.c_str(), leaf.c_str()};
  int32_t lengths[] = {int32_t(root.size()), int32_t(leaf.size())};
  const std::vector<std::string> expected = {"0|(null)|Object: w_leaf|0|0", "0|(null)|open|0|0",
                                             "4|S0101|Undefined function f_missing.|1|7"};
  std::vector<std::string> messages;
  EXPECT_EQ(standin.Call(ORD_COMPILE_ENTRY_IMPORT_LIST, session, libraries, names, types, comments, sources, lengths,
                         int32_t(2), &CollectCompile, &messages),
            ORCA_COMPILE_ERROR);
  EXPECT_EQ(messages, expected) << "the import list";
  // The callback appends, so the vector must be emptied before each call, or the comparison would
  // also see the messages of the call before.
  messages.clear();
  EXPECT_EQ(standin.Call(ORD_COMPILE_ENTRY_REGENERATE, session, work.c_str(), "w_leaf", int32_t(TYPE_WINDOW),
                         &CollectCompile, &messages),
            ORCA_COMPILE_ERROR);
  EXPECT_EQ(messages, expected) << "a regenerate";
  messages.clear();
  EXPECT_EQ(Executable(nullptr, nullptr, {0, 0, 0}, &messages), ORCA_LINK_ERROR);
  // A build reports the same error in another form: one text with the entry, its type, its library
  // and the line, without headings and without a column.
  EXPECT_EQ(messages,
            std::vector<std::string>{"w_leaf (Window) in " + work + ", line 7: undefined function f_missing."})
      << "a build";

  // Once a library of the list defines it, the same regenerate compiles.
  ASSERT_EQ(Import(lib, "f_missing", TYPE_FUNCTION, "global function integer f_missing ();return 1\r\n"), ORCA_OK)
      << Error();
  messages.clear();
  EXPECT_EQ(standin.Call(ORD_COMPILE_ENTRY_REGENERATE, session, work.c_str(), "w_leaf", int32_t(TYPE_WINDOW),
                         &CollectCompile, &messages),
            ORCA_OK)
      << Error();
  EXPECT_TRUE(messages.empty());
}

TEST(SampleStoreTest, PowerBuildersOwnClassesAreFoundWithoutRegardToCase) {
  // In these rows ancestor7 holds exactly where own holds and later does not. "windows" and
  // "windo" guard the comparison: a name that merely begins like a class, or is cut short, must
  // not match.
  struct Case {
    const char* name;
    bool own;        // one of PowerBuilder's classes, of any version
    bool later;      // of a version after 7.0
    bool ancestor7;  // an ancestor the stand-in's compiler takes
  } cases[] = {
      {"ContextInformation", true, false, true},
      {"inet", true, false, true},
      {"INTERNETRESULT", true, false, true},
      {"mdiclient", true, false, true},
      {"Service", true, false, true},
      {"function_object", true, false, true},
      {"Window", true, false, true},
      {"ADOResultSet", true, false, true},
      {"Exception", true, true, false},
      {"throwable", true, true, false},
      {"DatePicker", true, true, false},
      {"RESTClient", true, true, false},
      {"OmStream", true, false, true},
      {"corbacurrent", true, false, true},  // uncertain: taken
      {"n_cst_service", false, false, false},
      {"windows", false, false, false},
      {"windo", false, false, false},
      {"", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPowerBuilderClass(c.name), c.own) << c.name;
    EXPECT_EQ(IsLaterPowerBuilderClass(c.name), c.later) << c.name;
    EXPECT_EQ(IsSystemClass(c.name), c.ancestor7) << c.name;
  }
  // A null name is a valid question here: it names no class and must not be read.
  EXPECT_FALSE(IsPowerBuilderClass(nullptr));
  EXPECT_EQ(FindPowerBuilderClass(nullptr), nullptr);
  ASSERT_NE(FindPowerBuilderClass("picturehyperlink"), nullptr);
  // The lookup ignores case but returns the table's entry, which carries PowerBuilder's own
  // spelling and the direct ancestor.
  EXPECT_STREQ(FindPowerBuilderClass("picturehyperlink")->name, "PictureHyperLink");
  EXPECT_STREQ(FindPowerBuilderClass("picturehyperlink")->ancestor, "Picture");
}

// The list of PowerBuilder's classes kept beside the project, as this
// process names it (wine reaches the Linux root as drive Z:).
std::string ClassListFile() {
  std::string path = PB_CLASSES_LIST;
  // The root slash is looked for before the slashes are turned round, since it could not be
  // recognised afterwards. "/a/list.txt" becomes "Z:/a/list.txt" and then "Z:\a\list.txt"; a path
  // without a leading slash gets no drive.
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// Every class of the list is the table's, with its ancestor and version;
// the 7.0 ones and the uncertain ones are ancestors the compiler takes, the
// later versions' are not.
TEST(SampleStoreTest, EveryListedClassOf7IsAnAncestorAndEveryLaterOneIsNot) {
  std::string text;
  // The list lies outside the test program, so its absence skips the test instead of failing it.
  // The macro has to be a string literal, because it is joined to the message at compile time.
  if (!ReadWholeFile(ClassListFile(), &text)) GTEST_SKIP() << "no class list at " PB_CLASSES_LIST;
  PbClassRelease release = PB_CLASS_7;
  size_t listed = 0;
  // Indexed by the release itself, so the values of PbClassRelease must stay within 0 to 2.
  size_t counts[3] = {};
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    // The last line may lack a line feed. Its end is then the end of the text, and the next start
    // lies beyond it, which stops the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Two of the comment lines are headings that set the release for the names below them. They
    // must be tested before the next check skips comments, and their wording must match the list;
    // the names ahead of both belong to 7.0.
    if (line.compare(0, 16, "# later versions") == 0) release = PB_CLASS_LATER;
    if (line.compare(0, 19, "# uncertain for 7.0") == 0) release = PB_CLASS_UNCERTAIN;
    if (line.empty() || line[0] == '#') continue;
    // A line is a name, or a name, a tab and its ancestor. Without a tab, substr takes the whole
    // line as the name and the ancestor stays empty, which matches a null ancestor in the table.
    size_t tab = line.find('\t');
    std::string name = line.substr(0, tab);
    std::string ancestor = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    ++listed;
    ++counts[release];
    const PbClass* found = FindPowerBuilderClass(name.c_str());
    ASSERT_NE(found, nullptr) << name;
    EXPECT_STREQ(found->name, name.c_str());
    EXPECT_EQ(std::string(found->ancestor ? found->ancestor : ""), ancestor) << name;
    EXPECT_EQ(found->release, release) << name;

    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    for (const std::string& spelled : {name, upper}) {
      int line = 0, column = 0;
      std::string source = "global type n_x from " + spelled + "\r\nend type\r\n";
      // The set of known names is empty, so an ancestor can pass only as one of the compiler's own
      // classes.
      std::string unknown = UnknownAncestor(source, NameSet(), &line, &column);
      if (release == PB_CLASS_LATER) {
        // The name comes back in the spelling of the source, which the upper-case round depends
        // on. "global type n_x from " has 21 characters, so the column is 22.
        EXPECT_EQ(unknown, spelled) << "a PowerBuilder 7 compiler does not know " << spelled;
        EXPECT_EQ(line, 1) << spelled;
        EXPECT_EQ(column, 22) << spelled;
      } else {
        EXPECT_EQ(unknown, "") << spelled;
      }
    }
  }
  // The loop has found every listed name in the table. Equal counts then rule out further classes
  // in the table, as long as the list names none twice.
  EXPECT_EQ(listed, kPbClassCount) << "the table holds every listed class and no other";
  // If a heading were no longer recognised, its classes would be counted under another release. A
  // zero in one of the three counts shows that directly.
  EXPECT_GT(counts[PB_CLASS_7], 0u);
  EXPECT_GT(counts[PB_CLASS_LATER], 0u);
  EXPECT_GT(counts[PB_CLASS_UNCERTAIN], 0u);
}

// The stand-in's count of library files it has read whole.
uint32_t LibraryReads(const Standin& standin) {
  // The count runs on across calls, so callers take it before and after and compare the
  // difference. If the export is missing, a failure is recorded and 0 returned, which lets the
  // calling test finish.
  StandinLibraryReadsFn reads = ExportOf<StandinLibraryReadsFn>(standin.module, "Standin_LibraryReads");
  EXPECT_NE(reads, nullptr);
  return reads ? reads() : 0;
}

// The name is copied into the pair, so the entries can be asked for after the directory call has
// returned.
void __stdcall CollectDirectory(const void* record, void* entries) {
  const DirectoryRecord* r = static_cast<const DirectoryRecord*>(record);
  static_cast<std::vector<std::pair<std::string, int32_t>>*>(entries)->push_back({r->name, r->type});
}

// What export-all asks of a library: its directory, then each entry's
// information and export. The library's comment and its sources, in order;
// the calls it took are added to *calls.
std::string ReadEverything(SampleSessionTest* t, const std::string& library, int* calls) {
  // Makes 1 + 2n calls for n entries. The result is the comment followed by a bar and the source
  // of each entry, so it starts with the comment, and two results can be compared as plain
  // strings.
  char comment[256] = "";
  std::vector<std::pair<std::string, int32_t>> entries;
  EXPECT_EQ(t->standin.Call(ORD_LIBRARY_DIRECTORY, t->session, library.c_str(), comment, int32_t(sizeof(comment)),
                            &CollectDirectory, &entries),
            ORCA_OK)
      << t->Error();
  *calls += 1;
  std::string everything = comment;
  // One buffer of 65,536 bytes serves all exports and is not cleared between them. The terminator
  // behind each source keeps the remains of a longer one before it out of the result, so a source
  // must be shorter than the buffer.
  std::vector<char> buffer(1 << 16);
  for (const auto& entry : entries) {
    InformationRecord information;
    EXPECT_EQ(t->standin.Call(ORD_LIBRARY_ENTRY_INFORMATION, t->session, library.c_str(), entry.first.c_str(),
                              entry.second, &information),
              ORCA_OK);
    EXPECT_EQ(t->standin.Call(ORD_LIBRARY_ENTRY_EXPORT, t->session, library.c_str(), entry.first.c_str(), entry.second,
                              buffer.data(), int32_t(buffer.size())),
              ORCA_OK);
    everything += "|" + std::string(buffer.data());
    *calls += 2;
  }
  return everything;
}

// A library read once stands for its file until the file's size or time
// changes; a file written within the last moments is read afresh by each
// call, as is one the store itself wrote, and a new session reads anew.
TEST_F(SampleSessionTest, ALibraryIsReadOnceUntilItsFileChanges) {
  // A comment line after the last entry's end belongs to the library, not to that entry. Its text
  // has four letters so that a later step can exchange it without changing the file's size.
  const std::string base = std::string(kLibrary) + "comment aaaa\n";
  // Same size, one byte changed in a source; then a new size.
  std::string changed = base;
  // Both texts have 12 characters, so the file keeps its size and only its time can show the
  // change.
  changed.replace(changed.find("no type line"), 12, "no type LINE");
  const std::string longer = changed + "# a note\n";
  FILETIME kept = {};
  // The steps build on each other: each begins with the file, the time in kept and the session
  // that the one before it left. The changes capture these local variables, so they need
  // std::function instead of a plain function pointer.
  struct Step {
    const char* what;
    std::function<void(SampleSessionTest*)> change;
    const std::string* content;  // what the file holds afterwards
    const char* comment;
    bool everyCall;  // read by every call; else once for the two passes
  } steps[] = {
      {"a settled file",
       [&](SampleSessionTest* t) {
         t->Write(t->lib, base);
         // An hour back makes the file a settled one. Straight after the write it would count as
         // just written, and each call would read it again.
         ASSERT_TRUE(SetWrittenAgo(t->lib, 3600));
       },
       &base, "aaaa", false},
      {"the same size, a new time",
       [&](SampleSessionTest* t) {
         t->Write(t->lib, changed);
         ASSERT_TRUE(SetWrittenAgo(t->lib, 1800));
         // The time is read back as the file system stored it, so that the next step can set
         // exactly the same one and leave the size as the only difference.
         ASSERT_TRUE(GetWrittenTime(t->lib, &kept));
       },
       &changed, "aaaa", false},
      {"a new size, the same time",
       [&](SampleSessionTest* t) {
         t->Write(t->lib, longer);
         ASSERT_TRUE(SetWrittenTime(t->lib, kept));
       },
       &longer, "aaaa", false},
      {"a file written just now", [&](SampleSessionTest* t) { t->Write(t->lib, base); }, &base, "aaaa", true},
      {"the store's own write, its size and time put back",
       [&](SampleSessionTest* t) {
         ASSERT_TRUE(SetWrittenAgo(t->lib, 600));
         int calls = 0;
         // Makes the store hold the library before it changes the file itself; the number of calls
         // is of no interest here.
         ReadEverything(t, t->lib, &calls);
         ASSERT_TRUE(GetWrittenTime(t->lib, &kept));
         ASSERT_EQ(t->standin.Call(ORD_LIBRARY_COMMENT_MODIFY, t->session, t->lib.c_str(), "bbbb"), ORCA_OK);
         // The step proves something only if size and time both match what the store has already
         // read. This checks the size, and the next line puts the time back.
         ASSERT_EQ(t->Read(t->lib).size(), base.size()) << "the same size";
         ASSERT_TRUE(SetWrittenTime(t->lib, kept));
       },
       nullptr, "bbbb", false},
      {"a new session", [&](SampleSessionTest* t) { t->Reopen(); }, nullptr, "bbbb", false},
  };
  for (const Step& step : steps) {
    step.change(this);
    // Taken after the change, so that reads made by the change itself, as in the step with the
    // store's own write, are not counted.
    uint32_t before = LibraryReads(standin);
    int calls = 0;
    std::string first = ReadEverything(this, lib, &calls);
    std::string second = ReadEverything(this, lib, &calls);
    // The library has five entries, so a pass takes 1 + 2 * 5 = 11 calls and the two passes 22. A
    // file just written must be read 22 times; in the other steps one read serves all 22 calls.
    EXPECT_EQ(LibraryReads(standin) - before, step.everyCall ? uint32_t(calls) : 1u) << step.what;
    EXPECT_EQ(first, second) << step.what;
    EXPECT_EQ(first.substr(0, 4), step.comment) << step.what;
    if (step.content) {
      Library read;
      int bad = 0;
      ASSERT_TRUE(ParseLibrary(*step.content, &read, &bad)) << step.what;
      std::string expected = read.comment;
      for (const Entry& entry : read.entries) expected += "|" + entry.source;
      EXPECT_EQ(first, expected) << step.what;
    }
  }
}

// export-all of an application's worth of entries in one library: one read,
// where each of its calls read the library before.
TEST_F(SampleSessionTest, ExportingEveryEntryOfALargeLibraryReadsItOnce) {
  const int count = 5000;
  Library large;
  for (int i = 0; i < count; ++i) {
    std::string name = "f_entry" + std::to_string(i);
    large.entries.push_back(
        MakeEntry(TYPE_FUNCTION, 1, name,
                  "global type " + name + " from function_object\r\nend type\r\n" + std::string(200, '/') + "\r\n"));
  }
  std::string path = Path("large.pbl");
  Write(path, FormatLibrary(large));
  // Without an older time the file would count as just written, and each of the calls would read
  // it whole.
  ASSERT_TRUE(SetWrittenAgo(path, 3600));
  uint32_t before = LibraryReads(standin);
  // The time is printed for information and never checked, so a slow machine does not fail the
  // test; the number of reads is what counts.
  DWORD start = GetTickCount();
  int calls = 0;
  ReadEverything(this, path, &calls);
  DWORD took = GetTickCount() - start;
  // One directory call and two calls for each of 5000 entries make 10,001. This also shows that
  // the directory listed every entry.
  EXPECT_EQ(calls, 2 * count + 1);
  EXPECT_EQ(LibraryReads(standin) - before, 1u) << "one read for " << calls << " calls";
  printf("export-all of %d entries: %d calls, %u library read, %lu ms\n", count, calls, LibraryReads(standin) - before,
         static_cast<unsigned long>(took));
}

// Each name is followed by a space, the last one too, so the expected strings below end with a
// space, and no names give an empty string.
std::string Names(const std::vector<Identifier>& identifiers) {
  std::string names;
  for (const Identifier& identifier : identifiers)
    names += identifier.name + "@" + std::to_string(identifier.line) + ":" + std::to_string(identifier.column) + " ";
  return names;
}

TEST(SampleStoreTest, ACallOfAGlobalFunctionNoOneDefinesIsACompileError) {
  const NameSet known = {"f_known"};
  // Names like uf_member and gf_x are not reported, and f_value without a bracket is no call. In
  // "x = "a~"f_gone(1)" + f_seen()" the tilde escapes the quote at column 8, so the string runs on
  // to column 18 and f_seen at 22 is the first call. A tab counts as one column, and a hyphen
  // belongs to the name, as in f_b-c at 3:2.
  struct Case {
    const char* source;
    const char* undefined;  // name@line:column of each undefined call
  } cases[] = {
      {"x = f_missing(1)", "f_missing@1:5 "},
      {"x = f_known (1) + F_KNOWN(2)", ""},
      {"global function integer f_local (integer a)\r\nx = f_local(1)", ""},
      {"// f_gone(1)\r\n/* f_gone(1)\r\n f_gone(2) */ x = \"f_gone(3)\" + 'f_gone(4)'", ""},
      {"x = \"a~\"f_gone(1)\" + f_seen()", "f_seen@1:22 "},
      {"f_value = 1\r\nif f_value > 0 then", ""},
      {"\r\n  f_a()\r\n\tf_b-c(f_a())", "f_a@2:3 f_b-c@3:2 f_a@3:8 "},
      {"x = uf_member(1) + gf_x(1)", ""},
      // Calls through an object, or with a call keyword, are no global function's.
      {"x = lnv_calc.f_total(1) + this.f_own() + parent.f_window()", ""},
      {"x = lnv_calc . f_spaced (1)\r\ny = gnv_app.inv_debug.f_log(x)", ""},
      {"super::f_open()\r\ncall w_base::f_close\r\nx = u_base::f_size(1)", ""},
      {"x.event f_ue(1)\r\ntrigger event f_trig()\r\npost f_later()\r\nx.POST EVENT f_posted()", ""},
      {"x.dynamic function f_dyn()\r\nx.static f_static()", ""},
      {"x = f_first().f_second()", "f_first@1:5 "},
      {"return f_gone()\r\nx = \"a.\" + f_also()\r\nx = lds.RowCount() + f_count()",
       "f_gone@1:8 f_also@2:12 f_count@3:22 "},
      // Declarations: indented external functions, forward prototypes, events.
      {"type prototypes\r\n\tfunction long f_ext (long a) library \"x.dll\"\r\nend prototypes\r\nx = f_ext(1)", ""},
      {"forward prototypes\r\nprotected subroutine f_sub ()\r\nend prototypes\r\nf_sub()", ""},
      {"event f_event ( )\r\nevent open;f_event()\r\nf_gone()\r\nend event", "f_gone@3:1 "},
  };
  // The set of inherited functions is empty here, so a name passes only if it is known, declared
  // in the source itself, or not called as a global function.
  for (const Case& c : cases) EXPECT_EQ(Names(UndefinedCalls(c.source, known, NameSet())), c.undefined) << c.source;
}

// w_main's types inherit from w_mid, w_mid from w_base; its button from
// u_button; w_loop1 and w_loop2 from each other.
const char kBaseWindow[] =
    "forward\r\nglobal type w_base from window\r\nend type\r\nend forward\r\n\r\n"
    "global type w_base from window\r\nevent f_base_event ( )\r\nend type\r\n\r\n"
    "forward prototypes\r\npublic function integer f_base (integer a)\r\nend prototypes\r\n\r\n"
    "public function integer f_base (integer a);return a\r\nend function\r\n";
// Calls f_base without declaring it, so this source compiles only with what w_base passes on.
const char kMiddleWindow[] =
    "global type w_mid from w_base\r\nend type\r\n"
    "protected subroutine f_mid ();f_base(1)\r\nend subroutine\r\n";
// f_button is private, yet the button in w_main that inherits from u_button calls it without a
// report: the check looks at whether a function is declared, not at who may call it.
const char kButton[] =
    "global type u_button from commandbutton\r\nend type\r\n"
    "private function boolean f_button ();return true\r\nend function\r\n";
const char kMainWindow[] =
    "forward\r\nglobal type w_main from w_mid\r\nend type\r\ntype cb_ok from u_button within w_main\r\nend type\r\n"
    "end forward\r\n\r\nglobal type w_main from w_mid\r\ncb_ok cb_ok\r\nend type\r\n"
    "event open;f_base(1)\r\nf_mid()\r\nthis.event f_base_event()\r\nf_base_event()\r\nf_known()\r\n"
    "f_gone()\r\nend event\r\n\r\n"
    "type cb_ok from u_button within w_main\r\nend type\r\nevent clicked;f_button()\r\nparent.f_mid()\r\n"
    "f_loop()\r\nend event\r\n";

TEST(SampleStoreTest, AnObjectKnowsTheFunctionsAndEventsItsAncestorsDeclare) {
  Library library;
  // W_MID is stored in upper case while the sources write w_mid, so ancestors must be found
  // without regard to case. The cases below point into entry 4, w_loop2, so the order of this list
  // matters.
  library.entries = {
      MakeEntry(TYPE_WINDOW, 1, "w_base", kBaseWindow),
      MakeEntry(TYPE_WINDOW, 1, "W_MID", kMiddleWindow),
      MakeEntry(TYPE_USER_OBJECT, 1, "u_button", kButton),
      MakeEntry(TYPE_WINDOW, 1, "w_loop1",
                "global type w_loop1 from w_loop2\r\nend type\r\npublic subroutine f_loop ()\r\nend subroutine\r\n"),
      MakeEntry(TYPE_WINDOW, 1, "w_loop2", "global type w_loop2 from w_loop1\r\nend type\r\nf_loop()\r\n"),
      // A function of the name of an ancestor is no ancestor.
      MakeEntry(TYPE_FUNCTION, 1, "w_ghost", "global function integer f_ghost ()\r\n"),
  };
  Inheritance inheritance;
  AddObjects(library, &inheritance);
  const NameSet functions = {"f_known"};
  struct Case {
    const char* source;
    const char* undefined;
  } cases[] = {
      {kMainWindow, "f_gone@16:1 f_loop@23:1 "},
      {kMiddleWindow, ""},
      {"global type w_other from w_mid\r\nend type\r\nevent open;f_base(1)\r\nf_button()\r\nend event\r\n",
       "f_button@4:1 "},
      {library.entries[4].source.c_str(), ""},  // its ancestor's ancestor is itself
      {"global type w_lost from w_nowhere\r\nend type\r\nf_base(1)\r\n", "f_base@3:1 "},
      {"global type w_g from w_ghost\r\nend type\r\nf_ghost()\r\n", "f_ghost@3:1 "},
  };
  for (const Case& c : cases) {
    // Follows the ancestors of the source's types upwards and collects what they declare. For
    // w_loop2 the way leads to w_loop1 and back to w_loop2, so the walk must stop at an object it
    // has already seen. An unknown ancestor such as w_nowhere adds nothing.
    NameSet inherited = InheritedFunctions(c.source, &inheritance);
    EXPECT_EQ(Names(UndefinedCalls(c.source, functions, inherited)), c.undefined) << c.source;
  }
  // w_mid stands in two type lines and u_button in two, once in the forward block and once below
  // it. Each is returned once, in the order of its first appearance.
  EXPECT_EQ(TypeAncestors(kMainWindow), (std::vector<std::string>{"w_mid", "u_button"}));
  // The part from the backquote on is cut off, so u_tab`tabpage_1 gives u_tab. Tabs separate words
  // just as spaces do.
  EXPECT_EQ(TypeAncestors("global type u_t from u_tab`tabpage_1\r\ntype\tx\tfrom\tu_x\twithin u_t\r\n"),
            (std::vector<std::string>{"u_tab", "u_x"}));
}

TEST(SampleStoreTest, AnAncestorIsTheNameAfterFromInTheFirstTypeLine) {
  // The forward block comes first in a source, so its type line decides: the later "from window"
  // is not looked at.
  EXPECT_EQ(AncestorOf("forward\r\nglobal type w_main from w_base\r\nend type\r\nglobal type w_main from window\r\n"),
            "w_base");
  EXPECT_EQ(AncestorOf("global type u_tab from tab`tabpage_1\r\n"), "tab");
  // A function's source has no type line, so there is no ancestor and the result is empty.
  EXPECT_EQ(AncestorOf("global function integer f_x ()\r\n"), "");
}

TEST(SampleStoreTest, AnAncestorThatIsNeitherPowerBuildersOwnClassNorKnownIsACompileError) {
  const NameSet known = {"w_base"};
  // Known names are matched without regard to case, so W_BASE passes. Of a name with a backquote,
  // the part before it is judged: tab is a system class, u_tab is not. "global type w_main from "
  // has 24 characters, hence column 25.
  struct Case {
    const char* source;
    const char* unknown;  // name@line:column, or "" when it compiles
  } cases[] = {
      {"forward\r\nglobal type w_main from w_frame\r\nend type\r\n", "w_frame@2:25"},
      {"global type w_main from W_BASE\r\n", ""},
      {"global type w_main from Window\r\n", ""},
      {"global type n_tr from transaction\r\n", ""},
      {"global type u_tab from tab`tabpage_1\r\n", ""},
      {"global type u_list from u_tab`tabpage_1\r\n", "u_tab@1:25"},
      {"global type f_x from function_object\r\n", ""},
      {"global function integer f_x ()\r\n", ""},
  };
  for (const Case& c : cases) {
    int line = -1, column = -1;
    std::string unknown = UnknownAncestor(c.source, known, &line, &column);
    // Line and column enter the text only when a name came back, so a source that compiles is
    // compared as an empty string, whatever the two numbers hold.
    EXPECT_EQ(unknown.empty() ? "" : unknown + "@" + std::to_string(line) + ":" + std::to_string(column), c.unknown)
        << c.source;
  }
}

}  // namespace
