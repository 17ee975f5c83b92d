// The collection buffer: text that ORCA's callbacks produce, one line per
// record, kept between the collecting operation and ORCA_ReturnTheData.
#ifndef TARNWICK_COLLECT_H
#define TARNWICK_COLLECT_H

#include <stdint.h>
#include <windows.h>

#include "session.h"

// Debug builds, and the tests of the internals, check every append against the
// room its line reserved; a release build carries nothing of it.
#ifndef COLLECT_CHECK_RESERVE
#ifdef NDEBUG
#define COLLECT_CHECK_RESERVE 0
#else
#define COLLECT_CHECK_RESERVE 1
#endif
#endif

// Bridge-owned; the host only ever sees its address in BridgeSession.collection.
struct CollectBuffer {
  char* text;            // the collected lines, NUL-terminated
  uint32_t entryCount;   // records appended
  uint32_t capacity;     // size of the text block
  uint32_t used;         // length of the text
  HGLOBAL bufferMemory;  // the block holding this record
  HGLOBAL textMemory;    // the text block
  uint32_t lostLines;    // lines dropped because a larger block could not be had
  uint32_t mark;         // the record's own address mixed with a constant; 0 once released
#if COLLECT_CHECK_RESERVE
  uint32_t reservedEnd;  // used + the last reserve: the NUL must stay before it
  uint32_t overruns;     // appends that went past reservedEnd
#endif
};
static_assert(sizeof(CollectBuffer) == (COLLECT_CHECK_RESERVE ? 40 : 32), "CollectBuffer");

// The reserve rule, which every collector follows: before it writes a line it
// reserves the line's bound, the lengths of the record's texts and the longest
// form of every other field (LongestText, ConstantLength, the _MAX bounds),
// plus the separators, CR LF and the NUL below, and nothing more. A block
// grows when a line's reserve does not fit in the room left, so the reserves
// decide at which line a listing's block grows. Checked builds count every
// append that passes its line's reserve (COLLECT_CHECK_RESERVE).
enum {
  SEPARATOR_BYTES = 1,  // a TAB between two fields
  LINE_END_BYTES = 2,   // CR LF
  NUL_BYTES = 1,        // the terminator written behind every piece
};

// Lengths measured at compile time, so a bound follows the table it covers.
constexpr size_t ConstantLength(const char* text) {
  size_t length = 0;
  while (text[length]) ++length;
  return length;
}
template <size_t N>
constexpr size_t LongestText(const char* const (&texts)[N]) {
  size_t longest = 0;
  for (const char* text : texts) {
    if (ConstantLength(text) > longest) longest = ConstantLength(text);
  }
  return longest;
}

enum { COLLECT_INITIAL_SIZE = 10000, COLLECT_GROWTH = 10000 };

// A fixed block from the global allocator (GlobalAlloc, GlobalLock), filled
// with zeros; its handle in *handle. Null when none can be had.
void* ObtainBlock(SIZE_T size, HGLOBAL* handle);

// The bridge's buffer at address, or null for anything else: 0, a value a
// host never cleared, a copy of a record whose buffer has since been released.
// Nothing at address is read before the address space shows the record's
// bytes mapped and writable; only a record carrying its mark is then shown to
// the global allocator, which must know it as a block of the record's size.
CollectBuffer* CollectBufferOf(const void* address);

// A new buffer, already stored in session->collection; a buffer of the
// bridge's that was still pending is released first, any other value is only
// overwritten. Null when a block cannot be obtained (collection is then 0).
CollectBuffer* CollectBufferCreate(BridgeSession* session);

// The growth step: afterwards capacity - used >= reserve. A line that needs
// more than capacity + COLLECT_GROWTH gets a block of exactly used + reserve;
// otherwise the block grows by half its size and at least COLLECT_GROWTH
// bytes, so a long listing moves its text a few dozen times, not once every
// 10000 bytes. False when no larger block can be obtained; the text is then
// unchanged.
bool CollectBufferReserve(CollectBuffer* buffer, uint32_t reserve);

// Appends a piece (null: nothing) at the end of the text.
void CollectBufferAppend(CollectBuffer* buffer, const char* piece);
void CollectBufferAppendBytes(CollectBuffer* buffer, const char* piece, size_t length);

// Appends a number in plain decimal, "-" when negative.
void CollectBufferAppendDecimal(CollectBuffer* buffer, int32_t value);

// Appends the name of an entry type code.
void CollectBufferAppendTypeName(CollectBuffer* buffer, EntryType code);

// A piece produced in place at the end of the text (text + used) is counted
// with this: end is the address of the NUL behind it.
void CollectBufferWritten(CollectBuffer* buffer, const char* end);

// Releases the text block, then the record's block, and sets collection to 0;
// a collection that is not the bridge's buffer is only set to 0.
void CollectBufferRelease(BridgeSession* session);

// For a collector: the buffer given as user data, with room for a line of at
// most reserve bytes (NUL included) and the record counted; null when the line
// cannot be written (no buffer, or no memory: the line and all after it are
// dropped, so the text stays a prefix of what ORCA delivered).
CollectBuffer* CollectLineBegin(void* userData, uint32_t reserve);

// The collecting pattern. CollectStart applies the guard and creates the
// buffer (null: refused or failed, already reported); CollectFinish stores
// ORCA's result, releases an empty buffer and returns the text's length.
CollectBuffer* CollectStart(BridgeSession* session);
int32_t CollectFinish(BridgeSession* session, CollectBuffer* buffer, int32_t orcaResult);

// Runs one collecting operation: call(buffer) makes the ORCA call with the
// collector and the buffer and returns ORCA's result.
template <typename OrcaCall>
int32_t Collect(BridgeSession* session, OrcaCall call) {
  CollectBuffer* buffer = CollectStart(session);
  if (!buffer) return 0;
  return CollectFinish(session, buffer, call(buffer));
}

#endif
