// The table on standard output, the goals, and the same figures as JSON.
// Ratios use medians of runs taken side by side; best times are kept as well.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "bench.h"
#include "host_api.h"

namespace {

// One line of the Goals list: the target in words, whether it was met, and the measured evidence.
// A missed goal only changes what is printed and written; main's exit code does not depend on it.
struct Goal {
  std::string text;
  bool holds;
  std::string figure;
};

// Nanoseconds per line from the median: 0.002 s over 8000 lines is 250. Zero lines give 0 instead
// of a division by zero.
double PerLine(const Timing& t, uint32_t lines) { return lines ? t.median * 1e9 / lines : 0; }
// Above 1 means a is slower than b. A b without a median, such as a Timing that was never filled,
// gives 0 instead of a division by zero.
double Ratio(const Timing& a, const Timing& b) { return b.median > 0 ? a.median / b.median : 0; }

// Null when that line count was not measured, so callers test the result before use. The pointer
// goes into collecting.rows and holds only while that vector is unchanged.
const CollectRow* RowOf(const Collecting& collecting, uint32_t lines) {
  for (const CollectRow& row : collecting.rows) {
    if (row.lines == lines) return &row;
  }
  return nullptr;
}

// Matches the labels by content, so op and text must be spelled exactly as the scans spell them. A
// label that no longer matches gives null, and the goals that depend on it silently drop out of
// the list.
const ScanRow* ScanOf(const Scans& scans, const char* op, const char* text) {
  for (const ScanRow& row : scans.rows) {
    if (strcmp(row.op, op) == 0 && strcmp(row.text, text) == 0) return &row;
  }
  return nullptr;
}

// The cost of the lines themselves at a small count: the call minus the call
// that delivers nothing.
double LinesCost(const Collecting& collecting, const CollectRow& row) {
  // fixed.total() also contains handing over a one-line text. With a call of 30 us and a fixed
  // cost of 5 us, 25 us remain for the lines. Both are separate medians, so noise can push the
  // difference to zero or below.
  return row.bridge.median - collecting.fixed.total();
}

// A part that did not run adds no goals, so it shortens the list instead of showing up as missed.
void CollectingGoals(const Collecting& collecting, std::vector<Goal>& goals) {
  if (!collecting.available) return;
  const std::string name = collecting.key;
  const CollectRow* small = RowOf(collecting, 8000);
  const CollectRow* large = RowOf(collecting, 1000000);
  // Without a row of a million lines, the largest count compared is 100000; the goal's text prints
  // the count actually used.
  if (!large) large = RowOf(collecting, 100000);
  if (small && large) {
    // Compares cost per line, not per call, so a collector that is linear stays near 1: 200 ns at
    // 8000 lines and 240 ns at the large count give x1.20, which holds.
    double growth = PerLine(large->bridge, large->lines) / PerLine(small->bridge, small->lines);
    goals.push_back({name + Format(": cost per line flat from 8000 to %u lines (within 1.3x)", large->lines),
                     growth <= 1.3, Format("x%.2f", growth)});
  }
  bool movesHold = true;
  // The fewest bytes per move over the rows. 1e300 stands for no row having moved, and the figure
  // below tests for it.
  double worst = 1e300;
  for (const CollectRow& row : collecting.rows) {
    // Integer division rounds the allowance down: 45000 bytes allow 4 moves, and a text shorter
    // than 10000 bytes allows none.
    if (row.moves > row.bytes / 10000) movesHold = false;
    if (row.moves) worst = std::min(worst, static_cast<double>(row.bytes) / row.moves);
  }
  goals.push_back({name + ": at most one text-block move per 10000 bytes", movesHold,
                   worst < 1e300 ? Format("fewest bytes per move %.0f", worst) : std::string("no move")});
  std::string fixedFigure;
  bool fixedHolds = true;
  // A count without a row is skipped. Each one present must hold for the goal to hold, and each
  // adds its own part to the figure.
  for (uint32_t lines : {60u, 400u}) {
    const CollectRow* row = RowOf(collecting, lines);
    if (!row) continue;
    double cost = LinesCost(collecting, *row);
    fixedHolds = fixedHolds && collecting.fixed.total() < cost;
    fixedFigure += Format("%s%u lines: fixed %.2f us, lines %.1f us", fixedFigure.empty() ? "" : "; ", lines,
                          collecting.fixed.total() * 1e6, cost * 1e6);
  }
  goals.push_back(
      {name + ": fixed cost of a call below the lines' cost at 60 and 400 entries", fixedHolds, fixedFigure});
  // Only the ratio to sprintf decides this goal; the ratio to one memcpy is printed beside it for
  // information.
  if (large) {
    double a = Ratio(large->bridge, large->sprintfLines);
    double b = Ratio(large->bridge, large->memcpyText);
    goals.push_back({name + Format(": within 1.5x of the C library's formatting at %u lines", large->lines), a <= 1.5,
                     Format("%.2fx sprintf, %.1fx one memcpy", a, b)});
  }
  // One differing row is enough to miss the goal for the whole operation.
  bool same = true;
  for (const CollectRow& row : collecting.rows) same = same && row.identical;
  goals.push_back(
      {name + ": the bridge's text equals the C library's, byte for byte", same, same ? "all N" : "differs"});
}

// The median of whole runs, or the estimate that stands in for it when the ScanTime is marked
// projected.
double Seconds(const ScanTime& t) { return t.time.median; }

// The editor's walk over the 1.4 MB text with fenwold's earlier byte loops,
// as the benchmark measured it: the goal is at least 5 times faster.
const double kOldWalkSeconds = 8.25;

// Pushes the goals against the checked baseline for all rows first and those against the limit in
// a second loop, so the printed list groups them by what they are compared with.
void ScanGoals(const Scans& scans, std::vector<Goal>& goals) {
  if (!scans.available) return;
  bool same = true;
  for (const ScanRow& row : scans.rows) {
    same = same && row.identical;
    // Below 1 means fenwold is the faster one: 3 ms against 2 ms is 1.50x and holds. The ratio to
    // the search alone does not decide, since that variant trusts the position and so does less
    // work.
    double checked = Seconds(row.fenwold) / Seconds(row.checked);
    double search = Seconds(row.fenwold) / Seconds(row.search);
    goals.push_back({Format("scan %s on %s within 2x of the baseline", row.op, row.text), checked <= 2.0,
                     Format("%.2fx the checked baseline, %.2fx the search alone%s", checked, search,
                            row.fenwold.projected ? " (fenwold's time projected)" : "")});
  }
  for (const ScanRow& row : scans.rows) {
    // The figure also gives both speeds in units of a million bytes per second: 1400000 bytes
    // covered in 0.7 ms are 2000 MB/s. It is marked projected when either side's time is an
    // estimate.
    double limit = Seconds(row.fenwold) / Seconds(row.limit);
    goals.push_back({Format("scan %s on %s within 2x of the limit", row.op, row.text), limit <= 2.0,
                     Format("%.2fx the limit (%.0f against %.0f MB/s)%s", limit,
                            row.coveredBytes / Seconds(row.fenwold) / 1e6, row.coveredBytes / Seconds(row.limit) / 1e6,
                            row.fenwold.projected || row.limit.projected ? ", projected" : "")});
  }
  goals.push_back({"scans give the baseline's answers", same, same ? "every answer compared" : "answers differ"});
  // These two labels pick the rows for the walk goals below. Without the 1.4 MB row both goals are
  // left out; without the 16 MB row only the growth goal is.
  const ScanRow* small = ScanOf(scans, "of_GetLineAt walk", "1.4 MB");
  const ScanRow* large = ScanOf(scans, "of_GetLineAt walk", "16 MB");
  if (small) {
    // Judged against the fixed kOldWalkSeconds, so 1.65 s is exactly 5.0x and still holds. The
    // byte loop timed in this run appears in the figure but does not decide.
    double faster = kOldWalkSeconds / Seconds(small->fenwold);
    goals.push_back(
        {Format("the editor's walk on 1.4 MB at least 5x faster than the byte loops' %.2f s", kOldWalkSeconds),
         faster >= 5.0,
         Format("%.3f s, %.1fx faster; %.1fx the byte loop measured in this run (%s%.2f s)", Seconds(small->fenwold),
                faster, Seconds(small->byteLoop) / Seconds(small->fenwold), small->byteLoop.projected ? "~" : "",
                Seconds(small->byteLoop))});
  }
  if (small && large) {
    // Dividing each time by its own text length cancels the size: 1.4 ms for 1.4 MB and 17.6 ms
    // for 16 MB give 1.10. A walk whose cost per line grew with the position would show a factor
    // well above that.
    double growth = (Seconds(large->fenwold) / large->textBytes) / (Seconds(small->fenwold) / small->textBytes);
    // Near 1 when a line costs the same wherever it lies in the text. 0 means no cost at the start
    // was recorded.
    double ends = large->fenwold.startPerCall > 0 ? large->fenwold.endPerCall / large->fenwold.startPerCall : 0;
    goals.push_back({"the editor's walk linear in the text's length (time per byte, 16 MB / 1.4 MB, within 1.3x)",
                     growth <= 1.3,
                     Format("x%.2f; per line at the end of the 16 MB text x%.1f its cost at the start", growth, ends)});
  }
  // A constant, not a measurement: Results carries no count of faults, so this line says only that
  // the run got as far as the report.
  goals.push_back({"no scan read outside the text (fenced pages)", true, "no fault"});
}

// Derived from the results alone, so PrintReport and WriteJson can each call it and get the same
// goals in the same order.
std::vector<Goal> Goals(const Results& results) {
  std::vector<Goal> goals;
  CollectingGoals(results.directory, goals);
  CollectingGoals(results.compile, goals);
  ScanGoals(results.scans, goals);
  return goals;
}

void PrintCollecting(const Collecting& collecting) {
  printf("\n%s\n", collecting.title);
  if (!collecting.available) {
    printf("  not run: %s\n", collecting.missing.c_str());
    return;
  }
  // The widths here repeat those of the row format below; change a column in both places or the
  // table shifts.
  printf("  %8s %10s %9s %8s %6s %10s %9s | %9s %7s | %9s %7s | %10s %7s | %s\n", "lines", "bytes", "ns/line", "MB/s",
         "moves", "bytes/mv", "handov ms", "sprintf", "/sprintf", "memcpy", "/memcpy", "naive", "/sprintf", "same");
  for (const CollectRow& row : collecting.rows) {
    // Both forms fill the same 18 characters, 10 for the time, a space and 7 for the ratio, so the
    // row prints them as one string. A skipped run shows its projected seconds in brackets and no
    // ratio.
    std::string naive = row.naiveRun
                            ? Format("%10.1f %7.2f", PerLine(row.naive, row.lines), Ratio(row.naive, row.sprintfLines))
                            : Format("%10s %7s", Format("(~%.0f s)", row.naiveProjected).c_str(), "-");
    // A row without moves prints a dash, which also avoids dividing by zero. The strings whose
    // c_str() is passed here are temporaries that live until the whole printf call has ended.
    printf("  %8u %10u %9.1f %8.1f %6u %10s %9.3f | %9.1f %7.2f | %9.2f %7.1f | %s | %s\n", row.lines, row.bytes,
           PerLine(row.bridge, row.lines), row.bytes / row.bridge.median / 1e6, row.moves,
           row.moves ? Format("%.0f", static_cast<double>(row.bytes) / row.moves).c_str() : "-",
           row.handOver.median * 1e3, PerLine(row.sprintfLines, row.lines), Ratio(row.bridge, row.sprintfLines),
           PerLine(row.memcpyText, row.lines), Ratio(row.bridge, row.memcpyText), naive.c_str(),
           row.identical ? "yes" : "NO");
  }
  printf(
      "  fixed cost of a call: %.2f us = %.2f us when ORCA delivers no record (blocks, zero-filling, release;\n"
      "  the stand-in's entry alone takes %.2f us of it) + %.2f us handing over a one-line text\n",
      collecting.fixed.total() * 1e6, collecting.fixed.emptyCall.median * 1e6,
      collecting.fixed.standinOnly.median * 1e6, collecting.fixed.handOverOne.median * 1e6);
  // Splits the call at the small counts, where the fixed cost weighs most. The last ratio is
  // printed as 0 when the lines' cost comes out at zero or below.
  for (uint32_t lines : {60u, 400u}) {
    const CollectRow* row = RowOf(collecting, lines);
    if (!row) continue;
    double cost = LinesCost(collecting, *row);
    printf("  %u lines: call %.2f us = fixed %.2f us + lines %.2f us (%.1f ns per line); fixed/lines %.2f\n", lines,
           row->bridge.median * 1e6, collecting.fixed.total() * 1e6, cost * 1e6, cost * 1e9 / lines,
           cost > 0 ? collecting.fixed.total() / cost : 0);
  }
}

void PrintScans(const Scans& scans) {
  printf(
      "\nScans: fenwold.dll against a C-library baseline that checks the position lies within the text\n"
      "(checked), the search alone (search), the limit (a plain SSE2 scan of 16-byte aligned blocks doing the\n"
      "same work) and fenwold's earlier byte loops; MB/s counts the text once per whole run; the W rows scan\n"
      "the same script as UTF-16 (twice the bytes)\n");
  if (!scans.available) {
    printf("  not run: %s\n", scans.missing.c_str());
    return;
  }
  // As in the collecting table, these widths must match the row format below.
  printf("  %-25s %-6s %8s %6s | %10s %7s | %10s %7s | %9s %7s | %9s %7s | %11s | %5s %5s %5s | %s\n", "scan", "text",
         "bytes", "calls", "fenwold ms", "MB/s", "checked ms", "MB/s", "search ms", "MB/s", "limit ms", "MB/s",
         "byte loop ms", "/chk", "/srch", "/lim", "same");
  for (const ScanRow& row : scans.rows) {
    // Returns text, not a number, so that the ~ of a projected time stays inside the right-aligned
    // column.
    auto ms = [](const ScanTime& t) { return Format("%s%.3f", t.projected ? "~" : "", t.time.median * 1e3); };
    // Uses coveredBytes, not textBytes: the speed counts what a whole run covers, and the row is
    // captured for that figure.
    auto mbs = [&row](const ScanTime& t) { return row.coveredBytes / Seconds(t) / 1e6; };
    printf("  %-25s %-6s %8u %6u | %10s %7.0f | %10s %7.0f | %9s %7.0f | %9s %7.0f | %11s | %5.2f %5.2f %5.2f | %s\n",
           row.op, row.text, row.textBytes, row.calls, ms(row.fenwold).c_str(), mbs(row.fenwold),
           ms(row.checked).c_str(), mbs(row.checked), ms(row.search).c_str(), mbs(row.search), ms(row.limit).c_str(),
           mbs(row.limit), ms(row.byteLoop).c_str(), Seconds(row.fenwold) / Seconds(row.checked),
           Seconds(row.fenwold) / Seconds(row.search), Seconds(row.fenwold) / Seconds(row.limit),
           row.identical ? "yes" : "NO");
  }
  // A second pass for the rows that have costs per call at both ends of the text. A startPerCall
  // of 0 is the default of a row without them, and such rows are passed over.
  for (const ScanRow& row : scans.rows) {
    if (row.fenwold.startPerCall <= 0) continue;
    printf(
        "  %s on %s, us per line at the start / end of the text: fenwold %.2f / %.2f, checked %.2f / %.2f, "
        "search %.2f / %.2f, limit %.2f / %.2f, byte loop %.2f / %.2f\n",
        row.op, row.text, row.fenwold.startPerCall * 1e6, row.fenwold.endPerCall * 1e6, row.checked.startPerCall * 1e6,
        row.checked.endPerCall * 1e6, row.search.startPerCall * 1e6, row.search.endPerCall * 1e6,
        row.limit.startPerCall * 1e6, row.limit.endPerCall * 1e6, row.byteLoop.startPerCall * 1e6,
        row.byteLoop.endPerCall * 1e6);
  }
  printf("  (~: a whole run outgrew its budget; its time is projected from the first and last %s)\n", "100 calls");
}

// ---- JSON -----------------------------------------------------------------------

std::string Quote(const std::string& text) {
  // Puts a backslash before quotes and backslashes and turns each control character, such as a tab
  // or a line break, into a space. The text a"b becomes "a\"b" with its outer quotes.
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    // Where char is signed, a byte from 0x80 up is negative and would pass for a control character
    // without the cast. With it, such bytes are copied unchanged.
    if (static_cast<unsigned char>(c) < 0x20) {
      out += ' ';
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// Nine significant digits instead of fixed decimals, because the times are in seconds and a
// fraction of a microsecond would otherwise round away.
std::string TimingJson(const Timing& t) {
  return Format("{\"best_s\": %.9g, \"median_s\": %.9g, \"runs\": %d}", t.best, t.median, t.runs);
}

// bytes must be the row's coveredBytes, so that mb_per_s agrees with the printed table.
std::string ScanTimeJson(const ScanTime& t, double bytes) {
  return Format(
      "{\"time\": %s, \"projected\": %s, \"mb_per_s\": %.2f, \"start_per_call_s\": %.9g, "
      "\"end_per_call_s\": %.9g}",
      TimingJson(t.time).c_str(), t.projected ? "true" : "false", bytes / t.time.median / 1e6, t.startPerCall,
      t.endPerCall);
}

// Writes one member of the top-level object and ends it with a comma on both paths, so another
// member has to follow it.
void CollectingJson(FILE* f, const Collecting& collecting) {
  fprintf(f, "  %s: {\n    \"available\": %s,\n", Quote(collecting.key).c_str(),
          collecting.available ? "true" : "false");
  if (!collecting.available) {
    fprintf(f, "    \"missing\": %s\n  },\n", Quote(collecting.missing).c_str());
    return;
  }
  fprintf(f,
          "    \"fixed\": {\"empty_call\": %s, \"standin_only\": %s, \"hand_over_one_line\": %s, \"total_s\": %.9g},\n",
          TimingJson(collecting.fixed.emptyCall).c_str(), TimingJson(collecting.fixed.standinOnly).c_str(),
          TimingJson(collecting.fixed.handOverOne).c_str(), collecting.fixed.total());
  fprintf(f, "    \"rows\": [\n");
  for (size_t k = 0; k < collecting.rows.size(); ++k) {
    const CollectRow& r = collecting.rows[k];
    fprintf(f,
            "      {\"lines\": %u, \"bytes\": %u, \"ns_per_line\": %.2f, \"ns_per_line_best\": %.2f, "
            "\"mb_per_s\": %.2f, \"moves\": %u, \"final_capacity\": %u, \"identical\": %s, \"last_result\": %d,\n"
            "       \"bridge\": %s, \"hand_over\": %s,\n"
            "       \"sprintf\": %s, \"ratio_sprintf\": %.3f,\n"
            "       \"memcpy\": %s, \"ratio_memcpy\": %.3f,\n",
            r.lines, r.bytes, PerLine(r.bridge, r.lines), r.lines ? r.bridge.best * 1e9 / r.lines : 0,
            r.bytes / r.bridge.median / 1e6, r.moves, r.finalCapacity, r.identical ? "true" : "false", r.lastResult,
            TimingJson(r.bridge).c_str(), TimingJson(r.handOver).c_str(), TimingJson(r.sprintfLines).c_str(),
            Ratio(r.bridge, r.sprintfLines), TimingJson(r.memcpyText).c_str(), Ratio(r.bridge, r.memcpyText));
    // Either branch closes the row's object opened above. A reader of the file must expect naive
    // to be null, with naive_projected_s in place of the ratio.
    if (r.naiveRun) {
      fprintf(f, "       \"naive\": %s, \"naive_ratio_sprintf\": %.3f}", TimingJson(r.naive).c_str(),
              Ratio(r.naive, r.sprintfLines));
    } else {
      fprintf(f, "       \"naive\": null, \"naive_projected_s\": %.1f}", r.naiveProjected);
    }
    // JSON allows no comma after the last element, so only the rows before it get one.
    fprintf(f, "%s\n", k + 1 < collecting.rows.size() ? "," : "");
  }
  fprintf(f, "    ]\n  },\n");
}

}  // namespace

void PrintReport(const Results& results) {
  const Machine& m = results.machine;
  printf("\n==== tarnwick / fenwold benchmark%s ====\n", results.quick ? " (quick)" : "");
  // These strings come from the command line and are empty when their options were not given.
  printf("machine: %s, nproc %s; %s; local zone %s\n", m.cpu.c_str(), m.nproc.c_str(), m.wine.c_str(), m.zone.c_str());
  printf("collecting: ns/line, MB/s and ratios from medians; the bridge against the same lines made by the\n");
  printf("  C library (localtime, sprintf) into one buffer (sprintf), one memcpy of the text (memcpy), and a\n");
  printf("  naive collector taking a new block and copying the whole text on every line (naive), in ns/line\n");
  PrintCollecting(results.directory);
  PrintCollecting(results.compile);
  PrintScans(results.scans);
  printf("\nGoals\n");
  for (const Goal& goal : Goals(results)) {
    // The blank after "holds" makes it as wide as MISSED, which keeps the goals' texts aligned.
    printf("  [%s] %s: %s\n", goal.holds ? "holds " : "MISSED", goal.text.c_str(), goal.figure.c_str());
  }
  printf("\nwhole run: %.0f s\n", results.seconds);
  // Pushes the report out before main goes on to the JSON file, so it is already visible if that
  // step fails.
  fflush(stdout);
}

// Replaces a file already at path. Returns false when it cannot be opened or when closing it
// reports an error; main then exits with 1, after the report has been printed.
bool WriteJson(const Results& results, const char* path) {
  FILE* f = fopen(path, "w");
  if (!f) return false;
  const Machine& m = results.machine;
  fprintf(f, "{\n  \"machine\": {\"cpu\": %s, \"nproc\": %s, \"zone\": %s, \"wine\": %s},\n", Quote(m.cpu).c_str(),
          Quote(m.nproc).c_str(), Quote(m.zone).c_str(), Quote(m.wine).c_str());
  fprintf(f, "  \"quick\": %s,\n  \"seconds\": %.1f,\n", results.quick ? "true" : "false", results.seconds);
  CollectingJson(f, results.directory);
  CollectingJson(f, results.compile);
  fprintf(f, "  \"scans\": {\n    \"available\": %s,\n", results.scans.available ? "true" : "false");
  if (!results.scans.available) {
    // An unavailable part is still written, with the reason, so the scans member exists in either
    // case.
    fprintf(f, "    \"missing\": %s\n  },\n", Quote(results.scans.missing).c_str());
  } else {
    fprintf(f, "    \"rows\": [\n");
    for (size_t k = 0; k < results.scans.rows.size(); ++k) {
      const ScanRow& r = results.scans.rows[k];
      fprintf(f,
              "      {\"scan\": %s, \"text\": %s, \"text_bytes\": %u, \"calls\": %u, \"identical\": %s, "
              "\"answers_compared\": %u,\n       \"fenwold\": %s,\n       \"checked\": %s,\n       \"search\": %s,\n"
              "       \"limit\": %s,\n       \"byte_loop\": %s,\n"
              "       \"ratio_checked\": %.3f, \"ratio_search\": %.3f, \"ratio_limit\": %.3f, "
              "\"ratio_byte_loop\": %.3f}%s\n",
              Quote(r.op).c_str(), Quote(r.text).c_str(), r.textBytes, r.calls, r.identical ? "true" : "false",
              r.compared, ScanTimeJson(r.fenwold, r.coveredBytes).c_str(),
              ScanTimeJson(r.checked, r.coveredBytes).c_str(), ScanTimeJson(r.search, r.coveredBytes).c_str(),
              ScanTimeJson(r.limit, r.coveredBytes).c_str(), ScanTimeJson(r.byteLoop, r.coveredBytes).c_str(),
              Seconds(r.fenwold) / Seconds(r.checked), Seconds(r.fenwold) / Seconds(r.search),
              Seconds(r.fenwold) / Seconds(r.limit), Seconds(r.fenwold) / Seconds(r.byteLoop),
              k + 1 < results.scans.rows.size() ? "," : "");
    }
    fprintf(f, "    ]\n  },\n");
  }
  // The goals are written whether or not the parts ran, and come last: the members before them end
  // in a comma and this one does not.
  fprintf(f, "  \"goals\": [\n");
  std::vector<Goal> goals = Goals(results);
  for (size_t k = 0; k < goals.size(); ++k) {
    fprintf(f, "    {\"goal\": %s, \"holds\": %s, \"figure\": %s}%s\n", Quote(goals[k].text).c_str(),
            goals[k].holds ? "true" : "false", Quote(goals[k].figure).c_str(), k + 1 < goals.size() ? "," : "");
  }
  fprintf(f, "  ]\n}\n");
  // Buffered output may reach the disk only here, so a full disk can first show as a failed
  // fclose.
  return fclose(f) == 0;
}
