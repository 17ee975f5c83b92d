// The records ORCA hands the bridge's collectors and information read, laid
// out byte for byte as ORCA delivers them, and the bridge's collection buffer
// as a test reads it through session.collection (same process).
#ifndef TESTS_ORCA_RECORDS_H
#define TESTS_ORCA_RECORDS_H

#include <stddef.h>
#include <stdint.h>

struct HostDirectoryRecord {
  char comment[256];
  int32_t timeStamp;
  int32_t size;
  const char* name;
  int32_t type;
};
static_assert(sizeof(HostDirectoryRecord) == 272, "directory record");
static_assert(offsetof(HostDirectoryRecord, timeStamp) == 256, "directory time stamp");
static_assert(offsetof(HostDirectoryRecord, size) == 260, "directory size");
static_assert(offsetof(HostDirectoryRecord, name) == 264, "directory name");
static_assert(offsetof(HostDirectoryRecord, type) == 268, "directory type");

struct HostCheckOutRecord {
  const char* entryName;
  const char* libraryName;
  const char* userId;
  char mode;
};
static_assert(sizeof(HostCheckOutRecord) == 16, "check-out record");
static_assert(offsetof(HostCheckOutRecord, libraryName) == 4, "check-out library");
static_assert(offsetof(HostCheckOutRecord, userId) == 8, "check-out user");
static_assert(offsetof(HostCheckOutRecord, mode) == 12, "check-out mode");

struct HostInformationRecord {
  char comment[256];
  int32_t timeStamp;
  int32_t objectSize;
  int32_t sourceSize;
};
static_assert(sizeof(HostInformationRecord) == 268, "information record");
static_assert(offsetof(HostInformationRecord, timeStamp) == 256, "information time stamp");
static_assert(offsetof(HostInformationRecord, objectSize) == 260, "information object size");
static_assert(offsetof(HostInformationRecord, sourceSize) == 264, "information source size");

struct HostCompileError {
  int32_t level;
  const char* messageNumber;
  const char* messageText;
  int32_t column;
  int32_t line;
};
static_assert(sizeof(HostCompileError) == 20, "compile-error record");
static_assert(offsetof(HostCompileError, messageNumber) == 4, "message number");
static_assert(offsetof(HostCompileError, messageText) == 8, "message text");
static_assert(offsetof(HostCompileError, column) == 12, "column");
static_assert(offsetof(HostCompileError, line) == 16, "line");

struct HostLinkError {
  const char* messageText;
};
static_assert(sizeof(HostLinkError) == 4, "link-error record");

struct HostHierarchy {
  const char* ancestorName;
};
static_assert(sizeof(HostHierarchy) == 4, "hierarchy record");

struct HostReference {
  const char* libraryName;
  const char* entryName;
  int32_t type;
  int32_t kind;
};
static_assert(sizeof(HostReference) == 16, "reference record");
static_assert(offsetof(HostReference, entryName) == 4, "entry name");
static_assert(offsetof(HostReference, type) == 8, "entry type");
static_assert(offsetof(HostReference, kind) == 12, "reference kind");

struct HostCollectBuffer {
  char* text;
  uint32_t entryCount;
  uint32_t capacity;
  uint32_t used;
  uint32_t bufferMemory;
  uint32_t textMemory;
  uint32_t lostLines;
};

#endif
