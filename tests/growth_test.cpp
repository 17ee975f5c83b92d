// Growth of the collection buffer, on the buffer itself: the block sizes it
// passes through, the text carried across every move, and how few moves a
// long listing makes.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "collect.h"

namespace {

class GrowthTest : public ::testing::Test {
 public:
  BridgeSession session = {};
  CollectBuffer* buffer = nullptr;
  std::string expected;  // what the text must hold

  void SetUp() override {
    session.sessionHandle = reinterpret_cast<OrcaSession>(1);
    buffer = CollectBufferCreate(&session);
    ASSERT_NE(buffer, nullptr);
  }
  void TearDown() override { CollectBufferRelease(&session); }

  // Appends a line of length bytes (reserving its NUL too), numbered so that
  // a shifted or lost piece shows.
  void AppendLine(uint32_t length) {
    std::string line = std::to_string(expected.size());
    line.resize(length, '.');
    ASSERT_TRUE(CollectBufferReserve(buffer, length + 1));
    CollectBufferAppendBytes(buffer, line.data(), line.size());
    expected += line;
  }

  void ExpectTextIntact() {
    ASSERT_EQ(buffer->used, expected.size());
    ASSERT_LT(buffer->used, buffer->capacity);
    EXPECT_EQ(0, memcmp(buffer->text, expected.c_str(), expected.size() + 1));
    uint32_t nonZero = 0;
    for (uint32_t k = buffer->used; k < buffer->capacity; ++k) nonZero += buffer->text[k] != 0;
    EXPECT_EQ(nonZero, 0u) << "bytes after the terminator";
  }
};

TEST_F(GrowthTest, BlocksGrowByHalfAndAtLeastTenThousandBytesOrExactlyWhatALongLineNeeds) {
  // Each row: fill the block until the next 100-byte line fits exactly, append
  // it (no growth), then append one more, which grows the block.
  const uint32_t growths[] = {20000, 30000, 45000, 67500, 101250};  // +10000 twice, then half
  for (uint32_t after : growths) {
    uint32_t free = buffer->capacity - buffer->used;
    if (free > 101) AppendLine(free - 101);
    ASSERT_EQ(buffer->capacity - buffer->used, 101u);
    uint32_t before = buffer->capacity;
    AppendLine(100);
    EXPECT_EQ(buffer->capacity, before) << "an exact fit does not grow";
    AppendLine(100);
    EXPECT_EQ(buffer->capacity, after) << "growing from " << before;
    ExpectTextIntact();
  }
  // A line beyond the step gets a block of exactly the text and its reserve.
  uint32_t used = buffer->used;
  AppendLine(120000);
  EXPECT_EQ(buffer->capacity, used + 120001);
  ExpectTextIntact();
}

TEST_F(GrowthTest, AListingOfTwentyMegabytesMovesItsTextAFewDozenTimes) {
  uint32_t moves = 0;
  uint32_t capacity = buffer->capacity;
  while (expected.size() < 20u * 1000 * 1000) {
    AppendLine(40 + expected.size() % 61);
    if (buffer->capacity != capacity) {
      ++moves;
      capacity = buffer->capacity;
    }
  }
  EXPECT_LE(moves, 25u) << "a fixed step would move it 2000 times";
  ExpectTextIntact();
}

}  // namespace
