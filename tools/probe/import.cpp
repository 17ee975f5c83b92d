// Imports: source files in the forms the painter and source-control folders
// write, converted into what ORCA takes, and a backup of every library before
// ORCA changes it. ORCA deletes an entry's old version before it imports the
// new one, and keeps an entry that does not compile; what it did with each
// entry of a failed import is read from the library afterwards, so that the
// probe says what happened and only that.
#include "import.h"

#include <algorithm>

#include "common/names.h"
#include "directory.h"
#include "export.h"
#include "messages.h"
#include "scripttext/id_chars.h"

namespace {

// Joins the two 32-bit halves into one count, so that times compare with a plain <. The high half
// is widened before the shift, as a 32-bit value cannot be shifted by 32: high 1 and low 5 give
// 4294967301.
uint64_t FileTimeOf(const FILETIME& time) {
  return static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// The file's last-write time; 0 when it cannot be had.
uint64_t WrittenTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // The 0 turns RunImportAll's stale warning off on either side: a file without a time is passed
  // over there, and no file is older than a library whose time is 0.
  return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ? FileTimeOf(data.ftLastWriteTime) : 0;
}

// The backup of library numbered n: LIBRARY.bak for 0, LIBRARY.n.bak after.
std::string BackupName(const std::string& library, long n) {
  return n == 0 ? library + ".bak" : Format("%s.%ld.bak", library.c_str(), n);
}

// The numbers of library's backups beside it, in ascending order.
std::vector<long> BackupNumbers(const std::string& library) {
  std::vector<long> numbers;
  std::string base = BaseName(library);
  WIN32_FIND_DATAA found;
  // The pattern also finds names such as LIBRARYx.bak, so the loop checks each name again before
  // it takes a number from it.
  HANDLE search = FindFirstFileA((library + "*.bak").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return numbers;
  do {
    std::string name = found.cFileName;
    // The length comes first: it keeps both substr calls in range and the library's name from
    // overlapping ".bak". For app.pbl a name needs at least 7 + 4 characters.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name.size() < base.size() + 4 ||
        !SameName(name.substr(0, base.size()), base) || !SameName(name.substr(name.size() - 4), ".bak"))
      continue;
    // For app.pbl, "app.pbl.12.bak" leaves ".12", read below as 12, and "app.pbl.bak" leaves
    // nothing, which is number 0.
    std::string middle = name.substr(base.size(), name.size() - base.size() - 4);  // "" or ".N"
    long n = 0;
    // A digit has to follow the dot, and not a leading zero: BackupName writes neither ".0" nor
    // ".01", so a number taken here leads back to the same file name.
    bool numbered = middle.size() >= 2 && middle[0] == '.' && middle[1] != '0';
    // The bound on n keeps the step within a 32-bit long: from 99999999 at most, one more digit
    // gives 999999999 at most.
    for (size_t i = 1; numbered && i < middle.size() && n < 100000000; ++i) {
      numbered = middle[i] >= '0' && middle[i] <= '9';
      n = n * 10 + (middle[i] - '0');
    }
    if (middle.empty() || numbered) numbers.push_back(middle.empty() ? 0 : n);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  // BackUp depends on this order: it takes the last number as the highest and removes old backups
  // from the front. The search itself promises no order.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// Prints a file's failure and counts it.
void Failed(SourceFileCounts* counts, const std::string& line) {
  Print(line);
  // Only the first line is kept, for RunImportAll to add to the reason it records; later ones are
  // printed and counted.
  if (counts->first.empty()) counts->first = line;
  ++counts->failed;
}

// Says what was converted to make a file what ORCA takes.
void PrintConversions(const std::string& shown, const PainterSource& source) {
  // The unmarked case goes before the general one, because there UTF-8 was concluded from the
  // bytes alone and the user has to learn of --ansi, which overrules that.
  if (source.withoutMark)
    Print(
        Format("%s: read as UTF-8, having no byte order mark but valid UTF-8 with characters of more than one "
               "byte (--ansi reads it as ANSI), and converted to the ANSI code page (%u)",
               shown.c_str(), GetACP()));
  else if (source.encoding)
    Print(Format("%s: converted from %s to the ANSI code page (%u)", shown.c_str(), source.encoding, GetACP()));
  if (source.hexAscii) Print(shown + ": its HEXASCII runs converted to the ANSI code page");
  if (source.bareLineFeeds > 0)
    Print(Format("%s: %lu bare LF line ends converted to CR LF", shown.c_str(),
                 static_cast<unsigned long>(source.bareLineFeeds)));
}

// The names of the files (or the folders) in folder, sorted; readable says
// whether the folder could be read.
std::vector<std::wstring> FolderNames(const std::wstring& folder, bool folders, bool* readable) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  *readable = search != INVALID_HANDLE_VALUE;
  // An unreadable folder and an empty one both give no names; only readable tells them apart, and
  // the callers make a failure of the first alone.
  if (!*readable) return names;
  do {
    std::wstring name = found.cFileName;
    // Every folder lists itself and its parent; with folders set they would otherwise come back as
    // subfolders.
    if (name == L"." || name == L"..") continue;
    // The directory bit is compared with what was asked for, so one test serves both kinds.
    if (((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folders) names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  // The sorted order becomes the order of the import list, so the same folder gives the same list
  // and messages each time.
  std::sort(names.begin(), names.end());
  return names;
}

// The six arrays ORCA_CompileEntryImportList takes, an element per file, in
// the files' order; they point into the files, which must outlive them.
struct ImportList {
  std::vector<const char*> libraries, entries, types, comments, texts;
  std::vector<int32_t> lengths;
};

ImportList MakeImportList(const std::vector<const SourceFile*>& files) {
  ImportList list;
  // Each pass adds to all six vectors, so one index means the same file in each. ORCA gets a
  // single count for the six arrays and could not notice one falling behind.
  for (const SourceFile* file : files) {
    list.libraries.push_back(file->library.c_str());
    list.entries.push_back(file->entry.c_str());
    list.types.push_back(file->type);
    list.comments.push_back(file->source.comment.c_str());
    list.texts.push_back(file->source.text.c_str());
    // The length is in bytes of the converted text, without the closing NUL.
    list.lengths.push_back(static_cast<int32_t>(file->source.text.size()));
  }
  return list;
}

// The source files of import-all's FOLDER, for the library of --libs (or of
// the script's set libs) with the file name of each of its LIBRARY.src folders.
bool ReadApplicationFolder(Probe* probe, const std::string& folder, std::vector<SourceFile>* files,
                           SourceFileCounts* counts) {
  std::wstring wide = WideOfAnsi(folder);
  bool readable = false;
  std::vector<std::wstring> names = FolderNames(wide, true, &readable);
  if (!readable) {
    Problem(probe, "FAILED: cannot read the folder " + folder);
    return false;
  }
  int libraries = 0;
  // A folder that fits no library does not end the loop; the others are still read, and the counts
  // carry the failure to the end of the command.
  for (const std::wstring& name : names) {
    std::string shown = Utf8(name);
    std::string named;
    size_t bad = 0;
    // The length test has to come first, since the pointer to the last four characters is only
    // inside the name after it. It also refuses a folder called just ".src". From "app.pbl.src"
    // the name "app.pbl" is left in named.
    if (name.size() <= 4 || !SameNameW(name.c_str() + name.size() - 4, L".src") ||
        !ToAnsi(name.substr(0, name.size() - 4), &named, &bad)) {
      Print("skipped the folder " + shown + ": not a LIBRARY.src folder");
      ++counts->skipped;
      continue;
    }
    std::string library;
    // Only the file names are compared, because a LIBRARY.src folder does not say which directory
    // its library is in; export-all names its folders the same way.
    for (const std::string& listed : probe->libraries)
      if (SameName(BaseName(listed), named)) library = listed;
    if (library.empty()) {
      // This is a failure and not a skip: the folder has the right form, so its sources were
      // probably meant to be imported, and the command must not end as a success without them.
      Failed(counts, "FAILED the folder " + shown + ": no library of the list is named " + named);
      continue;
    }
    ++libraries;
    // The folder's name goes in front of each file's, as in "app.pbl.src\w_main.srw", so that
    // messages stay clear when two libraries have files of the same name.
    ReadFolder(wide + L"\\" + name, shown + "\\", library, probe->options->comment, Given(*probe->options, OPTION_ANSI),
               files, counts);
  }
  // This still returns true: RunImportAll finds the list of files empty and ends the command with
  // its own reason.
  if (libraries == 0) Print("no LIBRARY.src folders in " + folder);
  return true;
}

// Prints the compiler's messages entry by entry: a heading at each context
// line "Object: NAME", under which its other context lines (the scripts'
// names) and its errors follow, each error with its place in the file.
void PrintByEntry(const std::vector<CompilerMessage>& messages) {
  // The messages are expected to be grouped already, as FetchMessages returns them; this prints
  // them in the order given and sorts nothing.
  for (const CompilerMessage& message : messages) {
    if (HeadsEntry(message)) Print("messages for " + message.entry + ":");
    Print(MessageLines(message));
  }
}

// The file of files whose entry a message names; null where none.
const SourceFile* FileOf(const std::vector<const SourceFile*>& files, const std::string& entry) {
  // The name alone is compared, not the type, so of two files with the same entry name the first
  // in the list is taken. The pointer is into the caller's files.
  for (const SourceFile* file : files)
    if (SameName(file->entry, entry)) return file;
  return nullptr;
}

// Gives each message from first on its place in its entry's file.
void LocateAll(std::vector<CompilerMessage>* messages, size_t first, const std::vector<const SourceFile*>& files) {
  for (size_t i = first; i < messages->size(); ++i) {
    CompilerMessage& message = (*messages)[i];
    // A message whose entry is none of the files' keeps no place and is printed without one.
    if (const SourceFile* file = FileOf(files, message.entry)) Locate(&message, file->shown, file->source.headerLines);
  }
}

// Fetches a compile's messages, grouped by the entries "Object:" lines name,
// each located in its file, in the command's record as well.
std::vector<CompilerMessage> FetchMessages(Probe* probe, int32_t n, const std::vector<const SourceFile*>& files,
                                           std::string* text) {
  // Marks where this compile's messages will begin in the command's record, so that messages
  // already there are not located again against these files.
  size_t first = probe->outcome ? probe->outcome->messages.size() : 0;
  // Fetching the text goes through the session too and may replace lastResult. It is put back so
  // that callers still see the result of the import itself.
  int32_t lastResult = probe->session.lastResult;
  FetchText(probe, n, text);
  probe->session.lastResult = lastResult;
  if (probe->outcome) LocateAll(&probe->outcome->messages, first, files);
  // These messages are a second set, apart from the ones in the command's record, and so need
  // locating on their own.
  std::vector<CompilerMessage> messages = GroupCompilerMessages(*text, std::vector<std::string>());
  LocateAll(&messages, 0, files);
  return messages;
}

const DirectoryEntry* Listed(const std::vector<DirectoryEntry>& entries, const std::string& entry, const char* type) {
  // The type has to match exactly and the name as SameName compares names; a window and a menu of
  // one name are different entries. The pointer returned is into entries and lasts only while that
  // vector is unchanged.
  for (const DirectoryEntry& listed : entries)
    if (listed.type == type && SameName(listed.name, entry)) return &listed;
  return nullptr;
}

// Without the cast a byte above 0x7F is negative where char is signed, and would reach
// IsIdentifierUnit as another value.
bool IsIdentifierByte(char c) { return IsIdentifierUnit(static_cast<unsigned char>(c)); }

// Where word stands in text as a whole word (no identifier character on either
// side), or npos.
size_t WordAt(const std::string& text, const std::string& word) {
  // find would report an empty word at position 0 of any text.
  if (word.empty()) return std::string::npos;
  // A hit inside a longer name does not end the search. For "w_main" in "w_main2 w_main" the hit
  // at 0 fails on the '2' behind it, and the one at 8 is returned. Unlike SameName, this search
  // minds the case of letters.
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    bool before = at > 0 && IsIdentifierByte(text[at - 1]);
    bool after = at + word.size() < text.size() && IsIdentifierByte(text[at + word.size()]);
    if (!before && !after) return at;
  }
  return std::string::npos;
}

std::string Plural(int n, const char* one, const char* more) { return Format("%d %s", n, n == 1 ? one : more); }

}  // namespace

bool EntryNameAllowed(const std::string& name, std::string* why) {
  const size_t kLongest = 40;
  bool letter = !name.empty() && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
  // Ends as the index of the first byte a name cannot hold, or as the name's size when there is
  // none.
  size_t bad = 0;
  while (bad < name.size() && IsIdentifierByte(name[bad])) ++bad;
  if (letter && bad == name.size() && name.size() <= kLongest) return true;
  // The reasons are tried in this order and only the first that applies is given, so a long name
  // beginning with a digit is reported for its length.
  if (name.empty()) {
    *why = "an entry needs a name";
  } else if (name.size() > kLongest) {
    *why = Format("%s has %lu characters, more than the 40 of an entry's name", Quoted(name).c_str(),
                  static_cast<unsigned long>(name.size()));
  } else if (!letter) {
    *why = Quoted(name) + " does not begin with a letter, as an entry's name does";
  } else {
    // bad is inside the name here: the name is not empty, not too long and begins with a letter,
    // so only a refused byte is left as the cause. Unsigned, the byte 0xE4 prints as 0xE4 and not
    // sign-extended.
    unsigned char c = static_cast<unsigned char>(name[bad]);
    *why = Quoted(name) +
           (c >= ' ' && c < 0x7F ? Format(" holds the character '%c'", c) : Format(" holds the byte 0x%02X", c)) +
           ", which an entry's name cannot hold (letters, digits and _ # $ % - only)";
  }
  return false;
}

bool CheckEntryNames(Probe* probe, const std::vector<const SourceFile*>& files, const char* command) {
  bool good = true;
  // The loop goes on after a refused name, so that one run reports every name that needs changing.
  for (const SourceFile* file : files) {
    std::string why;
    if (EntryNameAllowed(file->entry, &why)) continue;
    Problem(probe, Format("%s: refused %s: %s", command, file->shown.c_str(), why.c_str()));
    good = false;
  }
  if (good) return true;
  Print(Format("%s: ORCA refuses a whole import list for any one of these names; nothing was changed", command));
  // Marks the command as refused before ORCA was called, in addition to the problems recorded
  // above.
  if (probe->outcome) probe->outcome->refused = true;
  return false;
}

bool IsLibraryFile(const std::string& library) {
  DWORD attributes = GetFileAttributesA(library.c_str());
  // A folder of that name does not count, nor does a path whose attributes cannot be read.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool BackUp(const std::string& library, int keep, std::string* backup, std::vector<std::string>* removed,
            std::string* why) {
  std::vector<long> numbers = BackupNumbers(library);
  // The next number follows the highest and gaps are not filled, so a higher number is always the
  // later backup: with LIBRARY.bak and LIBRARY.3.bak there, the next is LIBRARY.4.bak. The removal
  // below relies on it.
  long next = numbers.empty() ? 0 : numbers.back() + 1;
  std::string name = BackupName(library, next);
  // TRUE makes the copy fail when the name is taken, so an existing backup is never overwritten,
  // even one that appeared since the numbers were read.
  if (!CopyFileA(library.c_str(), name.c_str(), TRUE)) {
    *why = "cannot copy " + library + " to " + name + ": " + WindowsError(GetLastError());
    return false;
  }
  *backup = name;
  // The new backup counts towards keep. With numbers 0, 1, 2, 3 and keep 3, only i = 0 passes the
  // test and LIBRARY.bak goes. keep has to be at least 1, since with 0 the backup just made would
  // be deleted too.
  numbers.push_back(next);
  // The oldest are those of the lowest numbers.
  for (size_t i = 0; i + static_cast<size_t>(keep) < numbers.size(); ++i) {
    std::string old = BackupName(library, numbers[i]);
    // An old backup that cannot be deleted does not make BackUp fail, because the new copy is
    // already in place; the reason goes into removed with its name.
    removed->push_back(
        DeleteFileA(old.c_str()) ? old : old + " (it cannot be removed: " + WindowsError(GetLastError()) + ")");
  }
  return true;
}

bool BackUpAsAsked(Probe* probe, const std::string& library, std::string* backup) {
  const Options& options = *probe->options;
  // backup stays empty on this path and for a library created in this run. Later code takes an
  // empty name to mean that no backup holds the old version.
  if (Given(options, OPTION_NO_BACKUP)) return true;
  for (const std::string& created : probe->created) {
    if (!SameName(created, library)) continue;
    Print("no backup of " + library + ": this run created it");
    return true;
  }
  std::vector<std::string> removed;
  std::string why;
  if (!BackUp(library, options.keepBackups, backup, &removed, &why)) {
    // The callers stop on false before they call ORCA to import, which is what makes "nothing was
    // changed" true.
    Problem(probe, "FAILED: " + why + "; nothing was changed (--no-backup goes on without a backup)");
    return false;
  }
  Print("backup of " + library + ": " + *backup);
  for (const std::string& old : removed)
    Print(
        Format("removed the old backup %s (--keep-backups %ld)", old.c_str(), static_cast<long>(options.keepBackups)));
  return true;
}

bool ReadDirectory(Probe* probe, const std::string& library, std::vector<DirectoryEntry>* entries,
                   std::string* problem) {
  // ORCA writes the library's comment into this buffer, whose size is passed with it; the comment
  // is not used here.
  std::string comment = Space(255);
  int32_t n = 0;
  std::string text;
  std::string bad;
  entries->clear();
  // The order matters: the call sets n, Report judges it, and only a good result is used to fetch
  // the text. A failure at any of the three leads to the same problem.
  if (!Call(probe, "ORCA_LibraryDirectory", &n, library.c_str(), &comment[0], 255) ||
      !Report(probe, Format("ORCA_LibraryDirectory(%s, Space(255), 255)", Quoted(library).c_str()), n) ||
      !FetchText(probe, n, &text)) {
    *problem = "the directory of " + library + " cannot be read";
    // The last recorded call is the one that failed, so its text tells why; without a record the
    // problem goes without it.
    std::string orca = probe->outcome && !probe->outcome->calls.empty() ? probe->outcome->calls.back().text : "";
    if (!orca.empty()) *problem += ": " + orca;
    return false;
  }
  if (!ParseDirectory(text, entries, &bad)) {
    *problem = "the directory of " + library + " holds a line that is not type, name, stamp, size and comment: " +
               VisibleText(bad.data(), bad.size(), "");
    problem->erase(problem->size() - 1);  // VisibleText's line end
    return false;
  }
  return true;
}

bool ListBefore(Probe* probe, std::vector<LibraryBefore>* libraries) {
  for (LibraryBefore& before : *libraries) {
    before.existed = IsLibraryFile(before.library);
    // A library that does not exist yet is no error. Its entries stay empty, so nothing in it
    // counts as held before, and the callers make no backup of it.
    if (!before.existed) continue;
    // The time has to be read before the import, which writes to the library and would make every
    // source file look older than it.
    before.written = WrittenTime(WideOfAnsi(before.library));
    std::string problem;
    if (!ReadDirectory(probe, before.library, &before.entries, &problem)) {
      Problem(probe, "FAILED: " + problem + "; nothing was changed");
      return false;
    }
  }
  return true;
}

LibraryBefore* BeforeOf(std::vector<LibraryBefore>* libraries, const std::string& library) {
  for (LibraryBefore& before : *libraries)
    if (SameName(before.library, library)) return &before;
  // Adding may move the vector's elements, which leaves pointers from earlier calls dangling. A
  // caller that keeps such pointers has to reserve room for all its libraries first, as
  // RunImportAll does.
  libraries->push_back(LibraryBefore());
  libraries->back().library = library;
  return &libraries->back();
}

bool Outcomes(Probe* probe, const std::vector<const SourceFile*>& files, std::vector<LibraryBefore>* libraries,
              const std::vector<CompilerMessage>& messages, bool succeeded, std::vector<EntryOutcome>* outcomes) {
  // Starts each file with a fresh outcome. The early return for a successful import changes no
  // fate, so it relies on a new EntryOutcome standing for an imported entry.
  outcomes->assign(files.size(), EntryOutcome());
  std::vector<bool> named(files.size(), false);  // the messages name an error of it
  for (size_t i = 0; i < files.size(); ++i) {
    const SourceFile& file = *files[i];
    (*outcomes)[i].heldBefore = Listed(BeforeOf(libraries, file.library)->entries, file.entry, file.type) != nullptr;
    // Context lines are left out, since they only say where the compiler was; an entry is marked
    // when some other message names it.
    for (const CompilerMessage& message : messages)
      named[i] = named[i] || (!message.context && SameName(message.entry, file.entry));
  }
  if (succeeded) return true;  // every entry imported; what the compiler said of one is no error
  // After a failure the libraries say what ORCA kept: each is listed again.
  std::vector<std::string> read;                   // the libraries listed again
  std::vector<std::vector<DirectoryEntry>> after;  // and what they hold now
  std::vector<bool> known;                         // whether each could be listed
  bool all = true;
  for (size_t i = 0; i < files.size(); ++i) {
    const SourceFile& file = *files[i];
    // The index at serves read, after and known alike. A library is listed again for the first of
    // its files only, and the later ones use that listing.
    size_t at = 0;
    while (at < read.size() && !SameName(read[at], file.library)) ++at;
    if (at == read.size()) {
      read.push_back(file.library);
      after.emplace_back();
      std::string problem;
      // A library file that is not there counts as listed with no entries: that nothing was stored
      // in it is known, unlike when a listing fails.
      bool listed = !IsLibraryFile(file.library) || ReadDirectory(probe, file.library, &after.back(), &problem);
      if (!listed) Print(problem + " after the import: what ORCA kept there is not known");
      known.push_back(listed);
      all = all && listed;
    }
    EntryOutcome& outcome = (*outcomes)[i];
    // The cautious answer comes first and stands unless the library proves otherwise. When it
    // could not be listed, oldGone is left alone too, so that no deletion is claimed that was not
    // seen.
    outcome.fate = ENTRY_NOT_STORED;
    if (!known[at]) continue;
    const DirectoryEntry* now = Listed(after[at], file.entry, file.type);
    if (!now) {
      // Held before and missing now means that the old version was removed and the new one did not
      // take its place.
      outcome.oldGone = outcome.heldBefore;
      continue;
    }
    // The entry is there: the new one, unless the old one stands unchanged.
    const DirectoryEntry* old = Listed(BeforeOf(libraries, file.library)->entries, file.entry, file.type);
    // One difference in stamp, size or comment is enough to show that the entry was replaced.
    bool stored = !old || old->stamp != now->stamp || old->size != now->size || old->comment != now->comment;
    if (!stored) {
      // Equal fields prove nothing by themselves, as a stamp counts whole seconds and a new
      // version can have the old one's size. The source is therefore exported and compared with
      // the text that was sent. If that export fails, the entry counts as not stored.
      std::string text, comment, problem;
      stored = ExportEntry(probe, file.library, file.entry, file.type, 0, true, &text, &comment, &problem) &&
               text == file.source.text;
    }
    if (stored) outcome.fate = named[i] ? ENTRY_WITH_ERRORS : ENTRY_IMPORTED;
  }
  // False when some library could not be listed again; the outcomes are filled in all the same.
  return all;
}

int ObjectedTo(const std::string& orcaText, const std::vector<CompilerMessage>& messages,
               const std::vector<const SourceFile*>& files) {
  // "Source N": the list's Nth.
  for (size_t at = orcaText.find("Source "); at != std::string::npos; at = orcaText.find("Source ", at + 1)) {
    // The number counts from 1 and the result from 0: with five files, "Source 3" gives 2. Reading
    // stops once n reaches 1000000, long before it could overflow.
    long n = 0;
    size_t p = at + 7;
    while (p < orcaText.size() && orcaText[p] >= '0' && orcaText[p] <= '9' && n < 1000000)
      n = n * 10 + (orcaText[p++] - '0');
    // Needs at least one digit and a number inside the list; otherwise the search goes on to the
    // next "Source ".
    if (p > at + 7 && n >= 1 && static_cast<size_t>(n) <= files.size()) return static_cast<int>(n - 1);
  }
  // Without a usable number, the first message that names an entry of the list decides.
  for (const CompilerMessage& message : messages)
    for (size_t i = 0; i < files.size(); ++i)
      if (!message.entry.empty() && SameName(message.entry, files[i]->entry)) return static_cast<int>(i);
  // As a last resort the entry names are looked for in ORCA's text itself. The name standing
  // earliest in the text wins, whatever its place in the list; -1 says that none was found.
  int found = -1;
  size_t first = std::string::npos;
  for (size_t i = 0; i < files.size(); ++i) {
    size_t at = WordAt(orcaText, files[i]->entry);
    if (at != std::string::npos && (first == std::string::npos || at < first)) {
      first = at;
      found = static_cast<int>(i);
    }
  }
  return found;
}

std::string KeptIn(const std::vector<const LibraryBefore*>& changed, int entries) {
  std::string backups;
  for (const LibraryBefore* before : changed) {
    // One library without a backup settles the answer, since a list of the others would suggest
    // that all old versions can be had back. changed must not be empty, or the sentence would name
    // no backup.
    if (before->backup.empty()) return "no backup was made";
    backups += (backups.empty() ? "" : ", ") + before->backup;
  }
  return (changed.size() == 1 ? "the backup " : "the backups ") + backups +
         (changed.size() == 1 ? " holds " : " hold ") + (entries == 1 ? "it" : "them");
}

std::string ListForCall(const std::string& head, const std::string& separator, const std::vector<std::string>& items) {
  const size_t kWidth = 100;
  std::string inline_ = head + separator;
  for (size_t i = 0; i < items.size(); ++i) inline_ += (i ? ", " : "") + items[i];
  // Up to 100 characters everything goes back to the caller as one text. A longer list is printed
  // here at once, ahead of the caller's own line, and only head is returned.
  if (inline_.size() <= kWidth) return inline_;
  Print(head + ":");
  std::string line = " ";
  for (size_t i = 0; i < items.size(); ++i) {
    std::string item = " " + items[i] + (i + 1 < items.size() ? "," : "");
    // The second test is for an item wider than a whole line: it gets a line of its own, without a
    // blank one being printed before it.
    if (line.size() + item.size() > kWidth && line.size() > 1) {
      Print(line);
      line = " ";
    }
    line += item;
  }
  Print(line);
  return head;
}

void ReadFolder(const std::wstring& folder, const std::string& prefix, const std::string& library,
                const std::string& comment, bool ansi, std::vector<SourceFile>* files, SourceFileCounts* counts) {
  bool readable = false;
  std::vector<std::wstring> names = FolderNames(folder, false, &readable);
  if (!readable) {
    Failed(counts, "FAILED " + Utf8(folder) + ": the folder cannot be read");
    return;
  }
  for (const std::wstring& name : names) {
    std::string shown = prefix + Utf8(name);
    size_t dot = name.rfind(L'.');
    // Only what follows the last dot is the extension. A name that begins with its only dot, such
    // as ".srw", has nothing left for an entry's name and is skipped.
    const char* type = dot == std::wstring::npos || dot == 0 ? nullptr : TypeOfExtension(Utf8(name.substr(dot + 1)));
    if (!type) {
      Print("skipped " + shown + ": not a source file");
      ++counts->skipped;
      continue;
    }
    // The values are given by position and have to follow the order of SourceFile's fields; the
    // entry's name, empty here, is filled in by ToAnsi below.
    SourceFile file = {shown, std::string(), type, library, PainterSource(), 0};
    std::wstring base = name.substr(0, dot);
    std::wstring path = folder + L"\\" + name;
    size_t bad = 0;
    std::string why;
    // On failure bad is the index of the character that does not fit, from which CodePointAt takes
    // the code point for the message.
    if (!ToAnsi(base, &file.entry, &bad)) {
      why = Format(
          "its name holds the character U+%04lX, which the ANSI code page (%u) cannot hold, so no entry can "
          "have its name",
          static_cast<unsigned long>(CodePointAt(base, bad)), GetACP());
    } else {
      ReadSourceFile(path, file.entry, type, ansi, &file.source, &why);
    }
    // Both ways to fail end here, as each leaves its reason in why. The file is left out and the
    // rest of the folder is still read.
    if (!why.empty()) {
      Failed(counts, "FAILED " + shown + ": " + why);
      continue;
    }
    PrintConversions(shown, file.source);
    // Adds one for a file that had any bare LF, so this counts files and not line ends.
    counts->lineEnds += file.source.bareLineFeeds > 0;
    // A comment in the file itself goes before the one given for all; hasComment decides that, not
    // whether the text is empty.
    if (!file.source.hasComment) file.source.comment = comment;
    file.written = WrittenTime(path);
    // Files are added to what is there already, which lets ReadApplicationFolder gather several
    // folders into one list.
    files->push_back(file);
  }
}

bool CallImport(Probe* probe, const SourceFile& file, int32_t* n, bool* imported) {
  const std::string& text = file.source.text;
  int32_t length = static_cast<int32_t>(text.size());
  // False means that the call could not be made at all. Whether ORCA took the entry is a separate
  // answer, in imported.
  if (!Call(probe, "ORCA_CompileEntryImport", n, file.library.c_str(), file.entry.c_str(), file.type,
            file.source.comment.c_str(), text.c_str(), length))
    return false;
  // Stands for the arguments in the printed line; the source is shown as its size and file name,
  // not in full.
  std::string shown = Format("%s, %s, %s, %s, <%ld bytes of %s>, %ld", Quoted(file.library).c_str(),
                             Quoted(file.entry).c_str(), Quoted(file.type).c_str(), Quoted(file.source.comment).c_str(),
                             static_cast<long>(length), file.shown.c_str(), static_cast<long>(length));
  *imported = Report(probe, "ORCA_CompileEntryImport(" + shown + ")", *n);
  return true;
}

bool CallImportList(Probe* probe, const std::vector<const SourceFile*>& files, const std::string& shown, int32_t* n,
                    bool* imported) {
  // The arrays only borrow the files' strings, so list and files both have to live until the call
  // has returned.
  ImportList list = MakeImportList(files);
  if (!Call(probe, "ORCA_CompileEntryImportList", n, list.libraries.data(), list.entries.data(), list.types.data(),
            list.comments.data(), list.texts.data(), list.lengths.data(), static_cast<int32_t>(files.size())))
    return false;
  *imported = Report(probe, "ORCA_CompileEntryImportList(" + shown + ")", *n);
  return true;
}

void RunImport(Probe* probe, const Words& w) {
  // The words are LIB, ENTRY, TYPE and FILE, the last being the file's shown name too. type points
  // into w[3], so w has to outlive file.
  SourceFile file = {w[4], w[2], w[3].c_str(), w[1], PainterSource(), 0};
  std::string why;
  if (!ReadSourceFile(WideOfAnsi(file.shown), file.entry, file.type, Given(*probe->options, OPTION_ANSI), &file.source,
                      &why)) {
    Problem(probe, "FAILED " + file.shown + ": " + why + "; nothing is imported");
    return;
  }
  PrintConversions(file.shown, file.source);
  if (!file.source.hasComment) file.source.comment = Word(w, 5);
  std::vector<LibraryBefore> libraries(1);
  libraries[0].library = file.library;
  // The listing comes before the backup and the backup before the import; each step that fails
  // returns while the library is still as it was.
  if (!ListBefore(probe, &libraries)) return;
  if (libraries[0].existed && !BackUpAsAsked(probe, file.library, &libraries[0].backup)) return;

  int32_t n = 0;
  bool imported = false;
  if (!CallImport(probe, file, &n, &imported)) return;
  // ORCA's answer is taken now, because fetching the messages and listing the library make further
  // calls, after which the last record would no longer be the import's.
  std::string orca = imported                                           ? ""
                     : probe->outcome && !probe->outcome->calls.empty() ? probe->outcome->calls.back().text
                                                                        : "";
  // Kept for the same reason and put back at the end, so that the command leaves the import's
  // result behind and not that of a later listing or export.
  int32_t lastResult = probe->session.lastResult;
  std::vector<const SourceFile*> files = {&file};
  std::string text;
  std::vector<CompilerMessage> messages = FetchMessages(probe, n, files, &text);
  if (n > 0) {
    probe->received = text;  // the compiler's messages, as the host receives them
    probe->hasReceived = true;
  }
  PrintByEntry(messages);
  std::vector<EntryOutcome> outcomes;
  Outcomes(probe, files, &libraries, messages, imported, &outcomes);
  const EntryOutcome& outcome = outcomes[0];
  std::string lineEnds = file.source.bareLineFeeds > 0 ? "; its bare LF line ends were converted to CR LF" : "";
  std::string into = Format("%s (%s) into %s", file.entry.c_str(), file.type, file.library.c_str());
  switch (outcome.fate) {
    case ENTRY_IMPORTED: probe->summary = "imported " + into; break;
    case ENTRY_WITH_ERRORS:
      probe->summary = "imported " + into + " with compile errors (the messages above)";
      if (outcome.heldBefore)
        probe->summary += libraries[0].backup.empty()
                              ? "; no backup holds the old version it replaced (--no-backup)"
                              : "; the backup " + libraries[0].backup + " holds the old version it replaced";
      break;
    case ENTRY_NOT_STORED:
      probe->summary =
          Format("FAILED %s (%s): not imported", file.entry.c_str(), file.type) + (orca.empty() ? "" : ": " + orca);
      if (outcome.oldGone)
        probe->summary += "; ORCA deleted its old version from " + file.library + " before the import, and " +
                          (libraries[0].backup.empty() ? "no backup was made (--no-backup)"
                                                       : "the backup " + libraries[0].backup + " holds it");
      else if (outcome.heldBefore)
        probe->summary += "; " + file.library + " still holds its old version";
      break;
  }
  probe->summary += lineEnds;
  // An entry stored with compile errors counts on both sides, as one imported and one failed.
  Count(probe, outcome.fate == ENTRY_NOT_STORED ? 0 : 1, 0, outcome.fate == ENTRY_IMPORTED ? 0 : 1);
  // A failure reported by ORCA fails the command even when the library turns out to hold the new
  // source.
  probe->failed = outcome.fate != ENTRY_IMPORTED || !imported;
  if (probe->failed && probe->outcome && probe->outcome->problem.empty()) probe->outcome->problem = probe->summary;
  probe->session.lastResult = lastResult;
}

void RunImportAll(Probe* probe, const Words& w) {
  const Options& options = *probe->options;
  std::vector<SourceFile> files;
  SourceFileCounts counts;
  if (w.size() > 2) {
    // With a library given, the folder's own files all go into it; otherwise each LIBRARY.src
    // subfolder chooses its library from the list.
    ReadFolder(WideOfAnsi(w[1]), "", w[2], options.comment, Given(options, OPTION_ANSI), &files, &counts);
  } else if (!ReadApplicationFolder(probe, w[1], &files, &counts)) {
    return;
  }
  std::string lineEnds = counts.lineEnds > 0 ? Format("; bare LF line ends converted to CR LF in %d file%s",
                                                      counts.lineEnds, counts.lineEnds == 1 ? "" : "s")
                                             : "";
  if (files.empty()) {
    Print("no source files in " + w[1]);
    probe->summary = Format("imported 0, skipped %d, failed %d", counts.skipped, counts.failed);
    Problem(probe, "FAILED: no source files in " + w[1]);
    return;
  }
  std::vector<const SourceFile*> list;
  // list points into files, so files must not grow or be reordered from here on.
  for (const SourceFile& file : files) list.push_back(&file);
  // The names are checked before any library is read or copied, since a single bad one would have
  // ORCA refuse the whole list.
  if (!CheckEntryNames(probe, list, "import-all")) return;

  std::vector<LibraryBefore> libraries;
  libraries.reserve(files.size());  // BeforeOf's pointers stay valid
  for (const SourceFile& file : files) BeforeOf(&libraries, file.library);
  if (!ListBefore(probe, &libraries)) return;
  // A file whose entry the library does not hold, older than the library's
  // last change, looks like the source of an entry deleted since the export.
  int stale = 0;
  for (const SourceFile& file : files) {
    const LibraryBefore& before = *BeforeOf(&libraries, file.library);
    // Warns only when all is known: the library exists and has entries, lacks this one, and the
    // file has a time strictly before the library's. In a new or empty library every entry would
    // be missing, which says nothing about deletion.
    if (!before.existed || before.entries.empty() || Listed(before.entries, file.entry, file.type) || !file.written ||
        file.written >= before.written)
      continue;
    Print(
        Format("warning: %s: %s holds no %s (%s), and the file is older than the library's last change: it may "
               "be the source of an entry deleted since the last export (export-all --mirror deletes such files); "
               "it is imported",
               file.shown.c_str(), file.library.c_str(), file.entry.c_str(), file.type));
    ++stale;
  }
  // Every library gets its backup before the one call that changes them all, so a failed copy
  // stops the import with each of them untouched.
  for (LibraryBefore& before : libraries)
    if (before.existed && !BackUpAsAsked(probe, before.library, &before.backup)) return;

  for (size_t i = 0; i < files.size(); ++i)
    Progress(Format("entry %lu of %lu: %s (%s) from %s into %s, comment %s", static_cast<unsigned long>(i + 1),
                    static_cast<unsigned long>(files.size()), files[i].entry.c_str(), files[i].type,
                    files[i].shown.c_str(), files[i].library.c_str(), Quoted(files[i].source.comment).c_str()));
  std::vector<std::string> into;
  for (const LibraryBefore& before : libraries) into.push_back(Quoted(before.library));
  int32_t n = 0;
  bool imported = false;
  std::string shown = ListForCall(Format("%lu entries into", static_cast<unsigned long>(files.size())), " ", into);
  if (!CallImportList(probe, list, shown, &n, &imported)) return;
  std::string orca = imported                                           ? ""
                     : probe->outcome && !probe->outcome->calls.empty() ? probe->outcome->calls.back().text
                                                                        : "";
  int32_t lastResult = probe->session.lastResult;
  std::string text;
  std::vector<CompilerMessage> messages = FetchMessages(probe, n, list, &text);
  PrintByEntry(messages);
  std::vector<EntryOutcome> outcomes;
  Outcomes(probe, list, &libraries, messages, imported, &outcomes);

  int stored = 0, withErrors = 0, notStored = 0, deleted = 0;
  // A first count, only to learn whether anything was stored; it is set back to 0 below because
  // the loop counts again.
  for (const EntryOutcome& outcome : outcomes) stored += outcome.fate != ENTRY_NOT_STORED;
  bool whole = !imported && stored == 0;  // refused whole: said once, not entry by entry
  stored = 0;
  std::vector<const LibraryBefore*> changed;  // libraries whose old versions ORCA deleted
  for (size_t i = 0; i < files.size(); ++i) {
    const SourceFile& file = files[i];
    const EntryOutcome& outcome = outcomes[i];
    std::string entry = Format("%s (%s)", file.entry.c_str(), file.type);
    switch (outcome.fate) {
      case ENTRY_IMPORTED: ++stored; break;
      case ENTRY_WITH_ERRORS:
        ++stored;
        ++withErrors;
        Print("imported with compile errors: " + entry + " into " + file.library + ", from " + file.shown);
        break;
      case ENTRY_NOT_STORED:
        ++notStored;
        if (!whole)
          Print("not imported: " + entry + " into " + file.library + ", from " + file.shown +
                (outcome.heldBefore && !outcome.oldGone ? "; " + file.library + " still holds its old version" : ""));
        break;
    }
    // Reached after each fate: a deleted old version is reported entry by entry even when the
    // refusal of the whole list is said only once.
    if (!outcome.oldGone) continue;
    ++deleted;
    const LibraryBefore* before = BeforeOf(&libraries, file.library);
    Print("ORCA deleted the old version of " + entry + " from " + file.library +
          " before the import, and the library no longer holds it");
    // A library is added once, however many old versions it lost, so that KeptIn names its backup
    // a single time.
    if (std::find(changed.begin(), changed.end(), before) == changed.end()) changed.push_back(before);
  }
  std::string counted = Format("skipped %d, failed %d", counts.skipped, counts.failed);
  std::string errors = withErrors > 0 ? Format(" (%d with compile errors, named above)", withErrors) : "";
  // Each of the three forms ends in its own separator, since the skipped and failed counts are put
  // behind it.
  if (notStored == 0) {
    probe->summary = Format("imported %d", stored) + errors + ", ";
  } else if (stored == 0) {
    int objected = ObjectedTo(orca, messages, list);
    probe->summary = Format("ORCA refused the whole import list of %lu entries: nothing was imported (%s)",
                            static_cast<unsigned long>(files.size()), orca.c_str());
    probe->summary += objected >= 0 ? "; it objected to " + files[static_cast<size_t>(objected)].entry + " (" +
                                          files[static_cast<size_t>(objected)].type + ") from " +
                                          files[static_cast<size_t>(objected)].shown
                                    : "; ORCA's answer names no entry of the list";
    probe->summary += "; ";
  } else {
    // With 3 of 5 stored, one of them with errors, this reads "imported 3 of 5 (1 with compile
    // errors, named above), not imported 2 (named above), " and the counts follow.
    probe->summary = Format("imported %d of %lu", stored, static_cast<unsigned long>(files.size())) + errors +
                     Format(", not imported %d (named above), ", notStored);
  }
  probe->summary += counted;
  if (deleted > 0)
    probe->summary += "; ORCA deleted the old version of " + Plural(deleted, "entry", "entries") +
                      " (named above), and " + KeptIn(changed, deleted);
  if (stale > 0) probe->summary += "; " + Plural(stale, "stale-looking file", "stale-looking files") + " (named above)";
  probe->summary += lineEnds;
  Count(probe, stored, 0, withErrors + notStored);
  // Files that could not be read were never sent to ORCA and are not in the count above, but they
  // still make the command fail.
  probe->failed = !imported || withErrors + notStored > 0 || counts.failed > 0;
  if (probe->failed && probe->outcome && probe->outcome->problem.empty())
    probe->outcome->problem = probe->summary + (counts.first.empty() ? "" : "; the first: " + counts.first);
  probe->session.lastResult = lastResult;
}
