// The communication window as the workbench runs it: F7 and the queued
// 0x83 from the editor, the editor window and its legend above the window,
// and the serial port closed on every way the program ends. The board is a
// pseudo-terminal played by the test.

#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "link/pty_board.h"
#include "screen/headless_backend.h"
#include "shell/function_key_line.h"
#include "shell/workbench.h"

namespace vorn::shell {
namespace {

namespace fs = std::filesystem;

// Keeps the frame shown at every key the program reads. No key is reported
// waiting, so that everything is drawn before each key, as for a person
// who waits for the screen.
class FrameKeepingBackend : public screen::HeadlessBackend {
 public:
  bool keyWaiting() override { return false; }
  screen::Key readKey() override {
    frames.push_back(presented());
    return HeadlessBackend::readKey();
  }
  std::vector<screen::CellGrid> frames;
};

std::string rowOf(const screen::CellGrid& g, int row, int column = 1, int count = 80) {
  std::string s;
  for (int c = column; c < column + count; ++c) s += static_cast<char>(g.at(row, c).ch);
  return s;
}

bool sameLine(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

class CommCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(board.ok());
    std::string pattern = (fs::temp_directory_path() / "vorn-comm-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    oldCwd_ = fs::current_path();
    fs::current_path(dir_);
    ASSERT_EQ(::tcgetattr(board.deviceFd(), &found_), 0);
    workbench.setEnvironment(board.env());
    workbench.setHelpPlaces({});
  }
  void TearDown() override {
    fs::current_path(oldCwd_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // The device as the board's side sees it now is as it was found.
  bool deviceAsFound() {
    termios now;
    return ::tcgetattr(board.deviceFd(), &now) == 0 && sameLine(now, found_);
  }
  void waitForText(int row, std::string text) {
    backend.holdUntil([this, row, text] { return screen.rowText(row).find(text) != std::string::npos; });
  }

  link::test::PtyBoard board;
  FrameKeepingBackend backend;
  screen::Screen screen{backend};
  platform::FixedClock clock{platform::DateTime{}};
  Workbench workbench{screen, clock, std::string("prog.asm")};
  fs::path dir_, oldCwd_;
  termios found_{};
};

TEST_F(CommCommandTest, F7OpensTheWindowBelowTheEditorAndItsLegend) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\n";
  write("prog.asm", text);
  backend.type("<F7><F7><F5>");
  ASSERT_TRUE(workbench.start());
  EXPECT_EQ(workbench.mainLoop(), 0);
  ASSERT_EQ(backend.frames.size(), 3u);
  // The window's first key wait: rows 20 to 25.
  const screen::CellGrid& inWindow = backend.frames[1];
  EXPECT_NE(rowOf(inWindow, 20).find(" COMM WINDOW "), std::string::npos);
  EXPECT_EQ(rowOf(inWindow, 25, 5, 9), "F1-Help  ");
  // Back in the editor: its window ends at row 18, the legend is on row 19.
  const screen::CellGrid& editing = backend.frames[2];
  EXPECT_EQ(rowOf(editing, 2, 1, 6), "line 1");
  EXPECT_EQ(rowOf(editing, 18, 1, 7), "line 17");
  EXPECT_EQ(rowOf(editing, 19), plainText(buildFunctionKeyLine()));
  EXPECT_NE(rowOf(editing, 20).find(" COMM WINDOW "), std::string::npos);
  // The end closed the port and put the device back as it was found.
  EXPECT_FALSE(workbench.serialPort().isOpen());
  EXPECT_FALSE(workbench.commWindowOpen());
  EXPECT_TRUE(deviceAsFound());
}

// F1 in the window without a help file: once the message has been
// answered, the editor's rows above the window are as they were; a
// "hit any key" box left there would stand while the keys go to the board.
TEST_F(CommCommandTest, HelpWithoutAHelpFileLeavesTheRowsAboveAsTheyWere) {
  write("prog.asm", "line 1\nline 2\n");
  backend.type("<F7><F1> <F7><F5>");
  ASSERT_TRUE(workbench.start());
  EXPECT_EQ(workbench.mainLoop(), 0);
  ASSERT_EQ(backend.frames.size(), 5u);
  EXPECT_NE(rowOf(backend.frames[2], 12).find("problem with help file"), std::string::npos);
  for (int row = 1; row <= 19; ++row)
    EXPECT_EQ(rowOf(backend.frames[3], row), rowOf(backend.frames[1], row)) << "row " << row;
}

TEST_F(CommCommandTest, WhatTheBoardSendsWhileTheEditorRunsIsShownOnReturn) {
  write("prog.asm", "");
  backend.type("<F7><F7>abc");
  backend.holdUntil([&] { return board.send("sent while editing\r\n"); });
  backend.holdUntil([&] { return workbench.serialPort().held() == 20; });
  backend.type("<F7>");
  waitForText(23, "sent while editing");
  backend.type("<F10>");
  // Closed: the editor has its 24 rows and the legend is on row 25 again.
  backend.type("<F5>n");
  ASSERT_TRUE(workbench.start());
  EXPECT_EQ(workbench.mainLoop(), 0);
  const screen::CellGrid& last = backend.frames.back();
  EXPECT_EQ(rowOf(last, 25), plainText(buildFunctionKeyLine()));
  EXPECT_EQ(rowOf(last, 2, 1, 3), "abc");
  EXPECT_EQ(workbench.editorBottom(), 24);
}

// After a DOS shell the shell queues 0x83: the window is set up afresh at
// the default size, the port reopened and its ring emptied.
TEST_F(CommCommandTest, TheQueuedReopenSetsTheWindowUpAfresh) {
  write("prog.asm", "");
  ASSERT_TRUE(workbench.start());
  backend.type("<F8><F8><F7>");
  workbench.dispatch(kExitF7);
  ASSERT_EQ(workbench.editorBottom(), 16);
  ASSERT_TRUE(board.send("before"));
  ASSERT_TRUE(link::test::eventually([&] { return workbench.serialPort().held() == 6; }));

  workbench.queueKeys("\x83");
  backend.holdUntil([&] { return board.send("after"); });
  waitForText(24, "after");
  backend.type("<F7><F5>");
  EXPECT_EQ(workbench.mainLoop(), 0);
  const screen::CellGrid& inWindow = backend.frames[backend.frames.size() - 2];
  EXPECT_NE(rowOf(inWindow, 20).find(" COMM WINDOW "), std::string::npos);
  EXPECT_EQ(rowOf(inWindow, 24, 2, 5), "after");
  for (int r = 21; r <= 23; ++r) EXPECT_EQ(rowOf(inWindow, r, 2, 78), std::string(78, ' ')) << r;
  // The last editor run had the default window bottom.
  EXPECT_EQ(rowOf(backend.frames.back(), 19), plainText(buildFunctionKeyLine()));
}

// F9 with the window parked at a larger size: the shell runs (here
// /bin/true), then the window comes back set up afresh, the port reopened,
// with the editor's legend just above it and nothing of the old window
// or legend left on the rows between.
TEST_F(CommCommandTest, TheDosShellBringsTheWindowBackAfresh) {
  write("prog.asm", "one\ntwo\n");
  workbench.setEnvironment(board.env({{"COMSPEC", "/bin/true"}}));
  backend.type("<F7><F8><F8><F8><F7><F9>");
  std::vector<std::string> rows;  // the screen at the window's first key wait
  backend.holdUntil([&] {
    if (!workbench.commWindowOpen() || workbench.editorBottom() != 18 || screen.cursorRow() != 24) return false;
    for (int r = 1; r <= 25; ++r) rows.push_back(screen.rowText(r));
    return true;
  });
  backend.holdUntil([&] { return board.send("back"); });
  waitForText(24, "back");
  backend.type("<F10><F5>");
  ASSERT_TRUE(workbench.start());
  EXPECT_EQ(workbench.mainLoop(), 0);
  EXPECT_EQ(backend.suspends(), 1);
  EXPECT_TRUE(backend.exhausted());
  EXPECT_TRUE(deviceAsFound());
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[2 - 1].substr(0, 3), "one");
  EXPECT_EQ(rows[19 - 1], plainText(buildFunctionKeyLine()));
  EXPECT_NE(rows[20 - 1].find(" COMM WINDOW "), std::string::npos);
  for (int r = 4; r <= 18; ++r) EXPECT_EQ(rows[static_cast<std::size_t>(r - 1)], std::string(80, ' ')) << r;
}

// F1 in the window is the help command; its key wait takes the key, and
// the terminal goes on afterwards.
TEST_F(CommCommandTest, F1InTheWindowIsTheHelp) {
  write("prog.asm", "");
  backend.type("<F7><F1>");
  waitForText(12, "problem with help file");
  backend.type("x");  // the help's "hit any key"
  backend.type("y");
  std::string got;
  backend.holdUntil([&] {
    got += board.receive(1, 0);
    return !got.empty();
  });
  backend.type("<F7><F5>");
  ASSERT_TRUE(workbench.start());
  EXPECT_EQ(workbench.mainLoop(), 0);
  EXPECT_EQ(got, "y");
}

TEST_F(CommCommandTest, TheReopenedPortHasTheNewSettings) {
  write("prog.asm", "");
  ASSERT_TRUE(workbench.start());
  backend.type("<F7>");
  workbench.dispatch(kExitF7);
  workbench.options().serial.baudRate = 1200;
  backend.holdUntil([&] {
    termios t;
    return ::tcgetattr(board.deviceFd(), &t) == 0 && ::cfgetospeed(&t) == B1200;
  });
  backend.type("<F7>");
  workbench.dispatch(kExitReopenComm);
  EXPECT_TRUE(workbench.commWindowOpen());
  EXPECT_TRUE(workbench.serialPort().isOpen());
  workbench.closeSerialPort();
  EXPECT_TRUE(deviceAsFound());
}

// Every end of the program closes the port and restores the device.
TEST_F(CommCommandTest, EveryEndClosesThePort) {
  struct Case {
    const char* name;
    const char* keys;  // after the window was opened and left with F7
    int exitCode;
  } cases[] = {
      {"F5", "<F5>", 0},
      {"Alt-X", "<Alt-X>", 0},
      {"Ctrl-K Ctrl-D", "<^K><^D>", 0},
      {"F5 from a modified text, not saved", "x<F5>n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("prog.asm", "");
    FrameKeepingBackend keys;
    screen::Screen own(keys);
    Workbench bench(own, clock, std::string("prog.asm"));
    bench.setEnvironment(board.env());
    keys.type(std::string("<F7><F7>") + c.keys);
    EXPECT_EQ(bench.run(), c.exitCode);
    EXPECT_TRUE(keys.exhausted());
    EXPECT_FALSE(bench.serialPort().isOpen());
    EXPECT_TRUE(deviceAsFound());
  }
}

TEST_F(CommCommandTest, AnEndWithExitCodeOneClosesThePort) {
  write("prog.asm", "");
  ASSERT_TRUE(workbench.start());
  backend.type("<F7>");
  workbench.dispatch(kExitF7);
  ASSERT_TRUE(workbench.serialPort().isOpen());
  // A name that reaches a load and cannot be used ends the program.
  EXPECT_FALSE(workbench.loadIntoEditor("/nonexistent-dir-for-vorn/x.asm"));
  EXPECT_FALSE(workbench.running());
  EXPECT_FALSE(workbench.serialPort().isOpen());
  EXPECT_FALSE(workbench.commWindowOpen());
  EXPECT_TRUE(deviceAsFound());
}

TEST_F(CommCommandTest, TheWorkbenchGoingAwayClosesThePort) {
  write("prog.asm", "");
  {
    FrameKeepingBackend keys;
    screen::Screen own(keys);
    Workbench bench(own, clock, std::string("prog.asm"));
    bench.setEnvironment(board.env());
    ASSERT_TRUE(bench.start());
    keys.type("<F7>");
    bench.dispatch(kExitF7);
    ASSERT_TRUE(bench.serialPort().isOpen());
  }
  EXPECT_TRUE(deviceAsFound());
}

}  // namespace
}  // namespace vorn::shell
