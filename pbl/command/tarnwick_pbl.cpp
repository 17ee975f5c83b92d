// tarnwick-pbl: reads PowerBuilder libraries without PowerBuilder, on any
// machine: lists them, exports their sources as the painter writes them, and
// prints them as text that source control can diff. Never writes a library.
// The same sources build the Linux program and the Windows one, which take
// and print the same bytes.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "commands.h"
#include "common/format.h"
#include "common/names.h"
#include "files.h"
#include "pbl.h"

namespace {

enum { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

const char kUsage[] =
    "Usage: tarnwick-pbl COMMAND [OPTIONS] LIBRARY [ARGUMENT]\n"
    "       tarnwick-pbl find|tree|diff [OPTIONS] ...\n"
    "\n"
    "Reads a PowerBuilder library (.pbl or .pbd) without PowerBuilder; never writes it.\n"
    "Time stamps are UTC. Text is printed as UTF-8: a Unicode library's (PowerBuilder 10\n"
    "and later) from its UTF-16, an ANSI library's read in the code page --codepage names.\n"
    "Exit status: 0 success, 1 something could not be read or written, 2 bad arguments;\n"
    "cat gives 0 whenever it printed a text for the file, a damaged one included.\n"
    "\n"
    "Commands:\n"
    "  list LIBRARY           one line per object: type, name, time stamp\n"
    "                         (M/D/YYYY HH:MM:SS), size, comment, separated by TABs;\n"
    "                         a sixth field says why an entry cannot be read\n"
    "  export LIBRARY FOLDER  every source into FOLDER/NAME.EXT as the painter\n"
    "                         exports it, CR LF: an ANSI library's as stored, a\n"
    "                         Unicode library's in --encoding\n"
    "  cat LIBRARY [ENTRY]    the source entries, each with its own time stamp and\n"
    "                         comment, or the entries of one object or entry name,\n"
    "                         as text for diffs; a file that is not a library gets\n"
    "                         one line saying what it is\n"
    "\n"
    "Options:\n"
    "  --codepage N           the code page of an ANSI library's text (list, cat, and\n"
    "                         export's file names): 1252 (the default), 1250 to 1258,\n"
    "                         874, 932, 936, 949 or 950\n"
    "  --encoding E           export: hexascii (the default: 7-bit text, other\n"
    "                         characters as $$HEXn$$...$$ENDHEX$$), utf8 or utf16le\n"
    "                         (with a byte order mark), or ansi (code page 1252,\n"
    "                         refusing what it cannot hold)\n"
    "  --all                  cat: every entry, compiled ones too\n";

// Options of the commands; each takes those its table row allows.
enum { OPTION_CODEPAGE = 1, OPTION_ENCODING = 2, OPTION_ALL = 4 };

struct Options {
  int codePage = 1252;
  PblEncoding encoding = PBL_HEXASCII;
  bool encodingGiven = false;
  bool all = false;
  std::vector<std::string> arguments;  // the words that are not options
};

void Fail(const std::string& text) { fprintf(stderr, "tarnwick-pbl: %s\n", text.c_str()); }

void Print(const std::string& text) { fwrite(text.data(), 1, text.size(), stdout); }

// Splits words into options and arguments; false, with why, for an option
// the command does not take or a value that is not one.
bool ParseOptions(const std::vector<std::string>& words, unsigned allowed, Options* options, std::string* why) {
  bool more = true;  // "--" ends the options
  for (size_t i = 0; i < words.size(); ++i) {
    std::string word = words[i];
    if (!more || word.compare(0, 2, "--") != 0) {
      options->arguments.push_back(word);
      continue;
    }
    if (word == "--") {
      more = false;
      continue;
    }
    std::string value;
    bool hasValue = false;
    size_t equals = word.find('=');
    if (equals != std::string::npos) {
      value = word.substr(equals + 1);
      word.erase(equals);
      hasValue = true;
    }
    unsigned option = word == "--codepage"   ? OPTION_CODEPAGE
                      : word == "--encoding" ? OPTION_ENCODING
                      : word == "--all"      ? OPTION_ALL
                                             : 0;
    if (!(option & allowed)) {
      *why = "the option " + word + " is not one of this command's";
      return false;
    }
    if (option == OPTION_ALL) {
      if (hasValue) {
        *why = "--all takes no value";
        return false;
      }
      options->all = true;
      continue;
    }
    if (!hasValue) {
      if (i + 1 == words.size()) {
        *why = word + " needs a value";
        return false;
      }
      value = words[++i];
    }
    if (option == OPTION_CODEPAGE) {
      char* end = nullptr;
      long page = strtol(value.c_str(), &end, 10);
      if (value.empty() || *end || page <= 0 || page > 65535 || !PblKnownCodePage(static_cast<int>(page))) {
        *why = "--codepage " + value + " is not one of 1250 to 1258, 874, 932, 936, 949 and 950";
        return false;
      }
      options->codePage = static_cast<int>(page);
    } else if (!PblEncodingFromName(value, &options->encoding)) {
      *why = "--encoding " + value + " is not hexascii, utf8, utf16le or ansi";
      return false;
    } else {
      options->encodingGiven = true;
    }
  }
  return true;
}

// Days since 1970-01-01 as a civil date (proleptic Gregorian calendar).
void CivilFromDays(int64_t days, int64_t* year, int* month, int* day) {
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t dayOfEra = days - era * 146097;
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t shifted = (5 * dayOfYear + 2) / 153;
  *day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
  *month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
  *year = yearOfEra + era * 400 + (*month <= 2);
}

// A time stamp in UTC, the time zero-padded: 3/7/2024 09:05:07. Computed here
// so that every system prints it alike.
std::string Stamp(uint32_t seconds) {
  int64_t year;
  int month, day;
  CivilFromDays(seconds / 86400, &year, &month, &day);
  uint32_t second = seconds % 86400;
  return Format("%d/%d/%lld %02u:%02u:%02u", month, day, static_cast<long long>(year), second / 3600, second / 60 % 60,
                second % 60);
}

// UTF-8 text on one line: each control character (TAB, CR, LF, ...) becomes a space.
std::string OneLine(const std::string& text) {
  std::string line = text;
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return line;
}

// An opened library and how its text is read.
struct Opened {
  std::string path;
  PblLibrary library = PblLibrary();
  int codePage = 1252;
  std::string Utf8(const std::string& text) const { return PblTextUtf8(library, text, codePage); }
  std::string Called(const PblEntry& entry) const { return Utf8(PblEntryCalled(entry)); }
};

bool Open(const std::string& path, const Options& options, Opened* opened) {
  opened->path = path;
  opened->codePage = options.codePage;
  std::string bytes, error;
  if (ReadFileBytes(path, &bytes, &error) && PblOpenBytes(bytes.data(), bytes.size(), &opened->library, &error))
    return true;
  Fail(path + ": " + error);
  return false;
}

void Warn(const Opened& opened) {
  for (const std::string& warning : opened.library.warnings) Fail(opened.path + ": warning: " + warning);
}

std::string Shown(const Opened& opened, const PblObject& object) {
  return OneLine(opened.Utf8(object.name)) + " (" + PblTypeName(object.type) + ")";
}

// An entry PblDirectory leaves out that list and export still name: one
// without a name, or one that cannot be read.
bool Stray(const PblEntry& entry) { return !PblIsObjectEntry(entry) && (entry.name.empty() || !entry.problem.empty()); }

int List(const std::vector<std::string>& words) {
  Options options;
  std::string why;
  if (!ParseOptions(words, OPTION_CODEPAGE, &options, &why) || options.arguments.size() != 1) {
    if (!why.empty()) Fail(why);
    return EXIT_USAGE;
  }
  Opened opened;
  if (!Open(options.arguments[0], options, &opened)) return EXIT_FAILED;
  const PblLibrary& library = opened.library;
  const std::string& path = opened.path;
  Warn(opened);
  int status = EXIT_OK;
  std::string out;
  for (const PblObject& object : PblDirectory(library)) {
    out += Format("%s\t%s\t%s\t%lu\t%s", PblTypeName(object.type), OneLine(opened.Utf8(object.name)).c_str(),
                  Stamp(object.timeStamp).c_str(), static_cast<unsigned long>(object.size),
                  OneLine(opened.Utf8(object.comment)).c_str());
    if (!object.problem.empty()) {
      std::string problem = OneLine(opened.Utf8(object.problem));
      out += "\tcannot be read: " + problem;
      Fail(path + ": " + Shown(opened, object) + ": " + problem);
      status = EXIT_FAILED;
    }
    out += "\n";
  }
  // Entries that are no object: without a name, or whose record cannot be used.
  for (const PblEntry& entry : library.entries) {
    if (!Stray(entry)) continue;
    std::string name, note;
    std::string said = !entry.problem.empty() ? "cannot be read: " + entry.problem
                       : PblExportName(library, entry, &name, &note, &why)
                           ? "exported as " + name
                           : "its text names no object type: not exported";
    const char* type = entry.form == PBL_SOURCE && PblTypeName(entry.type) ? PblTypeName(entry.type) : "-";
    said = OneLine(opened.Utf8(said));
    out += Format("%s\t%s\t%s\t%lu\t%s\t%s%s\n", type, OneLine(opened.Utf8(entry.name)).c_str(),
                  Stamp(entry.timeStamp).c_str(), static_cast<unsigned long>(entry.size),
                  OneLine(opened.Utf8(entry.comment)).c_str(), entry.name.empty() ? "no name: " : "", said.c_str());
    Fail(path + ": " + OneLine(opened.Called(entry)) + ": " + said);
    if (!entry.problem.empty()) status = EXIT_FAILED;
  }
  for (const std::string& problem : library.problems) {
    out += "-\t\t\t\t\tcannot be read: " + OneLine(opened.Utf8(problem)) + "\n";
    Fail(path + ": " + OneLine(opened.Utf8(problem)));
    status = EXIT_FAILED;
  }
  Print(out);
  PblClose(&opened.library);
  return status;
}

// One export run: where it writes and what it wrote.
struct Run {
  const Opened* opened;
  std::string folder;
  PblEncoding encoding;
  int exported = 0, skipped = 0, failed = 0;
  std::vector<std::string> written;  // file names of this run, to catch two objects on one file
};

// Writes one source entry's file; shown names it in the messages.
void ExportEntry(Run* run, const PblEntry& entry, const std::string& shown) {
  const PblLibrary& library = run->opened->library;
  std::string name, note, problem, content;
  bool ok = PblExportName(library, entry, &name, &note, &problem);
  std::string file = run->opened->Utf8(name);
  if (ok) {
    std::string why;
    if (!PblPlainFileName(file.substr(0, file.rfind('.')), &why)) {
      problem = "refused: " + why + "; it is not exported";
      ok = false;
    }
  }
  for (size_t i = 0; ok && i < run->written.size(); ++i) {
    if (SameName(run->written[i], file)) {
      problem = "refused: the file " + run->written[i] + " was written for another entry of this run";
      ok = false;
    }
  }
  ok = ok && PblExportFile(library, entry, run->encoding, &content, &problem) &&
       WriteFileInPlace(run->folder + "/" + file, content, &problem);
  if (!ok) {
    Print("FAILED " + shown + ": " + OneLine(run->opened->Utf8(problem)) + "\n");
    ++run->failed;
    return;
  }
  run->written.push_back(file);
  Print(Format("wrote %lu bytes to %s/%s\n", static_cast<unsigned long>(content.size()), run->folder.c_str(),
               file.c_str()));
  if (!note.empty()) Print("note: " + OneLine(run->opened->Utf8(note)) + "\n");
  ++run->exported;
}

int Export(const std::vector<std::string>& words) {
  Options options;
  std::string why;
  if (!ParseOptions(words, OPTION_CODEPAGE | OPTION_ENCODING, &options, &why) || options.arguments.size() != 2) {
    if (!why.empty()) Fail(why);
    return EXIT_USAGE;
  }
  Opened opened;
  if (!Open(options.arguments[0], options, &opened)) return EXIT_FAILED;
  Warn(opened);
  const PblLibrary& library = opened.library;
  Run run;
  run.opened = &opened;
  run.folder = options.arguments[1];
  run.encoding = options.encoding;
  if (!MakeFolder(run.folder, &why)) {
    Fail(why);
    PblClose(&opened.library);
    return EXIT_FAILED;
  }
  if (!library.unicode && options.encodingGiven)
    Print("note: an ANSI library's sources are written as stored, whatever --encoding\n");
  for (const PblObject& object : PblDirectory(library)) {
    if (object.source < 0) {
      Print("skipped " + Shown(opened, object) + ": no source entry\n");
      ++run.skipped;
      continue;
    }
    ExportEntry(&run, library.entries[object.source], Shown(opened, object));
  }
  for (const PblEntry& entry : library.entries) {
    if (!Stray(entry)) continue;
    std::string called = OneLine(opened.Called(entry));
    if (entry.problem.empty() && entry.form != PBL_SOURCE) {
      Print("skipped " + called + ": it has no name, and its text names no object type\n");
      ++run.skipped;
    } else {
      ExportEntry(&run, entry, called);
    }
  }
  for (const std::string& problem : library.problems) {
    Print("FAILED " + OneLine(opened.Utf8(problem)) + "\n");
    ++run.failed;
  }
  Print(Format("exported %d, skipped %d, failed %d\n", run.exported, run.skipped, run.failed));
  PblClose(&opened.library);
  return run.failed ? EXIT_FAILED : EXIT_OK;
}

const char* const kForms[] = {"source", "compiled", "binary", "other"};

// A source as lines: CR LF ends a line; TAB stays; any other control byte,
// a lone CR or LF included, is shown as \xHH.
std::string SourceLines(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += '\n';
      ++i;
    } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
      out += Format("\\x%02X", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  if (!out.empty() && out[out.size() - 1] != '\n') out += "\n\\ no line end\n";
  return out;
}

// "comment TEXT", or "comment" alone for an empty one.
std::string CommentLine(const std::string& comment) {
  std::string line = OneLine(comment);
  return "comment" + std::string(line.empty() ? "" : " ") + line + "\n";
}

// One entry as text: its record, then its source or its problem.
std::string EntryText(const Opened& opened, const PblEntry& entry, std::string* problem) {
  const PblLibrary& library = opened.library;
  std::string out = "== " + OneLine(opened.Called(entry)) + "\n";
  out += Format("type %s %s\n", PblTypeName(entry.type) ? PblTypeName(entry.type) : "none", kForms[entry.form]);
  out += Format("version %s\n", entry.version);
  out += "time " + Stamp(entry.timeStamp) + " UTC\n";
  out += Format("size %lu\n", static_cast<unsigned long>(entry.size));
  std::string source;
  if (!entry.problem.empty()) {
    *problem = entry.problem;
  } else if (entry.form == PBL_SOURCE) {
    out += CommentLine(opened.Utf8(entry.comment));
    if (PblReadSourceUtf8(library, entry, opened.codePage, &source, problem))
      return out + "source\n" + SourceLines(source) + "\n";
  } else {
    return out + "\n";
  }
  *problem = OneLine(opened.Utf8(*problem));
  return out + "problem " + *problem + "\n\n";
}

// What a file that is not a readable library is, on one line.
std::string Describe(const std::string& bytes, const std::string& error) {
  unsigned long size = static_cast<unsigned long>(bytes.size());
  if (PblHasLibrarySignature(bytes.data(), bytes.size()))
    return Format("a damaged library (%lu bytes): %s", size, error.c_str());
  if (bytes.empty()) return "not a library: an empty file (0 bytes)";
  if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)
    return Format("not a library: a UTF-16 text file (%lu bytes)", size);
  bool text = true;
  for (unsigned char c : bytes)
    if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f') || c == 0x7F) text = false;
  return Format("not a library: %s (%lu bytes)", text ? "a text file" : "a binary file of another kind", size);
}

// A text for source control: the library's sources (every entry with --all),
// or the one entry or object named only. Whatever a readable file holds,
// damaged or not a library at all, gives a text and 0; git's textconv takes
// any other status as fatal and stops a diff or a log. Each problem is named
// once in the text and once on standard error.
int Cat(const std::vector<std::string>& words) {
  Options options;
  std::string why;
  if (!ParseOptions(words, OPTION_CODEPAGE | OPTION_ALL, &options, &why) || options.arguments.empty() ||
      options.arguments.size() > 2) {
    if (!why.empty()) Fail(why);
    return EXIT_USAGE;
  }
  const std::string& path = options.arguments[0];
  const std::string* only = options.arguments.size() == 2 ? &options.arguments[1] : nullptr;
  std::string bytes, error;
  if (!ReadFileBytes(path, &bytes, &error)) {
    Fail(path + ": " + error);
    return EXIT_FAILED;
  }
  Opened opened;
  opened.path = path;
  opened.codePage = options.codePage;
  const PblLibrary& library = opened.library;
  if (!PblOpenBytes(bytes.data(), bytes.size(), &opened.library, &error)) {
    Print(Describe(bytes, error) + "\n");
    return EXIT_OK;
  }
  std::string().swap(bytes);  // the library holds its own copy
  std::string out;
  std::vector<std::string> problems;  // for standard error, each once
  if (!only) {
    out += Format("library %s, version %s\n", library.unicode ? "Unicode" : "ANSI", library.version);
    out += "time " + Stamp(library.timeStamp) + " UTC\n";
    out += CommentLine(opened.Utf8(library.comment));
    for (const std::string& warning : library.warnings) out += "warning " + warning + "\n";
    for (const std::string& problem : library.problems) {
      out += "problem " + OneLine(opened.Utf8(problem)) + "\n";
      problems.push_back(OneLine(opened.Utf8(problem)));
    }
    out += "\n";
  }
  bool found = false;
  for (const PblEntry& entry : library.entries) {
    std::string name = opened.Utf8(entry.name), object = opened.Utf8(entry.object);
    if (only ? name.empty() || (name != *only && object != *only)
             : !options.all && entry.form != PBL_SOURCE && entry.problem.empty())
      continue;
    found = true;
    std::string problem;
    out += EntryText(opened, entry, &problem);
    if (!problem.empty()) problems.push_back(OneLine(opened.Called(entry)) + ": " + problem);
  }
  Print(out);
  std::set<std::string> said;
  for (const std::string& problem : problems)
    if (said.insert(problem).second) Fail(path + ": " + problem);
  PblClose(&opened.library);
  if (only && !found) {
    Fail(path + ": no entry " + *only);
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

// The commands, by the word that names them. Each takes the words after it.
// find, tree and diff (commands.h) give 2 for trouble as for bad arguments,
// as grep and diff do, and show their usage lines themselves.
struct Command {
  const char* name;
  int (*run)(const std::vector<std::string>& words);
  bool ownUsage;  // shows its usage itself; 2 is not always a bad argument
};

// clang-format off
const Command kCommands[] = {
    {"list",   List,        false},
    {"export", Export,      false},
    {"cat",    Cat,         false},
    {"find",   FindCommand, true},
    {"tree",   TreeCommand, true},
    {"diff",   DiffCommand, true},
};
// clang-format on

int Run(const std::vector<std::string>& words) {
  if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h")) {
    Print(kUsage);
    Print(kQueryUsage);
    return EXIT_OK;
  }
  for (const Command& command : kCommands) {
    if (words.empty() || words[0] != command.name) continue;
    int status = command.run(std::vector<std::string>(words.begin() + 1, words.end()));
    if (status == EXIT_USAGE && !command.ownUsage) {
      fputs(kUsage, stderr);
      fputs(kQueryUsage, stderr);
    }
    return status;
  }
  fputs(kUsage, stderr);
  fputs(kQueryUsage, stderr);
  return EXIT_USAGE;
}

int Main(const std::vector<std::string>& words) {
  unsigned console = BinaryOutput();
  int status = Run(words);
  fflush(stdout);
  fflush(stderr);
  RestoreOutput(console);
  return status;
}

}  // namespace

#ifdef _WIN32
// The arguments as UTF-16, so paths in any language reach the program whole.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    std::u16string units;
    for (const wchar_t* p = argv[i]; *p; ++p) units += static_cast<char16_t>(*p);
    words.push_back(PblUtf16ToUtf8(units));
  }
  return Main(words);
}
#else
int main(int argc, char** argv) { return Main(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
