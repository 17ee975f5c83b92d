// Exports: one entry's source, sized from what ORCA reports and checked
// against it, and whole libraries as folders of source files in the painter's
// form, under names that cannot reach outside the folder.
#ifndef TOOLS_PROBE_EXPORT_H
#define TOOLS_PROBE_EXPORT_H

#include "calls.h"
#include "words.h"

// export LIB ENTRY TYPE [FILE]
void RunExport(Probe* probe, const Words& w);
// export-all LIB FOLDER, or export-all FOLDER for the libraries of the list
void RunExportAll(Probe* probe, const Words& w);

#endif
