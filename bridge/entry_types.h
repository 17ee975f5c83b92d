// Entry type names and codes, decimal numbers, and the time-stamp forms.
#ifndef TARNWICK_ENTRY_TYPES_H
#define TARNWICK_ENTRY_TYPES_H

#include <stddef.h>
#include <stdint.h>

#include "orca.h"

enum { ENTRY_TYPE_UNKNOWN = 99 };

// The code of a type name, compared exactly ("Window" -> 7); 99 for any other text.
EntryType EntryTypeFromName(const char* name);

// Writes the code's name ("Unknown" outside 0..10) and its NUL at destination,
// nothing more; returns the name's length (at most 11).
size_t EntryTypeName(EntryType code, char* destination);

// Writes value in plain decimal ("-" when negative) and a NUL at destination;
// returns the address of that NUL. At most 11 characters.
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
// Directory form, nothing padded: 1/5/2024 9:3:7 (at most 19 characters).
char* WriteDirectoryStamp(char* destination, const LocalStamp& stamp);
// Information date form: 1/5/2024 (at most 10 characters).
char* WriteInformationDate(char* destination, const LocalStamp& stamp);
// Information time form, minute and second in two digits: 9:03:07 (at most 8).
char* WriteInformationTime(char* destination, const LocalStamp& stamp);

enum { DIRECTORY_STAMP_MAX = 19, INFORMATION_DATE_MAX = 10, INFORMATION_TIME_MAX = 8 };

#endif
