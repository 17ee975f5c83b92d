// Scripts: a text file of commands run in one ORCA session. Every line is
// read and checked before the session opens, so a mistake in the script
// (an unknown command, a wrong argument count, an unset variable) stops
// nothing half done; then the lines run in order, each command exactly as it
// runs from the command line.
#include "script.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "calls.h"
#include "commands.h"
#include "common/files.h"
#include "json.h"
#include "session.h"
#include "words.h"

namespace {

enum StepKind { STEP_COMMAND, STEP_SET_LIBRARIES, STEP_SET_APPLICATION, STEP_ECHO };

// One line of a script that does something, as the check left it.
struct ScriptStep {
  int line;
  StepKind kind;
  std::string text;  // the line with its variables replaced; for echo, what it prints
  Options options;   // a command's words and options
  const Command* command;
  std::vector<std::string> libraries;  // set libs
  std::string applicationLibrary;      // set app
  std::string applicationName;
};

struct ScriptVariable {
  std::string name;
  std::string value;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

bool IsNameChar(char c, bool first) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (!first && c >= '0' && c <= '9');
}

// Whether text starts with word followed by a blank or its end; rest is what follows.
bool StartsWithWord(const std::string& text, const char* word, std::string* rest) {
  size_t n = strlen(word);
  if (text.compare(0, n, word) != 0 || (text.size() > n && !IsBlank(text[n]))) return false;
  *rest = Trimmed(text.substr(n));
  return true;
}

// Replaces $(NAME) by the script's variable or, failing that, the environment
// variable of that name, and $$ by $; a name set nowhere is a mistake.
bool Expand(const std::string& text, const std::vector<ScriptVariable>& variables, std::string* out,
            std::string* problem) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '$' || i + 1 >= text.size() || (text[i + 1] != '$' && text[i + 1] != '(')) {
      *out += text[i];
      continue;
    }
    if (text[i + 1] == '$') {
      *out += '$';
      ++i;
      continue;
    }
    size_t close = text.find(')', i + 2);
    if (close == std::string::npos) {
      *problem = "$( without its )";
      return false;
    }
    std::string name = text.substr(i + 2, close - i - 2);
    bool found = false;
    for (size_t v = variables.size(); v-- > 0 && !found;) {
      if (variables[v].name == name) {
        *out += variables[v].value;
        found = true;
      }
    }
    if (!found && !name.empty()) {
      DWORD n = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
      if (n > 0) {
        std::string value(n, '\0');
        n = GetEnvironmentVariableA(name.c_str(), &value[0], n);
        value.resize(n);
        *out += value;
        found = true;
      }
    }
    if (!found) {
      *problem = "$(" + name + ") is not set";
      return false;
    }
    i = close;
  }
  return true;
}

// Splits a line into words as a Windows program's command line is split:
// blanks separate words, double quotes group, "" inside quotes is a quote,
// and backslashes are plain except before a quote, where each pair is one
// backslash and an odd one makes the quote plain.
bool Tokenize(const std::string& text, Words* words, std::string* problem) {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size()) break;
    std::string word;
    bool quoted = false;
    for (; i < text.size(); ++i) {
      char c = text[i];
      if (c == '\\') {
        size_t n = 0;
        while (i + n < text.size() && text[i + n] == '\\') ++n;
        if (i + n < text.size() && text[i + n] == '"') {
          word.append(n / 2, '\\');
          i += n;
          if (n % 2) {
            word += '"';
            continue;
          }
          c = '"';  // an even run: the quote below does what a quote does
        } else {
          word.append(n, '\\');
          i += n - 1;
          continue;
        }
      }
      if (c == '"') {
        if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
          word += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
        continue;
      }
      if (!quoted && IsBlank(c)) break;
      word += c;
    }
    if (quoted) {
      *problem = "a quote is not closed";
      return false;
    }
    words->push_back(word);
  }
  return true;
}

// The session a script's line runs in, as the lines before it set it.
struct ScriptSession {
  std::vector<std::string> libraries;
  bool application = false;
};

// Reads one line into step; false with problem for a mistake, true with
// *empty for a blank line, a comment or a variable set.
bool ReadLine(const std::string& raw, std::vector<ScriptVariable>* variables, ScriptSession* session, ScriptStep* step,
              bool* empty, std::string* problem) {
  *empty = true;
  std::string line = Trimmed(raw);
  if (line.empty() || line[0] == '#') return true;
  std::string rest;
  if (StartsWithWord(line, "set", &rest)) {
    size_t n = 0;
    while (n < rest.size() && IsNameChar(rest[n], n == 0)) ++n;
    std::string after = Trimmed(rest.substr(n));
    if (n > 0 && !after.empty() && after[0] == '=') {
      ScriptVariable variable = {rest.substr(0, n), std::string()};
      if (!Expand(Trimmed(after.substr(1)), *variables, &variable.value, problem)) return false;
      variables->push_back(variable);
      return true;
    }
  }
  *empty = false;
  if (!Expand(line, *variables, &step->text, problem)) return false;
  if (StartsWithWord(step->text, "echo", &rest)) {
    step->kind = STEP_ECHO;
    step->text = rest;
    return true;
  }
  Words words;
  if (!Tokenize(step->text, &words, problem)) return false;
  if (words.empty()) {
    *empty = true;  // nothing is left once its variables are replaced
    return true;
  }
  if (words[0] == "set") {
    std::string what = Word(words, 1);
    if ((what != "libs" && what != "app") || words.size() != 3) {
      *problem = "set takes libs A.pbl;B.pbl, app LIB:NAME or NAME = VALUE";
      return false;
    }
    if (what == "libs") {
      step->kind = STEP_SET_LIBRARIES;
      step->libraries = LibraryList(words[2]);
      if (step->libraries.empty()) {
        *problem = "set libs takes a list A.pbl;B.pbl";
        return false;
      }
      // A second list opens a new session, without the application.
      if (!session->libraries.empty()) session->application = false;
      session->libraries = step->libraries;
      return true;
    }
    if (!SplitApplication(words[2], &step->applicationLibrary, &step->applicationName)) {
      *problem = "set app takes LIBRARY:NAME";
      return false;
    }
    step->kind = STEP_SET_APPLICATION;
    session->application = true;
    return true;
  }
  step->kind = STEP_COMMAND;
  Options& options = step->options;
  if (!ParseArguments(words, &options, problem)) return false;
  if (!CheckPlace(options, PLACE_SCRIPT, problem)) return false;
  if (options.words.empty()) {
    *problem = "no command on the line";
    return false;
  }
  step->command = FindCommand(options.words[0]);
  if (!step->command) {
    *problem = UnknownCommand(options.words[0]);
    return false;
  }
  std::string name = step->command->name;
  if (name == "run") {
    *problem = "a script cannot run another script";
    return false;
  }
  if ((Given(options, OPTION_LIBS) || Given(options, OPTION_APP)) && name != "bootstrap") {
    *problem = "in a script, set libs and set app set the library list and the application";
    return false;
  }
  if (!CheckCommand(&options, *step->command, session->libraries, session->application, problem)) return false;
  if (name == "bootstrap") {  // the session it leaves open
    session->libraries = options.libraries;
    session->application = true;
  }
  return true;
}

// Reads and checks the whole script; every mistake goes into problems.
bool ReadScript(const std::string& path, std::vector<ScriptStep>* steps, std::vector<std::string>* problems) {
  std::string content;
  if (!ReadWholeFile(path, &content)) {
    problems->push_back(path + ": cannot read the script");
    return false;
  }
  if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) content.erase(0, 3);
  std::vector<ScriptVariable> variables;
  ScriptSession session;
  std::vector<std::string> lines = Split(content, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string raw = lines[i];
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    ScriptStep step = {};
    step.line = static_cast<int>(i + 1);
    bool empty = true;
    std::string problem;
    if (!ReadLine(raw, &variables, &session, &step, &empty, &problem)) {
      problems->push_back(Format("%s:%d: %s", path.c_str(), step.line, problem.c_str()));
    } else if (!empty) {
      steps->push_back(step);
    }
  }
  return problems->empty();
}

// ORCA takes the library list and the application once a session: a second
// one ends the session and opens a new one.
bool Renew(Probe* probe, const ScriptStep& step, const char* what) {
  bool lost = step.kind == STEP_SET_LIBRARIES && probe->applicationSet;
  Print(Format("line %d: %s is set a second time: the session is closed and a new one opened%s", step.line, what,
               lost ? "; it has no current application until set app" : ""));
  CloseSession(probe);
  return OpenSession(probe);
}

// Opens the session a step needs; its calls are the session's, not the step's.
bool Opened(Probe* probe, CommandOutcome* outcome) {
  if (probe->open || OpenSession(probe)) return true;
  outcome->problem = "the ORCA session could not be opened";
  return false;
}

bool RunStep(Probe* probe, const ScriptStep& step, CommandOutcome* outcome) {
  switch (step.kind) {
    case STEP_ECHO: Print(step.text); return true;
    case STEP_SET_LIBRARIES: {
      if (!Opened(probe, outcome)) return false;
      probe->outcome = outcome;
      bool ok = !probe->librariesSet || Renew(probe, step, "the library list");
      ok = ok && SetLibraryList(probe, step.libraries);
      probe->outcome = nullptr;
      return ok;
    }
    case STEP_SET_APPLICATION: {
      if (!Opened(probe, outcome)) return false;
      probe->outcome = outcome;
      std::vector<std::string> libraries = probe->libraries;
      bool hadLibraries = probe->librariesSet;
      bool ok = !probe->applicationSet ||
                (Renew(probe, step, "the application") && (!hadLibraries || SetLibraryList(probe, libraries)));
      ok = ok && SetApplication(probe, step.applicationLibrary, step.applicationName);
      probe->outcome = nullptr;
      return ok;
    }
    case STEP_COMMAND: break;
  }
  bool own = step.command->traits & COMMAND_OWNS_SESSIONS;
  if (!own && !Given(step.options, OPTION_OFFLINE) && !Opened(probe, outcome)) return false;
  bool ok = RunCommand(probe, step.options, *step.command, outcome);
  PrintLeftOver(probe, Given(step.options, OPTION_VISIBLE));
  return ok;
}

}  // namespace

int RunScript(const Options& options, const std::string& script) {
  RunOutcome record;
  record.script = script;
  std::vector<ScriptStep> steps;
  if (!ReadScript(script, &steps, &record.problems)) {
    for (const std::string& problem : record.problems) Notice("tarnwick-probe: " + problem);
    Notice("tarnwick-probe: " + script + " was not run");
    record.exitCode = EXIT_USAGE;
    if (Given(options, OPTION_JSON) && !WriteJson(options.jsonFile, record))
      Notice("tarnwick-probe: cannot write " + options.jsonFile);
    return EXIT_USAGE;
  }

  Probe probe = {};
  probe.options = &options;
  probe.quiet = Given(options, OPTION_QUIET);
  int succeeded = 0, failed = 0, run = 0;
  std::string problem;
  bool loaded = LoadBridge(&probe, &problem);
  if (!loaded) {
    Print(problem);
  } else {
    // The session opens with the first line that needs one: a bootstrap opens its own.
    for (size_t i = 0; i < steps.size() && (failed == 0 || Given(options, OPTION_KEEP_GOING)); ++i) {
      const ScriptStep& step = steps[i];
      CommandOutcome outcome;
      outcome.line = step.line;
      outcome.command = step.kind == STEP_ECHO ? "echo " + step.text : step.text;
      Stopwatch watch = StartWatch();
      outcome.ok = RunStep(&probe, step, &outcome);
      if (step.kind != STEP_COMMAND) StopWatch(watch, &outcome);  // RunCommand times a command
      if (step.kind == STEP_ECHO) continue;
      ++run;
      if (outcome.ok) {
        ++succeeded;
      } else {
        ++failed;
        Print(Format("%s:%d: FAILED: %s: %s", script.c_str(), step.line, step.text.c_str(),
                     FailureReason(outcome).c_str()));
      }
      record.outcomes.push_back(outcome);
    }
    CloseSession(&probe);
  }
  size_t commands = 0;
  for (const ScriptStep& step : steps) commands += step.kind != STEP_ECHO;
  std::string summary = Format("script %s: %d of %lu commands run, %d succeeded, %d failed", script.c_str(), run,
                               static_cast<unsigned long>(commands), succeeded, failed);
  Print(summary);
  record.exitCode = failed > 0 || !loaded ? EXIT_FAILED : EXIT_OK;
  record.sessionCalls = probe.sessionCalls;
  if (Given(options, OPTION_JSON) && !WriteJson(options.jsonFile, record)) {
    Print("cannot write " + options.jsonFile);
    record.exitCode = EXIT_FAILED;
  }
  fflush(stdout);
  return record.exitCode;
}
