// Imports: source files in the forms the painter and source-control folders
// write, converted into what ORCA takes, and a backup of every library before
// ORCA changes it. ORCA deletes an entry's old version before it imports the
// new one, so after a failed import the old version is gone; the backup is
// where it is still kept.
#include "import.h"

#include <algorithm>

#include "common/names.h"
#include "directory.h"
#include "messages.h"

bool IsLibraryFile(const std::string& library) {
  DWORD attributes = GetFileAttributesA(library.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool BackUp(const std::string& library, std::string* backup, std::string* why) {
  for (int n = 0; n < 1000; ++n) {
    std::string name = n == 0 ? library + ".bak" : Format("%s.%d.bak", library.c_str(), n);
    if (CopyFileA(library.c_str(), name.c_str(), TRUE)) {
      *backup = name;
      return true;
    }
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      *why = "cannot copy " + library + " to " + name + ": " + WindowsError(error);
      return false;
    }
  }
  *why = "its backups .bak to .999.bak exist already";
  return false;
}

namespace {

// A library that an import changes: the entries it held before, and its backup.
struct LibraryBeforeImport {
  std::string library;
  std::vector<DirectoryEntry> entries;
  std::string backup;  // empty with --no-backup
};

// Lists each library that exists and backs it up (unless --no-backup); false,
// printed, when one cannot be listed or backed up, and nothing is imported.
bool Prepare(Probe* probe, std::vector<LibraryBeforeImport>* libraries) {
  for (LibraryBeforeImport& before : *libraries) {
    if (!IsLibraryFile(before.library)) continue;
    std::string comment = Space(255);
    int32_t n = 0;
    std::string text;
    std::string bad;
    if (!Call(probe, "ORCA_LibraryDirectory", &n, before.library.c_str(), &comment[0], 255) ||
        !Report(probe, Format("ORCA_LibraryDirectory(%s, Space(255), 255)", Quoted(before.library).c_str()), n) ||
        !FetchText(probe, n, &text) || !ParseDirectory(text, &before.entries, &bad)) {
      Print("FAILED: the directory of " + before.library + " cannot be read; nothing is imported");
      probe->failed = true;
      return false;
    }
    if (Given(*probe->options, OPTION_NO_BACKUP)) continue;
    std::string why;
    if (!BackUp(before.library, &before.backup, &why)) {
      Print("FAILED: " + why + "; nothing is imported (--no-backup imports without a backup)");
      probe->failed = true;
      return false;
    }
    Print("backup of " + before.library + ": " + before.backup);
  }
  return true;
}

LibraryBeforeImport* Before(std::vector<LibraryBeforeImport>* libraries, const std::string& library) {
  for (LibraryBeforeImport& before : *libraries)
    if (before.library == library) return &before;
  libraries->push_back(LibraryBeforeImport());
  libraries->back().library = library;
  return &libraries->back();
}

bool HeldBefore(const LibraryBeforeImport& before, const std::string& entry, const char* type) {
  for (const DirectoryEntry& listed : before.entries)
    if (listed.type == type && SameName(listed.name, entry)) return true;
  return false;
}

// Where the old versions of a failed import's entries are still kept.
std::string KeptIn(const std::vector<const LibraryBeforeImport*>& changed, int entries) {
  std::string backups;
  for (const LibraryBeforeImport* before : changed) {
    if (before->backup.empty()) return "no backup was made (--no-backup)";
    backups += (backups.empty() ? "" : ", ") + before->backup;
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

// The names of the files (or the folders) in folder, sorted; readable says
// whether the folder could be read.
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

// The six arrays ORCA_CompileEntryImportList takes, an element per file, in
// the files' order; they point into the files, which must outlive them.
struct ImportList {
  std::vector<const char*> libraries, entries, types, comments, texts;
  std::vector<int32_t> lengths;
};

ImportList MakeImportList(const std::vector<const SourceFile*>& files) {
  ImportList list;
  for (const SourceFile* file : files) {
    list.libraries.push_back(file->library.c_str());
    list.entries.push_back(file->entry.c_str());
    list.types.push_back(file->type);
    list.comments.push_back(file->source.comment.c_str());
    list.texts.push_back(file->source.text.c_str());
    list.lengths.push_back(static_cast<int32_t>(file->source.text.size()));
  }
  return list;
}

// The source files of import-all's FOLDER, for the library of each of its
// LIBRARY.src folders: the library of --libs with that file name, or without
// --libs the library of that name in the working folder.
bool ReadApplicationFolder(Probe* probe, const std::string& folder, std::vector<SourceFile>* files,
                           SourceFileCounts* counts) {
  std::wstring wide = WideOfAnsi(folder);
  bool readable = false;
  std::vector<std::wstring> names = FolderNames(wide, true, &readable);
  if (!readable) {
    Print("cannot read the folder " + folder);
    probe->failed = true;
    return false;
  }
  int libraries = 0;
  for (const std::wstring& name : names) {
    std::string shown = Utf8(name);
    std::string library;
    size_t bad = 0;
    if (name.size() <= 4 || !SameNameW(name.c_str() + name.size() - 4, L".src") ||
        !ToAnsi(name.substr(0, name.size() - 4), &library, &bad)) {
      Print("skipped the folder " + shown + ": not a LIBRARY.src folder");
      ++counts->skipped;
      continue;
    }
    if (probe->librariesSet) {  // --libs, or the script's set libs
      std::string named = library;
      library.clear();
      for (const std::string& listed : probe->libraries)
        if (SameName(BaseName(listed), named)) library = listed;
      if (library.empty()) {
        Print("FAILED the folder " + shown + ": no library of --libs is named " + named);
        ++counts->failed;
        continue;
      }
    }
    ++libraries;
    ReadFolder(wide + L"\\" + name, shown + "\\", library, probe->options->comment, files, counts);
  }
  if (libraries == 0) Print("no LIBRARY.src folders in " + folder);
  return true;
}

// Prints the compiler's messages entry by entry: a heading at each context
// line "Object: NAME", under which its other context lines (the scripts'
// names) and its errors follow.
void PrintByEntry(const std::vector<CompilerMessage>& messages) {
  for (const CompilerMessage& message : messages) {
    if (HeadsEntry(message)) Print("messages for " + message.entry + ":");
    Print("  " + message.sent);
  }
}

// The summary of a failed import list, after naming each entry whose old
// version ORCA deleted: ORCA reports one result for the whole list, so which
// entries it kept is its to say, but every old version it held is gone.
std::string ListFailed(const std::vector<SourceFile>& files, std::vector<LibraryBeforeImport>* libraries,
                       const SourceFileCounts& counts) {
  std::vector<const LibraryBeforeImport*> changed;
  int replaced = 0;
  for (const SourceFile& file : files) {
    LibraryBeforeImport* before = Before(libraries, file.library);
    if (!HeldBefore(*before, file.entry, file.type)) continue;
    Print(Format("ORCA deleted the old version of %s (%s) from %s before the import", file.entry.c_str(), file.type,
                 file.library.c_str()));
    ++replaced;
    if (std::find(changed.begin(), changed.end(), before) == changed.end()) changed.push_back(before);
  }
  std::string summary = Format("the import list failed: %lu entries, skipped %d, failed %d",
                               static_cast<unsigned long>(files.size()), counts.skipped, counts.failed);
  if (replaced > 0)
    summary += Format("; ORCA deleted the old version%s of %d entr%s (named above), and ", replaced == 1 ? "" : "s",
                      replaced, replaced == 1 ? "y" : "ies") +
               KeptIn(changed, replaced);
  return summary;
}

}  // namespace

void ReadFolder(const std::wstring& folder, const std::string& prefix, const std::string& library,
                const std::string& comment, std::vector<SourceFile>* files, SourceFileCounts* counts) {
  bool readable = false;
  std::vector<std::wstring> names = FolderNames(folder, false, &readable);
  if (!readable) {
    Print("FAILED " + Utf8(folder) + ": the folder cannot be read");
    ++counts->failed;
    return;
  }
  for (const std::wstring& name : names) {
    std::string shown = prefix + Utf8(name);
    size_t dot = name.rfind(L'.');
    const char* type = dot == std::wstring::npos || dot == 0 ? nullptr : TypeOfExtension(Utf8(name.substr(dot + 1)));
    if (!type) {
      Print("skipped " + shown + ": not a source file");
      ++counts->skipped;
      continue;
    }
    SourceFile file = {shown, std::string(), type, library, PainterSource()};
    std::wstring base = name.substr(0, dot);
    size_t bad = 0;
    std::string why;
    if (!ToAnsi(base, &file.entry, &bad)) {
      why = Format(
          "its name holds the character U+%04lX, which the ANSI code page (%u) cannot hold, so no entry can "
          "have its name",
          static_cast<unsigned long>(CodePointAt(base, bad)), GetACP());
    } else {
      ReadSourceFile(folder + L"\\" + name, file.entry, type, &file.source, &why);
    }
    if (!why.empty()) {
      Print("FAILED " + shown + ": " + why);
      ++counts->failed;
      continue;
    }
    PrintConversions(shown, file.source);
    counts->lineEnds += file.source.bareLineFeeds > 0;
    if (!file.source.hasComment) file.source.comment = comment;
    files->push_back(file);
  }
}

bool CallImport(Probe* probe, const SourceFile& file, int32_t* n, bool* imported) {
  const std::string& text = file.source.text;
  int32_t length = static_cast<int32_t>(text.size());
  if (!Call(probe, "ORCA_CompileEntryImport", n, file.library.c_str(), file.entry.c_str(), file.type,
            file.source.comment.c_str(), text.c_str(), length))
    return false;
  std::string shown = Format("%s, %s, %s, %s, <%ld bytes of %s>, %ld", Quoted(file.library).c_str(),
                             Quoted(file.entry).c_str(), Quoted(file.type).c_str(), Quoted(file.source.comment).c_str(),
                             static_cast<long>(length), file.shown.c_str(), static_cast<long>(length));
  *imported = Report(probe, "ORCA_CompileEntryImport(" + shown + ")", *n);
  return true;
}

bool CallImportList(Probe* probe, const std::vector<const SourceFile*>& files, const std::string& shown, int32_t* n,
                    bool* imported) {
  ImportList list = MakeImportList(files);
  if (!Call(probe, "ORCA_CompileEntryImportList", n, list.libraries.data(), list.entries.data(), list.types.data(),
            list.comments.data(), list.texts.data(), list.lengths.data(), static_cast<int32_t>(files.size())))
    return false;
  *imported = Report(probe, "ORCA_CompileEntryImportList(" + shown + ")", *n);
  return true;
}

void RunImport(Probe* probe, const Words& w) {
  SourceFile file = {w[4], w[2], w[3].c_str(), w[1], PainterSource()};
  std::string why;
  if (!ReadSourceFile(WideOfAnsi(file.shown), file.entry, file.type, &file.source, &why)) {
    Print("FAILED " + file.shown + ": " + why + "; nothing is imported");
    probe->failed = true;
    return;
  }
  PrintConversions(file.shown, file.source);
  if (!file.source.hasComment) file.source.comment = Word(w, 5);
  std::vector<LibraryBeforeImport> libraries(1);
  libraries[0].library = file.library;
  if (!Prepare(probe, &libraries)) return;

  int32_t n = 0;
  bool imported = false;
  if (!CallImport(probe, file, &n, &imported)) return;
  Count(probe, 1, 0, imported ? 0 : 1);
  int32_t lastResult = probe->session.lastResult;
  Fetch(probe, n);  // the compiler's messages
  probe->session.lastResult = lastResult;
  std::string lineEnds = file.source.bareLineFeeds > 0 ? "; its bare LF line ends were converted to CR LF" : "";
  if (imported) {
    probe->summary = Format("imported %s (%s) into %s", file.entry.c_str(), file.type, file.library.c_str()) + lineEnds;
    return;
  }
  probe->summary = Format("FAILED %s (%s): the import failed", file.entry.c_str(), file.type);
  if (HeldBefore(libraries[0], file.entry, file.type))
    probe->summary += "; ORCA deleted its old version from " + file.library + " before the import, and " +
                      (libraries[0].backup.empty() ? "no backup was made (--no-backup)"
                                                   : "the backup " + libraries[0].backup + " holds it");
  probe->summary += lineEnds;
}

void RunImportAll(Probe* probe, const Words& w) {
  std::vector<SourceFile> files;
  SourceFileCounts counts;
  if (w.size() > 2) {
    ReadFolder(WideOfAnsi(w[1]), "", w[2], probe->options->comment, &files, &counts);
  } else if (!ReadApplicationFolder(probe, w[1], &files, &counts)) {
    return;
  }
  for (size_t i = 0; i < files.size(); ++i)
    Progress(Format("entry %lu of %lu: %s (%s) from %s into %s, comment %s", static_cast<unsigned long>(i + 1),
                    static_cast<unsigned long>(files.size()), files[i].entry.c_str(), files[i].type,
                    files[i].shown.c_str(), files[i].library.c_str(), Quoted(files[i].source.comment).c_str()));
  std::string lineEnds = counts.lineEnds > 0 ? Format("; bare LF line ends converted to CR LF in %d file%s",
                                                      counts.lineEnds, counts.lineEnds == 1 ? "" : "s")
                                             : "";
  if (files.empty()) {
    Print("no source files in " + w[1]);
    probe->summary = Format("imported 0, skipped %d, failed %d", counts.skipped, counts.failed);
    probe->failed = true;
    return;
  }

  std::vector<LibraryBeforeImport> libraries;
  libraries.reserve(files.size());  // Before's pointers stay valid
  for (const SourceFile& file : files) Before(&libraries, file.library);
  if (!Prepare(probe, &libraries)) return;

  std::vector<const SourceFile*> list;
  for (const SourceFile& file : files) list.push_back(&file);
  std::string into;
  for (const LibraryBeforeImport& before : libraries) into += (into.empty() ? "" : ", ") + Quoted(before.library);
  int32_t n = 0;
  bool imported = false;
  if (!CallImportList(probe, list,
                      Format("%lu entries into %s", static_cast<unsigned long>(files.size()), into.c_str()), &n,
                      &imported))
    return;
  std::string orca = imported ? "" : probe->errorText;
  int32_t lastResult = probe->session.lastResult;
  std::string text;
  FetchText(probe, n, &text);
  std::vector<CompilerMessage> messages = GroupCompilerMessages(text, std::vector<std::string>());
  std::vector<std::string> named;  // the entries the compiler's messages name
  for (const CompilerMessage& message : messages)
    if (!message.entry.empty() && std::find(named.begin(), named.end(), message.entry) == named.end())
      named.push_back(message.entry);
  int count = static_cast<int>(files.size());
  Count(probe, count, 0, imported ? 0 : named.empty() ? count : static_cast<int>(named.size()));
  PrintByEntry(messages);
  if (imported) {
    probe->summary = Format("imported %d, skipped %d, failed %d", count, counts.skipped, counts.failed) + lineEnds;
    if (counts.failed > 0) probe->failed = true;
  } else {
    Print("FAILED: " + orca);
    probe->summary = ListFailed(files, &libraries, counts) + lineEnds;
  }
  probe->session.lastResult = lastResult;
}
