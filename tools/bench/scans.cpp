// The scans over synthetic PowerScript texts of 1.4 MB and 16 MB, as 8-bit
// text and (for the W functions) as the same script in UTF-16, each run five
// ways in the same run: fenwold.dll; a C-library baseline (strlen, memchr,
// strchr, a reverse loop) with the same guarantee, which makes sure a position
// lies within the text before it reads there; the search alone, which trusts
// the position; the machine's limit, the same work done by a plain SSE2 scan
// of 16-byte aligned blocks; and the byte loop, fenwold's earlier unit-by-unit
// scans. All five must give identical answers. Every text ends right before a
// no-access page, and the checking runs use a copy that starts right after
// one, so a read outside the text stops the benchmark with a message. Whole
// runs that outgrow their budget are projected from windows of calls at the
// start and at the end of the text.
#include <emmintrin.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "bench.h"
#include "byte_loop.h"
#include "id_chars.h"

namespace {

template <typename C>
struct Fenwold {
  typedef int32_t(__stdcall* LastPosFn)(const C*, const C*, int32_t*);
  typedef int32_t(__stdcall* GetLineAtFn)(const C*, int32_t*, int32_t*, int32_t*);
  typedef int32_t(__stdcall* GetIdentifierFn)(const C*, int32_t*, int32_t*);
  LastPosFn lastPos = nullptr;
  GetLineAtFn getLineAt = nullptr;
  GetIdentifierFn getIdentifier = nullptr;
};
Fenwold<char> g_narrow;
Fenwold<wchar_t> g_wide;
const Fenwold<char>& Dll(const char*) { return g_narrow; }
const Fenwold<wchar_t>& Dll(const wchar_t*) { return g_wide; }

typedef char*(__cdecl* StrchrFn)(const char*, int);
typedef wchar_t*(__cdecl* WcschrFn)(const wchar_t*, wchar_t);
typedef size_t(__cdecl* WcslenFn)(const wchar_t*);
StrchrFn g_strchr;
WcschrFn g_wcschr;
WcslenFn g_wcslen;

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
  Line(out, 0,
       function ? "public function long " + name + " (string as_" + Pick(kWords) + ", long al_" + Pick(kWords) + ");"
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
        Line(out, depth,
             "// " + std::string(Pick(kWords)) + " the " + Pick(kWords) + " of the current " + Pick(kWords));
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
        Line(out, depth,
             a + " = " + Pick(kControls) + ".GetItemString(" + b + ", \"" + Pick(kWords) + "_" + Pick(kWords) + "\")");
        break;
      case 4:
        Line(out, depth, Pick(kControls) + std::string(".SetItem(") + a + ", \"" + Pick(kWords) + "\", " + b + ")");
        break;
      case 5:
        Line(out, depth,
             "SELECT " + std::string(Pick(kWords)) + "_id INTO :" + a + " FROM " + Pick(kWords) + " WHERE " +
                 Pick(kWords) + "_key = :" + b + " USING SQLCA;");
        break;
      case 6:
        Line(out, depth,
             "MessageBox(\"" + std::string(Pick(kWords)) + "\", \"The " + Pick(kWords) + " could not be " +
                 "saved: \" + SQLCA.SQLErrText, StopSign!)");
        break;
      case 7: Line(out, depth, a + " = of_" + Pick(kWords) + "(" + b + ", " + Var() + ")"); break;
      default: Line(out, depth, a + " = " + b); break;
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
  const void* text = nullptr;
};

size_t PageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

// A copy of the text and its terminator (`need` bytes). atEnd: the terminator
// is the last readable byte; otherwise the first unit is the first readable byte.
Placed Place(const void* data, size_t need, bool atEnd) {
  size_t page = PageSize();
  size_t pages = (need + page - 1) / page;
  Placed placed;
  placed.base = static_cast<char*>(VirtualAlloc(nullptr, (pages + 1) * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (!placed.base) return placed;
  DWORD old;
  char* at;
  if (atEnd) {
    VirtualProtect(placed.base + pages * page, page, PAGE_NOACCESS, &old);
    at = placed.base + pages * page - need;
  } else {
    VirtualProtect(placed.base, page, PAGE_NOACCESS, &old);
    at = placed.base + page;
  }
  memcpy(at, data, need);
  placed.text = at;
  return placed;
}

void Release(Placed& placed) {
  if (placed.base) VirtualFree(placed.base, 0, MEM_RELEASE);
  placed = Placed();
}

template <typename C>
const C* HeaderPattern();
template <>
const char* HeaderPattern<char>() {
  return kHeaderPattern;
}
template <>
const wchar_t* HeaderPattern<wchar_t>() {
  return L"end forward";
}

template <typename C>
uint32_t Unit(C c) {
  return sizeof(C) == 1 ? static_cast<unsigned char>(c) : static_cast<uint16_t>(c);
}
template <typename C>
bool IdAt(const C* s, int32_t i) {
  return IsIdentifierUnit(Unit(s[i]));
}

// ---- the checked and the search baselines ------------------------------------------------
// checked: first make sure the position lies within the text (no terminator
// before it, found with memchr; msvcrt has no wmemchr, so a loop for UTF-16),
// as a call given no length must before reading there.

size_t CrtLength(const char* s) { return g_crt.strlen_(s); }
size_t CrtLength(const wchar_t* s) { return g_wcslen(s); }
bool CrtEndWithin(const char* s, int32_t n) { return n > 0 && g_crt.memchr_(s, '\0', static_cast<size_t>(n)); }
bool CrtEndWithin(const wchar_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (!s[i]) return true;
  }
  return false;
}
const char* CrtFindCr(const char* s) { return g_strchr(s, '\r'); }
const wchar_t* CrtFindCr(const wchar_t* s) { return g_wcschr(s, L'\r'); }

template <typename C>
int32_t BaseLastPos(const C* s, const C* pattern, int32_t* pos) {
  if (!s[0] || !pattern[0]) return 0;
  if (*pos == 0) {
    *pos = static_cast<int32_t>(CrtLength(s)) - 1;
  } else {
    *pos -= 1;
  }
  int32_t m = static_cast<int32_t>(CrtLength(pattern));
  C first = pattern[0];
  for (int32_t i = *pos - m + 1; i >= 0; --i) {
    if (s[i] == first && memcmp(s + i + 1, pattern + 1, (m - 1) * sizeof(C)) == 0) return i + 1;
  }
  return 0;
}

// Positions 1..n+1, as the walk uses it.
template <typename C>
int32_t BaseGetLineAt(const C* s, int32_t* pos, int32_t* lineStart, int32_t* lineEnd, bool checked) {
  int32_t p = *pos;
  if (checked && CrtEndWithin(s, p - 1)) {
    *lineStart = *lineEnd = 0;  // outside the text; the walk never asks
    return 0;
  }
  C c = s[p - 1];
  if (c == '\r') {
    if (s[p] == 0) {  // a CR as the last character: nothing after it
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
  const C* from = s + *lineStart - 1;
  for (;;) {
    const C* r = CrtFindCr(from);
    if (!r) {
      *lineEnd = static_cast<int32_t>(from - s + CrtLength(from));
      return 0;
    }
    if (r[1] == '\n') {
      *lineEnd = static_cast<int32_t>(r - s);
      return 0;
    }
    from = r + 1;
  }
}

template <typename C>
int32_t IdentifierFrom(const C* s, int32_t i, int32_t* pos, int32_t* identEnd) {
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

template <typename C>
int32_t BaseGetIdentifier(const C* s, int32_t* pos, int32_t* identEnd, bool checked) {
  int32_t p = *pos;
  *pos = 0;
  *identEnd = 0;
  if (!s || p < 1) return -1;
  int32_t i = p - 1;
  if (checked && CrtEndWithin(s, i)) return -1;  // beyond n + 1
  return IdentifierFrom(s, i, pos, identEnd);
}

// ---- the limit: a plain SSE2 scan of 16-byte aligned blocks -------------------------------
// One block a step, one comparison a block: the terminator search for the
// position check and the measure, the first unit's search for of_LastPos and
// for CR LF. An aligned block never crosses a page boundary.

template <typename C>
__m128i Equal(__m128i a, __m128i b) {
  return sizeof(C) == 1 ? _mm_cmpeq_epi8(a, b) : _mm_cmpeq_epi16(a, b);
}
template <typename C>
__m128i Splat(C c) {
  return sizeof(C) == 1 ? _mm_set1_epi8(static_cast<char>(c)) : _mm_set1_epi16(static_cast<short>(c));
}
inline const char* Aligned(const void* p) {
  return reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(15));
}
inline uint32_t Mask(__m128i v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); }
inline __m128i Load(const char* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }

// The first index holding c or the terminator at or after from, or limit.
template <typename C>
int32_t LimitForward(const C* s, int32_t from, int32_t limit, C c) {
  const char* base = reinterpret_cast<const char*>(s);
  const char* start = reinterpret_cast<const char*>(s + from);
  const char* block = Aligned(start);
  const __m128i zero = _mm_setzero_si128(), wanted = Splat(c);
  uint32_t mask =
      Mask(_mm_or_si128(Equal<C>(Load(block), zero), Equal<C>(Load(block), wanted))) & (~0u << (start - block));
  for (;;) {
    if (mask) {
      int32_t i = static_cast<int32_t>((block + __builtin_ctz(mask) - base) / static_cast<int>(sizeof(C)));
      return i < limit ? i : limit;
    }
    block += 16;
    if ((block - base) / static_cast<int>(sizeof(C)) >= limit) return limit;
    __m128i v = Load(block);
    mask = Mask(_mm_or_si128(Equal<C>(v, zero), Equal<C>(v, wanted)));
  }
}

template <typename C>
int32_t LimitEnd(const C* s, int32_t limit) {
  return limit <= 0 ? limit : LimitForward(s, 0, limit, C(0));
}

// The last index at or before from holding c, or -1.
template <typename C>
int32_t LimitBackward(const C* s, int32_t from, C c) {
  if (from < 0) return -1;
  const char* base = reinterpret_cast<const char*>(s);
  const char* last = reinterpret_cast<const char*>(s + from);
  const char* block = Aligned(last);
  const __m128i wanted = Splat(c);
  uint32_t mask = Mask(Equal<C>(Load(block), wanted)) & ((1u << (last - block + sizeof(C))) - 1);
  for (;;) {
    if (block < base) mask &= ~0u << (base - block);
    if (mask) return static_cast<int32_t>((block + (31 - __builtin_clz(mask)) - base) / static_cast<int>(sizeof(C)));
    if (block <= base) return -1;
    block -= 16;
    mask = Mask(Equal<C>(Load(block), wanted));
  }
}

template <typename C>
int32_t LimitLastPos(const C* s, const C* pattern, int32_t* pos) {
  if (!s[0] || !pattern[0]) return 0;
  *pos = *pos == 0 ? LimitEnd(s, INT32_MAX) - 1 : *pos - 1;
  int32_t m = LimitEnd(pattern, INT32_MAX);
  for (int32_t i = LimitBackward(s, *pos - m + 1, pattern[0]); i >= 0; i = LimitBackward(s, i - 1, pattern[0])) {
    if (memcmp(s + i + 1, pattern + 1, (m - 1) * sizeof(C)) == 0) return i + 1;
  }
  return 0;
}

template <typename C>
int32_t LimitGetLineAt(const C* s, int32_t* pos, int32_t* lineStart, int32_t* lineEnd) {
  int32_t p = *pos;
  if (LimitEnd(s, p - 1) < p - 1) {
    *lineStart = *lineEnd = 0;  // outside the text; the walk never asks
    return 0;
  }
  C c = s[p - 1];
  if (c == '\r') {
    if (s[p] == 0) {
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
    for (int32_t i = LimitBackward(s, p - 2, C('\r')); i >= 0; i = LimitBackward(s, i - 1, C('\r'))) {
      if (s[i + 1] == '\n') {
        q = i + 1;
        break;
      }
    }
    *lineStart = q ? q + 2 : 1;
  }
  for (int32_t from = *lineStart - 1;;) {
    int32_t i = LimitForward(s, from, INT32_MAX, C('\r'));
    if (!s[i] || s[i + 1] == '\n') {
      *lineEnd = i;
      return 0;
    }
    from = i + 1;
  }
}

template <typename C>
int32_t LimitGetIdentifier(const C* s, int32_t* pos, int32_t* identEnd) {
  int32_t p = *pos;
  *pos = 0;
  *identEnd = 0;
  if (!s || p < 1) return -1;
  int32_t i = p - 1;
  if (LimitEnd(s, i) < i) return -1;
  return IdentifierFrom(s, i, pos, identEnd);
}

// ---- the runs ------------------------------------------------------------------------------

ScanTime& TimeOf(ScanRow& row, int v) {
  ScanTime* times[kVariants] = {&row.fenwold, &row.checked, &row.search, &row.limit, &row.byteLoop};
  return *times[v];
}

const char* const kVariantNames[kVariants] = {"fenwold.dll", "the checked baseline", "the search baseline", "the limit",
                                              "the byte loop"};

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
typedef void (*ScanCall)(const void* text, Variant v, uint32_t k, int32_t out[3]);

template <typename C>
void LastPosCall(const void* placed, Variant v, uint32_t, int32_t out[3]) {
  const C* text = static_cast<const C*>(placed);
  const C* pattern = HeaderPattern<C>();
  int32_t pos = 0;
  switch (v) {
    case FENWOLD: out[0] = Dll(text).lastPos(text, pattern, &pos); break;
    case LIMIT: out[0] = LimitLastPos(text, pattern, &pos); break;
    case BYTE_LOOP: out[0] = ByteLoopLastPos(text, pattern, &pos); break;
    default: out[0] = BaseLastPos(text, pattern, &pos); break;
  }
  out[1] = pos;
  out[2] = 0;
}

// The editor's walk: every line in turn, asked from its middle.
template <typename C>
void WalkCall(const void* placed, Variant v, uint32_t k, int32_t out[3]) {
  const C* text = static_cast<const C*>(placed);
  int32_t pos = g_lines.start[k] + g_lines.length[k] / 2;
  int32_t lineStart = -7, lineEnd = -7;
  switch (v) {
    case FENWOLD: Dll(text).getLineAt(text, &pos, &lineStart, &lineEnd); break;
    case LIMIT: LimitGetLineAt(text, &pos, &lineStart, &lineEnd); break;
    case BYTE_LOOP: ByteLoopGetLineAt(text, &pos, &lineStart, &lineEnd); break;
    default: BaseGetLineAt(text, &pos, &lineStart, &lineEnd, v == CHECKED); break;
  }
  out[0] = pos;
  out[1] = lineStart;
  out[2] = lineEnd;
}

// Every position of one line, as a caret moving along it.
template <typename C>
void IdentifierCall(const void* placed, Variant v, uint32_t k, int32_t out[3]) {
  const C* text = static_cast<const C*>(placed);
  int32_t pos = g_lines.start[g_identLine] + static_cast<int32_t>(k);
  int32_t identEnd = -7;
  switch (v) {
    case FENWOLD: out[0] = Dll(text).getIdentifier(text, &pos, &identEnd); break;
    case LIMIT: out[0] = LimitGetIdentifier(text, &pos, &identEnd); break;
    case BYTE_LOOP: out[0] = ByteLoopGetIdentifier(text, &pos, &identEnd); break;
    default: out[0] = BaseGetIdentifier(text, &pos, &identEnd, v == CHECKED); break;
  }
  out[1] = pos;
  out[2] = identEnd;
}

// Calls first..end-1; false when the budget ran out first.
bool RunCalls(const void* text, ScanCall call, Variant v, uint32_t first, uint32_t end, double budget,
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

enum Kind { LAST_POS, WALK, IDENTIFIER };

struct ScanKind {
  const char* op;
  Kind kind;
  ScanCall call;
  int most;  // whole runs at most
};

const uint32_t kWindow = 100;  // calls in each window of the walk

ScanRow RunScan(const ScanKind& kind, const char* label, size_t textBytes, const Placed& checkCopy,
                const Placed& timedCopy, bool quick) {
  ScanRow row;
  row.op = kind.op;
  row.text = label;
  row.textBytes = static_cast<uint32_t>(textBytes);
  if (kind.kind == LAST_POS) row.calls = 1;
  if (kind.kind == WALK) row.calls = static_cast<uint32_t>(g_lines.start.size());
  if (kind.kind == IDENTIFIER) row.calls = static_cast<uint32_t>(g_lines.length[g_identLine]);
  row.coveredBytes = static_cast<double>(textBytes);
  const double budget = quick ? 3.0 : 8.0;

  // Windows: the first calls, some in the middle, the last ones (or all).
  struct Range {
    uint32_t first, end;
  } windows[3] = {{0, row.calls}, {0, 0}, {0, 0}};
  if (row.calls > 3 * kWindow) {
    windows[0] = {0, kWindow};
    windows[1] = {row.calls / 2, row.calls / 2 + kWindow};
    windows[2] = {row.calls - kWindow, row.calls};
  }

  // Checking: all variants agree on every window, run on the copy fenced in front.
  row.identical = true;
  for (const Range& w : windows) {
    if (w.first == w.end) continue;
    std::vector<int32_t> answers[kVariants];
    for (int v = 0; v < kVariants; ++v) {
      g_scanning = kVariantNames[v];
      RunCalls(checkCopy.text, kind.call, static_cast<Variant>(v), w.first, w.end, 1e9, &answers[v]);
    }
    row.compared += static_cast<uint32_t>(answers[0].size());
    for (int v = 1; v < kVariants; ++v) {
      if (answers[v] != answers[0]) {
        row.identical = false;
        fprintf(stderr, "  %s on %s: %s answers differently from fenwold.dll\n", kind.op, label, kVariantNames[v]);
      }
    }
  }

  // Cost per call at the start and at the end of the text (the walk).
  if (windows[2].end) {
    for (int v = 0; v < kVariants; ++v) {
      g_scanning = kVariantNames[v];
      std::vector<double> first, last;
      for (int run = 0; run < 3; ++run) {
        double a = Now();
        RunCalls(timedCopy.text, kind.call, static_cast<Variant>(v), windows[0].first, windows[0].end, 1e9, nullptr);
        first.push_back((Now() - a) / kWindow);
        a = Now();
        RunCalls(timedCopy.text, kind.call, static_cast<Variant>(v), windows[2].first, windows[2].end, 1e9, nullptr);
        last.push_back((Now() - a) / kWindow);
      }
      TimeOf(row, v).startPerCall = Summarise(first).best;
      TimeOf(row, v).endPerCall = Summarise(last).best;
    }
  }

  // Whole runs on the copy fenced behind, interleaved; one that outruns its
  // budget is not repeated, and its time is projected from the windows (cost
  // per call growing in a straight line from the first calls to the last).
  std::vector<double> whole[kVariants];
  int runs = kind.most;
  for (int run = 0; run < runs; ++run) {
    double spent = 0;
    for (int v = 0; v < kVariants; ++v) {
      ScanTime& t = TimeOf(row, v);
      if (t.projected) continue;
      g_scanning = kVariantNames[v];
      double a = Now();
      bool complete = RunCalls(timedCopy.text, kind.call, static_cast<Variant>(v), 0, row.calls, budget, nullptr);
      double took = Now() - a;
      spent += took;
      if (complete) {
        whole[v].push_back(took);
      } else {
        t.projected = true;
      }
    }
    if (run == 0) runs = RunsWithin(budget, spent, kind.most);
  }
  g_scanning = "nothing";
  for (int v = 0; v < kVariants; ++v) {
    ScanTime& t = TimeOf(row, v);
    if (t.projected) {
      double projected = row.calls * (t.startPerCall + t.endPerCall) / 2;
      t.time.best = t.time.median = projected;
      t.time.runs = 0;
    } else {
      t.time = Summarise(whole[v]);
    }
  }
  return row;
}

// The scans of one width over one text, fenced copies made and released here.
template <typename C>
void RunWidth(Results& results, const std::basic_string<C>& text, const char* label, const ScanKind* kinds,
              size_t count, bool quick) {
  size_t need = (text.size() + 1) * sizeof(C);
  Placed checkCopy = Place(text.c_str(), need, false);
  Placed timedCopy = Place(text.c_str(), need, true);
  if (!checkCopy.text || !timedCopy.text) {
    fprintf(stderr, "no memory for the %s text\n", label);
  } else {
    for (size_t k = 0; k < count; ++k) {
      double a = Now();
      results.scans.rows.push_back(RunScan(kinds[k], label, text.size() * sizeof(C), checkCopy, timedCopy, quick));
      printf("  %-25s %-6s done in %.1f s\n", kinds[k].op, label, Now() - a);
      fflush(stdout);
    }
  }
  Release(checkCopy);
  Release(timedCopy);
}

}  // namespace

void RunScans(Results& results, bool quick) {
  g_narrow.lastPos = ExportOf<Fenwold<char>::LastPosFn>(g_modules.fenwold, "of_LastPos");
  g_narrow.getLineAt = ExportOf<Fenwold<char>::GetLineAtFn>(g_modules.fenwold, "of_GetLineAt");
  g_narrow.getIdentifier = ExportOf<Fenwold<char>::GetIdentifierFn>(g_modules.fenwold, "of_GetIdentifier");
  g_wide.lastPos = ExportOf<Fenwold<wchar_t>::LastPosFn>(g_modules.fenwold, "of_LastPosW");
  g_wide.getLineAt = ExportOf<Fenwold<wchar_t>::GetLineAtFn>(g_modules.fenwold, "of_GetLineAtW");
  g_wide.getIdentifier = ExportOf<Fenwold<wchar_t>::GetIdentifierFn>(g_modules.fenwold, "of_GetIdentifierW");
  g_strchr = ExportOf<StrchrFn>(g_modules.crt, "strchr");
  g_wcschr = ExportOf<WcschrFn>(g_modules.crt, "wcschr");
  g_wcslen = ExportOf<WcslenFn>(g_modules.crt, "wcslen");
  if (!g_modules.fenwold) {
    results.scans.missing = "fenwold.dll is not built yet";
    return;
  }
  if (!g_narrow.lastPos || !g_narrow.getLineAt || !g_narrow.getIdentifier || !g_wide.lastPos || !g_wide.getLineAt ||
      !g_wide.getIdentifier) {
    results.scans.missing = "fenwold.dll lacks one of of_LastPos, of_GetLineAt, of_GetIdentifier or their W twins";
    return;
  }
  if (!g_strchr || !g_wcschr || !g_wcslen) {
    results.scans.missing = "msvcrt.dll lacks strchr, wcschr or wcslen";
    return;
  }
  results.scans.available = true;
  AddVectoredExceptionHandler(1, OnFault);

  const ScanKind narrowKinds[] = {
      {"of_LastPos from the end", LAST_POS, LastPosCall<char>, 15},
      {"of_GetLineAt walk", WALK, WalkCall<char>, 9},
      {"of_GetIdentifier line", IDENTIFIER, IdentifierCall<char>, 9},
  };
  const ScanKind wideKinds[] = {
      {"of_LastPosW from the end", LAST_POS, LastPosCall<wchar_t>, 15},
      {"of_GetLineAtW walk", WALK, WalkCall<wchar_t>, 9},
      {"of_GetIdentifierW line", IDENTIFIER, IdentifierCall<wchar_t>, 9},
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
    RunWidth(results, script, size.label, narrowKinds, 3, quick);
    // The same script in UTF-16, as PowerBuilder 10 and later holds it.
    RunWidth(results, std::wstring(script.begin(), script.end()), size.label, wideKinds, 3, quick);
  }
}
