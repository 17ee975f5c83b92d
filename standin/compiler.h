// The sample store's compiler. It knows two rules: a call of a global function
// (an identifier beginning with f_ followed by an opening parenthesis) must
// name a Function entry of the library or of the library list, or a function
// the source declares; and the ancestor of "global type NAME from ANCESTOR",
// unless it is one of PowerBuilder's own classes, must be an entry of the same
// type there already (in an import list, one imported before it). Each call and
// ancestor that breaks a rule gives a compile error. It also
// reads what the object queries need: an object's ancestor and the names its
// source mentions.
#ifndef STANDIN_COMPILER_H
#define STANDIN_COMPILER_H

#include <string>
#include <vector>

#include "store.h"

// The compiler's message number for a call of an undefined function.
#define SAMPLE_UNDEFINED_FUNCTION "S0101"

// The import's message number for a source that starts with the library
// painter's header line.
#define SAMPLE_HEADER_LINE "S0110"

// The levels of the compiler's messages: the context lines that name the
// object and the script, and the errors that follow them.
enum { COMPILE_CONTEXT_LEVEL = 0, COMPILE_ERROR_LEVEL = 4 };

// One identifier of a source, outside comments and string literals.
struct Identifier {
  std::string name;
  int line;          // 1-based
  int column;        // 1-based
  bool declaration;  // in the part of a declaration line before its first ';'
  bool call;         // followed by an opening parenthesis
  bool opened;       // the argument of Open(...)
};

// The identifiers of source in order; identifier characters are PowerScript's
// (letters, digits, _ # $ % -).
std::vector<Identifier> Identifiers(const std::string& source);

// The names of the Function entries of libraries.
NameSet FunctionNames(const std::vector<NamedLibrary>& libraries);

// The calls of global functions in source that name none of known and none
// that the source declares.
std::vector<Identifier> UndefinedCalls(const std::string& source, const NameSet& known);

// The name of the script that holds the 1-based line of source: an event's,
// a function's or an "on" block's name; empty outside every script.
std::string ScriptNameAt(const std::string& source, int line);

// The undefined calls of every entry of libraries, against the functions of
// all of them, as link messages.
std::vector<std::string> LinkProblems(const std::vector<NamedLibrary>& libraries);

// The compiler's message number for an ancestor that is not defined.
#define SAMPLE_UNKNOWN_ANCESTOR "S0102"

// The name after "global type NAME from" in the source's first such line, or
// an empty text.
std::string AncestorOf(const std::string& source);

// Whether name is one of PowerBuilder's own classes, which need no entry.
bool IsSystemClass(const std::string& name);

// The source's ancestor when it is neither one of PowerBuilder's own classes
// nor one of known; an empty text otherwise. line and column receive where
// the ancestor is named.
std::string UnknownAncestor(const std::string& source, const NameSet& known, int* line, int* column);

#endif
