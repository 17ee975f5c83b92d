// tarnwick-probe's scripts and bootstrap as a build server runs them: a child
// process against a scratch copy of the stand-in's sample libraries, its
// output, its exit status and the JSON it writes read back.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "probe_fixture.h"

namespace {

// ---- A reader for the JSON the probe writes: strict, the whole text ----

struct Json {
  // The kind starts as NUL, so a fresh Json, a JSON null and a value that is not there all look
  // the same. Value relies on this: it accepts a null without touching the kind.
  enum Kind { NUL, BOOLEAN, NUMBER, STRING, ARRAY, OBJECT } kind = NUL;
  bool boolean = false;
  double number = 0;
  std::string text;  // UTF-8
  std::vector<Json> items;
  // Members stay in the order of the text, and a repeated key is kept twice; a lookup by key
  // returns the first of them.
  std::vector<std::pair<std::string, Json>> members;

  // A missing key yields a shared empty value instead of a failure, so a chain such as
  // json["commands"][1]["line"] can be read without checks. The price is that a missing field
  // reads as 0, false, empty text and NUL: where a test expects one of those, it needs Has or a
  // look at the kind to tell absent from present.
  const Json& operator[](const char* key) const {
    static const Json none;
    for (const auto& member : members)
      if (member.first == key) return member.second;
    return none;
  }
  // The index is an int on purpose of overload choice: a literal 0 matches int exactly, while with
  // size_t it would be ambiguous with the null pointer for the key version. An index that is
  // negative or past the end, or any index into something that is no array, gives the empty value.
  const Json& operator[](int i) const {
    static const Json none;
    return i >= 0 && static_cast<size_t>(i) < items.size() ? items[static_cast<size_t>(i)] : none;
  }
  // Tells a member that is absent from one whose value is null, 0 or false, which operator[]
  // cannot.
  bool Has(const char* key) const {
    for (const auto& member : members)
      if (member.first == key) return true;
    return false;
  }
};

// A recursive-descent reader in which the methods share one cursor, at, and move it past what they
// accept. A false result refuses the whole text: the cursor and the output may then be left
// halfway, and nothing backs up. The text is held by reference, so it must outlive the reader.
struct JsonReader {
  const std::string& s;
  size_t at;

  void Blanks() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\n' || s[at] == '\r' || s[at] == '\t')) ++at;
  }
  // On a mismatch the cursor stays where it was. Value depends on that when it tries one word or
  // punctuation mark after another at the same place.
  bool Literal(const char* word) {
    size_t n = strlen(word);
    // Near the end of the text compare takes just the bytes that are left, so a cut-off word such
    // as "tru" differs from "true" and is refused without reading past the end.
    if (s.compare(at, n, word) != 0) return false;
    at += n;
    return true;
  }
  // Reads exactly four hexadecimal digits of either case. For 00E9 the value goes 0, 0, 14, 14 *
  // 16 + 9 = 233. When it returns false, the value is not to be used and the cursor may already
  // have moved.
  bool Hex4(unsigned* value) {
    if (at + 4 > s.size()) return false;
    *value = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s[at++];
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                         : -1;
      if (digit < 0) return false;
      *value = *value * 16 + static_cast<unsigned>(digit);
    }
    return true;
  }
  // Appends one code point as one to four bytes. 0xE9 takes the two-byte branch: 0xC0 | 3 is 0xC3
  // and 0x80 | 0x29 is 0xA9, the pair the reader's own test expects. Surrogates must be joined or
  // refused before this, as it would encode them like other values.
  static void Utf8(unsigned c, std::string* out) {
    if (c < 0x80) {
      *out += static_cast<char>(c);
    } else if (c < 0x800) {
      *out += static_cast<char>(0xC0 | (c >> 6));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *out += static_cast<char>(0xE0 | (c >> 12));
      *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (c >> 18));
      *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // Reads a quoted string with the cursor on its opening quote and leaves it after the closing
  // one. The text is appended to what out already holds, so callers pass an empty string.
  bool String(std::string* out) {
    if (at >= s.size() || s[at] != '"') return false;
    for (++at; at < s.size();) {
      // The byte is taken as unsigned because with a signed char the bytes of UTF-8 from 0x80 up
      // would be negative and fall under the test for control characters.
      unsigned char c = static_cast<unsigned char>(s[at++]);
      if (c == '"') return true;
      if (c < 0x20) return false;  // a control character must be escaped
      if (c != '\\') {
        *out += static_cast<char>(c);
        // Bytes from 0x80 up come through here unchanged; whether they form valid UTF-8 is not
        // checked.
        continue;
      }
      if (at >= s.size()) return false;
      char e = s[at++];
      const char* plain = strchr("\"\\/bfnrt", e);
      if (e != 'u') {
        // The test of e is needed because strchr also finds the terminating zero of its list: a
        // backslash before a NUL byte would otherwise pass as an escape.
        if (!plain || !e) return false;
        *out += "\"\\/\b\f\n\r\t"[plain - "\"\\/bfnrt"];
        continue;
      }
      unsigned unit;
      if (!Hex4(&unit)) return false;
      // A code point above 0xFFFF is written as two escapes, a high half and a low half, and only
      // the pair gives the character.
      if (unit >= 0xD800 && unit < 0xDC00) {
        unsigned low;
        // The low half must follow at once and be an escape itself. The order of the tests
        // matters: Literal moves the cursor to the digits that Hex4 then reads, and low has a
        // value only after Hex4 succeeded.
        if (!Literal("\\u") || !Hex4(&low) || low < 0xDC00 || low >= 0xE000) return false;
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      } else if (unit >= 0xDC00 && unit < 0xE000) {
        // A low half that no high half came before.
        return false;
      }
      Utf8(unit, out);
    }
    // The text ended before the closing quote.
    return false;
  }
  // Reads one value of any kind and calls itself for members and items. It adds to v rather than
  // clearing it, so v must be fresh if its content is to be used; after a false result v may hold
  // part of the value.
  bool Value(Json* v) {
    Blanks();
    if (at >= s.size()) return false;
    char c = s[at];
    if (c == '{') {
      v->kind = Json::OBJECT;
      ++at;
      Blanks();
      // The empty object is settled before the loop, because inside the loop a member is required.
      // That is what refuses a trailing comma: in {"a": 1,} String meets the closing brace where a
      // quote has to be.
      if (at < s.size() && s[at] == '}') return ++at, true;
      for (;;) {
        Blanks();
        std::pair<std::string, Json> member;
        if (!String(&member.first)) return false;
        Blanks();
        // The cursor is past the colon when Value starts, and Value skips the blanks before the
        // member's value itself.
        if (!Literal(":") || !Value(&member.second)) return false;
        v->members.push_back(member);
        Blanks();
        if (Literal("}")) return true;
        if (!Literal(",")) return false;
      }
    }
    if (c == '[') {
      v->kind = Json::ARRAY;
      ++at;
      Blanks();
      if (at < s.size() && s[at] == ']') return ++at, true;
      // As with objects, an item must follow each comma. In "[1 2]" the first item ends at the
      // blank, and the 2 is neither a closing bracket nor a comma, so the array is refused.
      for (;;) {
        Json item;
        if (!Value(&item)) return false;
        v->items.push_back(item);
        Blanks();
        if (Literal("]")) return true;
        if (!Literal(",")) return false;
      }
    }
    // The comma sets the kind first and then returns String's verdict, so the kind is STRING even
    // if the string turns out to be broken.
    if (c == '"') return v->kind = Json::STRING, String(&v->text);
    if (Literal("true")) return v->kind = Json::BOOLEAN, v->boolean = true, true;
    // The boolean is left alone, as it is false in a fresh Json.
    if (Literal("false")) return v->kind = Json::BOOLEAN, true;
    if (Literal("null")) return true;
    // What is none of the above has to be a number. Unknown words end here too, refused because
    // they do not start with a digit or a minus and a digit.
    size_t start = at;
    if (at < s.size() && s[at] == '-') ++at;
    if (at >= s.size() || s[at] < '0' || s[at] > '9') return false;
    // JSON allows a leading zero only when it is the whole integer part: 0 and 0.5 pass, 01 does
    // not.
    if (s[at] == '0' && at + 1 < s.size() && s[at + 1] >= '0' && s[at + 1] <= '9') return false;
    while (at < s.size() && ((s[at] >= '0' && s[at] <= '9') || strchr(".eE+-", s[at]))) ++at;
    v->kind = Json::NUMBER;
    // atof needs a string that ends with the number, hence the copy of just these characters.
    v->number = atof(s.substr(start, at - start).c_str());
    return true;
  }
};

// The whole text as one JSON value; false for anything else.
bool ReadJson(const std::string& text, Json* value) {
  // The members are filled in the order they are declared: the text, then the cursor at its start.
  JsonReader reader = {text, 0};
  if (!reader.Value(value)) return false;
  reader.Blanks();
  // Blanks may follow the value, but other text may not, which is how "[1] x" is refused although
  // its array is complete.
  return reader.at == text.size();
}

// The later tests trust this reader with the probe's JSON, so it is itself tested first, with
// texts that it must refuse as well as one it must read.
TEST(JsonReaderTest, ReadsWhatJsonIsAndRefusesWhatItIsNot) {
  Json v;
  ASSERT_TRUE(ReadJson("{\"a\": [1, -2.5, true, null, \"x\\u00E9\\t\\\"\"], \"b\": {}}", &v));
  // -2.5 has an exact binary form, so comparing with equality is sound here.
  EXPECT_EQ(v["a"][1].number, -2.5);
  EXPECT_EQ(v["a"][4].text, "x\xC3\xA9\t\"");
  // In order: a trailing comma, a missing comma, a raw tab in a string, a missing colon, a leading
  // zero, text after the value and a high surrogate alone. Reusing v is harmless, since only the
  // result of ReadJson is looked at.
  for (const char* bad : {"{\"a\": 1,}", "[1 2]", "\"tab\there\"", "{\"a\" 1}", "01", "[1] x", "\"\\ud800\""})
    EXPECT_FALSE(ReadJson(bad, &v)) << bad;
}

// ---- Scripts ----

class ScriptTest : public ProbeTest {
 public:
  // Counts the places where what begins. The search goes on one character after each hit, so
  // overlapping occurrences count separately.
  size_t Count(const std::string& text, const std::string& what) const {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  Json JsonFile(const char* name) const {
    Json value;
    std::string text = ReadBack(name);
    for (unsigned char c : text) EXPECT_TRUE(c < 0x80) << "the file is plain ASCII";
    EXPECT_TRUE(ReadJson(text, &value)) << text;
    return value;
  }
};

// The source begins with its type and has no header or comment line. The export in the next test
// must therefore show those two lines as something added in front of this text.
const char kTwice[] =
    "global type f_twice from function_object\r\nend type\r\n"
    "global function long f_twice (long al_value);return al_value * 2\r\nend function\r\n";

// One long script takes the commands through one session, where later lines need the results of
// earlier ones: f_twice is imported, then copied to the fresh library, moved on to base.pbl and
// deleted there, and what export-all writes is what import-all reads.
TEST_F(ScriptTest, EveryCommandRunsInOneSessionWrittenAsOnTheCommandLine) {
  Write("f_twice.srf", kTwice);
  // Created by a run of its own, because the script names copy.pbl in its library list before any
  // of its commands could create it.
  ASSERT_EQ(Probe({"create-lib", "copy.pbl"}).exitCode, 0u);
  // Set in the test's own process, from which the child inherits it; $(PROBE_TEST_USER) in the
  // script finds it there, as the script does not set that name.
  _putenv("PROBE_TEST_USER=bob");
  // Some lines test the script language itself: $(nothing) expands to an empty line, which is no
  // command, 100$$ stands for 100$, a doubled quote inside quotes is one quote, and a line may
  // begin with blanks and options.
  Write("all.txt",
        "# every command of the probe, in one session\r\n"
        "set lib = demo.pbl\r\n"
        "set fresh = \"fresh lib.pbl\"\r\n"
        "set nothing =\r\n"
        "$(nothing)\r\n"
        "set libs $(lib);base.pbl;work.pbl;copy.pbl\r\n"
        "set app $(lib):demo\r\n"
        "\r\n"
        "echo building $(lib) for $(PROBE_TEST_USER), 100$$\r\n"
        "directory $(lib)\r\n"
        "comment base.pbl\r\n"
        "create-lib $(fresh) \"Made by a script\"\r\n"
        "set-comment $(fresh) \"New \"\"comment\"\"\"\r\n"
        "import $(lib) f_twice Function f_twice.srf Doubles\r\n"
        "regenerate $(lib) f_twice Function\r\n"
        "info $(lib) f_twice Function\r\n"
        "--size 4096 export $(lib) f_twice Function back.srf\r\n"
        "hierarchy $(lib) w_main Window\r\n"
        "references $(lib) w_main Window\r\n"
        "copy $(lib) $(fresh) f_twice Function\r\n"
        "move $(fresh) base.pbl f_twice Function\r\n"
        "delete base.pbl f_twice Function\r\n"
        "  --flag 1 checkout $(lib) work.pbl m_main Menu $(PROBE_TEST_USER)\r\n"
        "--visible checkouts $(lib)\r\n"
        "--flag 1 checkin $(lib) work.pbl m_main Menu $(PROBE_TEST_USER)\r\n"
        "export-all $(lib) out --types Window,Menu\r\n"
        "import-all out copy.pbl --comment \"from out\"\r\n"
        "build-pbd base.pbl\r\n"
        "build-exe demo.exe --flags 0,1,0,0\r\n"
        "delete-lib $(fresh)\r\n");
  ProbeRun run = Probe({"run", "all.txt"});
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  // A single opening and closing shows that the commands share a session instead of each bringing
  // its own.
  EXPECT_EQ(Count(run.output, "ORCA_SessionOpen()"), 1u) << run.output;
  EXPECT_EQ(Count(run.output, "ORCA_SessionClose()"), 1u);
  EXPECT_NE(run.output.find("ORCA_SessionSetLibraryList({\"demo.pbl\", \"base.pbl\", \"work.pbl\", \"copy.pbl\"}, 4)"
                            " = 0, lastResult 0\n"),
            std::string::npos);
  EXPECT_NE(run.output.find("\nbuilding demo.pbl for bob, 100$\n"), std::string::npos) << run.output;
  // A text that stops after the equals sign leaves the returned value open. Each text is searched
  // in the whole output, so the list does not check the order of the calls. The counts hang
  // together: export-all takes the 2 windows and menus of demo.pbl and skips 4 other entries, and
  // import-all then finds 2 entries.
  const char* const calls[] = {
      "ORCA_LibraryDirectory(\"demo.pbl\", Space(255), 255) = ",
      "ORCA_LibraryCommentRetrieve(\"base.pbl\", Space(255), 255) = 0",
      "ORCA_LibraryCreate(\"fresh lib.pbl\", \"Made by a script\") = 0",
      "ORCA_LibraryCommentModify(\"fresh lib.pbl\", \"New \"\"comment\"\"\") = 0",
      "ORCA_CompileEntryImport(\"demo.pbl\", \"f_twice\", \"Function\", \"Doubles\", <",
      "ORCA_CompileEntryRegenerate(\"demo.pbl\", \"f_twice\", \"Function\") = 0",
      "ORCA_LibraryEntryInformation(\"demo.pbl\", \"f_twice\", \"Function\", information) = 0",
      "ORCA_LibraryEntryExport(\"demo.pbl\", \"f_twice\", \"Function\", Space(4096), 4096) = 0",
      "ORCA_ObjectQueryHierarchy(\"demo.pbl\", \"w_main\", \"Window\") = ",
      "ORCA_ObjectQueryReference(\"demo.pbl\", \"w_main\", \"Window\") = ",
      "ORCA_LibraryEntryCopy(\"demo.pbl\", \"fresh lib.pbl\", \"f_twice\", \"Function\") = 0",
      "ORCA_LibraryEntryMove(\"fresh lib.pbl\", \"base.pbl\", \"f_twice\", \"Function\") = 0",
      "ORCA_LibraryEntryDelete(\"base.pbl\", \"f_twice\", \"Function\") = 0",
      "ORCA_CheckOutEntry(\"demo.pbl\", \"work.pbl\", \"m_main\", \"Menu\", \"bob\", 1) = 0",
      "ORCA_ListCheckOutEntries(\"demo.pbl\") = ",
      "ORCA_CheckInEntry(\"demo.pbl\", \"work.pbl\", \"m_main\", \"Menu\", \"bob\", 1) = 0",
      "\nexported 2, skipped 4, failed 0\n",
      "ORCA_CompileEntryImportList(2 entries into \"copy.pbl\") = 0",
      "ORCA_DynamicLibraryCreate(\"base.pbl\", null, 0) = 0",
      "ORCA_ExecutableCreate(\"demo.exe\", null, null, {0, 1, 0, 0}, 4, 0) = 0",
      "ORCA_LibraryDelete(\"fresh lib.pbl\") = 0",
  };
  for (const char* call : calls) EXPECT_NE(run.output.find(call), std::string::npos) << call << "\n" << run.output;
  // In the visible form an arrow stands between the columns, and the line end is printed as the
  // characters \r\n, followed by a real line feed.
  EXPECT_NE(run.output.find("m_main\xE2\x86\x92"
                            "work.pbl\xE2\x86\x92"
                            "bob\xE2\x86\x92"
                            "Destination\\r\\n\n"),
            std::string::npos)
      << "--visible applies to its line";
  // The comment "Doubles" was given to import on the command line, so finding it here shows that
  // it was stored with the entry and came back with the export.
  EXPECT_EQ(ReadBack("back.srf"), "$PBExportHeader$f_twice.srf\r\n$PBExportComments$Doubles\r\n" + std::string(kTwice));
  // rfind with position 0 can match only at the start, which makes it a test for a prefix; the
  // other tests use it the same way.
  EXPECT_EQ(ReadBack("demo.exe").rfind("ORCA stand-in executable\r\n", 0), 0u);
  // The script created this library and deleted it in its last line, so the file must be gone.
  EXPECT_EQ(GetFileAttributesA(Path("fresh lib.pbl").c_str()), INVALID_FILE_ATTRIBUTES);
  // The 23 are the two lines set libs and set app, which make calls of their own, and the 21
  // commands from directory to delete-lib. Neither echo nor the setting of a variable counts.
  EXPECT_NE(run.output.find("\nscript all.txt: 23 of 23 commands run, 23 succeeded, 0 failed\n"), std::string::npos)
      << run.output;
}

TEST_F(ScriptTest, AFailingLineStopsTheScriptWithItsNumberTheCommandAndOrcasText) {
  Write("stop.txt",
        "directory demo.pbl\n"
        "# the next line fails\n"
        "directory nosuch.pbl\n"
        "echo after the failure\n"
        "comment demo.pbl\n");
  ProbeRun stopped = Probe({"run", "stop.txt"});
  EXPECT_EQ(stopped.exitCode, 1u) << stopped.output;
  EXPECT_NE(stopped.output.find("\nstop.txt:3: FAILED: directory nosuch.pbl: lastResult "), std::string::npos)
      << stopped.output;
  // The session is closed although the script stopped. Of the 3 commands, echo not being one, the
  // two directory lines were run and comment was not.
  EXPECT_NE(stopped.output.find(": Library nosuch.pbl does not exist.\nORCA_SessionClose() = 1, lastResult 0\n"
                                "script stop.txt: 2 of 3 commands run, 1 succeeded, 1 failed\n"),
            std::string::npos)
      << stopped.output;
  EXPECT_EQ(stopped.output.find("after the failure"), std::string::npos);

  // The same script again, now with --keep-going: the lines after the failure run, yet the exit
  // status is still 1.
  ProbeRun going = Probe({"--keep-going", "--json", "stop.json", "run", "stop.txt"});
  EXPECT_EQ(going.exitCode, 1u) << going.output;
  EXPECT_NE(going.output.find("\nafter the failure\n"), std::string::npos) << going.output;
  EXPECT_NE(going.output.find("ORCA_LibraryCommentRetrieve(\"demo.pbl\""), std::string::npos);
  EXPECT_NE(going.output.find("script stop.txt: 3 of 3 commands run, 2 succeeded, 1 failed\n"), std::string::npos);

  Json json = JsonFile("stop.json");
  EXPECT_EQ(json["script"].text, "stop.txt");
  EXPECT_EQ(json["exitCode"].number, 1);
  EXPECT_FALSE(json["ok"].boolean);
  ASSERT_EQ(json["commands"].items.size(), 3u);
  const Json& failed = json["commands"][1];
  EXPECT_EQ(failed["line"].number, 3);
  EXPECT_EQ(failed["command"].text, "directory nosuch.pbl");
  EXPECT_FALSE(failed["ok"].boolean);
  // A negative lastResult marks the failure. A missing field would read as 0 and so would not
  // pass.
  EXPECT_LT(failed["lastResult"].number, 0);
  EXPECT_EQ(failed["orcaText"].text, "Library nosuch.pbl does not exist.");
  EXPECT_EQ(failed["calls"][0]["call"].text, "ORCA_LibraryDirectory(\"nosuch.pbl\", Space(255), 255)");
  EXPECT_TRUE(json["commands"][0]["ok"].boolean);
  EXPECT_EQ(json["commands"][2]["lastResult"].number, 0);
  // The calls that open and set up the session are listed apart from those of the commands.
  EXPECT_EQ(json["session"][0]["call"].text, "ORCA_SessionOpen()");
}

// Every failure carries its reason, on its line and in the JSON, also where
// no ORCA call failed; every command has its start time and duration.
TEST_F(ScriptTest, EveryFailureCarriesItsReasonAndEveryCommandItsTimes) {
  Write("why.txt",
        "set libs demo.pbl;base.pbl\n"
        "set app demo.pbl:demo\n"
        "import demo.pbl f_gone Function missing.srf\n"
        "import-all empty demo.pbl\n"
        "directory demo.pbl\n");
  // The folder exists and is empty, so that import-all fails for want of source files and not for
  // want of the folder.
  ASSERT_TRUE(CreateDirectoryA(Path("empty").c_str(), nullptr));
  ProbeRun run = Probe({"--keep-going", "--json", "why.json", "run", "why.txt"});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  EXPECT_NE(run.output.find("why.txt:3: FAILED: import demo.pbl f_gone Function missing.srf: FAILED missing.srf: "
                            "cannot open it: "),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("why.txt:4: FAILED: import-all empty demo.pbl: FAILED: no source files in empty\n"),
            std::string::npos)
      << run.output;
  Json json = JsonFile("why.json");
  ASSERT_EQ(json["commands"].items.size(), 5u) << ReadBack("why.json");
  for (const Json& command : json["commands"].items) {
    // Ten characters of date, the T, eight of time, the dot, three of milliseconds and the Z make
    // 24.
    EXPECT_EQ(command["started"].text.size(), 24u) << command["started"].text;  // 2024-03-11T10:02:15.123Z
    EXPECT_EQ(command["started"].text.back(), 'Z') << command["started"].text;
    // The kind is checked first because a missing field would read as 0 and pass both of the
    // limits below.
    EXPECT_EQ(command["seconds"].kind, Json::NUMBER);
    EXPECT_GE(command["seconds"].number, 0);
    EXPECT_LT(command["seconds"].number, 60);
    // A command that went well has no reason to give, so its problem is null; a failed one must
    // have some text there, whatever it says.
    if (command["ok"].boolean) {
      EXPECT_EQ(command["problem"].kind, Json::NUL) << command["command"].text;
    } else {
      EXPECT_FALSE(command["problem"].text.empty()) << command["command"].text;
    }
  }
  EXPECT_NE(json["commands"][2]["problem"].text.find("cannot open it"), std::string::npos);
}

// The script is checked as a whole before it runs. The cases stand together in one file, so the
// test also shows that the check goes on after the first mistake and reports each with its own
// line number.
TEST_F(ScriptTest, EveryMistakeOfAScriptIsReportedBeforeTheSessionOpens) {
  struct Case {
    const char* line;
    const char* problem;
  };
  // Some cases depend on the line the script starts with: with two libraries in the list, a single
  // flag is one too few, and import fails its check because a list is set but no application.
  const Case cases[] = {
      {"frobnicate demo.pbl", "unknown command frobnicate"},
      {"export demo.pbl w_main", "export takes 3 to 4 arguments"},
      {"directory $(PROBE_TEST_NEVER_SET)", "$(PROBE_TEST_NEVER_SET) is not set"},
      {"echo $(unclosed", "$( without its )"},
      {"comment \"demo.pbl", "a quote is not closed"},
      {"--libs demo.pbl directory demo.pbl",
       "in a script, set libs and set app set the library list and the application"},
      {"--quiet directory demo.pbl", "--help, --quiet, --json and --keep-going belong on the command line of run"},
      {"--size 0 export demo.pbl w_main Window", "--size takes a number of bytes from 1 to 67108864"},
      {"set libs", "set takes libs A.pbl;B.pbl, app LIB:NAME or NAME = VALUE"},
      {"set app demo.pbl", "set app takes LIBRARY:NAME"},
      {"build-exe x.exe --flags 0", "--flags needs one flag per library of the list"},
      {"run other.txt", "a script cannot run another script"},
      {"bootstrap src --libs a.pbl", "bootstrap needs --app LIB:NAME and --libs A.pbl;B.pbl"},
      {"import demo.pbl w_x Window w_x.srw",
       "import needs the library list and the current application (--libs and --app; in a script, set libs and set "
       "app), as ORCA compiles only with both"},
  };
  // Two correct lines come first. The second would leave made.pbl behind if the probe ran good
  // lines before finding the bad ones, which is what the check for that file rules out.
  std::string script = "set libs demo.pbl;base.pbl\ncreate-lib made.pbl\n";
  for (const Case& c : cases) script += std::string(c.line) + "\n";
  Write("bad.txt", script);
  ProbeRun run = Probe({"--json", "bad.json", "run", "bad.txt"});
  // Status 2 stands for a script or command line that was not accepted, unlike 1, which the other
  // tests expect from a command that ran and failed.
  EXPECT_EQ(run.exitCode, 2u) << run.output;
  int line = 3;
  for (const Case& c : cases) {
    std::string expected = "tarnwick-probe: bad.txt:" + std::to_string(line++) + ": " + c.problem + "\n";
    EXPECT_NE(run.output.find(expected), std::string::npos) << expected << run.output;
  }
  EXPECT_NE(run.output.find("tarnwick-probe: bad.txt was not run\n"), std::string::npos);
  EXPECT_EQ(run.output.find("ORCA_"), std::string::npos) << "no call was made";
  EXPECT_EQ(GetFileAttributesA(Path("made.pbl").c_str()), INVALID_FILE_ATTRIBUTES);
  Json json = JsonFile("bad.json");
  EXPECT_EQ(json["exitCode"].number, 2);
  // As many problems as cases: no line is reported twice, and the two correct lines are not
  // reported at all.
  EXPECT_EQ(json["problems"].items.size(), sizeof(cases) / sizeof(cases[0]));
  EXPECT_EQ(json["problems"][0].text, "bad.txt:3: unknown command frobnicate");
  EXPECT_TRUE(json["commands"].items.empty());

  EXPECT_EQ(Probe({"run", "missing.txt"}).exitCode, 2u);
  EXPECT_EQ(Probe({"--size", "5", "run", "bad.txt"}).exitCode, 2u) << "run takes no command options";
}

TEST_F(ScriptTest, ASecondLibraryListOrApplicationEndsTheSessionAndOpensANewOne) {
  Write("twice.txt",
        "set libs demo.pbl;base.pbl\n"
        "set app demo.pbl:demo\n"
        "set app demo.pbl:demo\n"
        "build-exe one.exe\n"
        "set libs demo.pbl;base.pbl;work.pbl\n"
        "directory work.pbl\n");
  ProbeRun run = Probe({"run", "twice.txt"});
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  // One expectation covers the whole sequence, so the order is tested as well: the old session
  // closes before the new one opens, and the library list is set again before the application,
  // without the script repeating it.
  EXPECT_NE(run.output.find("ORCA_SessionSetCurrentAppl(\"demo.pbl\", \"demo\") = 0, lastResult 0\n"
                            "line 3: the application is set a second time: the session is closed and a new one "
                            "opened\n"
                            "ORCA_SessionClose() = 1, lastResult 0\n"
                            "ORCA_SessionOpen() = 0x5E55104E, lastResult 0\n"
                            "ORCA_SessionSetLibraryList({\"demo.pbl\", \"base.pbl\"}, 2) = 0, lastResult 0\n"
                            "ORCA_SessionSetCurrentAppl(\"demo.pbl\", \"demo\") = 0, lastResult 0\n"),
            std::string::npos)
      << run.output;
  // Without --flags the probe passes a zero for each library of the list, here two.
  EXPECT_NE(run.output.find("ORCA_ExecutableCreate(\"one.exe\", null, null, {0, 0}, 2, 0) = 0"), std::string::npos);
  // A new library list does not take the application along, and the message says so.
  EXPECT_NE(run.output.find("line 5: the library list is set a second time: the session is closed and a new one "
                            "opened; it has no current application until set app\n"),
            std::string::npos);
  EXPECT_EQ(Count(run.output, "ORCA_SessionOpen()"), 3u);
}

TEST_F(ScriptTest, QuietPrintsOnlyFailuresEchoLinesAndSummaries) {
  Write("quiet.txt",
        "echo nightly\n"
        "directory demo.pbl\n"
        "export-all demo.pbl out\n"
        "info demo.pbl w_none Window\n");
  // Both options are needed: the failing info is the last line, and --quiet must hide the calls
  // that went well but still print the one that failed.
  ProbeRun run = Probe({"--quiet", "--keep-going", "run", "quiet.txt"});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  EXPECT_EQ(run.output.find("ORCA_LibraryDirectory"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("text received"), std::string::npos) << run.output;
  size_t at = run.output.find("nightly\n");
  ASSERT_NE(at, std::string::npos) << run.output;
  // The checks that follow look only at what was printed from the echo line on.
  std::string printed = run.output.substr(at);
  // export-all's progress goes to standard error and may come between.
  for (const std::string& line : {std::string("nightly"), std::string("exported 5, skipped 0, failed 0"),
                                  std::string("ORCA_LibraryEntryInformation(\"demo.pbl\", \"w_none\"")})
    EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
  EXPECT_NE(run.output.find("quiet.txt:4: FAILED: info demo.pbl w_none Window: lastResult "), std::string::npos);
  EXPECT_NE(run.output.find("script quiet.txt: 3 of 3 commands run, 2 succeeded, 1 failed\n"), std::string::npos);
}

// A word with quotes, a tab, a backslash before a quote and one at its end is
// shown, in the call and in the JSON's command, so that it reads back as it is.
TEST_F(ScriptTest, AWordWithQuotesIsShownSoThatItReadsBack) {
  // Holds the characters that are hard to quote: quotes around a word, a tab, a backslash right
  // before a quote and a backslash as the last character.
  const std::string word = "Cafe \"q\"\ttab a\\\"b end\\";
  // A quote inside the word is doubled, and so is a backslash that stands before a quote or at the
  // end. Thus a\"b is shown as a\\""b, and the last backslash as two, so that it does not take the
  // closing quote with it.
  const std::string shown = "\"Cafe \"\"q\"\"\ttab a\\\\\"\"b end\\\\\"";
  // RunProbe puts a word with a quote between quotes as it is.
  ProbeRun run = Probe({"--json", "out.json", "set-comment", "demo.pbl", shown.substr(1, shown.size() - 2)});
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_NE(run.output.find("ORCA_LibraryCommentModify(\"demo.pbl\", " + shown + ") = 0"), std::string::npos)
      << run.output;
  // The comment is read back from the library by a second run, which shows that the word itself
  // was stored and not its quoted form.
  EXPECT_NE(Probe({"comment", "demo.pbl"}).output.find("\n  comment: " + word + "\n"), std::string::npos);
  std::string command = JsonFile("out.json")["commands"][0]["command"].text;
  EXPECT_EQ(command, "--json out.json set-comment demo.pbl " + shown);

  // The JSON's command, typed into a script, sets the same comment again.
  ASSERT_EQ(Probe({"set-comment", "demo.pbl", "other"}).exitCode, 0u);
  // The leading options are cut off because --json belongs on the command line of run and a script
  // line may not carry it.
  Write("again.txt", command.substr(strlen("--json out.json ")) + "\r\n");
  run = Probe({"run", "again.txt"});
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_NE(run.output.find("ORCA_LibraryCommentModify(\"demo.pbl\", " + shown + ") = 0"), std::string::npos)
      << run.output;
  // The comment was "other" just before the script ran, so finding the word again proves that the
  // script's line set it.
  EXPECT_NE(Probe({"comment", "demo.pbl"}).output.find("\n  comment: " + word + "\n"), std::string::npos);
}

// ORCA names a script in a context line before that script's errors; the
// second script's line, after the first one's errors, still belongs to the
// entry that "Object:" named: the messages' entries and the count of failed
// entries are the entries', never a script's.
TEST_F(ScriptTest, TheMessagesOfAnEntryWithTwoFailingScriptsStayWithTheEntry) {
  ASSERT_TRUE(CreateDirectoryA(Path("sources").c_str(), nullptr));
  Write("sources\\w_two.srw",
        "global type w_two from window\r\nend type\r\nevent open;f_aa()\r\nend event\r\n"
        "event clicked;f_bb()\r\nend event\r\n");
  // A second entry that fails, through its call of f_third. With it the count of failed entries,
  // 2, differs from the count of messages, 3.
  Write("sources\\f_half.srf",
        "global type f_half from function_object\r\nend type\r\n"
        "global function long f_half (long al_value);return f_third(al_value)\r\nend function\r\n");
  ASSERT_EQ(Probe({"create-lib", "new.pbl"}).exitCode, 0u);
  ProbeRun run = Probe({"--libs", "new.pbl;demo.pbl;base.pbl", "--app", "demo.pbl:demo", "--json", "two.json",
                        "import-all", "sources", "new.pbl"});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  EXPECT_NE(run.output.find("messages for w_two:\n"
                            "  0\t\tObject: w_two\t0\t0\n"
                            "  0\t\topen\t0\t0\n"
                            "  4\tS0101\tUndefined function f_aa.\t12\t3\n"
                            "    at w_two.srw line 3, column 12\n"
                            "  0\t\tclicked\t0\t0\n"
                            "  4\tS0101\tUndefined function f_bb.\t15\t5\n"
                            "    at w_two.srw line 5, column 15\n"),
            std::string::npos)
      << run.output;
  // The name of the second event must not be taken for the name of an entry, which would give its
  // message a group of its own.
  EXPECT_EQ(run.output.find("messages for clicked"), std::string::npos) << run.output;

  Json json = JsonFile("two.json");
  EXPECT_EQ(json["failed"].number, 2);
  EXPECT_EQ(json["commands"][0]["failed"].number, 2);
  std::vector<std::string> entries;
  // Gathered into a list so that one comparison checks the number, the order and the owners of the
  // messages.
  for (const Json& message : json["commands"][0]["messages"].items) entries.push_back(message["entry"].text);
  // ORCA's context lines are each message's context, not messages.
  std::vector<std::string> contexts;
  for (const Json& message : json["commands"][0]["messages"].items) contexts.push_back(message["context"].text);
  EXPECT_EQ(entries, (std::vector<std::string>{"f_half", "w_two", "w_two"})) << ReadBack("two.json");
  EXPECT_EQ(contexts, (std::vector<std::string>{"f_half", "open", "clicked"})) << ReadBack("two.json");
  EXPECT_EQ(json["commands"][0]["messages"][2]["file"].text, "w_two.srw");
  EXPECT_EQ(json["commands"][0]["messages"][2]["fileLine"].number, 5);
}

// ---- Bootstrap ----

class BootstrapTest : public ScriptTest {
 public:
  // Writes a source below the scratch folder and first creates the folders on the way. For
  // src\core.pbl.src\f_log.srf these are src and then src\core.pbl.src. The search for a backslash
  // starts behind the scratch folder's own path. CreateDirectoryA fails for a folder that is
  // already there, which is ignored, so many sources can share one.
  void Source(const std::string& name, const std::string& text) {
    std::string path = Path(name.c_str());
    for (size_t slash = path.find('\\', folder.size() + 1); slash != std::string::npos;
         slash = path.find('\\', slash + 1))
      CreateDirectoryA(path.substr(0, slash).c_str(), nullptr);
    Write(name.c_str(), text);
  }

  // The entries of a library's directory as "type name" lines, in its order.
  std::string Entries(const char* library) {
    ProbeRun listing = Probe({"directory", library});
    std::string entries;
    // The text begins on the line after the one that announces it.
    size_t at = listing.output.find("text received, ");
    if (at == std::string::npos) return entries;
    for (const std::string& line : Lines(listing.output.substr(listing.output.find('\n', at) + 1))) {
      size_t name = line.find('\t');
      entries += line.substr(0, line.find('\t', name + 1)) + "\n";
    }
    return entries;
  }

  // Splits at CR LF only. What follows the last CR LF is dropped, and with it the probe's own
  // closing lines, which end in a bare line feed and are no part of the received text.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(text.substr(at, end - at));
    return lines;
  }
};

// Three libraries whose sources are named and listed so that every
// descendant comes before its ancestor, and a file that is no source.
void WriteThreeLibraries(BootstrapTest* test) {
  // The application calls a function of another library: alone in the first
  // session it cannot compile, and a regenerate pass mends it.
  test->Source("src\\app.pbl.src\\app.sra",
               "global type app from application\r\nend type\r\n\r\nevent open;f_log(\"start\")\r\nopen(w_a_main)\r\n"
               "end event\r\n");
  // The chain of ancestors runs against both orders: w_a_main in app.pbl inherits from w_b_sheet
  // in ui.pbl, and that from w_c_frame in core.pbl. Importing by name or by the order of the
  // libraries would take each descendant first.
  test->Source("src\\app.pbl.src\\w_a_main.srw",
               "global type w_a_main from w_b_sheet\r\nend type\r\nevent open;f_log(\"opened\")\r\nend event\r\n");
  test->Source("src\\ui.pbl.src\\w_b_sheet.srw", "global type w_b_sheet from w_c_frame\r\nend type\r\n");
  test->Source("src\\ui.pbl.src\\m_b_menu.srm", "global type m_b_menu from menu\r\nend type\r\n");
  // The one source here with the two export lines at its top, which the bootstrap must take off;
  // the second becomes the entry's comment.
  test->Source("src\\core.pbl.src\\w_c_frame.srw",
               "$PBExportHeader$w_c_frame.srw\r\n$PBExportComments$The frame\r\n"
               "global type w_c_frame from window\r\nend type\r\n");
  test->Source("src\\core.pbl.src\\f_log.srf",
               "global type f_log from function_object\r\nend type\r\n"
               "global function integer f_log (string as_text);return 1\r\nend function\r\n");
  test->Source("src\\core.pbl.src\\notes.txt", "not a source\r\n");
}

TEST_F(BootstrapTest, TheNightlyBuildRebuildsThreeLibrariesAncestorsFirstAndBuildsThem) {
  WriteThreeLibraries(this);
  // Of the three libraries only app.pbl exists beforehand, so one run covers both ways: this one
  // has to be backed up, the other two have to be created.
  ASSERT_EQ(Probe({"create-lib", "app.pbl", "The old one"}).exitCode, 0u);
  std::string old = ReadBack("app.pbl");
  Write("nightly.txt",
        "set sources = src\n"
        "bootstrap $(sources) --app app.pbl:app --libs \"app.pbl;ui.pbl;core.pbl\"\n"
        "build-pbd ui.pbl\n"
        "build-pbd core.pbl\n"
        "build-exe app.exe --flags 0,1,1\n");
  ProbeRun run = Probe({"--json", "nightly.json", "run", "nightly.txt"});
  EXPECT_EQ(run.exitCode, 0u) << run.output;

  EXPECT_NE(run.output.find("backup of app.pbl: app.pbl.bak\n"), std::string::npos) << run.output;
  EXPECT_EQ(ReadBack("app.pbl.bak"), old);
  EXPECT_NE(run.output.find("skipped src\\core.pbl.src\\notes.txt: not a source file\n"), std::string::npos);
  // The first session: the missing libraries, the application alone, no application set.
  EXPECT_NE(run.output.find("ORCA_LibraryCreate(\"ui.pbl\", \"\") = 0, lastResult 0\n"
                            "ORCA_LibraryCreate(\"core.pbl\", \"\") = 0, lastResult 0\n"
                            "ORCA_SessionSetLibraryList({\"app.pbl\"}, 1) = 0, lastResult 0\n"
                            "ORCA_SessionSetCurrentAppl(\"\", \"\") = 0, lastResult 0\n"
                            "bootstrap: importing the application object app\n"
                            "ORCA_CompileEntryImport(\"app.pbl\", \"app\", \"Application\", \"\", <100 bytes of "
                            "src\\app.pbl.src\\app.sra>, 100) = "),
            std::string::npos)
      << run.output;
  // The second: the whole list, the application, one list with ancestors first.
  EXPECT_NE(run.output.find("ORCA_SessionSetLibraryList({\"app.pbl\", \"ui.pbl\", \"core.pbl\"}, 3) = 0, lastResult 0\n"
                            "ORCA_SessionSetCurrentAppl(\"app.pbl\", \"app\") = 0, lastResult 0\n"
                            "bootstrap: importing 5 entries in one call\n"
                            "ORCA_CompileEntryImportList(5 entries: f_log, m_b_menu, w_c_frame, w_b_sheet, "
                            "w_a_main) = 0, lastResult 0\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\tS0101\tUndefined function f_log.\t12\t4\n    at src\\app.pbl.src\\app.sra line 4, "
                            "column 12\n"),
            std::string::npos)
      << run.output;
  // With the whole list set and f_log imported, regenerating is enough to mend the application,
  // and no other entry needs it.
  EXPECT_NE(run.output.find("regenerate pass 1: 1 entry\n"
                            "regenerate pass 1: entry 1 of 1: app (Application)\n"
                            "ORCA_CompileEntryRegenerate(\"app.pbl\", \"app\", \"Application\") = 0, lastResult 0\n"),
            std::string::npos)
      << run.output;
  // Six entries: the application from the first session and the five of the import list.
  EXPECT_NE(run.output.find("\nbootstrap: imported 6 entries into 3 libraries, regenerated 1 in 1 pass, 0 failed\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("ORCA_ExecutableCreate(\"app.exe\", null, null, {0, 1, 1}, 3, 0) = 0, lastResult 0\n"),
            std::string::npos);
  EXPECT_EQ(Count(run.output, "ORCA_SessionOpen()"), 2u) << "the bootstrap's two, the second kept for the builds";
  EXPECT_EQ(run.output.find("the session is closed"), std::string::npos);

  EXPECT_EQ(Entries("app.pbl"), "Application\tapp\nWindow\tw_a_main\n");
  EXPECT_EQ(Entries("ui.pbl"), "Menu\tm_b_menu\nWindow\tw_b_sheet\n");
  EXPECT_EQ(Entries("core.pbl"), "Function\tf_log\nWindow\tw_c_frame\n");
  ProbeRun frame = Probe({"export", "core.pbl", "w_c_frame", "Window"});
  EXPECT_NE(frame.output.find("bytes:\nglobal type w_c_frame from window\r\n"), std::string::npos)
      << "ORCA never sees the header lines: " << frame.output;
  EXPECT_NE(Probe({"directory", "core.pbl"}).output.find("\tThe frame\r\n"), std::string::npos)
      << "the comment line is the entry's comment";
  EXPECT_EQ(ReadBack("app.exe").rfind("ORCA stand-in executable\r\n", 0), 0u);

  Json json = JsonFile("nightly.json");
  EXPECT_EQ(json["exitCode"].number, 0);
  EXPECT_EQ(json["imported"].number, 6);
  EXPECT_EQ(json["regenerated"].number, 1);
  EXPECT_EQ(json["failed"].number, 0);
  // The line that sets the variable is no command, which leaves the bootstrap and the three
  // builds. In the bootstrap's command text the variable is already replaced by its value.
  ASSERT_EQ(json["commands"].items.size(), 4u);
  for (const Json& command : json["commands"].items) EXPECT_TRUE(command["ok"].boolean) << command["command"].text;
  EXPECT_EQ(json["commands"][0]["command"].text, "bootstrap src --app app.pbl:app --libs \"app.pbl;ui.pbl;core.pbl\"");
  EXPECT_EQ(json["commands"][0]["imported"].number, 6);
  // Has is used because a missing count and a count of 0 would read the same.
  EXPECT_FALSE(json["commands"][1].Has("imported")) << "a build imports nothing";
}

// A library the application uses without its sources, here one whose window
// is another library's ancestor, is left as it is: not backed up, not changed.
TEST_F(BootstrapTest, ALibraryWithoutSourcesThatExistsIsLeftAsItIs) {
  WriteThreeLibraries(this);
  const std::vector<std::string> kBootstrap = {"bootstrap",   "src",    "--app",
                                               "app.pbl:app", "--libs", "app.pbl;ui.pbl;core.pbl"};
  // The first run builds the three libraries from nothing, so it has none to back up. A
  // core.pbl.bak found at the end could therefore come only from the second run.
  ASSERT_EQ(Probe(kBootstrap).exitCode, 0u);
  // Without its folder core.pbl has no sources, but it is still in the list and still holds
  // w_c_frame, from which w_b_sheet inherits.
  RemoveTree(Path("src\\core.pbl.src"));
  std::string core = ReadBack("core.pbl");
  ProbeRun run = Probe(kBootstrap);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_NE(run.output.find("bootstrap: no folder src\\core.pbl.src for core.pbl: the library exists and is left as "
                            "it is\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("ORCA_CompileEntryImportList(3 entries: m_b_menu, w_b_sheet, w_a_main) = 0"),
            std::string::npos)
      << run.output;
  // The three entries of the list and the application; core.pbl does not count among the
  // libraries.
  EXPECT_NE(run.output.find("\nbootstrap: imported 4 entries into 2 libraries, "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("backup of ui.pbl: "), std::string::npos);
  EXPECT_EQ(run.output.find("backup of core.pbl"), std::string::npos);
  EXPECT_EQ(GetFileAttributesA(Path("core.pbl.bak").c_str()), INVALID_FILE_ATTRIBUTES);
  // Compared byte for byte, since a library could be rewritten and still list the same entries.
  EXPECT_EQ(ReadBack("core.pbl"), core);
  EXPECT_EQ(Entries("ui.pbl"), "Menu\tm_b_menu\nWindow\tw_b_sheet\n");
}

TEST_F(BootstrapTest, AnEntryThatNeverCompilesIsNamedWithTheCompilersMessages) {
  // A one-library application in a flat folder.
  Source("flat\\one.sra", "global type one from application\r\nend type\r\n");
  Source("flat\\f_ok.srf",
         "global type f_ok from function_object\r\nend type\r\n"
         "global function integer f_ok ();return 1\r\nend function\r\n");
  // The call of f_missing can be mended by no pass, as no source defines that function.
  Source("flat\\w_bad.srw", "global type w_bad from window\r\nend type\r\nevent open;f_missing()\r\nend event\r\n");
  ProbeRun run = Probe({"--json", "bad.json", "bootstrap", "flat", "--app", "one.pbl:one", "--libs", "one.pbl"});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  EXPECT_NE(run.output.find("ORCA_CompileEntryImportList(2 entries: f_ok, w_bad) = "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("regenerate pass 1: 1 entry\nregenerate pass 1: entry 1 of 1: w_bad (Window)\n"
                            "ORCA_CompileEntryRegenerate(\"one.pbl\", \"w_bad\", \"Window\") = "),
            std::string::npos)
      << run.output;
  // The first pass left as many failures as it found, so a second could not change the outcome and
  // is not tried.
  EXPECT_EQ(run.output.find("regenerate pass 2"), std::string::npos) << "a pass that helps nothing is the last";
  // The search for the message starts at this heading, because the import printed the same error
  // earlier and would satisfy a search from the top.
  size_t failed = run.output.find("FAILED w_bad (Window) in one.pbl:");
  ASSERT_NE(failed, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\tS0101\tUndefined function f_missing.\t12\t3\n", failed), std::string::npos)
      << run.output;
  // An entry counts as regenerated when it was tried: w_bad is both the 1 regenerated and the 1
  // failed.
  EXPECT_NE(run.output.find("\nbootstrap: imported 3 entries into 1 library, regenerated 1 in 1 pass, 1 failed\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(Entries("one.pbl"), "Application\tone\nFunction\tf_ok\nWindow\tw_bad\n")
      << "ORCA keeps an entry with its errors, and the others";

  Json json = JsonFile("bad.json");
  EXPECT_EQ(json["exitCode"].number, 1);
  EXPECT_EQ(json["failed"].number, 1);
  EXPECT_EQ(json["regenerated"].number, 1);
  const Json& messages = json["commands"][0]["messages"];
  // The flag makes the test fail when there are no messages at all; the loop alone would then pass
  // without checking anything.
  bool found = false;
  for (const Json& message : messages.items) {
    EXPECT_EQ(message["entry"].text, "w_bad");
    if (message["number"].text == "S0101") {
      found = true;
      EXPECT_EQ(message["text"].text, "Undefined function f_missing.");
      EXPECT_EQ(message["line"].number, 3);
      EXPECT_EQ(message["column"].number, 12);
    }
  }
  EXPECT_TRUE(found) << ReadBack("bad.json");
}

TEST_F(BootstrapTest, AnAncestorCycleIsNamedAndNothingIsChanged) {
  Source("cycle\\one.sra", "global type one from application\r\nend type\r\n");
  // The first three windows form a ring: w_x inherits from w_z, w_z from w_y and w_y from w_x.
  // w_below hangs on the ring without being part of it, w_self is a ring of one, and w_fine has
  // nothing wrong.
  Source("cycle\\w_x.srw", "global type w_x from w_z\r\nend type\r\n");
  Source("cycle\\w_y.srw", "global type w_y from w_x\r\nend type\r\n");
  Source("cycle\\w_z.srw", "global type w_z from w_y\r\nend type\r\n");
  Source("cycle\\w_below.srw", "global type w_below from w_y\r\nend type\r\n");
  Source("cycle\\w_self.srw", "global type w_self from w_self\r\nend type\r\n");
  Source("cycle\\w_fine.srw", "global type w_fine from window\r\nend type\r\n");
  ProbeRun run = Probe({"bootstrap", "cycle", "--app", "one.pbl:one", "--libs", "one.pbl"});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  // Read from left to right, each name is followed by its ancestor until the first one comes round
  // again.
  EXPECT_NE(run.output.find("bootstrap: the ancestors go round in a cycle: w_x -> w_z -> w_y -> w_x\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("bootstrap: the ancestors go round in a cycle: w_self -> w_self\n"), std::string::npos);
  EXPECT_EQ(Count(run.output, "go round in a cycle"), 2u) << "w_below waits on a cycle and is none";
  EXPECT_NE(run.output.find("bootstrap: nothing was changed\n"), std::string::npos);
  EXPECT_EQ(run.output.find("ORCA_SessionOpen"), std::string::npos);
  // The library did not exist before, and a bootstrap that gives up must not create it.
  EXPECT_EQ(GetFileAttributesA(Path("one.pbl").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(BootstrapTest, SourcesThatCannotBeImportedAsTheyAreStopItBeforeAnythingChanges) {
  WriteThreeLibraries(this);
  // The NUL is added to a std::string because a plain literal would end at it. It stands at offset
  // 31: the first line has 29 characters and its line end 2.
  Source("src\\core.pbl.src\\w_nul.srw", std::string("global type w_nul from window\r\n") + '\0' + "end type\r\n");
  // Two faults in one run, a library with neither folder nor file and a source with a NUL byte.
  // Both have to be named, so the check does not stop at the first.
  ProbeRun run = Probe({"bootstrap", "src", "--app", "app.pbl:app", "--libs", "app.pbl;ui.pbl;core.pbl;gone.pbl"});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  EXPECT_NE(run.output.find("bootstrap: no folder src\\gone.pbl.src for gone.pbl, and the library does not exist\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("FAILED src\\core.pbl.src\\w_nul.srw: it holds a NUL byte at offset 31\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("ORCA_SessionOpen"), std::string::npos);
  ProbeRun nameless = Probe({"bootstrap", "src", "--app", "app.pbl:nope", "--libs", "app.pbl;ui.pbl;core.pbl"});
  EXPECT_EQ(nameless.exitCode, 1u);
  EXPECT_NE(nameless.output.find("bootstrap: no source of the application nope (nope.sra) for app.pbl\n"),
            std::string::npos)
      << nameless.output;
  // The application's library is missing from the list, a mistake of the command line itself,
  // hence status 2 instead of 1.
  EXPECT_EQ(Probe({"bootstrap", "src", "--app", "x.pbl:app", "--libs", "app.pbl"}).exitCode, 2u)
      << "the application's library is one of the list";
}

// Names ORCA refuses for a whole import list: the bootstrap refuses them
// before anything changes, each file named, and so does import-all.
TEST_F(BootstrapTest, FileNamesThatCannotNameAnEntryAreRefusedBeforeAnythingChanges) {
  WriteThreeLibraries(this);
  struct Case {
    const char* file;
    const char* why;
  };
  const Case cases[] = {
      {"1st_window.srw", "\"1st_window\" does not begin with a letter, as an entry's name does"},
      {"w_main window.srw",
       "\"w_main window\" holds the character ' ', which an entry's name cannot hold (letters, "
       "digits and _ # $ % - only)"},
      {"w_this_name_is_longer_than_forty_characters.srw",
       "\"w_this_name_is_longer_than_forty_characters\" has 43 characters, more than the 40 of an entry's name"},
  };
  // The text is the same sound source for each case, so the file name is the only reason left for
  // a refusal.
  for (const Case& c : cases)
    Source(std::string("src\\ui.pbl.src\\") + c.file, "global type w from window\r\nend type\r\n");
  // An existing ui.pbl gives the bootstrap something to back up or alter, and the comparison of
  // its bytes shows that it did neither.
  ASSERT_EQ(Probe({"create-lib", "ui.pbl"}).exitCode, 0u);
  std::string before = ReadBack("ui.pbl");
  ProbeRun run = Probe({"bootstrap", "src", "--app", "app.pbl:app", "--libs", "app.pbl;ui.pbl;core.pbl"});
  EXPECT_EQ(run.exitCode, 2u) << run.output;
  for (const Case& c : cases)
    EXPECT_NE(run.output.find(std::string("bootstrap: refused src\\ui.pbl.src\\") + c.file + ": " + c.why + "\n"),
              std::string::npos)
        << c.file << "\n"
        << run.output;
  EXPECT_NE(run.output.find("bootstrap: ORCA refuses a whole import list for any one of these names; nothing was "
                            "changed\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("ORCA_SessionOpen"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("backup of"), std::string::npos) << run.output;
  EXPECT_EQ(ReadBack("ui.pbl"), before);

  // The same folder goes to import-all, which must refuse the names on its own, before it makes
  // the import call or a backup.
  ProbeRun all =
      Probe({"--libs", "ui.pbl;demo.pbl", "--app", "demo.pbl:demo", "import-all", "src\\ui.pbl.src", "ui.pbl"});
  EXPECT_EQ(all.exitCode, 2u) << all.output;
  EXPECT_NE(all.output.find("import-all: refused 1st_window.srw: "), std::string::npos) << all.output;
  EXPECT_EQ(all.output.find("ORCA_CompileEntryImportList"), std::string::npos) << all.output;
  EXPECT_EQ(all.output.find("backup of"), std::string::npos) << all.output;
  EXPECT_EQ(ReadBack("ui.pbl"), before);
}

// PowerBuilder lets two libraries hold an entry of one name, the first of the
// list winning. Each copy goes into its own library; the ancestor order
// follows the first copy; the compiler's messages name no library, so both
// copies take them and regenerating tells the one that fails.
TEST_F(BootstrapTest, TwoEntriesOfOneNameInTwoLibrariesAreEachImportedIntoTheirOwn) {
  WriteThreeLibraries(this);
  // The copy in ui.pbl compiles and the one in core.pbl does not. That difference lets the test
  // see that the failure is put down to the right library.
  Source("src\\ui.pbl.src\\w_c_frame.srw", "global type w_c_frame from window\r\nend type\r\n// the first\r\n");
  Source("src\\core.pbl.src\\w_c_frame.srw",
         "$PBExportHeader$w_c_frame.srw\r\nglobal type w_c_frame from window\r\nend type\r\n"
         "event open;f_nowhere()\r\nend event\r\n");
  ProbeRun run = Probe({"bootstrap", "src", "--app", "app.pbl:app", "--libs", "app.pbl;ui.pbl;core.pbl"});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  EXPECT_NE(run.output.find("warning: bootstrap: w_c_frame (Window) has a source for two libraries, "
                            "src\\ui.pbl.src\\w_c_frame.srw and src\\core.pbl.src\\w_c_frame.srw; each is imported "
                            "into its own library, and ORCA uses the one in ui.pbl, the first of the list (descendants "
                            "inherit from that copy)\n"),
            std::string::npos)
      << run.output;
  // w_b_sheet follows the first copy: it may come before the second.
  EXPECT_NE(run.output.find("ORCA_CompileEntryImportList(6 entries: f_log, m_b_menu, w_c_frame, w_b_sheet, "
                            "w_a_main, w_c_frame) = "),
            std::string::npos)
      << run.output;
  // The application, for the f_log it missed in the first session, and both copies of w_c_frame,
  // since the message about one of them could belong to either.
  EXPECT_NE(run.output.find("regenerate pass 1: 3 entries\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\nFAILED w_c_frame (Window) in core.pbl: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("    at src\\core.pbl.src\\w_c_frame.srw line 4, column 12\n"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("FAILED w_c_frame (Window) in ui.pbl"), std::string::npos) << run.output;
  // The first pass tries 3 entries and mends 2, so a second is worthwhile and tries the one left:
  // 3 + 1 = 4 in 2 passes. The 7 imported are the usual six and the second copy.
  EXPECT_NE(run.output.find("\nbootstrap: imported 7 entries into 3 libraries, regenerated 4 in 2 passes, 1 failed\n"),
            std::string::npos)
      << run.output;
  // The order is that of the import and not of the names: w_c_frame was imported before its
  // descendant w_b_sheet.
  EXPECT_EQ(Entries("ui.pbl"), "Menu\tm_b_menu\nWindow\tw_c_frame\nWindow\tw_b_sheet\n");
  EXPECT_EQ(Entries("core.pbl"), "Function\tf_log\nWindow\tw_c_frame\n");
}

// A clean application: the entries of existing libraries that have no source
// go after the backup, each named; --keep-extra keeps them.
TEST_F(BootstrapTest, EntriesWithoutASourceAreDeletedUnlessKeepExtraKeepsThem) {
  WriteThreeLibraries(this);
  const std::vector<std::string> kBootstrap = {"bootstrap",   "src",    "--app",
                                               "app.pbl:app", "--libs", "app.pbl;ui.pbl;core.pbl"};
  ASSERT_EQ(Probe(kBootstrap).exitCode, 0u);
  // The libraries are built already, so m_b_menu is now an entry of ui.pbl that no source accounts
  // for.
  ASSERT_TRUE(DeleteFileA(Path("src\\ui.pbl.src\\m_b_menu.srm").c_str()));
  std::string ui = ReadBack("ui.pbl");

  std::vector<std::string> keeping = kBootstrap;
  keeping.push_back("--keep-extra");
  // The run that keeps the entry comes first, as the other one deletes it and would leave nothing
  // to keep.
  ProbeRun kept = Probe(keeping);
  EXPECT_EQ(kept.exitCode, 0u) << kept.output;
  EXPECT_NE(kept.output.find("bootstrap: kept m_b_menu (Menu) in ui.pbl, which has no source in src\\ui.pbl.src "
                             "(--keep-extra)\n"),
            std::string::npos)
      << kept.output;
  EXPECT_NE(kept.output.find("; kept 1 entry without a source (named above)\n"), std::string::npos) << kept.output;
  EXPECT_EQ(Entries("ui.pbl"), "Menu\tm_b_menu\nWindow\tw_b_sheet\n");

  ProbeRun clean = Probe(kBootstrap);
  EXPECT_EQ(clean.exitCode, 0u) << clean.output;
  // The number in the name is there because the run with --keep-extra already made ui.pbl.bak, and
  // an earlier backup is not overwritten.
  size_t backup = clean.output.find("backup of ui.pbl: ui.pbl.1.bak\n");
  size_t deleted = clean.output.find(
      "ORCA_LibraryEntryDelete(\"ui.pbl\", \"m_b_menu\", \"Menu\") = 0, lastResult 0\n"
      "bootstrap: deleted m_b_menu (Menu) from ui.pbl: it has no source in "
      "src\\ui.pbl.src (--keep-extra keeps such entries)\n");
  EXPECT_NE(backup, std::string::npos) << clean.output;
  EXPECT_NE(deleted, std::string::npos) << clean.output;
  // Both positions were checked against npos above, so the comparison is one of two real places in
  // the output.
  EXPECT_LT(backup, deleted) << "deleted after the backup";
  EXPECT_NE(clean.output.find(", 0 failed; deleted 1 entry without a source (named above)\n"), std::string::npos)
      << clean.output;
  EXPECT_EQ(Entries("ui.pbl"), "Window\tw_b_sheet\n");
  EXPECT_NE(WholeFile(Path("ui.pbl.1.bak")).find("m_b_menu"), std::string::npos) << "the backup holds it";
}

// ORCA refuses a whole list (the stand-in: a source that still starts with a
// header line): the bootstrap says so, counts none of it as imported, names
// the entry ORCA objected to, and regenerates nothing.
TEST_F(BootstrapTest, AWholeImportListRefusedIsSaidOnceAndNothingOfItCounts) {
  WriteThreeLibraries(this);
  // The header line stands there twice: the bootstrap takes off one, and the second is still at
  // the top of what ORCA receives.
  Source("src\\core.pbl.src\\f_log.srf",
         "$PBExportHeader$f_log.srf\r\n$PBExportHeader$f_log.srf\r\nglobal type f_log from function_object\r\n"
         "end type\r\n");
  ProbeRun run = Probe(
      {"--json", "refused.json", "bootstrap", "src", "--app", "app.pbl:app", "--libs", "app.pbl;ui.pbl;core.pbl"});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  // Only the application, imported in the first session, counts as imported. It is also the one
  // entry regenerated, and it fails because f_log never arrived: five of the list and the
  // application make 6 failed.
  EXPECT_NE(run.output.find("\nbootstrap: ORCA refused the whole import list of 5 entries: nothing of it was "
                            "imported (The source of f_log starts with a $PBExportHeader$ line, which ORCA's import "
                            "does not take; nothing was imported.); it objected to f_log (Function) from "
                            "src\\core.pbl.src\\f_log.srf; imported 1 entry into 3 libraries, regenerated 1 in 1 pass, "
                            "6 failed\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("not imported:"), std::string::npos) << "said once: " << run.output;
  EXPECT_EQ(run.output.find("has no"), std::string::npos) << run.output;
  // Regenerating an entry of the refused list would be pointless, as it is not in its library.
  EXPECT_EQ(run.output.find("ORCA_CompileEntryRegenerate(\"core.pbl\""), std::string::npos) << run.output;
  EXPECT_EQ(Count(run.output, "ORCA refused the whole import list"), 1u) << run.output;
  Json json = JsonFile("refused.json");
  EXPECT_EQ(json["imported"].number, 1);
  EXPECT_EQ(json["failed"].number, 6) << "the five of the list and the application, which needs f_log";
  EXPECT_NE(json["commands"][0]["problem"].text.find("ORCA refused the whole import list"), std::string::npos);
}

// Progress on standard error, entry by entry, and no line longer than a
// screen: the import list is wrapped.
TEST_F(BootstrapTest, ALongApplicationShowsProgressAndWrapsItsLists) {
  Source("many\\one.sra", "global type one from application\r\nend type\r\n");
  // Sixty entries make a list too long for one line, and as each calls a function that does not
  // exist, the regenerate pass has sixty steps to report.
  for (int i = 0; i < 60; ++i) {
    std::string name = "f_function_number_" + std::to_string(i);
    Source("many\\" + name + ".srf", "global type " + name +
                                         " from function_object\r\nend type\r\n"
                                         "global function long " +
                                         name + " ();return f_missing()\r\nend function\r\n");
  }
  ProbeRun run = Probe({"bootstrap", "many", "--app", "one.pbl:one", "--libs", "one.pbl"});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  // For a list this long the call shows only the number of entries; the names follow in indented
  // lines below it.
  EXPECT_NE(run.output.find("ORCA_CompileEntryImportList(60 entries) = "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\n60 entries:\n  f_function_number_0, f_function_number_1, "), std::string::npos)
      << run.output;
  // The names are ordered as text, so number_10 comes before number_2, and number_9 is the last of
  // the sixty.
  EXPECT_NE(run.output.find("regenerate pass 1: entry 60 of 60: f_function_number_9 (Function)\n"), std::string::npos)
      << run.output;
  // Takes the longest line of the whole output, measured without its line feed, so progress lines
  // and error messages are held to the limit as well as the lists.
  size_t longest = 0;
  for (size_t at = 0, end; (end = run.output.find('\n', at)) != std::string::npos; at = end + 1)
    longest = std::max(longest, end - at);
  EXPECT_LE(longest, 200u) << run.output;
}

// The script of the README's section "Nightly build", run as the README runs it.
TEST_F(BootstrapTest, TheReadmesNightlyBuildWorksAsWritten) {
  std::string readme;
  // The source folder is reached through drive Z:, so the test can run only where the project is
  // visible under that drive.
  ASSERT_TRUE(ReadWholeFile(std::string("Z:") + PROJECT_SOURCE_DIR + "/README.md", &readme)) << "README.md";
  size_t section = readme.find("\n## Nightly build\n");
  ASSERT_NE(section, std::string::npos);
  // Finds the first bare fence after the heading. The 4 added below is the length of the fence
  // with its line feed, so the script is exactly what stands between the two fences.
  size_t open = readme.find("```\n", section);
  ASSERT_NE(open, std::string::npos);
  size_t close = readme.find("```\n", open + 4);
  ASSERT_NE(close, std::string::npos);
  std::string script = readme.substr(open + 4, close - open - 4);
  // Guards against picking up another block, should one be put before the script in that section.
  ASSERT_EQ(script.rfind("# nightly.txt", 0), 0u) << script;
  Write("nightly.txt", script);

  // The script bootstraps from the folder src, which this export has to fill first. The check of
  // the README's text that follows keeps the command shown there and the arguments used here the
  // same.
  ASSERT_EQ(Probe({"--mirror", "--libs", "demo.pbl;base.pbl", "export-all", "src"}).exitCode, 0u);
  EXPECT_NE(readme.find("\ntarnwick-probe --mirror --libs \"demo.pbl;base.pbl\" export-all src\n"), std::string::npos);
  ProbeRun run = Probe({"--quiet", "--json", "nightly.json", "run", "nightly.txt"});
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_NE(run.output.find("nightly build done\n"), std::string::npos) << run.output;
  // With --quiet and no failure not one call is printed, while the script's closing echo line
  // still is.
  EXPECT_EQ(run.output.find("ORCA_"), std::string::npos) << "quiet: " << run.output;
  EXPECT_EQ(ReadBack("demo.exe").rfind("ORCA stand-in executable\r\n", 0), 0u);
  EXPECT_EQ(JsonFile("nightly.json")["imported"].number, 6);
}

}  // namespace
