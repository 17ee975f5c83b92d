// What find, tree and diff share: their usage lines and their problem lines.
#include <stdio.h>

#include "commands.h"

// Holds the usage text and the problem line that the query commands share; the text opens with an
// empty line because it is printed after something else, FindCommand's problem line or the main
// usage, and its code pages and default must stay in step with ParseCodePage's message and
// SourceOptions.
const char kQueryUsage[] =
    "\n"
    "Commands that take libraries and folders of source files alike:\n"
    "  find [-i] [-w] [--code] [--type T,...] [-E] [--count] PATTERN LIB|FOLDER...\n"
    "                         every line holding PATTERN (plain text; -E an extended\n"
    "                         regular expression), as LIB(ENTRY.EXT):LINE:COLUMN: text\n"
    "                         or FILE:LINE:COLUMN: text, lines numbered as in the\n"
    "                         exported file; -i without case, -w whole identifiers,\n"
    "                         --code not in comments or strings, --type Window,Menu\n"
    "                         (or srw,srm) those types only, --count a summary on\n"
    "                         standard error; exit 0 found, 1 none, 2 trouble\n"
    "  tree [--dot] [--from NAME] LIB|FOLDER...\n"
    "                         the inheritance tree of the class objects, ancestors\n"
    "                         first, each with its library; --from NAME its\n"
    "                         descendants only; --dot as Graphviz DOT\n"
    "  diff [-u] OLD NEW      the sources added (+), removed (-) and changed (M)\n"
    "                         between two libraries or folders; -u with a unified\n"
    "                         diff of each changed one; exit 0 equal, 1 different,\n"
    "                         2 trouble\n"
    "A FOLDER holds source files (.sra ... .srx) as export writes them, in any\n"
    "subfolder: HEXASCII, UTF-8 or UTF-16LE with a byte order mark, or ANSI text.\n"
    "find, tree and diff read ANSI text (of libraries and files) in --codepage N\n"
    "(default 1252; 874, 932, 936, 949, 950, 1250 to 1258).\n";

// Adds the program's name and the line end, so text should bring neither. It is passed as an
// argument and not as the format, so a % in a path is printed as it stands.
void QueryProblem(const std::string& text) { fprintf(stderr, "tarnwick-pbl: %s\n", text.c_str()); }
