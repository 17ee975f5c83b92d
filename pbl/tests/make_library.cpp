/*
 * Builds library images byte by byte in a string: a zero-filled header and root node first, then
 * data blocks and further nodes appended as the entries need them. MakeLibrary stamps its fields
 * into that space with Put, Put16 and Put32, so the bytes at a position must exist before a field
 * is written there, and fields left alone read as zero. Source and MakeApplicationObject prepare
 * entries for it to take.
 */
#include "make_library.h"

namespace {

void Put(std::string* file, size_t at, const std::string& bytes) { file->replace(at, bytes.size(), bytes); }

}  // namespace

void Put16(std::string* file, size_t at, uint16_t value) {
  (*file)[at] = static_cast<char>(value & 0xFF);
  (*file)[at + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string* file, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*file)[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

uint32_t Get32(const std::string& file, size_t at) {
  uint32_t value = 0;
  // Without the cast a byte from 0x80 up could be a negative char, and its sign bits would
  // overwrite the higher bytes already gathered.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(file[at + i]);
  return value;
}

std::string Wide(const std::string& text) {
  std::string wide;
  for (char c : text) {
    wide += c;
    wide += '\0';
  }
  return wide;
}

std::string Units(const std::vector<uint16_t>& units) {
  std::string wide;
  for (uint16_t unit : units) {
    wide += static_cast<char>(unit & 0xFF);
    wide += static_cast<char>(unit >> 8);
  }
  return wide;
}

MadeEntry Source(const std::string& name, const std::string& comment, const std::string& source, uint32_t timeStamp) {
  return MadeEntry{name, comment + source, static_cast<uint16_t>(comment.size()), timeStamp};
}

std::string MakeLibrary(const std::vector<MadeEntry>& entries, bool unicode, const std::string& comment) {
  size_t header = unicode ? 1024 : 512;
  size_t root = header + 512;
  size_t unit = unicode ? 2 : 1;
  std::string file(root + 3072, '\0');
  Put(&file, 0, "HDR*");
  Put(&file, 4, unicode ? Wide(std::string("PowerBuilder\0\0", 14)) : std::string("PowerBuilder\0\0", 14));
  Put(&file, unicode ? 32 : 18, unicode ? Wide("0600") : "0600");
  Put32(&file, unicode ? 40 : 22, 900000000);
  Put(&file, unicode ? 46 : 28, comment);
  Put(&file, header, "FRE*");
  Put(&file, root, "NOD*");

  size_t node = root, record = root + 32, count = 0;
  for (const MadeEntry& entry : entries) {
    size_t fixed = unicode ? 28 : 24;
    // A seven-byte ANSI name takes 24 + 7 + 1 = 32 bytes, so 95 such records fill the 3,040 bytes
    // after the node's 32-byte head.
    if (record + fixed + entry.name.size() + unit > node + 3072) {
      // This node is full: the next one is its right child, after the data so far.
      size_t next = file.size();
      file += std::string(3072, '\0');
      Put(&file, next, "NOD*");
      Put32(&file, next + 8, static_cast<uint32_t>(node));
      Put32(&file, node + 12, static_cast<uint32_t>(next));
      Put16(&file, node + 16, static_cast<uint16_t>(node + 3072 - record));
      Put16(&file, node + 20, static_cast<uint16_t>(count));
      node = next;
      record = next + 32;
      count = 0;
    }
    // Taken after a new node has been appended, or the entry would point at that node instead of
    // its own first block.
    size_t data = file.size();
    // 1,000 bytes give blocks of 502 and 498. An empty entry gets in once through at == 0 and
    // leaves by the break, with one block of length zero.
    for (size_t at = 0; at < entry.data.size() || at == 0; at += 502) {
      std::string block(512, '\0');
      size_t used = entry.data.size() - at < 502 ? entry.data.size() - at : 502;
      Put(&block, 0, "DAT*");
      // block is not appended yet, so the one after it will start 512 past the present end; the
      // last block's link is 0.
      Put32(&block, 4, at + used < entry.data.size() ? static_cast<uint32_t>(file.size() + 512) : 0);
      Put16(&block, 8, static_cast<uint16_t>(used));
      Put(&block, 10, entry.data.substr(at, used));
      file += block;
      if (entry.data.empty()) break;
    }
    Put(&file, record, "ENT*");
    Put(&file, record + 4, unicode ? Wide("0600") : "0600");
    Put32(&file, record + fixed - 16, entry.data.empty() ? 0 : static_cast<uint32_t>(data));
    Put32(&file, record + fixed - 12, static_cast<uint32_t>(entry.data.size()));
    Put32(&file, record + fixed - 8, entry.timeStamp);
    Put16(&file, record + fixed - 4, entry.commentLength);
    // The length counts the terminating NUL, which is already there from the zero fill.
    Put16(&file, record + fixed - 2, static_cast<uint16_t>(entry.name.size() + unit));
    Put(&file, record + fixed, entry.name);
    record += fixed + entry.name.size() + unit;
    ++count;
  }
  // The loop finishes a node only when it moves past it, so the last one gets its free space and
  // count here.
  Put16(&file, node + 16, static_cast<uint16_t>(node + 3072 - record));
  Put16(&file, node + 20, static_cast<uint16_t>(count));
  return file;
}

MadeEntry MadeApplicationObject(int n, bool changed) {
  std::string name = "u_" + std::to_string(n);
  std::string ancestor = n == 0 ? "nonvisualobject" : "u_" + std::to_string((n - 1) / 3);
  std::string source = "forward\r\nglobal type " + name + " from " + ancestor + "\r\nend type\r\nend forward\r\n";
  for (int k = 0; k < 100; ++k) source += "\tls_text = \"" + name + " line " + std::to_string(k) + "\"\r\n";
  if (changed) source += "\t// changed\r\n";
  return Source(name + ".sru", "", source);
}
