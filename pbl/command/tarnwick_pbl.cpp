// tarnwick-pbl: reads PowerBuilder libraries without PowerBuilder, on any
// machine: lists them, exports their sources as the painter writes them, and
// prints them as text that source control can diff. Never writes a library.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <string>
#include <vector>

#include "commands.h"
#include "pbl.h"

namespace {

enum { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

const char kUsage[] =
    "Usage: tarnwick-pbl COMMAND LIBRARY [ARGUMENT]\n"
    "       tarnwick-pbl find|tree|diff [OPTIONS] ...\n"
    "\n"
    "Reads a PowerBuilder library (.pbl or .pbd) without PowerBuilder; never writes it.\n"
    "Time stamps are UTC. Text is printed as UTF-8; ANSI libraries are read as\n"
    "code page 1252.\n"
    "Exit status: 0 success, 1 something could not be read or written, 2 bad arguments;\n"
    "cat gives 0 whenever it printed a text for the file, a damaged one included.\n"
    "\n"
    "Commands:\n"
    "  list LIBRARY           one line per object: type, name, time stamp\n"
    "                         (M/D/YYYY H:M:S), size, comment, separated by TABs\n"
    "  export LIBRARY FOLDER  every source into FOLDER/NAME.EXT as the painter\n"
    "                         exports it (code page 1252, CR LF)\n"
    "  cat LIBRARY [ENTRY]    the whole library, or the entries of one object or\n"
    "                         entry name, as text for diffs; a file that is not a\n"
    "                         readable library gets one line saying why\n";

// The usage text: the commands above, then find, tree and diff.
void Usage(FILE* out) {
  fputs(kUsage, out);
  fputs(kQueryUsage, out);
}

void Fail(const std::string& text) { fprintf(stderr, "tarnwick-pbl: %s\n", text.c_str()); }

// The directory form of a time stamp, in UTC, nothing padded: 3/7/2024 9:5:7.
std::string Stamp(uint32_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm parts;
  if (!gmtime_r(&t, &parts)) return std::string();
  char text[64];
  snprintf(text, sizeof(text), "%d/%d/%d %d:%d:%d", parts.tm_mon + 1, parts.tm_mday, parts.tm_year + 1900,
           parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

// text as UTF-8 on one line: each control character (TAB, CR, LF, ...) becomes a space.
std::string OneLine(const std::string& text) {
  std::string line;
  PblAppendUtf8(text, &line);
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return line;
}

bool Open(const std::string& path, PblLibrary* library) {
  std::string error;
  if (PblOpenFile(path.c_str(), library, &error)) return true;
  Fail(path + ": " + error);
  return false;
}

void Warn(const PblLibrary& library, const std::string& path) {
  for (const std::string& warning : library.warnings) Fail(path + ": warning: " + warning);
}

std::string Shown(const PblObject& object) { return OneLine(object.name) + " (" + PblTypeName(object.type) + ")"; }

int List(const std::string& path) {
  PblLibrary library;
  if (!Open(path, &library)) return EXIT_FAILED;
  Warn(library, path);
  int status = EXIT_OK;
  for (const PblObject& object : PblDirectory(library)) {
    if (!object.problem.empty()) {
      Fail(path + ": " + Shown(object) + ": " + object.problem);
      status = EXIT_FAILED;
      continue;
    }
    printf("%s\t%s\t%s\t%lu\t%s\n", PblTypeName(object.type), OneLine(object.name).c_str(),
           Stamp(object.timeStamp).c_str(), static_cast<unsigned long>(object.size), OneLine(object.comment).c_str());
  }
  PblClose(&library);
  return status;
}

bool WriteFile(const std::string& path, const std::string& content) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = fwrite(content.data(), 1, content.size(), file) == content.size();
  return fclose(file) == 0 && written;
}

// Writes under a temporary name first, so a failure never leaves a partial
// file under the final name.
bool WriteInPlace(const std::string& target, const std::string& content, std::string* problem) {
  std::string temporary = target + ".partial";
  if (!WriteFile(temporary, content)) {
    *problem = "cannot write " + temporary + ": " + strerror(errno);
    remove(temporary.c_str());
    return false;
  }
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    *problem = "cannot rename " + temporary + " to " + target + ": " + strerror(errno);
    remove(temporary.c_str());
    return false;
  }
  return true;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

int Export(const std::string& path, const std::string& folder) {
  PblLibrary library;
  if (!Open(path, &library)) return EXIT_FAILED;
  Warn(library, path);
  struct stat info;
  if (mkdir(folder.c_str(), 0777) != 0 &&
      !(errno == EEXIST && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
    Fail("cannot create the folder " + folder + ": " + strerror(errno));
    PblClose(&library);
    return EXIT_FAILED;
  }
  int exported = 0, skipped = 0, failed = 0;
  std::vector<std::string> written;  // file names of this run, to catch two objects on one file
  for (const PblObject& object : PblDirectory(library)) {
    if (object.source < 0) {
      printf("skipped %s: no source entry\n", Shown(object).c_str());
      ++skipped;
      continue;
    }
    std::string file;
    PblAppendUtf8(object.name + "." + PblSourceExtension(object.type), &file);
    std::string why, problem, text;
    bool ok = PblPlainFileName(object.name, &why);
    if (!ok) problem = "refused: " + why + "; it is not exported";
    for (size_t i = 0; ok && i < written.size(); ++i) {
      if (SameIgnoringCase(written[i], file)) {
        problem = "refused: the file " + written[i] + " was written for another entry of this run";
        ok = false;
      }
    }
    ok = ok && PblExportText(library, object, &text, &problem) && WriteInPlace(folder + "/" + file, text, &problem);
    if (!ok) {
      printf("FAILED %s: %s\n", Shown(object).c_str(), problem.c_str());
      ++failed;
      continue;
    }
    written.push_back(file);
    printf("wrote %lu bytes to %s/%s\n", static_cast<unsigned long>(text.size()), folder.c_str(), file.c_str());
    ++exported;
  }
  printf("exported %d, skipped %d, failed %d\n", exported, skipped, failed);
  PblClose(&library);
  return failed ? EXIT_FAILED : EXIT_OK;
}

const char* const kForms[] = {"source", "compiled", "binary", "other"};

// A source as lines: CR LF ends a line; TAB stays; any other control byte,
// a lone CR or LF included, is shown as \xHH.
void PrintSource(const std::string& source) {
  std::string text;
  PblAppendUtf8(source, &text);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += '\n';
      ++i;
    } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
      char hex[8];
      snprintf(hex, sizeof(hex), "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (!out.empty() && out[out.size() - 1] != '\n') out += "\n\\ no line end\n";
  fputs(out.c_str(), stdout);
}

// "comment TEXT", or "comment" alone for an empty one.
void PrintComment(const std::string& comment) {
  std::string line = OneLine(comment);
  printf("comment%s%s\n", line.empty() ? "" : " ", line.c_str());
}

// One entry as text: its record, then its source or its problem.
bool PrintEntry(const PblLibrary& library, const PblEntry& entry, std::string* problem) {
  printf("== %s\n", OneLine(entry.name).c_str());
  printf("type %s %s\n", entry.type == PBL_TYPE_NONE ? "none" : PblTypeName(entry.type), kForms[entry.form]);
  printf("version %s\n", entry.version);
  printf("time %s UTC\n", Stamp(entry.timeStamp).c_str());
  printf("size %lu\n", static_cast<unsigned long>(entry.size));
  if (!entry.problem.empty()) {
    *problem = entry.problem;
    printf("problem %s\n\n", problem->c_str());
    return false;
  }
  if (entry.form != PBL_SOURCE) {
    printf("\n");
    return true;
  }
  PrintComment(entry.comment);
  std::string source;
  if (!PblReadSource(library, entry, &source, problem)) {
    printf("problem %s\n\n", problem->c_str());
    return false;
  }
  if (!source.empty() && source[source.size() - 1] == '\0') source.erase(source.size() - 1);
  printf("source\n");
  PrintSource(source);
  printf("\n");
  return true;
}

// The whole content of a file; false with why when it cannot be read.
bool ReadFile(const std::string& path, std::string* bytes, std::string* why) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) {
    *why = std::string("cannot open the file: ") + strerror(errno);
    return false;
  }
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0) bytes->append(chunk, n);
  bool read = !ferror(file);
  if (!read) *why = std::string("cannot read the file: ") + strerror(errno);
  fclose(file);
  return read;
}

// A text for source control: the library, or the one entry or object named
// only. Whatever a readable file holds, damaged or not, gives a text and 0;
// git's textconv takes any other status as fatal and stops a diff or a log.
// The problems are named in the text and on standard error.
int Cat(const std::string& path, const char* only) {
  std::string bytes, error;
  if (!ReadFile(path, &bytes, &error)) {
    Fail(path + ": " + error);
    return EXIT_FAILED;
  }
  PblLibrary library;
  if (!PblOpenBytes(bytes.data(), bytes.size(), &library, &error)) {
    printf("%s%s\n", error.compare(0, 13, "not a library") == 0 ? "" : "not readable as a library: ", error.c_str());
    return EXIT_OK;
  }
  std::string().swap(bytes);  // the library holds its own copy
  if (!only) {
    printf("library %s, version %s\n", library.unicode ? "Unicode" : "ANSI", library.version);
    printf("time %s UTC\n", Stamp(library.timeStamp).c_str());
    if (library.commentProblem.empty())
      PrintComment(library.comment);
    else
      printf("problem %s\n", library.commentProblem.c_str());
    for (const std::string& warning : library.warnings) printf("warning %s\n", warning.c_str());
    printf("\n");
    if (!library.commentProblem.empty()) Fail(path + ": " + library.commentProblem);
  }
  bool found = false;
  for (const PblEntry& entry : library.entries) {
    std::string name, object, problem;
    PblAppendUtf8(entry.name, &name);
    PblAppendUtf8(entry.object, &object);
    if (only && name != only && object != only) continue;
    found = true;
    if (!PrintEntry(library, entry, &problem)) Fail(path + ": " + OneLine(entry.name) + ": " + problem);
  }
  PblClose(&library);
  if (only && !found) {
    Fail(path + ": no entry " + only);
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h")) {
    Usage(stdout);
    return EXIT_OK;
  }
  if (words.size() == 2 && words[0] == "list") return List(words[1]);
  if (words.size() == 3 && words[0] == "export") return Export(words[1], words[2]);
  if ((words.size() == 2 || words.size() == 3) && words[0] == "cat")
    return Cat(words[1], words.size() == 3 ? argv[3] : nullptr);
  if (!words.empty() && words[0] == "find")
    return FindCommand(std::vector<std::string>(words.begin() + 1, words.end()));
  if (!words.empty() && words[0] == "tree")
    return TreeCommand(std::vector<std::string>(words.begin() + 1, words.end()));
  if (!words.empty() && words[0] == "diff")
    return DiffCommand(std::vector<std::string>(words.begin() + 1, words.end()));
  Usage(stderr);
  return EXIT_USAGE;
}
