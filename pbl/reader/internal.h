// What the reader's files share and a caller does not see.
#ifndef PBL_INTERNAL_H
#define PBL_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "pbl.h"

// count UTF-16LE code units at p.
std::u16string PblUnitsAt(const uint8_t* p, size_t count);

// Code units in code page 1252. Every character without a form there becomes
// '?' in text, and the first one is named in why ("holds U+4E2D at character
// 7, which code page 1252 has no form for").
bool PblUnitsToCp1252(const std::u16string& units, std::string* text, std::string* why);

// Appends the UTF-8 form of the character c to out.
void PblAppendCharacter(uint32_t c, std::string* out);

// A source's text as a text field holds it: an ANSI library's bytes, a
// Unicode library's UTF-8.
bool PblSourceText(const PblLibrary& library, const PblEntry& entry, std::string* text, std::string* why);

// The type a source's text shows: a DataWindow's "release N;" at its start,
// a pipeline's "PIPELINE(", a project's "EXE:" or "GeneratorID:", and
// otherwise its first "global type NAME from ANCESTOR" line (NAME and
// ANCESTOR given back): application, window, menu, function and structure by
// their system classes, a user object from any other ancestor. PBL_TYPE_NONE
// for a text that shows none.
int32_t PblTypeOfSourceText(const std::string& text, std::string* name, std::string* ancestor);

// The type and form an entry name's extension gives (compared without case).
void PblClassifyExtension(const std::string& extension, int32_t* type, PblForm* form);

#endif
