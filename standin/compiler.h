// The sample store's compiler. It knows two rules: a call of a global function
// (an identifier beginning with f_ followed by an opening parenthesis, called
// neither through an object nor with a call keyword) must name a Function
// entry of the library or of the library list, or a function or event that
// the source declares or that its types inherit from their ancestors in those
// libraries; and the ancestor of "global type NAME from ANCESTOR", unless it is
// one of PowerBuilder 7's own classes, must be an entry of the same type there
// already (in an import list, one imported before it). Each call and ancestor
// that breaks a rule gives a compile error. It also reads what the object
// queries need: an object's ancestor and the names its source mentions.
#ifndef STANDIN_COMPILER_H
#define STANDIN_COMPILER_H

#include <map>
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
  bool qualified;    // after '.' or '::' (x.f, super::f, w_base::f) or a call
                     // keyword (event, function, static, dynamic, trigger, post)
};

// The identifiers of source in order; identifier characters are PowerScript's
// (letters, digits, _ # $ % -). A declaration line starts, after any blanks,
// with global, public, private, protected, forward, function, subroutine or
// event: the prototypes, the external functions, the events a type block
// declares and the first line of every function and event script.
std::vector<Identifier> Identifiers(const std::string& source);

// The names of the Function entries of libraries.
NameSet FunctionNames(const std::vector<NamedLibrary>& libraries);

// The names like global functions' (f_...) that source declares: its
// functions, events and external functions.
NameSet DeclaredFunctions(const std::string& source);

// The ancestors that source's types are declared from: "from NAME" of its
// global type and of every type within it (controls, tab pages); for
// "from u_tab`tabpage_1", u_tab.
std::vector<std::string> TypeAncestors(const std::string& source);

// What one object declares and inherits from, as Inheritance keeps it.
struct Declared {
  NameSet functions;                   // DeclaredFunctions
  std::vector<std::string> ancestors;  // TypeAncestors
};

// What objects inherit, across the libraries of an operation: the source of
// each window, menu and user object by name, the first one added of a name
// winning (the imported ones, the library an operation names, then the
// library list in order), and what each declares, worked out once. The
// sources are the libraries' own: they must outlive it unchanged.
struct Inheritance {
  std::map<std::string, const std::string*, NoCase> sources;
  std::map<std::string, Declared, NoCase> declared;
};

// Adds an object, or the objects of a library, unless one of the name is there.
void AddObject(const Entry& entry, Inheritance* inheritance);
void AddObjects(const Library& library, Inheritance* inheritance);

// The names like global functions' that source's types inherit: those their
// ancestors declare, however far up, as far as the ancestors are there.
NameSet InheritedFunctions(const std::string& source, Inheritance* inheritance);

// The calls of global functions in source that name none of functions (the
// Function entries), none that the source declares and none of inherited.
std::vector<Identifier> UndefinedCalls(const std::string& source, const NameSet& functions, const NameSet& inherited);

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

// Whether name is one of PowerBuilder 7's own classes, which need no entry:
// one of common/pb_classes.h confirmed for 7.0, or uncertain for it (taken as
// there, so that an application that uses one compiles); a later version's
// class is not one.
bool IsSystemClass(const std::string& name);

// The source's ancestor when it is neither one of PowerBuilder's own classes
// nor one of known; an empty text otherwise. line and column receive where
// the ancestor is named.
std::string UnknownAncestor(const std::string& source, const NameSet& known, int* line, int* column);

#endif
