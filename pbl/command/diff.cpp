// tarnwick-pbl diff: what changed between two libraries, two folders of
// source files, or one of each, by source text: the entries added, removed
// and changed, and with -u a unified diff of each changed one. The line
// differences come from dtl (Debian's libdtl-dev, header-only, BSD
// licensed), which finds a shortest edit script by Wu, Manber and Myers'
// O(NP) algorithm; the hunks are put together here as GNU diff writes them.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <dtl/dtl.hpp>

#include "commands.h"
#include "common/format.h"
#include "pbl.h"
#include "sources.h"

namespace {

const long kContext = 3;  // lines of context around each change, as diff -u gives

struct Side {
  std::string path;
  std::vector<SourceText> texts;
  std::vector<SourceProblem> problems;
  std::unordered_map<std::string, size_t> byKey;  // folded key -> text
};

// A source's lines as compared: line ends without their CR, the header
// line's "HA" already gone with the decoding, and a header line put at the
// top of a file that has none, so that every side numbers its lines as the
// painter's export does.
std::vector<std::string_view> Compared(const SourceText& source, std::string* header) {
  std::vector<std::string_view> lines = SplitLines(source.text);
  if (lines.empty() || lines[0].compare(0, strlen(kPblExportHeader), kPblExportHeader) != 0) {
    *header = kPblExportHeader + source.name;
    lines.insert(lines.begin(), *header);
  }
  return lines;
}

enum Edit { EDIT_SAME, EDIT_REMOVED, EDIT_ADDED };

// The edit script from old to new: one edit a line.
std::vector<Edit> Script(const std::vector<std::string_view>& before, const std::vector<std::string_view>& after) {
  std::unordered_map<std::string_view, int> numbers;
  auto numbered = [&](const std::vector<std::string_view>& lines) {
    std::vector<int> out;
    out.reserve(lines.size());
    for (std::string_view line : lines)
      out.push_back(numbers.emplace(line, static_cast<int>(numbers.size())).first->second);
    return out;
  };
  std::vector<int> a = numbered(before), b = numbered(after);
  dtl::Diff<int> diff(a, b);
  diff.compose();
  std::vector<Edit> script;
  for (const auto& step : diff.getSes().getSequence())
    script.push_back(step.second.type == dtl::SES_COMMON   ? EDIT_SAME
                     : step.second.type == dtl::SES_DELETE ? EDIT_REMOVED
                                                           : EDIT_ADDED);
  // Within each run of changes the removed lines first, then the added ones.
  for (size_t i = 0; i < script.size();) {
    size_t end = i;
    while (end < script.size() && script[end] != EDIT_SAME) ++end;
    std::stable_sort(script.begin() + i, script.begin() + end,
                     [](Edit x, Edit y) { return x == EDIT_REMOVED && y == EDIT_ADDED; });
    i = end == i ? i + 1 : end;
  }
  return script;
}

std::string Range(long start, long count) {
  if (count == 1) return Format("%ld", start);
  return Format("%ld,%ld", count == 0 ? start - 1 : start, count);
}

void Unified(const SourceText& old, const SourceText& now, const std::vector<std::string_view>& before,
             const std::vector<std::string_view>& after, std::string* out) {
  std::vector<Edit> script = Script(before, after);
  *out += "--- " + old.where + "\n+++ " + now.where + "\n";
  long n = static_cast<long>(script.size());
  std::vector<long> oldAt(n + 1, 0), newAt(n + 1, 0);  // lines of each side before each edit
  for (long i = 0; i < n; ++i) {
    oldAt[i + 1] = oldAt[i] + (script[i] != EDIT_ADDED);
    newAt[i + 1] = newAt[i] + (script[i] != EDIT_REMOVED);
  }
  long done = 0;  // edits already shown
  for (long k = 0; k < n;) {
    if (script[k] == EDIT_SAME) {
      ++k;
      continue;
    }
    long first = std::max(done, k - kContext);
    long last = k;  // the hunk's last change
    for (long j = k + 1; j < n && j - last <= 2 * kContext + 1; ++j)
      if (script[j] != EDIT_SAME) last = j;
    long end = std::min(n, last + 1 + kContext);
    *out += "@@ -" + Range(oldAt[first] + 1, oldAt[end] - oldAt[first]) + " +" +
            Range(newAt[first] + 1, newAt[end] - newAt[first]) + " @@\n";
    for (long i = first; i < end; ++i) {
      std::string_view line = script[i] == EDIT_ADDED ? after[newAt[i]] : before[oldAt[i]];
      *out += script[i] == EDIT_SAME ? ' ' : script[i] == EDIT_REMOVED ? '-' : '+';
      out->append(line.data(), line.size());
      *out += '\n';
    }
    done = end;
    k = end;
  }
}

bool Read(const std::string& path, const SourceOptions& options, Side* side) {
  side->path = path;
  ReadSources({path}, options, &side->texts, &side->problems);
  bool whole = true;
  for (const SourceProblem& problem : side->problems) {
    QueryProblem(problem.text);
    if (problem.whole) whole = false;
  }
  for (size_t i = 0; i < side->texts.size(); ++i) side->byKey.emplace(LowerName(side->texts[i].key), i);
  return whole;
}

bool Unreadable(const Side& side, const std::string& lower) {
  for (const SourceProblem& problem : side.problems)
    if (!problem.key.empty() && LowerName(problem.key) == lower) return true;
  return false;
}

}  // namespace

int DiffCommand(const std::vector<std::string>& words) {
  bool unified = false;
  SourceOptions options;
  std::string why;
  std::vector<std::string> paths;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "-u") {
      unified = true;
    } else if (word == "--codepage" && i + 1 < words.size()) {
      if (!ParseCodePage(words[++i], &options.codePage, &why)) {
        QueryProblem("diff: " + why);
        return QUERY_TROUBLE;
      }
    } else if (word.size() > 1 && word[0] == '-') {
      QueryProblem("diff: unknown option " + word);
      fputs(kQueryUsage, stderr);
      return QUERY_TROUBLE;
    } else {
      paths.push_back(word);
    }
  }
  if (paths.size() != 2) {
    QueryProblem("diff needs two libraries or folders, the old one first");
    fputs(kQueryUsage, stderr);
    return QUERY_TROUBLE;
  }
  Side old, now;
  bool readable = Read(paths[0], options, &old);
  readable = Read(paths[1], options, &now) && readable;
  if (!readable) return QUERY_TROUBLE;

  std::vector<std::string> keys;  // folded, each once, in order
  for (const Side* side : {&old, &now})
    for (const auto& entry : side->byKey) keys.push_back(entry.first);
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

  std::string list, diffs;
  bool different = false;
  for (const std::string& key : keys) {
    auto o = old.byKey.find(key), n = now.byKey.find(key);
    // A source one side could not read is named on standard error, not shown as added or removed.
    if ((o == old.byKey.end() && Unreadable(old, key)) || (n == now.byKey.end() && Unreadable(now, key))) continue;
    if (o == old.byKey.end()) {
      list += "+ " + now.texts[n->second].key + "\n";
      different = true;
      continue;
    }
    if (n == now.byKey.end()) {
      list += "- " + old.texts[o->second].key + "\n";
      different = true;
      continue;
    }
    const SourceText &a = old.texts[o->second], &b = now.texts[n->second];
    std::string headerA, headerB;
    std::vector<std::string_view> before = Compared(a, &headerA), after = Compared(b, &headerB);
    if (before == after) continue;
    list += "M " + b.key + "\n";
    different = true;
    if (unified) Unified(a, b, before, after, &diffs);
  }
  fwrite(list.data(), 1, list.size(), stdout);
  fwrite(diffs.data(), 1, diffs.size(), stdout);
  fflush(stdout);
  if (!old.problems.empty() || !now.problems.empty()) return QUERY_TROUBLE;
  return different ? QUERY_NO : QUERY_YES;
}
