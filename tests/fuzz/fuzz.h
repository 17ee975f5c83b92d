// The bridge fuzzer: random sequences of every ORCA_ operation and every
// collector of tarnwick.dll, called as a host calls them (loaded by name,
// stdcall pointers, the host's records), against the scripted ORCA stand-in.
// After every step it checks what the reference promises: no crash, no byte
// written outside what the host let the DLL write, a pending text non-empty and
// NUL-terminated, collection either 0, the bridge's live buffer, or a value the
// host put there and the bridge left alone, and no block of the bridge left
// once every text is fetched.
#ifndef TESTS_FUZZ_FUZZ_H
#define TESTS_FUZZ_FUZZ_H

#include <stdint.h>
#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/host_view.h"
#include "orca/orca.h"
#include "standin/control.h"
#include "tests/heap.h"

// ---- random numbers -----------------------------------------------------------

struct Random {
  uint64_t state;
};
Random RandomFrom(uint64_t seed);
uint32_t Next(Random* r);
uint32_t Below(Random* r, uint32_t n);  // 0 to n - 1; 0 for n 0
bool Percent(Random* r, uint32_t percent);
template <typename T, size_t N>
const T& Pick(Random* r, const T (&items)[N]) {
  return items[Below(r, N)];
}
// The seed of one sequence of a run, so any sequence replays alone.
uint64_t SequenceSeed(uint64_t seed, uint32_t sequence);

// ---- where the run is, and what went wrong ----------------------------------------

struct Where {
  uint64_t seed;
  uint32_t sequence;
  uint32_t step;
  bool verbose;
  char operation[96];
};
extern Where g_where;

// Reports one broken promise (the first of a run also says how to replay it).
void Fail(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
bool Failed();
// Prints when replaying one sequence.
void Trace(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
// A crash anywhere prints the step and ends the process.
void InstallCrashReport();
// After a failing run: the command line that replays its first failure.
void PrintReplayHint();

// ---- the bridge's blocks ----------------------------------------------------------

// tarnwick.dll's GlobalAlloc and GlobalFree, replaced in its import table:
// every block it takes is known, any one of them can be refused, and a free of
// a block it never took is caught (and not carried out).
struct Allocations {
  std::set<uintptr_t> live;  // the bridge's blocks now allocated
  uint32_t stepCalls = 0;    // GlobalAlloc calls in this step
  uint32_t failAt = 0;       // the stepCalls number of the first refused call, 0: none
  uint32_t failCount = 0;    // how many refused from there on, 0: all
  uint32_t stepFailures = 0;
  uint64_t calls = 0;
  uint64_t failures = 0;
  std::vector<std::string> faults;  // frees of blocks the bridge did not take
};
extern Allocations g_allocations;
bool InstallAllocationHook(HMODULE bridge);
void ArmAllocations(uint32_t failAt, uint32_t failCount);
// Whether the index-th call of this step (1-based) is or would be refused.
bool AllocationRefused(uint32_t index);

// ---- the host's memory ------------------------------------------------------------

enum Placement {
  PLACE_GUARDED,   // guard bytes on both sides
  PLACE_PAGE_END,  // guard bytes before, a page without access right behind
};

// One piece of host memory the DLL receives: its bytes, with guards around,
// are compared after every step; only the ranges marked writable for the step
// may change.
struct HostBlock {
  std::string name;
  unsigned char* data;
  size_t size;
  unsigned char* raw;  // data with its guards
  size_t rawSize;
  bool persistent;  // kept for the whole sequence (session records, their strings)
  int page;         // index of the page pair for PLACE_PAGE_END, -1: from the heap
  std::vector<unsigned char> before;
  std::vector<std::pair<size_t, size_t>> writable;  // [from, to) within data
};

struct Arena {
  std::vector<HostBlock> blocks;
  std::vector<unsigned char*> pages;  // page pairs: read-write, then no access
  std::vector<bool> pageUsed;
};
void* ArenaBytes(Arena* arena, const std::string& name, size_t size, Placement placement, bool persistent = false);
char* ArenaText(Arena* arena, const std::string& name, const std::string& text, Placement placement,
                bool persistent = false);
// Marks [p, p + length) writable for this step; p must lie in a block.
void ArenaAllowWrite(Arena* arena, const void* p, size_t length);
void ArenaSnapshot(Arena* arena);
void ArenaCheck(Arena* arena);
void ArenaEndStep(Arena* arena);  // releases the step's blocks, clears writable ranges
void ArenaRelease(Arena* arena);  // everything
size_t PageSize();
// The most a PLACE_PAGE_END block can hold.
size_t PageEndLimit();

// ---- values of collection the bridge did not leave -----------------------------------

struct ForeignValue {
  const char* name;
  uint32_t value;
};
void ForeignSetUp();
// A value for a host to leave in collection; a copy of a live buffer's bytes
// when one is given.
ForeignValue PickForeign(Random* r, uint32_t liveBuffer);
// The memory behind the values is as the fuzzer left it, its blocks allocated.
void ForeignCheck();

// ---- ORCA's records and the lines they make --------------------------------------------

enum CollectorKind {
  KIND_DIRECTORY,
  KIND_CHECK_OUT,
  KIND_COMPILE,
  KIND_LINK,
  KIND_HIERARCHY,
  KIND_REFERENCE,
  KIND_COMMENT,  // LibraryCommentRetrieve: collects nothing
  KIND_COUNT
};
extern const char* const kCollectorNames[KIND_COUNT];

// Records of one kind made for one step, and the text they must give.
struct Delivery {
  CollectorKind kind;
  std::vector<const void*> records;
  std::string text;
  std::vector<size_t> lineEnds;  // offsets in text where each line ends
};

// A text for an argument: null, empty, short, long, with TABs and line breaks,
// or against a page without access.
const char* RandomText(Random* r, Arena* arena, const std::string& name);
// An entry type name: the eleven, near misses, null, empty, long, at a page's end.
const char* RandomTypeName(Random* r, Arena* arena, const std::string& name);
// The code the bridge must pass for a name.
int32_t TypeCodeOf(const char* name);
// A string the DLL writes into, pre-sized with spaces, as PowerScript's Space(n).
char* RandomSpace(Random* r, Arena* arena, const std::string& name, size_t typical);
int32_t RandomNumber(Random* r);
int32_t RandomStamp(Random* r);
int32_t RandomResult(Random* r);

// One record of kind, its strings in the arena, and its line.
const void* RandomRecord(Random* r, Arena* arena, CollectorKind kind, std::string* line);
Delivery RandomDelivery(Random* r, Arena* arena, CollectorKind kind);

// ORCA's answer to LibraryEntryInformation, and the three texts it must give.
InformationRecord RandomInformation(Random* r);
std::string InformationDate(int32_t stamp);
std::string InformationTime(int32_t stamp);

// ---- the run ---------------------------------------------------------------------------

struct Figures {
  uint64_t sequences = 0;
  uint64_t steps = 0;
  uint64_t operations = 0;      // ORCA_ calls
  uint64_t collectorCalls = 0;  // collectors called directly
  uint64_t fetched = 0;         // texts handed over by ORCA_ReturnTheData
  uint64_t fetchedBytes = 0;
  uint64_t displaced = 0;   // pending texts released by a new collection
  uint64_t incomplete = 0;  // collections cut short by a refused block
  uint64_t refused = 0;     // operations refused for want of memory
};
extern Figures g_figures;

struct Modules {
  HMODULE bridge;
  HMODULE orca;
};
extern Modules g_modules;

// Runs one sequence of steps; false when a promise was broken.
bool RunSequence(uint64_t seed, uint32_t sequence, uint32_t maxSteps);

#endif
