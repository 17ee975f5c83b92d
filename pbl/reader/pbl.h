// Reads PowerBuilder library files (.pbl, .pbd) without PowerBuilder and
// without Windows: the library comment, the directory, every entry's data,
// comment and source. Nothing here ever writes a library.
//
// A library is read into memory once (PblOpenFile, PblOpenBytes), which walks
// and checks its whole structure: every offset, length and chain is checked
// before it is followed. A structure the directory cannot be read without
// (header, directory nodes, entry records) fails the open with a text naming
// what is wrong and at which offset. A fault that touches one entry only (its
// data chain, a name or comment without a code page 1252 form) leaves the
// entry listed with its problem, and every read of it is refused with that text.
//
// Text: ANSI libraries hold 8-bit text in the code page of whoever saved
// them; it is passed on byte for byte. Unicode libraries (PowerBuilder 10 and
// later) hold UTF-16LE; their names, comments and sources are converted to
// code page 1252, the fixed choice of a reader without Windows, and an entry
// holding a character without a form there is refused with the reason.
//
// Time stamps are raw seconds since 1970-01-01 00:00 UTC; text forms are the
// caller's business.
#ifndef PBL_READER_H
#define PBL_READER_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

enum { PBL_TYPE_NONE = -1 };  // an entry whose extension names no object type

// What an entry holds, by its name's extension.
enum PblForm {
  PBL_SOURCE = 0,    // .sra .srd ... : comment, then the source text
  PBL_COMPILED = 1,  // .apl .dwo ... : compiled object, opaque
  PBL_BINARY = 2,    // .pra (application) and .bin (window OLE data), opaque
  PBL_OTHER = 3,     // any other extension, or none
};

// One entry record of the directory, as stored.
struct PblEntry {
  std::string name;         // full name with its extension ("w_main.srw"), 1252 for Unicode libraries
  std::string object;       // the name without its extension ("w_main")
  int32_t type;             // object type code 0..10, PBL_TYPE_NONE for PBL_OTHER
  PblForm form;
  char version[5];          // the record's four version digits
  uint32_t record;          // file offset of the entry record
  uint32_t data;            // file offset of the first data block
  uint32_t size;            // data bytes of the chain, the comment included
  uint32_t timeStamp;       // seconds since 1970 UTC
  uint32_t commentLength;   // as stored: bytes (ANSI) or UTF-16 code units (Unicode)
  std::string comment;      // the comment (source entries only), 1252 for Unicode libraries
  std::string problem;      // why the entry cannot be read; empty when it can
};

// An open library. Release it with PblClose.
struct PblLibrary {
  uint8_t* bytes;           // the whole file
  size_t size;
  bool unicode;             // a PowerBuilder 10+ library, text in UTF-16LE
  char version[5];          // the header's four version digits
  uint32_t timeStamp;       // the header's time stamp
  uint32_t sccOffset;       // source-control data, as stored (not read)
  uint32_t sccSize;
  std::string comment;      // the library comment
  std::string commentProblem;            // non-empty when the comment has no 1252 form
  std::vector<PblEntry> entries;         // sorted by name, byte by byte
  std::vector<uint32_t> nodes;           // offsets of the live directory nodes, in walk order
  std::vector<std::string> warnings;     // oddities that do not stop reading
};

// One object as a directory reports it: its source and compiled entries
// together. Size is the sum of both entries' sizes; the time stamp is the
// later of the two (regenerating an object stamps only its compiled entry).
struct PblObject {
  std::string name;         // object name, without extension
  int32_t type;             // 0..10
  uint32_t timeStamp;
  uint32_t size;            // sourceSize + objectSize
  uint32_t sourceSize;      // size of the source entry, comment included; 0 without one
  uint32_t objectSize;      // size of the compiled entry; 0 without one
  std::string comment;      // the source entry's comment
  int32_t source;           // index into PblLibrary::entries, -1 without one
  int32_t compiled;         // index into PblLibrary::entries, -1 without one
  std::string problem;      // the first problem of its entries; empty when both read
};

// A size or time stamp above as the signed 32-bit number ORCA's records hold:
// anything past the largest such number is clamped to it.
inline int32_t PblClamped(uint32_t value) {
  return value > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(value);
}

// Whether bytes begin as every library file does: HDR* and PowerBuilder, in
// 8-bit or UTF-16LE text. Says nothing about the rest of the file.
bool PblHasLibrarySignature(const void* bytes, size_t size);

// Opens the library file at path read-only, reads it whole and checks it.
// On failure library is left empty (PblClose is still harmless) and error says why.
bool PblOpenFile(const char* path, PblLibrary* library, std::string* error);

// The same for a file's content already in memory (copied).
bool PblOpenBytes(const void* bytes, size_t size, PblLibrary* library, std::string* error);

// Releases what an open gave; leaves library empty.
void PblClose(PblLibrary* library);

// The whole data of an entry's chain (size bytes, comment included), as stored.
bool PblReadData(const PblLibrary& library, const PblEntry& entry, std::string* data, std::string* error);

// A source entry's source text as stored, after its comment: CR LF line ends,
// no export header lines, a trailing NUL kept where the library holds one.
// Converted to 1252 for Unicode libraries.
bool PblReadSource(const PblLibrary& library, const PblEntry& entry, std::string* source, std::string* error);

// The objects of the library's 11 types, sorted by name then type code.
// Entries of other extensions and .pra/.bin entries are left out.
std::vector<PblObject> PblDirectory(const PblLibrary& library);

// The index in directory of the object named name of type type; -1 if none.
int32_t PblFindObject(const std::vector<PblObject>& directory, const std::string& name, int32_t type);

// An object's source as ORCA's export gives it: as stored, without the one
// trailing NUL a DataWindow source may end in. Refused for an object without
// a source entry.
bool PblExportSource(const PblLibrary& library, const PblObject& object, std::string* source, std::string* error);

// What the painter's two header lines of a source file start with.
inline constexpr char kPblExportHeader[] = "$PBExportHeader$";
inline constexpr char kPblExportComments[] = "$PBExportComments$";

// The file the painter writes for a source: "$PBExportHeader$<object>.<extension>"
// CR LF, then "$PBExportComments$<comment>" CR LF when the comment is not
// empty (each of its line breaks, CR LF or a lone CR or LF, written as one
// space), then the source.
std::string PblPainterFile(const std::string& object, const char* extension, const std::string& comment,
                           const std::string& source);

// A painter's file taken apart again, as PblPainterFile put it together.
struct PblPainterParts {
  bool hasHeader = false;
  std::string object;     // what the header line names before its last dot
  std::string extension;  // after that dot; empty where the name has none
  bool hasComment = false;
  std::string comment;    // the comment line's text
  std::string source;     // what follows the header lines
};

// Takes the header lines off the top of file: a header line, then a comment
// line, each there or not, in that order; each ends at CR LF or at the end of
// the file.
void PblSplitPainterFile(const std::string& file, PblPainterParts* parts);

// An object's source as the painter exports it: PblPainterFile of its
// PblExportSource and comment.
bool PblExportText(const PblLibrary& library, const PblObject& object, std::string* text, std::string* error);

// ---- Entry types ----

// Type name ("Window") of a code 0..10; nullptr for any other.
const char* PblTypeName(int32_t type);
// Code of a type name, compared exactly; PBL_TYPE_NONE for any other text.
int32_t PblTypeFromName(const char* name);
// Source file extension ("srw") of a code 0..10; nullptr for any other.
const char* PblSourceExtension(int32_t type);

// ---- Text ----

// Appends text (code page 1252) to out as UTF-8.
void PblAppendUtf8(const std::string& text, std::string* out);

// Whether name, taken from a library, can be the base of a file name inside an
// export folder on Windows; why not otherwise. Anything that could name a path
// elsewhere, a device or a stream is refused.
bool PblPlainFileName(const std::string& name, std::string* why);

#endif
