// What the reader's files share and a caller does not see.
#ifndef PBL_INTERNAL_H
#define PBL_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "pbl.h"

// Converts count UTF-16LE code units at p to code page 1252. Every character
// without a form there becomes '?' in text, and the first one is named in why
// ("holds U+4E2D at character 7, which code page 1252 has no form for").
bool PblUtf16ToCp1252(const uint8_t* p, size_t count, std::string* text, std::string* why);

// The type and form an entry name's extension gives (compared without case).
void PblClassifyExtension(const std::string& extension, int32_t* type, PblForm* form);

#endif
