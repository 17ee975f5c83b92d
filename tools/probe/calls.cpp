// Calling tarnwick.dll and printing what it answers: each call with its
// result and lastResult, the text that tells why a call failed, and the text
// a collecting operation leaves for the host.
#include <string>

#include "probe.h"

void Print(const std::string& line) { Out(line + "\n"); }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Shown(const Words& words, size_t from, size_t count) {
  std::string shown;
  for (size_t i = from; i < from + count; ++i) shown += (i > from ? ", " : "") + Quoted(words[i]);
  return shown;
}

std::string Word(const Words& words, size_t i) { return i < words.size() ? words[i] : ""; }

// Prints "call = result, lastResult L" and, on a failure, the text that tells
// why: the bridge's own message, or ORCA's text fetched with
// ORCA_SessionGetError. Returns whether the operation succeeded.
bool Report(Probe* probe, const std::string& call, const std::string& result) {
  int32_t lastResult = probe->session.lastResult;
  Print(Format("%s = %s, lastResult %ld", call.c_str(), result.c_str(), static_cast<long>(lastResult)));
  if (lastResult == 0) return true;
  probe->failed = true;
  if (lastResult == HOST_BRIDGE_FAILED) {
    Print(Format("  errorText: %s", probe->errorText));
    return false;
  }
  int32_t value = 0;
  if (Call(probe, "ORCA_SessionGetError", &value)) {
    Print(Format("  ORCA_SessionGetError = %ld: %s", static_cast<long>(value), probe->errorText));
    probe->session.lastResult = lastResult;
  }
  return false;
}

bool Report(Probe* probe, const std::string& call, int32_t result) {
  return Report(probe, call, Format("%ld", static_cast<long>(result)));
}

// With a string of n spaces, as the host does.
bool FetchText(Probe* probe, int32_t n, std::string* text) {
  if (n <= 0) return true;
  std::string destination = Space(static_cast<size_t>(n));
  int32_t result = 0;
  if (!Call(probe, "ORCA_ReturnTheData", &result, &destination[0])) return false;
  if (!Report(probe, Format("ORCA_ReturnTheData(Space(%ld))", static_cast<long>(n)), result)) return false;
  *text = destination.c_str();
  return true;
}

void Fetch(Probe* probe, int32_t n) {
  std::string text;
  if (n > 0 && FetchText(probe, n, &text)) {
    probe->received = text;
    probe->hasReceived = true;
  }
}

std::string OrcaText(Probe* probe) {
  int32_t lastResult = probe->session.lastResult;
  if (lastResult == HOST_BRIDGE_FAILED) return probe->errorText;
  int32_t value = 0;
  std::string text;
  if (Call(probe, "ORCA_SessionGetError", &value)) text = probe->errorText;
  probe->session.lastResult = lastResult;
  return text;
}
