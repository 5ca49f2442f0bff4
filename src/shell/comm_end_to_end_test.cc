// The communication window in the real vorn executable, in an 80 x 25
// terminal of a private tmux server, with COM1 (VORN_COM1) a
// pseudo-terminal that the test plays as an echoing board.

#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <termios.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "link/pty_board.h"
#include "shell/tmux_terminal.h"

namespace vorn::shell {
namespace {

namespace fs = std::filesystem;
using e2e::shellQuote;

const std::string kVorn = VORN_EXECUTABLE;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class CommTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed: end-to-end terminal tests skipped";
    ASSERT_TRUE(board.ok());
    std::string pattern = (fs::temp_directory_path() / "vorn-comm-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ASSERT_EQ(::tcgetattr(board.deviceFd(), &found_), 0);
    tmux = std::make_unique<e2e::TmuxTerminal>(dir_.string());
  }
  void TearDown() override {
    tmux.reset();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // vorn runs in a child shell that writes its pid first; the outer shell
  // records the exit code and stays.
  bool startVorn() {
    const std::string script = "sh -c 'echo $$ > vorn.pid; exec \"$0\" prog.asm' " + shellQuote(kVorn) +
                               "; echo $? > rc.tmp; mv rc.tmp rc.txt; read x";
    return tmux->start(script, dir_.string(), {"VORN_COM1=" + board.devicePath()});
  }
  bool rowHas(int r, const std::string& text) {
    return tmux->waitUntil([&] { return tmux->row(r).find(text) != std::string::npos; });
  }
  bool ended() {
    return tmux->waitUntil([&] { return fs::exists(dir_ / "rc.txt"); });
  }
  bool deviceAsFound() {
    termios now;
    if (::tcgetattr(board.deviceFd(), &now) != 0) return false;
    return now.c_iflag == found_.c_iflag && now.c_oflag == found_.c_oflag && now.c_cflag == found_.c_cflag &&
           now.c_lflag == found_.c_lflag;
  }
  std::string dump() {
    std::string s;
    for (const auto& r : tmux->screen()) s += "|" + r + "\n";
    return s;
  }

  link::test::PtyBoard board;
  fs::path dir_;
  termios found_{};
  std::unique_ptr<e2e::TmuxTerminal> tmux;
};

TEST_F(CommTerminal, TypeDownloadViewAndClose) {
  write("prog.asm", "");
  write("prog.s19", "S1130000\r\nS9030000FC\r\n\x1A");
  write("view.lst", "listing line 1\r\nlisting line 2\r\n");
  link::test::EchoingBoard echo(board);
  ASSERT_TRUE(startVorn()) << tmux->startError();
  ASSERT_TRUE(tmux->waitForText("F10-Menu")) << dump();

  tmux->keys({"F7"});
  ASSERT_TRUE(rowHas(20, " COMM WINDOW ")) << dump();
  ASSERT_TRUE(rowHas(25, "F1-Help  F2-View  F6-Download  F7-Editor  F8,F9-Resize  F10-Close window")) << dump();

  tmux->type("hello");
  ASSERT_TRUE(rowHas(24, "hello")) << dump();  // the board's echo
  EXPECT_EQ(echo.received(), "hello");

  tmux->keys({"F6"});
  ASSERT_TRUE(rowHas(24, "File to download : ")) << dump();
  tmux->type("prog.s19");
  tmux->keys({"Enter"});
  ASSERT_TRUE(tmux->waitUntil([&] { return echo.received() == "helloS1130000\r\nS9030000FC\r\n"; })) << echo.received();
  ASSERT_TRUE(tmux->waitForText("S9030000FC")) << dump();

  tmux->keys({"F2"});
  ASSERT_TRUE(rowHas(24, "File to view : ")) << dump();
  tmux->type("view.lst");
  tmux->keys({"Enter"});
  ASSERT_TRUE(rowHas(1, "File Viewer")) << dump();
  ASSERT_TRUE(rowHas(2, "listing line 1")) << dump();
  ASSERT_TRUE(tmux->waitForText("Loading .... Done")) << dump();

  tmux->keys({"F10"});
  ASSERT_TRUE(rowHas(25, "F10-Menu")) << dump();
  EXPECT_TRUE(tmux->waitUntil([&] { return deviceAsFound(); }));  // closed with the window
  tmux->keys({"F5"});
  ASSERT_TRUE(ended()) << dump();
  EXPECT_EQ(readFile(dir_ / "rc.txt"), "0\n");
}

// SIGHUP with the window open: the port is closed (settings back, lock
// released) before the program ends.
TEST_F(CommTerminal, AnEndBySignalClosesThePort) {
  write("prog.asm", "");
  ASSERT_TRUE(startVorn()) << tmux->startError();
  ASSERT_TRUE(tmux->waitForText("F10-Menu")) << dump();
  tmux->keys({"F7"});
  ASSERT_TRUE(rowHas(20, " COMM WINDOW ")) << dump();
  ASSERT_FALSE(deviceAsFound());  // open, in raw mode
  EXPECT_NE(::flock(board.deviceFd(), LOCK_EX | LOCK_NB), 0);  // and locked
  const pid_t pid = static_cast<pid_t>(std::atol(readFile(dir_ / "vorn.pid").c_str()));
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGHUP), 0);
  ASSERT_TRUE(ended()) << dump();
  EXPECT_EQ(readFile(dir_ / "rc.txt"), "1\n");
  EXPECT_TRUE(deviceAsFound());
  EXPECT_EQ(::flock(board.deviceFd(), LOCK_EX | LOCK_NB), 0);
}

// SIGTERM in the middle of a long download, after a key was typed during
// it (the key waits for the download's end, the end request does not):
// the modified text is saved, the port closed, the program ends at once.
TEST_F(CommTerminal, AnEndBySignalDuringADownloadIsActedOnAtOnce) {
  write("prog.asm", "");
  const std::string big(1 << 20, 'S');  // hours at the board's pace below
  write("big.s19", big);
  link::test::SlowBoard slow(board, 64, 20);
  ASSERT_TRUE(startVorn()) << tmux->startError();
  ASSERT_TRUE(tmux->waitForText("F10-Menu")) << dump();
  tmux->type("edited");
  ASSERT_TRUE(rowHas(2, "edited")) << dump();
  tmux->keys({"F7"});
  ASSERT_TRUE(rowHas(20, " COMM WINDOW ")) << dump();
  tmux->keys({"F6"});
  ASSERT_TRUE(rowHas(24, "File to download : ")) << dump();
  tmux->type("big.s19");
  tmux->keys({"Enter"});
  ASSERT_TRUE(tmux->waitUntil([&] { return slow.received() > 0; }));
  tmux->type("k");
  // The download goes on meanwhile and has read the key by the time a few
  // more chunks went out.
  const std::size_t before = slow.received();
  ASSERT_TRUE(tmux->waitUntil([&] { return slow.received() > before + 640; }));
  const pid_t pid = static_cast<pid_t>(std::atol(readFile(dir_ / "vorn.pid").c_str()));
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(ended()) << dump();
  EXPECT_LT(slow.received(), big.size());  // it ended in the middle
  EXPECT_EQ(readFile(dir_ / "rc.txt"), "1\n");
  EXPECT_EQ(readFile(dir_ / "prog.asm.save").rfind("edited", 0), 0u);
  EXPECT_TRUE(deviceAsFound());
  EXPECT_EQ(::flock(board.deviceFd(), LOCK_EX | LOCK_NB), 0);
}

}  // namespace
}  // namespace vorn::shell
