// bootstrap: an application rebuilt from its source files in two sessions,
// as ORCA's guide builds a new application. The first session creates the
// libraries that do not exist and imports the application object alone, with
// the application's library as the whole list and no current application;
// the second sets the whole list and the application, imports everything else
// in one list with every ancestor before its descendants, and regenerates the
// entries that reported errors, pass after pass, while a pass still helps.
#include "bootstrap.h"

#include <stddef.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/names.h"
#include "import.h"
#include "messages.h"
#include "session.h"

namespace {

// Where ancestry does not decide, entries are imported in this order of
// types, and every other type after them.
const char* const kTypeOrder[] = {"Structure", "Function", "UserObject", "Menu", "Window"};

int TypeRank(const char* type) {
  int rank = 0;
  for (const char* known : kTypeOrder) {
    if (strcmp(type, known) == 0) return rank;
    ++rank;
  }
  return rank;
}

// One source file of the application, with what decides its place in the import.
struct ApplicationSource {
  SourceFile file;
  size_t library = 0;  // its library's place in the list
  int rank = 0;
  std::string ancestor;    // from "global type NAME from ANCESTOR"; empty when there is none
  int ancestorIndex = -1;  // the source of the ancestor, or -1 when it is not one of the sources
};

// A bootstrap as it goes: the application, its sources as read and ordered,
// and what the compiler said of each.
struct Bootstrap {
  std::vector<std::string> libraries;  // --libs
  std::string applicationLibrary;      // --app
  std::string applicationName;
  size_t applicationIndex = 0;  // the application library's place in the list
  std::vector<ApplicationSource> sources;
  std::vector<bool> kept;                              // each library: it has no folder and is left as it is
  size_t rebuilt = 0;                                  // libraries not kept
  size_t application = 0;                              // the application object's source
  std::vector<size_t> order;                           // the other sources, in import order
  std::vector<std::vector<CompilerMessage>> messages;  // each source's latest compiler messages
  std::vector<std::string> reasons;                    // ORCA's text of each source's last failed regenerate
  std::vector<size_t> failing;                         // the sources that reported errors, in import order
  int regenerated = 0;
  int passes = 0;
};

// The ancestor in the first line "global type NAME from ANCESTOR".
std::string AncestorOf(const std::string& text) {
  for (const std::string& raw : Split(text, '\n')) {
    std::string line = raw;
    std::replace(line.begin(), line.end(), '\t', ' ');
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    std::vector<std::string> words;
    for (const std::string& word : Split(line, ' '))
      if (!word.empty()) words.push_back(word);
    if (words.size() >= 5 && SameName(words[0], "global") && SameName(words[1], "type") && SameName(words[3], "from")) {
      std::string ancestor = words[4];
      size_t tick = ancestor.find('`');
      return tick == std::string::npos ? ancestor : ancestor.substr(0, tick);
    }
  }
  return std::string();
}

// The sources of one library: FOLDER\<library>.src\, or FOLDER itself for
// a one-library application without that subfolder, read and converted as
// the import reads them. A library that exists and has no folder (one the
// application uses without its sources, a vendor's) is left as it is: kept.
bool ReadLibrarySources(Probe* probe, const std::string& folder, size_t index, Bootstrap* b) {
  const std::string& library = b->libraries[index];
  std::string where = folder + "\\" + BaseName(library) + ".src";
  DWORD attributes = GetFileAttributesA(where.c_str());
  bool found = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  if (!found && b->libraries.size() == 1) where = folder;
  attributes = GetFileAttributesA(where.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (IsLibraryFile(library)) {
      Print("bootstrap: no folder " + where + " for " + library + ": the library exists and is left as it is");
      b->kept[index] = true;
      --b->rebuilt;
      return true;
    }
    Problem(probe, "bootstrap: no folder " + where + " for " + library + ", and the library does not exist");
    return false;
  }
  std::vector<SourceFile> files;
  SourceFileCounts counts;
  ReadFolder(WideOfAnsi(where), where + "\\", library, probe->options->comment, &files, &counts);
  for (const SourceFile& file : files) {
    ApplicationSource source;
    source.file = file;
    source.library = index;
    source.rank = TypeRank(file.type);
    source.ancestor = AncestorOf(file.source.text);
    b->sources.push_back(source);
  }
  if (counts.failed > 0) probe->failed = true;
  return counts.failed == 0;
}

// Reads the sources of every library and checks them: no entry has two
// files, and the application object's source is there. False, with every
// problem printed, when anything is wrong.
bool ReadAndCheck(Probe* probe, const std::string& folder, Bootstrap* b) {
  for (size_t i = 0; i < b->libraries.size(); ++i)
    if (SameName(b->libraries[i], b->applicationLibrary)) b->applicationIndex = i;
  bool good = true;
  b->kept.assign(b->libraries.size(), false);
  b->rebuilt = b->libraries.size();
  for (size_t i = 0; i < b->libraries.size(); ++i) good = ReadLibrarySources(probe, folder, i, b) && good;
  int application = -1;
  const std::vector<ApplicationSource>& sources = b->sources;
  for (size_t i = 0; i < sources.size(); ++i) {
    const SourceFile& file = sources[i].file;
    for (size_t j = 0; j < i; ++j) {
      const SourceFile& other = sources[j].file;
      if (SameName(file.entry, other.entry) && strcmp(file.type, other.type) == 0) {
        Problem(probe, "bootstrap: " + file.shown + " and " + other.shown + " are both " + file.entry + " (" +
                           file.type + ")");
        good = false;
      }
    }
    if (sources[i].library == b->applicationIndex && strcmp(file.type, "Application") == 0 &&
        SameName(file.entry, b->applicationName))
      application = static_cast<int>(i);
  }
  if (application < 0) {
    Problem(probe, "bootstrap: no source of the application " + b->applicationName + " (" + b->applicationName +
                       ".sra) for " + b->applicationLibrary);
    return false;
  }
  b->application = static_cast<size_t>(application);
  return good;
}

// Links each source to its ancestor among the sources and orders them,
// ancestors first, then by type, library and name. False, with every cycle
// named, when ancestry goes round.
bool Order(Probe* probe, std::vector<ApplicationSource>* sources, std::vector<size_t>* order) {
  size_t n = sources->size();
  for (ApplicationSource& source : *sources) {
    for (size_t j = 0; j < n && !source.ancestor.empty(); ++j) {
      const SourceFile& other = (*sources)[j].file;
      // An object's ancestor is of its own type; another type of that name is not it.
      if (SameName(other.entry, source.ancestor) && strcmp(other.type, source.file.type) == 0)
        source.ancestorIndex = static_cast<int>(j);
    }
  }
  std::vector<bool> placed(n, false);
  for (size_t step = 0; step < n; ++step) {
    int best = -1;
    for (size_t i = 0; i < n; ++i) {
      const ApplicationSource& s = (*sources)[i];
      if (placed[i] || (s.ancestorIndex >= 0 && !placed[static_cast<size_t>(s.ancestorIndex)])) continue;
      if (best < 0) {
        best = static_cast<int>(i);
        continue;
      }
      const ApplicationSource& b = (*sources)[static_cast<size_t>(best)];
      if (s.rank != b.rank         ? s.rank < b.rank
          : s.library != b.library ? s.library < b.library
                                   : CompareNames(s.file.entry, b.file.entry) < 0)
        best = static_cast<int>(i);
    }
    if (best < 0) break;
    placed[static_cast<size_t>(best)] = true;
    order->push_back(static_cast<size_t>(best));
  }
  if (order->size() == n) return true;
  // What is left waits on a cycle: walk up from each until a name repeats.
  std::vector<bool> reported(n, false);
  for (size_t i = 0; i < n; ++i) {
    if (placed[i] || reported[i]) continue;
    std::vector<size_t> path;
    size_t at = i;
    while (std::find(path.begin(), path.end(), at) == path.end() && !reported[at]) {
      path.push_back(at);
      at = static_cast<size_t>((*sources)[at].ancestorIndex);
    }
    for (size_t p : path) reported[p] = true;
    size_t start = static_cast<size_t>(std::find(path.begin(), path.end(), at) - path.begin());
    if (start == path.size()) continue;  // it led into a cycle named already
    // Named from its first source, so a cycle reads the same wherever the walk met it.
    std::vector<size_t> ring(path.begin() + static_cast<std::ptrdiff_t>(start), path.end());
    std::rotate(ring.begin(), std::min_element(ring.begin(), ring.end()), ring.end());
    std::string cycle;
    for (size_t p : ring) cycle += (*sources)[p].file.entry + " -> ";
    cycle += (*sources)[ring[0]].file.entry;
    Problem(probe, "bootstrap: the ancestors go round in a cycle: " + cycle);
  }
  return false;
}

// Copies each library that exists and is rebuilt to a backup beside it,
// unless --no-backup; false, printed, when one cannot be copied.
bool BackUpLibraries(Probe* probe, const Bootstrap& b) {
  for (size_t i = 0; i < b.libraries.size(); ++i) {
    const std::string& library = b.libraries[i];
    if (b.kept[i] || !IsLibraryFile(library) || Given(*probe->options, OPTION_NO_BACKUP)) continue;
    std::string backup, why;
    if (!BackUp(library, &backup, &why)) {
      Problem(probe, "bootstrap: " + why + "; nothing was changed (--no-backup goes on without a backup)");
      return false;
    }
    Print("backup of " + library + ": " + backup);
  }
  return true;
}

// The messages of one entry: those that name it.
std::vector<CompilerMessage> MessagesOf(const std::vector<CompilerMessage>& messages, const std::string& entry) {
  std::vector<CompilerMessage> mine;
  for (const CompilerMessage& message : messages)
    if (SameName(message.entry, entry)) mine.push_back(message);
  return mine;
}

void PrintMessage(const CompilerMessage& message) { Print("  " + message.sent); }

// Fetches a compile's messages into messages, grouped by names, and prints
// them; the call was reported already.
void FetchMessages(Probe* probe, int32_t n, const std::vector<std::string>& names,
                   std::vector<CompilerMessage>* messages) {
  int32_t lastResult = probe->session.lastResult;
  std::string text;
  FetchText(probe, n, &text);
  *messages = GroupCompilerMessages(text, names);
  for (const CompilerMessage& message : *messages) PrintMessage(message);
  probe->session.lastResult = lastResult;
}

// The first session creates the libraries that do not exist and imports the
// application object alone, with the application's library as the whole
// list and no current application. The application is failing when its
// import failed or sent messages.
bool FirstSession(Probe* probe, Bootstrap* b) {
  if (probe->open) {
    Print("bootstrap: the session is closed; the bootstrap opens its own");
    CloseSession(probe);
  }
  if (!OpenSession(probe)) return false;
  for (const std::string& library : b->libraries) {
    if (IsLibraryFile(library)) continue;
    int32_t result = 0;
    if (!Call(probe, "ORCA_LibraryCreate", &result, library.c_str(), "") ||
        !Report(probe, "ORCA_LibraryCreate(" + Quoted(library) + ", \"\")", result))
      return false;
  }
  if (!SetLibraryList(probe, {b->applicationLibrary}) || !SetApplication(probe, "", "")) return false;
  SourceFile application = b->sources[b->application].file;
  application.library = b->applicationLibrary;  // as the list names it
  int32_t n = 0;
  bool compiled = false;
  if (!CallImport(probe, application, &n, &compiled)) return false;
  std::vector<CompilerMessage> messages;
  FetchMessages(probe, n, {application.entry}, &messages);
  CloseSession(probe);
  if (!compiled || !messages.empty()) {
    b->failing.push_back(b->application);
    b->messages[b->application] = messages;
  }
  return true;
}

// The second session sets the whole list and the application and imports
// everything else in one list, in order. Each entry the messages name is
// failing; so is every entry of a failed list whose messages name none, as
// regenerating tells which failed.
bool SecondSession(Probe* probe, Bootstrap* b) {
  if (!OpenSession(probe) || !SetLibraryList(probe, b->libraries) ||
      !SetApplication(probe, b->applicationLibrary, b->applicationName))
    return false;
  std::vector<CompilerMessage> messages;
  bool listCompiled = true;
  if (!b->order.empty()) {
    std::vector<const SourceFile*> files;
    std::vector<std::string> entries;
    std::string shown;
    for (size_t i : b->order) {
      const SourceFile& file = b->sources[i].file;
      files.push_back(&file);
      entries.push_back(file.entry);
      shown += (shown.empty() ? "" : ", ") + file.entry;
    }
    int32_t n = 0;
    if (!CallImportList(probe, files,
                        Format("%lu entries: %s", static_cast<unsigned long>(files.size()), shown.c_str()), &n,
                        &listCompiled))
      return false;
    FetchMessages(probe, n, entries, &messages);
  }
  bool named = false;
  for (size_t i : b->order) {
    b->messages[i] = MessagesOf(messages, b->sources[i].file.entry);
    named = named || !b->messages[i].empty();
  }
  for (size_t i : b->order)
    if (!b->messages[i].empty() || (!listCompiled && !named)) b->failing.push_back(i);
  // ORCA lets the application's import fail; the list's failure is the list's.
  probe->failed = false;
  return true;
}

// Regenerates one entry; true when it compiled. Its messages replace the
// entry's earlier ones where it sent any; reason receives ORCA's text.
bool Regenerate(Probe* probe, const SourceFile& file, std::vector<CompilerMessage>* messages, std::string* reason) {
  int32_t n = 0;
  if (!Call(probe, "ORCA_CompileEntryRegenerate", &n, file.library.c_str(), file.entry.c_str(), file.type))
    return false;
  bool ok = Report(probe,
                   "ORCA_CompileEntryRegenerate(" + Quoted(file.library) + ", " + Quoted(file.entry) + ", " +
                       Quoted(file.type) + ")",
                   n);
  *reason = ok || probe->outcome->calls.empty() ? std::string() : probe->outcome->calls.back().text;
  std::vector<CompilerMessage> sent;
  FetchMessages(probe, n, {file.entry}, &sent);
  if (ok || !sent.empty()) *messages = sent;
  return ok;
}

// Regenerates the failing entries in import order, pass after pass, while a
// pass leaves fewer failing: at most as many passes as entries.
void RegeneratePasses(Probe* probe, Bootstrap* b) {
  size_t entries = b->order.size() + 1;
  while (!b->failing.empty() && static_cast<size_t>(b->passes) < entries) {
    ++b->passes;
    Print(Format("regenerate pass %d: %lu entr%s", b->passes, static_cast<unsigned long>(b->failing.size()),
                 b->failing.size() == 1 ? "y" : "ies"));
    std::vector<size_t> still;
    for (size_t i : b->failing) {
      ++b->regenerated;
      if (!Regenerate(probe, b->sources[i].file, &b->messages[i], &b->reasons[i])) still.push_back(i);
    }
    bool fewer = still.size() < b->failing.size();
    b->failing = still;
    if (!fewer) break;
  }
}

// Names every entry that still fails with its messages, and gives the
// command its counts, messages and summary.
void Summarize(Probe* probe, const Bootstrap& b) {
  std::vector<CompilerMessage> remaining;
  for (size_t i : b.failing) {
    const SourceFile& file = b.sources[i].file;
    Print("FAILED " + file.entry + " (" + file.type + ") in " + file.library + ":" +
          (b.reasons[i].empty() ? "" : " " + b.reasons[i]));
    for (const CompilerMessage& message : b.messages[i]) {
      PrintMessage(message);
      remaining.push_back(message);
    }
  }
  size_t entries = b.order.size() + 1;
  CommandOutcome* outcome = probe->outcome;
  outcome->messages = remaining;
  outcome->counted = true;
  outcome->imported = static_cast<int>(entries);
  outcome->regenerated = b.regenerated;
  outcome->failedEntries = static_cast<int>(b.failing.size());
  probe->failed = !b.failing.empty();
  probe->summary =
      Format("bootstrap: imported %lu entries into %lu librar%s, regenerated %d in %d pass%s, %lu failed",
             static_cast<unsigned long>(entries), static_cast<unsigned long>(b.rebuilt), b.rebuilt == 1 ? "y" : "ies",
             b.regenerated, b.passes, b.passes == 1 ? "" : "es", static_cast<unsigned long>(b.failing.size()));
}

}  // namespace

void RunBootstrap(Probe* probe, const Words& w) {
  const Options& options = *probe->options;
  Bootstrap b;
  b.libraries = options.libraries;
  b.applicationLibrary = options.applicationLibrary;
  b.applicationName = options.applicationName;
  // Everything is read and ordered before anything is changed.
  if (!ReadAndCheck(probe, w[1], &b) || !Order(probe, &b.sources, &b.order)) {
    Print("bootstrap: nothing was changed");
    return;
  }
  b.order.erase(std::find(b.order.begin(), b.order.end(), b.application));  // imported first, alone
  b.messages.resize(b.sources.size());
  b.reasons.resize(b.sources.size());
  if (!BackUpLibraries(probe, b) || !FirstSession(probe, &b) || !SecondSession(probe, &b)) return;
  RegeneratePasses(probe, &b);
  Summarize(probe, b);
}
