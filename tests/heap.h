// The process heap, where the global allocator's blocks live: what the tests
// and the fuzzer count to see that the bridge gives back what it takes.
#ifndef TESTS_HEAP_H
#define TESTS_HEAP_H

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

// Whether a heap block is the debug record of a critical section: the C
// runtime and the system set up some of their locks on first use, on the
// process heap, and keep them.
inline bool HeapLockRecord(const PROCESS_HEAP_ENTRY& entry) {
  if (entry.cbData != sizeof(RTL_CRITICAL_SECTION_DEBUG)) return false;
  const RTL_CRITICAL_SECTION_DEBUG* debug = static_cast<const RTL_CRITICAL_SECTION_DEBUG*>(entry.lpData);
  const RTL_CRITICAL_SECTION* lock = debug->CriticalSection;
  MEMORY_BASIC_INFORMATION region;
  if (!lock || VirtualQuery(lock, &region, sizeof(region)) != sizeof(region) || region.State != MEM_COMMIT ||
      (region.Protect & (PAGE_NOACCESS | PAGE_GUARD)) ||
      reinterpret_cast<uintptr_t>(lock) + sizeof(*lock) >
          reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize) {
    return false;
  }
  return lock->DebugInfo == debug;
}

// Bytes in use on the process heap; the records of locks set up on first use
// are not counted.
inline size_t HeapBytesInUse() {
  size_t total = 0;
  PROCESS_HEAP_ENTRY entry = {};
  HANDLE heap = GetProcessHeap();
  HeapLock(heap);
  while (HeapWalk(heap, &entry)) {
    if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) && !HeapLockRecord(entry)) total += entry.cbData;
  }
  HeapUnlock(heap);
  return total;
}

#endif
