// --offline: a library file read by the library-file reader itself, without
// ORCA and without tarnwick.dll. It gives what the ORCA road gives through
// the stand-in on a real library (the library comment, the directory lines as
// the bridge writes them, each object's source as ORCA exports it), so
// directory prints the same text and export-all writes the same files.
#include "offline.h"

#include "orca/entry_types.h"
#include "pbl.h"
#include "words.h"

namespace {

// A comment as ORCA's directory record and the probe's Space(255) hold it.
std::string RecordComment(const std::string& comment) { return comment.substr(0, 255); }

}  // namespace

bool ReadOffline(const std::string& path, OfflineLibrary* library, std::string* problem) {
  *library = OfflineLibrary();
  PblLibrary file = PblLibrary();
  std::string why;
  if (!PblOpenFile(path.c_str(), &file, &why)) {
    *problem = "library " + path + " cannot be read: " + why;
    return false;
  }
  if (!file.commentProblem.empty()) {
    *problem = "the comment of library " + path + " cannot be read: " + file.commentProblem;
    PblClose(&file);
    return false;
  }
  library->comment = RecordComment(file.comment);
  for (const PblObject& object : PblDirectory(file)) {
    DirectoryEntry entry = {kEntryTypeNames[object.type], object.name, DirectoryStamp(PblClamped(object.timeStamp)),
                            PblClamped(object.size), RecordComment(object.comment)};
    std::string source;
    if (PblExportSource(file, object, &source, &why)) why.clear();
    library->text += DirectoryLine(entry);
    library->entries.push_back(entry);
    library->sources.push_back(source);
    library->problems.push_back(why);
    library->unreadable.push_back(object.problem);
  }
  library->warnings = file.warnings;
  PblClose(&file);
  return true;
}

void RunOfflineDirectory(Probe* probe, const std::string& path) {
  OfflineLibrary library;
  std::string problem;
  Print("reading " + Quoted(path) + " with the library reader, without ORCA");
  if (!ReadOffline(path, &library, &problem)) {
    Print("FAILED: " + problem);
    probe->failed = true;
    return;
  }
  Print("  comment: " + library.comment);
  // Every object is listed, as ORCA lists it; what could not be read is
  // named on standard error and fails the command.
  for (const std::string& warning : library.warnings) Progress(path + ": warning: " + warning);
  for (size_t i = 0; i < library.entries.size(); ++i) {
    if (library.unreadable[i].empty()) continue;
    Progress(path + ": " + library.entries[i].name + " (" + library.entries[i].type +
             ") cannot be read: " + library.unreadable[i]);
    probe->failed = true;
  }
  probe->received = library.text;
  probe->hasReceived = !library.text.empty();  // as a listing of no entries leaves no text to fetch
}
