// The outcome of a run as JSON, for a build server to read: every command
// with its calls, results and ORCA's texts, the counts of a compile, and the
// compiler's messages as records. Texts from ORCA are in the ANSI code page;
// every character outside ASCII is written as a \u escape, so the file is
// plain ASCII and valid whatever reads it.
#include "json.h"

#include <windows.h>

#include "common/files.h"
#include "common/format.h"

namespace {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  std::wstring wide;
  if (!text.empty()) {
    // The first call only measures. With the length passed explicitly, no terminator is counted,
    // so n is exactly the number of units the second call fills in.
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    wide.resize(static_cast<size_t>(n));
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  }
  for (wchar_t c : wide) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c > 0x7E) {
      out += Format("\\u%04X", static_cast<unsigned>(c));  // a UTF-16 unit; pairs stay pairs
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Number(long value) { return Format("%ld", value); }

// The indent is that of the line holding the key: records go two spaces deeper and the closing
// bracket returns to it.
std::string Calls(const std::vector<CallRecord>& calls, const std::string& indent) {
  if (calls.empty()) return "[]";
  std::string out = "[";
  for (size_t i = 0; i < calls.size(); ++i) {
    const CallRecord& call = calls[i];
    // The separator goes before each record, so no comma trails the last one, which JSON forbids.
    out += (i ? ",\n" : "\n") + indent + "  {\"call\": " + JsonString(call.call) +
           ", \"result\": " + JsonString(call.result) + ", \"lastResult\": " + Number(call.lastResult) +
           ", \"text\": " + JsonString(call.text) + "}";
  }
  return out + "\n" + indent + "]";
}

// The compiler's messages, each with its context (the script it is in) and
// its place in the file; ORCA's context lines are that context, not messages.
std::string Messages(const std::vector<CompilerMessage>& messages, const std::string& indent) {
  std::string out;
  for (const CompilerMessage& m : messages) {
    if (m.context) continue;
    // The comma depends on what has been written, not on an index: after a skipped context line at
    // the front, an index would put a comma before the first record. A file line of 0 means the
    // place is unknown and becomes null.
    out += (out.empty() ? "\n" : ",\n") + indent + "  {\"entry\": " + JsonString(m.entry) +
           ", \"context\": " + JsonString(m.script) + ", \"level\": " + Number(m.level) +
           ", \"number\": " + JsonString(m.number) + ", \"text\": " + JsonString(m.text) +
           ", \"column\": " + Number(m.column) + ", \"line\": " + Number(m.line) +
           ", \"file\": " + (m.file.empty() ? std::string("null") : JsonString(m.file)) +
           ", \"fileLine\": " + (m.fileLine > 0 ? Number(m.fileLine) : std::string("null")) + "}";
  }
  return out.empty() ? "[]" : "[" + out + "\n" + indent + "]";
}

std::string Texts(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (size_t i = 0; i < texts.size(); ++i) out += (i ? ", " : "") + JsonString(texts[i]);
  return out + "]";
}

// The command's result: that of its last failed call, or of its last call
// other than the fetch of a text.
const CallRecord* Deciding(const CommandOutcome& outcome) {
  // The test comes before the decrement, so the unsigned index stops cleanly: three calls are
  // visited as 2, 1, 0.
  for (size_t i = outcome.calls.size(); i-- > 0;)
    if (outcome.calls[i].lastResult != 0) return &outcome.calls[i];
  // Reached only when every lastResult is 0. The compare covers the 18 characters of the name, so
  // whatever follows them does not matter. The pointer returned points into outcome.calls and
  // lasts only while that vector is unchanged.
  for (size_t i = outcome.calls.size(); i-- > 0;)
    if (outcome.calls[i].call.compare(0, 18, "ORCA_ReturnTheData") != 0) return &outcome.calls[i];
  return nullptr;
}

}  // namespace

std::string FailureReason(const CommandOutcome& outcome) {
  if (!outcome.problem.empty()) return outcome.problem;
  // Searches backwards as Deciding does, so without a problem of its own the command's reason and
  // its reported lastResult come from the same call.
  for (size_t i = outcome.calls.size(); i-- > 0;) {
    const CallRecord& call = outcome.calls[i];
    if (call.lastResult != 0)
      return Format("lastResult %ld: %s", static_cast<long>(call.lastResult), call.text.c_str());
  }
  if (!outcome.summary.empty()) return outcome.summary;
  return "it failed before any call of tarnwick.dll";
}

// Takes two clocks: the system time is for people to read, while the performance counter measures
// the duration and is not moved when the system time is set.
Stopwatch StartWatch() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  LARGE_INTEGER ticks;
  QueryPerformanceCounter(&ticks);
  return {Format("%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                 now.wSecond, now.wMilliseconds),
          static_cast<int64_t>(ticks.QuadPart)};
}

void StopWatch(const Stopwatch& watch, CommandOutcome* outcome) {
  LARGE_INTEGER ticks, frequency;
  QueryPerformanceCounter(&ticks);
  QueryPerformanceFrequency(&frequency);
  outcome->started = watch.started;
  // Converting before the division keeps the fraction: 25,000,000 ticks at 10,000,000 a second
  // give 2.5.
  outcome->seconds = frequency.QuadPart > 0
                         ? static_cast<double>(ticks.QuadPart - watch.ticks) / static_cast<double>(frequency.QuadPart)
                         : 0;
}

bool WriteJson(const std::string& file, const RunOutcome& run) {
  // Totals over the whole run, written even when they are 0; a command's own counts appear only if
  // it is marked as counted.
  int imported = 0, regenerated = 0, failed = 0;
  for (const CommandOutcome& outcome : run.outcomes) {
    imported += outcome.imported;
    regenerated += outcome.regenerated;
    failed += outcome.failedEntries;
  }
  std::string out = "{\n";
  out += "  \"script\": " + (run.script.empty() ? std::string("null") : JsonString(run.script)) + ",\n";
  out += "  \"exitCode\": " + Number(run.exitCode) + ",\n";
  out += "  \"ok\": " + std::string(run.exitCode == 0 ? "true" : "false") + ",\n";
  out += "  \"problems\": " + Texts(run.problems) + ",\n";
  out += "  \"imported\": " + Number(imported) + ",\n";
  out += "  \"regenerated\": " + Number(regenerated) + ",\n";
  out += "  \"failed\": " + Number(failed) + ",\n";
  out += "  \"session\": " + Calls(run.sessionCalls, "  ") + ",\n";
  out += "  \"commands\": [";
  for (size_t i = 0; i < run.outcomes.size(); ++i) {
    const CommandOutcome& o = run.outcomes[i];
    // Null when the command made no call, or only successful fetches of text. Result and
    // lastResult are then null, but orcaText is an empty string.
    const CallRecord* deciding = Deciding(o);
    out += i ? ",\n" : "\n";
    out += "    {\n";
    out += "      \"line\": " + Number(o.line) + ",\n";
    out += "      \"command\": " + JsonString(o.command) + ",\n";
    out += "      \"ok\": " + std::string(o.ok ? "true" : "false") + ",\n";
    out += "      \"result\": " + (deciding ? JsonString(deciding->result) : std::string("null")) + ",\n";
    out += "      \"lastResult\": " + (deciding ? Number(deciding->lastResult) : std::string("null")) + ",\n";
    out += "      \"orcaText\": " + JsonString(deciding ? deciding->text : std::string()) + ",\n";
    out += "      \"started\": " + (o.started.empty() ? std::string("null") : JsonString(o.started)) + ",\n";
    out += "      \"seconds\": " + Format("%.3f", o.seconds) + ",\n";
    out += "      \"problem\": " + (o.ok ? std::string("null") : JsonString(FailureReason(o))) + ",\n";
    out += "      \"summary\": " + JsonString(o.summary) + ",\n";
    if (o.counted) {
      out += "      \"imported\": " + Number(o.imported) + ",\n";
      out += "      \"regenerated\": " + Number(o.regenerated) + ",\n";
      out += "      \"failed\": " + Number(o.failedEntries) + ",\n";
    }
    out += "      \"messages\": " + Messages(o.messages, "      ") + ",\n";
    out += "      \"linkMessages\": " + Texts(o.linkMessages) + ",\n";
    out += "      \"calls\": " + Calls(o.calls, "      ") + "\n";
    out += "    }";
  }
  // A run without commands, such as a mistaken command line, closes the bracket at once and gives
  // [].
  out += run.outcomes.empty() ? "]\n" : "\n  ]\n";
  out += "}\n";
  return WriteWholeFile(file, out);
}
