/*
 * Converts entry type names to codes and back, and writes numbers and time stamps as text straight
 * into the caller's memory. Each writer that returns a pointer returns the address of its NUL, so
 * the next piece overwrites that NUL and pieces chain without being measured. None checks the
 * room: the caller must provide the form's _MAX bound plus the NUL. Stamps are split by
 * LocalStampOf before a form is written.
 */
#include "entry_types.h"

#include <string.h>
#include <time.h>

#include "collect.h"

namespace {

const uint32_t kTypeCount = ENTRY_TYPE_COUNT;
constexpr const char kUnknownTypeName[] = UNKNOWN_TYPE_NAME;
// Collectors reserve line room from these bounds, so a longer name in the table has to stop the
// build.
static_assert(LongestText(kEntryTypeNames) == ENTRY_TYPE_NAME_MAX, "the longest type name");
static_assert(ConstantLength(kUnknownTypeName) <= ENTRY_TYPE_NAME_MAX, "the name of an unknown code");
static_assert(ConstantLength("-2147483648") == DECIMAL_MAX, "the longest decimal number");

// Two digits, for the information time form's minute and second.
char* WriteTwoDigits(char* destination, int value) {
  if (value < 10) *destination++ = '0';
  return WriteDecimal(destination, value);
}

char* WriteDate(char* p, const LocalStamp& stamp) {
  p = WriteDecimal(p, stamp.month);
  *p++ = '/';
  p = WriteDecimal(p, stamp.day);
  *p++ = '/';
  return WriteDecimal(p, stamp.year);
}

char* WriteEmpty(char* destination) {
  *destination = '\0';
  return destination;
}

}  // namespace

EntryType EntryTypeFromName(const char* name) {
  if (!name) return ENTRY_TYPE_UNKNOWN;
  for (uint32_t code = 0; code < kTypeCount; ++code) {
    if (strcmp(name, kEntryTypeNames[code]) == 0) return static_cast<EntryType>(code);
  }
  return ENTRY_TYPE_UNKNOWN;
}

size_t EntryTypeName(EntryType code, char* destination) {
  // The unsigned cast makes a negative code huge, so one comparison guards both ends of the table.
  const char* name = static_cast<uint32_t>(code) < kTypeCount ? kEntryTypeNames[code] : kUnknownTypeName;
  size_t length = strlen(name);
  memcpy(destination, name, length + 1);
  return length;
}

char* WriteDecimal(char* destination, int32_t value) {
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    *destination++ = '-';
    // Negated as unsigned because 2147483648 does not fit int32_t; its ten digits just fill the
    // array.
    magnitude = 0u - magnitude;
  }
  char digits[10];
  int count = 0;
  // Digits come out lowest first, 120 as 0, 2, 1, then are copied backwards; testing last lets 0
  // yield a digit.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  while (count) *destination++ = digits[--count];
  *destination = '\0';
  return destination;
}

LocalStamp LocalStampOf(int32_t timeStamp) {
  LocalStamp stamp = {};
  // Before 1970 the C runtime has no local time; decided here so every runtime agrees.
  if (timeStamp < 0) return stamp;
  time_t seconds = static_cast<time_t>(timeStamp);
  const struct tm* local = localtime(&seconds);
  if (!local) return stamp;
  stamp.valid = true;
  // tm_mon counts from 0 and tm_year from 1900: 0 and 124 become 1 and 2024.
  stamp.month = local->tm_mon + 1;
  stamp.day = local->tm_mday;
  stamp.year = local->tm_year + 1900;
  stamp.hour = local->tm_hour;
  stamp.minute = local->tm_min;
  stamp.second = local->tm_sec;
  return stamp;
}

char* WriteDirectoryStamp(char* p, const LocalStamp& stamp) {
  if (!stamp.valid) return WriteEmpty(p);
  p = WriteDate(p, stamp);
  *p++ = ' ';
  p = WriteDecimal(p, stamp.hour);
  *p++ = ':';
  p = WriteDecimal(p, stamp.minute);
  *p++ = ':';
  return WriteDecimal(p, stamp.second);
}

char* WriteInformationDate(char* p, const LocalStamp& stamp) {
  if (!stamp.valid) return WriteEmpty(p);
  return WriteDate(p, stamp);
}

char* WriteInformationTime(char* p, const LocalStamp& stamp) {
  // An invalid stamp still writes a NUL, so no old text remains readable at the destination.
  if (!stamp.valid) return WriteEmpty(p);
  p = WriteDecimal(p, stamp.hour);
  *p++ = ':';
  p = WriteTwoDigits(p, stamp.minute);
  *p++ = ':';
  return WriteTwoDigits(p, stamp.second);
}
