// The check that a library loaded as pborc70.dll may be called as ORCA 7's
// before any of its entries is: the bridge calls them by ordinal, and a
// library with other functions at those ordinals (another version's ORCA
// renamed, an unrelated DLL) would be called with the wrong arguments and
// fault in the host's process.
#include <string.h>
#include <windows.h>

#include "load_check.h"

namespace {

// The entry the bridge binds at an ordinal, or null.
const OrcaEntry* EntryAt(uint32_t ordinal) {
  for (const OrcaEntry& entry : kOrcaEntries) {
    if (static_cast<uint32_t>(entry.ordinal) == ordinal) return &entry;
  }
  return nullptr;
}

// Whether text[0, length) is exactly the decimal form of value.
bool IsDecimal(const char* text, size_t length, int32_t value) {
  char digits[12];
  size_t n = 0;
  uint32_t rest = static_cast<uint32_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest && n < sizeof(digits));
  if (n != length) return false;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] != digits[n - 1 - i]) return false;
  }
  return true;
}

// Whether [offset, offset + size) lies inside an image of imageSize bytes.
bool Inside(uint32_t offset, uint32_t size, uint32_t imageSize) {
  return offset <= imageSize && size <= imageSize - offset;
}

}  // namespace

bool OrcaExportNameMatches(const char* name, size_t length, const OrcaEntry& entry) {
  const size_t prefix = sizeof(ORCA_EXPORT_PREFIX) - 1;
  const size_t base = strlen(entry.name);
  bool underscore = length > 0 && name[0] == '_';
  if (underscore) {
    ++name;
    --length;
  }
  if (length < prefix + base || memcmp(name, ORCA_EXPORT_PREFIX, prefix) != 0 ||
      memcmp(name + prefix, entry.name, base) != 0) {
    return false;
  }
  const char* rest = name + prefix + base;
  size_t restLength = length - prefix - base;
  // "_PBORCA_X" without its decoration is no name a linker writes.
  if (restLength == 0) return !underscore;
  return rest[0] == '@' && IsDecimal(rest + 1, restLength - 1, entry.argumentBytes);
}

bool OrcaLibraryMatches(void* module) {
  HMODULE library = static_cast<HMODULE>(module);
  for (const OrcaEntry& entry : kOrcaEntries) {
    if (!GetProcAddress(library, MAKEINTRESOURCEA(entry.ordinal))) return false;
  }

  // The loader has mapped and checked the headers; every offset read from the
  // export directory is still kept inside the image before it is followed.
  const unsigned char* image = static_cast<const unsigned char*>(module);
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < static_cast<LONG>(sizeof(IMAGE_DOS_HEADER))) {
    return false;
  }
  const IMAGE_NT_HEADERS32* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(image + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) return false;
  const uint32_t imageSize = nt->OptionalHeader.SizeOfImage;
  if (!Inside(static_cast<uint32_t>(dos->e_lfanew), sizeof(IMAGE_NT_HEADERS32), nt->OptionalHeader.SizeOfHeaders) ||
      nt->OptionalHeader.SizeOfHeaders > imageSize) {
    return false;
  }
  if (nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_EXPORT) return false;
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (!Inside(directory.VirtualAddress, sizeof(IMAGE_EXPORT_DIRECTORY), imageSize)) return false;
  const IMAGE_EXPORT_DIRECTORY* exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(image + directory.VirtualAddress);

  const uint32_t count = exports->NumberOfNames;
  if (count == 0) return true;  // by ordinal alone
  if (count > imageSize / 4 || !Inside(exports->AddressOfNames, count * 4, imageSize) ||
      !Inside(exports->AddressOfNameOrdinals, count * 2, imageSize)) {
    return false;
  }
  const DWORD* names = reinterpret_cast<const DWORD*>(image + exports->AddressOfNames);
  const WORD* indexes = reinterpret_cast<const WORD*>(image + exports->AddressOfNameOrdinals);
  for (uint32_t i = 0; i < count; ++i) {
    const OrcaEntry* entry = EntryAt(exports->Base + indexes[i]);
    if (!entry) continue;  // a name at an ordinal the bridge does not call
    uint32_t at = names[i];
    if (at >= imageSize) return false;
    const char* name = reinterpret_cast<const char*>(image + at);
    const char* end = static_cast<const char*>(memchr(name, '\0', imageSize - at));
    if (!end || !OrcaExportNameMatches(name, static_cast<size_t>(end - name), *entry)) return false;
  }
  return true;
}
