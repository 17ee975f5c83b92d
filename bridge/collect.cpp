// The collection buffer, the collecting pattern and the hand-over.
#include "collect.h"

#include <string.h>

#include "entry_types.h"
#include "exports.h"

void* ObtainBlock(SIZE_T size, HGLOBAL* handle) {
  HGLOBAL memory = GlobalAlloc(GMEM_FIXED, size);
  if (!memory) return 0;
  void* block = GlobalLock(memory);
  if (!block) {
    GlobalFree(memory);
    return 0;
  }
  memset(block, 0, size);
  *handle = memory;
  return block;
}

namespace {

// Any constant would do: only the bridge writes it, mixed with the address.
const uint32_t kMarkConstant = 0x6B776E74;

uint32_t MarkOf(const CollectBuffer* buffer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer)) ^ kMarkConstant;
}

// True when every byte of [address, address + size) lies in committed pages
// that may be read and written. Asks the address space only, so an address
// that is not mapped costs nothing but the question.
bool WritableMemory(uintptr_t address, size_t size) {
  uintptr_t end = address + size;
  if (end < address) return false;
  while (address < end) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(reinterpret_cast<void*>(address), &region, sizeof(region)) != sizeof(region)) return false;
    if (region.State != MEM_COMMIT || (region.Protect & PAGE_GUARD) ||
        !(region.Protect & (PAGE_READWRITE | PAGE_EXECUTE_READWRITE))) {
      return false;
    }
    uintptr_t next = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (next <= address) return false;  // the top of the address space
    address = next;
  }
  return true;
}

// The text block first, the record's own block last. The mark goes first of
// all: a copy of the address kept anywhere does not pass for the buffer,
// even where the allocator still answers for the freed block.
void ReleaseBuffer(CollectBuffer* buffer) {
  buffer->mark = 0;
  GlobalFree(buffer->textMemory);
  GlobalFree(buffer->bufferMemory);
}

}  // namespace

CollectBuffer* CollectBufferOf(const void* address) {
  uintptr_t at = reinterpret_cast<uintptr_t>(address);
  // Fixed blocks are aligned to 8 bytes, and the lowest 64 KB are never mapped.
  if (at < 0x10000 || at % 8 != 0) return 0;
  if (!WritableMemory(at, sizeof(CollectBuffer))) return 0;
  CollectBuffer* buffer = static_cast<CollectBuffer*>(const_cast<void*>(address));
  // A fixed block's handle is its address.
  if (buffer->mark != MarkOf(buffer) || buffer->bufferMemory != address) return 0;
  if (GlobalSize(buffer->bufferMemory) != sizeof(CollectBuffer)) return 0;
  return buffer;
}

CollectBuffer* CollectBufferCreate(BridgeSession* session) {
  // A text the host never fetched is given back rather than leaked.
  CollectBufferRelease(session);

  HGLOBAL recordMemory;
  CollectBuffer* buffer = static_cast<CollectBuffer*>(ObtainBlock(sizeof(CollectBuffer), &recordMemory));
  session->collection = buffer;
  if (!buffer) return 0;
  buffer->bufferMemory = recordMemory;

  HGLOBAL textMemory;
  char* text = static_cast<char*>(ObtainBlock(COLLECT_INITIAL_SIZE, &textMemory));
  if (!text) {
    GlobalFree(recordMemory);
    session->collection = 0;
    return 0;
  }
  buffer->text = text;
  buffer->textMemory = textMemory;
  buffer->entryCount = 0;
  buffer->capacity = COLLECT_INITIAL_SIZE;
  buffer->used = 0;
  buffer->mark = MarkOf(buffer);
  return buffer;
}

namespace {

// Counts a piece now at the end of the text. Checked builds also count, and
// report to a debugger, a piece whose NUL lies outside the room reserved for
// its line: the collector's bound missed a part of its line.
void Advance(CollectBuffer* buffer, size_t length) {
  buffer->used += static_cast<uint32_t>(length);
#if COLLECT_CHECK_RESERVE
  if (buffer->used >= buffer->reservedEnd) {
    ++buffer->overruns;
    OutputDebugStringA("tarnwick: a collected line passed the room its collector reserved\n");
  }
#endif
}

// In checked builds, where the room just reserved ends.
void MarkReserved(CollectBuffer* buffer, uint32_t reserve) {
#if COLLECT_CHECK_RESERVE
  buffer->reservedEnd = buffer->used + reserve;
#else
  (void)buffer;
  (void)reserve;
#endif
}

// The growth step proper: a larger block when the room is short.
bool Grow(CollectBuffer* buffer, uint32_t reserve) {
  if (reserve <= buffer->capacity - buffer->used) return true;
  uint32_t needed = buffer->used + reserve;
  if (needed < buffer->used) return false;  // beyond 32 bits
  // The smallest block that will do: capacity + COLLECT_GROWTH, or exactly
  // the line's need when that is more.
  uint32_t least = buffer->capacity + COLLECT_GROWTH;
  bool exact = least < buffer->capacity || needed > least;
  if (exact) least = needed;
  // Otherwise the block grows by half, at least COLLECT_GROWTH, which keeps the
  // copying proportional to the text: with a fixed step, n bytes of lines
  // would copy about n * n / 20000 bytes.
  uint32_t size = least;
  if (!exact) {
    uint32_t step = buffer->capacity / 2;
    if (step < COLLECT_GROWTH) step = COLLECT_GROWTH;
    if (buffer->capacity + step > least) size = buffer->capacity + step;
  }

  HGLOBAL memory;
  char* text = static_cast<char*>(ObtainBlock(size, &memory));
  // Where a block that large cannot be had, the smallest one may still be.
  if (!text && size > least) text = static_cast<char*>(ObtainBlock(size = least, &memory));
  if (!text) return false;
  memcpy(text, buffer->text, buffer->used + 1);
  GlobalFree(buffer->textMemory);
  buffer->text = text;
  buffer->textMemory = memory;
  buffer->capacity = size;
  return true;
}

}  // namespace

bool CollectBufferReserve(CollectBuffer* buffer, uint32_t reserve) {
  if (!Grow(buffer, reserve)) return false;
  MarkReserved(buffer, reserve);
  return true;
}

void CollectBufferAppendBytes(CollectBuffer* buffer, const char* piece, size_t length) {
  char* end = buffer->text + buffer->used;
  if (length) memcpy(end, piece, length);
  end[length] = '\0';
  Advance(buffer, length);
}

void CollectBufferAppend(CollectBuffer* buffer, const char* piece) {
  if (piece) CollectBufferAppendBytes(buffer, piece, strlen(piece));
}

void CollectBufferAppendDecimal(CollectBuffer* buffer, int32_t value) {
  CollectBufferWritten(buffer, WriteDecimal(buffer->text + buffer->used, value));
}

void CollectBufferAppendTypeName(CollectBuffer* buffer, EntryType code) {
  Advance(buffer, EntryTypeName(code, buffer->text + buffer->used));
}

void CollectBufferWritten(CollectBuffer* buffer, const char* end) {
  Advance(buffer, static_cast<size_t>(end - (buffer->text + buffer->used)));
}

void CollectBufferRelease(BridgeSession* session) {
  CollectBuffer* buffer = CollectBufferOf(session->collection);
  session->collection = 0;
  if (buffer) ReleaseBuffer(buffer);
}

CollectBuffer* CollectLineBegin(void* userData, uint32_t reserve) {
  CollectBuffer* buffer = static_cast<CollectBuffer*>(userData);
  if (!buffer) return 0;
  if (buffer->lostLines || !CollectBufferReserve(buffer, reserve)) {
    ++buffer->lostLines;
    return 0;
  }
  ++buffer->entryCount;
  return buffer;
}

CollectBuffer* CollectStart(BridgeSession* session) {
  if (!SessionGuard(session)) return 0;
  CollectBuffer* buffer = CollectBufferCreate(session);
  if (!buffer) BridgeFail(session, MESSAGE_NO_MEMORY);
  return buffer;
}

int32_t CollectFinish(BridgeSession* session, CollectBuffer* buffer, int32_t orcaResult) {
  session->lastResult = orcaResult;
  // Lines lost to a failed growth: the host gets what was gathered, and is told.
  if (buffer->lostLines) BridgeFail(session, MESSAGE_INCOMPLETE);
  int32_t length = static_cast<int32_t>(buffer->used);
  if (length == 0) {
    ReleaseBuffer(buffer);
    session->collection = 0;
  }
  return length;
}

extern "C" int32_t __stdcall ORCA_ReturnTheData(BridgeSession* session, char* destination) {
  if (!SessionGuard(session)) return 0;
  // Whatever collection holds that is not the bridge's buffer is left alone.
  CollectBuffer* buffer = CollectBufferOf(session->collection);
  if (!buffer) {
    BridgeFail(session, MESSAGE_NOTHING_PENDING);
    return 0;
  }
  // The room is the destination's current length; its allocated size is unknown.
  if (!destination || buffer->used > strlen(destination)) {
    BridgeFail(session, MESSAGE_TOO_SHORT);
    return 0;
  }
  memcpy(destination, buffer->text, buffer->used + 1);
  ReleaseBuffer(buffer);
  session->collection = 0;
  return 0;
}
