// Calling tarnwick.dll as a host does and printing what it answers: each call
// with its result and lastResult, the text that tells why a call failed, the
// text a collecting operation leaves for the host, and every call recorded in
// the outcome of the command being run.
#ifndef TOOLS_PROBE_CALLS_H
#define TOOLS_PROBE_CALLS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "host_api.h"
#include "options.h"
#include "outcome.h"

// One run: the bridge, the host's session record, the ORCA session as this
// run has set it, and what is printed.
struct Probe {
  const Options* options;  // of the command being run
  HMODULE bridge;
  HostSession session;
  char errorText[256];
  bool failed;
  std::string received;  // the text the host received, printed last
  bool hasReceived;
  std::string summary;  // printed after the command
  bool quiet;           // print a step's lines only when it fails
  bool single;          // one command of the command line, not a script's
  bool textOnly;        // --text-only: the text received is all standard output holds
  bool open;
  bool librariesSet;    // ORCA takes the library list once per session
  bool applicationSet;  // and the current application once
  std::vector<std::string> libraries;
  std::string applicationLibrary;
  std::string applicationName;
  std::vector<std::string> created;      // libraries this run created: never backed up
  CommandOutcome* outcome;               // the command being run, or null
  std::vector<CallRecord> sessionCalls;  // calls outside any command
};

// ---- Printing ----
//
// The probe's own lines end in CR LF, as ORCA's texts do, so a log holding
// both reads alike throughout. Standard output and standard error are in
// binary mode (OutBinary): a text received goes out byte for byte, its CR LF
// never doubled.

// One line of the probe's, on standard output (an LF within it becomes CR LF).
void Print(const std::string& line);
// While into is not null, Print appends to it instead of printing; returns
// where Print wrote before.
std::string* HoldOutput(std::string* into);
// Text where Print writes now, as it is.
void Emit(const std::string& text);
// A line on standard error: the progress of a long run. In a quiet run it is
// held with the step's lines.
void Progress(const std::string& line);
// Text on standard error, its lines ended in CR LF (one is added at its end
// when missing). Standard output is flushed first, so a run redirected into
// one file (> log 2>&1) reads in the order it was written. Every write of the
// probe to standard error goes through here.
void Notice(const std::string& text);
// A Windows error with the system's text for it: "error 126: The specified
// module could not be found."
std::string WindowsError(unsigned long error);

// Runs step; in a quiet run its lines are held and printed only when it
// fails (step returns false).
template <typename F>
bool QuietStep(Probe* probe, F step) {
  if (!probe->quiet) return step();
  std::string held;
  std::string* previous = HoldOutput(&held);
  bool ok = step();
  HoldOutput(previous);
  if (!ok) Emit(held);
  return ok;
}

// A command's own failure, not an ORCA call's: printed and recorded.
void Problem(Probe* probe, const std::string& text);
// Adds to the counts of the command being run: entries imported, regenerated
// and failed.
void Count(Probe* probe, int imported, int regenerated, int failed);
// What a command leaves, printed after it: its summary, then the text the
// host received, visible as --visible shows it. A quiet script leaves the
// texts out; with --text-only the text alone goes to standard output, as it
// is and even while the output is held.
void PrintLeftOver(Probe* probe, bool visible);

// ---- Calls ----

// Calls the bridge's export name with the session first; false, printed,
// when the bridge has no such export.
template <typename R, typename... A>
bool Call(Probe* probe, const char* name, R* result, A... args) {
  if (CallExport(probe->bridge, name, result, &probe->session, args...)) return true;
  Print(Format("tarnwick.dll has no export %s", name));
  probe->failed = true;
  return false;
}

// Prints "call = result, lastResult L" and, on a failure, the text that tells
// why: the bridge's own message, or ORCA's text fetched with
// ORCA_SessionGetError. Returns whether the operation succeeded.
bool Report(Probe* probe, const std::string& call, const std::string& result);
bool Report(Probe* probe, const std::string& call, int32_t result);
// Fetches the n bytes a collecting operation left into text; true when
// there was nothing to fetch or the fetch succeeded.
bool FetchText(Probe* probe, int32_t n, std::string* text);
// Fetches the text as the one the host receives.
void Fetch(Probe* probe, int32_t n);
// The text that tells why the last operation failed, printing nothing;
// lastResult stays as it was.
std::string OrcaText(Probe* probe);

// Runs a collecting operation with its arguments, reports it and fetches its text.
template <typename... A>
void CollectAndFetch(Probe* probe, const char* name, const std::string& shown, A... args) {
  int32_t n = 0;
  if (!Call(probe, name, &n, args...)) return;
  Report(probe, std::string(name) + "(" + shown + ")", n);
  Fetch(probe, n);
}

// Runs an operation that returns only its result, and reports it.
template <typename... A>
void CallAndReport(Probe* probe, const char* name, const std::string& shown, A... args) {
  int32_t result = 0;
  if (Call(probe, name, &result, args...)) Report(probe, std::string(name) + "(" + shown + ")", result);
}

#endif
