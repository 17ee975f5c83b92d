// Extended regular expressions (POSIX ERE) for find -E, over UTF-8 lines.
// Written here rather than taken from the C library: Windows' C runtime has no
// regcomp, and std::regex reports a bad pattern by an exception (an abort
// without them) and backtracks. A pattern is parsed and checked into a
// program first, every fault named with its offset; a line is then matched
// by simulating the program's automaton, all threads in one pass (Thompson's
// construction, as Pike's VM runs it): time grows with the line's length
// times the program's size, never more, and nothing recurses on the text.
//
// The syntax: characters, "." (any character), bracket expressions ("[a-z]",
// "[^...]", the POSIX classes such as "[:alpha:]", ASCII only), "^" and "$"
// (the line's start and end), groups "( )", alternatives "|", and the
// repetitions "*", "+", "?", "{n}", "{n,}", "{,m}", "{n,m}" (counts up to
// 255). A backslash makes a special character plain; "\<", "\>", "\b", "\B"
// are identifier boundaries and "\w", "\W" identifier characters and others,
// by PowerScript's identifier characters (scripttext/id_chars.h). A "{" that
// does not start a count is itself. Back-references are not supported.
#ifndef PBL_COMMAND_EXTENDED_REGEX_H
#define PBL_COMMAND_EXTENDED_REGEX_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

enum RegexOp : uint8_t {
  RX_CHAR,    // one character, value
  RX_ANY,     // any character
  RX_CLASS,   // a character of classes[value]
  RX_SPLIT,   // go on at next and at other, next first
  RX_JUMP,    // go on at next
  RX_ASSERT,  // go on at next where the RegexAssertion value holds
  RX_MATCH,
};

enum RegexAssertion : uint8_t {
  RX_LINE_START,
  RX_LINE_END,
  RX_BOUNDARY,  // an identifier character on one side only
  RX_NOT_BOUNDARY,
  RX_WORD_START,       // none before, one after
  RX_WORD_END,         // one before, none after
  RX_NOT_AFTER_WORD,   // no identifier character before (find -w)
  RX_NOT_BEFORE_WORD,  // no identifier character after (find -w)
};

struct RegexInstruction {
  RegexOp op;
  uint32_t value;  // a character, a class's index or an assertion
  int32_t next;    // the instruction after it
  int32_t other;   // RX_SPLIT's second way
};

struct RegexRange {
  uint32_t low, high;  // code points, both included
};

struct RegexClass {
  std::vector<RegexRange> ranges;
  bool negated;
};

struct Regex {
  std::vector<RegexInstruction> program;  // starts at 0
  std::vector<RegexClass> classes;
  bool ignoreCase = false;
  bool firstBytes[256] = {};  // bytes a match can start with; every one where a match can be empty
  int onlyFirstByte = -1;     // the one byte every match starts with, where there is one
};

struct RegexOptions {
  bool ignoreCase = false;        // ASCII letters without case, as PowerScript compares names
  bool wholeIdentifiers = false;  // no identifier character right before or after a match
};

// What one search needs besides the program, kept from line to line.
struct RegexScratch {
  std::vector<int32_t> current, next;           // the threads: program positions, in priority order
  std::vector<size_t> currentStart, nextStart;  // where each thread's match started
  std::vector<uint32_t> mark;                   // the step that last added each position
  std::vector<int32_t> stack;
  uint32_t step = 0;
};

// Parses and checks pattern; false with what is wrong and where in error.
bool RegexCompile(const std::string& pattern, const RegexOptions& options, Regex* regex, std::string* error);

// Whether line (UTF-8, no line end) holds a match; start receives the byte
// offset of the leftmost one.
bool RegexSearch(const Regex& regex, RegexScratch* scratch, std::string_view line, size_t* start);

#endif
