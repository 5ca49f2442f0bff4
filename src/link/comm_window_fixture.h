#pragma once
// The communication window on the headless screen with a pseudo-terminal
// board, in a temporary directory of its own (for the files that F2 and F6
// read). Keys are scripted; gates (HeadlessBackend::holdUntil) hold later
// keys until the screen or the board shows what a person would wait for.
// Used by the tests alone.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "link/comm_window.h"
#include "link/pty_board.h"
#include "screen/headless_backend.h"

namespace vorn::link::test {

class CommWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(board.ok());
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-link-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(oldCwd_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  CommWindowContext context() {
    CommWindowContext c;
    c.palette = screen::kColourTextPalette;
    c.frameColour = 0x0E;
    c.labelColour = 0x07;
    c.help = help;
    c.env = board.env(env);
    return c;
  }
  // One stay in the window with the keys typed so far plus `script`; the
  // script must leave the window (F7 or F10) and be used up.
  void enter(std::string_view script = {}) {
    backend.type(script);
    window.enter(context(), open, bottom);
    EXPECT_TRUE(backend.exhausted()) << "keys left over";
    EXPECT_EQ(backend.overrun(), 0) << "the window read past the script";
  }
  // Later keys wait until pred holds (it is asked on the window's thread,
  // so it may look at the screen).
  template <typename Pred>
  void waitUntil(Pred pred) {
    backend.holdUntil(pred);
  }
  void waitForText(int row, std::string text) {
    backend.holdUntil([this, row, text] { return rowText(row).find(text) != std::string::npos; });
  }
  std::string rowText(int row) const { return screen.rowText(row); }
  // The text area's row `i` (1 = its top row), without the frame columns.
  std::string textRow(int i) const { return screen.rowText(bottom + 2 + i, 2, 78); }

  void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  std::filesystem::path dir_;
  std::filesystem::path oldCwd_;
  PtyBoard board;
  std::map<std::string, std::string> env;  // more variables for the window
  std::function<void()> help;
  screen::HeadlessBackend backend;
  screen::Screen screen{backend};
  SerialPort port{board.env()};
  CommWindow window{screen, port};
  bool open = false;
  int bottom = kEditorFullBottom;
};

// Blanks to 78 characters: a text row as it shows `text`.
inline std::string shown(std::string_view text) {
  std::string row(78, ' ');
  row.replace(0, std::min<std::size_t>(text.size(), 78), text.substr(0, 78));
  return row;
}

}  // namespace vorn::link::test
