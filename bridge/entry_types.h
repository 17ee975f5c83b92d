// Entry type names and codes, decimal numbers, and the time-stamp forms.
#ifndef TARNWICK_ENTRY_TYPES_H
#define TARNWICK_ENTRY_TYPES_H

#include <stddef.h>
#include <stdint.h>

#include "orca/orca.h"

// The code of a type name (orca/entry_types.h), compared exactly ("Window" ->
// 7); ENTRY_TYPE_UNKNOWN (99) for any other text, and for a null name, which
// counts as an empty text.
EntryType EntryTypeFromName(const char* name);

// Writes the code's name ("Unknown" outside 0..10) and its NUL at destination,
// nothing more; returns the name's length (at most ENTRY_TYPE_NAME_MAX).
size_t EntryTypeName(EntryType code, char* destination);

// Writes value in plain decimal ("-" when negative) and a NUL at destination;
// returns the address of that NUL. At most DECIMAL_MAX characters.
char* WriteDecimal(char* destination, int32_t value);

// The six fields of an ORCA time stamp in local time, read at once from one
// localtime conversion. valid is false where the C runtime gives no local time
// (a stamp before 1970): the forms are then empty texts.
struct LocalStamp {
  bool valid;
  int month, day, year, hour, minute, second;
};
LocalStamp LocalStampOf(int32_t timeStamp);

// Each writes its form and a NUL at destination and returns the address of
// that NUL.
// Directory form, nothing padded: 1/5/2024 9:3:7 (at most DIRECTORY_STAMP_MAX).
char* WriteDirectoryStamp(char* destination, const LocalStamp& stamp);
// Information date form: 1/5/2024 (at most INFORMATION_DATE_MAX).
char* WriteInformationDate(char* destination, const LocalStamp& stamp);
// Information time form, minute and second in two digits: 9:03:07 (at most
// INFORMATION_TIME_MAX).
char* WriteInformationTime(char* destination, const LocalStamp& stamp);

// The longest texts the writers above produce, NUL not counted.
enum {
  ENTRY_TYPE_NAME_MAX = 11,   // "Application", "ProxyObject"
  DECIMAL_MAX = 11,           // "-2147483648"
  INFORMATION_DATE_MAX = 10,  // "12/31/2037": month and day of two digits, the year of four
  INFORMATION_TIME_MAX = 8,   // "23:59:59"
  // The date, a space and the time, none of them padded.
  DIRECTORY_STAMP_MAX = INFORMATION_DATE_MAX + 1 + INFORMATION_TIME_MAX,
};

#endif
