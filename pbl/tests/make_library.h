// Small libraries made byte by byte, to show one fault at a time.
#ifndef PBL_MAKE_LIBRARY_H
#define PBL_MAKE_LIBRARY_H

#include <stdint.h>

#include <string>
#include <vector>

struct MadeEntry {
  std::string name;        // as stored, without its NUL: bytes (ANSI) or UTF-16LE (Unicode)
  std::string data;        // the chain's content: the comment, then the source
  uint16_t commentLength;  // bytes (ANSI) or code units (Unicode)
  uint32_t timeStamp;
};

// A library with the entries in the root node, as many as it holds, the rest
// in its right child and so on, each node after the data before it; each
// chain in blocks of its own, in order. comment is stored as given (UTF-16LE
// bytes for Unicode).
std::string MakeLibrary(const std::vector<MadeEntry>& entries, bool unicode = false,
                        const std::string& comment = std::string());

// A source entry: comment then source, ANSI.
MadeEntry Source(const std::string& name, const std::string& comment, const std::string& source,
                 uint32_t timeStamp = 1000000000);

// UTF-16LE of text, each byte taken as a code unit (ASCII and Latin-1).
// Object n of the made 7,000-entry application (ten libraries of 700): the
// user object u_n, inheriting from u_((n - 1) / 3) (the first from
// nonvisualobject), with a hundred lines; changed adds one line more.
MadeEntry MadeApplicationObject(int n, bool changed);

std::string Wide(const std::string& text);
// UTF-16LE of the code units given.
std::string Units(const std::vector<uint16_t>& units);

// Little-endian fields of a made or real file.
void Put16(std::string* file, size_t at, uint16_t value);
void Put32(std::string* file, size_t at, uint32_t value);
uint32_t Get32(const std::string& file, size_t at);

#endif
