// tarnwick-pbl find: every line of the sources that holds a pattern, as
// LIBRARY(ENTRY.EXT):LINE:COLUMN: text or FILE:LINE:COLUMN: text.
#include <stdio.h>
#include <string.h>

#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "common/format.h"
#include "extended_regex.h"
#include "pbl.h"
#include "scripttext/id_chars.h"
#include "sources.h"

namespace {

// Searches the sources of libraries and folders for one pattern and prints each source line that
// holds it. FindCommand has ParseFind fill FindOptions, puts a compiled Regex or the plain pattern
// into one Finder, then reads path by path and hands each text to Search. Search looks in a view
// of the text, with comments blanked or case folded where asked, that keeps the text's length, so
// an offset found in the view also holds in the text that Report prints. Lines gather in
// Finder::out, which Search writes out when it grows large and FindCommand at the end.
struct FindOptions {
  bool ignoreCase = false;
  bool whole = false;
  bool code = false;
  bool regex = false;
  bool count = false;
  bool havePattern = false;
  std::string pattern;
  SourceOptions sources;
  std::vector<std::string> paths;
};

bool ParseFind(const std::vector<std::string>& words, FindOptions* o, std::string* why) {
  bool options = true;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (options && w == "--") {
      options = false;
    } else if (options && (w == "--type" || w.compare(0, 7, "--type=") == 0)) {
      std::string list = w == "--type" ? (i + 1 < words.size() ? words[++i] : std::string()) : w.substr(7);
      if (!ParseTypes(list, &o->sources.types, why)) return false;
    } else if (options && (w == "--codepage" || w.compare(0, 11, "--codepage=") == 0)) {
      std::string number = w == "--codepage" ? (i + 1 < words.size() ? words[++i] : std::string()) : w.substr(11);
      if (!ParseCodePage(number, &o->sources.codePage, why)) return false;
    } else if (options && w == "--code") {
      o->code = true;
    } else if (options && w == "--count") {
      o->count = true;
    } else if (options && w == "-e") {
      if (i + 1 >= words.size() || o->havePattern) {
        *why = "-e needs a pattern, and one pattern only";
        return false;
      }
      o->pattern = words[++i];
      o->havePattern = true;
    } else if (options && w.size() > 1 && w[0] == '-' && w[1] != '-') {
      // Letters may share a dash: -iw sets both. A lone - goes on as pattern or path, and -e
      // counts only as a word of its own, so -ie is refused.
      for (size_t k = 1; k < w.size(); ++k) {
        if (w[k] == 'i') {
          o->ignoreCase = true;
        } else if (w[k] == 'w') {
          o->whole = true;
        } else if (w[k] == 'E') {
          o->regex = true;
        } else {
          *why = "unknown option " + w;
          return false;
        }
      }
    } else if (options && w.compare(0, 2, "--") == 0) {
      *why = "unknown option " + w;
      return false;
    } else if (!o->havePattern) {
      o->pattern = w;
      o->havePattern = true;
    } else {
      o->paths.push_back(w);
    }
  }
  // havePattern is tested, not whether pattern is empty, because an empty one may be given: a
  // plain search without -w then finds every line.
  if (!o->havePattern || o->paths.empty()) {
    *why = "find needs a pattern and at least one library or folder";
    return false;
  }
  return true;
}

// text with the painter's header lines, the comments and the string
// literals blanked out as NUL bytes, so that nothing is found in them; line
// ends stay. A // comment runs to the line's end, /* */ comments nest and run
// over lines; a string is "..." or '...', ~ escaping the character after it,
// and ends at its line's end at the latest.
std::string CodeView(const std::string& text) {
  std::string view = text;
  size_t n = view.size(), i = 0;
  // The comments header is looked for only right after the export header; the first one missing
  // ends the loop, with i where the code begins.
  for (const char* header : {kPblExportHeader, kPblExportComments}) {
    if (view.compare(i, strlen(header), header) != 0) break;
    while (i < n && view[i] != '\n' && view[i] != '\r') view[i++] = '\0';
    if (i < n && view[i] == '\r') ++i;
    if (i < n && view[i] == '\n') ++i;
  }
  int depth = 0;      // of nested block comments
  char quote = 0;     // the open string's quote
  bool line = false;  // in a // comment
  for (; i < n; ++i) {
    char c = view[i];
    // Line ends are seen before any state: they close a // comment and an open string but leave
    // depth alone, so block comments run on.
    if (c == '\n' || (c == '\r' && i + 1 < n && view[i + 1] == '\n')) {
      line = false;
      quote = 0;
      continue;
    }
    if (line) {
      view[i] = '\0';
    } else if (depth > 0) {
      if (c == '/' && i + 1 < n && view[i + 1] == '*') {
        ++depth;
        view[i++] = '\0';
      } else if (c == '*' && i + 1 < n && view[i + 1] == '/') {
        --depth;
        view[i++] = '\0';
      }
      view[i] = '\0';
    } else if (quote) {
      // The escaped character is skipped with its ~, so "a~"b" is one literal. A ~ before a line
      // end skips nothing, as the line end must still close the string.
      if (c == '~' && i + 1 < n && view[i + 1] != '\n' && view[i + 1] != '\r') {
        view[i++] = '\0';
      } else if (c == quote) {
        quote = 0;
      }
      view[i] = '\0';
    } else if (c == '/' && i + 1 < n && view[i + 1] == '/') {
      line = true;
      view[i] = '\0';
    } else if (c == '/' && i + 1 < n && view[i + 1] == '*') {
      depth = 1;
      view[i++] = '\0';
      view[i] = '\0';
    } else if (c == '"' || c == '\'') {
      quote = c;
      view[i] = '\0';
    }
  }
  return view;
}

// The first place of pattern in [from, end), or null. Lengths bound the search, not a NUL, because
// CodeView leaves NUL bytes in the view.
const char* FindIn(const char* from, const char* end, const std::string& pattern) {
  if (pattern.empty()) return from;
  if (static_cast<size_t>(end - from) < pattern.size()) return nullptr;
#ifdef __GLIBC__
  return static_cast<const char*>(memmem(from, end - from, pattern.data(), pattern.size()));
#else
  std::string_view hay(from, end - from);
  size_t at = hay.find(pattern);
  return at == std::string_view::npos ? nullptr : from + at;
#endif
}

struct Finder {
  const FindOptions* options;
  std::string pattern;  // folded where case is ignored
  Regex regex;
  RegexScratch scratch;
  std::string out;
  size_t lines = 0;    // lines found
  size_t sources = 0;  // sources with a line found
};

void Report(Finder* f, const SourceText& source, const std::string& text, size_t lineStart, size_t lineEnd,
            size_t number, size_t hit) {
  size_t column = 1;
  // Columns count characters, not bytes: UTF-8 continuation bytes (10xxxxxx) add nothing. In "é=x"
  // the x is at byte 3, and the column is 1 + 1 + 0 + 1 = 3.
  for (size_t k = lineStart; k < hit; ++k) column += (static_cast<unsigned char>(text[k]) & 0xC0) != 0x80;
  size_t stop = lineEnd > lineStart && text[lineEnd - 1] == '\r' ? lineEnd - 1 : lineEnd;
  char numbers[48];
  snprintf(numbers, sizeof(numbers), ":%lu:%lu: ", static_cast<unsigned long>(number),
           static_cast<unsigned long>(column));
  f->out += source.where;
  f->out += numbers;
  AppendShown(std::string_view(text).substr(lineStart, stop - lineStart), &f->out);
  f->out += '\n';
  ++f->lines;
}

bool IdentifierAt(const std::string& view, size_t at) {
  return at < view.size() && IsIdentifierUnit(static_cast<unsigned char>(view[at]));
}

void Search(Finder* f, const SourceText& source) {
  const FindOptions& o = *f->options;
  const std::string& text = source.text;
  std::string owned;
  const std::string* view = &text;
  if (o.code) {
    owned = CodeView(text);
    view = &owned;
  }
  // Folding changes ASCII letters byte for byte, so offsets stay good in text. A regular
  // expression is not folded here, as it was compiled with ignoreCase. The copy is made only where
  // CodeView has not made one.
  if (o.ignoreCase && !o.regex) {
    if (view != &owned) owned = text;
    for (char& c : owned) c = LowerAscii(c);
    view = &owned;
  }
  size_t before = f->lines;
  const char* base = view->data();
  const char* end = base + view->size();
  size_t number = 1, lineStart = 0;
  if (o.regex) {
    for (size_t at = 0; at < view->size() || (at == 0 && view->empty());) {
      const char* newline = static_cast<const char*>(memchr(base + at, '\n', view->size() - at));
      size_t lineEnd = newline ? static_cast<size_t>(newline - base) : view->size();
      size_t stop = lineEnd > at && (*view)[lineEnd - 1] == '\r' ? lineEnd - 1 : lineEnd;
      size_t start = 0;
      // An empty source has no line, so a pattern that matches the empty string, such as x*, is
      // not reported in it.
      if (!(at == lineEnd && !newline) &&
          RegexSearch(f->regex, &f->scratch, std::string_view(base + at, stop - at), &start))
        Report(f, source, text, at, lineEnd, number, at + start);
      if (!newline) break;
      at = lineEnd + 1;
      ++number;
    }
  } else {
    size_t counted = 0;  // lines are counted up to here
    // The plain search runs over the whole view, not line by line; only at a hit are the line ends
    // since counted added up. In "a\nb\nfoo" the hit at 4 passes two, so number is 3 and lineStart
    // 4.
    for (const char* from = base; from <= end;) {
      const char* hit = FindIn(from, end, f->pattern);
      if (!hit || (hit == end && f->pattern.empty())) break;
      size_t h = static_cast<size_t>(hit - base);
      for (const char* p = base + counted; (p = static_cast<const char*>(memchr(p, '\n', hit - p)));) {
        ++number;
        lineStart = static_cast<size_t>(++p - base);
      }
      counted = h;
      // A hit that touches an identifier character on either side is passed over, and the search
      // resumes one byte later, since a whole one may follow on the same line.
      if (o.whole && ((h > lineStart && IdentifierAt(*view, h - 1)) || IdentifierAt(*view, h + f->pattern.size()))) {
        from = hit + 1;
        continue;
      }
      const char* newline = static_cast<const char*>(memchr(hit, '\n', end - hit));
      size_t lineEnd = newline ? static_cast<size_t>(newline - base) : view->size();
      Report(f, source, text, lineStart, lineEnd, number, h);
      if (!newline) break;
      // The rest of the line is skipped, so a line with several hits is reported once, at its
      // first.
      from = newline + 1;
      counted = lineEnd + 1;
      lineStart = counted;
      ++number;
    }
  }
  if (f->lines > before) ++f->sources;
  if (f->out.size() > (1 << 16)) {
    fwrite(f->out.data(), 1, f->out.size(), stdout);
    f->out.clear();
  }
}

}  // namespace

int FindCommand(const std::vector<std::string>& words) {
  FindOptions options;
  std::string why;
  if (!ParseFind(words, &options, &why)) {
    QueryProblem("find: " + why);
    fputs(kQueryUsage, stderr);
    return QUERY_TROUBLE;
  }
  Finder finder;
  finder.options = &options;
  if (options.regex) {
    RegexOptions regex;
    regex.ignoreCase = options.ignoreCase;
    regex.wholeIdentifiers = options.whole;
    if (!RegexCompile(options.pattern, regex, &finder.regex, &why)) {
      QueryProblem("find: the pattern " + options.pattern + ": " + why);
      return QUERY_TROUBLE;
    }
  } else {
    // Folded just as Search folds its view, or capitals in the pattern would never match.
    finder.pattern = options.ignoreCase ? LowerName(options.pattern) : options.pattern;
  }
  // One path at a time, so that each library's memory serves the next.
  std::vector<SourceText> texts;
  std::vector<SourceProblem> problems;
  size_t searched = 0;
  for (const std::string& path : options.paths) {
    texts.clear();
    ReadSources({path}, options.sources, &texts, &problems);
    for (const SourceText& source : texts) Search(&finder, source);
    searched += texts.size();
  }
  // What Search has not yet written goes out, flushed before the problems, so that the lines found
  // come first where both streams share a terminal.
  fwrite(finder.out.data(), 1, finder.out.size(), stdout);
  fflush(stdout);
  for (const SourceProblem& problem : problems) QueryProblem(problem.text);
  if (options.count)
    fprintf(stderr, "found %lu lines in %lu of %lu sources%s\n", static_cast<unsigned long>(finder.lines),
            static_cast<unsigned long>(finder.sources), static_cast<unsigned long>(searched),
            problems.empty() ? "" : Format(", %lu could not be read", (unsigned long)problems.size()).c_str());
  // A problem outweighs lines found: the status is QUERY_TROUBLE even when some were printed.
  if (!problems.empty()) return QUERY_TROUBLE;
  return finder.lines ? QUERY_YES : QUERY_NO;
}
