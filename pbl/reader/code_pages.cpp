// ANSI text in the code pages of Windows, read with tables written at build
// time (make_code_pages.cpp), the same in every build of the reader.
#include "internal.h"

namespace {

struct CodePageTable {
  int codePage;
  const uint16_t* single;  // the character of each byte; U+FFFD for a lead byte or none
  const uint8_t* leads;    // double-byte pages: each byte's row in pairs plus one, 0 for no lead byte
  const uint16_t* pairs;   // rows of the trail bytes 0x40 to 0xFF; U+FFFD for none
};

#include "code_pages.inc"

const CodePageTable* TableOf(int codePage) {
  for (const CodePageTable& table : kCodePageTables)
    if (table.codePage == codePage) return &table;
  return nullptr;
}

}  // namespace

bool PblKnownCodePage(int codePage) { return codePage == 1252 || TableOf(codePage) != nullptr; }

std::string PblTextUtf8(const PblLibrary& library, const std::string& text, int codePage) {
  if (library.unicode) return text;
  const CodePageTable* table = TableOf(codePage);
  std::string out;
  if (!table) {
    PblAppendUtf8(text, &out);
    return out;
  }
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    uint8_t row = table->leads ? table->leads[byte] : 0;
    if (!row) {
      PblAppendCharacter(table->single[byte], &out);
      continue;
    }
    // A lead byte without a trail that makes a character stands alone.
    unsigned char trail = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    uint16_t c = trail >= 0x40 ? table->pairs[(row - 1) * 192 + (trail - 0x40)] : 0xFFFD;
    PblAppendCharacter(c, &out);
    if (c != 0xFFFD) ++i;
  }
  return out;
}
