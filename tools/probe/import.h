// Imports: source files read from folders and converted into what ORCA takes,
// a backup of every library before ORCA changes it, and the import calls,
// one entry or a whole list in one call.
#ifndef TOOLS_PROBE_IMPORT_H
#define TOOLS_PROBE_IMPORT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "calls.h"
#include "sources.h"
#include "words.h"

// A source file read for an import into a library.
struct SourceFile {
  std::string shown;  // its name as UTF-8, with its subfolder in a whole application
  std::string entry;
  const char* type;
  std::string library;
  PainterSource source;  // its comment is the entry's: the file's own, or the one given
};

// What reading folders of source files left out.
struct SourceFileCounts {
  int skipped = 0;
  int failed = 0;
  int lineEnds = 0;  // files whose bare LF line ends were converted
};

bool IsLibraryFile(const std::string& library);
// Copies library to LIBRARY.bak beside it, or to LIBRARY.N.bak for the first
// N not taken; never over a file that exists. False with why.
bool BackUp(const std::string& library, std::string* backup, std::string* why);

// Reads the source files of folder (shown as prefix) into files, for library,
// converted into what ORCA takes; comment is the comment of each file that
// has none of its own. A file that cannot be read or converted is refused
// with its reason, printed and counted; the others go on.
void ReadFolder(const std::wstring& folder, const std::string& prefix, const std::string& library,
                const std::string& comment, std::vector<SourceFile>* files, SourceFileCounts* counts);

// ORCA_CompileEntryImport of one file, reported; *n is the length of the
// compiler's messages to fetch, *imported whether ORCA imported it. False,
// printed, when the bridge has no such export.
bool CallImport(Probe* probe, const SourceFile& file, int32_t* n, bool* imported);
// ORCA_CompileEntryImportList of files in their order, reported as
// ORCA_CompileEntryImportList(shown); as CallImport.
bool CallImportList(Probe* probe, const std::vector<const SourceFile*>& files, const std::string& shown, int32_t* n,
                    bool* imported);

// import LIB ENTRY TYPE FILE [COMMENT]
void RunImport(Probe* probe, const Words& w);
// import-all FOLDER LIB, or import-all FOLDER for its LIBRARY.src folders
void RunImportAll(Probe* probe, const Words& w);

#endif
