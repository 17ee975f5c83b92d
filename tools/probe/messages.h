// The compiler's messages as the bridge collects them, one line each (level
// TAB number TAB text TAB column TAB line CR LF), grouped by the entry each
// belongs to. ORCA sends context lines at level 0 before the errors: "Object:
// NAME" begins an entry's messages, and a line with a script's name begins
// that script's errors within the entry.
#ifndef TOOLS_PROBE_MESSAGES_H
#define TOOLS_PROBE_MESSAGES_H

#include <stdint.h>

#include <string>
#include <vector>

// One line of the compiler's messages, with the entry it belongs to (empty
// where no context line named one).
struct CompilerMessage {
  std::string entry;
  int32_t level;
  std::string number;
  std::string text;
  int32_t column;
  int32_t line;
  std::string sent;  // the line as the bridge wrote it, without its CR LF
  bool context;      // one of ORCA's context lines (level 0), naming an object or a script
};

// The messages of a collected text, each with its entry. Where names are
// given, a context line whose first word (after "Object: ") is one of them
// starts that entry's messages; with none given, an "Object: " line does, and
// so does a context line that begins the text.
std::vector<CompilerMessage> GroupCompilerMessages(const std::string& text, const std::vector<std::string>& names);

// Whether message is the context line "Object: NAME" that heads an entry's messages.
bool HeadsEntry(const CompilerMessage& message);

#endif
