// Exports: one entry's source, sized from what ORCA reports and checked
// against it, and whole libraries as folders of source files in the painter's
// form, under names that cannot reach outside the folder.
#ifndef TOOLS_PROBE_EXPORT_H
#define TOOLS_PROBE_EXPORT_H

#include "calls.h"
#include "words.h"

#include <stdint.h>

#include <string>

// Exports an entry's source into text. The buffer is sized from the source
// size ORCA_LibraryEntryInformation reports (plus one byte for the NUL) unless
// start is not 0; while ORCA says it is too small it doubles when grow is
// set. A text shorter than the reported size is a failure. Prints every call;
// on a failure sets problem. comment receives the entry's comment.
bool ExportEntry(Probe* probe, const std::string& library, const std::string& name, const std::string& type,
                 int32_t start, bool grow, std::string* text, std::string* comment, std::string* problem);

// export LIB ENTRY TYPE [FILE]
void RunExport(Probe* probe, const Words& w);
// export-all LIB FOLDER, or export-all FOLDER for the libraries of the list
void RunExportAll(Probe* probe, const Words& w);

#endif
