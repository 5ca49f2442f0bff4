/*
 * Checks that the byte count starts with a whole screen and then grows by just the size of the
 * next frame.
 */
#include "screen/measuring_backend.h"

#include <gtest/gtest.h>

#include "screen/screen.h"

namespace vorn::screen {
namespace {

TEST(MeasuringBackend, CountsWhatATerminalWouldReceive) {
  MeasuringBackend backend;
  Screen screen(backend);
  backend.type("ab");
  screen.readKey();  // first frame: everything
  std::size_t first = backend.bytesSent();
  // A whole frame takes at least a byte for each cell, and control sequences besides.
  EXPECT_GT(first, static_cast<std::size_t>(kRows * kColumns));
  screen.writeString(10, 10, "x", 0x07);
  screen.readKey();
  EXPECT_EQ(backend.lastFrame(), "\x1b[10;10Hx\x1b[H");  // cursor shown already
  EXPECT_EQ(backend.bytesSent(), first + backend.lastFrame().size());
  EXPECT_EQ(backend.presented().at(10, 10).ch, 'x');  // still a headless backend
}

}  // namespace
}  // namespace vorn::screen
