// Real PowerBuilder libraries in the sample store (real_library.h): read with
// the library-file reader once per version of the file (library_cache.h),
// never written.
#include "real_library.h"

#include <stdio.h>
#include <string.h>

#include <memory>
#include <utility>
#include <vector>

#include "args.h"
#include "control.h"
#include "library_cache.h"
#include "orca/orca.h"
#include "pbl.h"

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

// The real library at path, read through cache; null when path names none,
// or one that cannot be read (the store then says why).
std::shared_ptr<const LoadedLibrary> RealAt(const char* path, LibraryCache* cache) {
  if (!path || !*path) return nullptr;
  std::shared_ptr<const LoadedLibrary> loaded;
  std::string why;
  if (ReadLibraryFile(cache, path, &loaded, &why) != ORCA_OK || !loaded->real) return nullptr;
  return loaded;
}

// Finds the object of that type and name (without regard to case, as ORCA
// compares); false, answered, when the type is not known or there is none.
bool Locate(const char* path, const LoadedLibrary& loaded, const char* name, int32_t type, int* index, int32_t* result,
            std::string* error) {
  if (type < 0 || type >= ENTRY_TYPE_COUNT)
    return !Answer(ORCA_INVALID_PARAMETERS, "The entry type " + std::to_string(type) + " is not known.", result, error);
  *index = FindEntry(loaded.library, name, type);
  if (*index >= 0) return true;
  return !Answer(ORCA_OBJECT_NOT_FOUND,
                 std::string("Library ") + path + " has no " + kEntryTypeNames[type] + " named " + OrEmpty(name) + ".",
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
    *why = object.name + " (" + PblTypeName(object.type) +
           ") cannot be read: " + (object.problem.empty() ? problem : object.problem);
    source->clear();
    return false;
  }
  return true;
}

bool Directory(const char* path, const LoadedLibrary& loaded, char* comment, int32_t size, OrcaCallback callback,
               void* userData, int32_t* result, std::string* error) {
  if (!loaded.facts.commentProblem.empty()) {
    return Answer(ORCA_LIBRARY_IO_ERROR,
                  std::string("The comment of library ") + path + " cannot be read: " + loaded.facts.commentProblem,
                  result, error);
  }
  if (comment && size > 0) CopyArea(comment, static_cast<size_t>(size), loaded.library.comment);
  for (size_t i = 0; i < loaded.library.entries.size(); ++i) {
    const Entry& entry = loaded.library.entries[i];
    DirectoryRecord record = {};
    CopyArea(record.comment, sizeof(record.comment), entry.comment);
    record.timeStamp = entry.stamp;
    record.size = loaded.facts.objects[i].size;
    record.name = entry.name.c_str();
    record.type = entry.type;
    if (callback) callback(&record, userData);
  }
  return Answer(ORCA_OK, std::string(), result, error);
}

bool Information(const char* path, const LoadedLibrary& loaded, const char* name, int32_t type,
                 InformationRecord* information, int32_t* result, std::string* error) {
  int index;
  if (!Locate(path, loaded, name, type, &index, result, error)) return true;
  const Entry& entry = loaded.library.entries[index];
  const RealObject& object = loaded.facts.objects[index];
  if (!object.problem.empty())
    return Answer(ORCA_LIBRARY_IO_ERROR, entry.name + " (" + PblTypeName(type) + ") cannot be read: " + object.problem,
                  result, error);
  if (object.hasSource && object.sourceCode != ORCA_OK)
    return Answer(object.sourceCode, object.sourceWhy, result, error);
  if (!information) return Answer(ORCA_INVALID_PARAMETERS, "No information record was given.", result, error);
  // The source size is that of the text the export gives; the object size
  // is the compiled entry's.
  CopyArea(information->comment, sizeof(information->comment), entry.comment);
  information->timeStamp = entry.stamp;
  information->objectSize = object.objectSize;
  information->sourceSize = static_cast<int32_t>(entry.source.size());
  return Answer(ORCA_OK, std::string(), result, error);
}

bool Export(const char* path, const LoadedLibrary& loaded, const char* name, int32_t type, char* buffer, int32_t size,
            int32_t* result, std::string* error) {
  int index;
  if (!Locate(path, loaded, name, type, &index, result, error)) return true;
  const RealObject& object = loaded.facts.objects[index];
  if (object.sourceCode != ORCA_OK) return Answer(object.sourceCode, object.sourceWhy, result, error);
  const std::string& source = loaded.library.entries[index].source;
  if (!buffer || size < 0 || static_cast<size_t>(size) < source.size()) {
    return Answer(ORCA_BUFFER_TOO_SMALL,
                  "The buffer of " + std::to_string(size) + " bytes is too small for the " +
                      std::to_string(source.size()) + " bytes of " + OrEmpty(name) + ".",
                  result, error);
  }
  // As the store's: a source that fills the buffer exactly comes without a terminator.
  memcpy(buffer, source.data(), source.size());
  if (static_cast<size_t>(size) > source.size()) buffer[source.size()] = '\0';
  return Answer(ORCA_OK, std::string(), result, error);
}

// For entries the store answers from a real library's sources: an object the
// store would see with an empty source is refused here with the reason.
bool RefuseUnreadableSource(const char* path, const char* name, int32_t type, LibraryCache* cache, int32_t* result,
                            std::string* error) {
  std::shared_ptr<const LoadedLibrary> loaded = RealAt(path, cache);
  if (!loaded) return false;
  int index;
  int32_t ignored;
  std::string none;
  if (!Locate(path, *loaded, name, type, &index, &ignored, &none)) return false;  // the store says why
  const RealObject& object = loaded->facts.objects[index];
  return object.sourceCode != ORCA_OK && Answer(object.sourceCode, object.sourceWhy, result, error);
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

bool ReadRealLibrary(const std::string& content, Library* library, RealLibraryFacts* facts, std::string* why) {
  PblLibrary file = PblLibrary();
  if (!PblOpenBytes(content.data(), content.size(), &file, why)) return false;
  // A library whose directory the reader walks only in part is refused, as
  // ORCA refuses a damaged library; names and comments are in code page 1252.
  if (!file.problems.empty()) {
    *why = file.problems[0];
    PblClose(&file);
    return false;
  }
  *library = Library();
  *facts = RealLibraryFacts();
  std::string unused;
  PblText1252(file, file.comment, &library->comment, &unused);
  facts->commentProblem = file.commentProblem;
  for (const PblObject& object : PblDirectory1252(file)) {
    Entry entry;
    entry.type = object.type;
    entry.stamp = PblClamped(object.timeStamp);
    entry.name = object.name;
    entry.comment = object.comment;
    RealObject real;
    real.size = PblClamped(object.size);
    real.objectSize = PblClamped(object.objectSize);
    real.hasSource = object.source >= 0;
    real.problem = object.problem;
    SourceOf(file, object, &entry.source, &real.sourceCode, &real.sourceWhy);  // sets both only when it fails
    library->entries.push_back(std::move(entry));
    facts->objects.push_back(std::move(real));
  }
  PblClose(&file);
  return true;
}

bool RealLibraryAnswers(int ordinal, const uint32_t* a, LibraryCache* cache, int32_t* result, std::string* error) {
  switch (ordinal) {
    case ORD_LIBRARY_DIRECTORY:
    case ORD_LIBRARY_ENTRY_INFORMATION:
    case ORD_LIBRARY_ENTRY_EXPORT: {
      std::shared_ptr<const LoadedLibrary> loaded = RealAt(Text(a[1]), cache);
      if (!loaded) return false;
      if (ordinal == ORD_LIBRARY_DIRECTORY)
        return Directory(Text(a[1]), *loaded, Arg<char*>(a[2]), Int(a[3]), Arg<OrcaCallback>(a[4]), Arg<void*>(a[5]),
                         result, error);
      if (ordinal == ORD_LIBRARY_ENTRY_INFORMATION)
        return Information(Text(a[1]), *loaded, Text(a[2]), Int(a[3]), Arg<InformationRecord*>(a[4]), result, error);
      return Export(Text(a[1]), *loaded, Text(a[2]), Int(a[3]), Arg<char*>(a[4]), Int(a[5]), result, error);
    }
    case ORD_OBJECT_QUERY_HIERARCHY:
    case ORD_OBJECT_QUERY_REFERENCE:
    case ORD_COMPILE_ENTRY_REGENERATE:
      return RefuseUnreadableSource(Text(a[1]), Text(a[2]), Int(a[3]), cache, result, error);

    // Writes: refused before anything is written anywhere, so an operation
    // that writes two libraries never does half of its work.
    // (Creating a library over any existing file, a real one too, is refused
    // by the sample store as ORCA refuses it: the library exists.)
    case ORD_LIBRARY_DELETE:
    case ORD_LIBRARY_COMMENT_MODIFY:
    case ORD_LIBRARY_ENTRY_DELETE:
    case ORD_COMPILE_ENTRY_IMPORT: return RefuseIfReal(Text(a[1]), result, error);
    case ORD_LIBRARY_ENTRY_COPY:
      return RefuseIfReal(Text(a[2]), result, error) ||
             RefuseUnreadableSource(Text(a[1]), Text(a[3]), Int(a[4]), cache, result, error);
    case ORD_LIBRARY_ENTRY_MOVE:
      return RefuseIfReal(Text(a[1]), result, error) || RefuseIfReal(Text(a[2]), result, error);
    case ORD_CHECK_OUT_ENTRY:
    case ORD_CHECK_IN_ENTRY: return RefuseIfReal(Text(a[2]), result, error) || RefuseIfReal(Text(a[3]), result, error);
    case ORD_COMPILE_ENTRY_IMPORT_LIST: {
      const char* const* libraries = Arg<const char* const*>(a[1]);
      int32_t count = Int(a[7]);
      for (int32_t i = 0; libraries && i < count; ++i)
        if (RefuseIfReal(libraries[i], result, error)) return true;
      return false;
    }
    default: return false;
  }
}
