// The words of a command and the small texts every part of the probe writes
// or reads: numbers, lists, words in quotes as a command line reads them back,
// the last part of a path.
#ifndef TOOLS_PROBE_WORDS_H
#define TOOLS_PROBE_WORDS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// The command and its arguments.
typedef std::vector<std::string> Words;

// A whole decimal number, optionally signed, and nothing else.
bool ParseInteger(const char* text, int32_t* value);
// The parts of text between separators; as many as there are separators and one.
std::vector<std::string> Split(const std::string& text, char separator);
// names as a sentence lists them: "a", "a and b", "a, b and c"; with
// conjunction "or", "a, b or c".
std::string ListOf(const std::vector<std::string>& names, const char* conjunction = "and");
// The name of names that word most likely misspells: the nearest by letters
// typed wrong, left out, added or swapped (case aside), where at most one in
// three letters, and no more than two, are wrong; empty when none is that near.
std::string NearestName(const std::string& word, const std::vector<std::string>& names);

// text in quotes, so that the command line and a script read it back as it is.
std::string Quoted(const std::string& text);
// words[from] to words[from + count - 1], quoted and separated by commas.
std::string Shown(const Words& words, size_t from, size_t count);
// words[i], or "" past the end.
std::string Word(const Words& words, size_t i);
// The words of a command as a person would type them again.
std::string CommandText(const Words& words);

// A library list A.pbl;B.pbl as its libraries, empty parts left out.
std::vector<std::string> LibraryList(const std::string& text);
// LIBRARY:NAME split at its last colon, as a drive letter may come before;
// false when there is no colon, or nothing before it.
bool SplitApplication(const std::string& text, std::string* library, std::string* name);

// text with every line end a CR LF: an LF without a CR before it gets one.
std::string WithCrLf(const std::string& text);

// The last part of a path: what follows its last backslash, slash or drive colon.
std::string BaseName(const std::string& path);

#endif
