// The sample store's compiler rule and the source reading of the object queries.
#include "compiler.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "pb_classes.h"
#include "scripttext/id_chars.h"

namespace {

bool FollowsOpen(const std::string& line, size_t start) {
  size_t at = start;
  while (at > 0 && (line[at - 1] == ' ' || line[at - 1] == '\t')) --at;
  if (at == 0 || line[at - 1] != '(') return false;
  --at;
  while (at > 0 && (line[at - 1] == ' ' || line[at - 1] == '\t')) --at;
  return at >= 4 && _strnicmp(line.c_str() + at - 4, "open", 4) == 0 &&
         (at == 4 || !IsIdentifierUnit(static_cast<unsigned char>(line[at - 5])));
}

bool IsGlobalFunctionName(const std::string& name) { return name.size() > 2 && _strnicmp(name.c_str(), "f_", 2) == 0; }

}  // namespace

std::vector<Identifier> Identifiers(const std::string& source) {
  static const char* const kDeclarers[] = {"global",  "public",   "private",   "protected",
                                           "forward", "function", "subroutine"};
  std::vector<Identifier> identifiers;
  bool inBlockComment = false;
  int lineNumber = 0;
  for (size_t at = 0; at < source.size();) {
    size_t end = source.find('\n', at);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();

    size_t declarationEnd = 0;
    size_t firstEnd = 0;
    while (firstEnd < line.size() && isalpha(static_cast<unsigned char>(line[firstEnd]))) ++firstEnd;
    for (const char* word : kDeclarers) {
      if (strlen(word) == firstEnd && _strnicmp(line.c_str(), word, firstEnd) == 0) {
        declarationEnd = line.find(';');
        if (declarationEnd == std::string::npos) declarationEnd = line.size();
      }
    }

    size_t i = 0;
    while (i < line.size()) {
      char c = line[i];
      if (inBlockComment) {
        size_t close = line.find("*/", i);
        if (close == std::string::npos) break;
        inBlockComment = false;
        i = close + 2;
      } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
        break;
      } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
        inBlockComment = true;
        i += 2;
      } else if (c == '"' || c == '\'') {
        for (++i; i < line.size() && line[i] != c; ++i)
          if (line[i] == '~') ++i;  // PowerScript's escape character
        ++i;
      } else if (IsIdentifierUnit(static_cast<unsigned char>(c))) {
        size_t start = i;
        while (i < line.size() && IsIdentifierUnit(static_cast<unsigned char>(line[i]))) ++i;
        size_t next = i;
        while (next < line.size() && (line[next] == ' ' || line[next] == '\t')) ++next;
        identifiers.push_back({line.substr(start, i - start), lineNumber, static_cast<int>(start) + 1,
                               start < declarationEnd, next < line.size() && line[next] == '(',
                               FollowsOpen(line, start)});
      } else {
        ++i;
      }
    }
  }
  return identifiers;
}

NameSet FunctionNames(const std::vector<NamedLibrary>& libraries) {
  NameSet names;
  for (const NamedLibrary& named : libraries)
    for (const Entry& entry : named.library.entries)
      if (entry.type == TYPE_FUNCTION) names.insert(entry.name);
  return names;
}

std::vector<Identifier> UndefinedCalls(const std::string& source, const NameSet& known) {
  std::vector<Identifier> identifiers = Identifiers(source);
  NameSet declared;
  for (const Identifier& identifier : identifiers)
    if (identifier.declaration && IsGlobalFunctionName(identifier.name)) declared.insert(identifier.name);
  std::vector<Identifier> undefined;
  for (const Identifier& identifier : identifiers) {
    if (!identifier.declaration && identifier.call && IsGlobalFunctionName(identifier.name) &&
        !known.count(identifier.name) && !declared.count(identifier.name))
      undefined.push_back(identifier);
  }
  return undefined;
}

std::string ScriptNameAt(const std::string& source, int line) {
  std::string name;
  int lineNumber = 0;
  for (size_t at = 0; at < source.size() && lineNumber < line;) {
    size_t end = source.find('\n', at);
    if (end == std::string::npos) end = source.size();
    std::string text = source.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    size_t wordEnd = 0;
    while (wordEnd < text.size() && isalpha(static_cast<unsigned char>(text[wordEnd]))) ++wordEnd;
    std::string first = text.substr(0, wordEnd);
    size_t semicolon = text.find(';');
    size_t open = text.find('(');
    if (_stricmp(first.c_str(), "end") == 0) {
      std::string rest;
      for (size_t i = wordEnd; i < text.size() && text[i] != ';'; ++i)
        if (text[i] != ' ' && text[i] != '\t') rest += text[i];
      for (const char* closed : {"event", "function", "subroutine", "on"})
        if (_stricmp(rest.c_str(), closed) == 0) name.clear();
      continue;
    }
    if (_stricmp(first.c_str(), "on") == 0) {
      size_t stop = semicolon == std::string::npos ? text.size() : semicolon;
      name = text.substr(wordEnd, stop - wordEnd);
    } else if (_stricmp(first.c_str(), "event") == 0 && semicolon != std::string::npos) {
      // event NAME;  event NAME (ARGS);  event type TYPE NAME (ARGS);
      size_t stop = open != std::string::npos && open < semicolon ? open : semicolon;
      name = text.substr(0, stop);
    } else if (semicolon != std::string::npos && open != std::string::npos && open < semicolon) {
      // [ACCESS] function TYPE NAME (ARGS);  [ACCESS] subroutine NAME (ARGS);
      std::string head = " " + text.substr(0, open);
      bool isScript = false;
      for (const char* word : {" function ", " subroutine "}) {
        for (size_t i = 0; i + strlen(word) <= head.size() && !isScript; ++i)
          isScript = _strnicmp(head.c_str() + i, word, strlen(word)) == 0;
      }
      if (!isScript) continue;
      name = text.substr(0, open);
    } else {
      continue;
    }
    // The last word of what was kept is the name.
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    size_t start = name.size();
    while (start > 0 && name[start - 1] != ' ' && name[start - 1] != '\t') --start;
    name = name.substr(start);
  }
  return name;
}

std::vector<std::string> LinkProblems(const std::vector<NamedLibrary>& libraries) {
  NameSet known = FunctionNames(libraries);
  std::vector<std::string> problems;
  for (const NamedLibrary& named : libraries) {
    for (const Entry& entry : named.library.entries) {
      for (const Identifier& use : UndefinedCalls(entry.source, known)) {
        char where[64];
        snprintf(where, sizeof(where), ", line %d: undefined function ", use.line);
        problems.push_back(entry.name + " (" + TypeName(entry.type) + ") in " + named.file + where + use.name + ".");
      }
    }
  }
  return problems;
}

std::string AncestorOf(const std::string& source) {
  for (size_t at = 0; at < source.size();) {
    size_t end = source.find('\n', at);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(at, end - at);
    at = end + 1;
    char name[256];
    char ancestor[256];
    if (sscanf(line.c_str(), "global type %255s from %255[^ \t\r`]", name, ancestor) == 2) return ancestor;
  }
  return std::string();
}

// PowerBuilder 7's own classes (pb_classes.h), those of later versions left
// out; the ones not confirmed for 7 taken as there, as a compiler of 7 may know them.
bool IsSystemClass(const std::string& name) {
  for (const PbClass& known : kPbClasses)
    if (known.since != PB_CLASS_LATER && _stricmp(name.c_str(), known.name) == 0) return true;
  return false;
}

std::string UnknownAncestor(const std::string& source, const NameSet& known, int* line, int* column) {
  std::string ancestor = AncestorOf(source);
  if (ancestor.empty() || IsSystemClass(ancestor) || known.count(ancestor) > 0) return std::string();
  *line = 0;
  *column = 0;
  int number = 0;
  for (size_t at = 0; at < source.size();) {
    size_t end = source.find('\n', at);
    if (end == std::string::npos) end = source.size();
    std::string text = source.substr(at, end - at);
    at = end + 1;
    ++number;
    size_t from = text.find(" from " + ancestor);
    if (text.compare(0, 12, "global type ") == 0 && from != std::string::npos) {
      *line = number;
      *column = static_cast<int>(from) + 7;
      break;
    }
  }
  return ancestor;
}
