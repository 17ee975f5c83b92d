// The PowerScript declarations shipped in docs/powerscript, checked against
// the DLLs a host loads: every declared name is exported, its arguments add
// up to the export's stdcall byte count (as the .def files decorate it, which
// the linker checks against the real symbols), REF stands exactly where the
// DLL writes through an address, and every flavour declares every function a
// host calls. A declaration that would corrupt the host's stack or memory
// fails here instead.
#include <ctype.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/files.h"
#include "host.h"
#include "scripttext/id_chars.h"

#ifndef PROJECT_SOURCE_DIR
#error "PROJECT_SOURCE_DIR must name the source tree"
#endif

namespace {

// wine maps drive Z: to the root of the Unix file system.
const std::string kSourceDir = std::string("Z:") + PROJECT_SOURCE_DIR;
const std::string kDeclarationDir = kSourceDir + "/docs/powerscript";

// The session record, the entry information record, and the kinds of
// argument as a declaration spells them: "ref" when the DLL receives an
// address, "[]" for an array, which PowerBuilder passes by address only.
const char kSession[] = "ref s_bridgesession";
const char kInformation[] = "ref s_entryinformation";
const char kText[] = "string";
const char kTextOut[] = "ref string";
const char kTexts[] = "ref string[]";
const char kNumber[] = "long";
const char kNumberOut[] = "ref long";
const char kNumbers[] = "ref long[]";

struct HostFunction {
  const char* dll;
  const char* name;
  std::vector<std::string> arguments;
  // A string the DLL has ORCA write into, and the argument stating how many
  // bytes ORCA may write there; -1 for none.
  int buffer = -1;
  int size = -1;
};

// Every function a host calls, with the arguments the DLL expects. The
// collectors tarnwick.dll exports are called by ORCA and are not declared.
const std::vector<HostFunction>& HostFunctions() {
  static const std::vector<HostFunction> functions = {
      {"tarnwick.dll", "ORCA_CheckInEntry", {kSession, kText, kText, kText, kText, kText, kNumber}},
      {"tarnwick.dll", "ORCA_CheckOutEntry", {kSession, kText, kText, kText, kText, kText, kNumber}},
      {"tarnwick.dll", "ORCA_CompileEntryImport", {kSession, kText, kText, kText, kText, kText, kNumber}},
      {"tarnwick.dll",
       "ORCA_CompileEntryImportList",
       {kSession, kTexts, kTexts, kTexts, kTexts, kTexts, kNumbers, kNumber}},
      {"tarnwick.dll", "ORCA_CompileEntryRegenerate", {kSession, kText, kText, kText}},
      {"tarnwick.dll", "ORCA_DynamicLibraryCreate", {kSession, kText, kText, kNumber}},
      {"tarnwick.dll", "ORCA_ExecutableCreate", {kSession, kText, kText, kText, kNumbers, kNumber, kNumber}},
      {"tarnwick.dll", "ORCA_LibraryCommentModify", {kSession, kText, kText}},
      {"tarnwick.dll", "ORCA_LibraryCommentRetrieve", {kSession, kText, kTextOut, kNumber}, 2, 3},
      {"tarnwick.dll", "ORCA_LibraryCreate", {kSession, kText, kText}},
      {"tarnwick.dll", "ORCA_LibraryDelete", {kSession, kText}},
      {"tarnwick.dll", "ORCA_LibraryDirectory", {kSession, kText, kTextOut, kNumber}, 2, 3},
      {"tarnwick.dll", "ORCA_LibraryEntryCopy", {kSession, kText, kText, kText, kText}},
      {"tarnwick.dll", "ORCA_LibraryEntryDelete", {kSession, kText, kText, kText}},
      {"tarnwick.dll", "ORCA_LibraryEntryExport", {kSession, kText, kText, kText, kTextOut, kNumber}, 4, 5},
      {"tarnwick.dll", "ORCA_LibraryEntryInformation", {kSession, kText, kText, kText, kInformation}},
      {"tarnwick.dll", "ORCA_LibraryEntryMove", {kSession, kText, kText, kText, kText}},
      {"tarnwick.dll", "ORCA_ListCheckOutEntries", {kSession, kText}},
      {"tarnwick.dll", "ORCA_ObjectQueryHierarchy", {kSession, kText, kText, kText}},
      {"tarnwick.dll", "ORCA_ObjectQueryReference", {kSession, kText, kText, kText}},
      {"tarnwick.dll", "ORCA_ReturnTheData", {kSession, kTextOut}},
      {"tarnwick.dll", "ORCA_SessionClose", {kSession}},
      {"tarnwick.dll", "ORCA_SessionGetError", {kSession}},
      {"tarnwick.dll", "ORCA_SessionOpen", {kSession}},
      {"tarnwick.dll", "ORCA_SessionSetCurrentAppl", {kSession, kText, kText}},
      {"tarnwick.dll", "ORCA_SessionSetLibraryList", {kSession, kTexts, kNumber}},
      {"fenwold.dll", "of_GetIdentifier", {kText, kNumberOut, kNumberOut}},
      {"fenwold.dll", "of_GetLineAt", {kText, kNumberOut, kNumberOut, kNumberOut}},
      {"fenwold.dll", "of_IsValidIdChar", {kNumber}},
      {"fenwold.dll", "of_LastPos", {kText, kText, kNumberOut}},
      {"fenwold.dll", "of_GetIdentifierW", {kText, kNumberOut, kNumberOut}},
      {"fenwold.dll", "of_GetLineAtW", {kText, kNumberOut, kNumberOut, kNumberOut}},
      {"fenwold.dll", "of_IsValidIdCharW", {kNumber}},
      {"fenwold.dll", "of_LastPosW", {kText, kText, kNumberOut}},
  };
  return functions;
}

// fenwold's W functions read PowerBuilder's own UTF-16 strings: only 10 and
// later holds its strings so, and must declare them without ";ansi" (with it,
// the DLL would read the ANSI bytes as UTF-16). PowerBuilder 7 to 9 does not
// declare them.
bool TakesUtf16(const std::string& name) {
  return name == "of_GetIdentifierW" || name == "of_GetLineAtW" || name == "of_IsValidIdCharW" || name == "of_LastPosW";
}

const HostFunction* FindHostFunction(const std::string& name) {
  for (const HostFunction& function : HostFunctions()) {
    if (name == function.name) return &function;
  }
  return nullptr;
}

// The two flavours: PowerBuilder 7 to 9 with 8-bit strings, and 10 and later,
// whose Unicode strings are converted for the DLLs by the ";ansi" alias.
struct Flavour {
  const char* folder;
  bool unicode;
};
const Flavour kFlavours[] = {{"pb7-9", false}, {"pb10-and-later", true}};

// The files of each flavour that declare the external functions; each holds
// the full set on its own.
const char* const kDeclaringFiles[] = {"n_tarnwick_fenwold.sru", "declarations.txt"};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

bool ReadLines(const std::string& path, std::vector<std::string>* lines) {
  std::string text;
  if (!ReadWholeFile(path, &text)) return false;
  lines->clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(line);
    start = end + 1;
  }
  return true;
}

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// PowerScript tokens: identifiers (of fenwold's identifier characters, which
// hold _ $ # % - besides letters and digits), quoted texts, and single
// punctuation characters.
struct Token {
  enum Kind { WORD, QUOTED, MARK } kind;
  std::string text;
};

bool IsIdentifierChar(char c) { return IsIdentifierUnit(static_cast<unsigned char>(c)); }

bool Tokenize(const std::string& line, std::vector<Token>* tokens, std::string* error) {
  tokens->clear();
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '"') {
      size_t end = line.find('"', i + 1);
      if (end == std::string::npos) {
        *error = "unterminated text";
        return false;
      }
      tokens->push_back({Token::QUOTED, line.substr(i + 1, end - i - 1)});
      i = end + 1;
    } else if (IsIdentifierChar(c)) {
      size_t start = i;
      while (i < line.size() && IsIdentifierChar(line[i])) ++i;
      tokens->push_back({Token::WORD, line.substr(start, i - start)});
    } else if (strchr("(),[]", c)) {
      tokens->push_back({Token::MARK, std::string(1, c)});
      ++i;
    } else {
      *error = std::string("unexpected character '") + c + "'";
      return false;
    }
  }
  return true;
}

struct Argument {
  bool byReference = false;
  std::string type;  // lower case
  std::string name;
  bool array = false;

  std::string Kind() const { return (byReference ? "ref " : "") + type + (array ? "[]" : ""); }
};

struct Declaration {
  std::string where;  // file:line
  std::string returnType;
  std::string name;
  std::vector<Argument> arguments;
  std::string library;
  bool hasAlias = false;
  std::string alias;

  // The name GetProcAddress is given: the alias without its ";ansi", or the
  // declared name.
  std::string ExportName() const {
    if (!hasAlias) return name;
    size_t semicolon = alias.find(';');
    return semicolon == std::string::npos ? alias : alias.substr(0, semicolon);
  }
};

// FUNCTION type name ( [REF] type name[[]] , ... ) LIBRARY "dll" [ALIAS FOR "name"]
bool ParseDeclaration(const std::string& line, Declaration* declaration, std::string* error) {
  std::vector<Token> tokens;
  if (!Tokenize(line, &tokens, error)) return false;
  size_t i = 0;
  auto word = [&](const char* expected) {
    if (i < tokens.size() && tokens[i].kind == Token::WORD && Lower(tokens[i].text) == expected) {
      ++i;
      return true;
    }
    return false;
  };
  auto mark = [&](const char* expected) {
    if (i < tokens.size() && tokens[i].kind == Token::MARK && tokens[i].text == expected) {
      ++i;
      return true;
    }
    return false;
  };
  auto take = [&](Token::Kind kind, std::string* text) {
    if (i < tokens.size() && tokens[i].kind == kind) {
      *text = tokens[i++].text;
      return true;
    }
    return false;
  };

  if (!word("function")) {
    *error = "a declaration starts with FUNCTION (every export returns a 32-bit value)";
    return false;
  }
  if (!take(Token::WORD, &declaration->returnType) || !take(Token::WORD, &declaration->name) || !mark("(")) {
    *error = "expected FUNCTION type name (";
    return false;
  }
  declaration->returnType = Lower(declaration->returnType);
  if (!mark(")")) {
    do {
      Argument argument;
      argument.byReference = word("ref");
      if (!take(Token::WORD, &argument.type) || !take(Token::WORD, &argument.name)) {
        *error = "expected an argument: [REF] type name";
        return false;
      }
      argument.type = Lower(argument.type);
      if (mark("[")) {
        if (!mark("]")) {
          *error = "expected [] after an array argument";
          return false;
        }
        argument.array = true;
      }
      declaration->arguments.push_back(argument);
    } while (mark(","));
    if (!mark(")")) {
      *error = "expected , or ) in the argument list";
      return false;
    }
  }
  if (!word("library") || !take(Token::QUOTED, &declaration->library)) {
    *error = "expected LIBRARY \"name.dll\"";
    return false;
  }
  declaration->library = Lower(declaration->library);
  if (word("alias")) {
    if (!word("for") || !take(Token::QUOTED, &declaration->alias)) {
      *error = "expected ALIAS FOR \"name\"";
      return false;
    }
    declaration->hasAlias = true;
  }
  if (i != tokens.size()) {
    *error = "unexpected text after the declaration";
    return false;
  }
  return true;
}

bool IsComment(const std::string& trimmed) { return trimmed.compare(0, 2, "//") == 0; }

// The declarations of one file: in a .sru every line of the "type prototypes"
// block, in a pasted text every line that is not blank or a comment. A line
// there that does not parse is reported, never skipped.
std::vector<Declaration> ReadDeclarations(const std::string& folder, const std::string& file) {
  std::vector<Declaration> declarations;
  std::vector<std::string> lines;
  std::string path = kDeclarationDir + "/" + folder + "/" + file;
  if (!ReadLines(path, &lines)) {
    ADD_FAILURE() << "cannot read " << path;
    return declarations;
  }
  bool unit = file.size() > 4 && Lower(file.substr(file.size() - 4)) == ".sru";
  bool inPrototypes = !unit;
  bool sawPrototypes = false;
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string line = Trim(lines[n]);
    std::string where = folder + "/" + file + ":" + std::to_string(n + 1);
    if (unit) {
      if (Lower(line) == "type prototypes") {
        inPrototypes = sawPrototypes = true;
        continue;
      }
      if (Lower(line) == "end prototypes") {
        inPrototypes = false;
        continue;
      }
    }
    if (!inPrototypes || line.empty() || IsComment(line)) continue;
    Declaration declaration;
    declaration.where = where;
    std::string error;
    if (!ParseDeclaration(line, &declaration, &error)) {
      ADD_FAILURE() << where << ": " << error << "\n  " << line;
      continue;
    }
    declarations.push_back(declaration);
  }
  if (unit) {
    EXPECT_TRUE(sawPrototypes) << folder << "/" << file << " has no type prototypes block";
  }
  return declarations;
}

// Bytes a declaration pushes: every argument is 32 bits wide. A value of
// another width, or an array passed by value, cannot match the DLL; -1.
int ArgumentBytes(const Declaration& declaration, std::string* error) {
  int bytes = 0;
  for (const Argument& argument : declaration.arguments) {
    if (argument.array && !argument.byReference) {
      *error = argument.name + ": an array reaches a DLL only by address; declare it REF";
      return -1;
    }
    if (!argument.byReference && argument.type != "long" && argument.type != "ulong" && argument.type != "string") {
      *error = argument.name + ": " + argument.type + " by value is not a 32-bit argument";
      return -1;
    }
    bytes += 4;
  }
  return bytes;
}

// Export name -> stdcall byte count, from a .def file's lines
// "name = symbol@N @ordinal" (or "name@N @ordinal").
bool ReadDecorations(const std::string& def, std::map<std::string, int>* decorations) {
  std::vector<std::string> lines;
  if (!ReadLines(kSourceDir + "/" + def, &lines)) return false;
  bool inExports = false;
  for (const std::string& raw : lines) {
    std::string line = Trim(raw.substr(0, raw.find(';')));
    if (line.empty()) continue;
    if (line == "EXPORTS") {
      inExports = true;
      continue;
    }
    if (!inExports) continue;
    size_t space = line.find_first_of(" \t=");
    std::string name = line.substr(0, space);
    std::string symbol = name;
    size_t equals = line.find('=');
    if (equals != std::string::npos) {
      std::string rest = Trim(line.substr(equals + 1));
      symbol = rest.substr(0, rest.find_first_of(" \t"));
    }
    int bytes = -1;
    size_t at = symbol.rfind('@');
    if (at != std::string::npos && at + 1 < symbol.size()) bytes = atoi(symbol.c_str() + at + 1);
    (*decorations)[name] = bytes;
  }
  return true;
}

const char* DefOf(const std::string& dll) {
  return dll == "tarnwick.dll" ? "bridge/tarnwick.def" : "scripttext/fenwold.def";
}

// Every declaration of every declaring file of every flavour.
struct DeclarationSet {
  const Flavour* flavour;
  std::string file;
  std::vector<Declaration> declarations;
};

std::vector<DeclarationSet> AllDeclarations() {
  std::vector<DeclarationSet> sets;
  for (const Flavour& flavour : kFlavours) {
    for (const char* file : kDeclaringFiles) {
      sets.push_back({&flavour, file, ReadDeclarations(flavour.folder, file)});
    }
  }
  return sets;
}

TEST(DeclarationsTest, EveryFlavourDeclaresEveryHostFunctionOnce) {
  for (const DeclarationSet& set : AllDeclarations()) {
    SCOPED_TRACE(std::string(set.flavour->folder) + "/" + set.file);
    std::map<std::string, int> seen;
    for (const Declaration& declaration : set.declarations) {
      ++seen[Lower(declaration.name)];
      EXPECT_NE(FindHostFunction(declaration.ExportName()), nullptr)
          << declaration.where << ": " << declaration.ExportName() << " is not a function a host calls";
    }
    for (const HostFunction& function : HostFunctions()) {
      int count = seen[Lower(function.name)];
      int expected = TakesUtf16(function.name) && !set.flavour->unicode ? 0 : 1;
      EXPECT_EQ(count, expected) << function.name << " is declared " << count << " times";
    }
  }
}

TEST(DeclarationsTest, NamesAreExportedByTheDeclaredLibrary) {
  std::map<std::string, HMODULE> modules;
  for (const char* dll : {"tarnwick.dll", "fenwold.dll"}) {
    modules[dll] = LoadLibraryA(dll);
    EXPECT_NE(modules[dll], nullptr) << dll << " did not load";
  }
  for (const DeclarationSet& set : AllDeclarations()) {
    for (const Declaration& declaration : set.declarations) {
      std::string name = declaration.ExportName();
      const HostFunction* function = FindHostFunction(name);
      if (function) {
        EXPECT_EQ(declaration.library, function->dll) << declaration.where << ": " << name << " lives elsewhere";
      }
      HMODULE module = modules.count(declaration.library) ? modules[declaration.library] : nullptr;
      EXPECT_TRUE(module && GetProcAddress(module, name.c_str()))
          << declaration.where << ": " << declaration.library << " exports no " << name;
    }
  }
  for (auto& entry : modules) {
    if (entry.second) FreeLibrary(entry.second);
  }
}

TEST(DeclarationsTest, ArgumentBytesMatchTheExportDecoration) {
  std::map<std::string, std::map<std::string, int>> decorations;
  for (const char* dll : {"tarnwick.dll", "fenwold.dll"}) {
    EXPECT_TRUE(ReadDecorations(DefOf(dll), &decorations[dll])) << "cannot read " << DefOf(dll);
  }
  for (const DeclarationSet& set : AllDeclarations()) {
    for (const Declaration& declaration : set.declarations) {
      std::string name = declaration.ExportName();
      std::string error;
      int bytes = ArgumentBytes(declaration, &error);
      EXPECT_GE(bytes, 0) << declaration.where << ": " << error;
      const std::map<std::string, int>& table = decorations[declaration.library];
      auto found = table.find(name);
      if (found == table.end()) {
        ADD_FAILURE() << declaration.where << ": " << DefOf(declaration.library) << " exports no " << name;
        continue;
      }
      EXPECT_EQ(bytes, found->second) << declaration.where << ": " << name << " takes " << found->second
                                      << " bytes of arguments, the declaration passes " << bytes;
    }
  }
}

// A missing REF hands the DLL a value where it writes through an address; a
// superfluous one hands it an address where it reads a number or a text.
TEST(DeclarationsTest, ReferenceExactlyWhereTheDllWritesThroughAnAddress) {
  for (const DeclarationSet& set : AllDeclarations()) {
    for (const Declaration& declaration : set.declarations) {
      const HostFunction* function = FindHostFunction(declaration.ExportName());
      if (!function) continue;  // reported above
      EXPECT_EQ(declaration.returnType, "long") << declaration.where << ": every export returns a 32-bit integer";
      std::vector<std::string> kinds;
      for (const Argument& argument : declaration.arguments) kinds.push_back(argument.Kind());
      EXPECT_EQ(kinds, function->arguments) << declaration.where << ": " << function->name;
    }
  }
}

TEST(DeclarationsTest, UnicodeFlavourConvertsEveryStringToAnsiExceptForTheWFunctions) {
  for (const DeclarationSet& set : AllDeclarations()) {
    for (const Declaration& declaration : set.declarations) {
      bool ansi = set.flavour->unicode && !TakesUtf16(declaration.ExportName());
      std::string expected = declaration.name + (ansi ? ";ansi" : "");
      EXPECT_TRUE(declaration.hasAlias) << declaration.where << ": ALIAS FOR \"" << expected << "\" is missing";
      EXPECT_EQ(declaration.alias, expected) << declaration.where;
    }
  }
}

// The structures the host passes by REF: member order and types make the
// records' layouts, every member 32 bits wide.
std::vector<std::string> ReadStructure(const std::string& folder, const std::string& name) {
  std::vector<std::string> members;
  std::vector<std::string> lines;
  std::string path = kDeclarationDir + "/" + folder + "/" + name + ".srs";
  if (!ReadLines(path, &lines)) {
    ADD_FAILURE() << "cannot read " << path;
    return members;
  }
  bool inside = false;
  for (const std::string& raw : lines) {
    std::string line = Lower(Trim(raw));
    if (line == "global type " + name + " from structure") {
      inside = true;
    } else if (line == "end type") {
      inside = false;
    } else if (inside && !line.empty()) {
      std::string error;
      std::vector<Token> tokens;
      EXPECT_TRUE(Tokenize(line, &tokens, &error) && tokens.size() == 2) << path << ": " << raw;
      std::string member;
      for (const Token& token : tokens) member += (member.empty() ? "" : " ") + token.text;
      members.push_back(member);
    }
  }
  return members;
}

TEST(DeclarationsTest, StructuresLayOutTheRecordsFieldForField) {
  const std::vector<std::string> session = {"string errortext", "long sessionhandle", "long errortextsize",
                                            "long lastresult",  "long librarymodule", "long collection"};
  const std::vector<std::string> information = {"long objectsize", "long sourcesize", "string commenttext",
                                                "string datetext", "string timetext"};
  for (const Flavour& flavour : kFlavours) {
    EXPECT_EQ(ReadStructure(flavour.folder, "s_bridgesession"), session) << flavour.folder;
    EXPECT_EQ(ReadStructure(flavour.folder, "s_entryinformation"), information) << flavour.folder;
  }
}

// ---- the objects that call the declarations ---------------------------------

// The stdcall argument bytes of a function as windows.h declares it.
template <typename R, typename... A>
int StdcallBytes(R(__stdcall*)(A...)) {
  return (0 + ... + static_cast<int>((sizeof(A) + 3) / 4 * 4));
}

// The system functions n_tarnwick_selftest declares for itself: FormatMessageA
// reads an argument array as ORCA reads the bridge's arrays, under two names
// for the two kinds of array. It writes within al_size bytes.
struct SystemFunction {
  HostFunction function;  // as declared
  const char* exportName;
  int argumentBytes;
};

const std::vector<SystemFunction>& SystemFunctions() {
  static const std::vector<SystemFunction> functions = {
      {{"kernel32.dll", "FormatMessageTexts", {kNumber, kText, kNumber, kNumber, kTextOut, kNumber, kTexts}, 4, 5},
       "FormatMessageA",
       StdcallBytes(&FormatMessageA)},
      {{"kernel32.dll", "FormatMessageNumbers", {kNumber, kText, kNumber, kNumber, kTextOut, kNumber, kNumbers}, 4, 5},
       "FormatMessageA",
       StdcallBytes(&FormatMessageA)},
  };
  return functions;
}

TEST(DeclarationsTest, TheSelfTestsSystemFunctionsMatchTheirExports) {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  for (const Flavour& flavour : kFlavours) {
    std::vector<Declaration> declarations = ReadDeclarations(flavour.folder, "n_tarnwick_selftest.sru");
    EXPECT_EQ(declarations.size(), SystemFunctions().size()) << flavour.folder;
    for (const Declaration& declaration : declarations) {
      const SystemFunction* system = nullptr;
      for (const SystemFunction& candidate : SystemFunctions()) {
        if (declaration.name == candidate.function.name) system = &candidate;
      }
      if (!system) {
        ADD_FAILURE() << declaration.where << ": " << declaration.name << " is not a function the self-test needs";
        continue;
      }
      EXPECT_EQ(declaration.library, system->function.dll) << declaration.where;
      EXPECT_EQ(declaration.ExportName(), system->exportName) << declaration.where;
      EXPECT_NE(GetProcAddress(kernel, system->exportName), nullptr) << declaration.where;
      EXPECT_EQ(declaration.returnType, "long") << declaration.where;
      std::vector<std::string> kinds;
      for (const Argument& argument : declaration.arguments) kinds.push_back(argument.Kind());
      EXPECT_EQ(kinds, system->function.arguments) << declaration.where;
      std::string error;
      EXPECT_EQ(ArgumentBytes(declaration, &error), system->argumentBytes) << declaration.where << " " << error;
      // FormatMessageA reads 8-bit texts, as tarnwick's operations do.
      EXPECT_EQ(declaration.alias, std::string(system->exportName) + (flavour.unicode ? ";ansi" : ""))
          << declaration.where;
    }
  }
}

// A script's statements as the painter keeps them: one per logical line, a
// line ending in "&" continued on the next, comments taken off.
struct Statement {
  std::string where;  // file:line
  std::string text;
  size_t script;  // which script (function, subroutine, event) holds it
};

// The text before a "//" comment outside quotes; PowerScript quotes with " or
// ' and escapes with ~.
std::string WithoutComment(const std::string& line) {
  char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quote) {
      if (c == '~') {
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
      return line.substr(0, i);
    }
  }
  return line;
}

bool StartsScript(const std::string& lower) {
  for (const char* start : {"public function ", "protected function ", "private function ", "public subroutine ",
                            "protected subroutine ", "private subroutine ", "event ", "on "}) {
    if (lower.compare(0, strlen(start), start) == 0) return true;
  }
  return false;
}

std::vector<Statement> ReadStatements(const std::string& folder, const std::string& file) {
  std::vector<Statement> statements;
  std::vector<std::string> lines;
  std::string path = kDeclarationDir + "/" + folder + "/" + file;
  if (!ReadLines(path, &lines)) {
    ADD_FAILURE() << "cannot read " << path;
    return statements;
  }
  bool inBlock = false;  // forward prototypes, type prototypes: declarations, not code
  size_t script = 0;
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string where = folder + "/" + file + ":" + std::to_string(n + 1);
    std::string text = Trim(WithoutComment(lines[n]));
    while (!text.empty() && text.back() == '&' && n + 1 < lines.size()) {
      text.pop_back();
      text = Trim(text) + " " + Trim(WithoutComment(lines[++n]));
    }
    std::string lower = Lower(text);
    if (lower == "forward prototypes" || lower == "type prototypes") inBlock = true;
    if (lower == "end prototypes") inBlock = false;
    if (inBlock || text.empty()) continue;
    if (StartsScript(lower)) {
      ++script;
      // The header's own statement, after "...);" or "event name;", stays.
      size_t semicolon = text.find(';');
      text = semicolon == std::string::npos ? std::string() : Trim(text.substr(semicolon + 1));
      if (text.empty()) continue;
    }
    statements.push_back({where, text, script});
  }
  return statements;
}

// One call of a declared function in a statement, its arguments as written.
struct Call {
  const HostFunction* function;
  std::vector<std::string> arguments;
  size_t statement;
};

// The arguments of the call whose "(" is at text[open]; false when the
// parentheses do not close.
bool SplitArguments(const std::string& text, size_t open, std::vector<std::string>* arguments) {
  arguments->clear();
  int depth = 0;
  char quote = 0;
  std::string current;
  for (size_t i = open; i < text.size(); ++i) {
    char c = text[i];
    if (quote) {
      if (c == '~' && i + 1 < text.size()) {
        current += c;
        c = text[++i];
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      if (++depth == 1) continue;
    } else if (c == ')') {
      if (--depth == 0) {
        if (!Trim(current).empty() || !arguments->empty()) arguments->push_back(Trim(current));
        return true;
      }
    } else if (c == ',' && depth == 1) {
      arguments->push_back(Trim(current));
      current.clear();
      continue;
    }
    current += c;
  }
  return false;
}

// A REF argument must name a variable PowerBuilder can pass by address: a
// name, a member, or an element.
bool IsVariable(const std::string& argument) {
  if (argument.empty() || !isalpha(static_cast<unsigned char>(argument[0]))) return false;
  for (char c : argument) {
    if (!IsIdentifierChar(c) && c != '.' && c != '[' && c != ']') return false;
  }
  return true;
}

std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\t') out += static_cast<char>(tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// The declared functions an object calls: the host functions through its
// n_tarnwick_fenwold instance (inv_api.), the system functions it declares
// itself by their names.
std::vector<Call> FindCalls(const std::vector<Statement>& statements, bool systemFunctions) {
  std::vector<Call> calls;
  for (size_t index = 0; index < statements.size(); ++index) {
    const Statement& statement = statements[index];
    const std::string& text = statement.text;
    for (size_t i = 0; i < text.size();) {
      if (!IsIdentifierChar(text[i]) || (i > 0 && (IsIdentifierChar(text[i - 1]) || text[i - 1] == '.'))) {
        // Skip quoted texts whole, so that a name inside one is no call.
        if (text[i] == '"' || text[i] == '\'') {
          char quote = text[i++];
          while (i < text.size() && text[i] != quote) i += text[i] == '~' ? 2 : 1;
        }
        ++i;
        continue;
      }
      size_t start = i;
      while (i < text.size() && (IsIdentifierChar(text[i]) || text[i] == '.')) ++i;
      std::string name = text.substr(start, i - start);
      size_t open = text.find_first_not_of(' ', i);
      if (open == std::string::npos || text[open] != '(') continue;
      const HostFunction* function = nullptr;
      const std::string prefix = "inv_api.";
      if (name.compare(0, prefix.size(), prefix) == 0) {
        function = FindHostFunction(name.substr(prefix.size()));
        if (!function) {
          ADD_FAILURE() << statement.where << ": " << name << " is not declared in n_tarnwick_fenwold";
          continue;
        }
      } else if (systemFunctions) {
        for (const SystemFunction& system : SystemFunctions()) {
          if (Lower(name) == Lower(system.function.name)) function = &system.function;
        }
      }
      if (!function) continue;
      Call call = {function, {}, index};
      if (!SplitArguments(text, open, &call.arguments)) {
        ADD_FAILURE() << statement.where << ": unbalanced parentheses";
        continue;
      }
      calls.push_back(call);
    }
  }
  return calls;
}

// What the statements of one script before a call last assigned to a
// variable: the text after "variable =", or empty.
std::string LastAssignment(const std::vector<Statement>& statements, size_t before, const std::string& variable) {
  for (size_t i = before; i-- > 0 && statements[i].script == statements[before].script;) {
    const std::string& text = statements[i].text;
    size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    if (Squeezed(text.substr(0, equals)) == Squeezed(variable)) return Trim(text.substr(equals + 1));
  }
  return std::string();
}

// The expression n of "Space(n)", or empty for anything else.
std::string SpaceCount(const std::string& expression) {
  std::string squeezed = Squeezed(expression);
  if (squeezed.compare(0, 6, "space(") != 0 || squeezed.back() != ')') return std::string();
  return squeezed.substr(6, squeezed.size() - 7);
}

// The objects of each flavour that call the declarations, and whether they
// declare system functions of their own.
const struct {
  const char* file;
  bool systemFunctions;
} kCallingObjects[] = {{"n_bridge_session.sru", false}, {"n_tarnwick_selftest.sru", true}};

// Each call names a declared function with its number of arguments, passes
// a variable wherever the declaration says REF, and where ORCA writes into a
// string within a stated size, the string was made Space(n) in the same
// script and the size passed is that n: one less than its room with
// PowerBuilder's terminator, so a text that fills it still ends.
TEST(DeclarationsTest, EveryCallMatchesItsDeclarationAndStatesTheRoomItsStringHas) {
  for (const Flavour& flavour : kFlavours) {
    for (const auto& object : kCallingObjects) {
      std::vector<Statement> statements = ReadStatements(flavour.folder, object.file);
      std::vector<Call> calls = FindCalls(statements, object.systemFunctions);
      EXPECT_FALSE(calls.empty()) << flavour.folder << "/" << object.file << " calls no declared function";
      for (const Call& call : calls) {
        const Statement& statement = statements[call.statement];
        const HostFunction& function = *call.function;
        std::string where = statement.where + ": " + function.name;
        if (call.arguments.size() != function.arguments.size()) {
          ADD_FAILURE() << where << " takes " << function.arguments.size() << " arguments, the call passes "
                        << call.arguments.size();
          continue;
        }
        for (size_t i = 0; i < call.arguments.size(); ++i) {
          if (function.arguments[i].compare(0, 4, "ref ") == 0) {
            EXPECT_TRUE(IsVariable(call.arguments[i]))
                << where << ": argument " << i + 1 << " (" << call.arguments[i] << ") is passed REF";
          }
        }
        if (function.buffer < 0) continue;
        std::string buffer = call.arguments[function.buffer];
        std::string count = SpaceCount(LastAssignment(statements, call.statement, buffer));
        EXPECT_FALSE(count.empty()) << where << ": " << buffer << " is not made Space(n) before the call";
        EXPECT_EQ(count, Squeezed(call.arguments[function.size]))
            << where << ": " << buffer << " is Space(" << count << "), the size passed "
            << call.arguments[function.size];
      }
    }
  }
}

// ORCA_SessionGetError has ORCA write within errortextsize bytes: wherever an
// object fetches ORCA's text, every errortext it makes is Space(n) with n the
// errortextsize it states.
TEST(DeclarationsTest, TheErrorTextIsMadeAsLongAsTheSizeOrcaIsGiven) {
  for (const Flavour& flavour : kFlavours) {
    for (const auto& object : kCallingObjects) {
      std::vector<Statement> statements = ReadStatements(flavour.folder, object.file);
      bool fetchesOrcasText = false;
      for (const Call& call : FindCalls(statements, object.systemFunctions)) {
        if (std::string(call.function->name) == "ORCA_SessionGetError") fetchesOrcasText = true;
      }
      if (!fetchesOrcasText) continue;
      std::set<std::string> sizes, counts;
      for (const Statement& statement : statements) {
        size_t equals = statement.text.find('=');
        if (equals == std::string::npos) continue;
        std::string target = Squeezed(statement.text.substr(0, equals));
        std::string value = Trim(statement.text.substr(equals + 1));
        if (target.size() >= 14 && target.compare(target.size() - 14, 14, ".errortextsize") == 0) {
          sizes.insert(Squeezed(value));
        } else if (target.size() >= 10 && target.compare(target.size() - 10, 10, ".errortext") == 0 &&
                   !SpaceCount(value).empty()) {
          counts.insert(SpaceCount(value));
        }
      }
      std::string where = std::string(flavour.folder) + "/" + object.file;
      EXPECT_EQ(sizes.size(), 1u) << where << " states more than one errortextsize, or none";
      EXPECT_EQ(counts, sizes) << where << ": errortext is not made Space(errortextsize)";
    }
  }
}

// The session object wraps every operation a host calls.
TEST(DeclarationsTest, TheSessionObjectCallsEveryOperation) {
  for (const Flavour& flavour : kFlavours) {
    std::set<std::string> called;
    for (const Call& call : FindCalls(ReadStatements(flavour.folder, "n_bridge_session.sru"), false)) {
      called.insert(call.function->name);
    }
    for (const HostFunction& function : HostFunctions()) {
      if (std::string(function.dll) != "tarnwick.dll") continue;
      EXPECT_EQ(called.count(function.name), 1u)
          << flavour.folder << "/n_bridge_session.sru never calls " << function.name;
    }
  }
}

// The files as each version's painter writes them: CR LF line ends only, and
// every .sru and .srs ends with its last "end ..." line and one blank line.
// Exports of 10.5 and earlier give a direct nonvisualobject descendant no
// "call super::" in its create and destroy blocks, and later versions import
// such blocks as well: no version needs the other form, so both flavours,
// which 10 and 10.5 share with later versions, keep this one.
TEST(DeclarationsTest, FilesTakeThePainterForms) {
  for (const Flavour& flavour : kFlavours) {
    std::string folder = kDeclarationDir + "/" + flavour.folder;
    std::vector<std::string> files;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "/*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << folder;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    EXPECT_FALSE(files.empty()) << folder;

    for (const std::string& file : files) {
      std::string where = std::string(flavour.folder) + "/" + file;
      std::string text;
      ASSERT_TRUE(ReadWholeFile(folder + "/" + file, &text)) << where;
      for (size_t i = 0; i < text.size(); ++i) {
        bool bare = text[i] == '\n' ? i == 0 || text[i - 1] != '\r'
                                    : text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n');
        if (bare) {
          ADD_FAILURE() << where << ": a line break other than CR LF at byte " << i;
          break;
        }
      }
      std::string extension = Lower(file.substr(file.size() < 4 ? 0 : file.size() - 4));
      if (extension != ".sru" && extension != ".srs") continue;

      std::vector<std::string> lines;  // the last one is what follows the final CR LF
      ASSERT_TRUE(ReadLines(folder + "/" + file, &lines)) << where;
      size_t n = lines.size();
      EXPECT_TRUE(n >= 3 && lines[n - 1].empty() && lines[n - 2].empty() &&
                  Lower(lines[n - 3]).compare(0, 4, "end ") == 0)
          << where << " does not end with its last \"end ...\" line, CR LF and a blank line";

      std::string unit;
      const std::string from = " from nonvisualobject";
      for (const std::string& raw : lines) {
        std::string line = Lower(Trim(raw));
        if (line.compare(0, 12, "global type ") == 0 && line.size() > 12 + from.size() &&
            line.compare(line.size() - from.size(), from.size(), from) == 0) {
          unit = line.substr(12, line.size() - 12 - from.size());
        }
      }
      if (unit.empty()) continue;
      for (const char* block : {".create", ".destroy"}) {
        bool inside = false;
        bool triggers = false;
        for (const std::string& raw : lines) {
          std::string line = Lower(Trim(raw));
          if (line == "on " + unit + block) {
            inside = true;
          } else if (inside && line == "end on") {
            break;
          } else if (inside) {
            EXPECT_NE(line.compare(0, 12, "call super::"), 0) << where << ": " << raw;
            if (line.compare(0, 12, "triggerevent") == 0) triggers = true;
          }
        }
        EXPECT_TRUE(triggers) << where << ": no TriggerEvent in the " << unit << block << " block";
      }
    }
  }
}

// Both flavours ship the same files, so that an object of one flavour never
// lacks its counterpart in the other.
TEST(DeclarationsTest, BothFlavoursHoldTheSameFiles) {
  std::vector<std::set<std::string>> contents;
  for (const Flavour& flavour : kFlavours) {
    std::set<std::string> files;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((kDeclarationDir + "/" + flavour.folder + "/*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << flavour.folder;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.insert(Lower(found.cFileName));
    } while (FindNextFileA(search, &found));
    FindClose(search);
    contents.push_back(files);
  }
  EXPECT_EQ(contents[0], contents[1]);
  EXPECT_EQ(contents[0].count("n_tarnwick_selftest.sru"), 1u);
}

// The value of "constant TYPE NAME = VALUE" in an object, or empty.
std::string ConstantIn(const std::string& folder, const std::string& file, const std::string& name) {
  std::vector<std::string> lines;
  if (!ReadLines(kDeclarationDir + "/" + folder + "/" + file, &lines)) return std::string();
  for (const std::string& raw : lines) {
    std::string line = Trim(WithoutComment(raw));
    std::vector<Token> tokens;
    std::string error;
    size_t equals = line.find('=');
    if (equals == std::string::npos || !Tokenize(line.substr(0, equals), &tokens, &error)) continue;
    if (tokens.size() == 3 && Lower(tokens[0].text) == "constant" && tokens[2].text == name) {
      std::string value = Trim(line.substr(equals + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      return value;
    }
  }
  return std::string();
}

// n_tarnwick_selftest's checks made here as it makes them (with 8-bit
// strings, as PowerBuilder 7 to 9 passes them and ";ansi" converts them), so
// that what it expects of the DLLs is what they do: a line it reports as
// failed in an IDE then points at PowerBuilder, not at a wrong expectation.
TEST(DeclarationsTest, WhatTheSelfTestExpectsIsWhatTheDllsDo) {
  HMODULE bridge = LoadLibraryA("tarnwick.dll");
  HMODULE fenwold = LoadLibraryA("fenwold.dll");
  ASSERT_NE(bridge, nullptr);
  ASSERT_NE(fenwold, nullptr);
  const char kNoSession[] = "A session has not yet been established.";
  for (const Flavour& flavour : kFlavours) {
    SCOPED_TRACE(flavour.folder);
    EXPECT_EQ(ConstantIn(flavour.folder, "n_tarnwick_selftest.sru", "NO_SESSION_TEXT"), kNoSession);
    EXPECT_EQ(ConstantIn(flavour.folder, "n_tarnwick_selftest.sru", "BRIDGE_FAILED"), "8");
    EXPECT_EQ(ConstantIn(flavour.folder, "n_tarnwick_selftest.sru", "FORMAT_FROM_STRING_AND_ARRAY"),
              std::to_string(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY));
  }

  // 1: with no session open the guard writes its message through errortext.
  char text[256];
  memset(text, ' ', 255);
  text[255] = '\0';
  HostSession session = {text, 0, 255, -1, 0, 0};
  CallOrFail<int32_t>(bridge, "ORCA_SessionClose", &session);
  EXPECT_STREQ(text, kNoSession);
  EXPECT_EQ(session.lastResult, 8);

  // 2: 39 characters and their terminator, errortextsize 40: the whole
  // message and its NUL, on the terminator's byte and not beyond it.
  char room[41];
  memset(room, ' ', 39);
  room[39] = '\0';
  room[40] = '#';
  HostSession tight = {room, 0, 40, 0, 0, 0};
  ASSERT_EQ(strlen(kNoSession), 39u);
  CallOrFail<int32_t>(bridge, "ORCA_SessionClose", &tight);
  EXPECT_STREQ(room, kNoSession);
  EXPECT_EQ(room[40], '#');

  // 3 and 4: FormatMessageA reads one element per argument.
  const DWORD flags = FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY;
  char buffer[64];
  DWORD_PTR texts[] = {reinterpret_cast<DWORD_PTR>("ab"), reinterpret_cast<DWORD_PTR>("cd")};
  memset(buffer, ' ', 63);
  buffer[63] = '\0';
  FormatMessageA(flags, "%1|%2", 0, 0, buffer, 63, reinterpret_cast<va_list*>(texts));
  EXPECT_STREQ(buffer, "ab|cd");
  DWORD_PTR numbers[] = {7, static_cast<DWORD_PTR>(-12)};
  memset(buffer, ' ', 63);
  FormatMessageA(flags, "%1!d!|%2!d!", 0, 0, buffer, 63, reinterpret_cast<va_list*>(numbers));
  EXPECT_STREQ(buffer, "7|-12");

  // 5: of_GetLineAt at the c of "ab", CR LF, "cd".
  int32_t pos = 5, start = -1, end = -1;
  CallOrFail<int32_t>(fenwold, "of_GetLineAt", "ab\r\ncd", &pos, &start, &end);
  EXPECT_EQ(start, 5);
  EXPECT_EQ(end, 6);
  EXPECT_EQ(pos, 4);

  // 6: of_GetIdentifierW on Char(20013) + Char(25991) + " ab_1".
  const wchar_t unicode[] = {20013, 25991, L' ', L'a', L'b', L'_', L'1', 0};
  pos = 1;
  end = 0;
  EXPECT_EQ(CallOrFail<int32_t>(fenwold, "of_GetIdentifierW", unicode, &pos, &end), 4);
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(end, 7);
}

// The package's README names every file a user finds in the package, and it
// and the reference give the order the export files import in: each needs
// the ones before it.
TEST(DeclarationsTest, ThePackageReadmeNamesEveryFileAndBothGiveTheImportOrder) {
  std::string readme, reference;
  ASSERT_TRUE(ReadWholeFile(kSourceDir + "/docs/package-readme.md", &readme));
  ASSERT_TRUE(ReadWholeFile(kSourceDir + "/docs/reference.md", &reference));
  for (const char* file :
       {"README.md", "reference.md", "tarnwick.dll", "fenwold.dll", "x64/fenwold.dll", "tarnwick-probe.exe",
        "tarnwick-pbl.exe", "powerscript/pb7-9/", "powerscript/pb10-and-later/"}) {
    EXPECT_NE(readme.find(std::string("| `") + file + "` |"), std::string::npos) << file;
  }
  for (const Flavour& flavour : kFlavours) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((kDeclarationDir + "/" + flavour.folder + "/*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      std::string row = std::string("| `") + found.cFileName + "` |";
      EXPECT_NE(readme.find(row), std::string::npos) << found.cFileName << " is not in the package README";
      EXPECT_NE(reference.find(row), std::string::npos) << found.cFileName << " is not in the reference";
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  const char* const order[] = {"s_bridgesession.srs", "s_entryinformation.srs", "n_tarnwick_fenwold.sru",
                               "n_bridge_session.sru", "n_tarnwick_selftest.sru"};
  for (const std::string* text : {&readme, &reference}) {
    size_t at = text->find("in this order");
    ASSERT_NE(at, std::string::npos) << (text == &readme ? "README" : "reference") << " states no import order";
    size_t end = text->find("\n\n", at);
    for (const char* file : order) {
      size_t next = text->find(file, at);
      EXPECT_LT(next, end) << file << " is not next in the import order";
      at = next;
    }
  }
}

}  // namespace
