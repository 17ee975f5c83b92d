// What a program in the host's process (the tests, the benchmark) may read of
// the text a collecting operation left pending: session.collection is the
// address of the bridge's CollectBuffer, whose layout stays the bridge's own.
#ifndef TARNWICK_COLLECT_VIEW_H
#define TARNWICK_COLLECT_VIEW_H

#include <stdint.h>

#include "collect.h"

struct CollectView {
  uint32_t entryCount;  // records appended
  uint32_t capacity;    // size of the text block
  uint32_t used;        // length of the text
  uint32_t lostLines;   // lines dropped for want of memory
};

// The pending buffer at collection (a session's collection field); all zero
// when nothing is pending.
inline CollectView ViewCollection(uint32_t collection) {
  const CollectBuffer* buffer = reinterpret_cast<const CollectBuffer*>(static_cast<uintptr_t>(collection));
  if (!buffer) return CollectView{0, 0, 0, 0};
  return CollectView{buffer->entryCount, buffer->capacity, buffer->used, buffer->lostLines};
}

#endif
