/*
 * Checks the ring from a single thread, where sizes and results are exact. One test fills it to
 * the last slot and drains it again. The other counts bytes stored and bytes taken, and computes
 * each expected value from its position in that sequence.
 */
#include "link/serial_ring.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn::link {
namespace {

TEST(SerialRing, HoldsAtMost4095AndDropsWhileFull) {
  SerialRing ring;
  for (std::uint32_t i = 0; i < 4095; ++i) ASSERT_TRUE(ring.push(static_cast<std::uint8_t>(i))) << i;
  EXPECT_EQ(ring.size(), 4095u);
  EXPECT_EQ(ring.room(), 0u);
  EXPECT_FALSE(ring.push(0xEE));  // the 4096th
  const std::uint8_t more[3] = {1, 2, 3};
  EXPECT_EQ(ring.push(more, 3), 0u);
  for (std::uint32_t i = 0; i < 4095; ++i) {
    std::uint8_t b = 0;
    ASSERT_TRUE(ring.take(b));
    ASSERT_EQ(b, static_cast<std::uint8_t>(i)) << i;
  }
  std::uint8_t untouched = 0x5A;
  EXPECT_FALSE(ring.take(untouched));
  EXPECT_EQ(untouched, 0x5A);
}

// Both indices go round the ring several times, through single and bulk
// pushes and takes, with a partial bulk push at the full mark.
TEST(SerialRing, WrapsWithNothingLostOrRepeated) {
  SerialRing ring;
  std::uint32_t next = 0, expected = 0;
  // 4096 is no multiple of 251, so a stale byte left in a slot by the previous lap differs from
  // the new one (by 80 modulo 251) and would be noticed.
  auto value = [](std::uint32_t i) { return static_cast<std::uint8_t>(i % 251); };
  for (int round = 0; round < 12; ++round) {
    std::vector<std::uint8_t> chunk;
    for (int i = 0; i < 3000; ++i) chunk.push_back(value(next + static_cast<std::uint32_t>(i)));
    const std::size_t room = ring.room();
    ASSERT_EQ(room + ring.size(), SerialRing::kCapacity);
    // Round 0 stores all 3000 and leaves 2000 after its takes; round 1 then has room for 2095, so
    // its push is partial.
    const std::size_t stored = ring.push(chunk.data(), chunk.size());
    ASSERT_EQ(stored, std::min(room, chunk.size()));
    next += static_cast<std::uint32_t>(stored);
    if (round % 2 == 0) {
      std::uint8_t b;
      for (int i = 0; i < 1000 && ring.take(b); ++i) ASSERT_EQ(b, value(expected++));
    } else {
      std::uint8_t out[5000];
      const std::size_t n = ring.take(out, sizeof out);
      for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(out[i], value(expected++));
    }
  }
  std::uint8_t b;
  while (ring.take(b)) ASSERT_EQ(b, value(expected++));
  EXPECT_EQ(expected, next);
  EXPECT_GT(next, 3 * SerialRing::kSlots);
}

}  // namespace
}  // namespace vorn::link
