// tarnwick-pbl tree: the inheritance tree of the class objects of libraries
// and folders, from each source's "global type NAME from ANCESTOR" line:
// PowerBuilder's own classes as roots, each object under its ancestor,
// ancestors first; an ancestor found nowhere marked missing; ancestors that
// go round in a cycle named and the cycle broken at its first name.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands.h"
#include "common/pb_classes.h"
#include "pbl.h"
#include "scripttext/id_chars.h"
#include "sources.h"

namespace {

enum ClassKind { CLASS_DEFINED, CLASS_SYSTEM, CLASS_MISSING };

struct ClassNode {
  std::string name;   // as the source declares it, or as the table spells a system class
  std::string lower;  // the name folded, as PowerScript compares names
  ClassKind kind;
  std::string where;     // the library, or the file, that defines it
  std::string also;      // where else it is defined, "; " between; the first definition is the one used
  std::string ancestor;  // as the source names it
  int parent = -1;
  std::string cycle;  // "a -> b -> a" where the cycle was broken at this node
  std::vector<int> children;
};

struct Tree {
  std::vector<ClassNode> nodes;
  std::unordered_map<std::string, int> byName;  // folded name -> node
};

bool Word(std::string_view line, size_t* at, const char* word) {
  size_t n = strlen(word);
  if (line.size() - *at < n || !SameNameIgnoringCase(line.substr(*at, n), word)) return false;
  if (*at + n < line.size() && IsIdentifierUnit(static_cast<unsigned char>(line[*at + n]))) return false;
  *at += n;
  return true;
}

bool Blanks(std::string_view line, size_t* at) {
  size_t start = *at;
  while (*at < line.size() && (line[*at] == ' ' || line[*at] == '\t')) ++*at;
  return *at > start;
}

std::string_view Identifier(std::string_view line, size_t* at) {
  size_t start = *at;
  while (*at < line.size() && IsIdentifierUnit(static_cast<unsigned char>(line[*at]))) ++*at;
  return line.substr(start, *at - start);
}

// The NAME and ANCESTOR of the first "global type NAME from ANCESTOR" line.
bool GlobalType(const std::string& text, std::string* name, std::string* ancestor) {
  for (std::string_view line : SplitLines(text)) {
    size_t at = 0;
    Blanks(line, &at);
    if (at >= line.size() || (line[at] != 'g' && line[at] != 'G')) continue;
    if (!Word(line, &at, "global") || !Blanks(line, &at) || !Word(line, &at, "type") || !Blanks(line, &at)) continue;
    std::string_view declared = Identifier(line, &at);
    if (declared.empty() || !Blanks(line, &at) || !Word(line, &at, "from") || !Blanks(line, &at)) continue;
    std::string_view from = Identifier(line, &at);
    if (from.empty()) continue;
    *name = std::string(declared);
    *ancestor = std::string(from);
    return true;
  }
  return false;
}

const PbClass* SystemClass(const std::string& name) { return FindPowerBuilderClass(name.c_str()); }

int NodeFor(Tree* tree, const std::string& name, ClassKind kind) {
  std::string lower = LowerName(name);
  auto found = tree->byName.find(lower);
  if (found != tree->byName.end()) return found->second;
  ClassNode node;
  node.name = name;
  node.lower = lower;
  node.kind = kind;
  tree->nodes.push_back(node);
  int index = static_cast<int>(tree->nodes.size() - 1);
  tree->byName[lower] = index;
  return index;
}

void Build(const std::vector<SourceText>& texts, Tree* tree) {
  std::string name, ancestor;
  for (const SourceText& source : texts) {
    if (!GlobalType(source.text, &name, &ancestor)) continue;
    const std::string& where = source.library.empty() ? source.where : source.library;
    auto found = tree->byName.find(LowerName(name));
    if (found != tree->byName.end()) {
      ClassNode& first = tree->nodes[found->second];
      first.also += (first.also.empty() ? "" : "; ") + where;
      continue;
    }
    int index = NodeFor(tree, name, CLASS_DEFINED);
    tree->nodes[index].where = where;
    tree->nodes[index].ancestor = ancestor;
  }
  size_t defined = tree->nodes.size();
  for (size_t i = 0; i < defined; ++i) {
    std::string from = tree->nodes[i].ancestor;
    int parent;
    auto found = tree->byName.find(LowerName(from));
    if (found != tree->byName.end()) {
      parent = found->second;
    } else if (const PbClass* system = SystemClass(from)) {
      parent = NodeFor(tree, system->name, CLASS_SYSTEM);
    } else {
      parent = NodeFor(tree, from, CLASS_MISSING);
    }
    tree->nodes[i].parent = parent;
  }
  for (size_t i = 0; i < tree->nodes.size(); ++i)
    if (tree->nodes[i].parent >= 0) tree->nodes[tree->nodes[i].parent].children.push_back(static_cast<int>(i));
  for (ClassNode& node : tree->nodes)
    std::sort(node.children.begin(), node.children.end(),
              [&](int a, int b) { return tree->nodes[a].lower < tree->nodes[b].lower; });
}

// The order of the roots: PowerBuilder's classes, then the missing ones,
// each by name.
std::vector<int> Roots(const Tree& tree) {
  std::vector<int> roots;
  for (size_t i = 0; i < tree.nodes.size(); ++i)
    if (tree.nodes[i].kind != CLASS_DEFINED) roots.push_back(static_cast<int>(i));
  std::sort(roots.begin(), roots.end(), [&](int a, int b) {
    const ClassNode &x = tree.nodes[a], &y = tree.nodes[b];
    return x.kind != y.kind ? x.kind < y.kind : x.lower < y.lower;
  });
  return roots;
}

// Breaks the cycle that the objects not reached from any root run into, one
// cycle a call: at its member first by name, which becomes a root.
int BreakCycle(Tree* tree, const std::vector<bool>& reached) {
  int start = -1;
  for (size_t i = 0; i < tree->nodes.size(); ++i)
    if (!reached[i] && (start < 0 || tree->nodes[i].lower < tree->nodes[start].lower)) start = static_cast<int>(i);
  if (start < 0) return -1;
  std::vector<int> order(tree->nodes.size(), -1);
  int at = start;
  for (int step = 0; order[at] < 0; at = tree->nodes[at].parent) order[at] = step++;
  // at is the first node met twice: the cycle runs from it back to it.
  int cut = at;
  for (int n = tree->nodes[at].parent; n != at; n = tree->nodes[n].parent)
    if (tree->nodes[n].lower < tree->nodes[cut].lower) cut = n;
  std::string named = tree->nodes[cut].name;
  for (int n = tree->nodes[cut].parent;; n = tree->nodes[n].parent) {
    named += " -> " + tree->nodes[n].name;
    if (n == cut) break;
  }
  ClassNode& broken = tree->nodes[cut];
  std::vector<int>& siblings = tree->nodes[broken.parent].children;
  siblings.erase(std::find(siblings.begin(), siblings.end(), cut));
  broken.parent = -1;
  broken.cycle = named;
  return cut;
}

std::string Label(const ClassNode& node) {
  switch (node.kind) {
    case CLASS_SYSTEM: return node.name + " (PowerBuilder)";
    case CLASS_MISSING: return node.name + " (missing)";
    default: {
      std::string label = node.name + " (" + node.where + (node.also.empty() ? "" : "; also in " + node.also) + ")";
      if (!node.cycle.empty()) label += ", its ancestors go round: " + node.cycle;
      return label;
    }
  }
}

// text inside DOT's double quotes.
std::string DotText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string Quoted(const std::string& text) { return "\"" + DotText(text) + "\""; }

void DotNode(const ClassNode& node, std::string* out) {
  *out += "  " + Quoted(node.lower) + " [label=\"" + DotText(node.name);
  if (node.kind == CLASS_SYSTEM)
    *out += "\", style=filled, fillcolor=\"#e8e8e8\"";
  else if (node.kind == CLASS_MISSING)
    *out += "\\nmissing\", style=dashed, color=\"#c00000\"";
  else
    *out += "\\n" + DotText(node.where) + "\"";
  *out += "];\n";
}

// The tree under root, depth first, children by name; marks what it reaches.
void Walk(const Tree& tree, int root, bool dot, std::vector<bool>* reached, std::string* out) {
  struct Step {
    int node;
    int depth;
  };
  std::vector<Step> stack(1, Step{root, 0});
  while (!stack.empty()) {
    Step step = stack.back();
    stack.pop_back();
    const ClassNode& node = tree.nodes[step.node];
    (*reached)[step.node] = true;
    if (dot) {
      DotNode(node, out);
      if (!node.cycle.empty()) {
        *out += "  " + Quoted(LowerName(node.ancestor)) + " -> " + Quoted(node.lower) +
                " [style=dashed, color=\"#c00000\", label=\"cycle\"];\n";
      }
      for (int child : node.children)
        *out += "  " + Quoted(node.lower) + " -> " + Quoted(tree.nodes[child].lower) + ";\n";
    } else {
      out->append(2 * step.depth, ' ');
      *out += Label(node) + "\n";
    }
    for (size_t i = node.children.size(); i-- > 0;) stack.push_back(Step{node.children[i], step.depth + 1});
  }
}

}  // namespace

int TreeCommand(const std::vector<std::string>& words) {
  bool dot = false;
  SourceOptions options;
  std::string from, why;
  bool haveFrom = false;
  std::vector<std::string> paths;
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--dot") {
      dot = true;
    } else if (words[i] == "--codepage" && i + 1 < words.size()) {
      if (!ParseCodePage(words[++i], &options.codePage, &why)) {
        QueryProblem("tree: " + why);
        return QUERY_TROUBLE;
      }
    } else if (words[i] == "--from" && i + 1 < words.size()) {
      from = words[++i];
      haveFrom = true;
    } else if (words[i].compare(0, 2, "--") == 0 || (words[i].size() > 1 && words[i][0] == '-')) {
      QueryProblem("tree: unknown option " + words[i]);
      fputs(kQueryUsage, stderr);
      return QUERY_TROUBLE;
    } else {
      paths.push_back(words[i]);
    }
  }
  if (paths.empty()) {
    QueryProblem("tree needs at least one library or folder");
    fputs(kQueryUsage, stderr);
    return QUERY_TROUBLE;
  }
  std::vector<SourceText> texts;
  std::vector<SourceProblem> problems;
  ReadSources(paths, options, &texts, &problems);
  for (const SourceProblem& problem : problems) QueryProblem(problem.text);

  Tree tree;
  Build(texts, &tree);
  std::vector<bool> reached(tree.nodes.size(), false);
  std::vector<int> roots = Roots(tree);
  std::string out;
  if (dot) out = "digraph inheritance {\n  rankdir=LR;\n  node [shape=box, fontname=\"Helvetica\", fontsize=10];\n";
  if (!haveFrom) {
    for (int root : roots) Walk(tree, root, dot, &reached, &out);
  } else {
    // Every cycle is broken first, so that the subtree is one.
    std::vector<bool> all(tree.nodes.size(), false);
    std::string unused;
    for (int root : roots) Walk(tree, root, false, &all, &unused);
    for (int cut; (cut = BreakCycle(&tree, all)) >= 0;) Walk(tree, cut, false, &all, &unused);
    auto found = tree.byName.find(LowerName(from));
    if (found == tree.byName.end()) {
      QueryProblem("tree: no class " + from + " in these sources");
      return problems.empty() ? QUERY_NO : QUERY_TROUBLE;
    }
    Walk(tree, found->second, dot, &reached, &out);
  }
  for (int cut; !haveFrom && (cut = BreakCycle(&tree, reached)) >= 0;) {
    QueryProblem("tree: ancestors go round in a cycle: " + tree.nodes[cut].cycle + "; shown from " +
                 tree.nodes[cut].name);
    Walk(tree, cut, dot, &reached, &out);
  }
  if (dot) out += "}\n";
  fwrite(out.data(), 1, out.size(), stdout);
  fflush(stdout);
  return problems.empty() ? QUERY_YES : QUERY_TROUBLE;
}
