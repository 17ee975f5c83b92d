// bridge_fuzz [--seed N] [--sequences N] [--steps N] [--replay K]
//
// Runs --sequences random sequences (default 200) of at most --steps steps
// (default 60) from --seed (default 1) against tarnwick.dll and the scripted
// ORCA stand-in beside it, and prints a summary line. On the first broken
// promise it prints the seed, sequence and step, and the command line that
// replays that one sequence step by step (--replay K). Exit status: 0 all
// held, 1 a promise broke, 2 bad arguments or DLLs missing, 3 a crash.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fuzz.h"

namespace {

bool Number(const char* text, uint64_t* value) {
  char* end = nullptr;
  *value = strtoull(text, &end, 10);
  return text[0] && end && *end == '\0';
}

int Usage() {
  fprintf(stderr, "usage: bridge_fuzz [--seed N] [--sequences N] [--steps N] [--replay K]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t seed = 1, sequences = 200, steps = 60, replay = 0;
  bool replaying = false;
  for (int i = 1; i < argc; ++i) {
    uint64_t value;
    if (i + 1 >= argc || !Number(argv[i + 1], &value)) return Usage();
    if (strcmp(argv[i], "--seed") == 0)
      seed = value;
    else if (strcmp(argv[i], "--sequences") == 0)
      sequences = value;
    else if (strcmp(argv[i], "--steps") == 0)
      steps = value;
    else if (strcmp(argv[i], "--replay") == 0)
      replaying = true, replay = value;
    else
      return Usage();
    ++i;
  }
  if (steps == 0 || steps > 100000 || sequences > 0xFFFFFFFFull) return Usage();

  InstallCrashReport();
  g_modules.bridge = LoadLibraryA("tarnwick.dll");
  g_modules.orca = LoadLibraryA("pborc70.dll");
  if (!g_modules.bridge || !g_modules.orca) {
    fprintf(stderr, "bridge_fuzz: tarnwick.dll and the ORCA stand-in pborc70.dll must lie beside it\n");
    return 2;
  }
  if (!InstallAllocationHook(g_modules.bridge)) {
    fprintf(stderr, "bridge_fuzz: tarnwick.dll imports no GlobalAlloc and GlobalFree from KERNEL32\n");
    return 2;
  }
  ForeignSetUp();

  if (replaying) {
    g_where.verbose = true;
    bool held = RunSequence(seed, static_cast<uint32_t>(replay), static_cast<uint32_t>(steps));
    printf("sequence %llu of seed %llu: %s\n", static_cast<unsigned long long>(replay),
           static_cast<unsigned long long>(seed), held ? "every promise held" : "a promise broke");
    return held ? 0 : 1;
  }
  for (uint64_t k = 0; k < sequences; ++k) {
    if (!RunSequence(seed, static_cast<uint32_t>(k), static_cast<uint32_t>(steps))) {
      PrintReplayHint();
      return 1;
    }
  }
  const Figures& f = g_figures;
  printf(
      "bridge_fuzz: seed %llu, %llu sequences, %llu steps, %llu calls (%llu operations, %llu collector calls); "
      "%llu of %llu blocks refused (%llu operations refused, %llu collections cut short); "
      "%llu texts fetched (%llu bytes), %llu displaced and released; nothing lost, no block left\n",
      static_cast<unsigned long long>(seed), static_cast<unsigned long long>(f.sequences),
      static_cast<unsigned long long>(f.steps), static_cast<unsigned long long>(f.operations + f.collectorCalls),
      static_cast<unsigned long long>(f.operations), static_cast<unsigned long long>(f.collectorCalls),
      static_cast<unsigned long long>(g_allocations.failures), static_cast<unsigned long long>(g_allocations.calls),
      static_cast<unsigned long long>(f.refused), static_cast<unsigned long long>(f.incomplete),
      static_cast<unsigned long long>(f.fetched), static_cast<unsigned long long>(f.fetchedBytes),
      static_cast<unsigned long long>(f.displaced));
  return 0;
}
