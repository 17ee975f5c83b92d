// Whole libraries as source files: export-all writes every entry's source
// into a folder under a name that cannot reach outside it, import-all
// compiles every source file of a folder into a library in one call.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "probe.h"

namespace {

void Progress(const std::string& line) {
  fputs((line + "\n").c_str(), stderr);
  fflush(stderr);
}

bool EqualsIgnoringCase(const std::string& a, const char* b) { return _stricmp(a.c_str(), b) == 0; }

// Whether name, which comes from a library, can be used as the base of a
// file name inside the export folder; why not otherwise. Anything that could
// name a path elsewhere, a device or a stream is refused.
bool IsPlainFileName(const std::string& name, std::string* why) {
  if (name.empty()) {
    *why = "the name is empty";
    return false;
  }
  if (name.size() > 200) {
    *why = "the name is longer than 200 characters";
    return false;
  }
  if (name == "." || name == "..") {
    *why = "the name is a folder reference";
    return false;
  }
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) {
      *why = Format("the name holds the control character 0x%02X", c);
      return false;
    }
    if (strchr("/\\:*?\"<>|", c)) {
      *why = Format("the name holds the character '%c', which a plain file name cannot", c);
      return false;
    }
  }
  if (name.find("..") != std::string::npos) {
    *why = "the name holds \"..\"";
    return false;
  }
  char last = name[name.size() - 1];
  if (last == '.' || last == ' ') {
    *why = "the name ends in a dot or a space, which Windows drops";
    return false;
  }
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base[base.size() - 1] == ' ') base.erase(base.size() - 1);
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  bool device = false;
  for (const char* known : kDevices) device = device || EqualsIgnoringCase(base, known);
  // COM0-9 and LPT0-9, and with the superscript digits 1, 2 and 3 of code page 1252.
  unsigned char digit = base.size() == 4 ? static_cast<unsigned char>(base[3]) : 0;
  if (((digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3) &&
      (EqualsIgnoringCase(base.substr(0, 3), "COM") || EqualsIgnoringCase(base.substr(0, 3), "LPT")))
    device = true;
  if (device) {
    *why = "the name is the device name " + base;
    return false;
  }
  return true;
}

// Writes content to a temporary name in folder and only then renames it to
// the final name, so a failure never leaves a partial file under that name.
bool WriteInPlace(const std::string& folder, const std::string& file, const std::string& content,
                  std::string* problem) {
  std::string target = folder + "\\" + file;
  std::string temporary = folder + "\\" + file + ".partial";
  if (!WriteFileBytes(temporary, content)) {
    DeleteFileA(temporary.c_str());
    *problem = "cannot write " + temporary;
    return false;
  }
  if (!MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    *problem = Format("cannot rename %s to %s (error %lu)", temporary.c_str(), target.c_str(),
                      static_cast<unsigned long>(GetLastError()));
    DeleteFileA(temporary.c_str());
    return false;
  }
  return true;
}

// Exports one entry's source into text, starting with a buffer of size bytes
// and doubling it while ORCA answers that the buffer is too small. Prints
// every call; on a failure sets problem to ORCA's text.
bool ExportEntry(Probe* probe, const std::string& library, const Listed& entry, int32_t size, std::string* text,
                 std::string* problem) {
  for (;;) {
    std::string buffer = Space(static_cast<size_t>(size));  // and the string's own NUL behind the size
    int32_t result = 0;
    if (!Call(probe, "ORCA_LibraryEntryExport", &result, library.c_str(), entry.name.c_str(), entry.type.c_str(),
              &buffer[0], size)) {
      *problem = "tarnwick.dll has no export ORCA_LibraryEntryExport";
      return false;
    }
    int32_t lastResult = probe->session.lastResult;
    Print(Format("ORCA_LibraryEntryExport(%s, %s, %s, Space(%ld), %ld) = %ld, lastResult %ld",
                 Quoted(library).c_str(), Quoted(entry.name).c_str(), Quoted(entry.type).c_str(),
                 static_cast<long>(size), static_cast<long>(size), static_cast<long>(result),
                 static_cast<long>(lastResult)));
    if (lastResult == 0) {
      // A source that fills the buffer exactly comes without a terminator;
      // the string's own NUL behind the buffer ends it.
      *text = buffer.c_str();
      return true;
    }
    std::string orca = OrcaText(probe);
    *problem = orca;
    Print("  " + std::string(lastResult == HOST_BRIDGE_FAILED ? "errorText: " : "ORCA_SessionGetError: ") + orca);
    // ORCA says so by its code alone; its texts are for people, and no other
    // failure goes away with a larger buffer.
    if (lastResult != ORCA_BUFFER_TOO_SMALL) return false;
    if (size >= kLargestExport) {
      *problem += Format(" (the buffer reached the largest size, %ld bytes)", static_cast<long>(kLargestExport));
      return false;
    }
    size = size > kLargestExport / 2 ? kLargestExport : size * 2;
    Print(Format("  growing the buffer to %ld bytes", static_cast<long>(size)));
  }
}

bool Wanted(const Options& options, const Listed& entry, std::string* why) {
  if (options.hasTypes) {
    bool listed = false;
    for (const std::string& type : options.types) listed = listed || type == entry.type;
    if (!listed) {
      *why = "not of the types asked for";
      return false;
    }
  }
  if (options.hasSince) {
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

// A source file found for import-all.
struct SourceFile {
  std::string file;
  std::string entry;
  const char* type;
  std::string source;
};

}  // namespace

void RunExportAll(Probe* probe, const Words& w) {
  const Options& options = *probe->options;
  const std::string& library = w[1];
  const std::string& folder = w[2];
  std::string comment = Space(255);
  int32_t n = 0;
  if (!Call(probe, "ORCA_LibraryDirectory", &n, library.c_str(), &comment[0], 255)) return;
  if (!Report(probe, Format("ORCA_LibraryDirectory(%s, Space(255), 255)", Quoted(library).c_str()), n)) return;
  std::string text;
  if (!FetchText(probe, n, &text)) return;
  std::vector<Listed> entries;
  std::string bad;
  if (!ParseDirectory(text, &entries, &bad)) {
    Print("the directory holds a line that is not type, name, stamp, size and comment: " +
          VisibleText(bad.data(), bad.size(), ""));
    probe->failed = true;
    return;
  }
  if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    Print(Format("cannot create the folder %s (error %lu)", folder.c_str(),
                 static_cast<unsigned long>(GetLastError())));
    probe->failed = true;
    return;
  }

  int exported = 0, skipped = 0, failed = 0;
  std::vector<std::string> written;  // file names of this run, to catch two entries on one file
  for (size_t i = 0; i < entries.size(); ++i) {
    const Listed& entry = entries[i];
    std::string shown = VisibleText(entry.name.data(), entry.name.size(), "");
    shown.erase(shown.size() - 1);  // its line end
    Progress(Format("entry %lu of %lu: %s (%s)", static_cast<unsigned long>(i + 1),
                    static_cast<unsigned long>(entries.size()), shown.c_str(), entry.type.c_str()));
    std::string why;
    if (!Wanted(options, entry, &why)) {
      Print(Format("skipped %s (%s): %s", shown.c_str(), entry.type.c_str(), why.c_str()));
      ++skipped;
      continue;
    }
    const char* extension = ExtensionOf(entry.type);
    if (!extension) {
      Print(Format("skipped %s (%s): no source file extension for this type", shown.c_str(), entry.type.c_str()));
      ++skipped;
      continue;
    }
    std::string problem;
    std::string file = entry.name + "." + extension;
    bool ok = IsPlainFileName(entry.name, &why);
    if (!ok) {
      problem = "refused: " + why + "; it is not exported";
    } else {
      for (const std::string& other : written) {
        if (EqualsIgnoringCase(other, file.c_str())) {
          problem = "refused: the file " + other + " was written for another entry of this run";
          ok = false;
        }
      }
    }
    std::string source;
    if (ok) {
      int32_t size = options.hasSize ? options.exportSize
                                     : (entry.size < kLargestExport - 1024 ? entry.size + 1024 : kLargestExport);
      ok = ExportEntry(probe, library, entry, size, &source, &problem) &&
           WriteInPlace(folder, file, source, &problem);
    }
    if (!ok) {
      Print(Format("FAILED %s (%s): %s", shown.c_str(), entry.type.c_str(), problem.c_str()));
      ++failed;
      continue;
    }
    written.push_back(file);
    Print(Format("wrote %lu bytes to %s\\%s", static_cast<unsigned long>(source.size()), folder.c_str(),
                 file.c_str()));
    ++exported;
  }
  probe->summary = Format("exported %d, skipped %d, failed %d", exported, skipped, failed);
  if (failed > 0) probe->failed = true;
}

void RunImportAll(Probe* probe, const Words& w) {
  const std::string& folder = w[1];
  const std::string& library = w[2];
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    Print("cannot read the folder " + folder);
    probe->failed = true;
    return;
  }
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());

  int skipped = 0, failed = 0;
  std::vector<SourceFile> sources;
  for (const std::string& name : names) {
    size_t dot = name.rfind('.');
    const char* type = dot == std::string::npos || dot == 0 ? nullptr : TypeOfExtension(name.substr(dot + 1));
    if (!type) {
      Print("skipped " + name + ": not a source file");
      ++skipped;
      continue;
    }
    SourceFile source = {name, name.substr(0, dot), type, std::string()};
    if (!ReadFileBytes(folder + "\\" + name, &source.source)) {
      Print("FAILED " + name + ": cannot read it");
      ++failed;
      continue;
    }
    sources.push_back(source);
  }
  for (size_t i = 0; i < sources.size(); ++i)
    Progress(Format("entry %lu of %lu: %s (%s) from %s", static_cast<unsigned long>(i + 1),
                    static_cast<unsigned long>(sources.size()), sources[i].entry.c_str(), sources[i].type,
                    sources[i].file.c_str()));
  if (failed > 0 || sources.empty()) {
    if (sources.empty()) Print("no source files in " + folder);
    probe->summary = Format("imported 0, skipped %d, failed %d", skipped, failed);
    probe->failed = probe->failed || failed > 0;
    return;
  }

  std::vector<const char*> libraries, entries, types, comments, texts;
  std::vector<int32_t> lengths;
  for (const SourceFile& source : sources) {
    libraries.push_back(library.c_str());
    entries.push_back(source.entry.c_str());
    types.push_back(source.type);
    comments.push_back(probe->options->comment.c_str());
    texts.push_back(source.source.c_str());
    lengths.push_back(static_cast<int32_t>(source.source.size()));
  }
  int32_t count = static_cast<int32_t>(sources.size());
  int32_t n = 0;
  if (!Call(probe, "ORCA_CompileEntryImportList", &n, libraries.data(), entries.data(), types.data(),
            comments.data(), texts.data(), lengths.data(), count))
    return;
  bool imported = Report(probe,
                         Format("ORCA_CompileEntryImportList(%ld entries into %s, comment %s)",
                                static_cast<long>(count), Quoted(library).c_str(),
                                Quoted(probe->options->comment).c_str()),
                         n);
  std::string orca = imported ? "" : probe->errorText;
  int32_t lastResult = probe->session.lastResult;
  std::string messages;
  FetchText(probe, n, &messages);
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
    probe->summary = Format("imported %ld, skipped %d, failed 0", static_cast<long>(count), skipped);
  } else {
    Print("FAILED: " + orca);
    // ORCA reports one result for the whole list: which entries it kept is its to say.
    probe->summary = Format("the import list failed: %ld entries, skipped %d", static_cast<long>(count), skipped);
  }
  probe->session.lastResult = lastResult;
}
