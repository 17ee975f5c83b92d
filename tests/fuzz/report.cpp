// Random numbers, and telling where the fuzzer was when a promise broke or the
// process crashed, so the sequence can be replayed.
#include <stdarg.h>
#include <stdio.h>

#include "fuzz.h"

// Draws repeatable random numbers and reports failures and crashes by the position held in
// g_where. The running sequence keeps g_where current, so Fail and CrashReport can print it
// without arguments. Because the numbers depend only on the seed and the sequence number, the
// printed replay line is enough to run one sequence again.
Where g_where = {};

namespace {

// Set by Fail and reset nowhere, so Failed stays true for the rest of the process.
bool g_failed = false;
int g_reported = 0;

uint64_t Mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void PrintWhere(FILE* out) {
  fprintf(out, "seed %llu sequence %u step %u (%s)", static_cast<unsigned long long>(g_where.seed), g_where.sequence,
          g_where.step, g_where.operation);
}

void PrintReplay(FILE* out) {
  fprintf(out, "replay: bridge_fuzz --seed %llu --replay %u\n", static_cast<unsigned long long>(g_where.seed),
          g_where.sequence);
}

LONG WINAPI CrashReport(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception->ExceptionRecord;
  fprintf(stderr, "CRASH: exception 0x%08lX at %p", record->ExceptionCode, record->ExceptionAddress);
  if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
    fprintf(stderr, " (%s 0x%08lX)", record->ExceptionInformation[0] ? "writing" : "reading",
            static_cast<unsigned long>(record->ExceptionInformation[1]));
  }
  fprintf(stderr, " in ");
  PrintWhere(stderr);
  fprintf(stderr, "\n");
  PrintReplay(stderr);
  fflush(stderr);
  fflush(stdout);
  // The streams are flushed just before, because TerminateProcess ends the process without writing
  // out buffered output.
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

Random RandomFrom(uint64_t seed) { return Random{Mix(seed + 0x9E3779B97F4A7C15ull)}; }

uint32_t Next(Random* r) {
  r->state += 0x9E3779B97F4A7C15ull;
  return static_cast<uint32_t>(Mix(r->state) >> 32);
}

uint32_t Below(Random* r, uint32_t n) {
  // Scales 32 random bits to 0..n-1 without a division: for n = 100, a draw of 0x80000000 gives
  // 50. An n of 0 gives 0.
  return n ? static_cast<uint32_t>((static_cast<uint64_t>(Next(r)) * n) >> 32) : 0;
}

bool Percent(Random* r, uint32_t percent) { return Below(r, 100) < percent; }

uint64_t SequenceSeed(uint64_t seed, uint32_t sequence) {
  // With sequence + 1, sequence 0 also changes the mixed seed.
  return Mix(Mix(seed) ^ (0xD1B54A32D192ED03ull * (sequence + 1)));
}

void Fail(const char* format, ...) {
  if (!g_failed) {
    fprintf(stderr, "FAIL in ");
    PrintWhere(stderr);
    fprintf(stderr, "\n");
  }
  g_failed = true;
  // Past 30 messages a failure still counts but prints nothing.
  if (++g_reported > 30) return;
  va_list args;
  va_start(args, format);
  fprintf(stderr, "  ");
  vfprintf(stderr, format, args);
  fprintf(stderr, "\n");
  va_end(args);
  fflush(stderr);
}

bool Failed() { return g_failed; }

void Trace(const char* format, ...) {
  if (!g_where.verbose) return;
  va_list args;
  va_start(args, format);
  vfprintf(stdout, format, args);
  va_end(args);
  fflush(stdout);
}

void InstallCrashReport() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(CrashReport);
}

void PrintReplayHint() {
  if (g_failed) PrintReplay(stderr);
}
