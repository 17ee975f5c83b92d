// The commands on one library or one entry, each one call of tarnwick.dll
// (and the fetch of its text) as a host makes it.
#include "operations.h"

#include <string.h>

#include <string>
#include <vector>

#include "offline.h"

namespace {

// Serves both calls that fill a comment buffer, as their arguments have the same shape. The name
// alone decides whether a text is fetched afterwards. w[1] is indexed directly, so the command
// must come with its library.
void LibraryComment(Probe* probe, const Words& w, const char* name) {
  // The 255 here, the 255 passed to the call and the one in the shown text describe the same
  // buffer, so they have to change together.
  std::string comment = Space(255);
  int32_t result = 0;
  if (!Call(probe, name, &result, w[1].c_str(), &comment[0], 255)) return;
  bool collecting = strcmp(name, "ORCA_LibraryDirectory") == 0;
  Report(probe, Format("%s(%s, Space(255), 255)", name, Quoted(w[1]).c_str()), result);
  // The comment is printed only where the last result is 0, so the buffer of a failed call is not
  // shown as if it were a comment.
  if (probe->session.lastResult == 0) Print(Format("  comment: %s", comment.c_str()));
  // Only the directory call leaves a text to collect; result is handed on as that call returned
  // it.
  if (collecting) Fetch(probe, result);
}

// Passes five words as strings and the number from --flag, which stays 0 where the option was not
// given. w must reach index 5.
void CheckOutOrIn(Probe* probe, const Words& w, const char* name) {
  int32_t flag = probe->options->checkFlag;
  CallAndReport(probe, name, Format("%s, %ld", Shown(w, 1, 5).c_str(), static_cast<long>(flag)), w[1].c_str(),
                w[2].c_str(), w[3].c_str(), w[4].c_str(), w[5].c_str(), flag);
}

}  // namespace

// The offline road branches off before any call is made, so tarnwick.dll is not needed for it.
void RunDirectory(Probe* probe, const Words& w) {
  if (Given(*probe->options, OPTION_OFFLINE)) {
    RunOfflineDirectory(probe, w[1]);
    return;
  }
  LibraryComment(probe, w, "ORCA_LibraryDirectory");
}
void RunComment(Probe* probe, const Words& w) { LibraryComment(probe, w, "ORCA_LibraryCommentRetrieve"); }

void RunCheckOuts(Probe* probe, const Words& w) {
  CollectAndFetch(probe, "ORCA_ListCheckOutEntries", Quoted(w[1]), w[1].c_str());
}

void RunInformation(Probe* probe, const Words& w) {
  std::string comment = Space(255);
  std::string date = Space(10);
  std::string time = Space(8);
  // The structure holds pointers into the three strings above, so they must neither be resized nor
  // go away before the call returns. A size the call does not fill in still reads -1, which tells
  // it from a reported 0.
  HostEntryInformation information = {-1, -1, &comment[0], &date[0], &time[0]};
  int32_t result = 0;
  if (!Call(probe, "ORCA_LibraryEntryInformation", &result, w[1].c_str(), w[2].c_str(), w[3].c_str(), &information))
    return;
  if (!Report(probe, "ORCA_LibraryEntryInformation(" + Shown(w, 1, 3) + ", information)", result)) return;
  Print(Format("  objectSize: %ld", static_cast<long>(information.objectSize)));
  Print(Format("  sourceSize: %ld", static_cast<long>(information.sourceSize)));
  Print(Format("  commentText: %s", comment.c_str()));
  Print(Format("  dateText: %s", date.c_str()));
  Print(Format("  timeText: %s", time.c_str()));
}

void RunHierarchy(Probe* probe, const Words& w) {
  CollectAndFetch(probe, "ORCA_ObjectQueryHierarchy", Shown(w, 1, 3), w[1].c_str(), w[2].c_str(), w[3].c_str());
}

void RunReferences(Probe* probe, const Words& w) {
  CollectAndFetch(probe, "ORCA_ObjectQueryReference", Shown(w, 1, 3), w[1].c_str(), w[2].c_str(), w[3].c_str());
}

void RunRegenerate(Probe* probe, const Words& w) {
  CollectAndFetch(probe, "ORCA_CompileEntryRegenerate", Shown(w, 1, 3), w[1].c_str(), w[2].c_str(), w[3].c_str());
  // Stands after the call because probe->failed is read here for its outcome. The 1 in the middle
  // is passed on a failure too.
  Count(probe, 0, 1, probe->failed ? 1 : 0);
}

namespace {

// The file name of words[i], or null (no file) past the end, and how it is shown.
const char* FileOrNull(const Words& words, size_t i) { return i < words.size() ? words[i].c_str() : nullptr; }
// Uses the same test as FileOrNull, so the printed call matches the one made: with only w[1]
// given, index 2 is passed as a null pointer and shown as null without quotes.
std::string ShownFile(const Words& words, size_t i) { return i < words.size() ? Quoted(words[i]) : "null"; }

}  // namespace

void RunBuildExecutable(Probe* probe, const Words& w) {
  const Options& options = *probe->options;
  std::vector<int32_t> flags = options.flags;
  // Without --flags each library gets a 0, so three libraries give {0, 0, 0}. Flags that were
  // given are passed as they stand, however many there are.
  if (!Given(options, OPTION_FLAGS)) flags.assign(probe->libraries.size(), 0);  // the session's list
  std::string shownFlags;
  for (size_t i = 0; i < flags.size(); ++i) shownFlags += Format("%s%ld", i ? ", " : "", static_cast<long>(flags[i]));
  std::string shown =
      Format("%s, %s, %s, {%s}, %lu, %ld", Quoted(w[1]).c_str(), ShownFile(w, 2).c_str(), ShownFile(w, 3).c_str(),
             shownFlags.c_str(), static_cast<unsigned long>(flags.size()), static_cast<long>(options.buildOptions));
  flags.push_back(0);  // never an empty array
  // The count leaves out the 0 just added: two flags make three elements and a count of 2. The
  // shown text was built before that, so it lists the two.
  CollectAndFetch(probe, "ORCA_ExecutableCreate", shown, w[1].c_str(), FileOrNull(w, 2), FileOrNull(w, 3), flags.data(),
                  static_cast<int32_t>(flags.size() - 1), options.buildOptions);
}

void RunBuildDynamic(Probe* probe, const Words& w) {
  int32_t options = probe->options->buildOptions;
  CallAndReport(probe, "ORCA_DynamicLibraryCreate",
                Format("%s, %s, %ld", Quoted(w[1]).c_str(), ShownFile(w, 2).c_str(), static_cast<long>(options)),
                w[1].c_str(), FileOrNull(w, 2), options);
}

void RunCreateLibrary(Probe* probe, const Words& w) {
  std::string comment = Word(w, 2);
  CallAndReport(probe, "ORCA_LibraryCreate", Quoted(w[1]) + ", " + Quoted(comment), w[1].c_str(), comment.c_str());
  // Read after the call, so a library whose creation failed is not recorded as created.
  if (!probe->failed) probe->created.push_back(w[1]);
}

void RunDeleteLibrary(Probe* probe, const Words& w) {
  CallAndReport(probe, "ORCA_LibraryDelete", Quoted(w[1]), w[1].c_str());
}

void RunSetComment(Probe* probe, const Words& w) {
  CallAndReport(probe, "ORCA_LibraryCommentModify", Shown(w, 1, 2), w[1].c_str(), w[2].c_str());
}

void RunCopy(Probe* probe, const Words& w) {
  CallAndReport(probe, "ORCA_LibraryEntryCopy", Shown(w, 1, 4), w[1].c_str(), w[2].c_str(), w[3].c_str(), w[4].c_str());
}

void RunMove(Probe* probe, const Words& w) {
  CallAndReport(probe, "ORCA_LibraryEntryMove", Shown(w, 1, 4), w[1].c_str(), w[2].c_str(), w[3].c_str(), w[4].c_str());
}

void RunDelete(Probe* probe, const Words& w) {
  CallAndReport(probe, "ORCA_LibraryEntryDelete", Shown(w, 1, 3), w[1].c_str(), w[2].c_str(), w[3].c_str());
}

// Both directions send the same words and the same flag, but a flag of 1 copies the entry into
// WORK here and moves it back into MASTER at check-in.
void RunCheckOut(Probe* probe, const Words& w) { CheckOutOrIn(probe, w, "ORCA_CheckOutEntry"); }
void RunCheckIn(Probe* probe, const Words& w) { CheckOutOrIn(probe, w, "ORCA_CheckInEntry"); }
