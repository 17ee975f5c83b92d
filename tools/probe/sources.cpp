// Source files in the forms the library painter and source-control folders
// write them, and the text ORCA takes and gives. A painter file starts with
// two header lines, "$PBExportHeader$NAME.EXT" and, when the entry has a
// comment, "$PBExportComments$COMMENT", each ended by CR LF; ORCA's own text
// has neither and must never be given them. Later versions write HEXASCII
// files ("HA" before the first header line, characters outside ASCII as
// $$HEXn$$...$$ENDHEX$$ runs) or UTF-8 and UTF-16LE files with a byte order
// mark; ORCA 7 takes bytes of the ANSI code page with CR LF line ends.
#include "sources.h"

#include <string.h>
#include <windows.h>

#include "common/files.h"
#include "common/format.h"
#include "common/names.h"
#include "directory.h"
#include "pbl.h"

namespace {

bool StartsWith(const std::string& text, size_t at, const char* prefix) {
  return text.compare(at, strlen(prefix), prefix) == 0;
}

// Why the character at text[bad] cannot be a source's: its code point and line.
std::string NoAnsiForm(const std::wstring& text, size_t bad) {
  size_t line = 1;
  for (size_t i = 0; i < bad; ++i) line += text[i] == L'\n';
  return Format("line %lu holds the character U+%04lX, which the ANSI code page (%u) cannot hold",
                static_cast<unsigned long>(line), static_cast<unsigned long>(CodePointAt(text, bad)), GetACP());
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Replaces every $$HEXn$$...$$ENDHEX$$ run of text from its offset from on
// by the ANSI bytes of its n UTF-16 code units, each four hex digits with the
// low byte first.
bool DecodeHexRuns(std::string* text, size_t from, std::string* why) {
  static const char kOpen[] = "$$HEX";
  static const char kClose[] = "$$ENDHEX$$";
  std::string out = text->substr(0, from);
  size_t at = from;
  for (size_t run; (run = text->find(kOpen, at)) != std::string::npos;) {
    out.append(*text, at, run - at);
    size_t p = run + strlen(kOpen);
    size_t count = 0;
    size_t digits = 0;
    while (p < text->size() && (*text)[p] >= '0' && (*text)[p] <= '9' && digits < 8) {
      count = count * 10 + static_cast<size_t>((*text)[p++] - '0');
      ++digits;
    }
    std::wstring units;
    bool good = digits > 0 && StartsWith(*text, p, "$$") && p + 2 + 4 * count <= text->size();
    if (good) {
      p += 2;
      for (size_t u = 0; u < count && good; ++u, p += 4) {
        int d[4];
        for (int k = 0; k < 4; ++k) d[k] = HexValue((*text)[p + k]);
        good = d[0] >= 0 && d[1] >= 0 && d[2] >= 0 && d[3] >= 0;
        units += static_cast<wchar_t>((d[0] << 4 | d[1]) | (d[2] << 4 | d[3]) << 8);
      }
      good = good && StartsWith(*text, p, kClose);
    }
    if (!good) {
      *why = Format("the HEXASCII run at offset %lu is not $$HEXn$$, 4 x n hex digits and $$ENDHEX$$",
                    static_cast<unsigned long>(run));
      return false;
    }
    std::string bytes;
    size_t bad = 0;
    if (!ToAnsi(units, &bytes, &bad)) {
      size_t line = 1;
      for (size_t i = 0; i < run; ++i) line += (*text)[i] == '\n';
      *why = Format(
          "line %lu holds the character U+%04lX (in the HEXASCII run at offset %lu), which the ANSI code page (%u) "
          "cannot hold",
          static_cast<unsigned long>(line), static_cast<unsigned long>(CodePointAt(units, bad)),
          static_cast<unsigned long>(run), GetACP());
      return false;
    }
    out += bytes;
    at = p + strlen(kClose);
  }
  out.append(*text, at, std::string::npos);
  *text = out;
  return true;
}

// The wide text of a file in an encoding with a byte order mark, as ANSI bytes.
bool WideToSource(const std::wstring& wide, std::string* text, std::string* why) {
  size_t bad = 0;
  if (ToAnsi(wide, text, &bad)) return true;
  *why = NoAnsiForm(wide, bad);
  return false;
}

}  // namespace

uint32_t CodePointAt(const std::wstring& text, size_t i) {
  uint32_t unit = text[i];
  if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
    return 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  return unit;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

std::wstring WideOfAnsi(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n > 0 ? static_cast<size_t>(n) : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

bool ToAnsi(const std::wstring& text, std::string* ansi, size_t* bad) {
  ansi->clear();
  // Character by character, so the first one without an ANSI form is known;
  // no best fit, so nothing is silently replaced by a look-alike.
  for (size_t i = 0; i < text.size();) {
    uint32_t code = CodePointAt(text, i);
    int units = code > 0xFFFF ? 2 : 1;
    char bytes[8];
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data() + i, units, bytes, sizeof(bytes), nullptr,
                                &usedDefault);
    if (n <= 0 || usedDefault) {
      *bad = i;
      return false;
    }
    ansi->append(bytes, static_cast<size_t>(n));
    i += static_cast<size_t>(units);
  }
  return true;
}

namespace {

// The UTF-8 of bytes as wide text; false where bytes are not valid UTF-8.
bool WideOfUtf8(const char* bytes, size_t n, std::wstring* wide) {
  wide->clear();
  if (n == 0) return true;
  int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(n), nullptr, 0);
  if (units <= 0) return false;
  wide->assign(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(n), &(*wide)[0], units);
  return true;
}

}  // namespace

bool ReadPainterSource(const std::string& bytes, bool ansi, PainterSource* source, std::string* why) {
  *source = PainterSource();
  std::string text;
  bool multiByte = false;  // a byte from 0x80 up
  for (char c : bytes) multiByte = multiByte || static_cast<unsigned char>(c) >= 0x80;
  std::wstring wide;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    if (bytes.size() % 2 != 0) {
      *why = "it has a UTF-16LE byte order mark but an odd number of bytes";
      return false;
    }
    wide.assign((bytes.size() - 2) / 2, L'\0');
    for (size_t i = 0; i < wide.size(); ++i)
      wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                     static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
    if (!WideToSource(wide, &text, why)) return false;
    source->encoding = "UTF-16LE";
  } else if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    if (!WideOfUtf8(bytes.data() + 3, bytes.size() - 3, &wide)) {
      *why = "it has a UTF-8 byte order mark but is not valid UTF-8";
      return false;
    }
    if (!WideToSource(wide, &text, why)) return false;
    source->encoding = "UTF-8";
  } else if (!ansi && multiByte && WideOfUtf8(bytes.data(), bytes.size(), &wide)) {
    // Today's editors write UTF-8 without a mark; ANSI text is seldom valid
    // UTF-8 once it holds a byte from 0x80 up.
    if (!WideToSource(wide, &text, why)) return false;
    source->encoding = "UTF-8";
    source->withoutMark = true;
  } else {
    text = bytes;
  }
  if (StartsWith(text, 0, kPblHexAsciiMark) && StartsWith(text, sizeof(kPblHexAsciiMark) - 1, kPblExportHeader)) {
    if (!DecodeHexRuns(&text, 2, why)) return false;  // offsets as in the file
    text.erase(0, 2);
    source->hexAscii = true;
  }
  const void* nul = memchr(text.data(), '\0', text.size());
  if (nul) {
    size_t offset = static_cast<size_t>(static_cast<const char*>(nul) - text.data());
    *why = Format("it holds a NUL byte at offset %lu", static_cast<unsigned long>(offset));
    if (source->encoding || source->hexAscii)
      *why += std::string(" of its text converted from ") + (source->encoding ? source->encoding : "HEXASCII");
    return false;
  }
  std::string ended;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
      ended += '\r';
      ++source->bareLineFeeds;
    }
    ended += text[i];
  }

  // The header lines, which ORCA never receives.
  PblPainterParts parts;
  PblSplitPainterFile(ended, &parts);
  source->hasHeader = parts.hasHeader;
  source->headerName = parts.object;
  source->headerExtension = parts.extension;
  source->hasComment = parts.hasComment;
  source->comment = parts.comment;
  source->text = parts.source;
  source->headerLines = static_cast<int32_t>(parts.hasHeader) + static_cast<int32_t>(parts.hasComment);
  return true;
}

bool HeaderMatches(const PainterSource& source, const std::string& entry, const std::string& type, std::string* why) {
  if (!source.hasHeader) return true;
  const char* headerType = TypeOfExtension(source.headerExtension);
  if (SameName(source.headerName, entry) && headerType && SameName(headerType, type)) return true;
  std::string named = source.headerName + "." + source.headerExtension;
  *why = Format("its %s line names %s (%s), another entry or type than %s (%s)", kPblExportHeader, named.c_str(),
                headerType ? headerType : "no known type", entry.c_str(), type.c_str());
  return false;
}

bool ReadSourceFile(const std::wstring& path, const std::string& entry, const std::string& type, bool ansi,
                    PainterSource* source, std::string* why) {
  std::string bytes;
  FileProblem problem;
  if (!ReadWholeFile(path, &bytes, &problem)) {
    *why = problem.step == FILE_STEP_OPEN ? std::string("cannot open it: ") + strerror(problem.error)
                                          : "cannot read it to its end";
    return false;
  }
  return ReadPainterSource(bytes, ansi, source, why) && HeaderMatches(*source, entry, type, why);
}

std::string PainterFile(const std::string& entry, const char* extension, const std::string& comment,
                        const std::string& text, bool* joined, bool* kept) {
  *kept = StartsWith(text, 0, kPblExportHeader);
  *joined = !*kept && comment.find_first_of("\r\n") != std::string::npos;
  if (*kept) return text;
  return PblPainterFile(entry, extension, comment, text);  // the form tarnwick-pbl writes too
}
