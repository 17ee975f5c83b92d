// The tables that tie the DLLs together, against the DLLs' own declarations:
// every export of the host's view (host/host_view.h) takes the argument bytes
// the DLL declares; every ORCA entry of orca/entries.h is declared by the
// bridge with those bytes and bound at its ordinal by both .def files, the
// bridge's and the stand-in's; the entry type table names the codes as the
// bridge does. The records' layouts are pinned beside each record.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/files.h"
#include "entry_types.h"
#include "exports.h"
#include "host/host_view.h"
#include "scripttext/scan.h"
#include "session.h"

namespace {

// The bytes a stdcall function's arguments take on the stack: each rounded up
// to 4.
template <typename F>
struct Arguments;
template <typename R, typename... A>
struct Arguments<R(__stdcall*)(A...)> {
  static constexpr int32_t bytes = (0 + ... + static_cast<int32_t>((sizeof(A) + 3) / 4 * 4));
};

struct Declared {
  const char* name;
  int32_t argumentBytes;
};
// clang-format off
#define DECLARED(function) Declared{#function, Arguments<decltype(&function)>::bytes}
// clang-format on

// Every export as the DLL's own header declares it.
const Declared kDeclared[] = {
    DECLARED(ORCA_CheckInEntry),
    DECLARED(ORCA_CheckOutEntry),
    DECLARED(ORCA_CompileEntryImport),
    DECLARED(ORCA_CompileEntryImportList),
    DECLARED(ORCA_CompileEntryRegenerate),
    DECLARED(ORCA_DynamicLibraryCreate),
    DECLARED(ORCA_ExecutableCreate),
    DECLARED(ORCA_LibraryCommentModify),
    DECLARED(ORCA_LibraryCommentRetrieve),
    DECLARED(ORCA_LibraryCreate),
    DECLARED(ORCA_LibraryDelete),
    DECLARED(ORCA_LibraryDirectory),
    DECLARED(ORCA_LibraryEntryCopy),
    DECLARED(ORCA_LibraryEntryDelete),
    DECLARED(ORCA_LibraryEntryExport),
    DECLARED(ORCA_LibraryEntryInformation),
    DECLARED(ORCA_LibraryEntryMove),
    DECLARED(ORCA_ListCheckOutEntries),
    DECLARED(ORCA_ObjectQueryHierarchy),
    DECLARED(ORCA_ObjectQueryReference),
    DECLARED(ORCA_ReturnTheData),
    DECLARED(ORCA_SessionClose),
    DECLARED(ORCA_SessionGetError),
    DECLARED(ORCA_SessionOpen),
    DECLARED(ORCA_SessionSetCurrentAppl),
    DECLARED(ORCA_SessionSetLibraryList),
    DECLARED(CompileEntryErrors),
    DECLARED(LibraryCommentRetrieve),
    DECLARED(LibraryDirectory),
    DECLARED(LinkErrors),
    DECLARED(ListCheckOutEntries),
    DECLARED(ObjectQueryHierarchy),
    DECLARED(ObjectQueryReference),
    DECLARED(of_GetIdentifier),
    DECLARED(of_GetLineAt),
    DECLARED(of_IsValidIdChar),
    DECLARED(of_LastPos),
    DECLARED(of_GetIdentifierW),
    DECLARED(of_GetLineAtW),
    DECLARED(of_IsValidIdCharW),
    DECLARED(of_LastPosW),
};

// ORCA's entries as the bridge declares them (orca/orca.h).
const Declared kOrcaDeclared[] = {
    DECLARED(OrcaSessionOpen),
    DECLARED(OrcaSessionClose),
    DECLARED(OrcaSessionGetError),
    DECLARED(OrcaSessionSetLibraryList),
    DECLARED(OrcaSessionSetCurrentAppl),
    DECLARED(OrcaLibraryCommentModify),
    DECLARED(OrcaLibraryCreate),
    DECLARED(OrcaLibraryDelete),
    DECLARED(OrcaLibraryDirectory),
    DECLARED(OrcaLibraryEntryCopy),
    DECLARED(OrcaLibraryEntryDelete),
    DECLARED(OrcaLibraryEntryMove),
    DECLARED(OrcaLibraryEntryExport),
    DECLARED(OrcaLibraryEntryInformation),
    DECLARED(OrcaCompileEntryImport),
    DECLARED(OrcaCompileEntryImportList),
    DECLARED(OrcaCompileEntryRegenerate),
    DECLARED(OrcaObjectQueryHierarchy),
    DECLARED(OrcaObjectQueryReference),
    DECLARED(OrcaExecutableCreate),
    DECLARED(OrcaDynamicLibraryCreate),
    DECLARED(OrcaCheckOutEntry),
    DECLARED(OrcaCheckInEntry),
    DECLARED(OrcaListCheckOutEntries),
};

const Declared* FindDeclared(const char* name) {
  for (const Declared& declared : kDeclared)
    if (strcmp(declared.name, name) == 0) return &declared;
  return nullptr;
}

TEST(HostViewTest, EveryExportTakesTheArgumentBytesTheDllDeclares) {
  for (const HostExport* table : {kTarnwickExports, kFenwoldExports}) {
    size_t count = table == kTarnwickExports ? sizeof(kTarnwickExports) / sizeof(kTarnwickExports[0])
                                             : sizeof(kFenwoldExports) / sizeof(kFenwoldExports[0]);
    for (size_t i = 0; i < count; ++i) {
      const Declared* declared = FindDeclared(table[i].name);
      ASSERT_NE(declared, nullptr) << table[i].name << " is not declared by the DLL";
      EXPECT_EQ(table[i].argumentBytes, declared->argumentBytes) << table[i].name;
    }
  }
  // And every tarnwick.dll export the bridge declares is in the host's table.
  for (const Declared& declared : kDeclared) {
    if (strncmp(declared.name, "of_", 3) == 0) continue;
    bool listed = false;
    for (const HostExport& host : kTarnwickExports) listed = listed || strcmp(host.name, declared.name) == 0;
    EXPECT_TRUE(listed) << declared.name << " is missing from the host's table";
  }
}

// The lines of a .def file that bind an entry by ordinal alone:
// PREFIXNAME@BYTES @ORDINAL NONAME.
struct Bound {
  std::string name;
  int32_t bytes;
  int32_t ordinal;
};
std::vector<Bound> ReadBindings(const char* def, const char* prefix) {
  std::vector<Bound> bound;
  std::string text;
  EXPECT_TRUE(ReadWholeFile(std::string("Z:") + PROJECT_SOURCE_DIR + "/" + def, &text)) << def;
  size_t prefixLength = strlen(prefix);
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    char name[128];
    int bytes = 0, ordinal = 0;
    char rest[16] = "";
    if (line.compare(0, prefixLength, prefix) != 0 ||
        sscanf(line.c_str() + prefixLength, "%127[A-Za-z]@%d @%d %15s", name, &bytes, &ordinal, rest) != 4 ||
        strcmp(rest, "NONAME") != 0)
      continue;
    bound.push_back({name, bytes, ordinal});
  }
  return bound;
}

TEST(HostViewTest, EveryOrcaEntryIsDeclaredAndBoundByBothDefFilesAtItsOrdinal) {
  static_assert(sizeof(kOrcaDeclared) / sizeof(kOrcaDeclared[0]) == ORCA_ENTRY_COUNT, "every entry declared");
  for (const OrcaEntry& entry : kOrcaEntries) {
    std::string name = std::string("Orca") + entry.name;
    const Declared* declared = nullptr;
    for (const Declared& d : kOrcaDeclared)
      if (name == d.name) declared = &d;
    ASSERT_NE(declared, nullptr) << name << " is not declared in orca/orca.h";
    EXPECT_EQ(declared->argumentBytes, entry.argumentBytes) << name;
  }
  for (const char* def : {"bridge/pborc70.def", "standin/standin.def"}) {
    std::vector<Bound> bound = ReadBindings(def, strcmp(def, "bridge/pborc70.def") == 0 ? "Orca" : "Standin");
    EXPECT_EQ(bound.size(), static_cast<size_t>(ORCA_ENTRY_COUNT)) << def << " binds every entry once";
    for (const OrcaEntry& entry : kOrcaEntries) {
      int found = 0;
      for (const Bound& b : bound) {
        if (b.name != entry.name) continue;
        ++found;
        EXPECT_EQ(b.ordinal, entry.ordinal) << def << ": " << entry.name;
        EXPECT_EQ(b.bytes, entry.argumentBytes) << def << ": " << entry.name;
      }
      EXPECT_EQ(found, 1) << def << ": " << entry.name;
    }
  }
  // The ordinals run up to ORD_LAST, each entry's own.
  for (size_t i = 0; i < ORCA_ENTRY_COUNT; ++i) {
    EXPECT_LE(kOrcaEntries[i].ordinal, ORD_LAST);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(kOrcaEntries[i].ordinal, kOrcaEntries[j].ordinal);
  }
}

TEST(HostViewTest, TheEntryTypeTableNamesEveryCodeAsTheBridgeDoes) {
  char name[16];
  for (int32_t code = 0; code < ENTRY_TYPE_COUNT; ++code) {
    EntryTypeName(code, name);
    EXPECT_STREQ(name, kEntryTypeNames[code]) << "code " << code;
    EXPECT_EQ(EntryTypeFromName(kEntryTypeNames[code]), code);
  }
  // The first code past the table is the bridge's unknown type too.
  EntryTypeName(ENTRY_TYPE_COUNT, name);
  EXPECT_STREQ(name, UNKNOWN_TYPE_NAME);
  EXPECT_EQ(EntryTypeFromName(UNKNOWN_TYPE_NAME), ENTRY_TYPE_UNKNOWN);
}

}  // namespace
