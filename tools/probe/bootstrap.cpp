// bootstrap: an application rebuilt from its source files in two sessions,
// as ORCA's guide builds a new application. The first session creates the
// libraries that do not exist and imports the application object alone, with
// the application's library as the whole list and no current application;
// the second sets the whole list and the application, imports everything else
// in one list with every ancestor before its descendants, and regenerates the
// entries that reported errors, pass after pass, while a pass still helps.
#include <string.h>

#include <stddef.h>

#include <algorithm>
#include <string>
#include <vector>

#include "probe.h"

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

// One source file of the application.
struct Source {
  size_t library = 0;  // its library's place in the list
  std::string file;
  std::string entry;
  const char* type = nullptr;
  int rank = 0;
  std::string text;  // what ORCA receives: the source without the painter's header lines
  std::string comment;
  std::string ancestor;    // from "global type NAME from ANCESTOR"; empty when there is none
  int ancestorIndex = -1;  // the source of the ancestor, or -1 when it is not one of the sources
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
    if (words.size() >= 5 && _stricmp(words[0].c_str(), "global") == 0 && _stricmp(words[1].c_str(), "type") == 0 &&
        _stricmp(words[3].c_str(), "from") == 0) {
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
bool ReadLibrarySources(Probe* probe, const std::string& folder, const std::string& library, size_t index, bool flat,
                        std::vector<Source>* sources, bool* kept) {
  *kept = false;
  std::string where = folder + "\\" + BaseName(library) + ".src";
  DWORD attributes = GetFileAttributesA(where.c_str());
  bool found = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  if (!found && flat) where = folder;
  attributes = GetFileAttributesA(where.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (IsLibraryFile(library)) {
      Print("bootstrap: no folder " + where + " for " + library + ": the library exists and is left as it is");
      *kept = true;
      return true;
    }
    Problem(probe, "bootstrap: no folder " + where + " for " + library + ", and the library does not exist");
    return false;
  }
  std::vector<Found> files;
  Tally tally;
  ReadFolder(WideOfAnsi(where), where + "\\", library, probe->options->comment, &files, &tally);
  for (const Found& file : files) {
    Source source;
    source.library = index;
    source.file = file.shown;
    source.entry = file.entry;
    source.type = file.type;
    source.rank = TypeRank(file.type);
    source.text = file.source.text;
    source.comment = file.source.comment;
    source.ancestor = AncestorOf(file.source.text);
    sources->push_back(source);
  }
  if (tally.failed > 0) probe->failed = true;
  return tally.failed == 0;
}

// Links each source to its ancestor among the sources and orders them,
// ancestors first, then by type, library and name. False, with every cycle
// named, when ancestry goes round.
bool Order(Probe* probe, std::vector<Source>* sources, std::vector<size_t>* order) {
  size_t n = sources->size();
  for (Source& source : *sources) {
    for (size_t j = 0; j < n && !source.ancestor.empty(); ++j) {
      const Source& other = (*sources)[j];
      // An object's ancestor is of its own type; another type of that name is not it.
      if (SameName(other.entry, source.ancestor) && strcmp(other.type, source.type) == 0)
        source.ancestorIndex = static_cast<int>(j);
    }
  }
  std::vector<bool> placed(n, false);
  for (size_t step = 0; step < n; ++step) {
    int best = -1;
    for (size_t i = 0; i < n; ++i) {
      const Source& s = (*sources)[i];
      if (placed[i] || (s.ancestorIndex >= 0 && !placed[static_cast<size_t>(s.ancestorIndex)])) continue;
      if (best < 0) {
        best = static_cast<int>(i);
        continue;
      }
      const Source& b = (*sources)[static_cast<size_t>(best)];
      if (s.rank != b.rank         ? s.rank < b.rank
          : s.library != b.library ? s.library < b.library
                                   : _stricmp(s.entry.c_str(), b.entry.c_str()) < 0)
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
    for (size_t p : ring) cycle += (*sources)[p].entry + " -> ";
    cycle += (*sources)[ring[0]].entry;
    Problem(probe, "bootstrap: the ancestors go round in a cycle: " + cycle);
  }
  return false;
}

// The messages of one entry: those that name it.
std::vector<CompilerMessage> MessagesOf(const std::vector<CompilerMessage>& messages, const std::string& entry) {
  std::vector<CompilerMessage> mine;
  for (const CompilerMessage& message : messages)
    if (SameName(message.entry, entry)) mine.push_back(message);
  return mine;
}

// Fetches a compile's messages into messages; the call was reported already.
void FetchMessages(Probe* probe, int32_t n, const std::vector<std::string>& names,
                   std::vector<CompilerMessage>* messages) {
  int32_t lastResult = probe->session.lastResult;
  std::string text;
  FetchText(probe, n, &text);
  *messages = ParseCompilerMessages(text, names);
  for (const CompilerMessage& message : *messages)
    Print(Format("  %ld\t%s\t%s\t%ld\t%ld", static_cast<long>(message.level), message.number.c_str(),
                 message.text.c_str(), static_cast<long>(message.column), static_cast<long>(message.line)));
  probe->session.lastResult = lastResult;
}

// Regenerates one entry; true when it compiled. Its messages replace the
// entry's earlier ones where it sent any; reason receives ORCA's text.
bool Regenerate(Probe* probe, const std::string& library, const Source& source, std::vector<CompilerMessage>* messages,
                std::string* reason) {
  int32_t n = 0;
  if (!Call(probe, "ORCA_CompileEntryRegenerate", &n, library.c_str(), source.entry.c_str(), source.type)) return false;
  bool ok = Report(
      probe,
      "ORCA_CompileEntryRegenerate(" + Quoted(library) + ", " + Quoted(source.entry) + ", " + Quoted(source.type) + ")",
      n);
  *reason = ok || probe->outcome->calls.empty() ? std::string() : probe->outcome->calls.back().text;
  std::vector<CompilerMessage> sent;
  FetchMessages(probe, n, {source.entry}, &sent);
  if (ok || !sent.empty()) *messages = sent;
  return ok;
}

}  // namespace

std::vector<CompilerMessage> ParseCompilerMessages(const std::string& text, const std::vector<std::string>& names) {
  std::vector<CompilerMessage> messages;
  std::string entry;
  bool afterContext = false;
  for (std::string line : Split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> fields = Split(line, '\t');
    CompilerMessage message = {entry, 0, std::string(), line, 0, 0};
    if (fields.size() >= 5) {
      ParseInteger(fields[0].c_str(), &message.level);
      message.number = fields[1];
      ParseInteger(fields[fields.size() - 2].c_str(), &message.column);
      ParseInteger(fields[fields.size() - 1].c_str(), &message.line);
      message.text = fields[2];
      for (size_t i = 3; i + 2 < fields.size(); ++i) message.text += "\t" + fields[i];
    }
    if (message.level == 0 && fields.size() >= 5) {
      static const char kObject[] = "Object: ";
      bool object = message.text.compare(0, strlen(kObject), kObject) == 0;
      std::string word = message.text.substr(object ? strlen(kObject) : 0);
      word = word.substr(0, word.find_first_of(" \t("));
      bool named = false;
      for (const std::string& name : names) {
        if (SameName(name, word)) {
          entry = name;
          named = true;
        }
      }
      if (!named && names.empty() && (object || !afterContext)) entry = word;
      message.entry = entry;
      afterContext = true;
    } else {
      afterContext = false;
    }
    messages.push_back(message);
  }
  return messages;
}

void RunBootstrap(Probe* probe, const Words& w) {
  const Options& options = *probe->options;
  const std::string& folder = w[1];
  const std::vector<std::string>& libraries = options.libraries;
  const std::string& applicationLibrary = options.applicationLibrary;
  const std::string& applicationName = options.applicationName;
  size_t applicationIndex = 0;
  for (size_t i = 0; i < libraries.size(); ++i)
    if (SameName(libraries[i], applicationLibrary)) applicationIndex = i;

  // Everything is read and ordered before anything is changed.
  std::vector<Source> sources;
  bool good = true;
  std::vector<bool> kept(libraries.size(), false);
  size_t rebuilt = libraries.size();
  for (size_t i = 0; i < libraries.size(); ++i) {
    bool left = false;
    good = ReadLibrarySources(probe, folder, libraries[i], i, libraries.size() == 1, &sources, &left) && good;
    kept[i] = left;
    rebuilt -= left ? 1 : 0;
  }
  int application = -1;
  for (size_t i = 0; i < sources.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (SameName(sources[i].entry, sources[j].entry) && strcmp(sources[i].type, sources[j].type) == 0) {
        Problem(probe, "bootstrap: " + sources[i].file + " and " + sources[j].file + " are both " + sources[i].entry +
                           " (" + sources[i].type + ")");
        good = false;
      }
    }
    if (sources[i].library == applicationIndex && strcmp(sources[i].type, "Application") == 0 &&
        SameName(sources[i].entry, applicationName))
      application = static_cast<int>(i);
  }
  if (application < 0) {
    Problem(probe, "bootstrap: no source of the application " + applicationName + " (" + applicationName +
                       ".sra) for " + applicationLibrary);
    good = false;
  }
  std::vector<size_t> order;
  if (!good || !Order(probe, &sources, &order)) {
    Print("bootstrap: nothing was changed");
    return;
  }
  order.erase(std::find(order.begin(), order.end(), static_cast<size_t>(application)));

  for (size_t i = 0; i < libraries.size(); ++i) {
    const std::string& library = libraries[i];
    if (kept[i] || !IsLibraryFile(library) || probe->options->noBackup) continue;
    std::string backup, why;
    if (!BackUp(library, &backup, &why)) {
      Problem(probe, "bootstrap: " + why + "; nothing was changed (--no-backup goes on without a backup)");
      return;
    }
    Print("backup of " + library + ": " + backup);
  }

  // The first session: the libraries, and the application object alone.
  if (probe->open) {
    Print("bootstrap: the session is closed; the bootstrap opens its own");
    CloseSession(probe);
  }
  if (!OpenSession(probe)) return;
  for (const std::string& library : libraries) {
    if (IsLibraryFile(library)) continue;
    int32_t result = 0;
    if (!Call(probe, "ORCA_LibraryCreate", &result, library.c_str(), "") ||
        !Report(probe, "ORCA_LibraryCreate(" + Quoted(library) + ", \"\")", result))
      return;
  }
  if (!SetLibraryList(probe, {applicationLibrary}) || !SetApplication(probe, "", "")) return;
  const Source& app = sources[static_cast<size_t>(application)];
  int32_t n = 0;
  int32_t length = static_cast<int32_t>(app.text.size());
  if (!Call(probe, "ORCA_CompileEntryImport", &n, applicationLibrary.c_str(), app.entry.c_str(), app.type,
            app.comment.c_str(), app.text.c_str(), length))
    return;
  bool applicationCompiled =
      Report(probe,
             Format("ORCA_CompileEntryImport(%s, %s, \"Application\", %s, <%ld bytes of %s>, %ld)",
                    Quoted(applicationLibrary).c_str(), Quoted(app.entry).c_str(), Quoted(app.comment).c_str(),
                    static_cast<long>(length), app.file.c_str(), static_cast<long>(length)),
             n);
  std::vector<CompilerMessage> applicationMessages;
  FetchMessages(probe, n, {app.entry}, &applicationMessages);
  CloseSession(probe);

  // The second session: the whole list and the application, then everything else.
  if (!OpenSession(probe) || !SetLibraryList(probe, libraries) ||
      !SetApplication(probe, applicationLibrary, applicationName))
    return;
  std::vector<CompilerMessage> messages;
  bool listCompiled = true;
  if (!order.empty()) {
    std::vector<const char*> names, types, comments, texts, libraryNames;
    std::vector<int32_t> lengths;
    std::vector<std::string> entries;
    for (size_t i : order) {
      const Source& source = sources[i];
      libraryNames.push_back(libraries[source.library].c_str());
      names.push_back(source.entry.c_str());
      types.push_back(source.type);
      comments.push_back(source.comment.c_str());
      texts.push_back(source.text.c_str());
      lengths.push_back(static_cast<int32_t>(source.text.size()));
      entries.push_back(source.entry);
    }
    int32_t count = static_cast<int32_t>(order.size());
    if (!Call(probe, "ORCA_CompileEntryImportList", &n, libraryNames.data(), names.data(), types.data(),
              comments.data(), texts.data(), lengths.data(), count))
      return;
    std::string shown;
    for (size_t i : order) shown += (shown.empty() ? "" : ", ") + sources[i].entry;
    listCompiled = Report(
        probe, Format("ORCA_CompileEntryImportList(%ld entries: %s)", static_cast<long>(count), shown.c_str()), n);
    FetchMessages(probe, n, entries, &messages);
  }

  // The entries that reported errors, in import order: the application first.
  std::vector<size_t> failing;
  std::vector<std::vector<CompilerMessage>> last(sources.size());
  std::vector<std::string> reasons(sources.size());
  if (!applicationCompiled || !applicationMessages.empty()) {
    failing.push_back(static_cast<size_t>(application));
    last[static_cast<size_t>(application)] = applicationMessages;
  }
  bool named = false;
  for (size_t i : order) {
    last[i] = MessagesOf(messages, sources[i].entry);
    named = named || !last[i].empty();
  }
  // A failed list whose messages name no entry: each may have failed, and
  // regenerating tells which.
  for (size_t i : order)
    if (!last[i].empty() || (!listCompiled && !named)) failing.push_back(i);
  // ORCA lets the application's import fail; the list's failure is the list's.
  probe->failed = false;

  size_t entries = order.size() + 1;
  int regenerated = 0, passes = 0;
  while (!failing.empty() && static_cast<size_t>(passes) < entries) {
    ++passes;
    Print(Format("regenerate pass %d: %lu entr%s", passes, static_cast<unsigned long>(failing.size()),
                 failing.size() == 1 ? "y" : "ies"));
    std::vector<size_t> still;
    for (size_t i : failing) {
      ++regenerated;
      if (!Regenerate(probe, libraries[sources[i].library], sources[i], &last[i], &reasons[i])) still.push_back(i);
    }
    bool fewer = still.size() < failing.size();
    failing = still;
    if (!fewer) break;
  }

  std::vector<CompilerMessage> remaining;
  for (size_t i : failing) {
    const Source& source = sources[i];
    Print("FAILED " + source.entry + " (" + source.type + ") in " + libraries[source.library] + ":" +
          (reasons[i].empty() ? "" : " " + reasons[i]));
    for (const CompilerMessage& message : last[i]) {
      Print(Format("  %ld\t%s\t%s\t%ld\t%ld", static_cast<long>(message.level), message.number.c_str(),
                   message.text.c_str(), static_cast<long>(message.column), static_cast<long>(message.line)));
      remaining.push_back(message);
    }
  }
  Outcome* outcome = probe->outcome;
  outcome->messages = remaining;
  outcome->counted = true;
  outcome->imported = static_cast<int>(entries);
  outcome->regenerated = regenerated;
  outcome->failedEntries = static_cast<int>(failing.size());
  probe->failed = !failing.empty();
  probe->summary = Format("bootstrap: imported %lu entries into %lu librar%s, regenerated %d in %d pass%s, %lu failed",
                          static_cast<unsigned long>(entries), static_cast<unsigned long>(rebuilt),
                          rebuilt == 1 ? "y" : "ies", regenerated, passes, passes == 1 ? "" : "es",
                          static_cast<unsigned long>(failing.size()));
}
