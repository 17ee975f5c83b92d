// Calling tarnwick.dll and printing what it answers: each call with its
// result and lastResult, the text that tells why a call failed, and the text
// a collecting operation leaves for the host.
#include "calls.h"

#include <stdio.h>

#include "messages.h"
#include "words.h"

namespace {

std::string* held = nullptr;  // where Print writes while a quiet run holds a command's output

// The call log of the command being run, or of the session outside commands.
std::vector<CallRecord>* Calls(Probe* probe) { return probe->outcome ? &probe->outcome->calls : &probe->sessionCalls; }

}  // namespace

void Emit(const std::string& text) {
  if (held) {
    *held += text;
  } else {
    Out(text);
  }
}

void Print(const std::string& line) { Emit(line + "\n"); }

// On standard error, or in a quiet run with the command's held lines.
void Progress(const std::string& line) {
  if (held) {
    *held += line + "\n";
    return;
  }
  fflush(stdout);  // so that a run redirected to one file reads in order
  fputs((line + "\n").c_str(), stderr);
  fflush(stderr);
}

void Count(Probe* probe, int imported, int regenerated, int failed) {
  if (!probe->outcome) return;
  probe->outcome->counted = true;
  probe->outcome->imported += imported;
  probe->outcome->regenerated += regenerated;
  probe->outcome->failedEntries += failed;
}

std::string* HoldOutput(std::string* into) {
  std::string* previous = held;
  held = into;
  return previous;
}

void Problem(Probe* probe, const std::string& text) {
  Print(text);
  probe->failed = true;
  if (probe->outcome && probe->outcome->problem.empty()) probe->outcome->problem = text;
}

void PrintLeftOver(Probe* probe, bool visible) {
  if (!probe->summary.empty()) Print(probe->summary);
  if (!probe->hasReceived || probe->quiet) return;
  Print(Format("text received, %lu bytes:", static_cast<unsigned long>(probe->received.size())));
  Emit(visible ? VisibleText(probe->received.data(), probe->received.size(), "") : probe->received);
}

bool Report(Probe* probe, const std::string& call, const std::string& result) {
  int32_t lastResult = probe->session.lastResult;
  Print(Format("%s = %s, lastResult %ld", call.c_str(), result.c_str(), static_cast<long>(lastResult)));
  Calls(probe)->push_back({call, result, lastResult, std::string()});
  if (lastResult == 0) return true;
  probe->failed = true;
  if (lastResult == BRIDGE_FAILED) {
    Print(Format("  errorText: %s", probe->errorText));
    Calls(probe)->back().text = probe->errorText;
    return false;
  }
  // With ORCA 7 the entry returns nothing, so its value means nothing: only
  // the text is shown.
  int32_t value = 0;
  if (Call(probe, "ORCA_SessionGetError", &value)) {
    Print(Format("  ORCA_SessionGetError: %s", probe->errorText));
    Calls(probe)->back().text = probe->errorText;
    probe->session.lastResult = lastResult;
  }
  return false;
}

bool Report(Probe* probe, const std::string& call, int32_t result) {
  return Report(probe, call, Format("%ld", static_cast<long>(result)));
}

// With a string of n spaces, as the host does.
// The text of a compile or a build is also kept as the command's messages.
bool FetchText(Probe* probe, int32_t n, std::string* text) {
  if (n <= 0) return true;
  std::string collected = Calls(probe)->empty() ? "" : Calls(probe)->back().call;
  std::string destination = Space(static_cast<size_t>(n));
  int32_t result = 0;
  if (!Call(probe, "ORCA_ReturnTheData", &result, &destination[0])) return false;
  if (!Report(probe, Format("ORCA_ReturnTheData(Space(%ld))", static_cast<long>(n)), result)) return false;
  *text = destination.c_str();
  if (probe->outcome && collected.compare(0, 17, "ORCA_CompileEntry") == 0) {
    for (const CompilerMessage& message : GroupCompilerMessages(*text, std::vector<std::string>()))
      probe->outcome->messages.push_back(message);
  } else if (probe->outcome && collected.compare(0, 21, "ORCA_ExecutableCreate") == 0) {
    for (const std::string& line : Split(*text, '\n'))
      if (!line.empty()) probe->outcome->linkMessages.push_back(line.substr(0, line.size() - (line.back() == '\r')));
  }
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
  if (lastResult == BRIDGE_FAILED) return probe->errorText;
  int32_t value = 0;
  std::string text;
  if (Call(probe, "ORCA_SessionGetError", &value)) text = probe->errorText;
  probe->session.lastResult = lastResult;
  return text;
}
