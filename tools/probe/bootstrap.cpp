// bootstrap: an application rebuilt from its source files in two sessions,
// as ORCA's guide builds a new application. The first session deletes the
// entries of existing libraries that have no source, creates the libraries
// that do not exist and imports the application object alone, with the
// application's library as the whole list and no current application; the
// second sets the whole list and the application, imports everything else in
// one list with every ancestor before its descendants, and regenerates the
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
  std::vector<std::string> folders;                    // each library's folder of sources
  size_t rebuilt = 0;                                  // libraries not kept
  size_t application = 0;                              // the application object's source
  std::vector<size_t> order;                           // the other sources, in import order
  std::vector<LibraryBefore> before;                   // the rebuilt libraries as they were
  std::vector<std::vector<CompilerMessage>> messages;  // each source's latest compiler messages
  std::vector<std::string> reasons;                    // ORCA's text of each source's last failed regenerate
  std::vector<bool> stored;                            // each source: its library holds it
  std::vector<size_t> failing;                         // the sources that reported errors, in import order
  std::vector<size_t> lost;                            // the sources ORCA did not store
  std::string refusal;                                 // how ORCA refused the whole import list, if it did
  int deleted = 0;                                     // entries without a source deleted
  int extra = 0;                                       // and kept (--keep-extra)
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

std::string Called(const SourceFile& file) { return file.entry + " (" + file.type + ")"; }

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
  b->folders[index] = where;
  Progress(Format("bootstrap: reading the sources of library %lu of %lu, %s, from %s",
                  static_cast<unsigned long>(index + 1), static_cast<unsigned long>(b->libraries.size()),
                  library.c_str(), where.c_str()));
  std::vector<SourceFile> files;
  SourceFileCounts counts;
  ReadFolder(WideOfAnsi(where), where + "\\", library, probe->options->comment, Given(*probe->options, OPTION_ANSI),
             &files, &counts);
  for (const SourceFile& file : files) {
    ApplicationSource source;
    source.file = file;
    source.library = index;
    source.rank = TypeRank(file.type);
    source.ancestor = AncestorOf(file.source.text);
    b->sources.push_back(source);
  }
  if (counts.failed > 0) {
    probe->failed = true;
    if (probe->outcome->problem.empty())
      probe->outcome->problem = "bootstrap: " + counts.first + "; nothing was changed";
  }
  return counts.failed == 0;
}

// Reads the sources of every library and checks them: every file names an
// entry ORCA takes (a refusal of the command otherwise) and the application
// object's source is there. Two libraries may each hold an entry of one name,
// as PowerBuilder allows: each is imported into its own library, with a
// warning. False, with every problem printed, when anything is wrong.
bool ReadAndCheck(Probe* probe, const std::string& folder, Bootstrap* b) {
  for (size_t i = 0; i < b->libraries.size(); ++i)
    if (SameName(b->libraries[i], b->applicationLibrary)) b->applicationIndex = i;
  bool good = true;
  b->kept.assign(b->libraries.size(), false);
  b->folders.assign(b->libraries.size(), std::string());
  b->rebuilt = b->libraries.size();
  for (size_t i = 0; i < b->libraries.size(); ++i) good = ReadLibrarySources(probe, folder, i, b) && good;
  const std::vector<ApplicationSource>& sources = b->sources;
  std::vector<const SourceFile*> files;
  for (const ApplicationSource& source : sources) files.push_back(&source.file);
  if (!CheckEntryNames(probe, files, "bootstrap")) return false;
  int application = -1;
  for (size_t i = 0; i < sources.size(); ++i) {
    const SourceFile& file = sources[i].file;
    for (size_t j = 0; j < i; ++j) {
      const SourceFile& other = sources[j].file;
      // A folder holds one file of a name: two are two libraries', read in
      // the list's order, so other's library comes first.
      if (!SameName(file.entry, other.entry) || strcmp(file.type, other.type) != 0) continue;
      Print("warning: bootstrap: " + Called(file) + " has a source for two libraries, " + other.shown + " and " +
            file.shown + "; each is imported into its own library, and ORCA uses the one in " + other.library +
            ", the first of the list (descendants inherit from that copy)");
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
// ancestors first, then by type, library and name. An ancestor with copies in
// two libraries is the copy ORCA uses, the first of the list. False, with
// every cycle named, when ancestry goes round.
bool Order(Probe* probe, std::vector<ApplicationSource>* sources, std::vector<size_t>* order) {
  size_t n = sources->size();
  for (ApplicationSource& source : *sources) {
    for (size_t j = 0; j < n && !source.ancestor.empty() && source.ancestorIndex < 0; ++j) {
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

// Copies each library that exists and is rebuilt to a backup beside it, as
// the options say; false, printed, when one cannot be copied.
bool BackUpLibraries(Probe* probe, const Bootstrap& b) {
  for (size_t i = 0; i < b.libraries.size(); ++i) {
    if (b.kept[i] || !IsLibraryFile(b.libraries[i])) continue;
    std::string backup;
    if (!BackUpAsAsked(probe, b.libraries[i], &backup)) return false;
  }
  return true;
}

// Gives each message of a compile of the sources of positions (in import
// order) to its source: an "Object: NAME" line names the sources of that name
// among them. Two copies of one name in two libraries are told apart by
// nothing in ORCA's messages, so both take them, each located in its own
// file, and regenerating tells which fails. The messages are printed.
void AssignMessages(const std::vector<CompilerMessage>& messages, const std::vector<size_t>& positions, Bootstrap* b) {
  std::vector<size_t> current;
  for (const CompilerMessage& message : messages) {
    if (HeadsEntry(message) || current.empty()) {
      current.clear();
      for (size_t i : positions)
        if (SameName(b->sources[i].file.entry, message.entry)) current.push_back(i);
    }
    for (size_t i : current) {
      const SourceFile& file = b->sources[i].file;
      CompilerMessage located = message;
      Locate(&located, file.shown, file.source.headerLines);
      b->messages[i].push_back(located);
    }
    CompilerMessage shown = message;
    if (current.size() == 1)
      Locate(&shown, b->sources[current[0]].file.shown, b->sources[current[0]].file.source.headerLines);
    Print(MessageLines(shown));
  }
}

// Fetches a compile's messages into the sources of positions; the call was
// reported already.
void FetchMessages(Probe* probe, int32_t n, const std::vector<size_t>& positions, Bootstrap* b) {
  int32_t lastResult = probe->session.lastResult;
  std::string text;
  FetchText(probe, n, &text);
  for (size_t i : positions) b->messages[i].clear();
  AssignMessages(GroupCompilerMessages(text, std::vector<std::string>()), positions, b);
  probe->session.lastResult = lastResult;
}

// Deletes the entries of each rebuilt library that existed that no source
// stands for, so that the application is what source control holds;
// --keep-extra keeps them. Each is named. False, printed, when one cannot
// be deleted.
bool DeleteExtras(Probe* probe, Bootstrap* b) {
  bool keep = Given(*probe->options, OPTION_KEEP_EXTRA);
  for (size_t i = 0; i < b->libraries.size(); ++i) {
    if (b->kept[i]) continue;
    const LibraryBefore* before = BeforeOf(&b->before, b->libraries[i]);
    if (!before->existed) continue;
    for (const DirectoryEntry& entry : before->entries) {
      bool sourced = false;
      for (const ApplicationSource& source : b->sources)
        sourced = sourced ||
                  (source.library == i && source.file.type == entry.type && SameName(source.file.entry, entry.name));
      if (sourced) continue;
      std::string called = entry.name + " (" + entry.type + ")";
      if (keep || !ExtensionOf(entry.type)) {
        Print("bootstrap: kept " + called + " in " + b->libraries[i] + ", which has no source in " + b->folders[i] +
              (keep ? " (--keep-extra)" : " (its type has no source file)"));
        ++b->extra;
        continue;
      }
      int32_t result = 0;
      if (!Call(probe, "ORCA_LibraryEntryDelete", &result, b->libraries[i].c_str(), entry.name.c_str(),
                entry.type.c_str()) ||
          !Report(probe,
                  "ORCA_LibraryEntryDelete(" + Quoted(b->libraries[i]) + ", " + Quoted(entry.name) + ", " +
                      Quoted(entry.type) + ")",
                  result)) {
        Problem(probe, "bootstrap: " + called + " cannot be deleted from " + b->libraries[i] +
                           "; the bootstrap stops (--keep-extra keeps entries without a source)");
        return false;
      }
      Print("bootstrap: deleted " + called + " from " + b->libraries[i] + ": it has no source in " + b->folders[i] +
            " (--keep-extra keeps such entries)");
      ++b->deleted;
    }
  }
  return true;
}

// Records what became of the sources of positions after their import: the
// stored ones that reported errors are failing, the others that ORCA did not
// store are lost. Each entry of a failed compile whose messages name none is
// failing, as regenerating tells which failed.
void Record(Probe* probe, const std::vector<size_t>& positions, bool compiled, Bootstrap* b) {
  std::vector<const SourceFile*> files;
  std::vector<CompilerMessage> messages;
  for (size_t i : positions) {
    files.push_back(&b->sources[i].file);
    messages.insert(messages.end(), b->messages[i].begin(), b->messages[i].end());
  }
  std::vector<EntryOutcome> outcomes;
  Outcomes(probe, files, &b->before, messages, compiled, &outcomes);
  bool named = false;
  bool any = false;  // anything stored: a list refused whole is said once, not entry by entry
  for (size_t k = 0; k < positions.size(); ++k) {
    named = named || !b->messages[positions[k]].empty();
    any = any || outcomes[k].fate != ENTRY_NOT_STORED;
  }
  for (size_t k = 0; k < positions.size(); ++k) {
    size_t i = positions[k];
    const SourceFile& file = b->sources[i].file;
    b->stored[i] = outcomes[k].fate != ENTRY_NOT_STORED;
    if (outcomes[k].oldGone)
      Print("ORCA deleted the old version of " + Called(file) + " from " + file.library +
            " before the import, and the library no longer holds it; its backup does");
    if (!b->stored[i]) {
      b->lost.push_back(i);
      if (any || positions.size() == 1)
        Print("not imported: " + Called(file) + " into " + file.library + ", from " + file.shown);
      continue;
    }
    if (!b->messages[i].empty() || (!compiled && !named)) b->failing.push_back(i);
  }
}

// The first session deletes the entries without a source, creates the
// libraries that do not exist and imports the application object alone,
// with the application's library as the whole list and no current
// application.
bool FirstSession(Probe* probe, Bootstrap* b) {
  if (probe->open) {
    Print("bootstrap: the session is closed; the bootstrap opens its own");
    CloseSession(probe);
  }
  if (!OpenSession(probe)) return false;
  b->before.reserve(b->libraries.size());  // BeforeOf's pointers stay valid
  for (size_t i = 0; i < b->libraries.size(); ++i)
    if (!b->kept[i]) BeforeOf(&b->before, b->libraries[i]);
  if (!ListBefore(probe, &b->before) || !DeleteExtras(probe, b)) return false;
  for (const std::string& library : b->libraries) {
    if (IsLibraryFile(library)) continue;
    int32_t result = 0;
    if (!Call(probe, "ORCA_LibraryCreate", &result, library.c_str(), "") ||
        !Report(probe, "ORCA_LibraryCreate(" + Quoted(library) + ", \"\")", result))
      return false;
    probe->created.push_back(library);
  }
  if (!SetLibraryList(probe, {b->applicationLibrary}) || !SetApplication(probe, "", "")) return false;
  ApplicationSource& application = b->sources[b->application];
  application.file.library = b->applicationLibrary;  // as the list names it
  Progress("bootstrap: importing the application object " + application.file.entry);
  int32_t n = 0;
  bool compiled = false;
  if (!CallImport(probe, application.file, &n, &compiled)) return false;
  FetchMessages(probe, n, {b->application}, b);
  Record(probe, {b->application}, compiled, b);
  CloseSession(probe);
  return true;
}

// The second session sets the whole list and the application and imports
// everything else in one list, in order. When ORCA refuses the whole list,
// the bootstrap says so and stops there.
bool SecondSession(Probe* probe, Bootstrap* b) {
  if (!OpenSession(probe) || !SetLibraryList(probe, b->libraries) ||
      !SetApplication(probe, b->applicationLibrary, b->applicationName))
    return false;
  if (b->order.empty()) return true;
  std::vector<const SourceFile*> files;
  std::vector<std::string> entries;
  for (size_t i : b->order) {
    files.push_back(&b->sources[i].file);
    entries.push_back(b->sources[i].file.entry);
  }
  Progress(Format("bootstrap: importing %lu entries in one call", static_cast<unsigned long>(files.size())));
  int32_t n = 0;
  bool compiled = true;
  std::string shown = ListForCall(Format("%lu entries", static_cast<unsigned long>(files.size())), ": ", entries);
  if (!CallImportList(probe, files, shown, &n, &compiled)) return false;
  std::string orca = compiled || probe->outcome->calls.empty() ? "" : probe->outcome->calls.back().text;
  FetchMessages(probe, n, b->order, b);
  Record(probe, b->order, compiled, b);
  bool any = false;
  for (size_t i : b->order) any = any || b->stored[i];
  if (!compiled && !any) {
    std::vector<CompilerMessage> messages;
    for (size_t i : b->order) messages.insert(messages.end(), b->messages[i].begin(), b->messages[i].end());
    int objected = ObjectedTo(orca, messages, files);
    b->refusal = Format("ORCA refused the whole import list of %lu entries: nothing of it was imported (%s)",
                        static_cast<unsigned long>(files.size()), orca.c_str()) +
                 (objected >= 0 ? "; it objected to " + Called(*files[static_cast<size_t>(objected)]) + " from " +
                                      files[static_cast<size_t>(objected)]->shown
                                : "; ORCA's answer names no entry of the list");
    if (probe->outcome->problem.empty()) probe->outcome->problem = "bootstrap: " + b->refusal;  // the summary says it
    // Nothing of the list is there to regenerate.
    b->failing.erase(std::remove_if(b->failing.begin(), b->failing.end(),
                                    [&](size_t i) { return i != b->application; }),
                     b->failing.end());
  }
  // ORCA lets the application's import fail; the list's failure is the list's.
  probe->failed = !b->refusal.empty();
  return true;
}

// Regenerates one entry; true when it compiled. Its messages replace the
// entry's earlier ones where it sent any; reason receives ORCA's text.
bool Regenerate(Probe* probe, size_t i, Bootstrap* b) {
  const SourceFile& file = b->sources[i].file;
  int32_t n = 0;
  if (!Call(probe, "ORCA_CompileEntryRegenerate", &n, file.library.c_str(), file.entry.c_str(), file.type))
    return false;
  bool ok = Report(probe,
                   "ORCA_CompileEntryRegenerate(" + Quoted(file.library) + ", " + Quoted(file.entry) + ", " +
                       Quoted(file.type) + ")",
                   n);
  b->reasons[i] = ok || probe->outcome->calls.empty() ? std::string() : probe->outcome->calls.back().text;
  std::vector<CompilerMessage> earlier = b->messages[i];
  FetchMessages(probe, n, {i}, b);
  if (!ok && b->messages[i].empty()) b->messages[i] = earlier;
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
    for (size_t k = 0; k < b->failing.size(); ++k) {
      size_t i = b->failing[k];
      Progress(Format("regenerate pass %d: entry %lu of %lu: %s", b->passes, static_cast<unsigned long>(k + 1),
                      static_cast<unsigned long>(b->failing.size()), Called(b->sources[i].file).c_str()));
      ++b->regenerated;
      if (!Regenerate(probe, i, b)) still.push_back(i);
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
    Print("FAILED " + Called(file) + " in " + file.library + ":" + (b.reasons[i].empty() ? "" : " " + b.reasons[i]));
    for (const CompilerMessage& message : b.messages[i]) {
      Print(MessageLines(message));
      remaining.push_back(message);
    }
  }
  size_t imported = 0;
  for (bool stored : b.stored) imported += stored;
  size_t failed = b.failing.size() + b.lost.size();
  CommandOutcome* outcome = probe->outcome;
  outcome->messages = remaining;
  outcome->counted = true;
  outcome->imported = static_cast<int>(imported);
  outcome->regenerated = b.regenerated;
  outcome->failedEntries = static_cast<int>(failed);
  probe->failed = failed > 0;
  std::string summary = "bootstrap: ";
  if (!b.refusal.empty()) summary += b.refusal + "; ";
  summary += Format("imported %lu entr%s into %lu librar%s, regenerated %d in %d pass%s, %lu failed",
                    static_cast<unsigned long>(imported), imported == 1 ? "y" : "ies",
                    static_cast<unsigned long>(b.rebuilt), b.rebuilt == 1 ? "y" : "ies", b.regenerated, b.passes,
                    b.passes == 1 ? "" : "es", static_cast<unsigned long>(failed));
  if (!b.lost.empty() && b.refusal.empty())
    summary += Format(" (%lu not imported, named above)", static_cast<unsigned long>(b.lost.size()));
  if (b.deleted > 0)
    summary += Format("; deleted %d entr%s without a source (named above)", b.deleted, b.deleted == 1 ? "y" : "ies");
  if (b.extra > 0)
    summary += Format("; kept %d entr%s without a source (named above)", b.extra, b.extra == 1 ? "y" : "ies");
  probe->summary = summary;
  if (probe->failed && outcome->problem.empty()) outcome->problem = summary;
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
    if (!probe->outcome->refused) Print("bootstrap: nothing was changed");
    return;
  }
  b.order.erase(std::find(b.order.begin(), b.order.end(), b.application));  // imported first, alone
  b.messages.resize(b.sources.size());
  b.reasons.resize(b.sources.size());
  b.stored.assign(b.sources.size(), false);
  if (!BackUpLibraries(probe, b) || !FirstSession(probe, &b) || !SecondSession(probe, &b)) return;
  RegeneratePasses(probe, &b);
  Summarize(probe, b);
}
