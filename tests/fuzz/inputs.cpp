// What the fuzzer hands the DLL and what ORCA hands the collectors: texts,
// numbers, time stamps, records; and the line each record must become, as the
// reference's line formats describe it.
#include <limits.h>
#include <string.h>
#include <time.h>

#include "fuzz.h"

// Draws the random input of a step and, from the same values, works out the text the bridge has to
// give back. All draws go through one Random, so a seed repeats its input only while the number
// and order of draws stay as they are. Strings and collector records live in the arena, which owns
// them until the step ends; RandomDelivery joins records of one kind with their lines. The names
// here are indexed by CollectorKind and must keep that enum's order.
const char* const kCollectorNames[KIND_COUNT] = {
    "LibraryDirectory",     "ListCheckOutEntries",  "CompileEntryErrors",     "LinkErrors",
    "ObjectQueryHierarchy", "ObjectQueryReference", "LibraryCommentRetrieve",
};

namespace {

const char* const kWords[] = {"lib.pbl", "c:\\app\\app.pbl", "w_main", "alice", "Window", "x", "d_list", "m_frame"};
// These bytes sit inside a field and must come back unchanged, even a TAB or line break that looks
// like a separator.
const char* const kOdd[] = {"a\tb", "line\r\nbreak", "\r", "\n", "\xE9t\xE9", "\x7F\x01", "  ", "\t\t"};

std::string Letters(Random* r, size_t n) {
  std::string text(n, 'a');
  for (char& c : text) c = static_cast<char>('a' + Below(r, 26));
  return text;
}

// A text of any bytes but NUL.
std::string Bytes(Random* r, size_t n) {
  std::string text(n, 'a');
  // Below gives 0 to 254 here, so the byte runs from 1 to 255 and the text's length as a C string
  // stays n.
  for (char& c : text) c = static_cast<char>(1 + Below(r, 255));
  return text;
}

std::string Decimal(int32_t value) { return std::to_string(value); }

const char* TypeName(int32_t code) {
  // Both ends are checked because RandomTypeCode also gives negative codes and INT_MAX, which must
  // not index the table.
  return code >= 0 && code < ENTRY_TYPE_COUNT ? kEntryTypeNames[code] : UNKNOWN_TYPE_NAME;
}

int32_t RandomTypeCode(Random* r) {
  const int32_t codes[] = {-1, 11, 99, INT_MIN, INT_MAX, 12, 100};
  return Percent(r, 75) ? static_cast<int32_t>(Below(r, ENTRY_TYPE_COUNT)) : Pick(r, codes);
}

bool LocalTime(int32_t stamp, struct tm* out) {
  // A negative stamp has no date: out stays unset, so callers must test the result before they
  // read it.
  if (stamp < 0) return false;
  time_t seconds = static_cast<time_t>(stamp);
  // localtime hands out memory it reuses on the next call, so the fields are copied out.
  const struct tm* local = localtime(&seconds);
  if (!local) return false;
  *out = *local;
  return true;
}

// tm_mon counts from 0 and tm_year from 1900, and nothing is padded: month 1, day 29 and year 100
// give 2/29/2000.
std::string Date(const struct tm& t) {
  return Decimal(t.tm_mon + 1) + "/" + Decimal(t.tm_mday) + "/" + Decimal(t.tm_year + 1900);
}

std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + Decimal(value); }

// Unlike InformationTime this pads no part of the time: hour 9, minute 5 and second 3 give 9:5:3.
// A stamp without a date leaves the field empty between its TABs.
std::string DirectoryStamp(int32_t stamp) {
  struct tm t;
  if (!LocalTime(stamp, &t)) return "";
  return Date(t) + " " + Decimal(t.tm_hour) + ":" + Decimal(t.tm_min) + ":" + Decimal(t.tm_sec);
}

// ORCA's 256-byte comment area: terminated or not, garbage behind the NUL.
void FillCommentArea(Random* r, char* area) {
  // Forms 0 to 2 fill all 256 bytes without a NUL, 3 is all zero, and 4 to 9 hold a text of 0 to
  // 255 bytes with its NUL. Behind that NUL, forms 4 to 6 put nonzero bytes and 7 to 9 zeros.
  uint32_t form = Below(r, 10);
  if (form < 3) {
    std::string text = Bytes(r, 256);
    memcpy(area, text.data(), 256);
  } else if (form < 4) {
    memset(area, 0, 256);
  } else {
    size_t n = Below(r, 256);
    std::string text = Percent(r, 50) ? Letters(r, n) : Bytes(r, n);
    memcpy(area, text.data(), n);
    area[n] = '\0';
    for (size_t i = n + 1; i < 256; ++i) area[i] = form < 7 ? static_cast<char>(1 + Below(r, 255)) : '\0';
  }
}

std::string CommentAreaText(const char* area) {
  // The search is bounded because the area may hold no NUL; then all 256 bytes are the text.
  const void* end = memchr(area, '\0', 256);
  return std::string(area, end ? static_cast<const char*>(end) - area : 256);
}

std::string Field(const char* text) { return text ? text : ""; }

// A record at a page's end makes a read behind its last byte fault at once.
Placement RecordPlacement(Random* r) { return Percent(r, 30) ? PLACE_PAGE_END : PLACE_GUARDED; }

}  // namespace

// Of 100 draws, 8 give null, 8 an empty text, 40 a word or 1 to 12 letters, 8 odd bytes, 4 a text
// of 300 to 70299 letters, and 32 a text against the end of a page.
const char* RandomText(Random* r, Arena* arena, const std::string& name) {
  uint32_t form = Below(r, 100);
  if (form < 8) return nullptr;
  if (form < 16) return ArenaText(arena, name, "", Percent(r, 50) ? PLACE_PAGE_END : PLACE_GUARDED);
  if (form < 56)
    return ArenaText(arena, name, Percent(r, 50) ? Pick(r, kWords) : Letters(r, 1 + Below(r, 12)), PLACE_GUARDED);
  if (form < 64) return ArenaText(arena, name, Pick(r, kOdd), PLACE_GUARDED);
  if (form < 68) return ArenaText(arena, name, Letters(r, 300 + Below(r, 70000)), PLACE_GUARDED);
  // n stays below PageEndLimit so that the text still fits with its NUL: for 4096-byte pages n is
  // at most 4063 and the block 4064 bytes.
  size_t n = Percent(r, 70) ? Below(r, 16) : Below(r, static_cast<uint32_t>(PageEndLimit()));
  return ArenaText(arena, name, Percent(r, 50) ? Letters(r, n) : Bytes(r, n), PLACE_PAGE_END);
}

const char* RandomTypeName(Random* r, Arena* arena, const std::string& name) {
  const char* const nearMisses[] = {"window",  "Window ", "Windo", "WindowX", "Applicatio", "ProxyObject\t",
                                    "Unknown", " Menu",   "MENU",  "99",      "7"};
  uint32_t form = Below(r, 100);
  Placement placement = Percent(r, 50) ? PLACE_PAGE_END : PLACE_GUARDED;
  if (form < 45) return ArenaText(arena, name, Pick(r, kEntryTypeNames), placement);
  if (form < 55) return nullptr;
  if (form < 63) return ArenaText(arena, name, "", placement);
  if (form < 85) return ArenaText(arena, name, Pick(r, nearMisses), placement);
  if (form < 92) return ArenaText(arena, name, std::string(Pick(r, kEntryTypeNames)) + Letters(r, 5000), PLACE_GUARDED);
  std::string prefix = Pick(r, kEntryTypeNames);
  // The cut drops at least one character, so a six-letter name leaves 0 to 5 letters. The page
  // behind faults if a comparison reads on after the NUL.
  return ArenaText(arena, name, prefix.substr(0, Below(r, static_cast<uint32_t>(prefix.size()))), PLACE_PAGE_END);
}

int32_t TypeCodeOf(const char* name) {
  if (!name) return ENTRY_TYPE_UNKNOWN;
  for (int32_t code = 0; code < ENTRY_TYPE_COUNT; ++code) {
    if (strcmp(name, kEntryTypeNames[code]) == 0) return code;
  }
  return ENTRY_TYPE_UNKNOWN;
}

char* RandomSpace(Random* r, Arena* arena, const std::string& name, size_t typical) {
  uint32_t form = Below(r, 100);
  if (form < 6) return nullptr;
  size_t n = typical;
  // Beyond the 6 null draws in 100, 8 give no space, 10 give 1 to 5, 8 give 300 to 5299, 23 give 0
  // to twice typical plus one, and 45 keep typical.
  if (form < 14)
    n = 0;
  else if (form < 24)
    n = 1 + Below(r, 5);
  else if (form < 32)
    n = 300 + Below(r, 5000);
  else if (form < 55)
    n = Below(r, static_cast<uint32_t>(2 * typical + 2));
  return ArenaText(arena, name, std::string(n, ' '), Percent(r, 40) ? PLACE_PAGE_END : PLACE_GUARDED);
}

int32_t RandomNumber(Random* r) {
  const int32_t extremes[] = {INT_MIN, INT_MAX, -1, 0, 1, 10, 99, INT_MIN + 1, 1000000000, -1000000000};
  return Percent(r, 50) ? Pick(r, extremes) : static_cast<int32_t>(Next(r));
}

int32_t RandomStamp(Random* r) {
  const int32_t stamps[] = {INT_MIN,    -1,         0,          1,          INT_MAX, 951782400 /* 2000-02-29 */,
                            1710054000, 1711846799, 1711846800, 1729990800, 86399,   1704067199};
  return Percent(r, 50) ? Pick(r, stamps) : static_cast<int32_t>(Next(r));
}

int32_t RandomResult(Random* r) {
  const int32_t results[] = {-1,  -2,  -3,  -4,  -5,  -6,  -7,  -8, -9, -10,     -11,
                             -12, -13, -14, -15, -16, -17, -18, 8,  1,  INT_MIN, INT_MAX};
  return Percent(r, 50) ? 0 : Pick(r, results);
}

// Fills one record and builds its line from the fields just set, so a change to either needs the
// other. The record and its strings are not persistent: the pointers hold only until ArenaEndStep.
const void* RandomRecord(Random* r, Arena* arena, CollectorKind kind, std::string* line) {
  const std::string name = std::string(kCollectorNames[kind]) + " record";
  switch (kind) {
    case KIND_DIRECTORY:
    case KIND_COMMENT: {
      DirectoryRecord* record =
          static_cast<DirectoryRecord*>(ArenaBytes(arena, name, sizeof(DirectoryRecord), RecordPlacement(r)));
      FillCommentArea(r, record->comment);
      record->timeStamp = RandomStamp(r);
      record->size = RandomNumber(r);
      record->name = RandomText(r, arena, name + " name");
      record->type = RandomTypeCode(r);
      // Both kinds use the same record, but a comment retrieval collects nothing, so the line
      // stays empty while the record is still delivered.
      if (kind == KIND_COMMENT) {
        *line = "";
      } else {
        *line = std::string(TypeName(record->type)) + "\t" + Field(record->name) + "\t" +
                DirectoryStamp(record->timeStamp) + "\t" + Decimal(record->size) + "\t" +
                CommentAreaText(record->comment) + "\r\n";
      }
      return record;
    }
    case KIND_CHECK_OUT: {
      CheckOutRecord* record =
          static_cast<CheckOutRecord*>(ArenaBytes(arena, name, sizeof(CheckOutRecord), RecordPlacement(r)));
      // Bytes that no field covers hold 0xEE and not zero, so reading a field wider than it is
      // gives a wrong value.
      memset(record, 0xEE, sizeof(*record));
      record->entryName = RandomText(r, arena, name + " entry");
      record->libraryName = RandomText(r, arena, name + " library");
      record->userId = RandomText(r, arena, name + " user");
      const char modes[] = {'d', 'r', 's', 'D', 'S', 'R', '\0', '\xFF', 'x', '\t'};
      record->mode = Pick(r, modes);
      const char* word = record->mode == 'd'   ? "Destination"
                         : record->mode == 'r' ? "Register"
                         : record->mode == 's' ? "Source"
                                               : "Unknown";
      *line = Field(record->entryName) + "\t" + Field(record->libraryName) + "\t" + Field(record->userId) + "\t" +
              word + "\r\n";
      return record;
    }
    case KIND_COMPILE: {
      CompileErrorRecord* record =
          static_cast<CompileErrorRecord*>(ArenaBytes(arena, name, sizeof(CompileErrorRecord), RecordPlacement(r)));
      record->level = RandomNumber(r);
      record->messageNumber = RandomText(r, arena, name + " number");
      record->messageText = RandomText(r, arena, name + " text");
      record->column = RandomNumber(r);
      record->line = RandomNumber(r);
      *line = Decimal(record->level) + "\t" + Field(record->messageNumber) + "\t" + Field(record->messageText) + "\t" +
              Decimal(record->column) + "\t" + Decimal(record->line) + "\r\n";
      return record;
    }
    case KIND_LINK: {
      LinkErrorRecord* record =
          static_cast<LinkErrorRecord*>(ArenaBytes(arena, name, sizeof(LinkErrorRecord), RecordPlacement(r)));
      record->messageText = RandomText(r, arena, name + " text");
      *line = Field(record->messageText) + "\r\n";
      return record;
    }
    case KIND_HIERARCHY: {
      HierarchyRecord* record =
          static_cast<HierarchyRecord*>(ArenaBytes(arena, name, sizeof(HierarchyRecord), RecordPlacement(r)));
      record->ancestorName = RandomText(r, arena, name + " ancestor");
      *line = Field(record->ancestorName) + "\r\n";
      return record;
    }
    case KIND_REFERENCE:
    default: {
      ReferenceRecord* record =
          static_cast<ReferenceRecord*>(ArenaBytes(arena, name, sizeof(ReferenceRecord), RecordPlacement(r)));
      record->libraryName = RandomText(r, arena, name + " library");
      record->entryName = RandomText(r, arena, name + " entry");
      record->type = RandomTypeCode(r);
      const int32_t kinds[] = {0, 1, 0, 1, 2, -1, INT_MIN, INT_MAX};
      record->kind = Pick(r, kinds);
      const char* word = record->kind == 0 ? "Simple" : record->kind == 1 ? "Open" : "Unknown";
      *line = Field(record->libraryName) + "\t" + Field(record->entryName) + "\t" + TypeName(record->type) + "\t" +
              word + "\r\n";
      return record;
    }
  }
}

Delivery RandomDelivery(Random* r, Arena* arena, CollectorKind kind) {
  Delivery delivery;
  delivery.kind = kind;
  uint32_t form = Below(r, 100);
  // Of 100 deliveries, 20 are empty, 40 have 1 to 5 records, 30 have 6 to 60 and 10 have 200 to
  // 1499. The size is tested before each record, so the last line may carry the text past 400000
  // bytes.
  uint32_t count = form < 20 ? 0 : form < 60 ? 1 + Below(r, 5) : form < 90 ? 6 + Below(r, 55) : 200 + Below(r, 1300);
  for (uint32_t i = 0; i < count && delivery.text.size() < 400000; ++i) {
    std::string line;
    delivery.records.push_back(RandomRecord(r, arena, kind, &line));
    delivery.text += line;
    // Lines of 5 and 7 bytes give the ends 5 and 12; cutting the text at one of them leaves whole
    // lines.
    delivery.lineEnds.push_back(delivery.text.size());
  }
  return delivery;
}

InformationRecord RandomInformation(Random* r) {
  InformationRecord record;
  FillCommentArea(r, record.comment);
  record.timeStamp = RandomStamp(r);
  record.objectSize = RandomNumber(r);
  record.sourceSize = RandomNumber(r);
  return record;
}

std::string InformationDate(int32_t stamp) {
  struct tm t;
  return LocalTime(stamp, &t) ? Date(t) : "";
}

std::string InformationTime(int32_t stamp) {
  struct tm t;
  if (!LocalTime(stamp, &t)) return "";
  // The hour is not padded while minutes and seconds are, as in 9:05:03.
  return Decimal(t.tm_hour) + ":" + TwoDigits(t.tm_min) + ":" + TwoDigits(t.tm_sec);
}
