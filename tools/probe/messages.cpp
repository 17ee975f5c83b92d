// The compiler's messages, read from the lines the bridge collects and grouped
// by entry.
#include "messages.h"

#include <string.h>

#include "common/format.h"
#include "common/names.h"
#include "words.h"

namespace {

const char kObject[] = "Object: ";

// One line; a line of fewer than five fields is kept whole as the text of a
// level-0 message that is not a context line.
CompilerMessage ReadMessage(const std::string& line, const std::string& entry, const std::string& script) {
  std::vector<std::string> fields = Split(line, '\t');
  CompilerMessage message = {entry, script, 0, std::string(), line, 0, 0, line, false, std::string(), 0};
  if (fields.size() >= 5) {
    ParseInteger(fields[0].c_str(), &message.level);
    message.number = fields[1];
    ParseInteger(fields[fields.size() - 2].c_str(), &message.column);
    ParseInteger(fields[fields.size() - 1].c_str(), &message.line);
    message.text = fields[2];  // and the TABs of the text itself
    for (size_t i = 3; i + 2 < fields.size(); ++i) message.text += "\t" + fields[i];
    message.context = message.level == 0;
  }
  return message;
}

}  // namespace

bool HeadsEntry(const CompilerMessage& message) {
  return message.context && message.text.compare(0, strlen(kObject), kObject) == 0;
}

std::vector<CompilerMessage> GroupCompilerMessages(const std::string& text, const std::vector<std::string>& names) {
  std::vector<CompilerMessage> messages;
  std::string entry;
  std::string script;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 2;
    if (line.empty()) continue;
    CompilerMessage message = ReadMessage(line, entry, script);
    if (message.context) {
      bool heads = HeadsEntry(message);
      std::string word = message.text.substr(heads ? strlen(kObject) : 0);
      word = word.substr(0, word.find_first_of(" \t("));
      std::string before = entry;
      for (const std::string& name : names)
        if (SameName(name, word)) entry = name;
      if (names.empty() && (heads || messages.empty())) entry = word;
      // A script's line names the script; a new entry has none yet.
      script = heads || entry != before ? std::string() : message.text;
      message.entry = entry;
      message.script = script;
    }
    messages.push_back(message);
  }
  return messages;
}

void Locate(CompilerMessage* message, const std::string& file, int32_t headerLines) {
  if (message->context) return;
  message->file = file;
  message->fileLine = message->line > 0 ? message->line + headerLines : 0;
}

std::string MessageLines(const CompilerMessage& message) {
  std::string lines = "  " + message.sent;
  if (!message.file.empty() && message.fileLine > 0)
    lines += Format("\n    at %s line %ld, column %ld", message.file.c_str(), static_cast<long>(message.fileLine),
                    static_cast<long>(message.column));
  return lines;
}
