// Real PowerBuilder libraries in the sample store (real_library.h): read with
// the library-file reader, never written.
#include "real_library.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "args.h"
#include "control.h"
#include "host/host_view.h"
#include "pbl.h"
#include "results.h"

namespace {

bool Answer(int32_t code, const std::string& text, int32_t* result, std::string* error) {
  *result = code;
  *error = text;
  return true;
}

// A refused write; the file is left as it is.
bool RefuseWrite(const char* path, int32_t* result, std::string* error) {
  return Answer(ORCA_INVALID_PARAMETERS, RealLibraryRefusal(path), result, error);
}

// An open real library and its objects. Release with PblClose(&file).
struct Opened {
  PblLibrary file = PblLibrary();
  std::vector<PblObject> objects;
};

// A library whose directory the reader walks only in part is refused, as
// ORCA refuses a damaged library; names and comments are in code page 1252.
bool Open(const char* path, Opened* opened, int32_t* result, std::string* error) {
  std::string why;
  if (!PblOpenFile(path, &opened->file, &why) || !opened->file.problems.empty()) {
    if (why.empty()) why = opened->file.problems[0];
    PblClose(&opened->file);
    return !Answer(ORCA_LIBRARY_IO_ERROR, std::string("Library ") + path + " cannot be read: " + why, result, error);
  }
  opened->objects = PblDirectory1252(opened->file);
  return true;
}

// The library comment in code page 1252; its commentProblem says when it has none.
std::string Comment1252(const PblLibrary& file) {
  std::string comment, why;
  PblText1252(file, file.comment, &comment, &why);
  return comment;
}

// The object of that name (without regard to case, as ORCA compares) and type; -1 if none.
int FindObject(const std::vector<PblObject>& objects, const char* name, int32_t type) {
  for (size_t i = 0; i < objects.size(); ++i)
    if (objects[i].type == type && SameName(objects[i].name, name)) return static_cast<int>(i);
  return -1;
}

// Opens path and finds the object; false, answered, when either fails.
bool Locate(const char* path, const char* name, int32_t type, Opened* opened, int* index, int32_t* result,
            std::string* error) {
  if (type < 0 || type >= HOST_ENTRY_TYPE_COUNT)
    return !Answer(ORCA_INVALID_PARAMETERS, "The entry type " + std::to_string(type) + " is not known.", result,
                   error);
  if (!Open(path, opened, result, error)) return false;
  *index = FindObject(opened->objects, name, type);
  if (*index >= 0) return true;
  PblClose(&opened->file);
  return !Answer(ORCA_OBJECT_NOT_FOUND,
                 std::string("Library ") + path + " has no " + kHostEntryTypeNames[type] + " named " + OrEmpty(name) +
                     ".",
                 result, error);
}

// An object's source as ORCA exports it (PblExportSource). False with the
// code and why when it has none or it cannot be read.
bool SourceOf(const PblLibrary& file, const PblObject& object, std::string* source, int32_t* code, std::string* why) {
  source->clear();
  if (object.source < 0) {
    *code = ORCA_OBJECT_NOT_FOUND;
    *why = object.name + " (" + PblTypeName(object.type) + ") has only its compiled object, no source.";
    return false;
  }
  std::string problem;
  if (!object.problem.empty() || !PblExportSource(file, object, source, &problem)) {
    *code = ORCA_LIBRARY_IO_ERROR;
    *why = object.name + " (" + PblTypeName(object.type) + ") cannot be read: " +
           (object.problem.empty() ? problem : object.problem);
    source->clear();
    return false;
  }
  return true;
}

bool Directory(const char* path, char* comment, int32_t size, Callback callback, void* userData, int32_t* result,
               std::string* error) {
  Opened opened = Opened();
  if (!Open(path, &opened, result, error)) return true;
  if (!opened.file.commentProblem.empty()) {
    PblClose(&opened.file);
    return Answer(ORCA_LIBRARY_IO_ERROR,
                  std::string("The comment of library ") + path + " cannot be read: " + opened.file.commentProblem,
                  result, error);
  }
  if (comment && size > 0) CopyArea(comment, static_cast<size_t>(size), Comment1252(opened.file));
  for (const PblObject& object : opened.objects) {
    HostDirectoryRecord record = {};
    CopyArea(record.comment, sizeof(record.comment), object.comment);
    record.timeStamp = PblClamped(object.timeStamp);
    record.size = PblClamped(object.size);
    record.name = object.name.c_str();
    record.type = object.type;
    if (callback) callback(&record, userData);
  }
  PblClose(&opened.file);
  return Answer(ORCA_OK, std::string(), result, error);
}

bool Information(const char* path, const char* name, int32_t type, HostInformationRecord* information,
                 int32_t* result, std::string* error) {
  Opened opened = Opened();
  int index;
  if (!Locate(path, name, type, &opened, &index, result, error)) return true;
  const PblObject& object = opened.objects[index];
  std::string source, why;
  int32_t code = ORCA_OK;
  if (!object.problem.empty()) {
    Answer(ORCA_LIBRARY_IO_ERROR, object.name + " (" + PblTypeName(type) + ") cannot be read: " + object.problem,
           result, error);
  } else if (object.source >= 0 && !SourceOf(opened.file, object, &source, &code, &why)) {
    Answer(code, why, result, error);
  } else if (!information) {
    Answer(ORCA_INVALID_PARAMETERS, "No information record was given.", result, error);
  } else {
    // The source size is that of the text the export gives; the object size
    // is the compiled entry's.
    CopyArea(information->comment, sizeof(information->comment), object.comment);
    information->timeStamp = PblClamped(object.timeStamp);
    information->objectSize = PblClamped(object.objectSize);
    information->sourceSize = static_cast<int32_t>(source.size());
    Answer(ORCA_OK, std::string(), result, error);
  }
  PblClose(&opened.file);
  return true;
}

bool Export(const char* path, const char* name, int32_t type, char* buffer, int32_t size, int32_t* result,
            std::string* error) {
  Opened opened = Opened();
  int index;
  if (!Locate(path, name, type, &opened, &index, result, error)) return true;
  std::string source, why;
  int32_t code = ORCA_OK;
  if (!SourceOf(opened.file, opened.objects[index], &source, &code, &why)) {
    Answer(code, why, result, error);
  } else if (!buffer || size < 0 || static_cast<size_t>(size) < source.size()) {
    Answer(ORCA_BUFFER_TOO_SMALL,
           "The buffer of " + std::to_string(size) + " bytes is too small for the " + std::to_string(source.size()) +
               " bytes of " + OrEmpty(name) + ".",
           result, error);
  } else {
    // As the store's: a source that fills the buffer exactly comes without a terminator.
    memcpy(buffer, source.data(), source.size());
    if (static_cast<size_t>(size) > source.size()) buffer[source.size()] = '\0';
    Answer(ORCA_OK, std::string(), result, error);
  }
  PblClose(&opened.file);
  return true;
}

// For entries the store answers from a real library's sources: an object the
// store would see with an empty source is refused here with the reason.
bool RefuseUnreadableSource(const char* path, const char* name, int32_t type, int32_t* result, std::string* error) {
  if (!IsRealLibraryFile(path)) return false;
  Opened opened = Opened();
  int index;
  int32_t ignored;
  std::string none;
  if (!Locate(path, name, type, &opened, &index, &ignored, &none)) return false;  // the store says why
  std::string source, why;
  int32_t code = ORCA_OK;
  bool readable = SourceOf(opened.file, opened.objects[index], &source, &code, &why);
  PblClose(&opened.file);
  return !readable && Answer(code, why, result, error);
}

bool RefuseIfReal(const char* path, int32_t* result, std::string* error) {
  return IsRealLibraryFile(path) && RefuseWrite(path, result, error);
}

}  // namespace

std::string RealLibraryRefusal(const char* path) {
  return std::string(path) + " is a PowerBuilder library: the stand-in reads it but never writes it.";
}

bool IsRealLibrary(const std::string& content) { return PblHasLibrarySignature(content.data(), content.size()); }

bool IsRealLibraryFile(const char* path) {
  if (!path || !*path) return false;
  FILE* file = fopen(path, "rb");
  if (!file) return false;
  char head[64];
  size_t n = fread(head, 1, sizeof(head), file);
  fclose(file);
  return PblHasLibrarySignature(head, n);
}

bool ReadRealLibrary(const std::string& content, Library* library, std::string* why) {
  PblLibrary file = PblLibrary();
  if (!PblOpenBytes(content.data(), content.size(), &file, why)) return false;
  if (!file.problems.empty()) {
    *why = file.problems[0];
    PblClose(&file);
    return false;
  }
  *library = Library();
  library->comment = Comment1252(file);
  for (const PblObject& object : PblDirectory1252(file)) {
    Entry entry;
    entry.type = object.type;
    entry.stamp = PblClamped(object.timeStamp);
    entry.name = object.name;
    entry.comment = object.comment;
    int32_t code;
    std::string problem;
    SourceOf(file, object, &entry.source, &code, &problem);
    library->entries.push_back(entry);
  }
  PblClose(&file);
  return true;
}

bool RealLibraryAnswers(int ordinal, const uint32_t* a, int32_t* result, std::string* error) {
  switch (ordinal) {
    case ORD_LIBRARY_DIRECTORY:
      return IsRealLibraryFile(Text(a[1])) &&
             Directory(Text(a[1]), Arg<char*>(a[2]), Int(a[3]), Arg<Callback>(a[4]),
                       Arg<void*>(a[5]), result, error);
    case ORD_LIBRARY_ENTRY_INFORMATION:
      return IsRealLibraryFile(Text(a[1])) && Information(Text(a[1]), Text(a[2]), Int(a[3]),
                                                          Arg<HostInformationRecord*>(a[4]), result, error);
    case ORD_LIBRARY_ENTRY_EXPORT:
      return IsRealLibraryFile(Text(a[1])) && Export(Text(a[1]), Text(a[2]), Int(a[3]),
                                                     Arg<char*>(a[4]), Int(a[5]), result, error);
    case ORD_OBJECT_QUERY_HIERARCHY:
    case ORD_OBJECT_QUERY_REFERENCE:
    case ORD_COMPILE_ENTRY_REGENERATE:
      return RefuseUnreadableSource(Text(a[1]), Text(a[2]), Int(a[3]), result, error);

    // Writes: refused before anything is written anywhere, so an operation
    // that writes two libraries never does half of its work.
    // (Creating a library over any existing file, a real one too, is refused
    // by the sample store as ORCA refuses it: the library exists.)
    case ORD_LIBRARY_DELETE:
    case ORD_LIBRARY_COMMENT_MODIFY:
    case ORD_LIBRARY_ENTRY_DELETE:
    case ORD_COMPILE_ENTRY_IMPORT:
      return RefuseIfReal(Text(a[1]), result, error);
    case ORD_LIBRARY_ENTRY_COPY:
      return RefuseIfReal(Text(a[2]), result, error) ||
             RefuseUnreadableSource(Text(a[1]), Text(a[3]), Int(a[4]), result, error);
    case ORD_LIBRARY_ENTRY_MOVE:
      return RefuseIfReal(Text(a[1]), result, error) || RefuseIfReal(Text(a[2]), result, error);
    case ORD_CHECK_OUT_ENTRY:
    case ORD_CHECK_IN_ENTRY:
      return RefuseIfReal(Text(a[2]), result, error) || RefuseIfReal(Text(a[3]), result, error);
    case ORD_COMPILE_ENTRY_IMPORT_LIST: {
      const char* const* libraries = Arg<const char* const*>(a[1]);
      int32_t count = Int(a[7]);
      for (int32_t i = 0; libraries && i < count; ++i)
        if (RefuseIfReal(libraries[i], result, error)) return true;
      return false;
    }
    default:
      return false;
  }
}
