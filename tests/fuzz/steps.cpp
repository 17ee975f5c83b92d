// One sequence: session records made as hosts make them, then random steps,
// each an ORCA_ operation, a collector called directly with a live buffer, or
// something a host does to its records (copying one, leaving a foreign value
// in collection); after every step the checks; at the end every pending text
// fetched, every session closed, and no block of the bridge left.
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <algorithm>

#include "collect.h"
#include "common/exports.h"
#include "fuzz.h"

Figures g_figures;
Modules g_modules;

namespace {

#define NO_SESSION_TEXT "A session has not yet been established."
#define OPEN_FAILED_TEXT "OpenSession failed."
// 51 characters, the longest of these messages; with its NUL it makes the 52 of kLongestMessage. A
// longer message added here needs that constant raised, and the smallest string size in NewSlot
// with it.
#define TOO_SHORT_TEXT "The buffer is too short to contain all of the data."
#define NOTHING_PENDING_TEXT "No collected data is waiting to be returned."
#define NO_MEMORY_TEXT "Not enough memory to collect the data."
#define INCOMPLETE_TEXT "Out of memory: the collected data is incomplete."
#define NO_TYPE_MEMORY_TEXT "Not enough memory for the list of entry types."
#define NEGATIVE_COUNT_TEXT "The number of entries must not be negative."
#define NO_TYPE_LIST_TEXT "The list of entry types is missing."
#define NO_INFORMATION_TEXT "The entry information record is missing."

// The longest of the bridge's messages with its NUL: what it writes into an
// errorText whose size is 0 or negative.
const size_t kLongestMessage = 52;

// Records and argument lists carry pointers as 32-bit values, so this and At are exact inverses
// only in a 32-bit process.
uint32_t Addr(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
template <typename T>
T* At(uint32_t address) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(address));
}

// ---- calling the DLLs ----------------------------------------------------------------

void* Export(HMODULE module, const char* name) {
  void* fn = ExportOf<void*>(module, name);
  if (!fn) Fail("%s is not exported", name);
  return fn;
}

// Calls a stdcall export whose every argument is 32 bits wide.
uint32_t Invoke(HMODULE module, const char* name, const std::vector<uint32_t>& a) {
  typedef uint32_t U;
  void* fn = Export(module, name);
  if (!fn) return 0;
  // The cast must name exactly as many parameters as the export takes: a stdcall function removes
  // its own arguments, so a wrong number would leave the stack pointer off after the return.
  switch (a.size()) {
    case 1: return reinterpret_cast<U(__stdcall*)(U)>(fn)(a[0]);
    case 2: return reinterpret_cast<U(__stdcall*)(U, U)>(fn)(a[0], a[1]);
    case 3: return reinterpret_cast<U(__stdcall*)(U, U, U)>(fn)(a[0], a[1], a[2]);
    case 4: return reinterpret_cast<U(__stdcall*)(U, U, U, U)>(fn)(a[0], a[1], a[2], a[3]);
    case 5: return reinterpret_cast<U(__stdcall*)(U, U, U, U, U)>(fn)(a[0], a[1], a[2], a[3], a[4]);
    case 6: return reinterpret_cast<U(__stdcall*)(U, U, U, U, U, U)>(fn)(a[0], a[1], a[2], a[3], a[4], a[5]);
    case 7: return reinterpret_cast<U(__stdcall*)(U, U, U, U, U, U, U)>(fn)(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    case 8:
      return reinterpret_cast<U(__stdcall*)(U, U, U, U, U, U, U, U)>(fn)(a[0], a[1], a[2], a[3], a[4], a[5], a[6],
                                                                         a[7]);
    default: Fail("no call with %zu arguments", a.size()); return 0;
  }
}

uint32_t Bridge(const char* name, const std::vector<uint32_t>& args) {
  ++g_figures.operations;
  return Invoke(g_modules.bridge, name, args);
}

// The stand-in's control exports.
void StandinReset() { reinterpret_cast<StandinResetFn>(Export(g_modules.orca, "Standin_Reset"))(); }
void StandinResult(int ordinal, int32_t result) {
  reinterpret_cast<StandinSetResultFn>(Export(g_modules.orca, "Standin_SetResult"))(ordinal, result);
}
void StandinRecord(int ordinal, const void* record) {
  reinterpret_cast<StandinAddRecordFn>(Export(g_modules.orca, "Standin_AddRecord"))(ordinal, record);
}
void StandinText(int ordinal, const char* text) {
  reinterpret_cast<StandinSetTextFn>(Export(g_modules.orca, "Standin_SetText"))(ordinal, text);
}
void StandinInformation(const void* record) {
  reinterpret_cast<StandinSetInformationFn>(Export(g_modules.orca, "Standin_SetInformation"))(record);
}
void StandinHookOn(int ordinal, StandinHook hook, void* context) {
  reinterpret_cast<StandinSetHookFn>(Export(g_modules.orca, "Standin_SetHook"))(ordinal, hook, context);
}
int32_t StandinCalls() { return reinterpret_cast<StandinCallCountFn>(Export(g_modules.orca, "Standin_CallCount"))(0); }
StandinCall StandinCallOf(int ordinal) {
  StandinCall call = {};
  // The export's return value is stored after it has filled call, so argCount ends up as that
  // value whatever was written there before.
  call.argCount = reinterpret_cast<StandinGetCallFn>(Export(g_modules.orca, "Standin_GetCall"))(ordinal, 0, &call);
  return call;
}

// References to the stand-in that the bridge took for the fuzzer's records and
// has not given back. A stale copy closes a session a second time and gives
// back a reference it never took; the fuzzer takes one of its own for it, so
// the stand-in stays loaded whatever the records do.
int32_t g_references = 0;

// ---- the records -------------------------------------------------------------------------

struct Slot {
  HostSession* record;
  char* errorText;  // the host's string; null: set to null
  // The string's real size with its NUL, 0 when there is none. The size the bridge is told is
  // record->errorTextSize, which may be smaller, 0 or negative.
  size_t errorBytes;
};

struct Sequence {
  Random r;
  Arena arena;
  std::vector<Slot> slots;
  std::map<uint32_t, std::string> live;  // the bridge's pending texts by address, as ORCA delivered them
  // Blocks of a buffer's size that the host's process took, perhaps where a
  // released buffer lay, with the bytes they held: never to be written or freed.
  std::vector<std::pair<HGLOBAL, std::vector<unsigned char>>> taken;
};

// The string needs its own copy: the pointer inside the copied record still leads to the live
// bytes, which the call may change.
struct Before {
  HostSession record;
  std::vector<unsigned char> errorText;
};

Before Capture(const Slot& slot) {
  Before before;
  before.record = *slot.record;
  // All errorBytes are kept, not just those up to the NUL, so a write behind the end of a message
  // shows up later too.
  if (slot.errorText) before.errorText.assign(slot.errorText, slot.errorText + slot.errorBytes);
  return before;
}

std::string Visible(const char* text, size_t n) {
  std::string out;
  // The limit is tested before each byte, and one byte adds at most four characters, so the result
  // can reach 123. A byte of 0x0A becomes \x0A.
  for (size_t i = 0; i < n && out.size() < 120; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      snprintf(hex, sizeof(hex), "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// Works by address, so slot must be a reference to an element of s.slots; a copy of a Slot would
// give a meaningless number.
int SlotIndex(const Sequence& s, const Slot& slot) { return static_cast<int>(&slot - &s.slots[0]); }

void BeginStep(Sequence& s, const char* operation, const Slot* slot) {
  ++g_where.step;
  ++g_figures.steps;
  if (slot) {
    snprintf(g_where.operation, sizeof(g_where.operation), "%s on record %d", operation, SlotIndex(s, *slot));
  } else {
    snprintf(g_where.operation, sizeof(g_where.operation), "%s", operation);
  }
  ArmAllocations(0, 0);
  StandinReset();
}

// Everything any step must leave true.
void CheckEveryPromise(Sequence& s) {
  ArenaCheck(&s.arena);
  ForeignCheck();
  for (const std::string& fault : g_allocations.faults) Fail("%s", fault.c_str());
  // Emptied so that a later check does not report the same faults again.
  g_allocations.faults.clear();

  // Collects the blocks that the pending texts account for, two for each: one for the buffer
  // itself and one for its text. Further down this set must equal the blocks the bridge still
  // holds.
  std::set<uintptr_t> blocks;
  for (const std::pair<const uint32_t, std::string>& pending : s.live) {
    CollectBuffer* buffer = CollectBufferOf(At<void>(pending.first));
    if (!buffer) {
      Fail("the pending text at 0x%08X is no longer the bridge's buffer", pending.first);
      continue;
    }
    blocks.insert(reinterpret_cast<uintptr_t>(buffer->bufferMemory));
    blocks.insert(reinterpret_cast<uintptr_t>(buffer->textMemory));
    if (buffer->used == 0) Fail("the pending text at 0x%08X is empty", pending.first);
    // used must stay below capacity to leave a place for the NUL: with a capacity of 256, 255
    // bytes are the most. The block may be larger than capacity but not smaller. On failure the
    // rest is skipped, as text[used] could lie outside the block.
    if (buffer->used >= buffer->capacity || GlobalSize(buffer->textMemory) < buffer->capacity) {
      Fail("the pending text at 0x%08X holds %u bytes in a block of %u", pending.first, buffer->used, buffer->capacity);
      continue;
    }
    if (buffer->text[buffer->used] != '\0') Fail("the pending text at 0x%08X is not NUL-terminated", pending.first);
    if (strlen(buffer->text) != buffer->used) {
      Fail("the pending text at 0x%08X holds a NUL at %zu of %u", pending.first, strlen(buffer->text), buffer->used);
    }
    const std::string& expected = pending.second;
    if (expected.size() != buffer->used || memcmp(expected.data(), buffer->text, buffer->used) != 0) {
      // Ends at the first byte that differs, or at the shorter length where one text is the start
      // of the other.
      size_t i = 0;
      while (i < expected.size() && i < buffer->used && expected[i] == buffer->text[i]) ++i;
      Fail("the pending text at 0x%08X (%u bytes) differs from what ORCA delivered (%zu bytes) from byte %zu: \"%s\"",
           pending.first, buffer->used, expected.size(), i, Visible(buffer->text + i, buffer->used - i).c_str());
    }
  }
  // A difference is reported from both sides: a block no text uses was not released, and a text
  // whose block is missing from the live ones points at memory the bridge has given up.
  if (blocks != g_allocations.live) {
    for (uintptr_t block : g_allocations.live) {
      if (!blocks.count(block))
        Fail("the bridge holds block %p, which no pending text uses", reinterpret_cast<void*>(block));
    }
    for (uintptr_t block : blocks) {
      if (!g_allocations.live.count(block))
        Fail("a pending text uses %p, not a block of the bridge's", reinterpret_cast<void*>(block));
    }
  }
  for (const std::pair<HGLOBAL, std::vector<unsigned char>>& block : s.taken) {
    // The host owns these blocks now. A write through an old buffer address would change the bytes
    // noted when the block was taken.
    if (memcmp(block.first, block.second.data(), block.second.size()) != 0) {
      Fail("the host's block %p, once a buffer's, was written", block.first);
    }
  }
  for (const Slot& slot : s.slots) {
    uint32_t value = slot.record->collection;
    // A value must be recognised as a buffer exactly while its text is pending. If two records
    // hold the same value and the text is fetched through one, the other's copy must stop passing
    // from then on. A value of 0 is not judged.
    bool bridges = CollectBufferOf(At<void>(value)) != nullptr;
    if (value && bridges != (s.live.count(value) != 0)) {
      Fail("record %d: collection 0x%08X %s the bridge's buffer", SlotIndex(s, slot), value,
           bridges ? "passes for" : "no longer passes for");
    }
  }
}

void EndStep(Sequence& s) {
  CheckEveryPromise(s);
  ArenaEndStep(&s.arena);
}

// The host lets the DLL write the record's fields but errorText and
// errorTextSize, and errorText within its size (the whole longest message
// where the size states none).
void AllowRecord(Sequence& s, const Slot& slot) {
  ArenaAllowWrite(&s.arena, &slot.record->sessionHandle, 4);
  // Twelve bytes cover lastResult, libraryModule and collection at four bytes each, which relies
  // on these fields lying side by side in HostSession.
  ArenaAllowWrite(&s.arena, &slot.record->lastResult, 12);
  if (slot.errorText) {
    int32_t size = slot.record->errorTextSize;
    size_t room = size > 0 ? static_cast<size_t>(size) : kLongestMessage;
    // Limited by the real string too, so the permission never reaches beyond it. With a stated
    // size of -1 and a string of 1024 bytes, 52 bytes may be written.
    ArenaAllowWrite(&s.arena, slot.errorText, std::min(room, slot.errorBytes));
  }
}

// errorText afterwards: the bridge's message cut to errorTextSize (null: as it was).
void CheckMessage(const Slot& slot, const Before& before, const char* message) {
  if (!slot.errorText) return;
  std::vector<unsigned char> expected = before.errorText;
  if (message) {
    size_t room = strlen(message);
    int32_t size = slot.record->errorTextSize;
    // A size of 20 leaves 19 characters and the NUL, a size of 1 only the NUL. For the 51
    // characters of the longest message, 52 takes all of it and 51 cuts it to 50. A size of 0 or
    // less cuts nothing, which is why every string has at least 52 bytes.
    if (size > 0 && static_cast<size_t>(size) <= room) room = static_cast<size_t>(size) - 1;
    memcpy(expected.data(), message, room);
    expected[room] = 0;
  }
  // Compares the whole string, so the bytes behind the message's NUL must still be what they were
  // before the call.
  if (memcmp(expected.data(), slot.errorText, slot.errorBytes) != 0) {
    Fail("errorText holds \"%s\" where %s%s%s was due",
         Visible(slot.errorText, strnlen(slot.errorText, slot.errorBytes)).c_str(), message ? "\"" : "",
         message ? message : "nothing new", message ? "\"" : "");
  }
}

void CheckField(const char* field, uint32_t actual, uint32_t expected) {
  // Handles, addresses and signed results all pass through here as 32 bits, so a mismatch is shown
  // both in hexadecimal and as a signed number.
  if (actual != expected)
    Fail("%s is 0x%08X (%d), not 0x%08X (%d)", field, actual, static_cast<int32_t>(actual), expected,
         static_cast<int32_t>(expected));
}

void CheckRecord(const Slot& slot, const Before& before, uint32_t handle, int32_t lastResult, uint32_t module,
                 uint32_t collection) {
  // The string's address and stated size belong to the host and are compared with the old record.
  // The other four fields are compared with what the caller says is due.
  const HostSession& now = *slot.record;
  CheckField("errorText", Addr(now.errorText), Addr(before.record.errorText));
  CheckField("errorTextSize", static_cast<uint32_t>(now.errorTextSize),
             static_cast<uint32_t>(before.record.errorTextSize));
  CheckField("sessionHandle", now.sessionHandle, handle);
  CheckField("lastResult", static_cast<uint32_t>(now.lastResult), static_cast<uint32_t>(lastResult));
  CheckField("libraryModule", now.libraryModule, module);
  CheckField("collection", now.collection, collection);
}

// Only lastResult changes besides errorText.
void CheckUnchangedBut(const Slot& slot, const Before& before, int32_t lastResult) {
  CheckRecord(slot, before, before.record.sessionHandle, lastResult, before.record.libraryModule,
              before.record.collection);
}

// The no-session guard, when the record has no session: true when it answered.
bool Guarded(const Slot& slot, const Before& before, uint32_t result) {
  // A false answer means the record had a session and nothing has been checked yet, so the caller
  // must then check the call itself.
  if (before.record.sessionHandle) return false;
  CheckField("the result under the guard", result, 0);
  CheckUnchangedBut(slot, before, BRIDGE_FAILED);
  CheckMessage(slot, before, NO_SESSION_TEXT);
  if (StandinCalls() != 0) Fail("ORCA was called under the no-session guard");
  return true;
}

// A refusal of the bridge's own before ORCA is called.
void CheckRefusal(const Slot& slot, const Before& before, uint32_t result, uint32_t expectedResult, const char* message,
                  uint32_t collection) {
  CheckField("the result of the refusal", result, expectedResult);
  // The session and the library reference survive a refusal. The collection due differs: its old
  // value if the bridge refused before giving up the old text, 0 if it refused afterwards.
  CheckRecord(slot, before, before.record.sessionHandle, BRIDGE_FAILED, before.record.libraryModule, collection);
  CheckMessage(slot, before, message);
  if (StandinCalls() != 0) Fail("ORCA was called although the bridge refused (%s)", message);
}

// What ORCA received against what it must receive; skip: an argument the
// bridge makes itself (-1: none).
void CheckOrcaArguments(int ordinal, const std::vector<uint32_t>& expected, int skip = -1) {
  if (StandinCalls() != 1) Fail("ORCA entry %d: %d calls where one was due", ordinal, StandinCalls());
  StandinCall call = StandinCallOf(ordinal);
  // With a different number of arguments the positions no longer correspond, so the comparison
  // stops here.
  if (call.argCount != static_cast<int32_t>(expected.size())) {
    Fail("ORCA entry %d received %d arguments, not %zu", ordinal, call.argCount, expected.size());
    return;
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    if (static_cast<int>(i) != skip && call.args[i] != expected[i]) {
      Fail("ORCA entry %d: argument %zu is 0x%08X, not 0x%08X", ordinal, i, call.args[i], expected[i]);
    }
  }
}

// A string that ORCA (the stand-in) writes within size bytes, when it had a text to write.
void CheckOrcaWrote(const char* name, char* buffer, int32_t size, const std::vector<unsigned char>& before,
                    const std::string* text) {
  if (!buffer) return;
  std::vector<unsigned char> expected = before;
  // Unlike the bridge's own messages, ORCA's text is not written at all for a size of 0 or less. A
  // size of 10 takes 9 characters of a longer text and the NUL. The sizes made in this file never
  // exceed a string that exists, so the copy stays within expected.
  if (text && size > 0) {
    size_t n = std::min(text->size(), static_cast<size_t>(size) - 1);
    memcpy(expected.data(), text->data(), n);
    expected[n] = 0;
  }
  if (memcmp(expected.data(), buffer, expected.size()) != 0) Fail("%s does not hold what ORCA wrote into it", name);
}

// Whether overwriting slot's collection would lose the last hold on a pending text.
bool LastHolder(const Sequence& s, const Slot& slot) {
  uint32_t value = slot.record->collection;
  if (!s.live.count(value)) return false;
  // The count includes slot itself, so 1 means that no other record has the value. With two
  // holders either may be overwritten, since the text can still be fetched through the other.
  int holders = 0;
  for (const Slot& other : s.slots) holders += other.record->collection == value;
  return holders == 1;
}

std::string ScriptedText(Random* r) {
  // Four texts in five have up to 79 characters, the others up to 1999, so both short texts and
  // texts longer than most buffers occur.
  uint32_t n = Percent(r, 80) ? Below(r, 80) : Below(r, 2000);
  std::string text(n, 'e');
  // Stays within 0x20 to 0x7E (32 + 94 = 126). No NUL can occur, so the text keeps its full length
  // when passed on as a C string.
  for (char& c : text) c = static_cast<char>(' ' + Below(r, 95));
  return text;
}

// A string the stand-in writes into (a comment or export buffer) and the size the host states for it.
struct OrcaBuffer {
  char* data = nullptr;
  // The real size with the NUL, 0 when data is null; size below is what the bridge and ORCA are
  // told.
  size_t bytes = 0;
  int32_t size = 0;
  std::vector<unsigned char> before;
  bool hasText = false;
  std::string text;
};

OrcaBuffer RandomOrcaBuffer(Sequence& s, const char* name, size_t typical) {
  OrcaBuffer buffer;
  buffer.data = RandomSpace(&s.r, &s.arena, name, typical);
  buffer.bytes = buffer.data ? strlen(buffer.data) + 1 : 0;
  const int32_t odd[] = {0, -1, INT_MIN, 1};
  // About 70 in 100 sizes are the true one and 15 come from the odd values. The other 15 lie
  // between 0 and the true size. None is larger than the buffer, since a stated size beyond it
  // would permit ORCA to overrun it.
  buffer.size = Percent(&s.r, 70)   ? static_cast<int32_t>(buffer.bytes)
                : Percent(&s.r, 50) ? Pick(&s.r, odd)
                                    : static_cast<int32_t>(Below(&s.r, static_cast<uint32_t>(buffer.bytes + 1)));
  // Without a buffer the real size is 0, so half of these cases state 256 instead: a null pointer
  // together with a size that promises room.
  if (!buffer.data && Percent(&s.r, 50)) buffer.size = 256;
  return buffer;
}

void ScriptOrcaBuffer(Sequence& s, OrcaBuffer* buffer, int ordinal) {
  buffer->hasText = Percent(&s.r, 80);
  buffer->text = ScriptedText(&s.r);
  StandinText(ordinal, buffer->hasText ? buffer->text.c_str() : nullptr);
  // No permission is given for a size of 0 or less, so any write into the buffer then counts as a
  // fault.
  if (buffer->data && buffer->size > 0) {
    ArenaAllowWrite(&s.arena, buffer->data, std::min(static_cast<size_t>(buffer->size), buffer->bytes));
  }
}

void SnapshotOrcaBuffer(OrcaBuffer* buffer) {
  // Must run before the bridge is called; CheckOrcaWrote builds the bytes it expects on top of
  // this copy.
  if (buffer->data) buffer->before.assign(buffer->data, buffer->data + buffer->bytes);
}

void CheckOrcaBuffer(const char* name, const OrcaBuffer& buffer, bool called) {
  // When ORCA was not called, the text set for it is ignored and the buffer must be unchanged.
  CheckOrcaWrote(name, buffer.data, buffer.size, buffer.before, called && buffer.hasText ? &buffer.text : nullptr);
}

void TraceStep(const Sequence& s, const Slot* slot, uint32_t result) {
  if (!g_where.verbose) return;
  Trace("%4u %-52s -> %d", g_where.step, g_where.operation, static_cast<int32_t>(result));
  if (slot) {
    const HostSession& record = *slot->record;
    Trace("  lastResult %d  collection 0x%08X  session 0x%08X", record.lastResult, record.collection,
          record.sessionHandle);
    if (slot->errorText && record.lastResult == BRIDGE_FAILED) {
      Trace("  \"%s\"", Visible(slot->errorText, strnlen(slot->errorText, slot->errorBytes)).c_str());
    }
  }
  Trace("  (%zu pending)\n", s.live.size());
}

// ---- session operations --------------------------------------------------------------------

void StepOpen(Sequence& s, Slot& slot, bool mustSucceed) {
  BeginStep(s, "ORCA_SessionOpen", &slot);
  uint32_t handle = STANDIN_DEFAULT_SESSION;
  // Drain passes mustSucceed because it needs a session to fetch a text. In other steps a handle
  // of 0 plays ORCA's failure to open one.
  if (!mustSucceed && Percent(&s.r, 15))
    handle = 0;
  else if (Percent(&s.r, 20))
    handle = 1 + Below(&s.r, 0xFFFFFFF0u);
  StandinResult(ORD_SESSION_OPEN, static_cast<int32_t>(handle));
  AllowRecord(s, slot);
  Before before = Capture(slot);
  ArenaSnapshot(&s.arena);
  uint32_t result = Bridge("ORCA_SessionOpen", {Addr(slot.record)});
  // Counted for a failed open too, since libraryModule is expected to be set either way. A record
  // that is already open may be opened again and then adds another reference.
  ++g_references;
  CheckField("the session handle returned", result, handle);
  // The old collection must survive opening, whether it is a pending text or a leftover value.
  // Drain relies on this when it reopens a session to fetch a text.
  CheckRecord(slot, before, handle, handle ? 0 : BRIDGE_FAILED, Addr(g_modules.orca), before.record.collection);
  CheckMessage(slot, before, handle ? nullptr : OPEN_FAILED_TEXT);
  CheckOrcaArguments(ORD_SESSION_OPEN, {});
  TraceStep(s, &slot, result);
  EndStep(s);
}

void StepClose(Sequence& s, Slot& slot) {
  BeginStep(s, "ORCA_SessionClose", &slot);
  AllowRecord(s, slot);
  Before before = Capture(slot);
  ArenaSnapshot(&s.arena);
  uint32_t result = Bridge("ORCA_SessionClose", {Addr(slot.record)});
  if (!Guarded(slot, before, result)) {
    bool releases = before.record.libraryModule == Addr(g_modules.orca);
    if (releases) --g_references;
    if ((result != 0) != releases)
      Fail("ORCA_SessionClose answered %u for library reference 0x%08X", result, before.record.libraryModule);
    // Closing clears the session and the library but leaves collection alone, so a text may stay
    // pending in a closed record.
    CheckRecord(slot, before, 0, 0, 0, before.record.collection);
    CheckMessage(slot, before, nullptr);
    CheckOrcaArguments(ORD_SESSION_CLOSE, {before.record.sessionHandle});
  }
  // Starting from 0: opening record A makes 1, copying it into B adds nothing, closing A makes 0
  // and closing B makes -1. The load brings the count back to 0 to match.
  while (g_references < 0) {
    LoadLibraryA("pborc70.dll");
    ++g_references;
  }
  TraceStep(s, &slot, result);
  EndStep(s);
}

void StepGetError(Sequence& s, Slot& slot) {
  BeginStep(s, "ORCA_SessionGetError", &slot);
  int32_t scripted = RandomResult(&s.r);
  bool hasText = Percent(&s.r, 80);
  std::string text = ScriptedText(&s.r);
  StandinResult(ORD_SESSION_GET_ERROR, scripted);
  StandinText(ORD_SESSION_GET_ERROR, hasText ? text.c_str() : nullptr);
  // This operation does not use AllowRecord, because none of the record's fields may change. Only
  // errorText may be written, and only when the stated size is positive.
  if (slot.errorText && slot.record->errorTextSize > 0) {
    ArenaAllowWrite(&s.arena, slot.errorText,
                    std::min(static_cast<size_t>(slot.record->errorTextSize), slot.errorBytes));
  }
  Before before = Capture(slot);
  ArenaSnapshot(&s.arena);
  uint32_t result = Bridge("ORCA_SessionGetError", {Addr(slot.record)});
  CheckField("ORCA_SessionGetError's result", result, static_cast<uint32_t>(scripted));
  // lastResult must keep its old value; the scripted result is only returned. There is no guard
  // here either: ORCA is called even when the session handle is 0.
  CheckUnchangedBut(slot, before, before.record.lastResult);
  CheckOrcaWrote("errorText", slot.errorText, slot.record->errorTextSize, before.errorText, hasText ? &text : nullptr);
  CheckOrcaArguments(ORD_SESSION_GET_ERROR, {before.record.sessionHandle, Addr(slot.errorText),
                                             static_cast<uint32_t>(slot.record->errorTextSize)});
  TraceStep(s, &slot, result);
  EndStep(s);
}

// ---- plain operations ------------------------------------------------------------------------

// One call of the plain pattern: the guard, ORCA called once with expected
// (the session handle first), its result returned and kept, nothing pending touched.
struct Plain {
  const char* name;
  int ordinal;
  // The pointers and numbers as the host passes them, in the export's order; RunPlain puts the
  // record in front.
  std::vector<uint32_t> args;        // after the session record
  std::vector<uint32_t> expected;    // ORCA's, the session handle filled in
  // Points to a variable of the caller, which must outlive RunPlain; null for operations without
  // such a string.
  OrcaBuffer* buffer = nullptr;      // a string ORCA writes into
  std::vector<const void*> records;  // handed to ORCA's callback (LibraryCommentRetrieve's)
};

void RunPlain(Sequence& s, Slot& slot, Plain& plain) {
  int32_t scripted = RandomResult(&s.r);
  StandinResult(plain.ordinal, scripted);
  for (const void* record : plain.records) StandinRecord(plain.ordinal, record);
  if (plain.buffer) ScriptOrcaBuffer(s, plain.buffer, plain.ordinal);
  AllowRecord(s, slot);
  Before before = Capture(slot);
  if (plain.buffer) SnapshotOrcaBuffer(plain.buffer);
  ArenaSnapshot(&s.arena);
  std::vector<uint32_t> args = {Addr(slot.record)};
  args.insert(args.end(), plain.args.begin(), plain.args.end());
  uint32_t result = Bridge(plain.name, args);
  // Guarded has already done the checking when the record had no session, so only a call that
  // reached ORCA is checked below.
  bool called = !Guarded(slot, before, result);
  if (called) {
    CheckField("the result", result, static_cast<uint32_t>(scripted));
    CheckUnchangedBut(slot, before, scripted);
    // Even when ORCA reports an error, the bridge adds no message of its own, so errorText must be
    // as before.
    CheckMessage(slot, before, nullptr);
    // Taken from the copy made before the call, so a handle changed by the bridge cannot hide a
    // wrong argument.
    plain.expected[0] = before.record.sessionHandle;
    CheckOrcaArguments(plain.ordinal, plain.expected);
  }
  // Checked under the guard as well, where the buffer must not have been touched.
  if (plain.buffer) CheckOrcaBuffer("the buffer ORCA fills", *plain.buffer, called);
  TraceStep(s, &slot, result);
}

const char* Text(Sequence& s, const char* name) { return RandomText(&s.r, &s.arena, name); }
const char* Type(Sequence& s) { return RandomTypeName(&s.r, &s.arena, "type name"); }
uint32_t A(const void* p) { return Addr(p); }
uint32_t Code(const char* typeName) { return static_cast<uint32_t>(TypeCodeOf(typeName)); }

// An array of n texts, against a page without access or between guards; null sometimes.
const char** TextArray(Sequence& s, const char* name, int32_t n, bool typeNames) {
  if (Percent(&s.r, 8)) return nullptr;
  // A negative n makes an empty array rather than a huge one. An empty array and a null pointer
  // are different cases, and both occur.
  size_t count = n > 0 ? static_cast<size_t>(n) : 0;
  const char** array = static_cast<const char**>(
      ArenaBytes(&s.arena, name, count * sizeof(char*), Percent(&s.r, 50) ? PLACE_PAGE_END : PLACE_GUARDED));
  for (size_t i = 0; i < count; ++i) array[i] = typeNames ? Type(s) : Text(s, name);
  return array;
}

void StepPlain(Sequence& s, Slot& slot) {
  // The position in this list is the case number below, so the two must keep the same order: 6 is
  // the copy and 7 the move, which share one case, and the last name falls to default.
  const char* names[] = {"ORCA_SessionSetLibraryList", "ORCA_SessionSetCurrentAppl", "ORCA_LibraryCommentRetrieve",
                         "ORCA_LibraryCreate",         "ORCA_LibraryDelete",         "ORCA_LibraryCommentModify",
                         "ORCA_LibraryEntryCopy",      "ORCA_LibraryEntryMove",      "ORCA_LibraryEntryDelete",
                         "ORCA_LibraryEntryExport",    "ORCA_CheckOutEntry",         "ORCA_CheckInEntry",
                         "ORCA_DynamicLibraryCreate"};
  uint32_t which = Below(&s.r, sizeof(names) / sizeof(names[0]));
  BeginStep(s, names[which], &slot);
  Plain plain;
  plain.name = names[which];
  // Declared outside the switch because plain.buffer points to it and RunPlain uses it after the
  // case has ended.
  OrcaBuffer buffer;
  switch (which) {
    case 0: {
      int32_t n = static_cast<int32_t>(Below(&s.r, 5));
      const char** list = TextArray(s, "library list", n, false);
      // In 15 of 100 calls the count need not match the array; the bridge is to hand it on
      // unchanged.
      int32_t count = Percent(&s.r, 85) ? n : RandomNumber(&s.r);
      plain.ordinal = ORD_SESSION_SET_LIBRARY_LIST;
      plain.args = {A(list), static_cast<uint32_t>(count)};
      plain.expected = {0, A(list), static_cast<uint32_t>(count)};
      break;
    }
    case 1: {
      const char* library = Text(s, "library");
      const char* application = Text(s, "application");
      // When both names are null or empty, ORCA must receive two null pointers. If only one is
      // empty, both go through as they are: a library of "" with a real application name arrives
      // as the pointer to "".
      bool none = (!library || !*library) && (!application || !*application);
      plain.ordinal = ORD_SESSION_SET_CURRENT_APPL;
      plain.args = {A(library), A(application)};
      plain.expected = {0, none ? 0 : A(library), none ? 0 : A(application)};
      break;
    }
    case 2: {
      const char* library = Text(s, "library");
      buffer = RandomOrcaBuffer(s, "comment", 255);
      // These records go to the bridge's comment callback, which must collect nothing. ORCA
      // therefore receives 0 as user data, and the pending texts have to stay as they are.
      Delivery delivery = RandomDelivery(&s.r, &s.arena, KIND_COMMENT);
      plain.records = delivery.records;
      plain.ordinal = ORD_LIBRARY_DIRECTORY;
      plain.buffer = &buffer;
      plain.args = {A(library), A(buffer.data), static_cast<uint32_t>(buffer.size)};
      plain.expected = {0,
                        A(library),
                        A(buffer.data),
                        static_cast<uint32_t>(buffer.size),
                        Addr(reinterpret_cast<void*>(GetProcAddress(g_modules.bridge, "LibraryCommentRetrieve"))),
                        0};
      break;
    }
    case 3:
    case 5: {
      const char* library = Text(s, "library");
      const char* comment = Text(s, "comment");
      plain.ordinal = which == 3 ? ORD_LIBRARY_CREATE : ORD_LIBRARY_COMMENT_MODIFY;
      plain.args = {A(library), A(comment)};
      plain.expected = {0, A(library), A(comment)};
      break;
    }
    case 4: {
      const char* library = Text(s, "library");
      plain.ordinal = ORD_LIBRARY_DELETE;
      plain.args = {A(library)};
      plain.expected = {0, A(library)};
      break;
    }
    case 6:
    case 7: {
      const char* source = Text(s, "source library");
      const char* destination = Text(s, "destination library");
      const char* entry = Text(s, "entry");
      const char* type = Type(s);
      plain.ordinal = which == 6 ? ORD_LIBRARY_ENTRY_COPY : ORD_LIBRARY_ENTRY_MOVE;
      plain.args = {A(source), A(destination), A(entry), A(type)};
      // The bridge turns the type name into a number, so ORCA receives a code where the host
      // passed a string.
      plain.expected = {0, A(source), A(destination), A(entry), Code(type)};
      break;
    }
    case 8: {
      const char* library = Text(s, "library");
      const char* entry = Text(s, "entry");
      const char* type = Type(s);
      plain.ordinal = ORD_LIBRARY_ENTRY_DELETE;
      plain.args = {A(library), A(entry), A(type)};
      plain.expected = {0, A(library), A(entry), Code(type)};
      break;
    }
    case 9: {
      const char* library = Text(s, "library");
      const char* entry = Text(s, "entry");
      const char* type = Type(s);
      buffer = RandomOrcaBuffer(s, "export buffer", 4000);
      plain.ordinal = ORD_LIBRARY_ENTRY_EXPORT;
      plain.buffer = &buffer;
      plain.args = {A(library), A(entry), A(type), A(buffer.data), static_cast<uint32_t>(buffer.size)};
      plain.expected = {0, A(library), A(entry), Code(type), A(buffer.data), static_cast<uint32_t>(buffer.size)};
      break;
    }
    case 10:
    case 11: {
      const char* source = Text(s, "source library");
      const char* destination = Text(s, "destination library");
      const char* entry = Text(s, "entry");
      const char* type = Type(s);
      const char* user = Text(s, "user");
      uint32_t flag = static_cast<uint32_t>(RandomNumber(&s.r));
      plain.ordinal = which == 10 ? ORD_CHECK_OUT_ENTRY : ORD_CHECK_IN_ENTRY;
      plain.args = {A(source), A(destination), A(entry), A(type), A(user), flag};
      // ORCA takes the entry first and the type after the user.
      plain.expected = {0, A(entry), A(source), A(destination), A(user), Code(type), flag};
      break;
    }
    default: {
      const char* library = Text(s, "library");
      const char* resource = Text(s, "resource");
      uint32_t options = static_cast<uint32_t>(RandomNumber(&s.r));
      plain.ordinal = ORD_DYNAMIC_LIBRARY_CREATE;
      plain.args = {A(library), A(resource), options};
      plain.expected = {0, A(library), A(resource), options};
      break;
    }
  }
  RunPlain(s, slot, plain);
  EndStep(s);
}

// ORCA_LibraryEntryInformation: the host's record filled only on ORCA's 0,
// each string within its current length.
void StepInformation(Sequence& s, Slot& slot) {
  BeginStep(s, "ORCA_LibraryEntryInformation", &slot);
  const char* library = Text(s, "library");
  const char* entry = Text(s, "entry");
  const char* type = Type(s);
  HostEntryInformation* info = nullptr;
  // In 8 of 100 calls info stays null, which the bridge must refuse without calling ORCA, though
  // only when the record has a session.
  if (Percent(&s.r, 92)) {
    info = static_cast<HostEntryInformation*>(ArenaBytes(&s.arena, "s_entryinformation", sizeof(HostEntryInformation),
                                                         Percent(&s.r, 40) ? PLACE_PAGE_END : PLACE_GUARDED));
    info->objectSize = RandomNumber(&s.r);
    info->sourceSize = RandomNumber(&s.r);
    info->commentText = RandomSpace(&s.r, &s.arena, "commenttext", 255);
    info->dateText = RandomSpace(&s.r, &s.arena, "datetext", 10);
    info->timeText = RandomSpace(&s.r, &s.arena, "timetext", 8);
  }
  bool hasInformation = Percent(&s.r, 85);
  InformationRecord orcaRecord = RandomInformation(&s.r);
  // The expectation becomes a record of zeros: if ORCA then still answers 0, the sizes must be 0
  // and the comment string empty.
  if (!hasInformation) memset(&orcaRecord, 0, sizeof(orcaRecord));
  StandinInformation(hasInformation ? &orcaRecord : nullptr);
  int32_t scripted = RandomResult(&s.r);
  StandinResult(ORD_LIBRARY_ENTRY_INFORMATION, scripted);

  AllowRecord(s, slot);
  HostEntryInformation infoBefore = {};
  std::string texts[3];
  char* strings[3] = {};
  if (info) {
    infoBefore = *info;
    // Eight bytes are the two sizes. The three string pointers behind them are the host's and must
    // not change.
    ArenaAllowWrite(&s.arena, info, 8);
    strings[0] = info->commentText;
    strings[1] = info->dateText;
    strings[2] = info->timeText;
    for (int i = 0; i < 3; ++i) {
      if (strings[i]) {
        // The current length is all the bridge can know of the string's room, so it may write that
        // many characters and the NUL but no more.
        texts[i] = strings[i];
        ArenaAllowWrite(&s.arena, strings[i], texts[i].size() + 1);
      }
    }
  }
  Before before = Capture(slot);
  ArenaSnapshot(&s.arena);
  uint32_t result = Bridge("ORCA_LibraryEntryInformation", {Addr(slot.record), A(library), A(entry), A(type), A(info)});
  bool filled = false;
  if (!Guarded(slot, before, result)) {
    if (!info) {
      CheckRefusal(slot, before, result, BRIDGE_FAILED, NO_INFORMATION_TEXT, before.record.collection);
    } else {
      CheckField("the result", result, static_cast<uint32_t>(scripted));
      CheckUnchangedBut(slot, before, scripted);
      CheckMessage(slot, before, nullptr);
      // Argument 4 is left out of the comparison, because the bridge passes a record of its own
      // there and converts it for the host afterwards.
      CheckOrcaArguments(ORD_LIBRARY_ENTRY_INFORMATION,
                         {before.record.sessionHandle, A(library), A(entry), Code(type), 0}, 4);
      filled = scripted == 0;
    }
  }
  if (info) {
    HostEntryInformation expected = infoBefore;
    // Each string as it was, with its NUL; where filled, the form within the
    // string's length and a NUL behind it.
    std::string due[3];
    // The NUL is made part of the string, so comparing due[i].size() bytes covers the end of the
    // text as well.
    for (int i = 0; i < 3; ++i) due[i] = texts[i] + std::string(1, '\0');
    if (filled) {
      expected.objectSize = orcaRecord.objectSize;
      expected.sourceSize = orcaRecord.sourceSize;
      // The comment may fill all 255 bytes without a NUL, so the search for its end is limited to
      // them.
      const void* end = memchr(orcaRecord.comment, '\0', 255);
      std::string comment(orcaRecord.comment, end ? static_cast<const char*>(end) - orcaRecord.comment : 255);
      std::string forms[3] = {comment, InformationDate(orcaRecord.timeStamp), InformationTime(orcaRecord.timeStamp)};
      for (int i = 0; i < 3; ++i) {
        // A form of 8 characters in a string of 10 writes 8 and a NUL at index 8; index 9 keeps
        // its old character. In a string of 5 the form is cut to 5 characters and the NUL stays at
        // index 5.
        size_t n = std::min(forms[i].size(), texts[i].size());
        due[i].replace(0, n, forms[i], 0, n);
        due[i][n] = '\0';
      }
    }
    // Compares the complete record, so a changed string pointer is found as well as a wrong size.
    if (memcmp(&expected, info, sizeof(expected)) != 0) {
      Fail("s_entryinformation holds sizes %d and %d and strings %p %p %p, not %d and %d and %p %p %p",
           info->objectSize, info->sourceSize, info->commentText, info->dateText, info->timeText, expected.objectSize,
           expected.sourceSize, expected.commentText, expected.dateText, expected.timeText);
    }
    const char* fields[3] = {"commenttext", "datetext", "timetext"};
    for (int i = 0; i < 3; ++i) {
      if (!strings[i]) continue;
      if (memcmp(strings[i], due[i].data(), due[i].size()) != 0) {
        Fail("%s holds \"%s\", not \"%s\"", fields[i], Visible(strings[i], texts[i].size()).c_str(),
             Visible(due[i].c_str(), due[i].size()).c_str());
      }
    }
  }
  TraceStep(s, &slot, result);
  EndStep(s);
}

// ---- collecting operations ----------------------------------------------------------------------

// What the hook sees while ORCA's entry runs.
struct During {
  const HostSession* record;
  int32_t result;
  bool called = false;
  uint32_t collection = 0;    // the record's collection at that moment
  bool bridgeBuffer = false;  // whether it is the bridge's buffer then
  int typeIndex = -1;         // ORCA's argument holding the type codes
  int32_t count = 0;
  std::vector<int32_t> codes;
};

// Runs inside ORCA's entry, between the bridge's preparation and its return. It notes what cannot
// be seen afterwards, and its return value becomes ORCA's result, which lastResult must later
// show.
int32_t __stdcall Observe(int, const uint32_t* args, void* context) {
  During* during = static_cast<During*>(context);
  during->called = true;
  during->collection = during->record->collection;
  during->bridgeBuffer = CollectBufferOf(At<void>(during->collection)) != nullptr;
  if (during->typeIndex >= 0 && args[during->typeIndex] && during->count > 0) {
    const int32_t* codes = At<const int32_t>(args[during->typeIndex]);
    // Copied at once, because the list is a block of the bridge's that has to be released by the
    // end of the step.
    during->codes.assign(codes, codes + during->count);
  }
  return during->result;
}

struct Collecting {
  const char* name;
  int ordinal;
  CollectorKind kind;
  std::vector<uint32_t> args;      // after the session record
  std::vector<uint32_t> expected;  // ORCA's: the session handle, callback and user data are filled in
  // The position of the collector's address in ORCA's arguments; the buffer's address comes right
  // behind it.
  int callbackIndex;
  OrcaBuffer* buffer = nullptr;
  // ORCA_CompileEntryImportList only.
  bool list = false;
  int32_t count = 0;
  bool typeNamesNull = false;
  bool tooLarge = false;     // beyond what 32 bits can size
  bool refuseTypes = false;  // a count that could be sized, but not had: a block is refused before the list
  std::vector<int32_t> codes;
};

void RunCollecting(Sequence& s, Slot& slot, Collecting& op) {
  During during;
  during.record = slot.record;
  during.result = RandomResult(&s.r);
  if (op.list) {
    during.typeIndex = 3;
    // With 0, Observe reads no codes. The count stated in these cases is far larger than any list
    // that exists.
    during.count = op.tooLarge || op.refuseTypes ? 0 : op.count;
  }
  Delivery delivery = RandomDelivery(&s.r, &s.arena, op.kind);
  for (const void* record : delivery.records) StandinRecord(op.ordinal, record);
  StandinHookOn(op.ordinal, Observe, &during);
  if (op.buffer) ScriptOrcaBuffer(s, op.buffer, op.ordinal);
  AllowRecord(s, slot);
  Before before = Capture(slot);
  if (op.buffer) SnapshotOrcaBuffer(op.buffer);
  ArenaSnapshot(&s.arena);
  if (op.refuseTypes) {
    // Refuses one of the first three blocks: the buffer's two or the type list's. A count of
    // 0x08000000 would need 512 MB at four bytes a code, and this keeps such a list from ever
    // being granted.
    ArmAllocations(1 + Below(&s.r, 3), 1);
  } else if (Percent(&s.r, 30)) {
    const uint32_t counts[] = {1, 1, 2, 0};
    // A refusal among the first blocks makes the bridge refuse the operation; one that comes
    // later, while lines arrive, only costs lines. Starting anywhere from the first to the sixth
    // request reaches both.
    ArmAllocations(1 + Below(&s.r, 6), Pick(&s.r, counts));
  }
  std::vector<uint32_t> args = {Addr(slot.record)};
  args.insert(args.end(), op.args.begin(), op.args.end());
  uint32_t result = Bridge(op.name, args);
  bool called = during.called;

  // Nothing to add under the guard: no old text is released and no new one made, so s.live stays
  // as it is.
  if (Guarded(slot, before, result)) {
  } else if (op.list && op.count > 0 && op.typeNamesNull) {
    // This refusal comes before the old text is given up, so collection keeps its value and the
    // text stays pending. With a count of 0 or less, missing type names do not lead here.
    CheckRefusal(slot, before, result, 0, NO_TYPE_LIST_TEXT, before.record.collection);
  } else {
    // A text of the bridge's that was pending here is released.
    if (s.live.erase(before.record.collection)) ++g_figures.displaced;
    const char* refusal = nullptr;
    bool forMemory = false;  // refused because a block was refused
    // The tests follow the order in which the bridge must find the reasons. With a count of -1 and
    // the first block refused, the message due is the one about memory, not the one about the
    // negative count.
    if (AllocationRefused(1) || AllocationRefused(2))
      refusal = NO_MEMORY_TEXT, forMemory = true;
    else if (op.list && op.count < 0)
      refusal = NEGATIVE_COUNT_TEXT;
    else if (op.list && op.tooLarge)
      refusal = NO_TYPE_MEMORY_TEXT;
    else if (op.list && AllocationRefused(3))
      refusal = NO_TYPE_MEMORY_TEXT, forMemory = true;
    if (refusal) {
      CheckRefusal(slot, before, result, 0, refusal, 0);
      if (forMemory) ++g_figures.refused;
    } else if (!called) {
      Fail("ORCA was not called");
    } else {
      // The value seen during the call: the buffer must already be in the record when ORCA starts,
      // and ORCA must receive that same address as user data.
      uint32_t buffer = during.collection;
      if (!buffer || !during.bridgeBuffer)
        Fail("while ORCA ran, collection held 0x%08X, not a buffer of the bridge's", buffer);
      op.expected[0] = before.record.sessionHandle;
      op.expected[op.callbackIndex] =
          Addr(reinterpret_cast<void*>(GetProcAddress(g_modules.bridge, kCollectorNames[op.kind])));
      op.expected[op.callbackIndex + 1] = buffer;
      CheckOrcaArguments(op.ordinal, op.expected, op.list ? 3 : -1);
      if (op.list) {
        // The list's address cannot be foretold, so only its presence is checked here, and its
        // content through the codes that Observe copied.
        if (!StandinCallOf(op.ordinal).args[3]) Fail("ORCA received no list of type codes");
        if (during.codes != op.codes) Fail("ORCA received other type codes than the names convert to");
      }
      std::string text;
      if (static_cast<int32_t>(result) < 0) Fail("a negative length %d", static_cast<int32_t>(result));
      CollectBuffer* pending = result ? CollectBufferOf(At<void>(buffer)) : nullptr;
      if (result && !pending) Fail("%u bytes are due, but collection is not the bridge's buffer", result);
      if (pending) {
        // Reads no further than the block's capacity even if used is wrong or the NUL is missing,
        // so a damaged buffer leads to a report instead of a crash.
        text.assign(pending->text, std::min<size_t>(pending->used, strnlen(pending->text, pending->capacity)));
        if (pending->used != result) Fail("the result %u is not the text's length %u", result, pending->used);
      }
      // lastResult is compared with itself here because the right value depends on whether lines
      // were lost, which is decided below. A result of 0 must leave collection at 0: an empty text
      // is not kept pending.
      CheckRecord(slot, before, before.record.sessionHandle, static_cast<int32_t>(slot.record->lastResult),
                  before.record.libraryModule, result ? buffer : 0);
      bool whole = text == delivery.text;
      if (whole) {
        CheckField("lastResult", static_cast<uint32_t>(slot.record->lastResult), static_cast<uint32_t>(during.result));
        CheckMessage(slot, before, nullptr);
      } else {
        // A shortened text must end where a line ends. With line ends at 12 and 30, a text of 12
        // bytes is accepted and one of 20 is not. An empty text means that every line was lost.
        bool prefix = delivery.text.compare(0, text.size(), text) == 0 &&
                      (text.empty() || std::find(delivery.lineEnds.begin(), delivery.lineEnds.end(), text.size()) !=
                                           delivery.lineEnds.end());
        if (!prefix) {
          Fail("the text (%zu bytes) is not a run of whole lines from the start of what ORCA delivered (%zu bytes)",
               text.size(), delivery.text.size());
        }
        if (!g_allocations.stepFailures) Fail("lines were dropped although every block was granted");
        // Lost lines override ORCA's own result in lastResult, yet the operation still returns the
        // length of the part that was kept, and that part can be fetched.
        CheckField("lastResult", static_cast<uint32_t>(slot.record->lastResult), BRIDGE_FAILED);
        CheckMessage(slot, before, INCOMPLETE_TEXT);
        ++g_figures.incomplete;
      }
      // From now on the model expects the text actually held, shortened or not, so that later
      // steps find any change to it.
      if (result) s.live[buffer] = text;
    }
  }
  if (op.buffer) CheckOrcaBuffer("the comment buffer", *op.buffer, called);
  TraceStep(s, &slot, result);
}

void StepCollecting(Sequence& s, Slot& slot) {
  // The position is the case number below; 4, 6 and 7 share the default case.
  const char* names[] = {"ORCA_LibraryDirectory",       "ORCA_ListCheckOutEntries",    "ORCA_CompileEntryImport",
                         "ORCA_CompileEntryImportList", "ORCA_CompileEntryRegenerate", "ORCA_ExecutableCreate",
                         "ORCA_ObjectQueryHierarchy",   "ORCA_ObjectQueryReference"};
  uint32_t which = Below(&s.r, sizeof(names) / sizeof(names[0]));
  BeginStep(s, names[which], &slot);
  Collecting op;
  op.name = names[which];
  OrcaBuffer buffer;
  switch (which) {
    case 0: {
      const char* library = Text(s, "library");
      buffer = RandomOrcaBuffer(s, "comment", 255);
      op.ordinal = ORD_LIBRARY_DIRECTORY;
      op.kind = KIND_DIRECTORY;
      op.buffer = &buffer;
      op.args = {A(library), A(buffer.data), static_cast<uint32_t>(buffer.size)};
      // The zeros at 0, 4 and 5 are places for the session handle, the callback and the buffer,
      // which RunCollecting fills in.
      op.expected = {0, A(library), A(buffer.data), static_cast<uint32_t>(buffer.size), 0, 0};
      op.callbackIndex = 4;
      break;
    }
    case 1: {
      const char* library = Text(s, "library");
      op.ordinal = ORD_LIST_CHECK_OUT_ENTRIES;
      op.kind = KIND_CHECK_OUT;
      op.args = {A(library)};
      op.expected = {0, A(library), 0, 0};
      op.callbackIndex = 2;
      break;
    }
    case 2: {
      const char* library = Text(s, "library");
      const char* entry = Text(s, "entry");
      const char* type = Type(s);
      const char* comment = Text(s, "comment");
      const char* source = Text(s, "source");
      // Usually the source's true length; otherwise, and whenever the source is null, a random
      // number that the bridge must hand on as it is.
      uint32_t length = Percent(&s.r, 80) && source ? static_cast<uint32_t>(strlen(source))
                                                    : static_cast<uint32_t>(RandomNumber(&s.r));
      op.ordinal = ORD_COMPILE_ENTRY_IMPORT;
      op.kind = KIND_COMPILE;
      op.args = {A(library), A(entry), A(type), A(comment), A(source), length};
      op.expected = {0, A(library), A(entry), Code(type), A(comment), A(source), length, 0, 0};
      op.callbackIndex = 7;
      break;
    }
    case 3: {
      uint32_t form = Below(&s.r, 100);
      const int32_t large[] = {0x3FFFFFFE, 0x40000000, INT_MAX};
      const int32_t sizable[] = {0x08000000, 0x20000000, 0x3FFFFFFD};
      const int32_t negative[] = {-1, INT_MIN, -2};
      // Of 100 counts, 10 are 0, 70 lie between 1 and 8 and 8 are negative. The remaining 12 are
      // divided evenly between those too large to size and those that could be sized.
      int32_t count = form < 10   ? 0
                      : form < 80 ? 1 + static_cast<int32_t>(Below(&s.r, 8))
                      : form < 88 ? Pick(&s.r, negative)
                      : form < 94 ? Pick(&s.r, large)
                                  : Pick(&s.r, sizable);
      op.list = true;
      op.count = count;
      // Four bytes a code set the limit: 0x40000000 codes would wrap to a size of 0. 0x3FFFFFFD
      // gives 0xFFFFFFF4 and still counts as sizable, while 0x3FFFFFFE is already too large.
      op.tooLarge = count >= 0x3FFFFFFE;
      op.refuseTypes = count >= 0x08000000 && !op.tooLarge;
      // Arrays as long as the count says; for a count whose list cannot be had,
      // one element: the bridge must not read on.
      int32_t n = op.tooLarge || op.refuseTypes ? 1 : count;
      const char** libraries = TextArray(s, "libraries", n, false);
      const char** entries = TextArray(s, "entries", n, false);
      const char** types = TextArray(s, "type names", n, true);
      const char** comments = TextArray(s, "comments", n, false);
      const char** sources = TextArray(s, "sources", n, false);
      int32_t* lengths = nullptr;
      if (Percent(&s.r, 90)) {
        lengths =
            static_cast<int32_t*>(ArenaBytes(&s.arena, "lengths", (n > 0 ? n : 0) * sizeof(int32_t), PLACE_GUARDED));
        for (int32_t i = 0; i < n; ++i) lengths[i] = RandomNumber(&s.r);
      }
      op.typeNamesNull = !types;
      // Codes are expected only where the array is really as long as the count says. For a
      // negative count the loop does not run.
      if (types && n == count) {
        for (int32_t i = 0; i < count; ++i) op.codes.push_back(TypeCodeOf(types[i]));
      }
      op.ordinal = ORD_COMPILE_ENTRY_IMPORT_LIST;
      op.kind = KIND_COMPILE;
      op.args = {A(libraries), A(entries), A(types), A(comments), A(sources), A(lengths), static_cast<uint32_t>(count)};
      // Position 3 takes the bridge's list of codes in place of the host's type names, so its 0 is
      // never compared.
      op.expected = {
          0, A(libraries), A(entries), 0, A(comments), A(sources), A(lengths), static_cast<uint32_t>(count), 0, 0};
      op.callbackIndex = 8;
      break;
    }
    case 5: {
      const char* executable = Text(s, "executable");
      const char* icon = Text(s, "icon");
      const char* resource = Text(s, "resource");
      int32_t n = static_cast<int32_t>(Below(&s.r, 4));
      int32_t* flags = nullptr;
      if (Percent(&s.r, 90)) {
        flags = static_cast<int32_t*>(ArenaBytes(&s.arena, "flags", n * sizeof(int32_t), PLACE_PAGE_END));
        for (int32_t i = 0; i < n; ++i) flags[i] = RandomNumber(&s.r);
      }
      // The count may differ from the number of flags, as the bridge only hands both on.
      uint32_t count = Percent(&s.r, 85) ? static_cast<uint32_t>(n) : static_cast<uint32_t>(RandomNumber(&s.r));
      uint32_t options = static_cast<uint32_t>(RandomNumber(&s.r));
      op.ordinal = ORD_EXECUTABLE_CREATE;
      op.kind = KIND_LINK;
      op.args = {A(executable), A(icon), A(resource), A(flags), count, options};
      // ORCA takes the collector and its buffer right after the three names.
      op.expected = {0, A(executable), A(icon), A(resource), 0, 0, A(flags), count, options};
      op.callbackIndex = 4;
      break;
    }
    default: {
      const char* library = Text(s, "library");
      const char* entry = Text(s, "entry");
      const char* type = Type(s);
      const int ordinals[] = {ORD_COMPILE_ENTRY_REGENERATE, ORD_OBJECT_QUERY_HIERARCHY, ORD_OBJECT_QUERY_REFERENCE};
      const CollectorKind kinds[] = {KIND_COMPILE, KIND_HIERARCHY, KIND_REFERENCE};
      // Maps the three operations that share this form to the tables above: 4 gives 0, 6 gives 1
      // and 7 gives 2.
      uint32_t k = which == 4 ? 0 : which - 5;
      op.ordinal = ordinals[k];
      op.kind = kinds[k];
      op.args = {A(library), A(entry), A(type)};
      op.expected = {0, A(library), A(entry), Code(type), 0, 0};
      op.callbackIndex = 4;
      break;
    }
  }
  RunCollecting(s, slot, op);
  EndStep(s);
}

// ---- fetching ----------------------------------------------------------------------------------

// room: the destination's length; -1: chosen at random.
void StepFetch(Sequence& s, Slot& slot, int64_t room) {
  BeginStep(s, "ORCA_ReturnTheData", &slot);
  uint32_t value = slot.record->collection;
  bool pending = s.live.count(value) != 0;
  size_t length = pending ? s.live[value].size() : 0;
  char* destination = nullptr;
  if (room < 0) {
    uint32_t form = Below(&s.r, 100);
    // For a pending text, 45 in 100 destinations fit exactly and 15 are one byte short. 25 have up
    // to 99 bytes to spare, 7 are empty and 8 are null. A pending text is never empty, so one byte
    // short is at least 0.
    if (!pending)
      room = Below(&s.r, 100);
    else if (form < 45)
      room = static_cast<int64_t>(length);
    else if (form < 60)
      room = static_cast<int64_t>(length) - 1;
    else if (form < 85)
      room = static_cast<int64_t>(length + Below(&s.r, 100));
    else if (form < 92)
      room = 0;
    else
      room = -1;  // a null destination
  }
  if (room >= 0) {
    // The destination is filled with spaces, since its string length is what tells the bridge how
    // much it can take.
    destination = ArenaText(&s.arena, "destination", std::string(static_cast<size_t>(room), ' '),
                            Percent(&s.r, 40) ? PLACE_PAGE_END : PLACE_GUARDED);
  }
  // The NUL needs no extra room, as the destination has its own: a text of 40 bytes fits a string
  // of 40 and not one of 39.
  bool fits = pending && destination && length <= static_cast<size_t>(room);
  AllowRecord(s, slot);
  // Permission is given only for a text that fits, so a refused fetch must not write even a part
  // of it.
  if (fits) ArenaAllowWrite(&s.arena, destination, length + 1);
  Before before = Capture(slot);
  ArenaSnapshot(&s.arena);
  uint32_t result = Bridge("ORCA_ReturnTheData", {Addr(slot.record), A(destination)});
  if (!Guarded(slot, before, result)) {
    if (StandinCalls() != 0) Fail("ORCA was called");
    if (!pending) {
      CheckRefusal(slot, before, result, 0, NOTHING_PENDING_TEXT, value);
    } else if (!fits) {
      // The text stays pending and collection unchanged, so the host can try again with a longer
      // string. A null destination gets the same answer.
      CheckRefusal(slot, before, result, 0, TOO_SHORT_TEXT, value);
    } else {
      CheckField("the result", result, 0);
      // Success releases the buffer, so collection must be 0 afterwards.
      CheckRecord(slot, before, before.record.sessionHandle, 0, before.record.libraryModule, 0);
      CheckMessage(slot, before, nullptr);
      const std::string& text = s.live[value];
      if (memcmp(destination, text.c_str(), length + 1) != 0) {
        Fail("the destination holds \"%s\", not the pending text", Visible(destination, length).c_str());
      }
      ++g_figures.fetched;
      g_figures.fetchedBytes += length;
      // Has to come after the comparison, because text refers to this entry. Copies of the address
      // in other records are stale from here on.
      s.live.erase(value);
    }
  }
  TraceStep(s, &slot, result);
  EndStep(s);
}

// ---- collectors called directly ------------------------------------------------------------------

// Called as ORCA calls them, with a buffer of the bridge's that is pending
// (or none): the line is appended, or dropped for want of memory.
void StepCollector(Sequence& s) {
  CollectorKind kind = static_cast<CollectorKind>(Below(&s.r, KIND_COUNT));
  BeginStep(s, kCollectorNames[kind], nullptr);
  uint32_t buffer = 0;
  // In the other cases the collector receives 0 for its buffer and must return without asking for
  // memory.
  if (!s.live.empty() && Percent(&s.r, 85)) {
    std::map<uint32_t, std::string>::iterator it = s.live.begin();
    std::advance(it, Below(&s.r, static_cast<uint32_t>(s.live.size())));
    buffer = it->first;
  }
  std::string line;
  const void* record = RandomRecord(&s.r, &s.arena, kind, &line);
  CollectBuffer* pending = buffer ? CollectBufferOf(At<void>(buffer)) : nullptr;
  // Needed to tell a line newly lost from lines lost before this call.
  uint32_t lostBefore = pending ? pending->lostLines : 0;
  ArenaSnapshot(&s.arena);
  if (Percent(&s.r, 25)) ArmAllocations(1, Percent(&s.r, 50) ? 1 : 0);
  ++g_figures.collectorCalls;
  Invoke(g_modules.bridge, kCollectorNames[kind], {A(record), buffer});
  if (StandinCalls() != 0) Fail("a collector called ORCA");
  // The comment collector appends nothing even when given a buffer, so it goes to the other
  // branch, where no block may be asked for. EndStep then finds any change to the text.
  if (pending && kind != KIND_COMMENT) {
    std::string& expected = s.live[buffer];
    std::string text(pending->text, std::min<size_t>(pending->used, strnlen(pending->text, pending->capacity)));
    if (text == expected + line) {
      // The line was appended, so the model takes it over before EndStep compares the two.
      expected = text;
      if (pending->lostLines != lostBefore) Fail("a line was appended and yet counted as lost");
    } else if (text == expected) {
      // Once a line is lost, later ones may be dropped without a new refusal. That keeps the text
      // a run of whole lines from the start, with no gap in the middle.
      if (!lostBefore && !g_allocations.stepFailures) Fail("the line was dropped although every block was granted");
      if (pending->lostLines == lostBefore) Fail("the line was dropped and not counted as lost");
    } else {
      Fail("the text became \"%s\" (%zu bytes), neither the old text nor the old text and the line",
           Visible(text.c_str(), text.size()).c_str(), text.size());
      // Accepts the wrong text after reporting it, so that EndStep does not report the same
      // difference again.
      expected = text;
    }
  } else if (g_allocations.stepCalls) {
    Fail("%s without a buffer asked for %u blocks", kCollectorNames[kind], g_allocations.stepCalls);
  }
  Trace("%4u %-52s -> buffer 0x%08X\n", g_where.step, g_where.operation, buffer);
  EndStep(s);
}

// ---- what a host does to its records ----------------------------------------------------------------

Slot NewSlot(Sequence& s, int index) {
  Slot slot;
  char name[48];
  snprintf(name, sizeof(name), "record %d", index);
  // The record and its string are used until the sequence ends, so both are requested with a final
  // true, which the blocks made for a single step leave out.
  slot.record = static_cast<HostSession*>(
      ArenaBytes(&s.arena, name, sizeof(HostSession), Percent(&s.r, 30) ? PLACE_PAGE_END : PLACE_GUARDED, true));
  memset(slot.record, 0, sizeof(HostSession));
  // The smallest is 52, so the longest message fits whole even when the record states a size of 0
  // or less.
  const size_t sizes[] = {52, 53, 64, 256, 256, 1024};
  slot.errorBytes = Pick(&s.r, sizes);
  snprintf(name, sizeof(name), "record %d's errortext", index);
  slot.errorText = Percent(&s.r, 5) ? nullptr
                                    : ArenaText(&s.arena, name, std::string(slot.errorBytes - 1, ' '),
                                                Percent(&s.r, 40) ? PLACE_PAGE_END : PLACE_GUARDED, true);
  if (!slot.errorText) slot.errorBytes = 0;
  slot.record->errorText = slot.errorText;
  uint32_t form = Below(&s.r, 100);
  // A record without a string still states a size, as if there were 256 bytes.
  int32_t bytes = static_cast<int32_t>(slot.errorBytes ? slot.errorBytes : 256);
  // 60 in 100 state the true size, 10 state 1, 10 something from 1 to the true size and 10 state
  // 0. The last 10 are divided between -1 and the lowest integer.
  slot.record->errorTextSize = form < 60           ? bytes
                               : form < 70         ? 1
                               : form < 80         ? 1 + static_cast<int32_t>(Below(&s.r, bytes))
                               : form < 90         ? 0
                               : Percent(&s.r, 50) ? -1
                                                   : INT_MIN;
  return slot;
}

// Restores the spaces NewSlot put there, at full length. RandomStep does this in 70 of 100 steps,
// so the rest run over an earlier message.
void RefillErrorText(Slot& slot) {
  if (slot.errorText) {
    memset(slot.errorText, ' ', slot.errorBytes - 1);
    slot.errorText[slot.errorBytes - 1] = '\0';
  }
}

void StepHost(Sequence& s) {
  uint32_t form = Below(&s.r, 100);
  if (form < 20) {
    // Something else in the process takes blocks of a buffer's size; the
    // allocator may hand out a released buffer's, its old bytes still in it.
    BeginStep(s, "the process takes blocks", nullptr);
    uint32_t n = 1 + Below(&s.r, 4);
    for (uint32_t i = 0; i < n; ++i) {
      HGLOBAL block = GlobalAlloc(GMEM_FIXED, sizeof(CollectBuffer));
      const unsigned char* bytes = static_cast<const unsigned char*>(block);
      // The bytes are noted as the allocator left them, since any later change, even to an old
      // buffer's content, must be found.
      s.taken.push_back({block, std::vector<unsigned char>(bytes, bytes + sizeof(CollectBuffer))});
      Trace("%4u the process takes block %p\n", g_where.step, block);
    }
    EndStep(s);
    return;
  }
  Slot& target = s.slots[Below(&s.r, static_cast<uint32_t>(s.slots.size()))];
  // Returns before BeginStep, so nothing is counted as a step. Overwriting the last holder would
  // leave a text that Drain cannot fetch.
  if (LastHolder(s, target)) return;  // the host would lose its text: it does something else
  if (form < 70) {
    // PowerScript copies a structure on assignment: every field, its string into the copy's own.
    Slot& source = s.slots[Below(&s.r, static_cast<uint32_t>(s.slots.size()))];
    if (&source == &target) return;
    BeginStep(s, "copy a record", &target);
    Trace("%4u copy record %d into record %d\n", g_where.step, SlotIndex(s, source), SlotIndex(s, target));
    // The target keeps its own errorText and errorTextSize. Afterwards two records share one
    // session and perhaps one pending text, which is how stale handles and addresses come about.
    target.record->sessionHandle = source.record->sessionHandle;
    target.record->lastResult = source.record->lastResult;
    target.record->libraryModule = source.record->libraryModule;
    target.record->collection = source.record->collection;
  } else {
    uint32_t live = s.live.empty() ? 0 : s.live.begin()->first;
    ForeignValue value = PickForeign(&s.r, live);
    BeginStep(s, "a foreign value in collection", &target);
    Trace("%4u record %d's collection := %s (0x%08X)\n", g_where.step, SlotIndex(s, target), value.name, value.value);
    target.record->collection = value.value;
  }
  // Taken after the host's own changes, so that the check does not mistake them for writes by the
  // bridge.
  ArenaSnapshot(&s.arena);
  EndStep(s);
}

Slot& ChooseSlot(Sequence& s) {
  std::vector<Slot*> open;
  for (Slot& slot : s.slots) {
    if (slot.record->sessionHandle) open.push_back(&slot);
  }
  // Closed records are still chosen now and then, which is what brings the no-session guard into
  // play.
  if (!open.empty() && Percent(&s.r, 85)) return *open[Below(&s.r, static_cast<uint32_t>(open.size()))];
  return s.slots[Below(&s.r, static_cast<uint32_t>(s.slots.size()))];
}

void RandomStep(Sequence& s) {
  Slot& slot = ChooseSlot(s);
  if (Percent(&s.r, 70)) RefillErrorText(slot);
  // In 100 steps about 5 open, 3 close, 4 ask for the error, 16 fetch, 30 collect, 20 are plain
  // operations, 4 ask for information, 8 call a collector and 10 are the host's doing. The last
  // two kinds ignore the chosen slot.
  uint32_t form = Below(&s.r, 100);
  if (form < 5)
    StepOpen(s, slot, false);
  else if (form < 8)
    StepClose(s, slot);
  else if (form < 12)
    StepGetError(s, slot);
  else if (form < 28)
    StepFetch(s, slot, -1);
  else if (form < 58)
    StepCollecting(s, slot);
  else if (form < 78)
    StepPlain(s, slot);
  else if (form < 82)
    StepInformation(s, slot);
  else if (form < 90)
    StepCollector(s);
  else
    StepHost(s);
}

// Every pending text fetched through a record that holds it, reopening a
// closed session for it; every session closed.
void Drain(Sequence& s) {
  // Each round either removes the entry through a successful fetch or records a failure, so the
  // loop ends.
  while (!s.live.empty() && !Failed()) {
    uint32_t value = s.live.begin()->first;
    Slot* holder = nullptr;
    for (Slot& slot : s.slots) {
      if (slot.record->collection == value) holder = &slot;
    }
    if (!holder) {
      Fail("no record holds the pending text at 0x%08X", value);
      return;
    }
    RefillErrorText(*holder);
    // Without a session the guard would refuse the fetch. Opening one leaves collection as it is,
    // so the text can still be reached.
    if (!holder->record->sessionHandle) StepOpen(s, *holder, true);
    // The destination is exactly as long as the text, the smallest that must be accepted.
    StepFetch(s, *holder, static_cast<int64_t>(s.live[value].size()));
  }
  for (Slot& slot : s.slots) {
    // Copies of one record may close the same session more than once; StepClose makes up for the
    // references.
    if (slot.record->sessionHandle && !Failed()) StepClose(s, slot);
  }
  if (!g_allocations.live.empty())
    Fail("%zu blocks of the bridge are left once every text was fetched", g_allocations.live.size());
}

}  // namespace

bool RunSequence(uint64_t seed, uint32_t sequence, uint32_t maxSteps) {
  // Set before anything can fail, so that even a failure during setup is reported with the right
  // seed and sequence.
  g_where.seed = seed;
  g_where.sequence = sequence;
  g_where.step = 0;
  snprintf(g_where.operation, sizeof(g_where.operation), "setting up");
  Sequence s;
  // Starts from the seed and the sequence number alone, so one sequence can be replayed without
  // those before it.
  s.r = RandomFrom(SequenceSeed(seed, sequence));
  const char* zones[] = {"UTC0", "EST5EDT", "CET-1CEST", "JST-9", "NZST-12NZDT", "AST4"};
  std::string zone = std::string("TZ=") + Pick(&s.r, zones);
  _putenv(zone.c_str());
  // Makes the C runtime read the TZ value just set; without it local times could still follow the
  // previous zone.
  _tzset();
  // Measured after the zone is set, so memory the runtime keeps for the environment is not taken
  // for a leak.
  size_t heapBefore = HeapBytesInUse();

  uint32_t count = 2 + Below(&s.r, 3);
  for (uint32_t i = 0; i < count; ++i) s.slots.push_back(NewSlot(s, static_cast<int>(i)));
  Trace("sequence %u: %u records, %s\n", sequence, count, zone.c_str());
  for (Slot& slot : s.slots) {
    uint32_t form = Below(&s.r, 100);
    if (form < 20) {
      // A value the host never cleared, or left by a record it copied long ago.
      slot.record->collection = PickForeign(&s.r, 0).value;
    } else if (form < 35) {
      // Never cleared at all: every field garbage until the session is opened.
      char* errorText = slot.record->errorText;
      int32_t size = slot.record->errorTextSize;
      // The string's address and size are put back below, as the bridge needs them. The session
      // handle is now nonzero garbage that would get past the guard, so the record is opened
      // before any other step can use it.
      memset(slot.record, 0xCD, sizeof(HostSession));
      slot.record->errorText = errorText;
      slot.record->errorTextSize = size;
      StepOpen(s, slot, false);
    }
  }
  // At least one step, and at most maxSteps; a maxSteps of 0 also gives one.
  uint32_t steps = 1 + Below(&s.r, maxSteps);
  for (uint32_t i = 0; i < steps && !Failed(); ++i) RandomStep(s);
  if (!Failed()) Drain(s);
  // Freed before the heap is measured again, as the fuzzer's own blocks would otherwise count as
  // the bridge's.
  for (const std::pair<HGLOBAL, std::vector<unsigned char>>& block : s.taken) GlobalFree(block.first);
  ArenaRelease(&s.arena);
  // A failed sequence may have stopped with texts still pending, so its heap total would say
  // nothing.
  if (!Failed()) {
    size_t heapAfter = HeapBytesInUse();
    if (heapAfter != heapBefore) {
      snprintf(g_where.operation, sizeof(g_where.operation), "the end of the sequence");
      Fail("the process heap holds %ld bytes more than before the sequence", static_cast<long>(heapAfter - heapBefore));
    }
  }
  ++g_figures.sequences;
  return !Failed();
}
