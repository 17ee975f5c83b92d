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

#include "pbl.h"

namespace fs = std::filesystem;

namespace {

const char kHexAsciiMark[] = "HA";  // before a HEXASCII file's header line

bool EndsWithIgnoringCase(const std::string& text, const char* end) {
  size_t n = strlen(end);
  return text.size() >= n && SameNameIgnoringCase(std::string_view(text).substr(text.size() - n), end);
}

// Whether name ends in one of the source files' extensions (.sra to .srx).
bool IsSourceFileName(const std::string& name) {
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

bool Wanted(const SourceOptions& options, int32_t type) {
  return options.types.empty() || std::find(options.types.begin(), options.types.end(), type) != options.types.end();
}

FILE* OpenRead(const fs::path& path) {
#ifdef _WIN32
  return _wfopen(path.c_str(), L"rb");
#else
  return fopen(path.c_str(), "rb");
#endif
}

// The first bytes of a file, to tell a library from a source file.
bool ReadHead(const fs::path& path, char* head, size_t room, size_t* size, std::string* why) {
  FILE* file = OpenRead(path);
  if (!file) {
    *why = std::string("cannot open the file: ") + strerror(errno);
    return false;
  }
  *size = fread(head, 1, room, file);
  bool read = !ferror(file);
  if (!read) *why = std::string("cannot read the file: ") + strerror(errno);
  fclose(file);
  return read;
}

bool ReadWholeFile(const fs::path& path, std::string* bytes, std::string* why) {
  FILE* file = OpenRead(path);
  if (!file) {
    *why = std::string("cannot open the file: ") + strerror(errno);
    return false;
  }
  // One read into a buffer of the file's size; whatever follows, if it grew, after it.
  bytes->clear();
  long size = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
  if (size > 0 && fseek(file, 0, SEEK_SET) == 0) {
    bytes->resize(static_cast<size_t>(size));
    bytes->resize(fread(&(*bytes)[0], 1, bytes->size(), file));
  } else {
    rewind(file);
  }
  char chunk[1 << 16];
  size_t n;
  while (!ferror(file) && (n = fread(chunk, 1, sizeof(chunk), file)) > 0) bytes->append(chunk, n);
  bool read = !ferror(file);
  if (!read) *why = std::string("cannot read the file: ") + strerror(errno);
  fclose(file);
  return read;
}

void AppendCodePoint(uint32_t c, std::string* out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | c >> 6);
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | c >> 12);
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | c >> 18);
    *out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

const uint32_t kReplacement = 0xFFFD;

// UTF-16 code units as UTF-8; a lone surrogate becomes U+FFFD.
void AppendUtf16(const std::vector<uint16_t>& units, std::string* out) {
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      AppendCodePoint(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u), out);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendCodePoint(kReplacement, out);
    } else {
      AppendCodePoint(u, out);
    }
  }
}

// The length of the well-formed UTF-8 sequence at p (at most n bytes); 0 if none starts there.
size_t Utf8Length(const unsigned char* p, size_t n) {
  unsigned char c = p[0];
  if (c < 0x80) return 1;
  size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (length == 0 || length > n) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  if (c == 0xE0 && p[1] < 0xA0) return 0;   // overlong
  if (c == 0xED && p[1] >= 0xA0) return 0;  // a surrogate
  if (c == 0xF0 && p[1] < 0x90) return 0;   // overlong
  if (c == 0xF4 && p[1] >= 0x90) return 0;  // past U+10FFFF
  return length;
}

void AppendValidUtf8(const std::string& bytes, size_t from, std::string* out) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = from; i < bytes.size();) {
    size_t n = Utf8Length(p + i, bytes.size() - i);
    if (n == 0) {
      AppendCodePoint(kReplacement, out);
      ++i;
    } else {
      out->append(bytes, i, n);
      i += n;
    }
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The $$HEXn$$ run at text[at]: its n units, and where the text after its
// $$ENDHEX$$ starts; false when it is not a whole run.
bool HexRun(const std::string& text, size_t at, std::vector<uint16_t>* units, size_t* after) {
  static const char kOpen[] = "$$HEX";
  static const char kClose[] = "$$ENDHEX$$";
  size_t p = at + strlen(kOpen);
  size_t count = 0, digits = 0;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9' && digits < 8) {
    count = count * 10 + static_cast<size_t>(text[p++] - '0');
    ++digits;
  }
  if (digits == 0 || text.compare(p, 2, "$$") != 0 || text.size() - (p + 2) < 4 * count) return false;
  p += 2;
  units->clear();
  for (size_t u = 0; u < count; ++u, p += 4) {
    int d[4];
    for (int k = 0; k < 4; ++k)
      if ((d[k] = HexValue(text[p + k])) < 0) return false;
    units->push_back(static_cast<uint16_t>((d[0] << 4 | d[1]) | (d[2] << 4 | d[3]) << 8));
  }
  if (text.compare(p, strlen(kClose), kClose) != 0) return false;
  *after = p + strlen(kClose);
  return true;
}

// HEXASCII text from from on: 7-bit text with $$HEXn$$ runs; a run that is
// not whole stays as it is written.
void AppendHexAscii(const std::string& text, size_t from, std::string* out) {
  std::vector<uint16_t> units;
  size_t at = from;
  for (size_t run = text.find("$$HEX", at); run != std::string::npos; run = text.find("$$HEX", at)) {
    size_t after = 0;
    if (!HexRun(text, run, &units, &after)) {
      AppendValidUtf8(text.substr(at, run + 1 - at), 0, out);
      at = run + 1;
      continue;
    }
    AppendValidUtf8(text.substr(at, run - at), 0, out);
    AppendUtf16(units, out);
    at = after;
  }
  AppendValidUtf8(text, at, out);
}

void AppendUtf16Bytes(const std::string& bytes, size_t from, bool bigEndian, std::string* out) {
  std::vector<uint16_t> units;
  units.reserve((bytes.size() - from) / 2);
  for (size_t i = from; i + 1 < bytes.size(); i += 2) {
    unsigned char a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(static_cast<uint16_t>(bigEndian ? a << 8 | b : b << 8 | a));
  }
  AppendUtf16(units, out);
  if ((bytes.size() - from) % 2) AppendCodePoint(kReplacement, out);
}

// Code page 1252 text as UTF-8: runs of ASCII copied whole, the rest by the reader's table.
std::string Utf8OfAnsi(const std::string& text) {
  const char* p = text.data();
  const char* end = p + text.size();
  const char* high = p;
  while (high < end && static_cast<unsigned char>(*high) < 0x80) ++high;
  if (high == end) return text;
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  std::string run;
  while (p < end) {
    out.append(p, high);
    const char* ascii = high;
    while (ascii < end && static_cast<unsigned char>(*ascii) >= 0x80) ++ascii;
    run.assign(high, ascii);
    PblAppendUtf8(run, &out);
    p = ascii;
    high = p;
    while (high < end && static_cast<unsigned char>(*high) < 0x80) ++high;
  }
  return out;
}

void ReadLibrary(const std::string& path, const fs::path& file, const SourceOptions& options,
                 std::vector<SourceText>* texts, std::vector<SourceProblem>* problems) {
  PblLibrary library;
  std::string error;
#ifdef _WIN32
  // The reader opens a file by an 8-bit name; a wide one is read here.
  std::string bytes;
  bool open = ReadWholeFile(file, &bytes, &error) && PblOpenBytes(bytes.data(), bytes.size(), &library, &error);
  std::string().swap(bytes);
#else
  bool open = PblOpenFile(file.c_str(), &library, &error);
#endif
  if (!open) {
    problems->push_back(SourceProblem{std::string(), path + ": " + error});
    return;
  }
  for (const PblObject& object : PblDirectory(library)) {
    if (object.source < 0 || !Wanted(options, object.type)) continue;
    SourceText source;
    source.name = Utf8OfAnsi(object.name + "." + PblSourceExtension(object.type));
    source.key = source.name;
    source.where = path + "(" + source.name + ")";
    source.library = path;
    source.type = object.type;
    std::string text;
    if (!PblExportText(library, object, &text, &error)) {
      problems->push_back(SourceProblem{source.key, source.where + ": " + error});
      continue;
    }
    source.text = Utf8OfAnsi(text);
    texts->push_back(std::move(source));
  }
  PblClose(&library);
}

void ReadFolder(const std::string& path, const SourceOptions& options, std::vector<SourceText>* texts,
                std::vector<SourceProblem>* problems) {
  fs::path root = fs::u8path(path);
  std::vector<std::string> files;  // paths inside the folder, '/' between their parts
  std::error_code error;
  fs::recursive_directory_iterator walk(root, fs::directory_options::none, error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    std::error_code kind;
    if (!walk->is_regular_file(kind)) continue;
    std::string name = walk->path().filename().u8string();
    if (!IsSourceFileName(name) || !Wanted(options, TypeOfName(name))) continue;
    files.push_back(walk->path().lexically_relative(root).generic_u8string());
  }
  if (error) {
    problems->push_back(SourceProblem{std::string(), path + ": cannot read the folder: " + error.message()});
    return;
  }
  std::sort(files.begin(), files.end());
  std::string prefix = path;
  if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\') prefix += '/';
  std::string bytes, why;
  for (const std::string& file : files) {
    SourceText source;
    source.where = prefix + file;
    source.key = file;
    source.name = file.substr(file.find_last_of('/') + 1);
    source.type = TypeOfName(source.name);
    if (!ReadWholeFile(root / fs::u8path(file), &bytes, &why)) {
      problems->push_back(SourceProblem{source.key, source.where + ": " + why});
      continue;
    }
    source.text = DecodeSourceFile(bytes);
    texts->push_back(std::move(source));
  }
}

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

std::string LowerName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

std::string DecodeSourceFile(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    AppendValidUtf8(bytes, 3, &out);
  } else if (bytes.compare(0, 2, "\xFF\xFE") == 0) {
    AppendUtf16Bytes(bytes, 2, false, &out);
  } else if (bytes.compare(0, 2, "\xFE\xFF") == 0) {
    AppendUtf16Bytes(bytes, 2, true, &out);
  } else if (bytes.compare(0, strlen(kHexAsciiMark), kHexAsciiMark) == 0 &&
             bytes.compare(strlen(kHexAsciiMark), strlen(kPblExportHeader), kPblExportHeader) == 0) {
    AppendHexAscii(bytes, strlen(kHexAsciiMark), &out);
  } else {
    out = Utf8OfAnsi(bytes);
  }
  return out;
}

void ReadSources(const std::vector<std::string>& paths, const SourceOptions& options,
                 std::vector<SourceText>* texts, std::vector<SourceProblem>* problems) {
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
      problems->push_back(SourceProblem{std::string(), path + ": " + error.message()});
      continue;
    }
    if (fs::is_directory(status)) {
      ReadFolder(path, options, texts, problems);
      continue;
    }
    char head[64];
    size_t headSize = 0;
    if (!ReadHead(file, head, sizeof(head), &headSize, &why)) {
      problems->push_back(SourceProblem{std::string(), path + ": " + why});
      continue;
    }
    if (PblHasLibrarySignature(head, headSize)) {
      ReadLibrary(path, file, options, texts, problems);
      continue;
    }
    if (!ReadWholeFile(file, &bytes, &why)) {
      problems->push_back(SourceProblem{std::string(), path + ": " + why});
      continue;
    }
    SourceText source;
    source.where = path;
    source.name = file.filename().u8string();
    source.key = source.name;
    source.type = TypeOfName(source.name);
    if (!Wanted(options, source.type)) continue;
    source.text = DecodeSourceFile(bytes);
    texts->push_back(std::move(source));
  }
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    size_t stop = end > at && text[end - 1] == '\r' && end < text.size() ? end - 1 : end;
    lines.push_back(text.substr(at, stop - at));
    at = next;
  }
  return lines;
}

void AppendShown(std::string_view line, std::string* out) {
  for (char ch : line) {
    unsigned char c = static_cast<unsigned char>(ch);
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
    types->push_back(found);
  }
  return true;
}
