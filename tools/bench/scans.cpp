// The scans over synthetic PowerScript texts of 1.4 MB and 16 MB, each run
// three ways in the same run: fenwold.dll; a C-library baseline (strlen,
// memchr, strchr, a reverse loop) with the same guarantee, which makes sure a
// position lies within the text before it reads there; and the search alone,
// which trusts the position. The three must give identical answers. Every
// text ends right before a no-access page, and the checking runs use a copy
// that starts right after one, so a read outside the text stops the benchmark
// with a message. Whole runs that outgrow their budget are projected from
// windows of calls at the start and at the end of the text.
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "bench.h"

namespace {

typedef int32_t(__stdcall* LastPosFn)(const char*, const char*, int32_t*);
typedef int32_t(__stdcall* GetLineAtFn)(const char*, int32_t*, int32_t*, int32_t*);
typedef int32_t(__stdcall* GetIdentifierFn)(const char*, int32_t*, int32_t*);

LastPosFn g_lastPos;
GetLineAtFn g_getLineAt;
GetIdentifierFn g_getIdentifier;
typedef char*(__cdecl* StrchrFn)(const char*, int);
StrchrFn g_strchr;

const char* volatile g_scanning = "nothing";

LONG CALLBACK OnFault(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) return EXCEPTION_CONTINUE_SEARCH;
  fprintf(stderr, "\nREAD OUTSIDE THE TEXT at %p during %s\n",
          reinterpret_cast<void*>(info->ExceptionRecord->ExceptionInformation[1]), g_scanning);
  fflush(stderr);
  ExitProcess(3);
  return EXCEPTION_CONTINUE_SEARCH;
}

// ---- the texts ---------------------------------------------------------------------

uint32_t g_seed = 0x9E3779B9u;
uint32_t Random() { return XorShift(&g_seed); }
template <typename T, size_t K>
const T& Pick(const T (&table)[K]) {
  return table[Random() % K];
}

const char* const kWords[] = {"customer", "order", "invoice", "total", "row",    "count",  "name",  "price",
                              "amount",   "tax",   "status",  "date",  "filter", "result", "index", "item",
                              "code",     "line",  "qty",     "sql",   "key",    "parent", "value", "text"};
const char* const kScope[] = {"ll_", "ls_", "ld_", "ldt_", "lb_", "li_", "il_", "is_", "ib_"};
const char* const kControls[] = {"dw_1", "dw_detail", "dw_list", "st_total", "cb_ok", "tab_1.tabpage_2.dw_items"};
const char* const kTypes[] = {"long", "string", "decimal", "datetime", "boolean", "integer"};

std::string Var() {
  std::string v = Pick(kScope);
  v += Pick(kWords);
  if (Random() % 2) {
    v += "_";
    v += Pick(kWords);
  }
  return v;
}

void Line(std::string& out, int indent, const std::string& body) {
  out.append(static_cast<size_t>(indent), '\t');
  out += body;
  out += "\r\n";
}

// One event or function body of realistic lines.
void Body(std::string& out, int serial) {
  bool function = Random() % 3 == 0;
  std::string name = function ? "wf_" + std::string(Pick(kWords)) + "_" + std::to_string(serial)
                              : "ue_" + std::string(Pick(kWords)) + "_" + std::to_string(serial);
  Line(out, 0, function ? "public function long " + name + " (string as_" + Pick(kWords) + ", long al_" + Pick(kWords) + ");"
                        : "event " + name + ";");
  int locals = 1 + Random() % 4;
  for (int k = 0; k < locals; ++k) Line(out, 0, std::string(Pick(kTypes)) + " " + Var() + ", " + Var());
  Line(out, 0, "");
  int statements = 6 + Random() % 30;
  int depth = 0;
  for (int k = 0; k < statements; ++k) {
    std::string a = Var(), b = Var();
    switch (Random() % 10) {
      case 0:
        Line(out, depth, "// " + std::string(Pick(kWords)) + " the " + Pick(kWords) + " of the current " + Pick(kWords));
        break;
      case 1:
        if (depth < 3) {
          Line(out, depth, "IF " + a + " > 0 AND " + b + " <> " + std::to_string(Random() % 100) + " THEN");
          ++depth;
        } else {
          Line(out, depth, a + " = " + b + " + 1");
        }
        break;
      case 2:
        if (depth > 0) {
          --depth;
          Line(out, depth, "END IF");
        } else {
          Line(out, depth, a + " = " + b + " * " + std::to_string(Random() % 1000) + " / 100");
        }
        break;
      case 3:
        Line(out, depth, a + " = " + Pick(kControls) + ".GetItemString(" + b + ", \"" + Pick(kWords) + "_" +
                              Pick(kWords) + "\")");
        break;
      case 4:
        Line(out, depth, Pick(kControls) + std::string(".SetItem(") + a + ", \"" + Pick(kWords) + "\", " + b + ")");
        break;
      case 5:
        Line(out, depth, "SELECT " + std::string(Pick(kWords)) + "_id INTO :" + a + " FROM " + Pick(kWords) +
                              " WHERE " + Pick(kWords) + "_key = :" + b + " USING SQLCA;");
        break;
      case 6:
        Line(out, depth, "MessageBox(\"" + std::string(Pick(kWords)) + "\", \"The " + Pick(kWords) + " could not be " +
                              "saved: \" + SQLCA.SQLErrText, StopSign!)");
        break;
      case 7:
        Line(out, depth, a + " = of_" + Pick(kWords) + "(" + b + ", " + Var() + ")");
        break;
      default:
        Line(out, depth, a + " = " + b);
        break;
    }
  }
  while (depth > 0) Line(out, --depth, "END IF");
  Line(out, 0, function ? "return " + Var() : "");
  Line(out, 0, function ? "end function" : "end event");
  Line(out, 0, "");
}

// The pattern of_LastPos looks for from the end; it occurs only in the header.
const char* const kHeaderPattern = "end forward";

std::string MakeScript(size_t target) {
  std::string s;
  s.reserve(target + 4096);
  s += "$PBExportHeader$w_order_entry.srw\r\n$PBExportComments$Order entry with customer lookup\r\n";
  s += "forward\r\nglobal type w_order_entry from window\r\nend type\r\n";
  s += "type dw_1 from datawindow within w_order_entry\r\nend type\r\nend forward\r\n\r\n";
  s += "global type w_order_entry from window\r\ninteger width = 3200\r\ninteger height = 1960\r\n";
  s += "boolean titlebar = true\r\nstring title = \"Order entry\"\r\nend type\r\n\r\n";
  int serial = 0;
  while (s.size() < target) Body(s, ++serial);
  size_t cut = s.rfind("\r\n", target - 2);  // keep whole lines
  s.resize(cut + 2);
  return s;
}

// ---- guarded placement -------------------------------------------------------------

struct Placed {
  char* base = nullptr;
  char* text = nullptr;
};

size_t PageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

// atEnd: the terminator is the last readable byte; otherwise the first
// character is the first readable byte.
Placed Place(const std::string& s, bool atEnd) {
  size_t page = PageSize();
  size_t need = s.size() + 1;
  size_t pages = (need + page - 1) / page;
  Placed placed;
  placed.base = static_cast<char*>(VirtualAlloc(nullptr, (pages + 1) * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (!placed.base) return placed;
  DWORD old;
  if (atEnd) {
    VirtualProtect(placed.base + pages * page, page, PAGE_NOACCESS, &old);
    placed.text = placed.base + pages * page - need;
  } else {
    VirtualProtect(placed.base, page, PAGE_NOACCESS, &old);
    placed.text = placed.base + page;
  }
  memcpy(placed.text, s.c_str(), need);
  return placed;
}

void Release(Placed& placed) {
  if (placed.base) VirtualFree(placed.base, 0, MEM_RELEASE);
  placed = Placed();
}

// ---- the baselines ---------------------------------------------------------------------
// checked: first make sure the position lies within the text (no NUL before
// it, found with memchr), as a call given no length must before reading there.

int32_t BaseLastPos(const char* s, const char* pattern, int32_t* pos) {
  if (!s[0] || !pattern[0]) return 0;
  if (*pos == 0) {
    *pos = static_cast<int32_t>(g_crt.strlen_(s)) - 1;
  } else {
    *pos -= 1;
  }
  int32_t m = static_cast<int32_t>(g_crt.strlen_(pattern));
  char first = pattern[0];
  for (int32_t i = *pos - m + 1; i >= 0; --i) {
    if (s[i] == first && memcmp(s + i + 1, pattern + 1, m - 1) == 0) return i + 1;
  }
  return 0;
}

// Positions 1..n+1, as the walk uses it.
int32_t BaseGetLineAt(const char* s, int32_t* pos, int32_t* lineStart, int32_t* lineEnd, bool checked) {
  int32_t p = *pos;
  if (checked && g_crt.memchr_(s, '\0', p - 1)) {
    *lineStart = *lineEnd = 0;  // outside the text; the walk never asks
    return 0;
  }
  char c = s[p - 1];
  if (c == '\r') {
    if (s[p] == '\0') {  // a CR as the last character: nothing after it
      *lineStart = p + 2;
      *lineEnd = p;
      return 0;
    }
    *lineStart = p + 2;
  } else if (c == '\n') {
    *lineStart = p + 1;
  } else if (!s[0]) {
    *lineStart = 1;
  } else {
    *pos = p - 1;
    int32_t q = 0;
    for (int32_t i = p - 2; i >= 0; --i) {
      if (s[i] == '\r' && s[i + 1] == '\n') {
        q = i + 1;
        break;
      }
    }
    *lineStart = q ? q + 2 : 1;
  }
  const char* from = s + *lineStart - 1;
  for (;;) {
    const char* r = g_strchr(from, '\r');
    if (!r) {
      *lineEnd = static_cast<int32_t>(from - s + g_crt.strlen_(from));
      return 0;
    }
    if (r[1] == '\n') {
      *lineEnd = static_cast<int32_t>(r - s);
      return 0;
    }
    from = r + 1;
  }
}

inline bool IsIdChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '#' ||
         c == '$' || c == '%' || c == '-';
}
inline bool IdAt(const char* s, int32_t i) { return IsIdChar(static_cast<unsigned char>(s[i])); }

int32_t BaseGetIdentifier(const char* s, int32_t* pos, int32_t* identEnd, bool checked) {
  int32_t p = *pos;
  *pos = 0;
  *identEnd = 0;
  if (!s || p < 1) return -1;
  int32_t i = p - 1;
  if (checked && g_crt.memchr_(s, '\0', i)) return -1;  // beyond n + 1
  if (!s[i]) return 0;
  while (!IdAt(s, i)) {
    if (!s[++i]) return 0;
  }
  int32_t first = i;
  while (first > 0 && IdAt(s, first - 1)) --first;
  while (IdAt(s, i + 1)) ++i;
  *pos = first + 1;
  *identEnd = i + 1;
  return i - first + 1;
}

// ---- the runs ------------------------------------------------------------------------------

enum Variant { FENWOLD, CHECKED, SEARCH };
const char* const kVariantNames[] = {"fenwold.dll", "the checked baseline", "the search baseline"};

struct LineTable {
  std::vector<int32_t> start, length;  // 1-based start, characters before CR LF
};
LineTable g_lines;
int32_t g_identLine = 0;  // the line of_GetIdentifier is run over

void FindLines(const std::string& s) {
  g_lines.start.clear();
  g_lines.length.clear();
  size_t at = 0;
  while (at < s.size()) {
    size_t br = s.find("\r\n", at);
    if (br == std::string::npos) br = s.size();
    g_lines.start.push_back(static_cast<int32_t>(at + 1));
    g_lines.length.push_back(static_cast<int32_t>(br - at));
    at = br + 2;
  }
  // A long statement line past the middle.
  size_t k = g_lines.start.size() / 2;
  while (k < g_lines.start.size() && g_lines.length[k] < 60) ++k;
  g_identLine = static_cast<int32_t>(k < g_lines.start.size() ? k : g_lines.start.size() / 2);
}

// One call of a scan: the k-th of a whole run, its answers in out.
typedef void (*ScanCall)(const char* text, Variant v, uint32_t k, int32_t out[3]);

void LastPosCall(const char* text, Variant v, uint32_t, int32_t out[3]) {
  int32_t pos = 0;
  out[0] = v == FENWOLD ? g_lastPos(text, kHeaderPattern, &pos) : BaseLastPos(text, kHeaderPattern, &pos);
  out[1] = pos;
  out[2] = 0;
}

// The editor's walk: every line in turn, asked from its middle.
void WalkCall(const char* text, Variant v, uint32_t k, int32_t out[3]) {
  int32_t pos = g_lines.start[k] + g_lines.length[k] / 2;
  int32_t lineStart = -7, lineEnd = -7;
  if (v == FENWOLD) {
    g_getLineAt(text, &pos, &lineStart, &lineEnd);
  } else {
    BaseGetLineAt(text, &pos, &lineStart, &lineEnd, v == CHECKED);
  }
  out[0] = pos;
  out[1] = lineStart;
  out[2] = lineEnd;
}

// Every position of one line, as a caret moving along it.
void IdentifierCall(const char* text, Variant v, uint32_t k, int32_t out[3]) {
  int32_t pos = g_lines.start[g_identLine] + static_cast<int32_t>(k);
  int32_t identEnd = -7;
  out[0] = v == FENWOLD ? g_getIdentifier(text, &pos, &identEnd) : BaseGetIdentifier(text, &pos, &identEnd, v == CHECKED);
  out[1] = pos;
  out[2] = identEnd;
}

// Calls first..end-1; false when the budget ran out first.
bool RunCalls(const char* text, ScanCall call, Variant v, uint32_t first, uint32_t end, double budget,
              std::vector<int32_t>* answers) {
  double start = Now();
  int32_t out[3];
  for (uint32_t k = first; k < end; ++k) {
    call(text, v, k, out);
    if (answers) answers->insert(answers->end(), out, out + 3);
    if ((k & 15) == 15 && Now() - start > budget) return false;
  }
  return true;
}

struct ScanKind {
  const char* op;
  ScanCall call;
  int most;  // whole runs at most
};

const uint32_t kWindow = 100;  // calls in each window of the walk

ScanRow RunScan(const ScanKind& kind, const char* label, const std::string& script, const Placed& checkCopy,
                const Placed& timedCopy, bool quick) {
  ScanRow row;
  row.op = kind.op;
  row.text = label;
  row.textBytes = static_cast<uint32_t>(script.size());
  if (kind.call == LastPosCall) row.calls = 1;
  if (kind.call == WalkCall) row.calls = static_cast<uint32_t>(g_lines.start.size());
  if (kind.call == IdentifierCall) row.calls = static_cast<uint32_t>(g_lines.length[g_identLine]);
  row.coveredBytes = static_cast<double>(script.size());
  const double budget = quick ? 3.0 : 8.0;
  const Variant variants[] = {FENWOLD, CHECKED, SEARCH};
  ScanTime* times[] = {&row.fenwold, &row.checked, &row.search};

  // Windows: the first calls, some in the middle, the last ones (or all).
  struct Range {
    uint32_t first, end;
  } windows[3] = {{0, row.calls}, {0, 0}, {0, 0}};
  if (row.calls > 3 * kWindow) {
    windows[0] = {0, kWindow};
    windows[1] = {row.calls / 2, row.calls / 2 + kWindow};
    windows[2] = {row.calls - kWindow, row.calls};
  }

  // Checking: the three agree on every window, run on the copy fenced in front.
  row.identical = true;
  for (const Range& w : windows) {
    if (w.first == w.end) continue;
    std::vector<int32_t> answers[3];
    for (int v = 0; v < 3; ++v) {
      g_scanning = kVariantNames[v];
      RunCalls(checkCopy.text, kind.call, variants[v], w.first, w.end, 1e9, &answers[v]);
    }
    row.compared += static_cast<uint32_t>(answers[0].size());
    if (answers[0] != answers[1] || answers[0] != answers[2]) row.identical = false;
  }
  if (!row.identical) fprintf(stderr, "  %s on %s: answers differ from the baseline's\n", kind.op, label);

  // Cost per call at the start and at the end of the text (the walk).
  if (windows[2].end) {
    for (int v = 0; v < 3; ++v) {
      g_scanning = kVariantNames[v];
      std::vector<double> first, last;
      for (int run = 0; run < 3; ++run) {
        double a = Now();
        RunCalls(timedCopy.text, kind.call, variants[v], windows[0].first, windows[0].end, 1e9, nullptr);
        first.push_back((Now() - a) / kWindow);
        a = Now();
        RunCalls(timedCopy.text, kind.call, variants[v], windows[2].first, windows[2].end, 1e9, nullptr);
        last.push_back((Now() - a) / kWindow);
      }
      times[v]->startPerCall = Summarise(first).best;
      times[v]->endPerCall = Summarise(last).best;
    }
  }

  // Whole runs on the copy fenced behind, interleaved; one that outruns its
  // budget is not repeated, and its time is projected from the windows (cost
  // per call growing in a straight line from the first calls to the last).
  std::vector<double> whole[3];
  int runs = kind.most;
  for (int run = 0; run < runs; ++run) {
    double spent = 0;
    for (int v = 0; v < 3; ++v) {
      if (times[v]->projected) continue;
      g_scanning = kVariantNames[v];
      double a = Now();
      bool complete = RunCalls(timedCopy.text, kind.call, variants[v], 0, row.calls, budget, nullptr);
      double t = Now() - a;
      spent += t;
      if (complete) {
        whole[v].push_back(t);
      } else {
        times[v]->projected = true;
      }
    }
    if (run == 0) runs = RunsWithin(budget, spent, kind.most);
  }
  g_scanning = "nothing";
  for (int v = 0; v < 3; ++v) {
    if (times[v]->projected) {
      double t = row.calls * (times[v]->startPerCall + times[v]->endPerCall) / 2;
      times[v]->time.best = times[v]->time.median = t;
      times[v]->time.runs = 0;
    } else {
      times[v]->time = Summarise(whole[v]);
    }
  }
  return row;
}

}  // namespace

void RunScans(Results& results, bool quick) {
  g_lastPos = Export<LastPosFn>(g_modules.fenwold, "of_LastPos");
  g_getLineAt = Export<GetLineAtFn>(g_modules.fenwold, "of_GetLineAt");
  g_getIdentifier = Export<GetIdentifierFn>(g_modules.fenwold, "of_GetIdentifier");
  g_strchr = Export<StrchrFn>(g_modules.crt, "strchr");
  if (!g_modules.fenwold) {
    results.scans.missing = "fenwold.dll is not built yet";
    return;
  }
  if (!g_lastPos || !g_getLineAt || !g_getIdentifier) {
    results.scans.missing = "fenwold.dll lacks of_LastPos, of_GetLineAt or of_GetIdentifier";
    return;
  }
  results.scans.available = true;
  AddVectoredExceptionHandler(1, OnFault);

  const ScanKind kinds[] = {
      {"of_LastPos from the end", LastPosCall, 15},
      {"of_GetLineAt walk", WalkCall, 9},
      {"of_GetIdentifier line", IdentifierCall, 9},
  };
  struct Size {
    const char* label;
    size_t bytes;
  } sizes[] = {{"1.4 MB", 1468006}, {"16 MB", 16777216}};
  printf("Scans\n");
  for (const Size& size : sizes) {
    if (quick && size.bytes > 2000000) continue;
    std::string script = MakeScript(size.bytes);
    if (script.find(kHeaderPattern, script.find(kHeaderPattern) + 1) != std::string::npos) {
      fprintf(stderr, "the pattern occurs past the header\n");
    }
    FindLines(script);
    Placed checkCopy = Place(script, false);
    Placed timedCopy = Place(script, true);
    if (!checkCopy.text || !timedCopy.text) {
      fprintf(stderr, "no memory for the %s text\n", size.label);
      Release(checkCopy);
      Release(timedCopy);
      continue;
    }
    for (const ScanKind& kind : kinds) {
      double a = Now();
      results.scans.rows.push_back(RunScan(kind, size.label, script, checkCopy, timedCopy, quick));
      printf("  %-24s %-6s done in %.1f s\n", kind.op, size.label, Now() - a);
      fflush(stdout);
    }
    Release(checkCopy);
    Release(timedCopy);
  }
}
