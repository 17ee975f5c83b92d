// The sample store's compiler rule and the source reading of the object queries.
#include "compiler.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "common/pb_classes.h"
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

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether the identifier at start is called through an object or with a call
// keyword: after '.' or '::' (x.f(), this.f(), parent.f(), super::f(),
// w_base::f()), or after one of the keywords that name what is called and
// how (x.event f(), trigger event f(), post f(), x.dynamic function f()).
bool IsQualified(const std::string& line, size_t start) {
  static const char* const kCallKeywords[] = {"event", "function", "static", "dynamic", "trigger", "post"};
  size_t at = start;
  while (at > 0 && IsBlank(line[at - 1])) --at;
  if (at == 0) return false;
  if (line[at - 1] == '.' || (at >= 2 && line[at - 1] == ':' && line[at - 2] == ':')) return true;
  size_t end = at;
  while (at > 0 && IsIdentifierUnit(static_cast<unsigned char>(line[at - 1]))) --at;
  for (const char* keyword : kCallKeywords)
    if (strlen(keyword) == end - at && _strnicmp(line.c_str() + at, keyword, end - at) == 0) return true;
  return false;
}

// The name after "from" in a type line, "global type NAME from ANCESTOR" or
// (unless globalOnly) "type NAME from ANCESTOR within ...", up to an inner
// type's "`"; empty for any other line. *column receives its 1-based column.
std::string TypeLineAncestor(const std::string& line, bool globalOnly, int* column) {
  std::vector<std::string> words;
  std::vector<size_t> starts;
  size_t i = 0;
  while (words.size() < 5 && i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i == start) break;
    words.push_back(line.substr(start, i - start));
    starts.push_back(start);
  }
  size_t first = 0;
  if (!words.empty() && SameName(words[0], "global")) {
    first = 1;
  } else if (globalOnly) {
    return std::string();
  }
  if (words.size() < first + 4 || !SameName(words[first], "type") || !SameName(words[first + 2], "from"))
    return std::string();
  *column = static_cast<int>(starts[first + 3]) + 1;
  std::string ancestor = words[first + 3];
  return ancestor.substr(0, ancestor.find('`'));
}

// The lines of source without their line ends, in turn.
template <typename Visit>
void ForEachLine(const std::string& source, Visit visit) {
  for (size_t at = 0; at < source.size();) {
    size_t end = source.find('\n', at);
    if (end == std::string::npos) end = source.size();
    size_t stop = end > at && source[end - 1] == '\r' ? end - 1 : end;
    if (!visit(source.substr(at, stop - at))) return;
    at = end + 1;
  }
}

bool IsObjectType(int32_t type) { return type == TYPE_WINDOW || type == TYPE_MENU || type == TYPE_USER_OBJECT; }

}  // namespace

std::vector<Identifier> Identifiers(const std::string& source) {
  static const char* const kDeclarers[] = {"global",  "public",   "private",    "protected",
                                           "forward", "function", "subroutine", "event"};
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
    size_t firstStart = 0;
    while (firstStart < line.size() && IsBlank(line[firstStart])) ++firstStart;
    size_t firstEnd = firstStart;
    while (firstEnd < line.size() && isalpha(static_cast<unsigned char>(line[firstEnd]))) ++firstEnd;
    for (const char* word : kDeclarers) {
      if (strlen(word) == firstEnd - firstStart && _strnicmp(line.c_str() + firstStart, word, strlen(word)) == 0) {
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
                               FollowsOpen(line, start), IsQualified(line, start)});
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
    for (const Entry& entry : named.library->entries)
      if (entry.type == TYPE_FUNCTION) names.insert(entry.name);
  return names;
}

namespace {

NameSet DeclaredIn(const std::vector<Identifier>& identifiers) {
  NameSet declared;
  for (const Identifier& identifier : identifiers)
    if (identifier.declaration && IsGlobalFunctionName(identifier.name)) declared.insert(identifier.name);
  return declared;
}

}  // namespace

NameSet DeclaredFunctions(const std::string& source) { return DeclaredIn(Identifiers(source)); }

std::vector<std::string> TypeAncestors(const std::string& source) {
  std::vector<std::string> ancestors;
  ForEachLine(source, [&](const std::string& line) {
    int column;
    std::string ancestor = TypeLineAncestor(line, false, &column);
    if (!ancestor.empty() && !Known(ancestors, ancestor)) ancestors.push_back(ancestor);
    return true;
  });
  return ancestors;
}

void AddObject(const Entry& entry, Inheritance* inheritance) {
  if (IsObjectType(entry.type)) inheritance->sources.insert(std::make_pair(entry.name, &entry.source));
}

void AddObjects(const Library& library, Inheritance* inheritance) {
  for (const Entry& entry : library.entries) AddObject(entry, inheritance);
}

NameSet InheritedFunctions(const std::string& source, Inheritance* inheritance) {
  NameSet inherited;
  NameSet visited;
  std::vector<std::string> pending = TypeAncestors(source);
  while (!pending.empty()) {
    std::string name = pending.back();
    pending.pop_back();
    if (!visited.insert(name).second || IsPowerBuilderClass(name.c_str())) continue;
    auto known = inheritance->declared.find(name);
    if (known == inheritance->declared.end()) {
      auto found = inheritance->sources.find(name);
      if (found == inheritance->sources.end()) continue;  // not there: the ancestor rule says so
      Declared declared;
      declared.functions = DeclaredFunctions(*found->second);
      declared.ancestors = TypeAncestors(*found->second);
      known = inheritance->declared.insert(std::make_pair(name, declared)).first;
    }
    inherited.insert(known->second.functions.begin(), known->second.functions.end());
    pending.insert(pending.end(), known->second.ancestors.begin(), known->second.ancestors.end());
  }
  return inherited;
}

std::vector<Identifier> UndefinedCalls(const std::string& source, const NameSet& functions, const NameSet& inherited) {
  std::vector<Identifier> identifiers = Identifiers(source);
  NameSet declared = DeclaredIn(identifiers);
  std::vector<Identifier> undefined;
  for (const Identifier& identifier : identifiers) {
    if (!identifier.declaration && identifier.call && !identifier.qualified && IsGlobalFunctionName(identifier.name) &&
        !functions.count(identifier.name) && !declared.count(identifier.name) && !inherited.count(identifier.name))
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
    if (SameName(first, "end")) {
      std::string rest;
      for (size_t i = wordEnd; i < text.size() && text[i] != ';'; ++i)
        if (text[i] != ' ' && text[i] != '\t') rest += text[i];
      for (const char* closed : {"event", "function", "subroutine", "on"})
        if (SameName(rest.c_str(), closed)) name.clear();
      continue;
    }
    if (SameName(first, "on")) {
      size_t stop = semicolon == std::string::npos ? text.size() : semicolon;
      name = text.substr(wordEnd, stop - wordEnd);
    } else if (SameName(first, "event") && semicolon != std::string::npos) {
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
  Inheritance inheritance;
  for (const NamedLibrary& named : libraries) AddObjects(*named.library, &inheritance);
  std::vector<std::string> problems;
  for (const NamedLibrary& named : libraries) {
    for (const Entry& entry : named.library->entries) {
      for (const Identifier& use :
           UndefinedCalls(entry.source, known, InheritedFunctions(entry.source, &inheritance))) {
        char where[64];
        snprintf(where, sizeof(where), ", line %d: undefined function ", use.line);
        problems.push_back(entry.name + " (" + TypeName(entry.type) + ") in " + named.file + where + use.name + ".");
      }
    }
  }
  return problems;
}

namespace {

// The ancestor of the source's first "global type" line, and where it is named.
std::string GlobalAncestor(const std::string& source, int* line, int* column) {
  std::string ancestor;
  int number = 0;
  ForEachLine(source, [&](const std::string& text) {
    ++number;
    ancestor = TypeLineAncestor(text, true, column);
    return ancestor.empty();
  });
  *line = ancestor.empty() ? 0 : number;
  if (ancestor.empty()) *column = 0;
  return ancestor;
}

}  // namespace

std::string AncestorOf(const std::string& source) {
  int line, column;
  return GlobalAncestor(source, &line, &column);
}

bool IsSystemClass(const std::string& name) {
  return IsPowerBuilderClass(name.c_str()) && !IsLaterPowerBuilderClass(name.c_str());
}

std::string UnknownAncestor(const std::string& source, const NameSet& known, int* line, int* column) {
  int where, at;
  std::string ancestor = GlobalAncestor(source, &where, &at);
  if (ancestor.empty() || IsSystemClass(ancestor) || known.count(ancestor) > 0) return std::string();
  *line = where;
  *column = at;
  return ancestor;
}
