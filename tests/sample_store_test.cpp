// The ORCA stand-in's sample store, which the demonstration and the probe's
// tests stand on: its library file format read and written back, its escapes,
// malformed files refused (directly, and through the stand-in's entries with
// ORCA's code), and its compiler's rules.
#include <gtest/gtest.h>
#include <stdio.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host/host_view.h"
#include "standin/compiler.h"
#include "standin/control.h"
#include "standin/store.h"

namespace {

Entry MakeEntry(int32_t type, int32_t stamp, const std::string& name, const std::string& source) {
  Entry entry;
  entry.type = type;
  entry.stamp = stamp;
  entry.name = name;
  entry.source = source;
  return entry;
}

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
  library.comment = "100% sample\r\nsecond line";
  Entry window = MakeEntry(7, 1709802307, "w_main", "global type w_main from window\r\nend type\r\n");
  window.comment = "Main window";
  window.checkOutMode = 's';
  window.checkOutUser = "Ann Lee";
  window.checkOutLibrary = "C:\\work 1.pbl";
  library.entries.push_back(window);
  // A source ending without a line break, holding a lone CR, a lone LF and a NUL.
  library.entries.push_back(MakeEntry(2, -5, "f_odd", std::string("a\rb\nc\0d\r\nlast", 13)));
  library.entries.push_back(MakeEntry(10, 0, "px_empty", ""));

  std::string text = FormatLibrary(library);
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
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  crlf.insert(crlf.find("entry"), "# a note\r\n\r\n");
  ASSERT_TRUE(ParseLibrary(crlf, &read, &badLine));
  ExpectSameLibrary(read, library);
}

TEST(SampleStoreTest, EscapesStandForTheirBytesAndABrokenOneIsRefused) {
  EXPECT_EQ(EscapeText(std::string("%\r\n\0 x", 6), false), "%25%0D%0A%00 x");
  EXPECT_EQ(EscapeText("a b", true), "a%20b");
  std::string out;
  EXPECT_TRUE(UnescapeText("%7e%7E%25%20", &out));
  EXPECT_EQ(out, "~~% ");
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
    int badLine = -1;
    EXPECT_FALSE(ParseLibrary(c.content, &library, &badLine)) << c.content;
    EXPECT_EQ(badLine, c.badLine) << c.content;
  }
}

// The stand-in's entries by ordinal, called as the bridge calls them. This
// process never scripts the stand-in, so its sample store answers.
struct Standin {
  HMODULE module = LoadLibraryA("pborc70.dll");
  ~Standin() {
    if (module) FreeLibrary(module);
  }
  template <typename... A>
  int32_t Call(int ordinal, A... args) const {
    typedef int32_t(__stdcall * Fn)(A...);
    Fn fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal))));
    return fn ? fn(args...) : INT32_MIN;
  }
};

void __stdcall IgnoreRecord(const void*, void*) {}

TEST(SampleStoreTest, TheEntriesRefuseAMissingOrMalformedLibraryAsABadLibraryName) {
  Standin standin;
  ASSERT_NE(standin.module, nullptr) << "the ORCA stand-in did not load";
  char folder[MAX_PATH];
  ASSERT_GT(GetTempPathA(sizeof(folder), folder), 0u);
  std::string bad = std::string(folder) + "sample_store_test_bad.pbl";
  FILE* file = fopen(bad.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fputs("ORCA stand-in library 1\nentry Window 1 w\n|line\nbroken\n", file);
  fclose(file);
  std::string missing = std::string(folder) + "sample_store_test_missing.pbl";
  DeleteFileA(missing.c_str());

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

std::string Names(const std::vector<Identifier>& identifiers) {
  std::string names;
  for (const Identifier& identifier : identifiers)
    names += identifier.name + "@" + std::to_string(identifier.line) + ":" + std::to_string(identifier.column) + " ";
  return names;
}

TEST(SampleStoreTest, ACallOfAGlobalFunctionNoOneDefinesIsACompileError) {
  const std::vector<std::string> known = {"f_known"};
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
  };
  for (const Case& c : cases) EXPECT_EQ(Names(UndefinedCalls(c.source, known)), c.undefined) << c.source;
}

TEST(SampleStoreTest, AnAncestorIsTheNameAfterFromInTheFirstTypeLine) {
  EXPECT_EQ(AncestorOf("forward\r\nglobal type w_main from w_base\r\nend type\r\nglobal type w_main from window\r\n"),
            "w_base");
  EXPECT_EQ(AncestorOf("global type u_tab from tab`tabpage_1\r\n"), "tab");
  EXPECT_EQ(AncestorOf("global function integer f_x ()\r\n"), "");
}

TEST(SampleStoreTest, AnAncestorThatIsNeitherPowerBuildersOwnClassNorKnownIsACompileError) {
  const std::vector<std::string> known = {"w_base"};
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
    EXPECT_EQ(unknown.empty() ? "" : unknown + "@" + std::to_string(line) + ":" + std::to_string(column), c.unknown)
        << c.source;
  }
}

}  // namespace
