// Entry types by name and extension, and which names make safe file names.
#include <string.h>

#include "common/names.h"
#include "internal.h"
#include "orca/entry_types.h"

namespace {

// The extensions of each type, indexed by type code (the names are
// orca/entry_types.h's). The compiled extension is nullptr where none is known.
struct TypeRow {
  const char* source;
  const char* compiled;
};
const TypeRow kTypes[] = {
    {"sra", "apl"}, {"srd", "dwo"}, {"srf", "fun"},   {"srm", "men"},   {"srq", "qry"}, {"srs", "str"},
    {"sru", "udo"}, {"srw", "win"}, {"srp", nullptr}, {"srj", nullptr}, {"srx", "xxy"},
};
// Row position is the type code, so the count is also the exclusive upper bound that the lookups
// below test codes against.
const int32_t kTypeCount = sizeof(kTypes) / sizeof(kTypes[0]);
// Catches a missing or extra row at build time, but not two rows swapped: their order must follow
// the type codes.
static_assert(kTypeCount == ENTRY_TYPE_COUNT, "the extensions of every type");

// Opaque entries stored beside an object of a type.
struct BinaryRow {
  const char* extension;
  // An index into kTypes: 0 is the sra/apl row, 7 the srw/win row.
  int32_t type;
};
const BinaryRow kBinaries[] = {{"pra", 0}, {"bin", 7}};

}  // namespace

const char* PblTypeName(int32_t type) { return type >= 0 && type < kTypeCount ? kEntryTypeNames[type] : nullptr; }

// An exact, case-sensitive match, unlike the extension lookup below. name must not be null, since
// strcmp reads it.
int32_t PblTypeFromName(const char* name) {
  for (int32_t type = 0; type < kTypeCount; ++type)
    if (strcmp(name, kEntryTypeNames[type]) == 0) return type;
  return PBL_TYPE_NONE;
}

const char* PblSourceExtension(int32_t type) { return type >= 0 && type < kTypeCount ? kTypes[type].source : nullptr; }

// Sets both outputs on every path; an extension found in neither table, the empty one included,
// ends as PBL_TYPE_NONE and PBL_OTHER.
void PblClassifyExtension(const std::string& extension, int32_t* type, PblForm* form) {
  for (int32_t code = 0; code < kTypeCount; ++code) {
    const TypeRow& row = kTypes[code];
    // The srp and srj rows have no compiled extension, so the pointer is tested before it is
    // compared.
    if (SameName(extension, row.source) || (row.compiled && SameName(extension, row.compiled))) {
      *type = code;
      *form = SameName(extension, row.source) ? PBL_SOURCE : PBL_COMPILED;
      return;
    }
  }
  for (const BinaryRow& row : kBinaries) {
    if (SameName(extension, row.extension)) {
      *type = row.type;
      *form = PBL_BINARY;
      return;
    }
  }
  *type = PBL_TYPE_NONE;
  *form = PBL_OTHER;
}

// Stops at the first rule broken and writes why only then; on true, why keeps what it held.
bool PblPlainFileName(const std::string& name, std::string* why) {
  if (name.empty()) {
    *why = "the name is empty";
    return false;
  }
  if (name.size() > 200) {
    *why = "the name is longer than 200 characters";
    return false;
  }
  if (name == "." || name == "..") {
    *why = "the name is a folder reference";
    return false;
  }
  // Unsigned, so bytes from 0x80 up are not taken for negative values below 0x20.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      *why = std::string("the name holds the control character 0x") + kHex[c >> 4] + kHex[c & 15];
      return false;
    }
    // strchr would also find the string's terminating NUL, but a zero byte has already been
    // refused as a control character.
    if (strchr("/\\:*?\"<>|", c)) {
      *why = std::string("the name holds the character '") + static_cast<char>(c) + "', which a plain file name cannot";
      return false;
    }
  }
  if (name.find("..") != std::string::npos) {
    *why = "the name holds \"..\"";
    return false;
  }
  char last = name[name.size() - 1];
  if (last == '.' || last == ' ') {
    *why = "the name ends in a dot or a space, which Windows drops";
    return false;
  }
  // Windows reserves device names even with an extension, so only the part before the first dot
  // counts: "nul .txt" gives "nul " and, trimmed, "nul".
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base[base.size() - 1] == ' ') base.erase(base.size() - 1);
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  bool device = false;
  for (const char* known : kDevices) device = device || SameName(base, known);
  // COM0-9 and LPT0-9, and with the superscript digits 1, 2 and 3, in code
  // page 1252 (one byte) or UTF-8 (C2 and that byte).
  unsigned char digit = base.size() == 4 ? static_cast<unsigned char>(base[3])
                        : base.size() == 5 && static_cast<unsigned char>(base[3]) == 0xC2
                            ? static_cast<unsigned char>(base[4])
                            : 0;
  bool superscript = digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
  // An ASCII digit counts only in a four-byte base, because in a five-byte one digit is the byte
  // after C2.
  if (((base.size() == 4 && digit >= '0' && digit <= '9') || superscript) &&
      (SameName(base.substr(0, 3), "COM") || SameName(base.substr(0, 3), "LPT")))
    device = true;
  if (device) {
    *why = "the name is the device name " + base;
    return false;
  }
  return true;
}
