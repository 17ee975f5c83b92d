// The bridge's blocks seen through its import table, the host's memory with
// guards around every piece, and the memory behind collection values the
// bridge did not leave.
#include <stdlib.h>
#include <string.h>

#include "collect.h"
#include "common/names.h"
#include "fuzz.h"

// Swaps the bridge's imported GlobalAlloc and GlobalFree for counting versions, keeps the host's
// memory in guarded blocks, and holds memory for collection values the bridge did not make.
// InstallAllocationHook has to run before the bridge is used; ArmAllocations then sets which calls
// of a step are refused. A step fills its arena blocks, takes the snapshot, calls the DLL and
// checks before ArenaEndStep releases the blocks. ForeignSetUp must come before PickForeign and
// ForeignCheck, which share the remembered bytes. The hook's counts and live blocks are shared
// through g_allocations.
Allocations g_allocations;

namespace {

typedef HGLOBAL(WINAPI* GlobalAllocFn)(UINT, SIZE_T);
typedef HGLOBAL(WINAPI* GlobalFreeFn)(HGLOBAL);
GlobalAllocFn g_realAlloc = nullptr;
GlobalFreeFn g_realFree = nullptr;

// Refused calls count too, so failAt speaks of attempts, not of blocks. To the bridge a refusal
// looks like a real one: null, with the last error set.
HGLOBAL WINAPI CountedGlobalAlloc(UINT flags, SIZE_T size) {
  Allocations& a = g_allocations;
  ++a.calls;
  uint32_t index = ++a.stepCalls;
  if (AllocationRefused(index)) {
    ++a.stepFailures;
    ++a.failures;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HGLOBAL block = g_realAlloc(flags, size);
  if (block) a.live.insert(reinterpret_cast<uintptr_t>(block));
  return block;
}

HGLOBAL WINAPI CountedGlobalFree(HGLOBAL block) {
  if (!block) return g_realFree(block);
  // The address leaves the set before the block is freed, so a second free of it ends up here as
  // well.
  if (!g_allocations.live.erase(reinterpret_cast<uintptr_t>(block))) {
    char text[96];
    snprintf(text, sizeof(text), "the bridge freed %p, a block it never took", block);
    g_allocations.faults.push_back(text);
    return block;  // what GlobalFree answers for a failure; the block stays its owner's
  }
  return g_realFree(block);
}

// Points module's import of dll!function at replacement; the original in *original.
bool PatchImport(HMODULE module, const char* dll, const char* function, void* replacement, void** original) {
  unsigned char* base = reinterpret_cast<unsigned char*>(module);
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!directory.VirtualAddress) return false;
  const IMAGE_IMPORT_DESCRIPTOR* import =
      reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
  for (; import->Name; ++import) {
    if (!SameName(reinterpret_cast<const char*>(base + import->Name), dll)) continue;
    // Names and slots run in step: entry i of one names the function whose address is in slot i of
    // the other. Loading overwrites the slots with addresses, so the names are read from the
    // separate list.
    const IMAGE_THUNK_DATA* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(
        base + (import->OriginalFirstThunk ? import->OriginalFirstThunk : import->FirstThunk));
    IMAGE_THUNK_DATA* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const IMAGE_IMPORT_BY_NAME* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
      DWORD old;
      // The slot may lie in read-only memory, so it is opened for this one write and its old
      // protection put back.
      if (!VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &old)) return false;
      *original = reinterpret_cast<void*>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<uintptr_t>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), old, &old);
      return true;
    }
  }
  return false;
}

}  // namespace

// If GlobalFree turns out not to be imported, GlobalAlloc stays replaced although the result is
// false. Call this once per module: a second call would take CountedGlobalAlloc from the slot as
// the real function, and it would then call itself without end.
bool InstallAllocationHook(HMODULE bridge) {
  void* alloc = nullptr;
  void* release = nullptr;
  if (!PatchImport(bridge, "KERNEL32.dll", "GlobalAlloc", reinterpret_cast<void*>(CountedGlobalAlloc), &alloc))
    return false;
  // The slot already leads to CountedGlobalAlloc while g_realAlloc is set only now, so the bridge
  // must not allocate before this line.
  g_realAlloc = reinterpret_cast<GlobalAllocFn>(alloc);
  if (!PatchImport(bridge, "KERNEL32.dll", "GlobalFree", reinterpret_cast<void*>(CountedGlobalFree), &release))
    return false;
  g_realFree = reinterpret_cast<GlobalFreeFn>(release);
  return true;
}

void ArmAllocations(uint32_t failAt, uint32_t failCount) {
  g_allocations.stepCalls = 0;
  g_allocations.stepFailures = 0;
  g_allocations.failAt = failAt;
  g_allocations.failCount = failCount;
}

bool AllocationRefused(uint32_t index) {
  const Allocations& a = g_allocations;
  // With failAt 3 and failCount 2, calls 3 and 4 are refused and call 5 goes through; with
  // failCount 0, call 3 and those after it are refused.
  return a.failAt && index >= a.failAt && (a.failCount == 0 || index < a.failAt + a.failCount);
}

// ---- the host's memory ------------------------------------------------------------

namespace {

const size_t kGuard = 32;
const unsigned char kGuardByte = 0xA5;

}  // namespace

size_t PageSize() {
  static size_t page = 0;
  if (!page) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    page = system.dwPageSize;
  }
  return page;
}

size_t PageEndLimit() { return PageSize() - kGuard; }

// A block larger than PageEndLimit comes from the heap even when a page end was asked for. The
// bytes handed out stay where they are when the list of blocks grows, since a HostBlock only
// points at them.
void* ArenaBytes(Arena* arena, const std::string& name, size_t size, Placement placement, bool persistent) {
  HostBlock block;
  block.name = name;
  block.size = size;
  block.persistent = persistent;
  block.page = -1;
  if (placement == PLACE_PAGE_END && size <= PageEndLimit()) {
    // Page pairs are reused: the first free one is taken, and a new one is made only when all are
    // in use.
    size_t index = 0;
    while (index < arena->pages.size() && arena->pageUsed[index]) ++index;
    if (index == arena->pages.size()) {
      unsigned char* pair =
          static_cast<unsigned char*>(VirtualAlloc(nullptr, 2 * PageSize(), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
      DWORD old;
      if (!pair || !VirtualProtect(pair + PageSize(), PageSize(), PAGE_NOACCESS, &old)) {
        Fail("the fuzzer could not get a page pair");
        return nullptr;
      }
      arena->pages.push_back(pair);
      arena->pageUsed.push_back(false);
    }
    arena->pageUsed[index] = true;
    block.page = static_cast<int>(index);
    block.raw = arena->pages[index];
    block.rawSize = PageSize();
    // The block's last byte is the page's last, so touching the next one faults. A 10-byte block
    // in a 4096-byte page starts at offset 4086.
    block.data = block.raw + PageSize() - size;
  } else {
    block.rawSize = size + 2 * kGuard;
    block.raw = static_cast<unsigned char*>(malloc(block.rawSize));
    block.data = block.raw + kGuard;
  }
  // The data is filled as well, which wipes what an earlier block left in a reused page.
  memset(block.raw, kGuardByte, block.rawSize);
  arena->blocks.push_back(block);
  return block.data;
}

char* ArenaText(Arena* arena, const std::string& name, const std::string& text, Placement placement, bool persistent) {
  char* p = static_cast<char*>(ArenaBytes(arena, name, text.size() + 1, placement, persistent));
  memcpy(p, text.c_str(), text.size() + 1);
  return p;
}

void ArenaAllowWrite(Arena* arena, const void* p, size_t length) {
  if (!p || !length) return;
  const unsigned char* at = static_cast<const unsigned char*>(p);
  for (HostBlock& block : arena->blocks) {
    // Only the start is looked up, so the caller must keep length within the block. Ranges add up
    // and exclude their end: 4 bytes from offset 2 give 2 to 6.
    if (at >= block.data && at < block.data + block.size) {
      size_t from = static_cast<size_t>(at - block.data);
      block.writable.push_back({from, from + length});
      return;
    }
  }
  Fail("the fuzzer marked memory writable that it does not own (%p)", p);
}

void ArenaSnapshot(Arena* arena) {
  // Has to run after the host has filled its blocks and before the DLL is called, or the host's
  // own writes would be reported.
  for (HostBlock& block : arena->blocks) block.before.assign(block.raw, block.raw + block.rawSize);
}

void ArenaCheck(Arena* arena) {
  for (const HostBlock& block : arena->blocks) {
    if (block.before.size() != block.rawSize) continue;  // made after the snapshot
    if (memcmp(block.before.data(), block.raw, block.rawSize) == 0) continue;
    for (size_t i = 0; i < block.rawSize; ++i) {
      if (block.before[i] == block.raw[i]) continue;
      // Offsets count from data, so the guard before it is negative: in a heap block, raw index 31
      // is offset -1. The guard behind starts at size.
      long offset = static_cast<long>(block.raw + i - block.data);
      bool allowed = false;
      for (const std::pair<size_t, size_t>& range : block.writable) {
        if (offset >= 0 && static_cast<size_t>(offset) >= range.first && static_cast<size_t>(offset) < range.second) {
          allowed = true;
        }
      }
      if (!allowed) {
        Fail("%s (%zu bytes): byte %ld written (0x%02X became 0x%02X), outside what the DLL may write",
             block.name.c_str(), block.size, offset, block.before[i], block.raw[i]);
        break;
      }
    }
  }
}

void ArenaEndStep(Arena* arena) {
  std::vector<HostBlock> kept;
  for (HostBlock& block : arena->blocks) {
    if (block.persistent) {
      block.writable.clear();
      // Without bytes to compare, ArenaCheck passes over the block until the next snapshot.
      block.before.clear();
      kept.push_back(block);
    } else if (block.page >= 0) {
      arena->pageUsed[block.page] = false;
    } else {
      free(block.raw);
    }
  }
  arena->blocks.swap(kept);
}

void ArenaRelease(Arena* arena) {
  for (HostBlock& block : arena->blocks) {
    // The raw memory of page blocks belongs to the arena's pages and is released below; only
    // malloc's blocks go to free.
    if (block.page < 0) free(block.raw);
  }
  arena->blocks.clear();
  for (unsigned char* pair : arena->pages) VirtualFree(pair, 0, MEM_RELEASE);
  arena->pages.clear();
  arena->pageUsed.clear();
}

// ---- values of collection the bridge did not leave -----------------------------------

namespace {

// Memory a foreign value points at, and what it must keep holding.
struct ForeignMemory {
  const char* name;
  unsigned char* bytes;
  size_t size;
  std::vector<unsigned char> expected;
};

struct Foreign {
  bool ready = false;
  std::vector<ForeignValue> values;
  std::vector<ForeignMemory> memory;
  unsigned char* copyBlock = nullptr;  // a global block of a buffer's size holding a live buffer's bytes
  // The system clears PAGE_GUARD on the first access, which is how ForeignCheck sees a touch.
  unsigned char* guardPage = nullptr;
};

Foreign g_foreign;
unsigned char g_hostStatic[64];

// The value is 32 bits wide, so an address survives whole only in a 32-bit process.
uint32_t Address(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// A free of any of these by the bridge is caught by the hook on its GlobalFree.
void Watch(const char* name, unsigned char* bytes, size_t size) {
  // Remembers the bytes as they are now, so memory has to be filled before it is watched.
  ForeignMemory memory = {name, bytes, size, std::vector<unsigned char>(bytes, bytes + size)};
  g_foreign.memory.push_back(memory);
}

}  // namespace

void ForeignSetUp() {
  if (g_foreign.ready) return;
  g_foreign.ready = true;
  const size_t page = PageSize();
  const size_t recordSize = sizeof(CollectBuffer);
  memset(g_hostStatic, 0x5A, sizeof(g_hostStatic));
  unsigned char* heapBlock = static_cast<unsigned char*>(malloc(64));
  memset(heapBlock, 0x3C, 64);
  g_foreign.copyBlock = static_cast<unsigned char*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, recordSize));
  unsigned char* zeroed = static_cast<unsigned char*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, recordSize));
  void* released = GlobalAlloc(GMEM_FIXED, recordSize);
  GlobalFree(released);

  // Of the six reserved pages, 0 gets no access, 1 becomes read-only, 2 is the guard page and 3 is
  // read-write. Pages 4 and 5 stay uncommitted: 4 faults right behind the edge, and 5 serves as
  // reserved address space.
  unsigned char* pages = static_cast<unsigned char*>(VirtualAlloc(nullptr, 6 * page, MEM_RESERVE, PAGE_NOACCESS));
  unsigned char* noAccess = static_cast<unsigned char*>(VirtualAlloc(pages, page, MEM_COMMIT, PAGE_NOACCESS));
  unsigned char* readOnly = static_cast<unsigned char*>(VirtualAlloc(pages + page, page, MEM_COMMIT, PAGE_READWRITE));
  memset(readOnly, 0x77, page);
  DWORD old;
  VirtualProtect(readOnly, page, PAGE_READONLY, &old);
  g_foreign.guardPage =
      static_cast<unsigned char*>(VirtualAlloc(pages + 2 * page, page, MEM_COMMIT, PAGE_READWRITE | PAGE_GUARD));
  unsigned char* edge = static_cast<unsigned char*>(VirtualAlloc(pages + 3 * page, page, MEM_COMMIT, PAGE_READWRITE));
  unsigned char* beforeEdge = edge + page - 16;
  memset(beforeEdge, 0x5A, 16);
  unsigned char* reserved = pages + 5 * page;

  g_foreign.values = {
      {"0x12345678", 0x12345678u},
      {"1", 1u},
      {"8", 8u},
      {"0xFFFF", 0xFFFFu},
      {"an odd address", 0x12345679u},
      {"0xCDCDCDCD", 0xCDCDCDCDu},
      {"0xFFFFFFF8", 0xFFFFFFF8u},
      {"0xFFFFFFFF", 0xFFFFFFFFu},
      {"0x80000000", 0x80000000u},
      {"the host's data", Address(g_hostStatic)},
      {"a heap block of the host's", Address(heapBlock)},
      {"a global block holding a copy of a buffer", Address(g_foreign.copyBlock)},
      {"a zeroed global block of a buffer's size", Address(zeroed)},
      {"a released global block", Address(released)},
      {"a page without access", Address(noAccess)},
      {"a read-only page", Address(readOnly)},
      {"a guard page", Address(g_foreign.guardPage)},
      {"16 bytes before a page without access", Address(beforeEdge)},
      {"reserved address space", Address(reserved)},
  };
  // The pages without access, the guard page and the released block are not watched: reading them
  // to compare would fault, trip the guard or look at memory that may belong to someone else by
  // then.
  Watch("the host's data", g_hostStatic, sizeof(g_hostStatic));
  Watch("a heap block of the host's", heapBlock, 64);
  Watch("the global block holding a copy of a buffer", g_foreign.copyBlock, recordSize);
  Watch("the zeroed global block", zeroed, recordSize);
  Watch("the read-only page", readOnly, 64);
  Watch("the 16 bytes before a page without access", beforeEdge, 16);
}

ForeignValue PickForeign(Random* r, uint32_t liveBuffer) {
  ForeignValue value = g_foreign.values[Below(r, static_cast<uint32_t>(g_foreign.values.size()))];
  if (value.value == Address(g_foreign.copyBlock) && liveBuffer) {
    // A liveBuffer other than 0 must be the address of a readable CollectBuffer. With 0 the block
    // keeps its earlier bytes, zeros at first.
    memcpy(g_foreign.copyBlock, reinterpret_cast<const void*>(static_cast<uintptr_t>(liveBuffer)),
           sizeof(CollectBuffer));
    // The remembered bytes follow the copy, or ForeignCheck would report the fuzzer's own write.
    for (ForeignMemory& memory : g_foreign.memory) {
      if (memory.bytes == g_foreign.copyBlock) memory.expected.assign(memory.bytes, memory.bytes + memory.size);
    }
  }
  return value;
}

void ForeignCheck() {
  for (const ForeignMemory& memory : g_foreign.memory) {
    if (memcmp(memory.expected.data(), memory.bytes, memory.size) != 0) Fail("%s was written", memory.name);
  }
  MEMORY_BASIC_INFORMATION region;
  // Asks the system for the page's protection, because reading the page would itself trip the
  // guard.
  if (VirtualQuery(g_foreign.guardPage, &region, sizeof(region)) != sizeof(region) || !(region.Protect & PAGE_GUARD)) {
    Fail("the guard page was touched");
  }
}
