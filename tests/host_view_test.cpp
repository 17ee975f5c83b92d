// The host's view of the DLLs (host/host_view.h) against the DLLs' own
// declarations: every record field at the same offset with the same size,
// every export's argument bytes as the DLL declares the function, and the
// entry type table as the bridge names the codes. A record changed on one
// side alone fails to compile here; a table changed on one side alone fails
// the tests.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "entry_types.h"
#include "exports.h"
#include "host/host_view.h"
#include "scripttext/scan.h"
#include "session.h"

namespace {

// Host field and DLL field at the same offset, of the same size.
#define SAME_FIELD(Host, hostField, Dll, dllField)                                                     \
  static_assert(offsetof(Host, hostField) == offsetof(Dll, dllField), #Host "." #hostField " offset"); \
  static_assert(sizeof(Host::hostField) == sizeof(Dll::dllField), #Host "." #hostField " size")
#define SAME_SIZE(Host, Dll) static_assert(sizeof(Host) == sizeof(Dll), #Host " size")

SAME_SIZE(HostSession, BridgeSession);
SAME_FIELD(HostSession, errorText, BridgeSession, errorText);
SAME_FIELD(HostSession, sessionHandle, BridgeSession, sessionHandle);
SAME_FIELD(HostSession, errorTextSize, BridgeSession, errorTextSize);
SAME_FIELD(HostSession, lastResult, BridgeSession, lastResult);
SAME_FIELD(HostSession, libraryModule, BridgeSession, libraryModule);
SAME_FIELD(HostSession, collection, BridgeSession, collection);

SAME_SIZE(HostEntryInformation, EntryInformation);
SAME_FIELD(HostEntryInformation, objectSize, EntryInformation, objectSize);
SAME_FIELD(HostEntryInformation, sourceSize, EntryInformation, sourceSize);
SAME_FIELD(HostEntryInformation, commentText, EntryInformation, commentText);
SAME_FIELD(HostEntryInformation, dateText, EntryInformation, dateText);
SAME_FIELD(HostEntryInformation, timeText, EntryInformation, timeText);

SAME_SIZE(HostDirectoryRecord, DirectoryRecord);
SAME_FIELD(HostDirectoryRecord, comment, DirectoryRecord, comment);
SAME_FIELD(HostDirectoryRecord, timeStamp, DirectoryRecord, timeStamp);
SAME_FIELD(HostDirectoryRecord, size, DirectoryRecord, size);
SAME_FIELD(HostDirectoryRecord, name, DirectoryRecord, name);
SAME_FIELD(HostDirectoryRecord, type, DirectoryRecord, type);

SAME_SIZE(HostCheckOutRecord, CheckOutRecord);
SAME_FIELD(HostCheckOutRecord, entryName, CheckOutRecord, entryName);
SAME_FIELD(HostCheckOutRecord, libraryName, CheckOutRecord, libraryName);
SAME_FIELD(HostCheckOutRecord, userId, CheckOutRecord, userId);
SAME_FIELD(HostCheckOutRecord, mode, CheckOutRecord, mode);

SAME_SIZE(HostInformationRecord, InformationRecord);
SAME_FIELD(HostInformationRecord, comment, InformationRecord, comment);
SAME_FIELD(HostInformationRecord, timeStamp, InformationRecord, timeStamp);
SAME_FIELD(HostInformationRecord, objectSize, InformationRecord, objectSize);
SAME_FIELD(HostInformationRecord, sourceSize, InformationRecord, sourceSize);

SAME_SIZE(HostCompileError, CompileErrorRecord);
SAME_FIELD(HostCompileError, level, CompileErrorRecord, level);
SAME_FIELD(HostCompileError, messageNumber, CompileErrorRecord, messageNumber);
SAME_FIELD(HostCompileError, messageText, CompileErrorRecord, messageText);
SAME_FIELD(HostCompileError, column, CompileErrorRecord, column);
SAME_FIELD(HostCompileError, line, CompileErrorRecord, line);

SAME_SIZE(HostLinkError, LinkErrorRecord);
SAME_FIELD(HostLinkError, messageText, LinkErrorRecord, messageText);

SAME_SIZE(HostHierarchy, HierarchyRecord);
SAME_FIELD(HostHierarchy, ancestorName, HierarchyRecord, ancestorName);

SAME_SIZE(HostReference, ReferenceRecord);
SAME_FIELD(HostReference, libraryName, ReferenceRecord, libraryName);
SAME_FIELD(HostReference, entryName, ReferenceRecord, entryName);
SAME_FIELD(HostReference, type, ReferenceRecord, type);
SAME_FIELD(HostReference, kind, ReferenceRecord, kind);

static_assert(int(HOST_BRIDGE_FAILED) == int(BRIDGE_FAILED), "the bridge's own failure");
static_assert(int(HOST_ENTRY_TYPE_UNKNOWN) == int(ENTRY_TYPE_UNKNOWN), "the code of an unknown type name");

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

TEST(HostViewTest, TheEntryTypeTableNamesEveryCodeAsTheBridgeDoes) {
  char name[16];
  for (int32_t code = 0; code < HOST_ENTRY_TYPE_COUNT; ++code) {
    EntryTypeName(code, name);
    EXPECT_STREQ(name, kHostEntryTypeNames[code]) << "code " << code;
    EXPECT_EQ(EntryTypeFromName(kHostEntryTypeNames[code]), code);
  }
  // The first code past the table is the bridge's unknown type too.
  EntryTypeName(HOST_ENTRY_TYPE_COUNT, name);
  EXPECT_STREQ(name, HOST_UNKNOWN_TYPE_NAME);
  EXPECT_EQ(EntryTypeFromName(HOST_UNKNOWN_TYPE_NAME), HOST_ENTRY_TYPE_UNKNOWN);
}

}  // namespace
