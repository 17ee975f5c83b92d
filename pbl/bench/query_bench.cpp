// tarnwick-pbl's find, tree and diff timed as a user runs them, each a
// process of its own: find over every test library against grep -r over the
// same sources exported to files, runs taken in turn in the same run; tree
// and diff of a made application of 7,000 entries. Prints a table and adds
// its figures to a JSON file as "queries".
//   pbl_query_bench [--runs N] [--json FILE]
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/files.h"
#include "make_library.h"

// Builds two sets of inputs in a temporary folder, the exported sources of the test libraries and
// two made applications, and times commands over them. Run starts each command as a child process
// and sends its output to a file, whose lines are counted before the next command overwrites it.
// The samples pass through Median into Row and Timed records, which feed both the printed tables
// and the JSON. The exports must come before the timings that read them, and the folder is removed
// once the figures are in memory.
extern char** environ;

namespace {

// File names under PBL_TESTDATA; each also names the folder that its exported sources go to.
const char* const kLibraries[] = {"pb7_pfcapp.pbl",   "pb7_pbexbm.pbl",      "pb7_catalog.pbl",
                                  "pb7_pfcwnsrv.pbl", "pb8_pfcapp.pbl",      "pb9_pbtutor.pbl",
                                  "pb10_tutor.pbl",   "pb115_reportsdw.pbl", "pb2019_workarounds.pbl"};

// The monotonic clock does not jump when the system time is set, so the difference of two calls is
// a true duration; a single value means nothing by itself.
double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs arguments with its output in the file out (never /dev/null, which
// grep takes as a sign to stop at the first match); its seconds, or -1 when
// it could not run or ended by a signal. status receives its exit status.
double Run(const std::vector<std::string>& arguments, const std::string& out, int* status) {
  // The pointers borrow from arguments, which outlives the spawn. The cast only satisfies
  // posix_spawnp's signature, and the null entry ends the list.
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // O_TRUNC leaves just the latest command's output in the file. Standard error goes to a
  // neighbour ending in .err, so messages never add to the line counts.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child;
  // Taken before the spawn, so that starting the process counts as part of what a user waits for.
  double start = Now();
  int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int wait = 0;
  // A non-zero exit status still yields a time: grep answers 1 when nothing matches, and diff
  // answers 1 when it finds differences.
  if (waitpid(child, &wait, 0) != child || !WIFEXITED(wait)) return -1;
  double seconds = Now() - start;
  *status = WEXITSTATUS(wait);
  return seconds;
}

// Takes a copy, so sorting leaves the caller's samples in order. An even count averages the middle
// two: 4, 1, 3, 2 gives 2.5. No samples give 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A missing file and an empty one both give 0, which main uses as its test for absent test data.
size_t FileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
}

// Counts newline characters, so a last line without one is not counted.
size_t Lines(const std::string& path) {
  std::string text = WholeFile(path);
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// One search put to both tools. The seconds are medians, while the line counts come from the last
// run and let a reader see whether both found the same amount.
struct Row {
  std::string query;  // as find takes it
  std::string grep;   // grep's options for the same question
  double find = 0, grepSeconds = 0;
  size_t findLines = 0, grepLines = 0;
};

struct Timed {
  std::string what;
  double seconds = 0;
  size_t lines = 0;
};

// Makes a JSON string by escaping quotes and backslashes only, so the text must hold no control
// characters. The pattern ending in \( comes out ending in \\(.
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A made application: 10 libraries of 700 user objects, each inheriting
// from one made before, a hundred lines each; the first changed ones end in
// one more line.
void MakeApplication(const std::string& folder, int changed) {
  mkdir(folder.c_str(), 0777);
  for (int l = 0; l < 10; ++l) {
    std::vector<MadeEntry> entries;
    for (int i = 0; i < 700; ++i) {
      // Numbers the objects 0 to 6999 across all libraries: entry 5 of library 3 is 2105.
      int n = l * 700 + i;
      // With changed at 1, the numbers 0, 70, 140 and so on are changed, which makes 10 in each
      // library and 100 in all; with 0 none is. The labels of the diff timings in main rely on
      // these counts.
      entries.push_back(MadeApplicationObject(n, n % 70 < changed));
    }
    WriteWholeFile(folder + "/app" + std::to_string(l) + ".pbl", MakeLibrary(entries));
  }
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 21;
  std::string json;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = atoi(argv[++i]);
    } else if (strcmp(argv[i], "--json") == 0 && i + 1 < argc) {
      json = argv[++i];
    } else {
      fprintf(stderr, "usage: pbl_query_bench [--runs N] [--json FILE]\n");
      return 2;
    }
  }
  std::string testdata = PBL_TESTDATA;
  // SOURCES.md stands for the whole set of test libraries. Its absence ends the run with status 0,
  // so a machine without them does not report a failure.
  if (FileSize(testdata + "/SOURCES.md") == 0) {
    printf("queries: skipped, no test libraries at %s\n", testdata.c_str());
    return 0;
  }
  // A writable array, because mkdtemp replaces the X characters in place.
  char name[] = "/tmp/pbl_query_bench_XXXXXX";
  std::string work = mkdtemp(name);
  // Kept beside the exported folder, not in it, so that grep never searches its own output.
  std::string out = work + "/out.txt";
  int status = 0;

  // The same sources as files, exported by tarnwick-pbl itself.
  std::vector<std::string> libraries;
  size_t libraryBytes = 0;
  std::string exported = work + "/exported";
  mkdir(exported.c_str(), 0777);
  for (const char* library : kLibraries) {
    libraries.push_back(testdata + "/" + library);
    libraryBytes += FileSize(libraries.back());
    Run({TARNWICK_PBL, "export", libraries.back(), exported + "/" + library}, out, &status);
  }
  Run({"du", "-sb", exported}, out, &status);
  // du prints the byte count first and then the path; strtoul stops at the tab between them.
  size_t exportedBytes = strtoul(WholeFile(out).c_str(), nullptr, 10);
  Run({"sh", "-c", "find '" + exported + "' -type f | wc -l"}, out, &status);
  size_t files = strtoul(WholeFile(out).c_str(), nullptr, 10);

  std::vector<Row> rows = {
      {"dw_", "", 0, 0, 0, 0},
      {"-i retrieve", "-i", 0, 0, 0, 0},
      {"-w li_rc", "-w", 0, 0, 0, 0},
      {"-E of_[a-z]+\\(", "-E", 0, 0, 0, 0},
  };
  for (Row& row : rows) {
    std::vector<std::string> find = {TARNWICK_PBL, "find"};
    std::vector<std::string> grep = {"grep", "-rn"};
    // Without a space rfind gives npos, and npos + 1 wraps to 0, so "dw_" is taken whole. "-w
    // li_rc" splits after index 2 into "-w" and "li_rc". A pattern therefore cannot contain a
    // space itself.
    std::string pattern = row.query.substr(row.query.rfind(' ') + 1);
    if (row.query.find(' ') != std::string::npos) find.push_back(row.query.substr(0, row.query.find(' ')));
    if (!row.grep.empty()) grep.push_back(row.grep);
    find.push_back(pattern);
    grep.push_back(pattern);
    find.insert(find.end(), libraries.begin(), libraries.end());
    grep.push_back(exported);
    std::vector<double> a, b;
    // Alternating the two tools spreads changes in machine load or file caching over both, instead
    // of favouring whichever ran later.
    for (int r = 0; r < runs; ++r) {
      a.push_back(Run(find, out, &status));
      row.findLines = Lines(out);
      b.push_back(Run(grep, out, &status));
      row.grepLines = Lines(out);
    }
    row.find = Median(a);
    row.grepSeconds = Median(b);
  }

  // Tree and diff of a whole application.
  std::string old = work + "/old", now = work + "/new";
  // The two applications differ only in the changed argument, so the diffs find nothing but the
  // lengthened objects.
  MakeApplication(old, 0);
  MakeApplication(now, 1);
  std::vector<std::string> oldLibraries, oldFolders, nowFolders;
  mkdir((work + "/old-src").c_str(), 0777);
  mkdir((work + "/new-src").c_str(), 0777);
  for (int l = 0; l < 10; ++l) {
    std::string library = "app" + std::to_string(l) + ".pbl";
    oldLibraries.push_back(old + "/" + library);
    Run({TARNWICK_PBL, "export", old + "/" + library, work + "/old-src/" + library + ".src"}, out, &status);
    Run({TARNWICK_PBL, "export", now + "/" + library, work + "/new-src/" + library + ".src"}, out, &status);
  }
  std::vector<std::string> tree = {TARNWICK_PBL, "tree"};
  tree.insert(tree.end(), oldLibraries.begin(), oldLibraries.end());
  std::vector<Timed> timed = {{"tree of 7,000 entries in 10 libraries", 0, 0},
                              {"diff -u of two libraries of 700 entries, 10 changed", 0, 0},
                              {"diff -u of two exported applications, 7,000 files each, 100 changed", 0, 0}};
  // Matched to timed by index, so both lists must keep the same order and length.
  std::vector<std::vector<std::string>> commands = {tree,
                                                    {TARNWICK_PBL, "diff", "-u", old + "/app0.pbl", now + "/app0.pbl"},
                                                    {TARNWICK_PBL, "diff", "-u", work + "/old-src", work + "/new-src"}};
  for (size_t k = 0; k < timed.size(); ++k) {
    std::vector<double> t;
    // Always five runs, whatever --runs says; that option governs only the find and grep rounds.
    for (int r = 0; r < 5; ++r) {
      t.push_back(Run(commands[k], out, &status));
      timed[k].lines = Lines(out);
    }
    timed[k].seconds = Median(t);
  }
  // The output name still lies inside work, so it is deleted with the rest.
  Run({"rm", "-rf", work}, out + ".none", &status);

  printf(
      "\nfind over the %zu test libraries (%.1f MB) against grep -rn over their sources exported to %zu files "
      "(%.1f MB); medians of %d runs taken in turn\n\n",
      libraries.size(), libraryBytes / 1e6, files, exportedBytes / 1e6, runs);
  printf("| find | lines | grep's lines | find ms | grep -rn ms | find/grep |\n|---|---:|---:|---:|---:|---:|\n");
  bool holds = true;
  for (const Row& row : rows) {
    double ratio = row.find / row.grepSeconds;
    printf("| `find %s` | %zu | %zu | %.1f | %.1f | %.2f |\n", row.query.c_str(), row.findLines, row.grepLines,
           row.find * 1e3, row.grepSeconds * 1e3, ratio);
    // A ratio of exactly 2 still passes, and one slower row fails the goal. The result is only
    // reported; it does not alter the exit status.
    if (ratio > 2) holds = false;
  }
  printf("\n| whole application | output lines | seconds |\n|---|---:|---:|\n");
  for (const Timed& t : timed) printf("| %s | %zu | %.3f |\n", t.what.c_str(), t.lines, t.seconds);
  printf("\nGoal: find within 2x of grep -rn's time, reading the libraries included: %s\n",
         holds ? "holds" : "DOES NOT HOLD");

  if (!json.empty()) {
    // The fragment ends without a comma or newline, since the code that places it in the file adds
    // what its position needs.
    std::string figures = "  \"queries\": {\n    \"runs\": " + std::to_string(runs) +
                          ", \"library_bytes\": " + std::to_string(libraryBytes) +
                          ", \"exported_bytes\": " + std::to_string(exportedBytes) +
                          ", \"exported_files\": " + std::to_string(files) + ",\n    \"find\": [\n";
    for (size_t k = 0; k < rows.size(); ++k) {
      char line[512];
      snprintf(line, sizeof(line),
               "      {\"query\": %s, \"lines\": %zu, \"grep_lines\": %zu, \"find_seconds\": %.6f, "
               "\"grep_seconds\": %.6f, \"ratio\": %.3f}%s\n",
               Quote("find " + rows[k].query).c_str(), rows[k].findLines, rows[k].grepLines, rows[k].find,
               rows[k].grepSeconds, rows[k].find / rows[k].grepSeconds, k + 1 < rows.size() ? "," : "");
      figures += line;
    }
    figures += "    ],\n    \"application\": [\n";
    for (size_t k = 0; k < timed.size(); ++k) {
      char line[512];
      snprintf(line, sizeof(line), "      {\"what\": %s, \"lines\": %zu, \"seconds\": %.6f}%s\n",
               Quote(timed[k].what).c_str(), timed[k].lines, timed[k].seconds, k + 1 < timed.size() ? "," : "");
      figures += line;
    }
    figures += std::string("    ],\n    \"goal_holds\": ") + (holds ? "true" : "false") + "\n  }";
    // Into the benchmark's JSON object when there is one, as its first member.
    std::string whole = WholeFile(json);
    // An existing object must begin with a brace and a newline. The figures go in at offset 2, and
    // the added comma joins them to the next member, so the object needs at least one. Content
    // that starts differently is replaced.
    if (whole.compare(0, 2, "{\n") == 0)
      whole.insert(2, figures + ",\n");
    else
      whole = "{\n" + figures + "\n}\n";
    if (!WriteWholeFile(json, whole)) {
      fprintf(stderr, "cannot write %s\n", json.c_str());
      return 1;
    }
  }
  return 0;
}
