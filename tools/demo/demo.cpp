// tarnwick-demo: the typical road of a PowerBuilder host through tarnwick.dll
// and fenwold.dll, against the ORCA stand-in's sample libraries in the working
// folder, printed step by step with the exact text the host receives.
// build.sh runs it on a scratch copy of the sample libraries, and of a real
// library when the test data is there.
#include <stdarg.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "host_api.h"
#include "pbl/reader/pbl.h"

namespace {

// The demonstration's record: the DLLs, the host's session, and how many
// answers differed from what the road expects.
struct Demo {
  // Null when tarnwick.dll cannot be loaded; Run then returns before any export is called through
  // it.
  HMODULE bridge;
  // May be null: only step 10 calls fenwold.dll, and it tests this first, so the other steps run
  // without it.
  HMODULE scanner;
  // Bridge passes its address with each call, and lastResult is read back from it afterwards. From
  // step 2 on it points into errorText below, so the Demo must stay where it is and not be copied
  // while the road runs.
  HostSession session;
  // 255 characters the DLL may fill and a final NUL.
  char errorText[256];
  // Anything but zero at the end makes Run, and so the program, return 1.
  int surprises;
};

// Formats into a fixed buffer, so a line beyond 2047 characters is cut. Received texts of unknown
// length therefore go through Out in ShowReceived. The arguments must match the format: 32-bit
// values are cast to long for %ld and %lX.
void Say(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  Out(text);
}

void Step(int number, const char* title) { Say("\n%d. %s\n", number, title); }

// An answer the road does not expect: said, counted, and the road goes on.
void Surprise(Demo* demo, const char* what) {
  Say("   !! %s\n", what);
  ++demo->surprises;
}

// Reached when CallExport returns false. It only counts the surprise, so Bridge and Scan still
// return a value and the caller goes on.
void Missing(Demo* demo, const char* dll, const char* name) {
  std::string what = std::string(dll) + " has no export " + name;
  Surprise(demo, what.c_str());
}

// Calls an export of tarnwick.dll with the session record ahead of args. R is the export's return
// type and starts from zero; ORCA_SessionOpen names uint32_t because it returns a handle. The
// argument types are deduced from the call, so each caller must pass exactly the type the export
// takes.
template <typename R = int32_t, typename... A>
R Bridge(Demo* demo, const char* name, A... args) {
  R result = R();
  if (!CallExport(demo->bridge, name, &result, &demo->session, args...)) Missing(demo, "tarnwick.dll", name);
  return result;
}

// The same for fenwold.dll, whose exports take no session: failure shows only in the returned
// value or the arguments, not in lastResult.
template <typename R = int32_t, typename... A>
R Scan(Demo* demo, const char* name, A... args) {
  R result = R();
  if (!CallExport(demo->scanner, name, &result, args...)) Missing(demo, "fenwold.dll", name);
  return result;
}

// The count is of the bytes as received, before VisibleText widens them: "a", TAB, "b", CR LF
// counts as 5 although the arrow alone prints as 3 bytes.
void ShowReceived(const std::string& text, const char* what) {
  Say("   received %lu bytes%s:\n", static_cast<unsigned long>(text.size()), what);
  Out(VisibleText(text.data(), text.size(), "     "));
}

// Fetches n pending bytes with Space(n), as the host does.
std::string Fetch(Demo* demo, int32_t n, const char* what) {
  // n must be positive, as a negative one would turn into a huge size; the callers test n > 0
  // first. The string's own terminator is the extra byte that takes the NUL after n characters.
  std::string destination = Space(static_cast<size_t>(n));
  int32_t result = Bridge(demo, "ORCA_ReturnTheData", &destination[0]);
  Say("   ORCA_ReturnTheData(session, Space(%ld)) = %ld, lastResult %ld\n", static_cast<long>(n),
      static_cast<long>(result), static_cast<long>(demo->session.lastResult));
  if (demo->session.lastResult != 0) Surprise(demo, "the text was not handed over");
  // Copying through c_str() ends the text at the first NUL, so its size is what was received and
  // not what was set aside.
  std::string text = destination.c_str();
  ShowReceived(text, what);
  return text;
}

// Judges the latest Bridge call, so it must come before the next one. On failure it makes a call
// of its own to have errorText filled, which is why the callers print their result and lastResult
// first.
void ExpectSuccess(Demo* demo) {
  if (demo->session.lastResult != 0) {
    Surprise(demo, "the operation failed");
    Bridge(demo, "ORCA_SessionGetError");
    Say("   ORCA_SessionGetError: %s\n", demo->errorText);
  }
}

// The 1-based position of column on line (both 1-based) of a CR LF text.
int32_t PositionOf(const std::string& text, int32_t line, int32_t column) {
  size_t at = 0;
  for (int32_t i = 1; i < line; ++i) {
    at = text.find("\r\n", at);
    // The text has fewer lines than asked for; 0 is no valid position, since they count from 1.
    if (at == std::string::npos) return 0;
    at += 2;
  }
  return static_cast<int32_t>(at) + column;
}

// Cuts out first to last, both 1-based and both included: 2 to 4 of "abcdef" is substr(1, 3),
// "bcd". An empty or impossible range gives an empty string, but first may be at most one past the
// end, because substr throws beyond that.
std::string Piece(const std::string& text, int32_t first, int32_t last) {
  if (first < 1 || last < first) return std::string();
  return text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

// Reads a field of a collected line: fields are TAB-separated.
std::string Field(const std::string& line, int index) {
  // index counts from 0. For "a", TAB, "b", TAB, "c", CR LF, index 1 moves at to 2 and yields "b";
  // index 3 finds no third TAB and yields an empty string.
  size_t at = 0;
  for (int i = 0; i < index; ++i) {
    at = line.find('\t', at);
    if (at == std::string::npos) return std::string();
    ++at;
  }
  // Stopping at CR as well keeps the line end out of the last field, and lets a caller pass a
  // whole listing to read its first line.
  size_t end = line.find_first_of("\t\r", at);
  return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Run shows the record after opening, while a listing is pending, after fetching it and after
// closing, so the changes in its fields can be compared.
void ShowSession(const Demo* demo) {
  const HostSession& s = demo->session;
  Say("   session: sessionHandle 0x%08lX, lastResult %ld, libraryModule 0x%08lX, collection 0x%08lX\n",
      static_cast<unsigned long>(s.sessionHandle), static_cast<long>(s.lastResult),
      static_cast<unsigned long>(s.libraryModule), static_cast<unsigned long>(s.collection));
}

// The last step, when a real PowerBuilder library is given (build.sh passes a
// copy of one from the test data): the stand-in reads it with the library
// reader, so the same calls list it and export from it, in a session of its own.
void RealLibraryStep(Demo* demo, const char* library) {
  Step(12, "List a real PowerBuilder library and export its first entry");
  // Having no library is a normal run, so it is not counted as a surprise.
  if (!library) {
    Say("   skipped: no real library was given (tarnwick-demo LIBRARY.pbl runs this step)\n");
    return;
  }
  // Uses the same record that Run closed in step 11; errorText and errorTextSize are still set
  // from step 2.
  uint32_t handle = Bridge<uint32_t>(demo, "ORCA_SessionOpen");
  Say("   ORCA_SessionOpen(session) = 0x%08lX\n", static_cast<unsigned long>(handle));
  if (!handle) {
    Surprise(demo, demo->errorText);
    return;
  }
  std::string comment = Space(255);
  int32_t n = Bridge(demo, "ORCA_LibraryDirectory", library, &comment[0], 255);
  Say("   ORCA_LibraryDirectory(session, \"%s\", Space(255), 255) = %ld, lastResult %ld\n", library,
      static_cast<long>(n), static_cast<long>(demo->session.lastResult));
  ExpectSuccess(demo);
  Say("   the library's comment: \"%s\"\n", comment.c_str());
  std::string listing;
  // Without entries listing stays empty, so both fields below come out empty and the export is
  // skipped.
  if (n > 0)
    listing = Fetch(demo, n, " (type, name, time stamp, size, comment)");
  else
    Surprise(demo, "the library listed no entry");
  std::string type = Field(listing, 0);
  std::string name = Field(listing, 1);
  if (!name.empty()) {
    std::string exported = Space(65536);
    int32_t result = Bridge(demo, "ORCA_LibraryEntryExport", library, name.c_str(), type.c_str(), &exported[0], 65536);
    Say("   ORCA_LibraryEntryExport(session, \"%s\", \"%s\", \"%s\", Space(65536), 65536) = %ld, lastResult %ld\n",
        library, name.c_str(), type.c_str(), static_cast<long>(result), static_cast<long>(demo->session.lastResult));
    ExpectSuccess(demo);
    // Zero means success here, unlike ORCA_LibraryDirectory, whose result is a byte count to
    // fetch. The source is already in exported, so no Fetch follows.
    if (result == 0) ShowReceived(exported.c_str(), ", the source as stored in the library");
  }
  int32_t closed = Bridge(demo, "ORCA_SessionClose");
  Say("   ORCA_SessionClose(session) = %ld, lastResult %ld\n", static_cast<long>(closed),
      static_cast<long>(demo->session.lastResult));
}

// Runs the steps in order on one session; step 10 depends on the source and messages left by step
// 8. Returns 1 at once without tarnwick.dll or a session, and otherwise 1 if any surprise was
// counted.
int Run(Demo* demo, const char* realLibrary) {
  Say("The road of a PowerBuilder host through tarnwick.dll and fenwold.dll, against\n"
      "the ORCA stand-in's sample libraries. Every text the host receives is shown\n"
      "with TAB as \xE2\x86\x92 and CR LF as \\r\\n, with its exact byte count.\n");

  Step(1, "Load the DLLs by name, as the host's external declarations do");
  demo->bridge = LoadLibraryA("tarnwick.dll");
  demo->scanner = LoadLibraryA("fenwold.dll");
  Say("   LoadLibraryA(\"tarnwick.dll\"): %s\n", demo->bridge ? "loaded" : "not found");
  Say("   LoadLibraryA(\"fenwold.dll\"): %s\n", demo->scanner ? "loaded" : "not found");
  if (!demo->bridge) return 1;

  Step(2, "Open a session");
  // Fills 255 of the 256 bytes. The last keeps the zero main gave it, so the text is terminated
  // even before the DLL writes to it.
  memset(demo->errorText, ' ', sizeof(demo->errorText) - 1);
  demo->session.errorText = demo->errorText;
  demo->session.errorTextSize = sizeof(demo->errorText) - 1;
  Say("   the host's 24-byte session record: errorText = Space(255), errorTextSize = 255,\n"
      "   sessionHandle = 0, collection = 0\n");
  uint32_t handle = Bridge<uint32_t>(demo, "ORCA_SessionOpen");
  Say("   ORCA_SessionOpen(session) = 0x%08lX\n", static_cast<unsigned long>(handle));
  ShowSession(demo);
  if (!handle) {
    Surprise(demo, demo->errorText);
    return 1;
  }

  Step(3, "Set the library list and the current application");
  // Passed as a pointer to its first element, so the count given with it must match the number of
  // names.
  const char* libraries[] = {"demo.pbl", "base.pbl"};
  int32_t result = Bridge(demo, "ORCA_SessionSetLibraryList", libraries, 2);
  Say("   ORCA_SessionSetLibraryList(session, {\"demo.pbl\", \"base.pbl\"}, 2) = %ld, lastResult %ld\n",
      static_cast<long>(result), static_cast<long>(demo->session.lastResult));
  ExpectSuccess(demo);
  result = Bridge(demo, "ORCA_SessionSetCurrentAppl", "demo.pbl", "demo");
  Say("   ORCA_SessionSetCurrentAppl(session, \"demo.pbl\", \"demo\") = %ld, lastResult %ld\n",
      static_cast<long>(result), static_cast<long>(demo->session.lastResult));
  ExpectSuccess(demo);

  Step(4, "List the sample library");
  std::string comment = Space(255);
  int32_t n = Bridge(demo, "ORCA_LibraryDirectory", "demo.pbl", &comment[0], 255);
  Say("   ORCA_LibraryDirectory(session, \"demo.pbl\", Space(255), 255) = %ld, lastResult %ld\n", static_cast<long>(n),
      static_cast<long>(demo->session.lastResult));
  ExpectSuccess(demo);
  Say("   the library's comment, written into the host's string: \"%s\"\n", comment.c_str());
  Say("   %ld bytes wait for the host:\n", static_cast<long>(n));
  ShowSession(demo);

  Step(5, "Fetch the text: first into a string one character too short, then again");
  if (n > 0) {
    // With n = 40 this holds 39 spaces and a NUL, 40 bytes in all, where the text and its NUL need
    // 41.
    std::string tooShort = Space(static_cast<size_t>(n - 1));
    result = Bridge(demo, "ORCA_ReturnTheData", &tooShort[0]);
    Say("   ORCA_ReturnTheData(session, Space(%ld)) = %ld, lastResult %ld\n", static_cast<long>(n - 1),
        static_cast<long>(result), static_cast<long>(demo->session.lastResult));
    Say("   errorText: \"%s\"; the text stays pending\n", demo->errorText);
    // Failure is the right answer here, so ExpectSuccess is not used.
    if (demo->session.lastResult != BRIDGE_FAILED) Surprise(demo, "the short string was accepted");
    Fetch(demo, n, " (type, name, time stamp, size, comment)");
    ShowSession(demo);
  } else {
    Surprise(demo, "the library listed no entry");
  }

  Step(6, "Read an entry's information");
  std::string entryComment = Space(255);
  std::string date = Space(10);
  std::string time = Space(8);
  // The record points into the three strings above, so they must not be resized or destroyed
  // before the call has returned and the values are printed.
  HostEntryInformation information = {0, 0, &entryComment[0], &date[0], &time[0]};
  result = Bridge(demo, "ORCA_LibraryEntryInformation", "demo.pbl", "w_main", "Window", &information);
  Say("   ORCA_LibraryEntryInformation(session, \"demo.pbl\", \"w_main\", \"Window\", information) = %ld, "
      "lastResult %ld\n",
      static_cast<long>(result), static_cast<long>(demo->session.lastResult));
  ExpectSuccess(demo);
  Say("   objectSize %ld, sourceSize %ld, commentText \"%s\", dateText \"%s\", timeText \"%s\"\n",
      static_cast<long>(information.objectSize), static_cast<long>(information.sourceSize), entryComment.c_str(),
      date.c_str(), time.c_str());

  Step(7, "Export an entry's source");
  std::string exported = Space(4096);
  result = Bridge(demo, "ORCA_LibraryEntryExport", "demo.pbl", "f_greeting", "Function", &exported[0], 4096);
  Say("   ORCA_LibraryEntryExport(session, \"demo.pbl\", \"f_greeting\", \"Function\", Space(4096), 4096) = %ld, "
      "lastResult %ld\n",
      static_cast<long>(result), static_cast<long>(demo->session.lastResult));
  ExpectSuccess(demo);
  if (result == 0) ShowReceived(exported.c_str(), "");

  Step(8, "Import and compile a source with an error (w_about.srw calls f_version, which no library holds)");
  std::string source;
  if (!ReadWholeFile("w_about.srw", &source)) Surprise(demo, "w_about.srw cannot be read");
  // The painter's header lines at the top of the file are not for ORCA's import.
  PblPainterParts parts;
  PblSplitPainterFile(source, &parts);
  // From here on source is the text that is sent. The compiler's line numbers refer to it, so step
  // 10 must search this string and not the file as read.
  source = parts.source;
  Say("   the file's %s and %s lines taken off, as ORCA's import wants\n", kPblExportHeader, kPblExportComments);
  int32_t length = static_cast<int32_t>(source.size());
  n = Bridge(demo, "ORCA_CompileEntryImport", "demo.pbl", "w_about", "Window", "About box", source.c_str(), length);
  Say("   ORCA_CompileEntryImport(session, \"demo.pbl\", \"w_about\", \"Window\", \"About box\", source, %ld) = %ld, "
      "lastResult %ld\n",
      static_cast<long>(length), static_cast<long>(n), static_cast<long>(demo->session.lastResult));
  // Kept now because Fetch makes its own call, after which lastResult tells of the fetch and no
  // longer of the import.
  int32_t failure = demo->session.lastResult;
  std::string messages;
  if (n > 0) messages = Fetch(demo, n, " (level, number, text, column, line)");
  // This step wants the import to fail with messages; success or silence is the surprise.
  if (failure == 0 || n == 0) Surprise(demo, "the compiler accepted the source");
  // Its value carries no meaning with ORCA 7: the host reads only the text.
  Bridge(demo, "ORCA_SessionGetError");
  Say("   lastResult was %ld, so the host asks ORCA why:\n", static_cast<long>(failure));
  Say("   ORCA_SessionGetError(session); errorText: \"%s\"\n", demo->errorText);

  Step(9, "Query a hierarchy");
  n = Bridge(demo, "ORCA_ObjectQueryHierarchy", "demo.pbl", "w_main", "Window");
  Say("   ORCA_ObjectQueryHierarchy(session, \"demo.pbl\", \"w_main\", \"Window\") = %ld, lastResult %ld\n",
      static_cast<long>(n), static_cast<long>(demo->session.lastResult));
  ExpectSuccess(demo);
  if (n > 0) Fetch(demo, n, ", w_main's ancestors nearest first");

  Step(10, "Scan the source with fenwold: where is the compiler's message?");
  if (!demo->scanner) {
    Surprise(demo, "fenwold.dll is not there");
  } else {
    // The first error, at level 4, after the context lines at level 0.
    size_t first = messages.rfind("4\t", 0) == 0 ? 0 : messages.find("\r\n4\t");
    // A match at 0 is the line itself; any other match is at the CR LF before it, so with first =
    // 20 the line starts at 22. With no match error is empty, both atoi calls give 0, and so does
    // PositionOf.
    std::string error = first == std::string::npos ? std::string() : messages.substr(first == 0 ? 0 : first + 2);
    // Fields are level, number, text, column and line, so the line is field 4 and the column field
    // 3.
    int32_t line = atoi(Field(error, 4).c_str());
    int32_t column = atoi(Field(error, 3).c_str());
    int32_t at = PositionOf(source, line, column);
    Say("   the message names line %ld, column %ld: position %ld of the source\n", static_cast<long>(line),
        static_cast<long>(column), static_cast<long>(at));

    // The exports take the position by address and may change it, so each call gets a fresh copy
    // and at keeps the message's position.
    int32_t pos = at;
    int32_t lineStart = 0;
    int32_t lastInLine = 0;
    Scan(demo, "of_GetLineAt", source.c_str(), &pos, &lineStart, &lastInLine);
    Say("   of_GetLineAt(source, %ld, lineStart, lineEnd): lineStart %ld, lineEnd %ld: \"%s\"\n", static_cast<long>(at),
        static_cast<long>(lineStart), static_cast<long>(lastInLine), Piece(source, lineStart, lastInLine).c_str());

    pos = at;
    int32_t identEnd = 0;
    int32_t identLength = Scan(demo, "of_GetIdentifier", source.c_str(), &pos, &identEnd);
    // Uses pos as the call left it, the identifier's start, which can lie before at when the
    // message points into its middle.
    std::string identifier = Piece(source, pos, identEnd);
    Say("   of_GetIdentifier(source, %ld, identEnd) = %ld: pos %ld, identEnd %ld: \"%s\"\n", static_cast<long>(at),
        static_cast<long>(identLength), static_cast<long>(pos), static_cast<long>(identEnd), identifier.c_str());

    pos = at;
    int32_t found = Scan(demo, "of_LastPos", source.c_str(), "f_greeting", &pos);
    Say("   of_LastPos(source, \"f_greeting\", %ld) = %ld: the last call of a known function before it\n",
        static_cast<long>(at), static_cast<long>(found));
    pos = found;
    Scan(demo, "of_GetLineAt", source.c_str(), &pos, &lineStart, &lastInLine);
    Say("   of_GetLineAt(source, %ld, lineStart, lineEnd): lineStart %ld, lineEnd %ld: \"%s\"\n",
        static_cast<long>(found), static_cast<long>(lineStart), static_cast<long>(lastInLine),
        Piece(source, lineStart, lastInLine).c_str());

    // Without the cast the template would deduce char instead of the 32-bit argument the host
    // passes.
    int32_t underscore = Scan(demo, "of_IsValidIdChar", static_cast<int32_t>('_'));
    int32_t parenthesis = Scan(demo, "of_IsValidIdChar", static_cast<int32_t>('('));
    Say("   of_IsValidIdChar('_') = %ld, of_IsValidIdChar('(') = %ld\n", static_cast<long>(underscore),
        static_cast<long>(parenthesis));
    // The only answer of the scan that is judged; the others are printed for the reader to
    // compare.
    if (identLength <= 0 || identifier.empty()) Surprise(demo, "no identifier was found");
  }

  Step(11, "Close the session");
  int32_t closed = Bridge(demo, "ORCA_SessionClose");
  Say("   ORCA_SessionClose(session) = %ld, lastResult %ld\n", static_cast<long>(closed),
      static_cast<long>(demo->session.lastResult));
  ShowSession(demo);

  // Comes after the close because it opens a session of its own in the same record.
  RealLibraryStep(demo, realLibrary);

  if (demo->surprises) Say("\n%d step(s) did not go as the road expects.\n", demo->surprises);
  return demo->surprises ? 1 : 0;
}

}  // namespace

// tarnwick-demo [REAL.pbl]: the road on the sample libraries, then on a real
// library when one is named.
int main(int argc, char** argv) {
  // Must come before the first output, or earlier lines would end in CR LF.
  OutBinary();
  // Zeroes the whole record, which Run relies on for the session's handle and collection, the
  // surprise count and the last byte of errorText.
  Demo demo = {};
  int status = Run(&demo, argc > 1 ? argv[1] : nullptr);
  fflush(stdout);
  return status;
}
