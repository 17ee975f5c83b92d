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

bool ReadOffline(const std::string& path, PblEncoding encoding, OfflineLibrary* library, std::string* problem) {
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
  library->unicode = file.unicode;
  std::string comment;
  PblText1252(file, file.comment, &comment, &why);  // commentProblem said it has a form there
  library->comment = RecordComment(comment);
  std::vector<PblObject> objects = PblDirectory1252(file);
  std::vector<PblObject> named = PblDirectory(file);  // the same objects, names in UTF-8
  for (size_t i = 0; i < objects.size(); ++i) {
    const PblObject& object = objects[i];
    DirectoryEntry entry = {kEntryTypeNames[object.type], object.name, DirectoryStamp(PblClamped(object.timeStamp)),
                            PblClamped(object.size), RecordComment(object.comment)};
    std::string source, whole;
    why.clear();
    std::string ansiName;
    if (!file.unicode) {
      if (PblExportSource(file, object, &source, &why)) why.clear();
    } else if (object.source < 0) {
      why = "it has no source entry";
    } else if (!file.entries[static_cast<size_t>(object.source)].problem.empty()) {
      why = file.entries[static_cast<size_t>(object.source)].problem;
    } else if (!PblText1252(file, named[i].name, &ansiName, &why)) {
      why = "its name " + why + ", so no file can be named after it for ORCA 7";
    } else if (PblExportFile(file, file.entries[static_cast<size_t>(object.source)], encoding, &whole, &why)) {
      why.clear();
    }
    library->text += DirectoryLine(entry);
    library->entries.push_back(entry);
    library->sources.push_back(source);
    library->files.push_back(whole);
    library->problems.push_back(why);
    library->unreadable.push_back(object.problem);
  }
  library->warnings = file.warnings;
  library->lost = file.problems;
  // ORCA lists no entry without a name, so neither road exports one; said so.
  for (const PblEntry& entry : file.entries)
    if (entry.name.empty() && entry.form == PBL_SOURCE)
      library->warnings.push_back(
          PblEntryCalled(entry) +
          " is a source ORCA cannot name, so it is not exported (tarnwick-pbl export writes it)");
  PblClose(&file);
  return true;
}

void RunOfflineDirectory(Probe* probe, const std::string& path) {
  OfflineLibrary library;
  std::string problem;
  Print("reading " + Quoted(path) + " with the library reader, without ORCA");
  if (!ReadOffline(path, PBL_HEXASCII, &library, &problem)) {
    Print("FAILED: " + problem);
    probe->failed = true;
    return;
  }
  Print("  comment: " + library.comment);
  // Every object is listed, as ORCA lists it; what could not be read is
  // named on standard error and fails the command.
  for (const std::string& warning : library.warnings) Progress(path + ": warning: " + warning);
  for (const std::string& lost : library.lost) {
    Progress(path + ": cannot be read: " + lost);
    probe->failed = true;
  }
  for (size_t i = 0; i < library.entries.size(); ++i) {
    if (library.unreadable[i].empty()) continue;
    Progress(path + ": " + library.entries[i].name + " (" + library.entries[i].type +
             ") cannot be read: " + library.unreadable[i]);
    probe->failed = true;
  }
  probe->received = library.text;
  probe->hasReceived = !library.text.empty();  // as a listing of no entries leaves no text to fetch
}
