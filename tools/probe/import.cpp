// Imports: source files in the forms the painter and source-control folders
// write, converted into what ORCA takes, and a backup of every library before
// ORCA changes it. ORCA deletes an entry's old version before it imports the
// new one, so after a failed import the old version is gone; the backup is
// where it is still kept.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "probe.h"

bool IsLibraryFile(const std::string& library) {
  DWORD attributes = GetFileAttributesA(library.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Copies library to LIBRARY.bak beside it, or to LIBRARY.N.bak for the first
// N not taken; never over a file that exists.
bool BackUp(const std::string& library, std::string* backup, std::string* why) {
  for (int n = 0; n < 1000; ++n) {
    std::string name = n == 0 ? library + ".bak" : Format("%s.%d.bak", library.c_str(), n);
    if (CopyFileA(library.c_str(), name.c_str(), TRUE)) {
      *backup = name;
      return true;
    }
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      *why =
          Format("cannot copy %s to %s (error %lu)", library.c_str(), name.c_str(), static_cast<unsigned long>(error));
      return false;
    }
  }
  *why = "its backups .bak to .999.bak exist already";
  return false;
}

namespace {

// A library that an import changes: the entries it held before, and its backup.
struct Target {
  std::string library;
  bool existed = false;
  std::vector<Listed> entries;
  std::string backup;
};

// Lists each library that exists and backs it up (unless --no-backup); false,
// printed, when one cannot be listed or backed up, and nothing is imported.
bool Prepare(Probe* probe, std::vector<Target>* targets) {
  for (Target& target : *targets) {
    target.existed = IsLibraryFile(target.library);
    if (!target.existed) continue;
    std::string comment = Space(255);
    int32_t n = 0;
    std::string text;
    std::string bad;
    if (!Call(probe, "ORCA_LibraryDirectory", &n, target.library.c_str(), &comment[0], 255) ||
        !Report(probe, Format("ORCA_LibraryDirectory(%s, Space(255), 255)", Quoted(target.library).c_str()), n) ||
        !FetchText(probe, n, &text) || !ParseDirectory(text, &target.entries, &bad)) {
      Print("FAILED: the directory of " + target.library + " cannot be read; nothing is imported");
      probe->failed = true;
      return false;
    }
    if (probe->options->noBackup) continue;
    std::string why;
    if (!BackUp(target.library, &target.backup, &why)) {
      Print("FAILED: " + why + "; nothing is imported (--no-backup imports without a backup)");
      probe->failed = true;
      return false;
    }
    Print("backup of " + target.library + ": " + target.backup);
  }
  return true;
}

Target* TargetOf(std::vector<Target>* targets, const std::string& library) {
  for (Target& target : *targets)
    if (target.library == library) return &target;
  targets->push_back(Target());
  targets->back().library = library;
  return &targets->back();
}

bool HeldBefore(const Target& target, const std::string& entry, const char* type) {
  for (const Listed& listed : target.entries)
    if (listed.type == type && _stricmp(listed.name.c_str(), entry.c_str()) == 0) return true;
  return false;
}

// Where the old versions of a failed import's entries are still kept.
std::string KeptIn(const std::vector<const Target*>& changed, int entries) {
  std::string backups;
  for (const Target* target : changed) {
    if (target->backup.empty()) return "no backup was made (--no-backup)";
    backups += (backups.empty() ? "" : ", ") + target->backup;
  }
  return (changed.size() == 1 ? "the backup " : "the backups ") + backups +
         (changed.size() == 1 ? " holds " : " hold ") + (entries == 1 ? "it" : "them");
}

// Says what was converted to make a file what ORCA takes.
void PrintConversions(const std::string& shown, const PainterSource& source) {
  if (source.encoding)
    Print(Format("%s: converted from %s to the ANSI code page (%u)", shown.c_str(), source.encoding, GetACP()));
  if (source.hexAscii) Print(shown + ": its HEXASCII runs converted to the ANSI code page");
  if (source.bareLineFeeds > 0)
    Print(Format("%s: %lu bare LF line ends converted to CR LF", shown.c_str(),
                 static_cast<unsigned long>(source.bareLineFeeds)));
}

// Reads and converts a file; false with why.
bool ReadSource(const std::wstring& path, const std::string& entry, const std::string& type, PainterSource* source,
                std::string* why) {
  std::string bytes;
  return ReadWholeFile(path, &bytes, why) && ReadPainterSource(bytes, source, why) &&
         HeaderMatches(*source, entry, type, why);
}

}  // namespace

std::vector<std::wstring> FolderNames(const std::wstring& folder, bool folders, bool* readable) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  *readable = search != INVALID_HANDLE_VALUE;
  if (!*readable) return names;
  do {
    std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folders) names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// Reads the source files of folder into found, for library. A file that
// cannot be read or converted is refused with its reason; the others go on.
void ReadFolder(const std::wstring& folder, const std::string& prefix, const std::string& library,
                const std::string& comment, std::vector<Found>* found, Tally* tally) {
  bool readable = false;
  std::vector<std::wstring> names = FolderNames(folder, false, &readable);
  if (!readable) {
    Print("FAILED " + Utf8(folder) + ": the folder cannot be read");
    ++tally->failed;
    return;
  }
  for (const std::wstring& name : names) {
    std::string shown = prefix + Utf8(name);
    size_t dot = name.rfind(L'.');
    const char* type = dot == std::wstring::npos || dot == 0 ? nullptr : TypeOfExtension(Utf8(name.substr(dot + 1)));
    if (!type) {
      Print("skipped " + shown + ": not a source file");
      ++tally->skipped;
      continue;
    }
    Found file = {shown, std::string(), type, library, PainterSource()};
    std::wstring base = name.substr(0, dot);
    size_t bad = 0;
    std::string why;
    if (!ToAnsi(base, &file.entry, &bad)) {
      why = Format(
          "its name holds the character U+%04lX, which the ANSI code page (%u) cannot hold, so no entry can "
          "have its name",
          static_cast<unsigned long>(CodePointAt(base, bad)), GetACP());
    } else {
      ReadSource(folder + L"\\" + name, file.entry, type, &file.source, &why);
    }
    if (!why.empty()) {
      Print("FAILED " + shown + ": " + why);
      ++tally->failed;
      continue;
    }
    PrintConversions(shown, file.source);
    tally->lineEnds += file.source.bareLineFeeds > 0;
    if (!file.source.hasComment) file.source.comment = comment;
    found->push_back(file);
  }
}

void RunImport(Probe* probe, const Words& w) {
  const std::string& library = w[1];
  const std::string& entry = w[2];
  const std::string& type = w[3];
  const std::string& path = w[4];
  PainterSource source;
  std::string why;
  if (!ReadSource(WideOfAnsi(path), entry, type, &source, &why)) {
    Print("FAILED " + path + ": " + why + "; nothing is imported");
    probe->failed = true;
    return;
  }
  PrintConversions(path, source);
  std::string comment = source.hasComment ? source.comment : Word(w, 5);
  std::vector<Target> targets(1);
  targets[0].library = library;
  if (!Prepare(probe, &targets)) return;

  int32_t length = static_cast<int32_t>(source.text.size());
  std::string shown = Format("%s, %s, <%ld bytes of %s>, %ld", Shown(w, 1, 3).c_str(), Quoted(comment).c_str(),
                             static_cast<long>(length), path.c_str(), static_cast<long>(length));
  int32_t n = 0;
  if (!Call(probe, "ORCA_CompileEntryImport", &n, library.c_str(), entry.c_str(), type.c_str(), comment.c_str(),
            source.text.c_str(), length))
    return;
  bool imported = Report(probe, "ORCA_CompileEntryImport(" + shown + ")", n);
  Count(probe, 1, 0, imported ? 0 : 1);
  int32_t lastResult = probe->session.lastResult;
  Fetch(probe, n);  // the compiler's messages
  probe->session.lastResult = lastResult;
  std::string lineEnds = source.bareLineFeeds > 0 ? "; its bare LF line ends were converted to CR LF" : "";
  if (imported) {
    probe->summary = Format("imported %s (%s) into %s", entry.c_str(), type.c_str(), library.c_str()) + lineEnds;
    return;
  }
  probe->summary = Format("FAILED %s (%s): the import failed", entry.c_str(), type.c_str());
  if (HeldBefore(targets[0], entry, type.c_str()))
    probe->summary += "; ORCA deleted its old version from " + library + " before the import, and " +
                      (targets[0].backup.empty() ? "no backup was made (--no-backup)"
                                                 : "the backup " + targets[0].backup + " holds it");
  probe->summary += lineEnds;
}

void RunImportAll(Probe* probe, const Words& w) {
  const Options& options = *probe->options;
  std::vector<Found> found;
  Tally tally;
  if (w.size() > 2) {
    ReadFolder(WideOfAnsi(w[1]), "", w[2], options.comment, &found, &tally);
  } else {
    // A whole application: FOLDER\LIBRARY.src holds the sources of LIBRARY,
    // the library of --libs with that file name, or without --libs the
    // library of that name in the working folder.
    std::wstring folder = WideOfAnsi(w[1]);
    bool readable = false;
    std::vector<std::wstring> names = FolderNames(folder, true, &readable);
    if (!readable) {
      Print("cannot read the folder " + w[1]);
      probe->failed = true;
      return;
    }
    int libraries = 0;
    for (const std::wstring& name : names) {
      std::string shown = Utf8(name);
      std::string library;
      size_t bad = 0;
      if (name.size() <= 4 || _wcsicmp(name.c_str() + name.size() - 4, L".src") != 0 ||
          !ToAnsi(name.substr(0, name.size() - 4), &library, &bad)) {
        Print("skipped the folder " + shown + ": not a LIBRARY.src folder");
        ++tally.skipped;
        continue;
      }
      if (probe->librariesSet) {  // --libs, or the script's set libs
        std::string named = library;
        library.clear();
        for (const std::string& listed : probe->libraries)
          if (_stricmp(BaseName(listed).c_str(), named.c_str()) == 0) library = listed;
        if (library.empty()) {
          Print("FAILED the folder " + shown + ": no library of --libs is named " + named);
          ++tally.failed;
          continue;
        }
      }
      ++libraries;
      ReadFolder(folder + L"\\" + name, shown + "\\", library, options.comment, &found, &tally);
    }
    if (libraries == 0) Print("no LIBRARY.src folders in " + w[1]);
  }
  for (size_t i = 0; i < found.size(); ++i)
    Progress(Format("entry %lu of %lu: %s (%s) from %s into %s, comment %s", static_cast<unsigned long>(i + 1),
                    static_cast<unsigned long>(found.size()), found[i].entry.c_str(), found[i].type,
                    found[i].shown.c_str(), found[i].library.c_str(), Quoted(found[i].source.comment).c_str()));
  std::string lineEnds = tally.lineEnds > 0 ? Format("; bare LF line ends converted to CR LF in %d file%s",
                                                     tally.lineEnds, tally.lineEnds == 1 ? "" : "s")
                                            : "";
  if (found.empty()) {
    Print("no source files in " + w[1]);
    probe->summary = Format("imported 0, skipped %d, failed %d", tally.skipped, tally.failed);
    probe->failed = true;
    return;
  }

  std::vector<Target> targets;
  targets.reserve(found.size());  // TargetOf's pointers stay valid
  for (const Found& file : found) TargetOf(&targets, file.library);
  if (!Prepare(probe, &targets)) return;

  std::vector<const char*> libraries, entries, types, comments, texts;
  std::vector<int32_t> lengths;
  for (const Found& file : found) {
    libraries.push_back(file.library.c_str());
    entries.push_back(file.entry.c_str());
    types.push_back(file.type);
    comments.push_back(file.source.comment.c_str());
    texts.push_back(file.source.text.c_str());
    lengths.push_back(static_cast<int32_t>(file.source.text.size()));
  }
  std::string into;
  for (const Target& target : targets) into += (into.empty() ? "" : ", ") + Quoted(target.library);
  int32_t count = static_cast<int32_t>(found.size());
  int32_t n = 0;
  if (!Call(probe, "ORCA_CompileEntryImportList", &n, libraries.data(), entries.data(), types.data(), comments.data(),
            texts.data(), lengths.data(), count))
    return;
  bool imported = Report(
      probe, Format("ORCA_CompileEntryImportList(%ld entries into %s)", static_cast<long>(count), into.c_str()), n);
  std::string orca = imported ? "" : probe->errorText;
  int32_t lastResult = probe->session.lastResult;
  std::string messages;
  FetchText(probe, n, &messages);
  std::vector<std::string> named;  // the entries the compiler's messages name
  for (const CompilerMessage& message : ParseCompilerMessages(messages, std::vector<std::string>()))
    if (!message.entry.empty() && std::find(named.begin(), named.end(), message.entry) == named.end())
      named.push_back(message.entry);
  Count(probe, count, 0, imported ? 0 : named.empty() ? count : static_cast<int>(named.size()));
  // The compiler's messages, grouped by the context lines ORCA sends: a
  // level-0 line "Object: NAME" starts an entry's messages; its other
  // context lines (the script's name) and its errors follow.
  static const char kObject[] = "Object: ";
  size_t at = 0;
  while (at < messages.size()) {
    size_t end = messages.find("\r\n", at);
    std::string line = messages.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? messages.size() : end + 2;
    std::vector<std::string> fields = Split(line, '\t');
    if (fields.size() > 2 && fields[0] == "0" && fields[2].compare(0, strlen(kObject), kObject) == 0)
      Print("messages for " + fields[2].substr(strlen(kObject)) + ":");
    Print("  " + line);
  }
  if (imported) {
    probe->summary =
        Format("imported %ld, skipped %d, failed %d", static_cast<long>(count), tally.skipped, tally.failed) + lineEnds;
    if (tally.failed > 0) probe->failed = true;
  } else {
    Print("FAILED: " + orca);
    // ORCA reports one result for the whole list: which entries it kept is
    // its to say, but every old version it held is gone.
    std::vector<const Target*> changed;
    int replaced = 0;
    for (const Found& file : found) {
      Target* target = TargetOf(&targets, file.library);
      if (!HeldBefore(*target, file.entry, file.type)) continue;
      Print(Format("ORCA deleted the old version of %s (%s) from %s before the import", file.entry.c_str(), file.type,
                   file.library.c_str()));
      ++replaced;
      if (std::find(changed.begin(), changed.end(), target) == changed.end()) changed.push_back(target);
    }
    probe->summary = Format("the import list failed: %ld entries, skipped %d, failed %d", static_cast<long>(count),
                            tally.skipped, tally.failed);
    if (replaced > 0)
      probe->summary += Format("; ORCA deleted the old version%s of %d entr%s (named above), and ",
                               replaced == 1 ? "" : "s", replaced, replaced == 1 ? "y" : "ies") +
                        KeptIn(changed, replaced);
    probe->summary += lineEnds;
  }
  probe->session.lastResult = lastResult;
}
