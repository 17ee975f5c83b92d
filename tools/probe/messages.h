// The compiler's messages as the bridge collects them, one line each (level
// TAB number TAB text TAB column TAB line CR LF), grouped by the entry each
// belongs to. ORCA sends context lines at level 0 before the errors: "Object:
// NAME" begins an entry's messages, and a line with a script's name begins
// that script's errors within the entry. ORCA's lines count within the source
// it received; the developer's file has the painter's header lines above it.
#ifndef TOOLS_PROBE_MESSAGES_H
#define TOOLS_PROBE_MESSAGES_H

#include <stdint.h>

#include <string>
#include <vector>

// One line of the compiler's messages, with the entry it belongs to (empty
// where no context line named one).
struct CompilerMessage {
  std::string entry;
  std::string script;  // the script it is in: the entry's latest context line other than "Object: NAME"
  int32_t level;
  std::string number;
  std::string text;
  int32_t column;
  int32_t line;
  std::string sent;      // the line as the bridge wrote it, without its CR LF
  bool context;          // one of ORCA's context lines (level 0), naming an object or a script
  std::string file;      // the entry's source file, where the probe read one
  int32_t fileLine = 0;  // the line in that file, its header lines counted; 0 where not known
};

// The messages of a collected text, each with its entry. Where names are
// given, a context line whose first word (after "Object: ") is one of them
// starts that entry's messages; with none given, an "Object: " line does, and
// so does a context line that begins the text.
std::vector<CompilerMessage> GroupCompilerMessages(const std::string& text, const std::vector<std::string>& names);

// Whether message is the context line "Object: NAME" that heads an entry's messages.
bool HeadsEntry(const CompilerMessage& message);

// Gives a message that is not a context line its place in the developer's
// file: file, and ORCA's line moved down by the file's header lines.
void Locate(CompilerMessage* message, const std::string& file, int32_t headerLines);

// The lines that print a message: ORCA's line as the bridge wrote it and, for
// a located one, where it is in the file ("at src\w_main.srw line 17, column
// 4"), each indented, separated by a line end, to be printed as one.
std::string MessageLines(const CompilerMessage& message);

#endif
