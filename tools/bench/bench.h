// The benchmark's shared pieces: the clock, repeated timing, the records as a
// host and ORCA lay them out, the DLLs loaded by name, and the figures that
// the report prints and writes as JSON.
#ifndef TOOLS_BENCH_BENCH_H
#define TOOLS_BENCH_BENCH_H

#include <stddef.h>
#include <stdint.h>
#include <time.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/exports.h"
#include "host/host_view.h"
#include "orca/orca.h"
#include "standin/control.h"

// ---- clock ----------------------------------------------------------------

double Now();  // seconds, from QueryPerformanceCounter

// Best and median of a set of timings, in seconds.
struct Timing {
  double best = 0;
  double median = 0;
  int runs = 0;
};
Timing Summarise(std::vector<double> seconds);

// How many runs fit a budget, given the time of one: at least 1, at most most.
int RunsWithin(double budget, double one, int most);

// The next number of a xorshift32 sequence, so every run sees the same inputs.
inline uint32_t XorShift(uint32_t* state) {
  *state ^= *state << 13;
  *state ^= *state >> 17;
  *state ^= *state << 5;
  return *state;
}

// ---- records ------------------------------------------------------------------

// The host's records and ORCA's are host/host_view.h's.
typedef void(__stdcall* RecordCallback)(const void* record, void* userData);

// ---- the DLLs ---------------------------------------------------------------

struct Modules {
  HMODULE bridge = nullptr;
  HMODULE orca = nullptr;
  HMODULE fenwold = nullptr;
  HMODULE crt = nullptr;  // msvcrt.dll, whose localtime the bridge uses too
};
extern Modules g_modules;

// The C library's functions for the comparisons, from the same msvcrt.dll the
// bridge imports.
typedef int(__cdecl* SprintfFn)(char*, const char*, ...);
typedef struct tm*(__cdecl* LocaltimeFn)(const time_t*);
typedef size_t(__cdecl* StrlenFn)(const char*);
typedef void*(__cdecl* MemchrFn)(const void*, int, size_t);
typedef void*(__cdecl* MemcpyFn)(void*, const void*, size_t);
struct Crt {
  SprintfFn sprintf_ = nullptr;
  LocaltimeFn localtime_ = nullptr;
  StrlenFn strlen_ = nullptr;
  MemchrFn memchr_ = nullptr;
  MemcpyFn memcpy_ = nullptr;
};
extern Crt g_crt;

// ---- figures ----------------------------------------------------------------

// One N of a collecting operation: the bridge against the C library's
// formatting (sprintf), one memcpy and a naive collector.
struct CollectRow {
  uint32_t lines = 0;
  uint32_t bytes = 0;   // length of the collected text
  Timing bridge;        // the bridge: collecting operation + ORCA_ReturnTheData, one call
  Timing handOver;      // ORCA_ReturnTheData alone
  Timing sprintfLines;  // the same lines by the C library's sprintf, into one preallocated buffer
  Timing memcpyText;    // one memcpy of the finished text
  Timing naive;         // a collector that grows its buffer on every line
  bool naiveRun = false;
  double naiveProjected = 0;  // seconds, when skipped
  uint32_t moves = 0;         // text-block moves observed
  uint32_t finalCapacity = 0;
  bool identical = false;  // the bridge's text == sprintf's text (== the naive collector's when run)
  int32_t lastResult = 0;
};

// The fixed cost of one call.
struct CallCost {
  Timing emptyCall;    // the operation when ORCA delivers no record: blocks, zero-filling, release
  Timing standinOnly;  // the stand-in's entry alone, no bridge
  Timing handOverOne;  // ORCA_ReturnTheData of a one-line text, the clock's own cost taken off
  double total() const { return emptyCall.median + handOverOne.median; }
};

// One collecting operation timed.
struct Collecting {
  const char* key;  // "directory", "compile"
  const char* title;
  bool available = false;
  std::string missing;  // why not, when unavailable
  std::vector<CollectRow> rows;
  CallCost fixed;
};

// One scan on one text, five ways: fenwold.dll; the C-library baseline with
// the same guarantee (it checks that the position lies within the text before
// reading there, as a call that is given no length must); the search alone,
// which trusts the position; the limit, the same work as a plain SSE2 scan of
// 16-byte aligned blocks; and the byte loop, fenwold's earlier scans.
enum Variant { FENWOLD, CHECKED, SEARCH, LIMIT, BYTE_LOOP, kVariants };

struct ScanTime {
  Timing time;              // a whole run
  bool projected = false;   // the run exceeded its budget: time estimated from the windows
  double startPerCall = 0;  // seconds per call over the first lines of the text (the walk)
  double endPerCall = 0;    // and over its last lines
};

struct ScanRow {
  const char* op;    // "of_LastPos from the end", "of_GetLineAtW walk", "of_GetIdentifier line", ...
  const char* text;  // "1.4 MB", "16 MB": the script; the W rows scan it as UTF-16
  uint32_t textBytes = 0;
  uint32_t calls = 0;       // calls in a whole run
  double coveredBytes = 0;  // bytes a whole run covers, for bytes per second
  ScanTime fenwold, checked, search, limit, byteLoop;
  bool identical = false;  // all five agree on every answer compared
  uint32_t compared = 0;   // answers compared
};

struct Scans {
  bool available = false;
  std::string missing;
  std::vector<ScanRow> rows;
};

struct Machine {
  std::string cpu;
  std::string nproc;
  std::string zone;
  std::string wine;
};

struct Results {
  Machine machine;
  Collecting directory;
  Collecting compile;
  Scans scans;
  bool quick = false;
  double seconds = 0;
};

// ---- the parts ----------------------------------------------------------------

void NameCollecting(Results& results);
void RunCollecting(Results& results, bool quick);
void RunScans(Results& results, bool quick);
void PrintReport(const Results& results);
bool WriteJson(const Results& results, const char* path);

#endif
