// The painter's export files in any encoding, names for entries without one,
// and the code page 1252 view of programs of that code page.
#include <string.h>

#include "common/format.h"
#include "common/names.h"
#include "internal.h"
#include "orca/entry_types.h"
#include "scripttext/id_chars.h"

namespace {

// compare clips to what is left of text, so a text that ends too early is simply unequal; at may
// equal the size but must not exceed it, or compare throws.
bool StartsWith(const std::string& text, size_t at, const char* start) {
  return text.compare(at, strlen(start), start) == 0;
}

// PowerScript's identifier characters; a byte from 0x80 up is taken as one
// too, as part of a name in UTF-8 or an ANSI code page.
bool IdentifierCharacter(unsigned char c) { return IsIdentifierUnit(c) || c >= 0x80; }

// The identifier at at of text; empty where none starts there.
std::string IdentifierAt(const std::string& text, size_t at) {
  size_t end = at;
  while (end < text.size() && IdentifierCharacter(static_cast<unsigned char>(text[end]))) ++end;
  return text.substr(at, end - at);
}

// Each line break of a comment (CR LF, or a lone CR or LF) as one space, as
// the painter writes the comment line.
std::u16string OneLine(const std::u16string& text) {
  std::u16string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // Only the CR of a CR LF pair is dropped, and its LF then becomes the space: "a\r\nb" gives "a
    // b", while "a\n\nb" gives two spaces.
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    line += c == u'\r' || c == u'\n' ? u' ' : c;
  }
  return line;
}

std::u16string Units(const char* ascii) {
  std::u16string units;
  // The step through unsigned char keeps a byte from 0x80 up from being sign-extended where char
  // is signed: 0xE9 becomes 0x00E9, not 0xFFE9.
  for (; *ascii; ++ascii) units += static_cast<char16_t>(static_cast<unsigned char>(*ascii));
  return units;
}

// The painter's file of a Unicode library's entry as code units.
std::u16string PainterUnits(const std::u16string& name, const std::u16string& comment, const std::u16string& source) {
  std::u16string text = Units(kPblExportHeader) + name + u"\r\n";
  if (!comment.empty()) text += Units(kPblExportComments) + OneLine(comment) + u"\r\n";
  return text + source;
}

}  // namespace

// The encoding of the result depends on the library: UTF-8 from a Unicode one, the source's own
// bytes from an ANSI one.
bool PblSourceText(const PblLibrary& library, const PblEntry& entry, std::string* text, std::string* why) {
  if (library.unicode) return PblReadSourceUtf8(library, entry, 1252, text, why);
  return PblReadSource(library, entry, text, why);
}

// Judges by the opening words first, then by the ancestor on the "global type" line. Both outputs
// are cleared first, so they stay empty for DataWindows, pipelines and projects. The keywords must
// match in case and spacing and stand at the start of a line.
int32_t PblTypeOfSourceText(const std::string& text, std::string* name, std::string* ancestor) {
  name->clear();
  ancestor->clear();
  if (StartsWith(text, 0, "release ")) return ENTRY_TYPE_DATAWINDOW;
  if (StartsWith(text, 0, "PIPELINE(")) return ENTRY_TYPE_PIPELINE;
  if (StartsWith(text, 0, "EXE:") || StartsWith(text, 0, "GeneratorID:")) return ENTRY_TYPE_PROJECT;
  // The first "global type" line, in the forward declarations or after them,
  // names the object itself.
  size_t line = StartsWith(text, 0, "global type ") ? 0 : text.find("\nglobal type ");
  if (line == std::string::npos) return PBL_TYPE_NONE;
  // find stops on the line break before the match; stepping over it lets one offset serve both
  // this case and a match at the very start.
  if (text[line] == '\n') ++line;
  size_t p = line + strlen("global type ");
  *name = IdentifierAt(text, p);
  p += name->size();
  // A name without " from " after it is taken back, so a caller never sees a name from a line that
  // was rejected.
  if (name->empty() || !StartsWith(text, p, " from ")) {
    name->clear();
    return PBL_TYPE_NONE;
  }
  *ancestor = IdentifierAt(text, p + strlen(" from "));
  static const struct {
    const char* ancestor;
    int32_t type;
  } kSystemClasses[] = {{"application", ENTRY_TYPE_APPLICATION},
                        {"function_object", ENTRY_TYPE_FUNCTION},
                        {"menu", ENTRY_TYPE_MENU},
                        {"structure", ENTRY_TYPE_STRUCTURE},
                        {"window", ENTRY_TYPE_WINDOW}};
  for (const auto& known : kSystemClasses)
    if (SameName(*ancestor, known.ancestor)) return known.type;
  // Only the ancestor written in the text counts: "from window" gives ENTRY_TYPE_WINDOW, "from
  // w_base" gives ENTRY_TYPE_USEROBJECT.
  return ancestor->empty() ? int32_t(PBL_TYPE_NONE) : int32_t(ENTRY_TYPE_USEROBJECT);
}

// On success note is empty unless the name had to be made up; on failure why says what stopped it.
bool PblExportName(const PblLibrary& library, const PblEntry& entry, std::string* name, std::string* note,
                   std::string* why) {
  name->clear();
  note->clear();
  if (!entry.problem.empty()) {
    *why = PblEntryCalled(entry) + ": " + entry.problem;
    return false;
  }
  // This also guarantees that PblSourceExtension is not null where the made-up name appends it
  // below.
  if (entry.form != PBL_SOURCE || !PblSourceExtension(entry.type)) {
    *why = PblEntryCalled(entry) + " is not a source entry";
    return false;
  }
  if (!entry.name.empty()) {
    *name = entry.name;
    return true;
  }
  std::string text, object, ancestor;
  if (!PblSourceText(library, entry, &text, why)) return false;
  // The returned type is ignored, since the extension comes from entry.type. An object w_main
  // gives "w_main (entry without a name)." and the extension; without an object the entry's offset
  // stands in its place.
  PblTypeOfSourceText(text, &object, &ancestor);
  std::string shown = object.empty() ? Format("entry at 0x%X", entry.record) : object;
  *name = shown + " (entry without a name)." + PblSourceExtension(entry.type);
  *note = Format("the entry at 0x%X has no name; ", entry.record) +
          (object.empty() ? std::string("its source names no object")
                          : "its source is that of " + object + (ancestor.empty() ? "" : " from " + ancestor)) +
          ", so it is written as a " + PblTypeName(entry.type) + " under a name that says it had none";
  return true;
}

// encoding matters only for a Unicode library; an ANSI one is written in its own bytes. Whenever
// this returns false, file is left empty.
bool PblExportFile(const PblLibrary& library, const PblEntry& entry, PblEncoding encoding, std::string* file,
                   std::string* why) {
  file->clear();
  std::string name, note;
  if (!PblExportName(library, entry, &name, &note, why)) return false;
  if (!library.unicode) {
    std::string source;
    if (!PblReadSource(library, entry, &source, why)) return false;
    // One closing NUL belongs to the stored source, not to the file; back() needs the test for
    // empty first.
    if (!source.empty() && source.back() == '\0') source.pop_back();
    size_t dot = name.rfind('.');
    *file = PblPainterFile(name.substr(0, dot), name.c_str() + dot + 1, entry.comment, source);
    return true;
  }
  std::u16string source, nameUnits;
  if (!PblReadSourceUnits(library, entry, &source, why)) return false;
  if (!source.empty() && source.back() == u'\0') source.pop_back();
  // An entry's own name goes out in its stored units; only a made-up name, which exists just as
  // UTF-8, needs converting.
  if (name == entry.name) {
    nameUnits = entry.nameUnits;
  } else if (!PblUtf8ToUtf16(name, &nameUnits)) {
    *why = PblEntryCalled(entry) + ": its export name is not UTF-8";
    return false;
  }
  std::u16string units = PainterUnits(nameUnits, entry.commentUnits, source);
  switch (encoding) {
    case PBL_HEXASCII: *file = kPblHexAsciiMark + PblHexAscii(units); return true;
    case PBL_UTF8: *file = "\xEF\xBB\xBF" + PblUtf16ToUtf8(units); return true;
    case PBL_UTF16LE:
      file->reserve(2 + 2 * units.size());
      *file = "\xFF\xFE";
      // Low byte first whatever the host's byte order: U+20AC is written as AC 20.
      for (char16_t unit : units) {
        *file += static_cast<char>(unit & 0xFF);
        *file += static_cast<char>(unit >> 8);
      }
      return true;
    case PBL_ANSI: {
      // Each part on its own, so the message names the place in it.
      const struct {
        const char* what;
        const std::u16string& units;
      } kParts[] = {{"its name", nameUnits}, {"its comment", entry.commentUnits}, {"its source", source}};
      for (const auto& part : kParts) {
        std::string ansi;
        if (!PblUnitsToCp1252(part.units, &ansi, why)) {
          *why = PblEntryCalled(entry) + ": " + part.what + " " + *why;
          return false;
        }
      }
      std::string ansi, ignored;
      // The name, comment and source have each converted by now, so the result and message of this
      // pass over the assembled file are not looked at.
      PblUnitsToCp1252(units, &ansi, &ignored);
      file->swap(ansi);
      return true;
    }
  }
  *why = "unknown encoding";
  return false;
}

// why is a phrase without a subject, such as "is not UTF-8", for the caller to put one before it.
// Text that is not UTF-8 still fills out, with one question mark for each byte.
bool PblText1252(const PblLibrary& library, const std::string& text, std::string* out, std::string* why) {
  if (!library.unicode) {
    *out = text;
    return true;
  }
  std::u16string units;
  if (!PblUtf8ToUtf16(text, &units)) {
    *out = std::string(text.size(), '?');
    *why = "is not UTF-8";
    return false;
  }
  return PblUnitsToCp1252(units, out, why);
}

std::vector<PblObject> PblDirectory1252(const PblLibrary& library) {
  std::vector<PblObject> objects = PblDirectory(library);
  if (!library.unicode) return objects;
  for (PblObject& object : objects) {
    // A negative source index means the object has no source entry, so its name comes from the
    // compiled one and its comment stays empty.
    const PblEntry& entry = library.entries[object.source >= 0 ? object.source : object.compiled];
    std::u16string name = entry.nameUnits.substr(0, entry.nameUnits.rfind(u'.'));
    std::string ansiName, ansiComment, whyName, whyComment;
    bool nameOk = PblUnitsToCp1252(name, &ansiName, &whyName);
    bool commentOk =
        object.source < 0 || PblUnitsToCp1252(library.entries[object.source].commentUnits, &ansiComment, &whyComment);
    object.name = ansiName;
    object.comment = ansiComment;
    // A problem already recorded is kept, and where both conversions fail the name's is the one
    // reported.
    if (object.problem.empty() && (!nameOk || !commentOk)) {
      std::string extension = entry.name.substr(entry.name.rfind('.'));
      object.problem = ansiName + extension + ": " + (nameOk ? "its comment " + whyComment : "its name " + whyName);
    }
  }
  return objects;
}
