// The stand-in's entries as the dispatch calls them: each argument a 32-bit
// word to be read as the type the entry takes, and the texts written back into
// the caller's areas.
#ifndef STANDIN_ARGS_H
#define STANDIN_ARGS_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "orca/orca.h"  // OrcaCallback

inline const char* Text(uint32_t arg) { return reinterpret_cast<const char*>(static_cast<uintptr_t>(arg)); }
inline const char* OrEmpty(const char* text) { return text ? text : ""; }
inline int32_t Int(uint32_t arg) { return static_cast<int32_t>(arg); }

template <typename T>
T Arg(uint32_t arg) {
  return reinterpret_cast<T>(static_cast<uintptr_t>(arg));
}

// Copies text into an area of size bytes (size > 0), cut to fit and always ended by a NUL.
inline void CopyArea(char* area, size_t size, const std::string& text) {
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  memcpy(area, text.data(), n);
  area[n] = '\0';
}

#endif  // STANDIN_ARGS_H
