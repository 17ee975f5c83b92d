// Libraries and folders of source files read into one list of UTF-8 texts.
#include "sources.h"

#include <errno.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/names.h"
#include "files.h"
#include "pbl.h"

namespace fs = std::filesystem;

namespace {

// Turns paths into one list of UTF-8 texts, with a second list for what could not be read.
// ReadSources looks at each path and picks the way: ReadFolder for a folder, ReadLibrary for a
// file with a library's signature, and DecodeSourceFile for any other file, which ReadFolder uses
// for its files too. All of them append to the caller's two lists and go on after a failure, so
// one bad path or entry does not stop the rest. Helpers for names, lines and option values
// complete it.
bool EndsWithIgnoringCase(const std::string& text, const char* end) {
  size_t n = strlen(end);
  return text.size() >= n && SameNameIgnoringCase(std::string_view(text).substr(text.size() - n), end);
}

// Whether name ends in one of the source files' extensions (.sra to .srx).
bool IsSourceFileName(const std::string& name) {
  // The types count up from 0 until one has no extension, so they must have no gap. The dot is
  // compared too: w_main.SRW matches, mysrw does not.
  for (int32_t type = 0; PblSourceExtension(type); ++type)
    if (EndsWithIgnoringCase(name, (std::string(".") + PblSourceExtension(type)).c_str())) return true;
  return false;
}

// The object type of a file or entry name's extension; PBL_TYPE_NONE for another.
int32_t TypeOfName(const std::string& name) {
  for (int32_t type = 0; PblSourceExtension(type); ++type)
    if (EndsWithIgnoringCase(name, (std::string(".") + PblSourceExtension(type)).c_str())) return type;
  return PBL_TYPE_NONE;
}

// Without a list even PBL_TYPE_NONE passes; with one it never does, as ParseTypes refuses a word
// that gives no type.
bool Wanted(const SourceOptions& options, int32_t type) {
  return options.types.empty() || std::find(options.types.begin(), options.types.end(), type) != options.types.end();
}

// The first bytes of a file, to tell a library from a source file.
bool ReadHead(const std::string& path, char* head, size_t room, size_t* size, std::string* why) {
  FILE* file = OpenFile(path, "rb");
  if (!file) {
    *why = std::string("cannot open the file: ") + strerror(errno);
    return false;
  }
  *size = fread(head, 1, room, file);
  // A file shorter than room is no failure, size tells how much came; only ferror shows a real
  // one, and it must be asked before fclose.
  bool read = !ferror(file);
  if (!read) *why = std::string("cannot read the file: ") + strerror(errno);
  fclose(file);
  return read;
}

// A library's name or comment as UTF-8.
std::string Text(const PblLibrary& library, const std::string& text, const SourceOptions& options) {
  return PblTextUtf8(library, text, options.codePage);
}

void ReadLibrary(const std::string& path, const SourceOptions& options, std::vector<SourceText>* texts,
                 std::vector<SourceProblem>* problems) {
  PblLibrary library;
  std::string error;
#ifdef _WIN32
  // The reader opens a file by an 8-bit name; a wide one is read here.
  std::string bytes;
  bool open = ReadFileBytes(path, &bytes, &error) && PblOpenBytes(bytes.data(), bytes.size(), &library, &error);
  // The swap gives the buffer's memory back at once, which clear() need not do.
  std::string().swap(bytes);
#else
  bool open = PblOpenFile(path.c_str(), &library, &error);
#endif
  if (!open) {
    problems->push_back(SourceProblem{std::string(), path + ": " + error, true});
    return;
  }
  // These are not whole failures: the library did open, and its entries are still read below.
  for (const std::string& problem : library.problems)
    problems->push_back(SourceProblem{std::string(), path + ": " + problem, false});
  // Marks where this library's texts begin, so that the sort below leaves those of earlier paths
  // in place.
  size_t first = texts->size();
  std::string name, note, source;
  for (const PblEntry& entry : library.entries) {
    if (entry.form != PBL_SOURCE || !PblSourceExtension(entry.type) || !Wanted(options, entry.type)) continue;
    SourceText text;
    text.library = path;
    text.type = entry.type;
    // An entry without an export name still gets one from PblEntryCalled, so that its problem can
    // say which entry it is.
    bool read = PblExportName(library, entry, &name, &note, &error);
    text.name = read ? Text(library, name, options) : Text(library, PblEntryCalled(entry), options);
    text.key = text.name;
    text.where = path + "(" + text.name + ")";
    // When read is false the second call is not made, so error still holds the reason
    // PblExportName gave.
    if (!read || !PblReadSourceUtf8(library, entry, options.codePage, &source, &error)) {
      problems->push_back(SourceProblem{text.key, text.where + ": " + error, false});
      continue;
    }
    // The header takes the name without its extension: w_main for w_main.srw. Without a dot, rfind
    // gives npos and the whole name is taken.
    size_t dot = text.name.rfind('.');
    text.text = PblPainterFile(text.name.substr(0, dot), PblSourceExtension(entry.type),
                               Text(library, entry.comment, options), source);
    texts->push_back(std::move(text));
  }
  PblClose(&library);
  // In the order of their names, as a folder's files are, an entry named by its export name included.
  std::sort(texts->begin() + static_cast<long>(first), texts->end(),
            [](const SourceText& a, const SourceText& b) { return a.name < b.name; });
}

void ReadFolder(const std::string& path, const SourceOptions& options, std::vector<SourceText>* texts,
                std::vector<SourceProblem>* problems) {
  fs::path root = fs::u8path(path);
  std::vector<std::string> files;  // paths inside the folder, '/' between their parts
  std::error_code error;
  // With an error_code the walk reports instead of throwing. Links to folders are not followed
  // under these options, so a link back to a parent cannot make the walk endless.
  fs::recursive_directory_iterator walk(root, fs::directory_options::none, error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    std::error_code kind;
    // kind is apart from error, so an entry whose type cannot be told is passed over without
    // ending the walk.
    if (!walk->is_regular_file(kind)) continue;
    std::string name = walk->path().filename().u8string();
    if (!IsSourceFileName(name) || !Wanted(options, TypeOfName(name))) continue;
    files.push_back(walk->path().lexically_relative(root).generic_u8string());
  }
  // A walk that breaks off partway gives no texts at all, only this problem.
  if (error) {
    problems->push_back(SourceProblem{std::string(), path + ": cannot read the folder: " + error.message(), true});
    return;
  }
  // A directory walk has no set order; sorting makes the output the same each time.
  std::sort(files.begin(), files.end());
  std::string prefix = path;
  // Both src and src/ give src/w_main.srw.
  if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\') prefix += '/';
  std::string bytes, why;
  for (const std::string& file : files) {
    SourceText source;
    source.where = prefix + file;
    source.key = file;
    // For a file directly in the folder find_last_of gives npos, and npos + 1 is 0: the whole path
    // is the name.
    source.name = file.substr(file.find_last_of('/') + 1);
    source.type = TypeOfName(source.name);
    if (!ReadFileBytes((root / fs::u8path(file)).u8string(), &bytes, &why)) {
      problems->push_back(SourceProblem{source.key, source.where + ": " + why, false});
      continue;
    }
    if (!DecodeSourceFile(bytes, options.codePage, &source.text, &why)) {
      problems->push_back(SourceProblem{source.key, source.where + ": " + why, false});
      continue;
    }
    texts->push_back(std::move(source));
  }
}

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNames(a.data(), a.size(), b.data(), b.size()) == 0;
}

// Bytes of non-ASCII characters stay as they are, so UTF-8 stays well-formed and the length is
// kept.
std::string LowerName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

bool DecodeSourceFile(const std::string& bytes, int codePage, std::string* text, std::string* why) {
  text->clear();
  std::u16string units;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    *text = bytes.substr(3);
    // The conversion serves only as the test for well-formed UTF-8; units is not used afterwards.
    if (PblUtf8ToUtf16(*text, &units)) return true;
    *why = "it starts as UTF-8 does but is not well-formed UTF-8";
    return false;
  }
  if (bytes.compare(0, 2, "\xFF\xFE") == 0) {
    if (bytes.size() % 2) {
      *why = "it starts as UTF-16LE does but has an odd number of bytes";
      return false;
    }
    units.resize((bytes.size() - 2) / 2);
    // Each unit is put together low byte first, whatever the machine's own byte order: the bytes
    // 41 00 after the mark give 0x0041.
    for (size_t i = 0; i < units.size(); ++i)
      units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                       static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
    *text = PblUtf16ToUtf8(units);
    return true;
  }
  size_t mark = strlen(kPblHexAsciiMark);
  // Both the mark and the header must match; a text that merely begins like the mark is read as
  // ANSI. The second compare needs the first to hold, since it would throw if mark lay past the
  // end.
  if (bytes.compare(0, mark, kPblHexAsciiMark) == 0 &&
      bytes.compare(mark, strlen(kPblExportHeader), kPblExportHeader) == 0) {
    if (!PblFromHexAscii(bytes.substr(mark), &units, why)) {
      *why = "HEXASCII: " + *why;
      return false;
    }
    *text = PblUtf16ToUtf8(units);
    return true;
  }
  PblLibrary ansi = PblLibrary();  // text read as an ANSI library's is
  *text = PblTextUtf8(ansi, bytes, codePage);
  return true;
}

void ReadSources(const std::vector<std::string>& paths, const SourceOptions& options, std::vector<SourceText>* texts,
                 std::vector<SourceProblem>* problems) {
#ifdef __GLIBC__
  // A library is read whole and let go; memory given back to the system
  // between two libraries must be given fresh pages again, which costs more
  // than reading them, so the C library keeps what it had.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
  std::string bytes, why;
  for (const std::string& path : paths) {
    fs::path file = fs::u8path(path);
    std::error_code error;
    fs::file_status status = fs::status(file, error);
    if (error) {
      problems->push_back(SourceProblem{std::string(), path + ": " + error.message(), true});
      continue;
    }
    if (fs::is_directory(status)) {
      ReadFolder(path, options, texts, problems);
      continue;
    }
    char head[64];
    size_t headSize = 0;
    // A few bytes are enough to choose the reader, so a library is not read whole here and then
    // again by ReadLibrary.
    if (!ReadHead(path, head, sizeof(head), &headSize, &why)) {
      problems->push_back(SourceProblem{std::string(), path + ": " + why, true});
      continue;
    }
    if (PblHasLibrarySignature(head, headSize)) {
      ReadLibrary(path, options, texts, problems);
      continue;
    }
    if (!ReadFileBytes(path, &bytes, &why)) {
      problems->push_back(SourceProblem{std::string(), path + ": " + why, true});
      continue;
    }
    SourceText source;
    source.where = path;
    source.name = file.filename().u8string();
    source.key = source.name;
    source.type = TypeOfName(source.name);
    // A file named directly may have any extension, but once types are listed it must have one of
    // theirs, like a folder's files.
    if (!Wanted(options, source.type)) continue;
    if (!DecodeSourceFile(bytes, options.codePage, &source.text, &why)) {
      problems->push_back(SourceProblem{source.key, source.where + ": " + why, false});
      continue;
    }
    texts->push_back(std::move(source));
  }
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    // A CR is dropped only before an LF: "a\r\nb\r" gives "a" and "b\r". The lines are views into
    // text, which must outlive them.
    size_t stop = end > at && text[end - 1] == '\r' && end < text.size() ? end - 1 : end;
    lines.push_back(text.substr(at, stop - at));
    at = next;
  }
  return lines;
}

void AppendShown(std::string_view line, std::string* out) {
  for (char ch : line) {
    unsigned char c = static_cast<unsigned char>(ch);
    // Bytes from 0x80 up pass unchanged, so UTF-8 characters stay whole. ESC, 0x1B, becomes \x1B.
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      *out += "\\x";
      *out += kHex[c >> 4];
      *out += kHex[c & 15];
    } else {
      *out += ch;
    }
  }
}

bool ParseTypes(const std::string& list, std::vector<int32_t>* types, std::string* why) {
  size_t at = 0;
  // With <= the empty word after a last comma, or of an empty list, is looked up too and not
  // passed over. For "srw,srm" at goes 0, 4, 8 and the loop ends.
  while (at <= list.size()) {
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    std::string word = list.substr(at, comma - at);
    at = comma + 1;
    int32_t found = PBL_TYPE_NONE;
    for (int32_t type = 0; PblTypeName(type); ++type) {
      std::string extension = PblSourceExtension(type);
      if (SameNameIgnoringCase(word, PblTypeName(type)) || SameNameIgnoringCase(word, extension) ||
          SameNameIgnoringCase(word, "." + extension))
        found = type;
    }
    if (found == PBL_TYPE_NONE) {
      *why = "no object type " + word + " (Application, DataWindow, ..., or an extension such as srw)";
      return false;
    }
    // Types are added to what is there, so several --type options add up; a type given twice does
    // no harm, as Wanted only asks whether it is present.
    types->push_back(found);
  }
  return true;
}

bool ParseCodePage(const std::string& number, int* codePage, std::string* why) {
  int value = 0;
  // At most five digits keep value at 99999 or less, so it cannot overflow. A sign or a space
  // makes digits false for good.
  bool digits = !number.empty() && number.size() <= 5;
  for (char c : number) {
    digits = digits && c >= '0' && c <= '9';
    if (digits) value = value * 10 + (c - '0');
  }
  if (!digits || !PblKnownCodePage(value)) {
    *why = "no code page " + number + " (874, 932, 936, 949, 950, 1250 to 1258)";
    return false;
  }
  *codePage = value;
  return true;
}
