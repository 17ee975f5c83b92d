// The commands of tarnwick-pbl that ask questions of many sources at once:
// find, tree and diff, over libraries and folders of source files alike.
// Each takes the words after its name and returns the exit status.
#ifndef PBL_COMMAND_COMMANDS_H
#define PBL_COMMAND_COMMANDS_H

#include <string>
#include <vector>

// Exit statuses, as grep and diff give them.
enum { QUERY_YES = 0, QUERY_NO = 1, QUERY_TROUBLE = 2 };

int FindCommand(const std::vector<std::string>& words);
int TreeCommand(const std::vector<std::string>& words);
int DiffCommand(const std::vector<std::string>& words);

// Their lines of tarnwick-pbl's usage text.
extern const char kQueryUsage[];

// What every problem is reported with on standard error.
void QueryProblem(const std::string& text);

#endif
