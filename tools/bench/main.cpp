// tarnwick_bench: loads tarnwick.dll, the ORCA stand-in pborc70.dll and
// fenwold.dll by name, as a host does, and times the collecting operations and
// the scans against the C library. Run by bench.sh from the build's bin folder:
//   tarnwick_bench.exe [--quick] [--only collecting|scans] [--json FILE] [--cpu TEXT] [--nproc N] [--zone TZ]
//                      [--wine TEXT]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "bench.h"

Modules g_modules;
Crt g_crt;

namespace {
double g_tick = 0;
}

double Now() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return static_cast<double>(count.QuadPart) * g_tick;
}

Timing Summarise(std::vector<double> seconds) {
  Timing t;
  if (seconds.empty()) return t;
  std::sort(seconds.begin(), seconds.end());
  t.best = seconds.front();
  size_t k = seconds.size();
  t.median = k % 2 ? seconds[k / 2] : (seconds[k / 2 - 1] + seconds[k / 2]) / 2;
  t.runs = static_cast<int>(k);
  return t;
}

int RunsWithin(double budget, double one, int most) {
  if (one <= 0) return most;
  double fit = budget / one;
  if (fit < 1) return 1;
  return fit > most ? most : static_cast<int>(fit);
}

int main(int argc, char** argv) {
  // The local zone comes from the system, as for a host: a TZ variable in the
  // process's own environment would make the C runtime parse it instead.
  _putenv("TZ=");

  Results results;
  const char* json = "bench.json";
  const char* only = "";
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    if (strcmp(arg, "--quick") == 0) {
      results.quick = true;
    } else if (strcmp(arg, "--only") == 0) {
      only = value, ++i;
    } else if (strcmp(arg, "--json") == 0) {
      json = value, ++i;
    } else if (strcmp(arg, "--cpu") == 0) {
      results.machine.cpu = value, ++i;
    } else if (strcmp(arg, "--nproc") == 0) {
      results.machine.nproc = value, ++i;
    } else if (strcmp(arg, "--zone") == 0) {
      results.machine.zone = value, ++i;
    } else if (strcmp(arg, "--wine") == 0) {
      results.machine.wine = value, ++i;
    } else {
      fprintf(stderr, "unknown argument %s\n", arg);
      return 2;
    }
  }

  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  g_tick = 1.0 / static_cast<double>(frequency.QuadPart);
  double started = Now();

  g_modules.bridge = LoadLibraryA("tarnwick.dll");
  g_modules.orca = LoadLibraryA("pborc70.dll");
  g_modules.fenwold = LoadLibraryA("fenwold.dll");
  g_modules.crt = GetModuleHandleA("msvcrt.dll");
  if (!g_modules.bridge || !g_modules.orca || !g_modules.crt) {
    fprintf(stderr, "tarnwick.dll, pborc70.dll (the stand-in) or msvcrt.dll did not load\n");
    return 1;
  }
  g_crt.sprintf_ = ExportOf<SprintfFn>(g_modules.crt, "sprintf");
  g_crt.localtime_ = ExportOf<LocaltimeFn>(g_modules.crt, "localtime");
  g_crt.strlen_ = ExportOf<StrlenFn>(g_modules.crt, "strlen");
  g_crt.memchr_ = ExportOf<MemchrFn>(g_modules.crt, "memchr");
  g_crt.memcpy_ = ExportOf<MemcpyFn>(g_modules.crt, "memcpy");
  if (!g_crt.sprintf_ || !g_crt.localtime_ || !g_crt.strlen_ || !g_crt.memchr_ || !g_crt.memcpy_) {
    fprintf(stderr, "msvcrt.dll lacks a function the comparisons use\n");
    return 1;
  }

  NameCollecting(results);
  if (strcmp(only, "scans") != 0) {
    RunCollecting(results, results.quick);
  } else {
    results.directory.missing = results.compile.missing = "left out (--only scans)";
  }
  if (strcmp(only, "collecting") != 0) {
    RunScans(results, results.quick);
  } else {
    results.scans.missing = "left out (--only collecting)";
  }
  results.seconds = Now() - started;

  PrintReport(results);
  if (!WriteJson(results, json)) {
    fprintf(stderr, "cannot write %s\n", json);
    return 1;
  }
  return 0;
}
