// What tarnwick.dll's file promises a host: its export names at their
// ordinals, ORCA bound by ordinal alone through a delayed import, and no
// runtime DLL beyond KERNEL32 and msvcrt.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/files.h"
#include "host/host_view.h"
#include "orca/entries.h"

namespace {

// The DLL's file, read whole, with RVA lookups through its section table.
struct Image {
  // nt points into bytes, so bytes must not be resized once Load has set it, and a copied Image
  // would still point at the original's bytes.
  std::vector<unsigned char> bytes;
  const IMAGE_NT_HEADERS32* nt = nullptr;

  // The file is read as plain data, not mapped by the loader, so it keeps its on-disk layout and
  // At has to translate RVAs. Returns false when the file can't be read or the PE signature does
  // not match.
  bool Load(const char* path) {
    std::string content;
    if (!ReadWholeFile(path, &content)) return false;
    bytes.assign(content.begin(), content.end());
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(bytes.data() + dos->e_lfanew);
    return nt->Signature == IMAGE_NT_SIGNATURE;
  }
  // An RVA counts from the loaded image base, while bytes follows file offsets. With a section at
  // RVA 0x2000 stored at file offset 0x800, RVA 0x2010 is found at 0x810. The result is null when
  // no section covers the RVA.
  const void* At(DWORD rva) const {
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
      DWORD size = section->Misc.VirtualSize ? section->Misc.VirtualSize : section->SizeOfRawData;
      if (rva >= section->VirtualAddress && rva < section->VirtualAddress + size) {
        return bytes.data() + section->PointerToRawData + (rva - section->VirtualAddress);
      }
    }
    return nullptr;
  }
  const char* Text(DWORD rva) const { return static_cast<const char*>(At(rva)); }
  const IMAGE_DATA_DIRECTORY& Directory(int index) const { return nt->OptionalHeader.DataDirectory[index]; }
};

std::string Lower(std::string s) {
  // tolower takes an unsigned char value; a negative char would be undefined behavior.
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// The exe's own folder, where the tests find the DLLs.
std::string Beside(const char* file) {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, n);
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, leaving just the file
  // name.
  return folder.substr(0, folder.find_last_of("\\/") + 1) + file;
}

class TarnwickImageTest : public ::testing::Test {
 public:
  Image image;
  // A fatal failure here keeps the test body from running, so the tests can use nt without
  // checking it.
  void SetUp() override { ASSERT_TRUE(image.Load(Beside("tarnwick.dll").c_str())); }
};

TEST_F(TarnwickImageTest, ExportsThe33NamesAtOrdinals1To33) {
  const IMAGE_DATA_DIRECTORY& dir = image.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
  const IMAGE_EXPORT_DIRECTORY* exports = static_cast<const IMAGE_EXPORT_DIRECTORY*>(image.At(dir.VirtualAddress));
  ASSERT_NE(exports, nullptr);
  const DWORD* names = static_cast<const DWORD*>(image.At(exports->AddressOfNames));
  const WORD* ordinals = static_cast<const WORD*>(image.At(exports->AddressOfNameOrdinals));
  std::map<std::string, DWORD> found;
  // names and ordinals run in parallel. The ordinal table holds indexes counted from zero, so Base
  // is added: index 0 with Base 1 is ordinal 1.
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) found[image.Text(names[i])] = ordinals[i] + exports->Base;
  EXPECT_EQ(found.size(), 33u);
  ASSERT_EQ(sizeof(kTarnwickExports) / sizeof(kTarnwickExports[0]), 33u);
  for (const HostExport& expected : kTarnwickExports) {
    auto it = found.find(expected.name);
    ASSERT_NE(it, found.end()) << expected.name << " is not exported";
    EXPECT_EQ(it->second, DWORD(expected.ordinal)) << expected.name;
  }
}

TEST_F(TarnwickImageTest, ImportsOnlyKernel32AndMsvcrt) {
  const IMAGE_DATA_DIRECTORY& dir = image.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  std::set<std::string> dlls;
  // The descriptor array ends at an entry whose Name is zero. Delayed imports have a directory of
  // their own, so pborc70.dll does not belong in this set.
  for (const IMAGE_IMPORT_DESCRIPTOR* d = static_cast<const IMAGE_IMPORT_DESCRIPTOR*>(image.At(dir.VirtualAddress));
       d && d->Name; ++d) {
    dlls.insert(Lower(image.Text(d->Name)));
  }
  EXPECT_EQ(dlls, (std::set<std::string>{"kernel32.dll", "msvcrt.dll"}));
}

// The delay-import descriptor as the linker lays it out (RVA-based).
struct DelayDescriptor {
  DWORD attributes, dllName, module, iat, nameTable, boundIat, unloadIat, timeStamp;
};

TEST_F(TarnwickImageTest, BindsThe24OrcaEntriesByOrdinalAloneThroughADelayedImport) {
  const IMAGE_DATA_DIRECTORY& dir = image.Directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT);
  ASSERT_NE(dir.VirtualAddress, 0u) << "no delay-import directory";
  EXPECT_EQ(dir.Size, 32u) << "one descriptor: pborc70.dll is the only delayed import";
  const DelayDescriptor* d = static_cast<const DelayDescriptor*>(image.At(dir.VirtualAddress));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Lower(image.Text(d->dllName)), "pborc70.dll");
  std::set<DWORD> ordinals;
  // The table ends at a zero entry. The top bit marks an import by ordinal and the low 16 bits
  // carry it: 0x80000008 is ordinal 8.
  for (const DWORD* entry = static_cast<const DWORD*>(image.At(d->nameTable)); *entry; ++entry) {
    EXPECT_TRUE(*entry & IMAGE_ORDINAL_FLAG32) << "an ORCA entry bound by name";
    ordinals.insert(*entry & 0xFFFF);
  }
  std::set<DWORD> expected;
  for (const OrcaEntry& orca : kOrcaEntries) expected.insert(static_cast<DWORD>(orca.ordinal));
  // A set drops duplicates, so two entries sharing an ordinal would lower this count.
  EXPECT_EQ(expected.size(), 24u);
  EXPECT_EQ(ordinals, expected);
}

}  // namespace
