// The records ORCA 7 hands to the bridge's callbacks (and fills for
// LibraryEntryInformation), as ORCA lays them out: 32-bit Windows, every
// pointer 4 bytes. The bridge reads them; the stand-in and the tests build
// them. Plain C++.
#ifndef ORCA_RECORDS_H
#define ORCA_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include "orca/entry_types.h"

static_assert(sizeof(void*) == 4, "ORCA's records are laid out for 32-bit Windows");

// One library entry, as ORCA hands it to the LibraryDirectory callback.
struct DirectoryRecord {
  char comment[256];
  int32_t timeStamp;  // seconds since 1970-01-01 00:00 UTC
  int32_t size;
  const char* name;  // may be null
  EntryType type;
};
static_assert(sizeof(DirectoryRecord) == 272, "directory record");
static_assert(offsetof(DirectoryRecord, timeStamp) == 256, "directory time stamp");
static_assert(offsetof(DirectoryRecord, size) == 260, "directory size");
static_assert(offsetof(DirectoryRecord, name) == 264, "directory name");
static_assert(offsetof(DirectoryRecord, type) == 268, "directory type");

// One checked-out entry, as ORCA hands it to the ListCheckOutEntries callback.
struct CheckOutRecord {
  const char* entryName;    // may be null
  const char* libraryName;  // may be null
  const char* userId;       // may be null
  char mode;                // 'd', 'r' or 's'
};
static_assert(sizeof(CheckOutRecord) == 16, "check-out record");
static_assert(offsetof(CheckOutRecord, libraryName) == 4, "check-out library");
static_assert(offsetof(CheckOutRecord, userId) == 8, "check-out user");
static_assert(offsetof(CheckOutRecord, mode) == 12, "check-out mode");

// ORCA's answer to LibraryEntryInformation.
struct InformationRecord {
  char comment[256];
  int32_t timeStamp;
  int32_t objectSize;
  int32_t sourceSize;
};
static_assert(sizeof(InformationRecord) == 268, "information record");
static_assert(offsetof(InformationRecord, timeStamp) == 256, "information time stamp");
static_assert(offsetof(InformationRecord, objectSize) == 260, "information object size");
static_assert(offsetof(InformationRecord, sourceSize) == 264, "information source size");

// One compiler message.
struct CompileErrorRecord {
  int32_t level;
  const char* messageNumber;  // may be null
  const char* messageText;    // may be null
  int32_t column;
  int32_t line;
};
static_assert(sizeof(CompileErrorRecord) == 20, "compile-error record");
static_assert(offsetof(CompileErrorRecord, messageNumber) == 4, "compile-error number");
static_assert(offsetof(CompileErrorRecord, messageText) == 8, "compile-error text");
static_assert(offsetof(CompileErrorRecord, column) == 12, "compile-error column");
static_assert(offsetof(CompileErrorRecord, line) == 16, "compile-error line");

// One linker message.
struct LinkErrorRecord {
  const char* messageText;  // may be null
};
static_assert(sizeof(LinkErrorRecord) == 4, "link-error record");

// One ancestor.
struct HierarchyRecord {
  const char* ancestorName;  // may be null
};
static_assert(sizeof(HierarchyRecord) == 4, "hierarchy record");

// One referenced object.
struct ReferenceRecord {
  const char* libraryName;  // may be null
  const char* entryName;    // may be null
  EntryType type;
  int32_t kind;  // 0 simple, 1 open
};
static_assert(sizeof(ReferenceRecord) == 16, "reference record");
static_assert(offsetof(ReferenceRecord, entryName) == 4, "reference entry");
static_assert(offsetof(ReferenceRecord, type) == 8, "reference type");
static_assert(offsetof(ReferenceRecord, kind) == 12, "reference kind");

#endif
