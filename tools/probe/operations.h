// The commands that are one operation of tarnwick.dll each (and the fetch of
// its text), on one library or one entry, as a host calls them; w holds the
// command and its arguments.
#ifndef TOOLS_PROBE_OPERATIONS_H
#define TOOLS_PROBE_OPERATIONS_H

#include "calls.h"
#include "words.h"

void RunDirectory(Probe* probe, const Words& w);
void RunComment(Probe* probe, const Words& w);
void RunCheckOuts(Probe* probe, const Words& w);
void RunInformation(Probe* probe, const Words& w);
void RunHierarchy(Probe* probe, const Words& w);
void RunReferences(Probe* probe, const Words& w);
void RunRegenerate(Probe* probe, const Words& w);
void RunBuildExecutable(Probe* probe, const Words& w);
void RunBuildDynamic(Probe* probe, const Words& w);
void RunCreateLibrary(Probe* probe, const Words& w);
void RunDeleteLibrary(Probe* probe, const Words& w);
void RunSetComment(Probe* probe, const Words& w);
void RunCopy(Probe* probe, const Words& w);
void RunMove(Probe* probe, const Words& w);
void RunDelete(Probe* probe, const Words& w);
void RunCheckOut(Probe* probe, const Words& w);
void RunCheckIn(Probe* probe, const Words& w);

#endif
