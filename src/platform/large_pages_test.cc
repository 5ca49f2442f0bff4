#include "platform/large_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace vorn::platform {
namespace {

// Blocks are aligned, follow one another without overlapping, hold what is
// written to them, and come from one reservation until it is used up;
// after release the region starts afresh.
TEST(LargePageRegion, HandsOutAlignedBlocksUntilTheReservationIsUsedUp) {
  LargePageRegion region;
  auto* first = static_cast<unsigned char*>(region.allocate(100, 8));
  ASSERT_NE(first, nullptr);
  auto* second = static_cast<unsigned char*>(region.allocate(3 << 20, 4096));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % 4096, 0u);
  EXPECT_GE(second, first + 100);
  std::memset(first, 0xA5, 100);
  std::memset(second, 0x5A, 3 << 20);
  EXPECT_EQ(first[99], 0xA5);
  EXPECT_EQ(second[0], 0x5A);
  EXPECT_EQ(second[(3 << 20) - 1], 0x5A);
  EXPECT_EQ(region.allocate(LargePageRegion::kReserve, 8), nullptr);  // what is left is less
  auto* third = static_cast<unsigned char*>(region.allocate(64, 64));
  ASSERT_NE(third, nullptr);  // a refusal takes nothing
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(third) % 64, 0u);
  EXPECT_GE(third, second + (3 << 20));
  region.release();
  auto* again = static_cast<unsigned char*>(region.allocate(16, 16));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again[0], 0);  // fresh memory is zero
}

}  // namespace
}  // namespace vorn::platform
