// printf into a std::string, in plain C++: the library reader's messages and
// the tools', on Windows and natively alike.
#ifndef COMMON_FORMAT_H
#define COMMON_FORMAT_H

#include <stdarg.h>
#include <stdio.h>

#include <string>

// The text printf would print for format and the arguments, at any length.
inline std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  int length = vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // A C library that answers -1 for a text too long leaves it cut short.
  if (length < 0 || static_cast<size_t>(length) < sizeof(text)) return text;
  std::string whole(static_cast<size_t>(length), '\0');
  va_start(args, format);
  vsnprintf(&whole[0], whole.size() + 1, format, args);
  va_end(args);
  return whole;
}

#endif
