// The words of a command and the small texts of the probe.
#include "words.h"

#include <stdlib.h>

#include <algorithm>

// Takes the probe's short texts apart and puts them together for display, without shared state.
// Shown and CommandText rely on Quoted for their quoting, LibraryList filters what Split returns,
// and NearestName ranks candidates by Edits. The parsers that return bool leave their outputs
// untouched when they return false.
bool ParseInteger(const char* text, int32_t* value) {
  char* end = nullptr;
  long parsed = strtol(text, &end, 10);
  // Empty text needs its own test, since strtol then stops at the terminator just as it does after
  // a full number; "12x" fails because end rests on the x.
  if (!*text || *end) return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

// Empty parts are kept, so "a;;b" gives "a", "" and "b", and empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    size_t end = text.find(separator, at);
    parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return parts;
    at = end + 1;
  }
}

// With "or", three names read "a, b or c"; a single name stands alone, as the first-name test
// comes before the last-name one.
std::string ListOf(const std::vector<std::string>& names, const char* conjunction) {
  std::string last = std::string(" ") + conjunction + " ";
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? last : ", ") + names[i];
  return text;
}

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The edits that turn a into b, case aside: letters replaced, inserted,
// deleted, and two neighbours swapped (the optimal string alignment distance).
size_t Edits(const std::string& a, const std::string& b) {
  // d[i][j] holds the edits between the first i characters of a and the first j of b, so row and
  // column 0 are pure deletions and insertions.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min(std::min(d[i - 1][j] + 1, d[i][j - 1] + 1), d[i - 1][j - 1] + cost);
      // A swap counts as one edit: "ab" to "ba" costs 1, where two replacements would cost 2.
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string NearestName(const std::string& word, const std::vector<std::string>& names) {
  std::string nearest;
  // One more than the edits allowed: a word of 5 characters may differ by 1, one of 6 or more by
  // 2. The strict comparison below keeps the first of equal candidates, and nothing within the
  // limit gives an empty string.
  size_t best = std::min<size_t>(2, std::max<size_t>(1, word.size() / 3)) + 1;
  for (const std::string& name : names) {
    size_t edits = Edits(word, name);
    if (edits < best) {
      best = edits;
      nearest = name;
    }
  }
  return nearest;
}

// In quotes, as the command line and a script read a word back: a quote
// inside is doubled, and the backslashes before a quote, the closing one
// included, are doubled, since there an odd run would make the quote plain.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : text) {
    // The run's backslashes are already in quoted, so adding as many again doubles them; the quote
    // added here and the one appended below form the pair.
    if (c == '"') quoted.append(backslashes, '\\').append("\"");
    backslashes = c == '\\' ? backslashes + 1 : 0;
    quoted += c;
  }
  return quoted.append(backslashes, '\\') + "\"";
}

// The range must lie within words, as the index is not checked here; Word does check.
std::string Shown(const Words& words, size_t from, size_t count) {
  std::string shown;
  for (size_t i = from; i < from + count; ++i) shown += (i > from ? ", " : "") + Quoted(words[i]);
  return shown;
}

std::string Word(const Words& words, size_t i) { return i < words.size() ? words[i] : ""; }

std::string CommandText(const Words& words) {
  std::string text;
  for (const std::string& word : words) {
    // An empty word must be quoted, or it would vanish from the line.
    bool plain = !word.empty() && word.find_first_of(" \t\"") == std::string::npos;
    text += (text.empty() ? "" : " ") + (plain ? word : Quoted(word));
  }
  return text;
}

std::vector<std::string> LibraryList(const std::string& text) {
  std::vector<std::string> libraries;
  for (const std::string& library : Split(text, ';'))
    if (!library.empty()) libraries.push_back(library);
  return libraries;
}

bool SplitApplication(const std::string& text, std::string* library, std::string* name) {
  // The last colon divides, so a drive's colon stays in the library: "C:\app.pbl:main" gives
  // "C:\app.pbl" and "main".
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  *library = text.substr(0, colon);
  *name = text.substr(colon + 1);
  return true;
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a bare LF gains a CR, so text already in CR LF form comes back unchanged.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string BaseName(const std::string& path) {
  // The colon counts too, so "C:x.pbl" gives "x.pbl"; a path ending in a separator gives an empty
  // name.
  size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}
