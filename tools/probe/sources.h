// Source files in the forms the library painter and source-control folders
// write them, and the text ORCA takes and gives: the painter's header lines,
// encodings and line ends, and the conversions between the ANSI code page,
// UTF-16 and UTF-8.
#ifndef TOOLS_PROBE_SOURCES_H
#define TOOLS_PROBE_SOURCES_H

#include <stddef.h>
#include <stdint.h>

#include <string>

// A source file as the painter or a source-control folder writes it, taken apart.
struct PainterSource {
  std::string text;  // what ORCA receives: ANSI bytes, CR LF line ends, no header lines
  bool hasHeader = false;
  std::string headerName;  // the entry and extension that $PBExportHeader$ names
  std::string headerExtension;
  bool hasComment = false;
  std::string comment;             // what $PBExportComments$ says
  const char* encoding = nullptr;  // "UTF-8" or "UTF-16LE" when converted from one
  bool withoutMark = false;        // UTF-8 without a byte order mark: valid UTF-8 with multi-byte characters
  bool hexAscii = false;           // $$HEX runs decoded
  size_t bareLineFeeds = 0;        // LF line ends given their CR
  int32_t headerLines = 0;         // the lines taken off the top: the file's line is ORCA's and these
};

std::string Utf8(const std::wstring& text);
// The code point of the character at text[i], a surrogate pair taken whole.
uint32_t CodePointAt(const std::wstring& text, size_t i);
std::wstring WideOfAnsi(const std::string& text);
// text in the ANSI code page, without best-fit replacements; false with the
// index of the first character that has no ANSI form.
bool ToAnsi(const std::wstring& text, std::string* ansi, size_t* bad);

// Converts a file's bytes into what ORCA takes and takes its header lines off;
// false with why for a file that cannot be converted or holds a NUL byte. A
// file without a byte order mark that is valid UTF-8 and holds characters of
// more than one byte is read as UTF-8, unless ansi says it is ANSI text.
bool ReadPainterSource(const std::string& bytes, bool ansi, PainterSource* source, std::string* why);
// Whether a header line, if any, names entry of type; why not otherwise.
bool HeaderMatches(const PainterSource& source, const std::string& entry, const std::string& type, std::string* why);
// Reads the file at path as the source of entry of type: read whole,
// converted (ansi as ReadPainterSource takes it) and its header line checked;
// false with why.
bool ReadSourceFile(const std::wstring& path, const std::string& entry, const std::string& type, bool ansi,
                    PainterSource* source, std::string* why);

// The file the painter writes for ORCA's text of an entry: its header lines,
// the comment on one line (joined: it held line breaks), then the text. A text
// that starts with a header line already is kept as it is.
std::string PainterFile(const std::string& entry, const char* extension, const std::string& comment,
                        const std::string& text, bool* joined, bool* kept);

#endif
