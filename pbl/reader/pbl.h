// Reads PowerBuilder library files (.pbl, .pbd) without PowerBuilder and
// without Windows: the library comment, the directory, every entry's data,
// comment and source. Nothing here ever writes a library.
//
// A library is read into memory once (PblOpenFile, PblOpenBytes), which walks
// and checks its whole structure: every offset, length and chain is checked
// before it is followed. Only a library whose directory cannot be walked at
// all (a header or root node that is not one) fails the open, with a text
// naming what is wrong and at which offset. A fault that touches one entry
// (its record, name, data chain or text) leaves the entry listed with its
// problem, and every read of it is refused with that text; a directory node
// or records that cannot be reached are named in PblLibrary::problems, and
// every other entry reads as usual.
//
// Text: ANSI libraries (PowerBuilder 5 to 9) hold 8-bit text in the code page
// of whoever saved them; the reader keeps it byte for byte. Unicode libraries
// (PowerBuilder 10 and later) hold UTF-16LE; the reader keeps every code unit,
// lone surrogates included, and gives names and comments in UTF-8 too. Views:
// UTF-8 (PblTextUtf8, PblReadSourceUtf8; an ANSI library's bytes read in a
// code page the caller names), the painter's export files (PblExportFile), and
// code page 1252 for programs of that code page such as ORCA 7 (PblReadSource,
// PblExportSource, PblDirectory1252, PblText1252), which refuses a character
// without a form there.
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

// One entry record of the directory, as stored. Its text fields (name,
// object, comment) hold an ANSI library's bytes as stored and a Unicode
// library's text in UTF-8 (a lone surrogate as U+FFFD); the *Units fields
// hold a Unicode library's code units exactly.
struct PblEntry {
  std::string name;          // full name with its extension ("w_main.srw"); empty where the record's is
  std::string object;        // the name without its extension ("w_main")
  std::u16string nameUnits;  // Unicode libraries: the name as stored
  int32_t type;              // object type code 0..10, PBL_TYPE_NONE for PBL_OTHER
  PblForm form;
  char version[5];              // the record's four version digits
  uint32_t record;              // file offset of the entry record
  uint32_t data;                // file offset of the first data block
  uint32_t size;                // data bytes of the chain, the comment included
  uint32_t timeStamp;           // seconds since 1970 UTC
  uint32_t commentLength;       // as stored: bytes (ANSI) or UTF-16 code units (Unicode)
  std::string comment;          // the comment (source entries only)
  std::u16string commentUnits;  // Unicode libraries: the comment as stored
  std::string problem;          // why the entry cannot be read; empty when it can
};

// An open library. Release it with PblClose.
struct PblLibrary {
  uint8_t* bytes;  // the whole file
  size_t size;
  bool unicode;        // a PowerBuilder 10+ library, text in UTF-16LE
  char version[5];     // the header's four version digits
  uint32_t timeStamp;  // the header's time stamp
  uint32_t sccOffset;  // source-control data, as stored (not read)
  uint32_t sccSize;
  std::string comment;                // the library comment: bytes as stored (ANSI), UTF-8 (Unicode)
  std::u16string commentUnits;        // Unicode libraries: the comment as stored
  std::string commentProblem;         // why the comment has no code page 1252 form; empty when it has
  std::vector<PblEntry> entries;      // sorted by name, byte by byte
  std::vector<uint32_t> nodes;        // offsets of the live directory nodes, in walk order
  std::vector<std::string> warnings;  // oddities that do not stop reading
  std::vector<std::string> problems;  // nodes and records that cannot be read, each once; their
                                      // entries are missing from entries
};

// One object as a directory reports it: its source and compiled entries
// together. Size is the sum of both entries' sizes; the time stamp is the
// later of the two (regenerating an object stamps only its compiled entry).
// Name and comment are text fields as PblEntry's.
struct PblObject {
  std::string name;  // object name, without extension
  int32_t type;      // 0..10
  uint32_t timeStamp;
  uint32_t size;        // sourceSize + objectSize
  uint32_t sourceSize;  // size of the source entry, comment included; 0 without one
  uint32_t objectSize;  // size of the compiled entry; 0 without one
  std::string comment;  // the source entry's comment
  int32_t source;       // index into PblLibrary::entries, -1 without one
  int32_t compiled;     // index into PblLibrary::entries, -1 without one
  std::string problem;  // the first problem of its entries; empty when both read
};

// A size or time stamp above as the signed 32-bit number ORCA's records hold:
// anything past the largest such number is clamped to it.
inline int32_t PblClamped(uint32_t value) { return value > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(value); }

// Whether bytes begin as every library file does: HDR* and PowerBuilder, in
// 8-bit or UTF-16LE text. Says nothing about the rest of the file.
bool PblHasLibrarySignature(const void* bytes, size_t size);

// Opens the library file at path read-only, reads it whole and checks it.
// On failure library is left empty (PblClose is still harmless) and error says
// why. The path is as the C library's fopen takes it; a program that takes
// paths in any language on Windows reads the file itself and opens its bytes.
bool PblOpenFile(const char* path, PblLibrary* library, std::string* error);

// The same for a file's content already in memory (copied).
bool PblOpenBytes(const void* bytes, size_t size, PblLibrary* library, std::string* error);

// Releases what an open gave; leaves library empty.
void PblClose(PblLibrary* library);

// An entry's name for messages: its name, or for an entry whose name is empty
// "the entry without a name at 0x<record>".
std::string PblEntryCalled(const PblEntry& entry);

// The whole data of an entry's chain (size bytes, comment included), as stored.
bool PblReadData(const PblLibrary& library, const PblEntry& entry, std::string* data, std::string* error);

// A source entry's source text as stored, after its comment: CR LF line ends,
// no export header lines, a trailing NUL kept where the library holds one.
// Code page 1252 for Unicode libraries: refused, naming the character, for a
// character without a form there.
bool PblReadSource(const PblLibrary& library, const PblEntry& entry, std::string* source, std::string* error);

// A Unicode library's source entry's source as its UTF-16 code units, every
// one as stored (a trailing NUL kept). Refused for an ANSI library's entry.
bool PblReadSourceUnits(const PblLibrary& library, const PblEntry& entry, std::u16string* units, std::string* error);

// ---- UTF-8 views, as tarnwick-pbl's list and cat show text ----

// Code pages an ANSI library's text can be read in: 874, 932, 936, 949, 950
// and 1250 to 1258, the same tables on every system.
bool PblKnownCodePage(int codePage);

// A text field of the library (a name, object name or comment of PblEntry,
// PblObject or PblLibrary) in UTF-8: a Unicode library's is already; an ANSI
// library's bytes are read in codePage (a byte or pair it has no character for
// as U+FFFD, except the undefined bytes 0x80 to 0x9F of the single-byte pages,
// which stand for the control characters of their value, as Windows reads
// 1252's). An unknown codePage reads as 1252.
std::string PblTextUtf8(const PblLibrary& library, const std::string& text, int codePage);

// A source entry's source in UTF-8, as cat shows it: line ends as stored (CR
// LF), without the one trailing NUL a DataWindow source may end in. A Unicode library's converted from UTF-16 (a lone
// surrogate as U+FFFD, in this view only); an ANSI library's read in codePage.
bool PblReadSourceUtf8(const PblLibrary& library, const PblEntry& entry, int codePage, std::string* text,
                       std::string* error);

// UTF-16 code units in UTF-8; each lone surrogate becomes U+FFFD.
std::string PblUtf16ToUtf8(const std::u16string& units);

// UTF-8 text as UTF-16 code units; false where text is not well-formed UTF-8.
bool PblUtf8ToUtf16(const std::string& text, std::u16string* units);

// Whether PblDirectory makes an object of entry: a source or compiled entry
// of one of the 11 types, with a name.
bool PblIsObjectEntry(const PblEntry& entry);

// The objects of the library's 11 types, sorted by name then type code.
// Entries of other extensions, .pra/.bin entries and entries without a name
// are left out.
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
  std::string comment;  // the comment line's text
  std::string source;   // what follows the header lines
};

// Takes the header lines off the top of file: a header line, then a comment
// line, each there or not, in that order; each ends at CR LF or at the end of
// the file.
void PblSplitPainterFile(const std::string& file, PblPainterParts* parts);

// An object's source as the painter exports it: PblPainterFile of its
// PblExportSource and comment (code page 1252 for Unicode libraries).
bool PblExportText(const PblLibrary& library, const PblObject& object, std::string* text, std::string* error);

// ---- Export files in any language ----

// HEXASCII, the form the painter of PowerBuilder 10 and later exports in by
// default: every code unit below 0x80 as itself; each run of units from 0x80
// up as "$$HEXn$$", four lowercase hex digits a unit (its low byte first),
// "$$ENDHEX$$". Unit by unit, so lone surrogates survive.
std::string PblHexAscii(const std::u16string& units);

// HEXASCII text back to its code units. False with why (naming the offset)
// for a run that is not "$$HEXn$$", 4 x n hex digits and "$$ENDHEX$$", or a
// byte from 0x80 up.
bool PblFromHexAscii(const std::string& text, std::u16string* units, std::string* why);

// What the first header line of a HEXASCII export file starts with.
inline constexpr char kPblHexAsciiMark[] = "HA";

// The encodings the painter of PowerBuilder 10 and later exports in.
enum PblEncoding {
  PBL_HEXASCII = 0,  // "HA" before the header line, then HEXASCII (PblHexAscii)
  PBL_UTF8 = 1,      // byte order mark EF BB BF, then UTF-8 (a lone surrogate as U+FFFD)
  PBL_UTF16LE = 2,   // byte order mark FF FE, then UTF-16LE, every unit as stored
  PBL_ANSI = 3,      // code page 1252, refused for a character without a form there
};

// "hexascii", "utf8", "utf16le", "ansi" (as tarnwick-pbl's --encoding takes
// them); false for any other name.
bool PblEncodingFromName(const std::string& name, PblEncoding* encoding);

// The name a source entry's export file and header line carry, with its
// extension: the entry's name (UTF-8 for Unicode libraries); for an entry
// whose name is empty, one that says so, from its source's "global type NAME"
// line where it has one ("eon_x (entry without a name).sru"), its type from
// its first line, and note says what was done. False with why where the entry
// is not a source or its name gives no object type.
bool PblExportName(const PblLibrary& library, const PblEntry& entry, std::string* name, std::string* note,
                   std::string* why);

// The painter's export file of a source entry (PblExportName's header line,
// the comment line where the entry has a comment, then the source without its
// one trailing NUL). An ANSI library's is PblPainterFile of its bytes as
// stored, whatever encoding. A Unicode library's is written in encoding.
// False with why where the entry cannot be read or, in PBL_ANSI, holds a
// character code page 1252 has no form for.
bool PblExportFile(const PblLibrary& library, const PblEntry& entry, PblEncoding encoding, std::string* file,
                   std::string* why);

// ---- Code page 1252, as programs of that code page (ORCA 7) take text ----

// A text field of the library in code page 1252: an ANSI library's bytes as
// stored; a Unicode library's converted, each character without a form there
// as '?', and false with why naming the first.
bool PblText1252(const PblLibrary& library, const std::string& text, std::string* out, std::string* why);

// PblDirectory with each object's name and comment in code page 1252
// (PblText1252); an object whose name or comment has no form there keeps '?'
// for such characters and carries the reason as its problem. Entries without
// a name are not objects.
std::vector<PblObject> PblDirectory1252(const PblLibrary& library);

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
