// The extended regular expressions of find -E: a parser that checks the
// pattern into a tree, the tree compiled to a program, and the program run on
// a line thread by thread.
#include "extended_regex.h"

#include <stdio.h>
#include <string.h>

#include "scripttext/id_chars.h"

namespace {

// Compiling and searching share nothing but the Regex. RegexCompile decodes the pattern into code
// points, parses them by recursive descent from alternatives down to single atoms, emits
// instructions for the resulting tree and works out which bytes can start a match. RegexSearch
// only reads that program; its own state lives in a RegexScratch, which can be used again for the
// next line. It moves two thread lists over the line one character at a time and reports where the
// leftmost match starts, not where it ends.
const uint32_t kNone = 0xFFFFFFFFu;     // no character: before a line's start, after its end
const uint32_t kForever = 0xFFFFFFFFu;  // no upper count
const uint32_t kMostCount = 255;
// Counts are expanded into copies, so nested ones multiply: (a{255}){255} makes 65025 instructions
// and still fits, but repeating that group twice more, as {2}, would need 130050 and is refused.
const size_t kMostProgram = 100000;
// Each "(" makes the parser call itself again, so this bounds how deep groups can take the
// parser's stack.
const int kMostDepth = 200;

enum NodeKind { N_EMPTY, N_CHAR, N_ANY, N_CLASS, N_ASSERT, N_CONCAT, N_ALTERNATIVES, N_REPEAT };

// One tree node. It refers to its children by their index in Parser::nodes, because that vector
// may move its elements whenever a node is added.
struct Node {
  NodeKind kind;
  uint32_t value;  // character, class index or assertion
  // Set for N_REPEAT alone; most is kForever where the count has no upper end.
  uint32_t least, most;
  std::vector<int> parts;
};

// The parser's whole state. text and offset run in parallel, so a position in characters can be
// reported as a byte offset in the pattern.
struct Parser {
  std::vector<uint32_t> text;  // the pattern's characters
  std::vector<size_t> offset;  // the byte offset of each
  size_t at = 0;
  // Open groups at this point; it tells ParseConcat whether a ")" closes something.
  int depth = 0;
  std::vector<Node> nodes;
  std::vector<RegexClass> classes;
  std::string error;
};

// Records the fault at the current position and returns false, so that a caller can return the
// result directly. The first message stays, so p->at has to point at the fault before the call.
bool Fail(Parser* p, const char* what) {
  if (p->error.empty()) {
    size_t where = p->at < p->offset.size() ? p->offset[p->at] : p->offset.empty() ? 0 : p->offset.back() + 1;
    char text[160];
    snprintf(text, sizeof(text), "%s at offset %lu", what, static_cast<unsigned long>(where));
    p->error = text;
  }
  return false;
}

int Add(Parser* p, NodeKind kind, uint32_t value = 0) {
  p->nodes.push_back(Node{kind, value, 0, 0, {}});
  return static_cast<int>(p->nodes.size() - 1);
}

bool AtEnd(const Parser& p) { return p.at >= p.text.size(); }
// Decoded characters have at most 21 bits, so kNone equals none of them, and callers can compare
// the result with a character without testing for the end first.
uint32_t Peek(const Parser& p) { return AtEnd(p) ? kNone : p.text[p.at]; }

// Fills text and offset, one entry for each character. The bytes C3 A9, for example, have length
// 2: C3 & 1F is 3, and 3 << 6 | 29 (hex) gives E9.
bool Decode(const std::string& pattern, Parser* p) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(pattern.data());
  size_t n = pattern.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = s[i];
    size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    uint32_t value = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    // Length 0 marks a byte that cannot start a character. The bound is tested here, before the
    // loop reads the following bytes.
    bool good = length > 0 && i + length <= n;
    for (size_t k = 1; good && k < length; ++k) {
      good = (s[i + k] & 0xC0) == 0x80;
      value = value << 6 | (s[i + k] & 0x3F);
    }
    if (!good) {
      // Gives Fail an entry for the bad byte: at becomes the index of the offset pushed next.
      p->at = p->text.size();
      p->offset.push_back(i);
      return Fail(p, "the pattern is not UTF-8");
    }
    p->text.push_back(value);
    p->offset.push_back(i);
    i += length;
  }
  return true;
}

// A POSIX class's ASCII ranges, by its name between "[:" and ":]".
bool NamedClass(const std::string& name, RegexClass* into) {
  static const struct {
    const char* name;
    const char* ranges;  // pairs of low and high characters
  } kClasses[] = {
      {"alpha", "azAZ"},    {"digit", "09"},
      {"alnum", "azAZ09"},  {"upper", "AZ"},
      {"lower", "az"},      {"space", "\t\r  "},
      {"blank", "\t\t  "},  {"punct", "!/:@[`{~"},
      {"xdigit", "09afAF"}, {"cntrl", "\x01\x1f\x7f\x7f"},
      {"print", " ~"},      {"graph", "!~"},
  };
  for (const auto& c : kClasses) {
    if (name != c.name) continue;
    // Takes two characters at a time until the string ends, so a single character is written
    // twice, as the space in "space" is. A NUL would end the list, which is why "cntrl" starts at
    // 1.
    for (const char* r = c.ranges; r[0] && r[1]; r += 2)
      into->ranges.push_back(RegexRange{static_cast<unsigned char>(r[0]), static_cast<unsigned char>(r[1])});
    return true;
  }
  return false;
}

void AddIdentifierRanges(RegexClass* into) {
  for (const char* k = kIdentifierCharacters; *k; ++k)
    into->ranges.push_back(RegexRange{static_cast<unsigned char>(*k), static_cast<unsigned char>(*k)});
}

// A bracket expression, the "[" already taken.
bool ParseBracket(Parser* p, int* node) {
  RegexClass c;
  c.negated = false;
  // A "^" negates only in this place; later in the brackets it is an ordinary character. A
  // backslash has no special meaning in here, so [\w] holds a backslash and a w.
  if (Peek(*p) == '^') {
    c.negated = true;
    ++p->at;
  }
  bool first = true;
  for (;;) {
    if (AtEnd(*p)) return Fail(p, "a [ without its ]");
    uint32_t low = p->text[p->at];
    // A "]" in first place, also right after "^", is a member: []a] holds "]" and "a".
    if (low == ']' && !first) {
      ++p->at;
      break;
    }
    first = false;
    if (low == '[' && p->at + 1 < p->text.size() &&
        (p->text[p->at + 1] == ':' || p->text[p->at + 1] == '.' || p->text[p->at + 1] == '=')) {
      uint32_t kind = p->text[p->at + 1];
      if (kind != ':') return Fail(p, "collating elements and equivalence classes are not supported");
      // Looks for the closing ":]". In [[:digit:]x] the name runs from 3 up to 8, and parsing goes
      // on at 10, the "x".
      size_t start = p->at + 2, end = start;
      while (end + 1 < p->text.size() && !(p->text[end] == ':' && p->text[end + 1] == ']')) ++end;
      if (end + 1 >= p->text.size()) return Fail(p, "a [: without its :]");
      std::string name;
      // A character outside ASCII becomes "?", which occurs in no class name, so the lookup fails
      // instead of matching a shortened value.
      for (size_t i = start; i < end; ++i) name += p->text[i] < 0x80 ? static_cast<char>(p->text[i]) : '?';
      if (!NamedClass(name, &c)) return Fail(p, "an unknown character class");
      p->at = end + 2;
      continue;
    }
    ++p->at;
    uint32_t high = low;
    // A "-" right before the closing "]" is no range: [a-] holds "a" and "-". A "-" in first place
    // is read as low and so is plain as well.
    if (Peek(*p) == '-' && p->at + 1 < p->text.size() && p->text[p->at + 1] != ']') {
      high = p->text[p->at + 1];
      if (high == '[') return Fail(p, "a range cannot end in a class");
      if (high < low) return Fail(p, "a range whose end is before its start");
      p->at += 2;
    }
    // A single character is kept as a range with both ends equal.
    c.ranges.push_back(RegexRange{low, high});
  }
  p->classes.push_back(c);
  *node = Add(p, N_CLASS, static_cast<uint32_t>(p->classes.size() - 1));
  return true;
}

bool ParseAlternatives(Parser* p, int* node);

// A count "{n}", "{n,}", "{,m}" or "{n,m}" at the "{"; false, with nothing
// taken, where there is none (the "{" is then a plain character).
bool ParseCount(Parser* p, uint32_t* least, uint32_t* most, bool* bad) {
  // Reads ahead with its own index; p->at moves only once the whole count has been recognised, so
  // a false return leaves the "{" to be read again.
  size_t i = p->at + 1;
  auto number = [&](uint32_t* value) {
    size_t digits = 0;
    uint64_t v = 0;
    while (i < p->text.size() && p->text[i] >= '0' && p->text[i] <= '9') {
      // Stops adding digits once the value is above 255, so v never passes 2559 however long the
      // number is. Such a number is then stored as 256, which is enough for the caller to see it
      // as too large.
      if (v <= kMostCount) v = v * 10 + (p->text[i] - '0');
      ++i, ++digits;
    }
    *value = v > kMostCount ? kMostCount + 1 : static_cast<uint32_t>(v);
    return digits > 0;
  };
  uint32_t low = 0, high = 0;
  bool hasLow = number(&low), hasHigh = false, comma = false;
  if (i < p->text.size() && p->text[i] == ',') {
    comma = true;
    ++i;
    hasHigh = number(&high);
  }
  // At least one number is needed: "{}" and "{,}" are plain text. Otherwise {3} gives 3 to 3, {3,}
  // has no upper end and {,4} gives 0 to 4.
  if (i >= p->text.size() || p->text[i] != '}' || (!hasLow && !hasHigh)) return false;
  p->at = i + 1;
  *least = hasLow ? low : 0;
  *most = comma ? (hasHigh ? high : kForever) : *least;
  *bad = *least > kMostCount || (*most != kForever && (*most > kMostCount || *most < *least));
  return true;
}

// Parses one unit without its repetition. It reads text[at] unchecked, so the caller must make
// sure a character is left, as ParseConcat does.
bool ParseAtom(Parser* p, int* node) {
  uint32_t c = p->text[p->at];
  switch (c) {
    case '(': {
      if (++p->depth > kMostDepth) return Fail(p, "groups nested too deeply");
      ++p->at;
      if (!ParseAlternatives(p, node)) return false;
      if (Peek(*p) != ')') return Fail(p, "a ( without its )");
      ++p->at;
      --p->depth;
      return true;
    }
    // Reached only outside every group, since ParseConcat stops before a ")" while depth is above
    // 0.
    case ')': return Fail(p, "a ) without its (");
    case '*':
    case '+':
    case '?': return Fail(p, "a repetition with nothing to repeat");
    case '[': ++p->at; return ParseBracket(p, node);
    case '.':
      ++p->at;
      *node = Add(p, N_ANY);
      return true;
    // An assertion wherever it stands, not only at the start of the pattern, so ^ works inside
    // groups and alternatives, as in a|^b.
    case '^':
      ++p->at;
      *node = Add(p, N_ASSERT, RX_LINE_START);
      return true;
    case '$':
      ++p->at;
      *node = Add(p, N_ASSERT, RX_LINE_END);
      return true;
    case '\\': {
      if (p->at + 1 >= p->text.size()) return Fail(p, "a \\ at the end of the pattern");
      uint32_t e = p->text[++p->at];
      ++p->at;
      if (e == '<' || e == '>' || e == 'b' || e == 'B') {
        *node = Add(p, N_ASSERT,
                    e == '<'   ? RX_WORD_START
                    : e == '>' ? RX_WORD_END
                    : e == 'b' ? RX_BOUNDARY
                               : RX_NOT_BOUNDARY);
        return true;
      }
      if (e == 'w' || e == 'W') {
        RegexClass word;
        word.negated = e == 'W';
        AddIdentifierRanges(&word);
        p->classes.push_back(word);
        *node = Add(p, N_CLASS, static_cast<uint32_t>(p->classes.size() - 1));
        return true;
      }
      // Letters and digits without a meaning are refused; any other escaped character stands for
      // itself. Stepping back makes the reported offset that of the escaped character.
      if ((e >= '0' && e <= '9') || (e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z')) {
        --p->at;
        return Fail(p, e >= '1' && e <= '9' ? "back-references are not supported" : "an unknown escape");
      }
      *node = Add(p, N_CHAR, e);
      return true;
    }
    default:
      ++p->at;
      *node = Add(p, N_CHAR, c);
      return true;
  }
}

// Wraps the atom in one N_REPEAT for each repetition that follows, the latest outermost: a{2}*
// repeats the pair, not the single a.
bool ParseRepeated(Parser* p, int* node) {
  if (!ParseAtom(p, node)) return false;
  for (;;) {
    uint32_t c = Peek(*p), least = 0, most = 0;
    if (c == '*' || c == '+' || c == '?') {
      least = c == '+' ? 1 : 0;
      most = c == '?' ? 1 : kForever;
      ++p->at;
    } else if (c == '{') {
      bool bad = false;
      size_t before = p->at;
      // No count here: the "{" stays unread and ParseConcat parses it next as a plain character.
      if (!ParseCount(p, &least, &most, &bad)) return true;
      if (bad) {
        // ParseCount has already moved past the "}", so go back for the message to name the "{".
        p->at = before;
        return Fail(p, "a count above 255 or a {n,m} with m below n");
      }
    } else {
      return true;
    }
    int repeated = Add(p, N_REPEAT);
    p->nodes[repeated].least = least;
    p->nodes[repeated].most = most;
    p->nodes[repeated].parts.push_back(*node);
    *node = repeated;
  }
}

// May end up with no parts, as for "()" or the right side of "a|". Such a node compiles to no
// instructions and so matches the empty text.
bool ParseConcat(Parser* p, int* node) {
  *node = Add(p, N_CONCAT);
  while (!AtEnd(*p) && Peek(*p) != '|' && !(Peek(*p) == ')' && p->depth > 0)) {
    int part;
    if (!ParseRepeated(p, &part)) return false;
    // Looks the node up again through its index, as parsing the part may have moved the nodes
    // vector.
    p->nodes[*node].parts.push_back(part);
  }
  return true;
}

bool ParseAlternatives(Parser* p, int* node) {
  int first;
  if (!ParseConcat(p, &first)) return false;
  // Without a "|" the sequence is passed up as it is, with no node around it.
  if (Peek(*p) != '|') {
    *node = first;
    return true;
  }
  *node = Add(p, N_ALTERNATIVES);
  p->nodes[*node].parts.push_back(first);
  while (Peek(*p) == '|') {
    ++p->at;
    int next;
    if (!ParseConcat(p, &next)) return false;
    p->nodes[*node].parts.push_back(next);
  }
  return true;
}

// What Compile passes down. Once tooLarge is set, nothing more is emitted and the program is
// unusable.
struct Compiler {
  const std::vector<Node>* nodes;
  std::vector<RegexInstruction>* program;
  bool tooLarge = false;
};

// Appends an instruction that goes on at the one after it; jumps and splits get their targets
// later, once these are known. When the program is full it returns 0, which is not the index of a
// new instruction, so callers must check tooLarge before patching.
int32_t Emit(Compiler* c, RegexOp op, uint32_t value = 0) {
  if (c->program->size() >= kMostProgram) {
    c->tooLarge = true;
    return 0;
  }
  int32_t at = static_cast<int32_t>(c->program->size());
  c->program->push_back(RegexInstruction{op, value, at + 1, -1});
  return at;
}

int32_t Here(const Compiler& c) { return static_cast<int32_t>(c.program->size()); }

void Compile(Compiler* c, int index) {
  if (c->tooLarge) return;
  const Node& node = (*c->nodes)[index];
  switch (node.kind) {
    case N_EMPTY: return;
    case N_CHAR: Emit(c, RX_CHAR, node.value); return;
    case N_ANY: Emit(c, RX_ANY); return;
    case N_CLASS: Emit(c, RX_CLASS, node.value); return;
    case N_ASSERT: Emit(c, RX_ASSERT, node.value); return;
    case N_CONCAT:
      for (int part : node.parts) Compile(c, part);
      return;
    // Each alternative but the last has a split before it and a jump to the common end after it.
    // a|b becomes 0 split to 1 or 3, 1 "a", 2 jump to 4, 3 "b", and 4 is whatever follows.
    case N_ALTERNATIVES: {
      std::vector<int32_t> jumps;
      for (size_t i = 0; i < node.parts.size(); ++i) {
        int32_t split = -1;
        if (i + 1 < node.parts.size()) split = Emit(c, RX_SPLIT);
        Compile(c, node.parts[i]);
        if (c->tooLarge) return;
        if (i + 1 < node.parts.size()) {
          jumps.push_back(Emit(c, RX_JUMP));
          if (c->tooLarge) return;
          (*c->program)[split].other = Here(*c);
        }
      }
      for (int32_t jump : jumps) (*c->program)[jump].next = Here(*c);
      return;
    }
    case N_REPEAT: {
      int part = node.parts[0];
      // The required copies come first, one after another; the optional ones or the loop follow.
      for (uint32_t i = 0; i < node.least && !c->tooLarge; ++i) Compile(c, part);
      if (node.most == kForever) {
        // The split either enters the part or leaves, and the jump returns to it. a+ becomes 0
        // "a", 1 split to 2 or 4, 2 "a", 3 jump to 1.
        int32_t loop = Emit(c, RX_SPLIT);
        Compile(c, part);
        int32_t back = Emit(c, RX_JUMP);
        if (c->tooLarge) return;
        (*c->program)[back].next = loop;
        (*c->program)[loop].other = Here(*c);
        return;
      }
      // Each optional copy has a split that can leave for the end of them all. a{2,4} becomes "a"
      // at 0, 1, 3 and 5, with splits at 2 and 4 that both leave to 6.
      std::vector<int32_t> splits;
      for (uint32_t i = node.least; i < node.most && !c->tooLarge; ++i) {
        splits.push_back(Emit(c, RX_SPLIT));
        Compile(c, part);
      }
      if (c->tooLarge) return;
      for (int32_t split : splits) (*c->program)[split].other = Here(*c);
      return;
    }
  }
}

// The program's characters are folded once by RegexCompile, so matching without case folds only
// the line's character.
uint32_t Fold(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
uint32_t OtherCase(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c >= 'a' && c <= 'z' ? c - 32 : c; }

bool InRanges(const RegexClass& c, uint32_t value) {
  for (const RegexRange& r : c.ranges)
    if (value >= r.low && value <= r.high) return true;
  return false;
}

bool Consumes(const Regex& regex, const RegexInstruction& inst, uint32_t c) {
  if (c == kNone || c == 0) return false;  // a NUL stands for text find leaves out
  switch (inst.op) {
    case RX_CHAR: return regex.ignoreCase ? Fold(c) == inst.value : c == inst.value;
    case RX_ANY: return c != '\n';
    case RX_CLASS: {
      const RegexClass& k = regex.classes[inst.value];
      // Without case, a character is in the class if either of its cases is. This comes before the
      // negation, so [^a] refuses both "a" and "A".
      bool in = InRanges(k, c) || (regex.ignoreCase && OtherCase(c) != c && InRanges(k, OtherCase(c)));
      return in != k.negated && c != '\n';
    }
    default: return false;
  }
}

bool IsWord(uint32_t c) { return c != kNone && IsIdentifierUnit(c); }

// Tests an assertion between two neighbouring characters; kNone on a side means the line ends
// there and counts as no identifier character.
bool Holds(uint32_t assertion, uint32_t before, uint32_t after) {
  switch (assertion) {
    case RX_LINE_START: return before == kNone;
    case RX_LINE_END: return after == kNone;
    case RX_BOUNDARY: return IsWord(before) != IsWord(after);
    case RX_NOT_BOUNDARY: return IsWord(before) == IsWord(after);
    case RX_WORD_START: return !IsWord(before) && IsWord(after);
    case RX_WORD_END: return IsWord(before) && !IsWord(after);
    case RX_NOT_AFTER_WORD: return !IsWord(before);
    case RX_NOT_BEFORE_WORD: return !IsWord(after);
    default: return false;
  }
}

// Walks from instruction 0 through all that takes no character and marks the bytes the reachable
// instructions can take. Assertions are assumed to hold, so a marked byte may still start no
// match. RegexSearch uses this to skip positions.
void FirstBytes(Regex* regex) {
  std::vector<bool> seen(regex->program.size(), false);
  std::vector<int32_t> stack(1, 0);
  bool* first = regex->firstBytes;
  auto all = [&] {
    for (int b = 0; b < 256; ++b) first[b] = true;
  };
  auto ascii = [&](uint32_t c) {
    first[c] = true;
    if (regex->ignoreCase) first[OtherCase(c)] = true;
  };
  while (!stack.empty()) {
    int32_t pc = stack.back();
    stack.pop_back();
    if (seen[pc]) continue;
    seen[pc] = true;
    const RegexInstruction& inst = regex->program[pc];
    switch (inst.op) {
      case RX_SPLIT:
        stack.push_back(inst.other);
        stack.push_back(inst.next);
        break;
      case RX_JUMP:
      case RX_ASSERT: stack.push_back(inst.next); break;
      // Reaching the match means it can be empty, so no position may be skipped. That sets entry 0
      // too, which RegexSearch looks up at the line's end.
      case RX_MATCH:
      case RX_ANY: all(); break;
      case RX_CHAR:
        if (inst.value < 0x80)
          ascii(inst.value);
        else
          for (int b = 0xC0; b < 256; ++b) first[b] = true;
        break;
      case RX_CLASS: {
        const RegexClass& k = regex->classes[inst.value];
        if (k.negated) {
          all();
          break;
        }
        for (const RegexRange& r : k.ranges) {
          for (uint32_t c = r.low; c <= r.high && c < 0x80; ++c) ascii(c);
          if (r.high >= 0x80)
            for (int b = 0xC0; b < 256; ++b) first[b] = true;
        }
        break;
      }
    }
  }
}

// The character at s[at] and its length; kNone at the end.
uint32_t CharacterAt(std::string_view s, size_t at, size_t* length) {
  if (at >= s.size()) {
    *length = 0;
    return kNone;
  }
  unsigned char c = static_cast<unsigned char>(s[at]);
  size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
  // A byte that starts no character, or whose sequence would run past the end, counts as U+FFFD
  // with length 1, so a search moves on by at least one byte.
  if (n == 1 || at + n > s.size()) {
    *length = 1;
    return c < 0x80 ? c : 0xFFFD;
  }
  uint32_t value = n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
  for (size_t k = 1; k < n; ++k) value = value << 6 | (static_cast<unsigned char>(s[at + k]) & 0x3F);
  *length = n;
  return value;
}

// Adds the thread at pc, and every one it leads to without taking a
// character, to list; records a match it reaches.
void AddThread(const Regex& regex, RegexScratch* s, std::vector<int32_t>* list, std::vector<size_t>* starts, int32_t pc,
               size_t start, uint32_t before, uint32_t after, size_t* best) {
  s->stack.clear();
  s->stack.push_back(pc);
  while (!s->stack.empty()) {
    int32_t at = s->stack.back();
    s->stack.pop_back();
    // The first thread to reach a position in a step keeps it. As threads are added in order of
    // their start, that is the one that started furthest left. The mark also ends loops that take
    // no character, as in (a*)*.
    if (s->mark[at] == s->step) continue;
    s->mark[at] = s->step;
    const RegexInstruction& inst = regex.program[at];
    switch (inst.op) {
      case RX_JUMP: s->stack.push_back(inst.next); break;
      case RX_SPLIT:
        // Pushed first, so next is popped and followed before other.
        s->stack.push_back(inst.other);
        s->stack.push_back(inst.next);
        break;
      case RX_ASSERT:
        if (Holds(inst.value, before, after)) s->stack.push_back(inst.next);
        break;
      case RX_MATCH:
        if (start < *best) *best = start;
        break;
      default:
        // Only instructions that take a character are listed; starts gets its entry at the same
        // index.
        list->push_back(at);
        starts->push_back(start);
        break;
    }
  }
}

// A new step: every program position may be added again.
void NewStep(RegexScratch* s) {
  // When the counter wraps to 0, marks from old steps could equal new ones, so they are all
  // cleared. 0 itself is never a current step, since it means never added.
  if (++s->step == 0) {
    s->mark.assign(s->mark.size(), 0);
    s->step = 1;
  }
}

}  // namespace

bool RegexCompile(const std::string& pattern, const RegexOptions& options, Regex* regex, std::string* error) {
  Parser p;
  if (!Decode(pattern, &p)) {
    *error = p.error;
    return false;
  }
  int root;
  if (!ParseAlternatives(&p, &root)) {
    *error = p.error;
    return false;
  }
  if (!AtEnd(p)) {
    Fail(&p, "a ) without its (");
    *error = p.error;
    return false;
  }
  // The assertions go around the whole tree, so they apply to every alternative. With a|ab on the
  // line "ab", the thread for "a" fails before the "b", while the one for "ab" goes on and
  // matches.
  if (options.wholeIdentifiers) {
    int whole = Add(&p, N_CONCAT);
    int before = Add(&p, N_ASSERT, RX_NOT_AFTER_WORD);
    int after = Add(&p, N_ASSERT, RX_NOT_BEFORE_WORD);
    p.nodes[whole].parts = {before, root, after};
    root = whole;
  }
  *regex = Regex();
  // From here on regex has lost its former content. After the size error below it holds a program
  // cut short, without its RX_MATCH, and must not be searched with.
  regex->ignoreCase = options.ignoreCase;
  regex->classes = p.classes;
  Compiler c;
  c.nodes = &p.nodes;
  c.program = &regex->program;
  Compile(&c, root);
  Emit(&c, RX_MATCH);
  if (c.tooLarge) {
    *error = "the pattern makes a program of more than 100000 steps; repeat less";
    return false;
  }
  // Has to come before FirstBytes and any search, since Consumes compares the folded character
  // with the stored one.
  if (options.ignoreCase)
    for (RegexInstruction& inst : regex->program)
      if (inst.op == RX_CHAR) inst.value = Fold(inst.value);
  FirstBytes(regex);
  int count = 0;
  for (int b = 0; b < 256; ++b)
    if (regex->firstBytes[b]) regex->onlyFirstByte = count++ ? -1 : b;
  return true;
}

bool RegexSearch(const Regex& regex, RegexScratch* s, std::string_view line, size_t* start) {
  size_t size = regex.program.size();
  // Marks are indexed by program position, so a program of another size needs new ones. With an
  // equal size the old marks can stay, as each step gets a new number.
  if (s->mark.size() != size) {
    s->mark.assign(size, 0);
    s->step = 0;
  }
  s->current.clear();
  s->currentStart.clear();
  size_t best = std::string_view::npos;
  size_t at = 0, length = 0;
  uint32_t before = kNone;
  uint32_t here = CharacterAt(line, 0, &length);
  NewStep(s);
  for (;;) {
    // Until a match is known, each position starts another thread. Once one is known, a later
    // start could not be further left.
    if (best == std::string_view::npos) {
      if (s->current.empty() && !regex.firstBytes[here == kNone ? 0 : static_cast<unsigned char>(line[at])]) {
        // Nothing alive: on to the next byte a match can start with.
        size_t skip = at + 1;
        // With one possible byte memchr finds the next candidate quickly; otherwise the loop below
        // tests byte by byte.
        if (regex.onlyFirstByte >= 0) {
          const void* next =
              skip < line.size() ? memchr(line.data() + skip, regex.onlyFirstByte, line.size() - skip) : nullptr;
          skip = next ? static_cast<size_t>(static_cast<const char*>(next) - line.data()) : line.size();
        }
        while (skip < line.size() && !regex.firstBytes[static_cast<unsigned char>(line[skip])]) ++skip;
        if (skip >= line.size()) break;
        at = skip;
        unsigned char previous = static_cast<unsigned char>(line[at - 1]);
        before = previous < 0x80 ? previous : 0xFFFD;
        here = CharacterAt(line, at, &length);
        // The position has changed, so marks made for the old one must not block the new thread.
        NewStep(s);
      }
      // Runs in the same step that filled the list, so older threads keep the positions they hold,
      // and the new one goes behind them.
      AddThread(regex, s, &s->current, &s->currentStart, 0, at, before, here, &best);
    }
    // Tested only after the thread was added, so that an empty match at the line's end, as for
    // "$", is still found.
    if (here == kNone) break;
    if (s->current.empty()) {
      if (best != std::string_view::npos) break;
      // Nothing started here: on to the next character.
      before = here;
      at += length;
      here = CharacterAt(line, at, &length);
      NewStep(s);
      continue;
    }
    size_t nextAt = at + length, nextLength = 0;
    uint32_t after = CharacterAt(line, nextAt, &nextLength);
    s->next.clear();
    s->nextStart.clear();
    // The next list belongs to the following position and needs marks of its own.
    NewStep(s);
    for (size_t t = 0; t < s->current.size(); ++t) {
      // Only a thread that started further left can still improve the result, so the others are
      // dropped. The search ends when none is left.
      if (s->currentStart[t] >= best) continue;
      const RegexInstruction& inst = regex.program[s->current[t]];
      if (Consumes(regex, inst, here))
        AddThread(regex, s, &s->next, &s->nextStart, inst.next, s->currentStart[t], here, after, &best);
    }
    // Swapping lets both lists keep their memory from character to character.
    s->current.swap(s->next);
    s->currentStart.swap(s->nextStart);
    before = here;
    here = after;
    at = nextAt;
    length = nextLength;
  }
  if (best == std::string_view::npos) return false;
  *start = best;
  return true;
}
