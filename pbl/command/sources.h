// The sources that find, tree and diff work on, from libraries and from
// folders of source files alike: one list of texts, each as the exported file
// holds it (the painter's header lines, then the source), as UTF-8.
#ifndef PBL_COMMAND_SOURCES_H
#define PBL_COMMAND_SOURCES_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

// One source: a library's entry or a file.
struct SourceText {
  std::string where;    // as shown: "app.pbl(w_main.srw)" for an entry, "src/w_main.srw" for a file
  std::string library;  // the library's path for an entry; empty for a file
  std::string name;     // the entry's name with its extension; the file's name
  std::string key;      // what diff pairs by: the entry's name, or the file's path inside its folder ('/' between)
  int32_t type;         // the object type of the extension, PBL_TYPE_NONE for another
  std::string text;     // UTF-8: the header lines ("$PBExportHeader$..."), then the source, line ends as stored
};

// Something that could not be read: a whole path (key empty), or one source.
struct SourceProblem {
  std::string key;   // the source's key where one source could not be read
  std::string text;  // what and why, naming the path
  bool whole;        // the path could not be read at all
};

struct SourceOptions {
  std::vector<int32_t> types;  // only sources of these object types; all when empty
  int codePage = 1252;         // of ANSI libraries and of source files without a byte order mark
};

// Reads every path: a library (a file that starts as one does), a folder (its
// source files, .sra to .srx, in its subfolders too, in the order of their
// paths), or any other file as one source file. Library entries without a
// source (compiled objects) are left out. What cannot be read goes to
// problems, and the rest is read.
void ReadSources(const std::vector<std::string>& paths, const SourceOptions& options, std::vector<SourceText>* texts,
                 std::vector<SourceProblem>* problems);

// A source file's bytes as UTF-8: UTF-8 or UTF-16LE with a byte order mark
// (taken off), HEXASCII ("HA" before the header line, taken off, and each
// $$HEXn$$...$$ENDHEX$$ run decoded), otherwise ANSI text in codePage; a lone
// surrogate becomes U+FFFD. False with why for a file that is not what it
// starts as.
bool DecodeSourceFile(const std::string& bytes, int codePage, std::string* text, std::string* why);

// The code page of --codepage N; false with why for one the reader has no table for.
bool ParseCodePage(const std::string& number, int* codePage, std::string* why);

// The lines of text: each ends at an LF, a CR before it taken off; a last
// line without an LF counts when it is not empty.
std::vector<std::string_view> SplitLines(std::string_view text);

// A line shown on one terminal line: control characters other than TAB as \xHH.
void AppendShown(std::string_view line, std::string* out);

// Object types of a list such as "Window,Menu" or "srw,srm" (names or
// extensions, without case); false with the unknown one in why.
bool ParseTypes(const std::string& list, std::vector<int32_t>* types, std::string* why);

// ASCII letters folded to lower case, as PowerScript compares names.
inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
bool SameNameIgnoringCase(std::string_view a, std::string_view b);
std::string LowerName(std::string_view name);

#endif
