// The library file: header, directory tree, entry records and data chains.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <utility>

#include "common/format.h"
#include "internal.h"
#include "pbl.h"

namespace {

// Opens a PowerBuilder library from memory or from a file, checks its structure and hands out its
// entries' data. Both ways of opening end in Adopt, which reads the header to choose a Layout,
// walks the directory tree, sorts the entries, follows their data chains and types the unnamed
// ones, in that order. One Owners table is shared by the tree walk and the chain checks, so a
// block claimed twice is noticed. Damage found after the header and the root node does not stop
// the opening: it is kept as text in the library or the entry, and reads refuse an entry that has
// a problem. The last functions pair entries into objects and build or split exported source text.
const uint32_t kBlock = 512;
const uint32_t kNodeSize = 3072;   // six blocks
const uint32_t kNodeRecords = 32;  // where a node's entry records start
const uint32_t kDataHead = 10;     // a data block's signature, next pointer and used count
// 512 - 10 = 502 bytes of data to a block. The message in WalkChain about an overfull block spells
// out 502, so it has to change along with this.
const uint32_t kPayload = kBlock - kDataHead;
const uint32_t kCommentField = 256;  // ANSI library comment bytes; Unicode: code units

// Where the two layouts differ. Every other structure is the same.
struct Layout {
  uint32_t unit;     // bytes per character: 1 ANSI, 2 UTF-16LE
  uint32_t header;   // header bytes; the first bitmap follows
  uint32_t root;     // the root node
  uint32_t minimum;  // header, first bitmap and root node
  uint32_t version;  // header version digits
  uint32_t time;     // header time stamp
  uint32_t comment;  // library comment field
  uint32_t scc;      // SCC pointer, then its byte count
  uint32_t record;   // fixed part of an entry record; the name follows
  // Offsets inside an entry record. The signature takes 4 bytes and the version four characters,
  // so recordData is 4 + 4 x unit: 8 for ANSI, 12 for Unicode.
  uint32_t recordData, recordSize, recordTime, recordComment, recordName;
};

// The values are positional and must follow the order of Layout's fields. They also depend on each
// other: root is the header plus one 512-byte bitmap, 512 + 512 = 1024, and minimum is root plus a
// node, 1024 + 3072 = 4096.
const Layout kAnsi = {1, 512, 1024, 4096, 18, 22, 28, 284, 24, 8, 12, 16, 20, 22};
// The comment field is 256 units of 2 bytes, so scc lies at 46 + 512 = 558; in the ANSI row it is
// 28 + 256 = 284.
const Layout kUnicode = {2, 1024, 1536, 4608, 32, 40, 46, 558, 28, 12, 16, 20, 24, 26};

// Built byte by byte, low byte first, so p needs no alignment and the host's byte order does not
// matter. The caller must have checked that the bytes are inside the file.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  // Each byte is widened before its shift: an int shifted left by 24 could run into its sign bit.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Four version digits of unit-byte characters at p into version; false if any is not a digit.
bool ReadVersion(const uint8_t* p, uint32_t unit, char* version) {
  for (uint32_t i = 0; i < 4; ++i) {
    uint8_t c = p[i * unit];
    if (c < '0' || c > '9' || (unit == 2 && p[i * unit + 1] != 0)) return false;
    version[i] = static_cast<char>(c);
  }
  version[4] = '\0';
  return true;
}

// signature must have at least four characters, and four bytes must be readable at p; nothing here
// checks the file's end.
bool Starts(const uint8_t* p, const char* signature) { return memcmp(p, signature, 4) == 0; }

// A text field of count characters at p: an ANSI library's bytes as stored;
// a Unicode library's units, and their UTF-8 form in text.
void ReadText(const uint8_t* p, size_t count, const Layout& layout, std::string* text, std::u16string* units) {
  // units stays untouched for an ANSI library, so an entry's unit strings are empty there and its
  // text is in no known code page yet.
  if (layout.unit == 1) {
    text->assign(reinterpret_cast<const char*>(p), count);
    return;
  }
  *units = PblUnitsAt(p, count);
  *text = PblUtf16ToUtf8(*units);
}

// Owner of each whole block of the file: 0 free, n > 0 entry n - 1's chain,
// n < 0 node -n - 1 (an index into PblLibrary::nodes).
typedef std::vector<int32_t> Owners;

// Where the file ends, as messages give it: "(0x1400, 5120 bytes)".
std::string FileEnd(const PblLibrary& library) {
  // The casts match %lX and %lu, since size_t need not be as wide as unsigned long.
  return Format("(0x%lX, %lu bytes)", static_cast<unsigned long>(library.size),
                static_cast<unsigned long>(library.size));
}

// Whether a block pointer is usable: why not otherwise.
bool BlockAt(const PblLibrary& library, const Layout& layout, uint32_t at, uint32_t length, std::string* why) {
  // The tests build on each other: the subtraction in the last one cannot wrap because at is
  // already known to be below the size. Comparing the remainder with length also avoids at +
  // length, which could overflow 32 bits.
  if (at % kBlock != 0) {
    *why = "is not at a multiple of 512";
  } else if (at < layout.root) {
    *why = Format("lies before the root node at 0x%X", layout.root);
  } else if (at >= library.size) {
    *why = "lies past the end of the file " + FileEnd(library);
  } else if (library.size - at < length) {
    *why = "runs past the end of the file " + FileEnd(library);
  } else {
    // why is left as it was on success. WalkTree counts on that, as it takes an empty why to mean
    // that the node is usable so far.
    return true;
  }
  return false;
}

// Follows entry's data chain, checking every block before it is read, and
// appends its first limit bytes to out. With owners, claims each block for
// the entry and refuses one that another entry or a node holds.
bool WalkChain(const PblLibrary& library, const Layout& layout, const PblEntry& entry, int32_t index, Owners* owners,
               const std::vector<PblEntry>* entries, size_t limit, std::string* out, std::string* problem,
               int32_t* conflict) {
  uint32_t need = entry.size;
  // An entry of no bytes has no chain, so its data pointer is not looked at and no block is
  // claimed.
  if (need == 0) return true;
  // Only whole blocks count, each with 502 bytes of payload: a file of 5120 bytes has 10 blocks
  // and a capacity of 5020. An absurd size is refused here before a block is followed. The product
  // is taken in 64 bits.
  uint64_t capacity = static_cast<uint64_t>(library.size / kBlock) * kPayload;
  if (need > capacity) {
    *problem = Format(
        "it claims %u bytes of data, more than a file of %lu bytes holds: the file is truncated or "
        "damaged",
        need, static_cast<unsigned long>(library.size));
    return false;
  }
  // For 1000 bytes this is 1000 / 502 + 2 = 3, one more than the two blocks (502 + 498) that a
  // fully packed chain takes.
  uint32_t most = need / kPayload + 2;  // blocks a chain of this size can have
  uint32_t total = 0;
  uint32_t at = entry.data;
  // Zero can serve as the mark because BlockAt refuses offsets before the root node, so no
  // accepted block lies at 0.
  uint32_t from = 0;  // the block whose next pointer led here; 0 for the record's pointer
  for (uint32_t count = 0;; ++count) {
    std::string why;
    if (!BlockAt(library, layout, at, kBlock, &why)) {
      // An aligned pointer at or after the root can only have failed for lying past the end or in
      // a last block cut short, so these messages need no why. The other branch covers misaligned
      // pointers and those before the root.
      if (at % kBlock == 0 && at >= layout.root)  // past the end: the numbers say how far
        *problem = from ? Format(
                              "its %u bytes of data from 0x%X run past the end of the file %s: after %u bytes "
                              "the block at 0x%X points to 0x%X",
                              need, entry.data, FileEnd(library).c_str(), total, from, at)
                        : Format("its %u bytes of data start at 0x%X, %s %s", need, at,
                                 at >= library.size ? "past the end of the file"
                                                    : "in a block cut short by the end "
                                                      "of the file",
                                 FileEnd(library).c_str());
      else
        *problem = from ? Format("the data block at 0x%X points to 0x%X, which %s", from, at, why.c_str())
                        : Format("its first data block 0x%X %s", at, why.c_str());
      return false;
    }
    // BlockAt has shown that 512 bytes are there, so the signature, the two head fields and a
    // payload of up to 502 bytes can be read without further checks.
    const uint8_t* block = library.bytes + at;
    if (!Starts(block, "DAT*")) {
      *problem = Format("the block at 0x%X in its chain does not start with DAT*", at);
      return false;
    }
    // Claims are made only while the library is being opened. Later reads pass nullptr and leave
    // the table out.
    if (owners) {
      int32_t& owner = (*owners)[at / kBlock];
      // Tested before the general case below; otherwise a chain that loops would be reported as
      // sharing a block with its own entry.
      if (owner == index + 1) {
        *problem = Format("its chain reaches the block at 0x%X twice", at);
        return false;
      }
      // The owner is an entry whose chain was walked earlier. Its index goes back through conflict
      // so that ReadChains can mark that entry as well, since neither can be trusted to own the
      // block.
      if (owner > 0) {
        *problem = Format("its chain shares the block at 0x%X with %s", at, (*entries)[owner - 1].name.c_str());
        *conflict = owner - 1;
        return false;
      }
      if (owner < 0) {
        *problem = Format("its chain runs into the directory node at 0x%X", library.nodes[-owner - 1]);
        return false;
      }
      // The claim stays even if the walk fails further on, so a later chain that runs into this
      // block is still reported as sharing it.
      owner = index + 1;
    }
    // A block holds its signature at 0, the next pointer at 4, the used count at 8 and its data
    // from 10.
    uint32_t used = U16(block + 8);
    uint32_t next = U32(block + 4);
    if (used > kPayload) {
      *problem = Format("the data block at 0x%X claims %u bytes, more than the 502 a block holds", at, used);
      return false;
    }
    // total is below need whenever a block is reached, so the subtraction cannot wrap. Taking used
    // away from both sides instead of adding to total keeps the test free of overflow.
    if (used > need - total) {
      *problem = Format("its chain holds more than its %u bytes at the block 0x%X", need, at);
      return false;
    }
    // The size test comes first because limit - out->size() would wrap once out is full. With a
    // limit smaller than the entry, the walk goes on checking blocks after it has stopped copying,
    // which is how ReadChains gets just the comment out of a full check.
    if (out->size() < limit)
      out->append(reinterpret_cast<const char*>(block + kDataHead), std::min<size_t>(used, limit - out->size()));
    total += used;
    // The record's size decides where a chain ends, and the last block must agree by having no
    // next pointer. Both have to hold for success.
    if (total == need) {
      if (next != 0) {
        *problem = Format("its chain goes on past its %u bytes: the block at 0x%X points to 0x%X", need, at, next);
        return false;
      }
      return true;
    }
    if (next == 0) {
      *problem = Format("its chain ends at the block 0x%X after %u of its %u bytes: the file is truncated or damaged",
                        at, total, need);
      return false;
    }
    // Past this point each block has added at least one byte to total, so the loop moves towards
    // need even when owners is absent and no loop in the chain can be seen.
    if (used == 0) {
      *problem = Format("the data block at 0x%X is empty but not the last of its chain", at);
      return false;
    }
    // With most at 3, a third block that still leaves bytes missing ends the walk here instead of
    // leading to a fourth.
    if (count + 1 >= most) {
      *problem = Format("its chain has more blocks than %u bytes need", need);
      return false;
    }
    from = at;
    at = next;
  }
}

// Splits a name at its last dot and types it by its extension.
void Classify(PblEntry* entry) {
  // "d_main.srd" gives the object "d_main" and the extension "srd"; "a.b.srd" gives "a.b". A name
  // with no dot, or with its only dot in front, is kept whole as the object, with no type.
  size_t dot = entry->name.rfind('.');
  entry->type = PBL_TYPE_NONE;
  entry->form = PBL_OTHER;
  if (dot == std::string::npos || dot == 0) {
    entry->object = entry->name;
    return;
  }
  entry->object = entry->name.substr(0, dot);
  PblClassifyExtension(entry->name.substr(dot + 1), &entry->type, &entry->form);
}

// The record at at of the node at node. False, with
// why, for a record that cannot be used to find the next one: its signature
// or its name's length is not one. A record whose version digits or name's
// NUL are wrong is read, with its problem.
bool ReadRecord(const PblLibrary& library, const Layout& layout, uint32_t node, uint32_t at, PblEntry* entry,
                std::string* why) {
  const uint8_t* p = library.bytes + at;
  // at never passes the node's end, because the name check below keeps each record inside it.
  // After a record that fills the node exactly, room is 0 and the next one is refused.
  uint32_t room = node + kNodeSize - at;
  if (room < layout.record) {
    *why = "runs past the end of its node";
    return false;
  }
  if (!Starts(p, "ENT*")) {
    *why = "does not start with ENT*";
    return false;
  }
  uint32_t n = U16(p + layout.recordName);
  // The length counts bytes and includes the closing NUL, so it is at least one character. In a
  // Unicode library an odd length cannot be a count of characters.
  if (n < layout.unit || n % layout.unit != 0) {
    *why = Format("has the name length %u", n);
    return false;
  }
  // room is at least layout.record here, so the subtraction holds. The check also covers the
  // caller, which steps to the next record by the same length.
  if (n > room - layout.record) {
    *why = Format("has a name of %u bytes, which runs past the end of its node", n);
    return false;
  }
  // A problem set here is the one that is reported: the name checks below and ReadChains write
  // theirs only while problem is empty.
  if (!ReadVersion(p + 4, layout.unit, entry->version)) {
    memcpy(entry->version, "????", 5);
    entry->problem = "its record has no version digits";
  }
  const uint8_t* name = p + layout.record;
  // Characters before the closing NUL: a Unicode name length of 22 bytes gives 22 / 2 - 1 = 10.
  // The loop runs one further, to look at the place where the NUL belongs.
  uint32_t characters = n / layout.unit - 1;
  for (uint32_t i = 0; i <= characters; ++i) {
    bool nul = name[i * layout.unit] == 0 && (layout.unit == 1 || name[i * layout.unit + 1] == 0);
    // A NUL before the end cuts the name there, so what follows it is not part of the entry's
    // name.
    if (nul && i < characters) {
      if (entry->problem.empty()) entry->problem = Format("its name holds a NUL at character %u", i + 1);
      characters = i;
      break;
    }
    // The last character is not a NUL, so it is taken as part of the name and no byte of the field
    // is lost.
    if (!nul && i == characters) {
      if (entry->problem.empty()) entry->problem = "its name is not ended by a NUL";
      characters = i + 1;
      break;
    }
  }
  entry->record = at;
  entry->data = U32(p + layout.recordData);
  entry->size = U32(p + layout.recordSize);
  entry->timeStamp = U32(p + layout.recordTime);
  entry->commentLength = U16(p + layout.recordComment);
  ReadText(name, characters, layout, &entry->name, &entry->nameUnits);
  Classify(entry);
  return true;
}

// Walks the directory tree from the root, depth first, and reads every
// node's entry records. Only a root node that cannot be read fails; a child
// node, or records of a node, that cannot be read are named in problems.
bool WalkTree(PblLibrary* library, const Layout& layout, Owners* owners, std::string* error) {
  struct Pending {
    uint32_t at;
    uint32_t parent;
    const char* side;  // "left", "right"; nullptr for the root
  };
  // The root is judged against a parent of 0, and its null side is what later makes a failure
  // fatal.
  std::vector<Pending> stack(1, Pending{layout.root, 0, nullptr});
  // Accepted nodes do not overlap, so a file has room for no more than its size divided by 3072.
  size_t most = library->size / kNodeSize;
  while (!stack.empty()) {
    Pending node = stack.back();
    stack.pop_back();
    std::string where =
        node.side ? Format("the directory node at 0x%X (%s child of the node at 0x%X)", node.at, node.side, node.parent)
                  : Format("the root node at 0x%X", node.at);
    std::string why;
    if (!BlockAt(*library, layout, node.at, kNodeSize, &why)) {
      why = " " + why;
    } else if (!Starts(library->bytes + node.at, "NOD*")) {
      why = " does not start with NOD*";
    } else if (library->nodes.size() >= most) {
      why = Format(" is one node more than a file of %lu bytes holds", static_cast<unsigned long>(library->size));
    } else {
      // A node may start at any block, so two nodes can overlap without having the same offset.
      // Each of its six blocks is looked up, and the loop stops at the first that is taken.
      for (uint32_t b = node.at / kBlock; b < (node.at + kNodeSize) / kBlock && why.empty(); ++b) {
        int32_t owner = (*owners)[b];
        if (owner < 0) {
          uint32_t other = library->nodes[-owner - 1];
          why = other == node.at ? " is reached twice: the tree has a cycle"
                                 : Format(" overlaps the node at 0x%X", other);
        }
      }
    }
    if (!why.empty()) {
      // Without the root there is no directory at all, so the opening fails. Under a child only
      // that branch is lost, and the other pending nodes are still read.
      if (!node.side) {
        *error = where + why;
        return false;
      }
      library->problems.push_back(where + why + ": the entries under it cannot be read");
      continue;
    }
    const uint8_t* p = library->bytes + node.at;
    // Pushed before the mark is computed: the first node makes the size 1 and the mark -1, which
    // -owner - 1 turns back into index 0.
    library->nodes.push_back(node.at);
    int32_t mark = -static_cast<int32_t>(library->nodes.size());
    for (uint32_t b = node.at / kBlock; b < (node.at + kNodeSize) / kBlock; ++b) (*owners)[b] = mark;

    // Only a warning, because the walk goes by the child pointers and never climbs by the parent
    // field.
    if (U32(p + 8) != node.parent) library->warnings.push_back(where + Format(" names 0x%X as its parent", U32(p + 8)));
    uint32_t count = U16(p + 20);
    uint32_t at = node.at + kNodeRecords;
    bool whole = true;
    for (uint32_t i = 0; i < count; ++i) {
      PblEntry entry = PblEntry();
      // Records have no table of offsets; each is found from the length of the one before. One
      // unreadable record therefore ends the node. With 5 records and a bad second one, the
      // message counts 3 after it.
      if (!ReadRecord(*library, layout, node.at, at, &entry, &why)) {
        std::string record = Format("entry record %u of the node at 0x%X (at 0x%X) ", i + 1, node.at, at);
        library->problems.push_back(
            record + why +
            (i + 1 == count   ? std::string(": it cannot be read")
             : i + 2 == count ? std::string(": it and the node's record after it cannot be read")
                              : Format(": it and the node's %u records after it cannot be read", count - i - 1)));
        whole = false;
        break;
      }
      // The fixed part plus the name's stored length, not the length of the name as cut at a NUL:
      // the next record starts after the whole field.
      at += layout.record + U16(library->bytes + at + layout.recordName);
      library->entries.push_back(entry);
    }
    uint32_t free = U16(p + 16);
    // Compared only when the records were read to the end, since at otherwise stops short. A node
    // without records should give 3072 - 32 = 3040 free bytes.
    if (whole && free != node.at + kNodeSize - at)
      library->warnings.push_back(where +
                                  Format(" gives %u free bytes, its records leave %u", free, node.at + kNodeSize - at));
    uint32_t left = U32(p + 4), right = U32(p + 12);
    // Right goes on first so that left comes off the stack first. Children are queued even after a
    // bad record, so damage in one node does not hide the nodes under it.
    if (right) stack.push_back(Pending{right, node.at, "right"});
    if (left) stack.push_back(Pending{left, node.at, "left"});
  }
  return true;
}

const uint8_t kWide[] = {'P', 0, 'o', 0, 'w', 0, 'e', 0, 'r', 0, 'B', 0, 'u', 0,
                         'i', 0, 'l', 0, 'd', 0, 'e', 0, 'r', 0, 0,   0, 0,   0};

// The layout the signature at p names; nullptr when there is none.
const Layout* SignatureLayout(const uint8_t* p, size_t size) {
  // Both layouts need the 4 + 28 = 32 bytes of the wider signature, so one size test covers either
  // comparison.
  if (size < 4 + sizeof(kWide) || !Starts(p, "HDR*")) return nullptr;
  if (memcmp(p + 4, "PowerBuilder\0\0", 14) == 0) return &kAnsi;
  if (memcmp(p + 4, kWide, sizeof(kWide)) == 0) return &kUnicode;
  return nullptr;
}

bool ReadHeader(PblLibrary* library, const Layout** chosen, std::string* error) {
  const uint8_t* p = library->bytes;
  size_t size = library->size;
  // SignatureLayout repeats this test; it is made here to tell a file without HDR* from one where
  // the product name is missing.
  if (size < 4 + sizeof(kWide) || !Starts(p, "HDR*")) {
    *error = "not a library: the file does not start with HDR*";
    return false;
  }
  const Layout* layout = SignatureLayout(p, size);
  if (!layout) {
    *error = "not a library: HDR* is not followed by PowerBuilder at 0x4";
    return false;
  }
  // From here on the header's fields can be read without further tests, since minimum covers the
  // header, the bitmap and the root node.
  if (size < layout->minimum) {
    *error = Format("the file has %lu bytes, fewer than the %u of a header, a bitmap and the root node",
                    static_cast<unsigned long>(size), layout->minimum);
    return false;
  }
  if (!ReadVersion(p + layout->version, layout->unit, library->version)) {
    *error = Format("not a library: no version digits at 0x%X", layout->version);
    return false;
  }
  library->unicode = layout == &kUnicode;
  library->timeStamp = U32(p + layout->time);
  library->sccOffset = U32(p + layout->scc);
  library->sccSize = U32(p + layout->scc + 4);
  const uint8_t* comment = p + layout->comment;
  uint32_t length = 0;
  // A Unicode character ends the comment only if both of its bytes are 0. Looking at the low byte
  // alone would stop at a character such as U+0100.
  while (length < kCommentField &&
         (comment[length * layout->unit] != 0 || (layout->unit == 2 && comment[length * 2 + 1] != 0)))
    ++length;
  if (length == kCommentField) {
    *error = Format("the library comment at 0x%X is not ended by a NUL", layout->comment);
    return false;
  }
  ReadText(comment, length, *layout, &library->comment, &library->commentUnits);
  std::string ansi, why;
  // A comment that code page 1252 cannot hold does not fail the opening. The converted text is
  // dropped and only the reason is kept.
  if (library->unicode && !PblUnitsToCp1252(library->commentUnits, &ansi, &why))
    library->commentProblem = "the library comment " + why;
  // The spare bytes belong to no whole block: Owners has no element for them, and BlockAt refuses
  // a block that reaches into them.
  if (size % kBlock != 0)
    library->warnings.push_back(Format("the file's size, %lu bytes, is not a multiple of 512: it may be truncated",
                                       static_cast<unsigned long>(size)));
  *chosen = layout;
  return true;
}

// Checks every entry's chain and reads its comment.
void ReadChains(PblLibrary* library, const Layout& layout, Owners* owners) {
  std::vector<PblEntry>& entries = library->entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    PblEntry& entry = entries[i];
    // The entries are sorted by name, so equal names are neighbours. The units are compared too,
    // because different unpaired surrogates become the same replacement character in the UTF-8
    // name.
    if (i + 1 < entries.size() && entries[i + 1].name == entry.name && entries[i + 1].nameUnits == entry.nameUnits) {
      const char* twice = "its name appears twice in the directory";
      if (entry.problem.empty()) entry.problem = twice;
      if (entries[i + 1].problem.empty()) entries[i + 1].problem = twice;
    }
    // The comment is stored at the start of the entry's data, and its length counts characters: 10
    // of them take 20 bytes in a Unicode library. The product is taken in 64 bits.
    uint64_t commentBytes = static_cast<uint64_t>(entry.commentLength) * layout.unit;
    std::string comment, problem;
    int32_t conflict = -1;
    if (commentBytes > entry.size) {
      problem = Format("its comment length %u is more than its size %u", entry.commentLength, entry.size);
    } else if (!WalkChain(*library, layout, entry, static_cast<int32_t>(i), owners, &entries,
                          static_cast<size_t>(commentBytes), &comment, &problem, &conflict)) {
      // The earlier entry passed its own walk or already has a problem; only in the first case is
      // it marked now.
      if (conflict >= 0 && entries[conflict].problem.empty())
        entries[conflict].problem = "its chain shares a block with " + entry.name;
    } else {
      // The walk succeeded and the comment is no longer than the entry, so comment holds exactly
      // commentBytes and the count cannot read past it.
      ReadText(reinterpret_cast<const uint8_t*>(comment.data()), entry.commentLength, layout, &entry.comment,
               &entry.commentUnits);
    }
    // The first problem found is kept. An entry that already had one from its record or its name
    // was still walked, so its blocks are claimed.
    if (entry.problem.empty()) entry.problem = problem;
  }
}

// An entry without a name is a source where its text begins as one does: it
// takes the type its text shows.
void TypeUnnamed(PblLibrary* library) {
  for (PblEntry& entry : library->entries) {
    // Entries with a problem are left out because reads refuse them. That needs ReadChains to have
    // finished first.
    if (!entry.name.empty() || !entry.problem.empty()) continue;
    std::string text, error;
    entry.form = PBL_SOURCE;  // for the read; kept where the text shows a type
    if (!PblSourceText(*library, entry, &text, &error)) text.clear();
    std::string name, ancestor;
    entry.type = PblTypeOfSourceText(text, &name, &ancestor);
    if (entry.type == PBL_TYPE_NONE) entry.form = PBL_OTHER;
  }
}

}  // namespace

void PblClose(PblLibrary* library) {
  // The library owns the buffer. After the reset bytes is null again, so closing twice does no
  // harm, while entries copied out earlier keep their own strings.
  free(library->bytes);
  *library = PblLibrary();
}

namespace {

// Reads the file's content, which the library now owns, and checks it.
bool Adopt(uint8_t* bytes, size_t size, PblLibrary* library, std::string* error) {
  // The library owns the buffer from here on, so a failure below frees it through PblClose and the
  // caller must not free it again.
  library->bytes = bytes;
  library->size = size;
  const Layout* layout = nullptr;
  Owners owners(size / kBlock, 0);
  if (!ReadHeader(library, &layout, error) || !WalkTree(library, *layout, &owners, error)) {
    PblClose(library);
    return false;
  }
  // Must come before ReadChains: its claims are entry positions, which a later sort would make
  // point at other entries. Its search for equal names needs the order as well.
  std::sort(library->entries.begin(), library->entries.end(),
            [](const PblEntry& a, const PblEntry& b) { return a.name < b.name; });
  ReadChains(library, *layout, &owners);
  TypeUnnamed(library);
  return true;
}

const char kTooLarge[] = "the file is larger than the 4 GB a library's offsets reach";

}  // namespace

bool PblHasLibrarySignature(const void* bytes, size_t size) {
  // Checks only the signature, so true does not mean that the library can be opened.
  return bytes && SignatureLayout(static_cast<const uint8_t*>(bytes), size) != nullptr;
}

bool PblOpenBytes(const void* bytes, size_t size, PblLibrary* library, std::string* error) {
  *library = PblLibrary();
  // Offsets in the format and in PblLibrary's users are 32-bit values. Where size_t itself has 32
  // bits the test is never true.
  if (size > 0xFFFFFFFFu) {
    *error = kTooLarge;
    return false;
  }
  // Exactly the file's size, so that a checker of memory sees any read past its end.
  uint8_t* copy = static_cast<uint8_t*>(malloc(size ? size : 1));
  // malloc(0) may return nullptr, which would look like a lack of memory; asking for one byte
  // keeps an empty input apart, and it is then refused by ReadHeader.
  if (!copy) {
    *error = Format("not enough memory to read %lu bytes", static_cast<unsigned long>(size));
    return false;
  }
  memcpy(copy, bytes, size);
  // The caller's bytes are not kept, so they may be freed once this returns.
  return Adopt(copy, size, library, error);
}

bool PblOpenFile(const char* path, PblLibrary* library, std::string* error) {
  *library = PblLibrary();
  FILE* file = fopen(path, "rb");
  if (!file) {
    *error = Format("cannot open the file: %s", strerror(errno));
    return false;
  }
  // A first byte shows a folder or a device before its size is trusted.
  uint8_t first;
  // An empty file also reads nothing, but without a stream error. It goes on with size 0 and is
  // refused later for its missing signature.
  bool empty = fread(&first, 1, 1, file) == 0;
  long size = -1;
  if (empty && ferror(file)) {
    *error = Format("cannot read the file: %s", strerror(errno));
  } else if (fseek(file, 0, SEEK_END) != 0 || (size = ftell(file)) < 0 || fseek(file, 0, SEEK_SET) != 0) {
    *error = "cannot tell the file's size";
    // ftell may have succeeded before the second fseek failed, so size is reset to keep the read
    // below from running.
    size = -1;
  } else if (static_cast<unsigned long>(size) > 0xFFFFFFFFu) {
    *error = kTooLarge;
    size = -1;
  }
  uint8_t* bytes = nullptr;
  size_t read = 0;
  if (size >= 0) {
    bytes = static_cast<uint8_t*>(malloc(size ? static_cast<size_t>(size) : 1));
    if (!bytes) {
      *error = Format("not enough memory to read %ld bytes", size);
    } else {
      read = fread(bytes, 1, static_cast<size_t>(size), file);
      // A file that shrinks between the measuring and the reading ends up here instead of being
      // taken as a shorter library.
      if (read != static_cast<size_t>(size)) {
        *error = "cannot read the whole file";
        free(bytes);
        bytes = nullptr;
      }
    }
  }
  fclose(file);
  // bytes is null after each of the failures above, with error already set; otherwise the buffer
  // passes to Adopt.
  return bytes && Adopt(bytes, read, library, error);
}

std::string PblEntryCalled(const PblEntry& entry) {
  // The name alone may be empty for an entry whose record is sound, so messages then tell it apart
  // by its record's offset.
  return entry.name.empty() && entry.nameUnits.empty() ? Format("the entry without a name at 0x%X", entry.record)
                                                       : entry.name;
}

bool PblReadData(const PblLibrary& library, const PblEntry& entry, std::string* data, std::string* error) {
  data->clear();
  if (!entry.problem.empty()) {
    *error = PblEntryCalled(entry) + ": " + entry.problem;
    return false;
  }
  const Layout& layout = library.unicode ? kUnicode : kAnsi;
  std::string problem;
  int32_t conflict = -1;
  // The blocks are checked again but not claimed: Adopt's walk has settled who owns them, and
  // entries that failed it were refused above. The limit is the full size, so the comment is
  // included in data.
  if (!WalkChain(library, layout, entry, -1, nullptr, nullptr, entry.size, data, &problem, &conflict)) {
    *error = PblEntryCalled(entry) + ": " + problem;
    return false;
  }
  return true;
}

namespace {

// A source entry's data after its comment: bytes (ANSI) or UTF-16LE (Unicode).
bool SourceBytes(const PblLibrary& library, const PblEntry& entry, std::string* bytes, std::string* error) {
  bytes->clear();
  if (entry.form != PBL_SOURCE) {
    *error = PblEntryCalled(entry) + " is not a source entry";
    return false;
  }
  if (!PblReadData(library, entry, bytes, error)) return false;
  // ReadChains has made sure that the comment fits into the entry, and an entry where it does not
  // was refused by PblReadData. An entry that holds only a comment leaves an empty source.
  size_t skip = static_cast<size_t>(entry.commentLength) * (library.unicode ? 2 : 1);
  bytes->erase(0, skip);
  if (library.unicode && bytes->size() % 2 != 0) {
    *error = PblEntryCalled(entry) + Format(": its source has an odd number of bytes (%lu) for UTF-16 text",
                                            static_cast<unsigned long>(bytes->size()));
    bytes->clear();
    return false;
  }
  return true;
}

std::u16string UnitsOf(const std::string& bytes) {
  // An odd last byte would be dropped by the division; SourceBytes has refused such data before it
  // gets here.
  return PblUnitsAt(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() / 2);
}

}  // namespace

bool PblReadSource(const PblLibrary& library, const PblEntry& entry, std::string* source, std::string* error) {
  std::string bytes;
  source->clear();
  if (!SourceBytes(library, entry, &bytes, error)) return false;
  if (!library.unicode) {
    source->swap(bytes);
    return true;
  }
  std::string why;
  // One character outside code page 1252 refuses the whole source. The text with question marks
  // that the conversion leaves is cleared, so it cannot be mistaken for the real source.
  if (!PblUnitsToCp1252(UnitsOf(bytes), source, &why)) {
    source->clear();
    *error = PblEntryCalled(entry) + ": its source " + why;
    return false;
  }
  return true;
}

bool PblReadSourceUnits(const PblLibrary& library, const PblEntry& entry, std::u16string* units, std::string* error) {
  units->clear();
  if (!library.unicode) {
    *error = PblEntryCalled(entry) + ": an ANSI library's source has no UTF-16 units";
    return false;
  }
  std::string bytes;
  if (!SourceBytes(library, entry, &bytes, error)) return false;
  *units = UnitsOf(bytes);
  return true;
}

bool PblReadSourceUtf8(const PblLibrary& library, const PblEntry& entry, int codePage, std::string* text,
                       std::string* error) {
  text->clear();
  std::string bytes;
  if (!SourceBytes(library, entry, &bytes, error)) return false;
  if (library.unicode) {
    std::u16string units = UnitsOf(bytes);
    // One closing NUL is dropped and no more, so NULs inside the text stay. PblReadSource and
    // PblReadSourceUnits leave it in place.
    if (!units.empty() && units.back() == u'\0') units.pop_back();
    *text = PblUtf16ToUtf8(units);
  } else {
    // codePage matters only on this side, as UTF-16 text needs none.
    if (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
    *text = PblTextUtf8(library, bytes, codePage);
  }
  return true;
}

bool PblIsObjectEntry(const PblEntry& entry) {
  // The name test is needed because TypeUnnamed can give an unnamed entry a type and the source
  // form, and without a name it cannot be paired with anything.
  return entry.type != PBL_TYPE_NONE && (entry.form == PBL_SOURCE || entry.form == PBL_COMPILED) && !entry.name.empty();
}

std::vector<PblObject> PblDirectory(const PblLibrary& library) {
  // The key joins the source and compiled entry of one object. The map's order also makes the
  // result sorted by name, then by type value.
  std::map<std::pair<std::string, int32_t>, PblObject> found;
  for (size_t i = 0; i < library.entries.size(); ++i) {
    const PblEntry& entry = library.entries[i];
    if (!PblIsObjectEntry(entry)) continue;
    std::pair<std::string, int32_t> key(entry.object, entry.type);
    std::map<std::pair<std::string, int32_t>, PblObject>::iterator at = found.find(key);
    if (at == found.end()) {
      PblObject object = PblObject();
      object.name = entry.object;
      object.type = entry.type;
      // Indexes into library.entries, with -1 for a form that is absent. They hold only as long as
      // that vector keeps its order.
      object.source = object.compiled = -1;
      at = found.insert(std::make_pair(key, object)).first;
    }
    PblObject& object = at->second;
    int32_t& slot = entry.form == PBL_SOURCE ? object.source : object.compiled;
    if (slot >= 0) continue;  // a second entry of one form is the same name twice, refused already
    slot = static_cast<int32_t>(i);
    if (entry.form == PBL_SOURCE) {
      object.sourceSize = entry.size;
      object.comment = entry.comment;
    } else {
      object.objectSize = entry.size;
    }
    // The later of the two forms' time stamps; the value starts at 0.
    object.timeStamp = std::max(object.timeStamp, entry.timeStamp);
    uint64_t sum = static_cast<uint64_t>(object.sourceSize) + object.objectSize;
    // The sum of two 32-bit sizes may not fit into 32 bits, so it stops at the largest value
    // instead of wrapping to a small one.
    object.size = sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(sum);
    if (object.problem.empty() && !entry.problem.empty()) object.problem = PblEntryCalled(entry) + ": " + entry.problem;
  }
  std::vector<PblObject> objects;
  objects.reserve(found.size());
  for (const auto& item : found) objects.push_back(item.second);
  return objects;
}

int32_t PblFindObject(const std::vector<PblObject>& directory, const std::string& name, int32_t type) {
  // The name must match exactly, upper and lower case included, and without its extension.
  for (size_t i = 0; i < directory.size(); ++i)
    if (directory[i].type == type && directory[i].name == name) return static_cast<int32_t>(i);
  return -1;
}

bool PblExportSource(const PblLibrary& library, const PblObject& object, std::string* source, std::string* error) {
  source->clear();
  if (object.source < 0 || !PblSourceExtension(object.type)) {
    *error = object.name + " has no source entry";
    return false;
  }
  if (!PblReadSource(library, library.entries[object.source], source, error)) return false;
  // Removes one closing NUL, which would otherwise end up as the last byte of the exported file.
  if (!source->empty() && (*source)[source->size() - 1] == '\0') source->erase(source->size() - 1);
  return true;
}

std::string PblPainterFile(const std::string& object, const char* extension, const std::string& comment,
                           const std::string& source) {
  std::string text = kPblExportHeader + object + "." + extension + "\r\n";
  if (!comment.empty()) {
    std::string line;
    for (size_t i = 0; i < comment.size(); ++i) {
      char c = comment[i];
      // The CR of a CR LF pair is skipped and its LF becomes the space, so "a", CR, LF, "b" gives
      // "a b". A lone CR or LF gives one space too. The comment must stay on one line because
      // PblSplitPainterFile ends it at the first CR LF.
      if (c == '\r' && i + 1 < comment.size() && comment[i + 1] == '\n') continue;
      line += c == '\r' || c == '\n' ? ' ' : c;
    }
    text += kPblExportComments + line + "\r\n";
  }
  return text + source;
}

void PblSplitPainterFile(const std::string& file, PblPainterParts* parts) {
  *parts = PblPainterParts();
  size_t at = 0;
  for (int line = 0; line < 2; ++line) {
    const char* prefix = line == 0 ? kPblExportHeader : kPblExportComments;
    size_t length = strlen(prefix);
    // Either line may be missing: at then stays put, and the same place is tried for the next
    // prefix or taken as source. The header is only recognised ahead of the comment.
    if (file.compare(at, length, prefix) != 0) continue;
    size_t end = file.find("\r\n", at);
    // A last line without CR LF runs to the end of the file and leaves an empty source.
    size_t next = end == std::string::npos ? file.size() : end + 2;
    if (end == std::string::npos) end = file.size();
    std::string value = file.substr(at + length, end - at - length);
    if (line == 0) {
      // The last dot separates the extension, so "a.b.srd" gives "a.b" and "srd". Without a dot,
      // substr takes the whole value as the object.
      size_t dot = value.rfind('.');
      parts->hasHeader = true;
      parts->object = value.substr(0, dot);
      parts->extension = dot == std::string::npos ? std::string() : value.substr(dot + 1);
    } else {
      parts->hasComment = true;
      parts->comment = value;
    }
    at = next;
  }
  parts->source = file.substr(at);
}

bool PblExportText(const PblLibrary& library, const PblObject& object, std::string* text, std::string* error) {
  text->clear();
  std::string source;
  // A successful export has shown that the type has a source extension, so PblSourceExtension
  // below does not return null.
  if (!PblExportSource(library, object, &source, error)) return false;
  *text = PblPainterFile(object.name, PblSourceExtension(object.type), object.comment, source);
  return true;
}
