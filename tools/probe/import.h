// Imports: source files read from folders and converted into what ORCA takes,
// the checks made before anything changes, a backup of every library before
// ORCA changes it, the import calls (one entry, or a whole list in one call),
// and what became of each entry, read from the libraries afterwards.
#ifndef TOOLS_PROBE_IMPORT_H
#define TOOLS_PROBE_IMPORT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "calls.h"
#include "directory.h"
#include "messages.h"
#include "sources.h"
#include "words.h"

// A source file read for an import into a library.
struct SourceFile {
  std::string shown;  // its name as UTF-8, with its subfolder in a whole application
  std::string entry;
  const char* type;
  std::string library;
  PainterSource source;  // its comment is the entry's: the file's own, or the one given
  uint64_t written = 0;  // its last-write time, in 100 ns units since 1601
};

// What reading folders of source files left out.
struct SourceFileCounts {
  int skipped = 0;
  int failed = 0;
  int lineEnds = 0;   // files whose bare LF line ends were converted
  std::string first;  // the first failure's line, as the command's reason
};

// Whether name can be the name of an entry ORCA imports: 1 to 40 of
// PowerScript's identifier characters, beginning with a letter; why not
// otherwise.
bool EntryNameAllowed(const std::string& name, std::string* why);
// Refuses the files whose names cannot name an entry, each named with why,
// as a refusal of the command (exit 2) before anything changed; true when
// every name can.
bool CheckEntryNames(Probe* probe, const std::vector<const SourceFile*>& files, const char* command);

bool IsLibraryFile(const std::string& library);
// Copies library to its next backup beside it: LIBRARY.bak, then
// LIBRARY.1.bak, LIBRARY.2.bak and on, each numbered after the highest there,
// never over a file that exists; then removes the oldest backups beyond keep,
// naming each in removed. False with why.
bool BackUp(const std::string& library, int keep, std::string* backup, std::vector<std::string>* removed,
            std::string* why);
// Backs library up as the options say (--no-backup, --keep-backups), except
// one this run created, and prints what it did; false, recorded, when the
// copy cannot be made. backup receives its name, or stays empty.
bool BackUpAsAsked(Probe* probe, const std::string& library, std::string* backup);

// Reads the source files of folder (shown as prefix) into files, for library,
// converted into what ORCA takes; comment is the comment of each file that
// has none of its own. A file that cannot be read or converted is refused
// with its reason, printed and counted; the others go on.
void ReadFolder(const std::wstring& folder, const std::string& prefix, const std::string& library,
                const std::string& comment, bool ansi, std::vector<SourceFile>* files, SourceFileCounts* counts);

// ORCA_CompileEntryImport of one file, reported; *n is the length of the
// compiler's messages to fetch, *imported whether ORCA imported it. False,
// printed, when the bridge has no such export.
bool CallImport(Probe* probe, const SourceFile& file, int32_t* n, bool* imported);
// ORCA_CompileEntryImportList of files in their order, reported as
// ORCA_CompileEntryImportList(shown); as CallImport.
bool CallImportList(Probe* probe, const std::vector<const SourceFile*>& files, const std::string& shown, int32_t* n,
                    bool* imported);

// items for a call's line: "head: a, b, c" where that is short; a long list
// is printed before the call, wrapped, and the call shows head alone.
std::string ListForCall(const std::string& head, const std::string& separator, const std::vector<std::string>& items);

// The entries of library as ORCA lists them; false with problem (ORCA's text
// included) when they cannot be read.
bool ReadDirectory(Probe* probe, const std::string& library, std::vector<DirectoryEntry>* entries,
                   std::string* problem);

// A library as it was before an import changed it.
struct LibraryBefore {
  std::string library;
  bool existed = false;
  std::vector<DirectoryEntry> entries;
  uint64_t written = 0;  // the file's last-write time
  std::string backup;    // empty without one
};
// Lists each library of libraries that exists, as ORCA lists it; false,
// printed, when one cannot be listed.
bool ListBefore(Probe* probe, std::vector<LibraryBefore>* libraries);
LibraryBefore* BeforeOf(std::vector<LibraryBefore>* libraries, const std::string& library);

// What became of one entry of an import.
enum EntryFate {
  ENTRY_IMPORTED,     // stored, and the compiler named no error of it
  ENTRY_WITH_ERRORS,  // stored with the compile errors its messages name
  ENTRY_NOT_STORED,   // not in its library afterwards, or only its old version is
};
struct EntryOutcome {
  EntryFate fate = ENTRY_IMPORTED;
  bool heldBefore = false;  // its library held an entry of its name and type before
  bool oldGone = false;     // held before and gone afterwards: ORCA deleted the old version
};

// What became of each of files after an import that ORCA answered with
// success (succeeded) or not: read from messages and, after a failure, from
// the libraries' directories, listed again, against what they held before.
// False, printed, when a directory cannot be read afterwards (what ORCA kept
// is then not known; every entry counts as not stored).
bool Outcomes(Probe* probe, const std::vector<const SourceFile*>& files, std::vector<LibraryBefore>* libraries,
              const std::vector<CompilerMessage>& messages, bool succeeded, std::vector<EntryOutcome>* outcomes);
// The file of files ORCA's text (or a message) names, for a refused list: a
// source by its number, or an entry by its name; -1 when it names none.
int ObjectedTo(const std::string& orcaText, const std::vector<CompilerMessage>& messages,
               const std::vector<const SourceFile*>& files);
// Where the old versions an import deleted are kept: "the backup X holds
// it", "no backup was made (--no-backup)".
std::string KeptIn(const std::vector<const LibraryBefore*>& changed, int entries);

// import LIB ENTRY TYPE FILE [COMMENT]
void RunImport(Probe* probe, const Words& w);
// import-all FOLDER LIB, or import-all FOLDER for its LIBRARY.src folders
void RunImportAll(Probe* probe, const Words& w);

#endif
