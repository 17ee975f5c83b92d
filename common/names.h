// Names compared as ORCA compares them: libraries, entries, types and file
// names alike, without regard to the case of the ASCII letters A to Z; every
// other byte (or UTF-16 unit) compares as it is, unsigned. This is _stricmp
// and _wcsicmp in the C locale, written out so that it reads the same natively
// and in any locale. A null name is the empty name; a std::string is compared
// whole, a NUL in it being a byte like any other.
#ifndef COMMON_NAMES_H
#define COMMON_NAMES_H

#include <string.h>

#include <string>

// Below zero when the n bytes at a sort before the m bytes at b, zero when
// they are the same name, above zero otherwise (the letters taken as lower
// case, as _stricmp takes them; a name sorts before its longer forms).
inline int CompareNames(const char* a, size_t n, const char* b, size_t m) {
  for (size_t i = 0; i < n && i < m; ++i) {
    int x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return x - y;
  }
  return n < m ? -1 : n > m ? 1 : 0;
}

inline int CompareNames(const char* a, const char* b) {
  return CompareNames(a ? a : "", a ? strlen(a) : 0, b ? b : "", b ? strlen(b) : 0);
}
inline int CompareNames(const std::string& a, const std::string& b) {
  return CompareNames(a.data(), a.size(), b.data(), b.size());
}

inline bool SameName(const char* a, const char* b) { return CompareNames(a, b) == 0; }
inline bool SameName(const std::string& a, const char* b) {
  return CompareNames(a.data(), a.size(), b ? b : "", b ? strlen(b) : 0) == 0;
}
inline bool SameName(const char* a, const std::string& b) { return SameName(b, a); }
inline bool SameName(const std::string& a, const std::string& b) { return CompareNames(a, b) == 0; }

// The same over UTF-16 names (file names as Windows gives them).
inline int CompareNamesW(const wchar_t* a, const wchar_t* b) {
  if (!a) a = L"";
  if (!b) b = L"";
  for (;; ++a, ++b) {
    unsigned x = static_cast<unsigned>(*a), y = static_cast<unsigned>(*b);
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y || x == 0) return x < y ? -1 : x > y ? 1 : 0;
  }
}
inline bool SameNameW(const wchar_t* a, const wchar_t* b) { return CompareNamesW(a, b) == 0; }

#endif
