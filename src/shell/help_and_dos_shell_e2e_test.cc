// F1 and F9 in a real 80 x 25 terminal (a private tmux server): help from
// an installed copy of the program, started far from its help file; the
// DOS shell with the terminal handed back in its normal mode.

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "shell/function_key_line.h"
#include "shell/tmux_terminal.h"

namespace vorn::shell {
namespace {

namespace fs = std::filesystem;
using e2e::shellQuote;
using e2e::TmuxTerminal;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::string rstrip(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class HelpAndShellTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed: end-to-end terminal tests skipped";
    std::string pattern = (fs::temp_directory_path() / "vorn-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    tmux = std::make_unique<TmuxTerminal>(dir_.string());
  }
  void TearDown() override {
    tmux.reset();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  std::string dump() {
    std::string s;
    for (const auto& r : tmux->screen()) s += "|" + r + "\n";
    return s;
  }

  fs::path dir_;
  std::unique_ptr<TmuxTerminal> tmux;
};

TEST_F(HelpAndShellTerminal, InstalledProgramFindsItsHelpFromAnotherDirectory) {
  const fs::path prefix = dir_ / "prefix";
  int status = 0;
  const std::string out = e2e::runCapture(shellQuote(VORN_CMAKE_COMMAND) + " --install " +
                                              shellQuote(VORN_BINARY_DIR) + " --prefix " +
                                              shellQuote(prefix.string()) + " 2>&1",
                                          &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(fs::exists(prefix / "share" / "vorn" / "EDHELP.HLP"));
  EXPECT_TRUE(fs::exists(prefix / "share" / "man" / "man1" / "vorn.1"));

  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directory(elsewhere);
  const std::string script =
      shellQuote((prefix / "bin" / "vorn").string()) + "; echo $? > rc.tmp; mv rc.tmp rc.txt; read x";
  ASSERT_TRUE(tmux->start(script, elsewhere.string())) << tmux->startError();
  ASSERT_TRUE(tmux->waitForText("F10-Menu")) << dump();
  tmux->keys({"F1"});
  ASSERT_TRUE(tmux->waitForText(" Getting started ")) << dump();
  EXPECT_NE(tmux->row(2).find(" Help "), std::string::npos) << dump();
  tmux->keys({"Enter"});
  // The topic's window, titled, with its first line.
  ASSERT_TRUE(tmux->waitUntil([&] { return tmux->row(2).find(" Getting started ") != std::string::npos &&
                                           tmux->row(3).find("VORN is a workbench") != std::string::npos; }))
      << dump();
  tmux->keys({"Escape"});
  ASSERT_TRUE(tmux->waitUntil([&] { return tmux->row(2).find(" Help ") != std::string::npos; })) << dump();
  tmux->keys({"Escape"});
  ASSERT_TRUE(tmux->waitUntil([&] { return tmux->row(2).find(" Help ") == std::string::npos; })) << dump();
  tmux->keys({"F5"});
  ASSERT_TRUE(tmux->waitUntil([&] { return fs::exists(elsewhere / "rc.txt"); })) << dump();
  EXPECT_EQ(readFile(elsewhere / "rc.txt"), "0\n");
}

TEST_F(HelpAndShellTerminal, F9RunsTheShellInTheTerminalsNormalModeAndComesBack) {
  writeFile(dir_ / "prog.asm", "START  LDAA #1\n       BRA  START\n");
  // The "shell": records the terminal's modes, shows a line, waits for a line.
  const fs::path shell = dir_ / "shell.sh";
  writeFile(shell,
            "#!/bin/sh\nstty -g > during.txt\nstty -a > modes.txt\necho shell here\nread line\n"
            "echo \"$line\" > typed.txt\n");
  fs::permissions(shell, fs::perms::owner_all);
  const std::string script = "stty -g > before.txt; " + shellQuote(VORN_EXECUTABLE) +
                             " prog.asm; echo $? > rc.tmp; mv rc.tmp rc.txt; read x";
  ASSERT_TRUE(tmux->start(script, dir_.string(), {"COMSPEC=" + shell.string()})) << tmux->startError();
  ASSERT_TRUE(tmux->waitForText("BRA  START")) << dump();

  tmux->keys({"F9"});
  ASSERT_TRUE(tmux->waitForText("shell here")) << dump();
  // The banner between empty lines at the top, on the terminal's own screen.
  EXPECT_EQ(tmux->row(1), "") << dump();
  EXPECT_EQ(tmux->row(2), " *** Type EXIT to return to VORN ***") << dump();
  EXPECT_EQ(tmux->row(3), "") << dump();
  EXPECT_EQ(tmux->format("#{alternate_on}"), "0");
  EXPECT_EQ(tmux->format("#{cursor_flag}"), "1");
  // The line modes the program found when it started, which here are
  // the usual ones: lines edited, echo, signals, XON/XOFF.
  ASSERT_TRUE(tmux->waitUntil([&] { return !readFile(dir_ / "modes.txt").empty(); })) << dump();
  EXPECT_EQ(readFile(dir_ / "during.txt"), readFile(dir_ / "before.txt"));
  std::istringstream words(readFile(dir_ / "modes.txt"));
  std::set<std::string> modes;
  for (std::string w; words >> w;) modes.insert(w);
  for (const char* on : {"icanon", "echo", "isig", "ixon", "opost"}) EXPECT_EQ(modes.count(on), 1u) << on;

  // Typed at the shell's prompt, echoed by the terminal itself.
  tmux->type("exit please");
  ASSERT_TRUE(tmux->waitForText("exit please")) << dump();
  tmux->keys({"Enter"});
  ASSERT_TRUE(tmux->waitUntil([&] { return readFile(dir_ / "typed.txt") == "exit please\n"; })) << dump();
  // Back: the text as it was, the legend below it.
  ASSERT_TRUE(tmux->waitUntil([&] { return tmux->row(2) == "START  LDAA #1"; })) << dump();
  EXPECT_EQ(tmux->row(3), "       BRA  START") << dump();
  EXPECT_EQ(tmux->row(25), rstrip(plainText(buildFunctionKeyLine()))) << dump();
  EXPECT_FALSE(tmux->waitForText("*** Type EXIT", 0)) << dump();
  EXPECT_EQ(tmux->format("#{alternate_on}"), "1");

  // The editor takes keys again; the unmodified text ends at once.
  tmux->keys({"F5"});
  ASSERT_TRUE(tmux->waitUntil([&] { return fs::exists(dir_ / "rc.txt"); })) << dump();
  EXPECT_EQ(readFile(dir_ / "rc.txt"), "0\n");
  EXPECT_EQ(readFile(dir_ / "prog.asm"), "START  LDAA #1\n       BRA  START\n");
}

}  // namespace
}  // namespace vorn::shell
