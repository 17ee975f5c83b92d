// Exports: one entry's source, sized from what ORCA reports and checked
// against it, and whole libraries as folders of source files in the painter's
// form, under names that cannot reach outside the folder.
#include "export.h"

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/names.h"
#include "directory.h"
#include "import.h"
#include "offline.h"
#include "pbl.h"
#include "sources.h"

namespace {

// Writes content to a temporary name in folder and only then renames it to
// the final name, so a failure never leaves a partial file under that name.
bool WriteInPlace(const std::string& folder, const std::string& file, const std::string& content,
                  std::string* problem) {
  std::string target = folder + "\\" + file;
  std::string temporary = folder + "\\" + file + ".partial";
  FileProblem failure;
  if (WriteThroughTemporary(target, temporary, content, &failure)) return true;
  *problem = failure.step == FILE_STEP_RENAME
                 ? Format("cannot rename %s to %s: ", temporary.c_str(), target.c_str()) + WindowsError(failure.error)
                 : "cannot write " + temporary + ": " + strerror(failure.error);
  return false;
}

// The text that tells why the last operation failed, printed indented.
std::string PrintFailure(Probe* probe) {
  int32_t lastResult = probe->session.lastResult;
  std::string text = OrcaText(probe);
  Print("  " + std::string(lastResult == BRIDGE_FAILED ? "errorText: " : "ORCA_SessionGetError: ") + text);
  return text;
}

// The entry's source size and comment as ORCA_LibraryEntryInformation reports them.
bool EntryInformation(Probe* probe, const std::string& library, const std::string& name, const std::string& type,
                      int32_t* sourceSize, std::string* comment, std::string* problem) {
  std::string commentText = Space(255);
  std::string date = Space(10);
  std::string time = Space(8);
  HostEntryInformation information = {-1, -1, &commentText[0], &date[0], &time[0]};
  int32_t result = 0;
  if (!Call(probe, "ORCA_LibraryEntryInformation", &result, library.c_str(), name.c_str(), type.c_str(),
            &information)) {
    *problem = "tarnwick.dll has no export ORCA_LibraryEntryInformation";
    return false;
  }
  int32_t lastResult = probe->session.lastResult;
  Print(Format("ORCA_LibraryEntryInformation(%s, %s, %s, information) = %ld, lastResult %ld", Quoted(library).c_str(),
               Quoted(name).c_str(), Quoted(type).c_str(), static_cast<long>(result), static_cast<long>(lastResult)));
  if (lastResult != 0) {
    *problem = PrintFailure(probe);
    return false;
  }
  Print(Format("  sourceSize: %ld", static_cast<long>(information.sourceSize)));
  if (information.sourceSize < 0) {
    *problem = "ORCA reported a negative source size";
    return false;
  }
  *sourceSize = information.sourceSize;
  *comment = commentText.c_str();
  return true;
}

}  // namespace

bool ExportEntry(Probe* probe, const std::string& library, const std::string& name, const std::string& type,
                 int32_t start, bool grow, std::string* text, std::string* comment, std::string* problem) {
  int32_t reported = 0;
  if (!EntryInformation(probe, library, name, type, &reported, comment, problem)) return false;
  int32_t size = start;
  if (size == 0) {
    if (reported >= kLargestExport) {
      *problem = Format("its source of %ld bytes is larger than the largest export buffer, %ld bytes",
                        static_cast<long>(reported), static_cast<long>(kLargestExport));
      return false;
    }
    size = reported + 1;  // and the NUL
  }
  for (;;) {
    std::string buffer = Space(static_cast<size_t>(size));  // and the string's own NUL behind the size
    int32_t result = 0;
    if (!Call(probe, "ORCA_LibraryEntryExport", &result, library.c_str(), name.c_str(), type.c_str(), &buffer[0],
              size)) {
      *problem = "tarnwick.dll has no export ORCA_LibraryEntryExport";
      return false;
    }
    int32_t lastResult = probe->session.lastResult;
    Print(Format("ORCA_LibraryEntryExport(%s, %s, %s, Space(%ld), %ld) = %ld, lastResult %ld", Quoted(library).c_str(),
                 Quoted(name).c_str(), Quoted(type).c_str(), static_cast<long>(size), static_cast<long>(size),
                 static_cast<long>(result), static_cast<long>(lastResult)));
    if (lastResult == 0) {
      // A source that fills the buffer exactly comes without a terminator;
      // the string's own NUL behind the buffer ends it.
      *text = buffer.c_str();
      break;
    }
    *problem = PrintFailure(probe);
    // ORCA says so by its code alone; its texts are for people, and no other
    // failure goes away with a larger buffer.
    if (lastResult != ORCA_BUFFER_TOO_SMALL || !grow) return false;
    if (size >= kLargestExport) {
      *problem += Format(" (the buffer reached the largest size, %ld bytes)", static_cast<long>(kLargestExport));
      return false;
    }
    size = size > kLargestExport / 2 ? kLargestExport : size * 2;
    Print(Format("  growing the buffer to %ld bytes", static_cast<long>(size)));
  }
  // A text cut short, at a NUL inside the source or by a change meanwhile,
  // would be written as if it were the whole source.
  if (text->size() < static_cast<size_t>(reported)) {
    *problem = Format("ORCA reported a source of %ld bytes, but its text ends after %lu bytes; nothing is written",
                      static_cast<long>(reported), static_cast<unsigned long>(text->size()));
    return false;
  }
  if (text->size() > static_cast<size_t>(reported))
    Print(Format("  note: the text is %lu bytes, more than the %ld bytes ORCA reported",
                 static_cast<unsigned long>(text->size()), static_cast<long>(reported)));
  return true;
}

namespace {

bool Wanted(const Options& options, const DirectoryEntry& entry, std::string* why) {
  if (Given(options, OPTION_TYPES)) {
    bool listed = false;
    for (const std::string& type : options.types) listed = listed || type == entry.type;
    if (!listed) {
      *why = "not of the types asked for";
      return false;
    }
  }
  if (Given(options, OPTION_SINCE)) {
    int32_t stamp[6];
    if (!ParseStamp(entry.stamp.c_str(), stamp)) {
      *why = "its time stamp " + Quoted(entry.stamp) + " cannot be read";
      return false;
    }
    if (CompareStamps(stamp, options.since) < 0) {
      *why = "not changed since then";
      return false;
    }
  }
  return true;
}

struct ExportCounts {
  int exported = 0;
  int skipped = 0;
  int failed = 0;
  int stale = 0;      // source files of no entry, listed
  int deleted = 0;    // and deleted, with --mirror
  std::string first;  // the first failure's line, as the command's reason
};

// Prints a failure's line and counts it.
void Failed(ExportCounts* counts, const std::string& line) {
  Print(line);
  if (counts->first.empty()) counts->first = line;
  ++counts->failed;
}

// Whether name is a source file's: an extension of three characters
// beginning with "sr", as every type's is.
bool IsSourceFileName(const std::wstring& name) {
  size_t dot = name.rfind(L'.');
  return dot != std::wstring::npos && dot > 0 && name.size() - dot == 4 && (name[dot + 1] | 0x20) == L's' &&
         (name[dot + 2] | 0x20) == L'r';
}

// The source files of folder that no entry of the library has (a name and
// type of its entries, whether exported this time or not): listed as stale,
// or with --mirror deleted, each named. An entry deleted from the library
// thus leaves no file that a later import would bring back.
void MirrorFolder(Probe* probe, const std::string& library, const std::vector<DirectoryEntry>& entries,
                  const std::string& folder, ExportCounts* counts) {
  bool mirror = Given(*probe->options, OPTION_MIRROR);
  std::wstring wide = WideOfAnsi(folder);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((wide + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsSourceFileName(found.cFileName))
      names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  for (const std::wstring& name : names) {
    std::string file;
    size_t bad = 0;
    bool known = false;  // an entry of the library has this file
    if (ToAnsi(name, &file, &bad)) {
      for (const DirectoryEntry& entry : entries) {
        const char* extension = ExtensionOf(entry.type);
        known = known || (extension && SameName(entry.name + "." + extension, file));
      }
    }
    if (known) continue;
    size_t dot = name.rfind(L'.');
    const char* type = TypeOfExtension(Utf8(name.substr(dot + 1)));
    std::string shown = folder + "\\" + Utf8(name);
    std::string why = "no entry of " + library + " is " + Utf8(name.substr(0, dot)) + " (" +
                      (type ? type : "a type of that extension") + ")";
    ++counts->stale;
    if (!mirror) {
      Print("stale: " + shown + ": " + why + "; export-all --mirror deletes it");
    } else if (DeleteFileW((wide + L"\\" + name).c_str())) {
      Print("deleted " + shown + ": " + why);
      ++counts->deleted;
    } else {
      Failed(counts, Format("FAILED to delete %s (error %lu): %s", shown.c_str(),
                            static_cast<unsigned long>(GetLastError()), why.c_str()));
    }
  }
}

// Makes folder, or takes the one there; false, with the reason in *line,
// when it cannot be made, is a file, or cannot be written in.
bool MakeFolder(const std::string& folder, std::string* line) {
  if (!CreateDirectoryA(folder.c_str(), nullptr)) {
    DWORD error = GetLastError();
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (error != ERROR_ALREADY_EXISTS || attributes == INVALID_FILE_ATTRIBUTES) {
      *line = "FAILED: cannot create the folder " + folder + ", nothing is exported: " + WindowsError(error);
      return false;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      *line = "FAILED: " + folder + " is a file, not a folder; nothing is exported";
      return false;
    }
  }
  // Once for the folder, rather than once for every entry's file.
  char trial[MAX_PATH];
  if (!GetTempFileNameA(folder.c_str(), "twp", 0, trial)) {
    *line = "FAILED: cannot write in the folder " + folder + ", nothing is exported: " + WindowsError(GetLastError());
    return false;
  }
  DeleteFileA(trial);
  return true;
}

// Exports every entry of library that the options ask for into folder, as
// the painter's files. The entries and their sources come from ORCA, or with
// --offline from the library file itself; the files are written here either
// way. Only once the library has been read are *parent (unless it is empty;
// it is emptied once made) and folder made, so a library that cannot be read
// leaves no folder behind. Then the folder's files of no entry are listed or
// deleted. False when a folder cannot be made or written in.
bool ExportLibrary(Probe* probe, const std::string& library, std::string* parent, const std::string& folder,
                   ExportCounts* counts) {
  const Options& options = *probe->options;
  std::vector<DirectoryEntry> entries;
  OfflineLibrary offline;
  std::string unread;
  if (Given(options, OPTION_OFFLINE)) {
    Print("reading " + Quoted(library) + " with the library reader, without ORCA");
    PblEncoding encoding = PBL_HEXASCII;
    PblEncodingFromName(options.encoding, &encoding);
    if (!ReadOffline(library, encoding, &offline, &unread)) {
      Failed(counts, "FAILED " + library + ": " + unread);
      return true;
    }
    entries = offline.entries;
    for (const std::string& warning : offline.warnings) Progress(library + ": warning: " + warning);
    for (const std::string& lost : offline.lost) {
      Failed(counts, "FAILED " + library + ": " + lost + "; what it held is not exported");
    }
    if (!offline.unicode && Given(options, OPTION_ENCODING))
      Print("note: " + library + " is an ANSI library: its sources are written as stored, whatever --encoding");
  } else if (!ReadDirectory(probe, library, &entries, &unread)) {
    Failed(counts, "FAILED " + library + ": " + unread);
    return true;
  }
  std::string line;
  if (!parent->empty()) {
    if (!MakeFolder(*parent, &line)) {
      Failed(counts, line);
      return false;
    }
    parent->clear();
  }
  if (!MakeFolder(folder, &line)) {
    Failed(counts, line);
    return false;
  }

  std::vector<std::string> written;  // file names of this library, to catch two entries on one file
  for (size_t i = 0; i < entries.size(); ++i) {
    const DirectoryEntry& entry = entries[i];
    std::string shown = VisibleText(entry.name.data(), entry.name.size(), "");
    shown.erase(shown.size() - 1);  // its line end
    Progress(Format("entry %lu of %lu: %s (%s)", static_cast<unsigned long>(i + 1),
                    static_cast<unsigned long>(entries.size()), shown.c_str(), entry.type.c_str()));
    std::string why;
    if (!Wanted(options, entry, &why)) {
      Print(Format("skipped %s (%s): %s", shown.c_str(), entry.type.c_str(), why.c_str()));
      ++counts->skipped;
      continue;
    }
    const char* extension = ExtensionOf(entry.type);
    if (!extension) {
      Print(Format("skipped %s (%s): no source file extension for this type", shown.c_str(), entry.type.c_str()));
      ++counts->skipped;
      continue;
    }
    std::string problem;
    std::string file = entry.name + "." + extension;
    bool ok = PblPlainFileName(entry.name, &why);
    if (!ok) {
      problem = "refused: " + why + "; it is not exported";
    } else {
      for (const std::string& other : written) {
        if (SameName(other, file)) {
          problem = "refused: the file " + other + " was written for another entry of this run";
          ok = false;
        }
      }
    }
    std::string source;
    std::string content;
    bool whole = false;  // content is the whole file already: a Unicode library's, read offline
    if (ok && Given(options, OPTION_OFFLINE)) {
      ok = offline.problems[i].empty();
      problem = offline.problems[i];
      whole = offline.unicode;
      if (whole) {
        content = offline.files[i];
      } else {
        source = offline.sources[i];
      }
    } else if (ok) {
      std::string reportedComment;
      ok = ExportEntry(probe, library, entry.name, entry.type, Given(options, OPTION_SIZE) ? options.exportSize : 0,
                       true, &source, &reportedComment, &problem);
    }
    if (ok && !whole) {
      bool joined = false;
      bool kept = false;
      content = PainterFile(entry.name, extension, entry.comment, source, &joined, &kept);
      if (joined)
        Print(
            Format("note: the comment of %s (%s) holds a line break; it is written on one line, each break "
                   "replaced by a space",
                   shown.c_str(), entry.type.c_str()));
      if (kept)
        Print(Format("note: ORCA's text of %s (%s) starts with a header line already; it is written as it is",
                     shown.c_str(), entry.type.c_str()));
    }
    ok = ok && WriteInPlace(folder, file, content, &problem);
    if (!ok) {
      Failed(counts, Format("FAILED %s (%s): %s", shown.c_str(), entry.type.c_str(), problem.c_str()));
      continue;
    }
    written.push_back(file);
    Print(
        Format("wrote %lu bytes to %s\\%s", static_cast<unsigned long>(content.size()), folder.c_str(), file.c_str()));
    ++counts->exported;
  }
  MirrorFolder(probe, library, entries, folder, counts);
  return true;
}

// Names each LIBRARY.src folder of an application's folder that no library
// of the list wrote: a library since taken off the list, whose files the
// export leaves as they are.
void NameOtherFolders(const std::string& folder, const std::vector<std::string>& subfolders) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*.src").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = found.cFileName;
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    bool listed = false;
    for (const std::string& subfolder : subfolders) listed = listed || SameName(subfolder, name);
    if (!listed)
      Print("note: " + folder + "\\" + name + " is the folder of no library of the list; it is left as it is");
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

}  // namespace

void RunExport(Probe* probe, const Words& w) {
  const Options& options = *probe->options;
  std::string text;
  std::string comment;
  std::string problem;
  if (!ExportEntry(probe, w[1], w[2], w[3], Given(options, OPTION_SIZE) ? options.exportSize : 0, false, &text,
                   &comment, &problem)) {
    Problem(probe, Format("FAILED %s (%s): %s", w[2].c_str(), w[3].c_str(), problem.c_str()));
    return;
  }
  if (w.size() > 4) {
    // A file takes the painter's form; the type is known, or ORCA had refused it.
    const char* extension = ExtensionOf(w[3]);
    bool joined = false;
    bool kept = false;
    std::string content = extension ? PainterFile(w[2], extension, comment, text, &joined, &kept) : text;
    if (joined)
      Print("note: the comment holds a line break; it is written on one line, each break replaced by a space");
    if (kept) Print("note: ORCA's text starts with a header line already; it is written as it is");
    FileProblem failure;
    if (!WriteWholeFile(w[4], content, &failure)) {
      Problem(probe, "FAILED: cannot write " + w[4] + ": " + strerror(failure.error));
      return;
    }
    Print(Format("wrote %lu bytes to %s", static_cast<unsigned long>(content.size()), w[4].c_str()));
    return;
  }
  probe->received = text;
  probe->hasReceived = true;
}

void RunExportAll(Probe* probe, const Words& w) {
  ExportCounts counts;
  if (w.size() > 2) {
    std::string none;
    ExportLibrary(probe, w[1], &none, w[2], &counts);
  } else {
    // A whole application: each library of the list into FOLDER\\LIBRARY.src,
    // as source-control folders keep them. FOLDER is made with the first
    // library read; when it cannot be, the export stops there.
    const std::string& folder = w[1];
    std::vector<std::string> subfolders;
    std::string parent = folder;                           // until made
    for (const std::string& library : probe->libraries) {  // --libs, or the script's set libs
      std::string base = BaseName(library);
      std::string why;
      std::string subfolder = base + ".src";
      bool ok = PblPlainFileName(base, &why);
      for (const std::string& other : subfolders) {
        if (ok && SameName(other, subfolder)) {
          why = "another library of the list has the same file name";
          ok = false;
        }
      }
      if (!ok) {
        Failed(&counts, "FAILED " + library + ": refused: " + why);
        continue;
      }
      subfolders.push_back(subfolder);
      std::string into = folder + "\\" + subfolder;
      Print("library " + library + " into " + into);
      if (!ExportLibrary(probe, library, &parent, into, &counts) && !parent.empty()) break;
    }
    if (parent.empty()) NameOtherFolders(folder, subfolders);  // the folder was made
  }
  probe->summary = Format("exported %d, skipped %d, failed %d", counts.exported, counts.skipped, counts.failed);
  if (counts.deleted > 0)
    probe->summary += Format("; deleted %d stale file%s (named above)", counts.deleted, counts.deleted == 1 ? "" : "s");
  if (counts.stale > counts.deleted && !Given(*probe->options, OPTION_MIRROR))
    probe->summary +=
        Format("; %d stale file%s (named above; --mirror deletes them)", counts.stale, counts.stale == 1 ? "" : "s");
  if (counts.failed > 0) {
    probe->failed = true;
    if (probe->outcome && probe->outcome->problem.empty())
      probe->outcome->problem = probe->summary + (counts.first.empty() ? "" : "; the first: " + counts.first);
  }
}
