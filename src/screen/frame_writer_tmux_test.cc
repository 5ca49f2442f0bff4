// The frame writer's output on a real terminal emulator: tmux, 80 and 100
// columns wide, is sent frames whose rows move right and left (insert and
// delete character) and must then show the last frame, with nothing beyond
// column 80.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "screen/frame_writer.h"

namespace vorn::screen {
namespace {

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// Polls for a condition; the limit only keeps a broken set-up from hanging.
template <typename F>
bool eventually(F done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// The rows of `grid` as tmux's capture-pane prints them: text only,
// trailing blanks dropped.
std::string screenText(const CellGrid& grid) {
  std::string s;
  for (int r = 1; r <= kRows; ++r) {
    std::string row;
    for (int c = 1; c <= kColumns; ++c) row += static_cast<char>(grid.at(r, c).ch);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    s += row + "\n";
  }
  return s;
}

// Frames of 80-cell rows of letters whose cells move right or left by one
// to four from random columns, in a few colours: the writer sends most of
// them by ICH and DCH.
std::string movingFrames(const WriterStyle& style, CellGrid* last) {
  std::mt19937 rng(11);
  auto letter = [&] { return static_cast<std::uint8_t>('a' + rng() % 26); };
  auto colour = [&] { return rng() % 5 == 0 ? std::uint8_t{0x1E} : std::uint8_t{0x07}; };
  CellGrid grid;
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kColumns; ++c) grid.at(r, c) = Cell{letter(), colour()};
  WriterState state;
  std::string out = "\x1b[?7l" + writeFrame(state, grid, CursorState{1, 1, false}, style);
  for (int frame = 0; frame < 60; ++frame) {
    for (int m = 0; m < 3; ++m) {
      int r = 1 + static_cast<int>(rng() % kRows), from = 1 + static_cast<int>(rng() % 70);
      int by = 1 + static_cast<int>(rng() % 4);
      if (rng() % 2) {
        for (int c = kColumns; c >= from + by; --c) grid.at(r, c) = grid.at(r, c - by);
        for (int c = from; c < from + by; ++c) grid.at(r, c) = Cell{letter(), colour()};
      } else {
        for (int c = from; c <= kColumns - by; ++c) grid.at(r, c) = grid.at(r, c + by);
        for (int c = kColumns - by + 1; c <= kColumns; ++c) grid.at(r, c) = Cell{letter(), colour()};
      }
    }
    out += writeFrame(state, grid, CursorState{1 + static_cast<int>(rng() % kRows), 1, true}, style);
  }
  *last = grid;
  return out;
}

TEST(FrameWriterTmux, MovedRowsShowRightAtEachWidth) {
  if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  for (int width : {80, 100}) {
    char tmpl[] = "/tmp/vorn-writer-XXXXXX";
    std::string dir = ::mkdtemp(tmpl);
    WriterStyle style;
    style.terminalColumns = width;
    CellGrid last;
    std::string bytes = movingFrames(style, &last);
    ASSERT_NE(bytes.find("\x1b[@"), std::string::npos);
    ASSERT_NE(bytes.find("\x1b[P"), std::string::npos);
    std::ofstream(dir + "/frames", std::ios::binary) << bytes;

    std::string tmux = "tmux -L vorn-writer-" + std::to_string(::getpid()) + "-" + std::to_string(width) + " -f /dev/null ";
    std::string script = "stty raw -echo; cat " + dir + "/frames; touch " + dir + "/sent; exec sleep 60";
    ASSERT_EQ(std::system((tmux + "new-session -d -x " + std::to_string(width) + " -y 25 '" + script + "'").c_str()), 0);
    std::string expected = screenText(last), shown;
    bool sent = eventually([&] { return std::filesystem::exists(dir + "/sent"); });
    eventually([&] {
      shown = run(tmux + "capture-pane -p -t 0");
      return shown == expected;
    });
    std::system((tmux + "kill-server").c_str());
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(sent) << width;
    EXPECT_EQ(shown, expected) << width << " columns";
  }
}

}  // namespace
}  // namespace vorn::screen
