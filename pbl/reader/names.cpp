// Entry types by name and extension, and which names make safe file names.
#include <string.h>

#include "internal.h"

namespace {

// Indexed by type code. The compiled extension is nullptr where none is known.
struct TypeRow {
  const char* name;
  const char* source;
  const char* compiled;
};
const TypeRow kTypes[] = {
    {"Application", "sra", "apl"}, {"DataWindow", "srd", "dwo"}, {"Function", "srf", "fun"},
    {"Menu", "srm", "men"},        {"Query", "srq", "qry"},      {"Structure", "srs", "str"},
    {"UserObject", "sru", "udo"},  {"Window", "srw", "win"},     {"Pipeline", "srp", nullptr},
    {"Project", "srj", nullptr},   {"ProxyObject", "srx", "xxy"},
};
const int32_t kTypeCount = sizeof(kTypes) / sizeof(kTypes[0]);

// Opaque entries stored beside an object of a type.
struct BinaryRow {
  const char* extension;
  int32_t type;
};
const BinaryRow kBinaries[] = {{"pra", 0}, {"bin", 7}};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const std::string& a, const char* b) {
  size_t n = strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

}  // namespace

const char* PblTypeName(int32_t type) { return type >= 0 && type < kTypeCount ? kTypes[type].name : nullptr; }

int32_t PblTypeFromName(const char* name) {
  for (int32_t type = 0; type < kTypeCount; ++type)
    if (strcmp(name, kTypes[type].name) == 0) return type;
  return PBL_TYPE_NONE;
}

const char* PblSourceExtension(int32_t type) {
  return type >= 0 && type < kTypeCount ? kTypes[type].source : nullptr;
}

void PblClassifyExtension(const std::string& extension, int32_t* type, PblForm* form) {
  for (int32_t code = 0; code < kTypeCount; ++code) {
    const TypeRow& row = kTypes[code];
    if (SameIgnoringCase(extension, row.source) || (row.compiled && SameIgnoringCase(extension, row.compiled))) {
      *type = code;
      *form = SameIgnoringCase(extension, row.source) ? PBL_SOURCE : PBL_COMPILED;
      return;
    }
  }
  for (const BinaryRow& row : kBinaries) {
    if (SameIgnoringCase(extension, row.extension)) {
      *type = row.type;
      *form = PBL_BINARY;
      return;
    }
  }
  *type = PBL_TYPE_NONE;
  *form = PBL_OTHER;
}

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
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      *why = std::string("the name holds the control character 0x") + kHex[c >> 4] + kHex[c & 15];
      return false;
    }
    if (strchr("/\\:*?\"<>|", c)) {
      *why = std::string("the name holds the character '") + static_cast<char>(c) +
             "', which a plain file name cannot";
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
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base[base.size() - 1] == ' ') base.erase(base.size() - 1);
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  bool device = false;
  for (const char* known : kDevices) device = device || SameIgnoringCase(base, known);
  // COM0-9 and LPT0-9, and with the superscript digits 1, 2 and 3, in code
  // page 1252 (one byte) or UTF-8 (C2 and that byte).
  unsigned char digit = base.size() == 4   ? static_cast<unsigned char>(base[3])
                        : base.size() == 5 && static_cast<unsigned char>(base[3]) == 0xC2
                            ? static_cast<unsigned char>(base[4])
                            : 0;
  bool superscript = digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
  if (((base.size() == 4 && digit >= '0' && digit <= '9') || superscript) &&
      (SameIgnoringCase(base.substr(0, 3), "COM") || SameIgnoringCase(base.substr(0, 3), "LPT")))
    device = true;
  if (device) {
    *why = "the name is the device name " + base;
    return false;
  }
  return true;
}
