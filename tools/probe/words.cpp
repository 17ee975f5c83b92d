// The words of a command and the small texts of the probe.
#include "words.h"

#include <stdlib.h>

bool ParseInteger(const char* text, int32_t* value) {
  char* end = nullptr;
  long parsed = strtol(text, &end, 10);
  if (!*text || *end) return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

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

std::string ListOf(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

// In quotes, as the command line and a script read a word back: a quote
// inside is doubled, and the backslashes before a quote, the closing one
// included, are doubled, since there an odd run would make the quote plain.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : text) {
    if (c == '"') quoted.append(backslashes, '\\').append("\"");
    backslashes = c == '\\' ? backslashes + 1 : 0;
    quoted += c;
  }
  return quoted.append(backslashes, '\\') + "\"";
}

std::string Shown(const Words& words, size_t from, size_t count) {
  std::string shown;
  for (size_t i = from; i < from + count; ++i) shown += (i > from ? ", " : "") + Quoted(words[i]);
  return shown;
}

std::string Word(const Words& words, size_t i) { return i < words.size() ? words[i] : ""; }

std::string CommandText(const Words& words) {
  std::string text;
  for (const std::string& word : words) {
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
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  *library = text.substr(0, colon);
  *name = text.substr(colon + 1);
  return true;
}

std::string BaseName(const std::string& path) {
  size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}
