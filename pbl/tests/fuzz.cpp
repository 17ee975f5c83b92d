// pbl_fuzz: the real test libraries with bytes flipped, blocks cut and
// offsets pointed back, forward and outside, read again and again. Every
// answer must be a clean error or a well-formed library whose every entry
// reads or is refused with a reason; the sanitizers stop any read outside
// the file, and a variant that takes seconds is reported as a hang.
//
//   pbl_fuzz [--seed N] [--count N] [FILE...]   (default: the test libraries and two made ones)
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include "make_library.h"
#include "pbl.h"
#include "testdata.h"

namespace {

// xorshift64*: small, fast and the same everywhere for one seed.
struct Random {
  uint64_t state;
  uint64_t Next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 2685821657736338717ull;
  }
  uint32_t Below(uint64_t n) { return n ? static_cast<uint32_t>(Next() % n) : 0; }
};

// A real library and the places of its offsets and lengths.
struct Sample {
  std::string name;
  std::string bytes;
  bool unicode;
  std::vector<uint32_t> pointers;  // fields holding a block offset
  std::vector<uint32_t> sizes;     // u32 sizes
  std::vector<uint32_t> counts;    // u16 lengths and counts
  std::vector<uint32_t> blocks;    // offsets of live blocks: nodes and chains
};

bool Load(const std::string& name, const std::string& bytes, Sample* sample) {
  sample->name = name;
  sample->bytes = bytes;
  PblLibrary library;
  std::string error;
  if (!PblOpenBytes(sample->bytes.data(), sample->bytes.size(), &library, &error)) {
    fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    return false;
  }
  sample->unicode = library.unicode;
  uint32_t fixed = library.unicode ? 28 : 24;
  for (uint32_t node : library.nodes) {
    sample->blocks.push_back(node);
    for (uint32_t field : {4u, 8u, 12u}) sample->pointers.push_back(node + field);
    for (uint32_t field : {16u, 18u, 20u, 22u}) sample->counts.push_back(node + field);
  }
  for (const PblEntry& entry : library.entries) {
    sample->pointers.push_back(entry.record + fixed - 16);
    sample->sizes.push_back(entry.record + fixed - 12);
    sample->counts.push_back(entry.record + fixed - 4);
    sample->counts.push_back(entry.record + fixed - 2);
    // The chain as the intact file stores it: next pointers and used counts.
    uint32_t at = entry.data;
    for (uint32_t total = 0; at && total < entry.size;) {
      sample->blocks.push_back(at);
      sample->pointers.push_back(at + 4);
      sample->counts.push_back(at + 8);
      total += Get32(sample->bytes, at + 8) & 0xFFFF;
      at = Get32(sample->bytes, at + 4);
    }
  }
  PblClose(&library);
  return true;
}

// A pointer value: back, to itself, forward, outside, unaligned or none.
uint32_t PointerValue(Random* random, const Sample& sample, uint32_t field) {
  uint32_t size = static_cast<uint32_t>(sample.bytes.size());
  uint32_t here = field / 512 * 512;
  switch (random->Below(8)) {
    case 0: return sample.blocks[random->Below(sample.blocks.size())];                           // some live block
    case 1: return here;                                                                         // itself
    case 2: return random->Below(here / 512 + 1) * 512;                                          // back
    case 3: return here + 512 * (1 + random->Below(16));                                         // forward
    case 4: return size + 512 * random->Below(4);                                                // just outside
    case 5: return 0xFFFFFFFFu - random->Below(1024);                                            // far outside
    case 6: return sample.blocks[random->Below(sample.blocks.size())] + 1 + random->Below(511);  // unaligned
    default: return 0;                                                                           // none
  }
}

void Mutate(Random* random, const Sample& sample, std::string* file) {
  int steps = 1 + random->Below(3);
  for (int step = 0; step < steps && !file->empty(); ++step) {
    size_t size = file->size();
    switch (random->Below(7)) {
      case 0: {  // flip bytes, mostly where the structures are
        int n = 1 + random->Below(8);
        for (int i = 0; i < n; ++i) {
          size_t at = random->Below(2) ? random->Below(size)
                                       : sample.blocks[random->Below(sample.blocks.size())] + random->Below(64);
          if (at < size) (*file)[at] = static_cast<char>((*file)[at] ^ (1 << random->Below(8)));
        }
        break;
      }
      case 1:  // cut the end, at a block or anywhere
        file->resize(random->Below(2) ? random->Below(size / 512 + 1) * 512 : random->Below(size + 1));
        break;
      case 2: {  // cut out whole blocks from the middle
        size_t from = random->Below(size / 512 + 1) * 512;
        file->erase(from, 512 * (1 + random->Below(6)));
        break;
      }
      case 3:
      case 4: {  // point an offset elsewhere
        uint32_t field = sample.pointers[random->Below(sample.pointers.size())];
        if (field + 4 <= size) Put32(file, field, PointerValue(random, sample, field));
        break;
      }
      case 5: {  // a size of anything
        uint32_t field = sample.sizes[random->Below(sample.sizes.size())];
        const uint32_t kValues[] = {0, 1, 502, 503, 0x7FFFFFFF, 0xFFFFFFFF};
        uint32_t value = random->Below(2) ? kValues[random->Below(6)] : Get32(*file, field) + random->Below(1025) - 512;
        if (field + 4 <= size) Put32(file, field, value);
        break;
      }
      default: {  // a length or count of anything
        uint32_t field = sample.counts[random->Below(sample.counts.size())];
        const uint16_t kValues[] = {0, 1, 2, 3, 502, 503, 3040, 0xFFFF};
        uint16_t value = random->Below(2) ? kValues[random->Below(8)] : static_cast<uint16_t>(random->Below(0x10000));
        if (field + 2 <= size) Put16(file, field, value);
        break;
      }
    }
  }
}

// Opens one variant and reads everything it offers. Returns false, with
// what is wrong, for an answer that is neither a clean error nor well formed.
bool Check(const std::string& file, int* opened, int* refused, std::string* wrong) {
  PblLibrary library;
  std::string error;
  if (!PblOpenBytes(file.data(), file.size(), &library, &error)) {
    if (error.empty()) *wrong = "an open failed without a text";
    return !error.empty();
  }
  ++*opened;
  bool ok = true;
  for (size_t i = 0; i < library.entries.size() && ok; ++i) {
    const PblEntry& entry = library.entries[i];
    std::string data, text;
    if (i > 0 && library.entries[i - 1].name > entry.name) {
      *wrong = "an entry out of order: " + entry.name;
      ok = false;
    } else if (PblReadData(library, entry, &data, &error)) {
      if (!entry.problem.empty() || data.size() != entry.size) {
        *wrong = entry.name + ": read despite its problem, or not its size";
        ok = false;
      }
    } else if (error.empty() || entry.problem.empty() || error.find(entry.problem) == std::string::npos) {
      *wrong = entry.name + ": refused without its problem: " + error;
      ok = false;
    } else {
      ++*refused;
    }
  }
  // The views of up to 24 sources spread over the library: the UTF-8 text,
  // and the export file, whose HEXASCII gives back every unit of a Unicode
  // library's source.
  size_t step = library.entries.size() / 24 + 1;
  for (size_t i = 0; i < library.entries.size() && ok; i += step) {
    const PblEntry& entry = library.entries[i];
    if (entry.form != PBL_SOURCE) continue;
    std::string text, file, why;
    bool read = PblReadSourceUtf8(library, entry, 936, &text, &error);
    bool exported = PblExportFile(library, entry, PBL_HEXASCII, &file, &why);
    std::u16string units, back;
    if (read != entry.problem.empty() || (!read && error.empty())) {
      *wrong = PblEntryCalled(entry) + ": its UTF-8 view read despite its problem, or failed without a text";
      ok = false;
    } else if (!exported && why.empty()) {
      *wrong = PblEntryCalled(entry) + ": an export file failed without a text";
      ok = false;
    } else if (exported && library.unicode && PblReadSourceUnits(library, entry, &units, &error)) {
      if (!units.empty() && units.back() == u'\0') units.pop_back();
      if (!PblFromHexAscii(file.substr(2), &back, &why) || back.size() < units.size() ||
          back.compare(back.size() - units.size(), units.size(), units) != 0) {
        *wrong = PblEntryCalled(entry) + ": its HEXASCII file does not give back its units";
        ok = false;
      }
    }
  }
  for (const PblObject& object : PblDirectory1252(library)) {
    if (!ok) break;
    std::string text;
    if (object.source >= 0 && !PblExportText(library, object, &text, &error) && error.empty()) {
      *wrong = object.name + ": an export failed without a text";
      ok = false;
    }
    if (object.source >= 0 && text.empty() && object.problem.empty() && error.empty()) {
      *wrong = object.name + ": an empty export";
      ok = false;
    }
  }
  PblClose(&library);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t seed = 1;
  long count = 1000;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      seed = strtoull(argv[++i], nullptr, 10);
    } else if (strcmp(argv[i], "--count") == 0 && i + 1 < argc) {
      count = strtol(argv[++i], nullptr, 10);
    } else if (argv[i][0] == '-') {
      fprintf(stderr, "usage: pbl_fuzz [--seed N] [--count N] [FILE...]\n");
      return 2;
    } else {
      files.push_back(argv[i]);
    }
  }
  std::vector<Sample> samples;
  if (files.empty()) {
    // Two made libraries always; the real ones where the test data is.
    std::string text(1500, 's');
    std::string ansi = MakeLibrary({Source("a.srw", "A", text), Source("a.win", "", text), Source("b.srf", "", "x")});
    std::string unicode = MakeLibrary({{Wide("a.sru"), Wide("c" + text), 1, 1}, {Wide("a.udo"), text, 0, 1}}, true);
    samples.resize(2);
    if (!Load("made ANSI", ansi, &samples[0]) || !Load("made Unicode", unicode, &samples[1])) return 1;
    if (HaveTestData()) {
      for (const char* name :
           {"pb7_pfcapp.pbl", "pb7_pbexbm.pbl", "pb7_catalog.pbl", "pb7_pfcwnsrv.pbl", "pb8_pfcapp.pbl",
            "pb9_pbtutor.pbl", "pb10_tutor.pbl", "pb115_reportsdw.pbl", "pb2019_workarounds.pbl"})
        files.push_back(TestData(name));
    } else {
      printf("no test libraries at %s (a clone without ../shared): made libraries only\n", PBL_TESTDATA);
    }
  }
  for (const std::string& file : files) {
    samples.push_back(Sample());
    if (!Load(file, WholeFile(file), &samples.back())) return 1;
  }

  Random random = {seed * 0x9E3779B97F4A7C15ull + 1};
  int opened = 0, refused = 0;
  double slowest = 0;
  for (long i = 0; i < count; ++i) {
    const Sample& sample = samples[random.Below(samples.size())];
    std::string file = sample.bytes;
    Mutate(&random, sample, &file);
    std::string wrong;
    auto start = std::chrono::steady_clock::now();
    bool ok = Check(file, &opened, &refused, &wrong);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > slowest) slowest = seconds;
    if (!ok || seconds > 5) {
      fprintf(stderr, "variant %ld of seed %llu (%s): %s\n", i, static_cast<unsigned long long>(seed),
              sample.name.c_str(), ok ? "took more than 5 seconds" : wrong.c_str());
      return 1;
    }
  }
  printf("seed %llu: %ld variants, %d opened, %d entries refused, slowest %.3f s\n",
         static_cast<unsigned long long>(seed), count, opened, refused, slowest);
  return 0;
}
