// Writes the code page tables the reader reads ANSI libraries' text with
// (code_pages.inc), from the C library's iconv converters, so that every
// build of the reader, the Windows one included, reads text alike. Run at
// build time on the build machine:  make_code_pages OUTPUT
//
// Each code page gets its 256 single bytes and, for the double-byte ones, a
// row of 192 trail bytes (0x40 to 0xFF) for each lead byte. A byte or pair
// the converter has no character for is U+FFFD, except the undefined single
// bytes 0x80 to 0x9F of the single-byte pages, which stand for the control
// characters of their value, as Windows maps the undefined bytes of 1252.
#include <errno.h>
#include <iconv.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace {

const int kFirstTrail = 0x40;
const int kTrails = 256 - kFirstTrail;
const uint16_t kNone = 0xFFFD;

// 1252 is the reader's own table (text.cpp), which this one would repeat.
const int kCodePages[] = {874, 932, 936, 949, 950, 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258};

// The one UTF-16 unit count bytes make; -1 where they make none or more,
// -2 where they are the start of a longer sequence.
int Convert(iconv_t converter, const unsigned char* bytes, size_t count) {
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char out[16];
  char* to = out;
  size_t room = sizeof(out);
  char* from = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
  size_t left = count;
  if (iconv(converter, &from, &left, &to, &room) == static_cast<size_t>(-1)) return errno == EINVAL ? -2 : -1;
  iconv(converter, nullptr, nullptr, &to, &room);  // what a stateful converter still holds
  if (left != 0 || sizeof(out) - room != 2) return -1;
  return static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8;
}

void Array(FILE* file, const char* type, const std::string& name, const std::vector<int>& values) {
  fprintf(file, "const %s %s[%lu] = {", type, name.c_str(), static_cast<unsigned long>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) fprintf(file, "%s%d,", i % 24 == 0 ? "\n" : "", values[i]);
  fprintf(file, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_code_pages OUTPUT\n");
    return 2;
  }
  std::string partial = std::string(argv[1]) + ".partial";
  FILE* file = fopen(partial.c_str(), "wb");
  if (!file) {
    perror(partial.c_str());
    return 1;
  }
  fprintf(file, "// Written by make_code_pages.cpp from the C library's iconv converters; do not edit.\n");
  std::string rows;
  for (int page : kCodePages) {
    std::string name = "CP" + std::to_string(page);
    iconv_t converter = iconv_open("UTF-16LE", name.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
      fprintf(stderr, "make_code_pages: the C library has no converter for %s\n", name.c_str());
      return 1;
    }
    std::vector<int> single(256), leads(256, 0), pairs;
    for (int b = 0; b < 256; ++b) {
      unsigned char byte = static_cast<unsigned char>(b);
      int unit = Convert(converter, &byte, 1);
      if (unit == -2) {
        leads[b] = static_cast<int>(pairs.size() / kTrails) + 1;
        single[b] = kNone;
        for (int t = kFirstTrail; t < 256; ++t) {
          unsigned char pair[2] = {byte, static_cast<unsigned char>(t)};
          int paired = Convert(converter, pair, 2);
          pairs.push_back(paired >= 0 ? paired : kNone);
        }
      } else {
        single[b] = unit;
      }
    }
    iconv_close(converter);
    for (int b = 0; b < 256; ++b)
      if (single[b] == -1) single[b] = b >= 0x80 && b < 0xA0 && pairs.empty() ? b : kNone;
    std::string id = std::to_string(page);
    Array(file, "uint16_t", "kSingle" + id, single);
    if (pairs.empty()) {
      rows += "    {" + id + ", kSingle" + id + ", nullptr, nullptr},\n";
    } else {
      Array(file, "uint8_t", "kLeads" + id, leads);
      Array(file, "uint16_t", "kPairs" + id, pairs);
      rows += "    {" + id + ", kSingle" + id + ", kLeads" + id + ", kPairs" + id + "},\n";
    }
  }
  fprintf(file, "const CodePageTable kCodePageTables[] = {\n%s};\n", rows.c_str());
  bool written = fclose(file) == 0;
  if (!written || rename(partial.c_str(), argv[1]) != 0) {
    perror(argv[1]);
    return 1;
  }
  return 0;
}
