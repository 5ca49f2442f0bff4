// End-to-end tests of the real vorn executable: the command line, and the
// workbench in an 80 x 25 pseudo-terminal of a private tmux server.

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "shell/function_key_line.h"
#include "shell/tmux_terminal.h"

namespace vorn::shell {
namespace {

namespace fs = std::filesystem;
using e2e::shellQuote;
using e2e::TmuxTerminal;

const std::string kVorn = VORN_EXECUTABLE;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vorn-e2e-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string rstrip(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// ---- the command line, without a terminal ----

struct CommandLineCase {
  const char* args;
  int exitCode;
  const char* stdoutHas;  // "" for nothing expected
  const char* stderrHas;
};
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.args; }

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, PrintsAndExits) {
  const CommandLineCase& c = GetParam();
  TempDir dir;
  const std::string err = (dir.path() / "err.txt").string();
  int status = 0;
  const std::string out = e2e::runCapture(
      shellQuote(kVorn) + " " + c.args + " </dev/null 2>" + shellQuote(err), &status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.args;
  EXPECT_NE(out.find(c.stdoutHas), std::string::npos) << out;
  EXPECT_NE(readFile(err).find(c.stderrHas), std::string::npos) << readFile(err);
  if (c.exitCode != 0) {
    EXPECT_EQ(out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CommandLine,
    ::testing::Values(CommandLineCase{"--help", 0, "usage: vorn [FILE]", ""},
                      CommandLineCase{"--version", 0, "vorn ", ""},
                      CommandLineCase{"--frobnicate", 2, "", "usage: vorn [FILE]"},
                      CommandLineCase{"-q demo.asm", 2, "", "unknown option -q"},
                      CommandLineCase{"--help demo.asm", 2, "", "--help takes no other arguments"},
                      CommandLineCase{"--assemble demo.asm --cycles", 2, "", "--cycles needs --listing"},
                      CommandLineCase{"''", 2, "", "vorn: empty file name"},
                      // The workbench needs a terminal; without one it says so.
                      CommandLineCase{"demo.asm", 1, "", "vorn: "}));

// What --help and --version print must arrive; an output that cannot take
// it (a full disk) is an error, not a success.
TEST(CommandLineOutput, AFullStandardOutputIsAFailure) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  const std::string err = (dir.path() / "err.txt").string();
  for (const char* form : {"--help", "--version"}) {
    int status = 0;
    e2e::runCapture(shellQuote(kVorn) + " " + form + " </dev/null >/dev/full 2>" + shellQuote(err), &status);
    ASSERT_TRUE(WIFEXITED(status)) << form;
    EXPECT_EQ(WEXITSTATUS(status), 1) << form;
    EXPECT_NE(readFile(err).find("cannot write the standard output"), std::string::npos) << readFile(err);
  }
}

TEST(BundledExample, AssemblesInBatchMode) {
  TempDir dir;
  fs::copy_file(fs::path(VORN_SOURCE_DIR) / "examples" / "demo.asm", dir.path() / "demo.asm");
  const std::string err = (dir.path() / "err.txt").string();
  int status = 0;
  const std::string out = e2e::runCapture(shellQuote(kVorn) + " --assemble " +
                                              shellQuote((dir.path() / "demo.asm").string()) +
                                              " --object=s19 2>" + shellQuote(err),
                                          &status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(err);
  EXPECT_EQ(out, "");
  const std::string s19 = readFile(dir.path() / "demo.s19");
  // The program's first record starts at $E000 with LDS #$00FF (8E 00 FF).
  EXPECT_NE(s19.find("E0008E00FF"), std::string::npos) << s19;
  // The reset vector at $FFFE holds START.
  EXPECT_NE(s19.find("FFFEE000"), std::string::npos) << s19;
}

// ---- the workbench in a pseudo-terminal ----

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed: end-to-end terminal tests skipped";
    ASSERT_FALSE(dir.path().empty());
    tmux = std::make_unique<TmuxTerminal>(dir.path().string());
  }

  std::string legend() const { return rstrip(plainText(buildFunctionKeyLine())); }

  // Dumps the screen into the failure message.
  std::string dump() {
    std::string s;
    for (const auto& r : tmux->screen()) s += "|" + r + "\n";
    return s;
  }

  TempDir dir;
  std::unique_ptr<TmuxTerminal> tmux;
};

TEST_F(Terminal, EditSaveUnderANewNameAndQuit) {
  // The shell stays in the terminal afterwards, so that the terminal's
  // state can be read as vorn left it.
  const std::string script = "stty -g > before.txt; " + shellQuote(kVorn) +
                             "; echo $? > rc.txt; stty -g > after.tmp; mv after.tmp after.txt; read x";
  ASSERT_TRUE(tmux->start(script, dir.path().string())) << tmux->startError();

  // The first screen: the legend on row 25, the status row naming the text.
  ASSERT_TRUE(tmux->waitForText("F10-Menu")) << dump();
  EXPECT_EQ(tmux->row(25), legend()) << dump();
  ASSERT_TRUE(tmux->waitUntil([&] { return tmux->row(1).find("NONAME.ASM") != std::string::npos; }))
      << dump();
  EXPECT_NE(tmux->row(1).find("Line 1"), std::string::npos) << dump();

  tmux->type("hello vorn");
  ASSERT_TRUE(tmux->waitForText("hello vorn")) << dump();
  tmux->keys({"F2"});
  ASSERT_TRUE(tmux->waitForText(" Save as : ")) << dump();
  tmux->type("kept");
  tmux->keys({"Enter"});
  // Saved: the status row shows the new name.
  ASSERT_TRUE(tmux->waitUntil([&] { return tmux->row(1).find("kept.asm") != std::string::npos; }))
      << dump();
  EXPECT_EQ(tmux->row(2), "hello vorn");
  tmux->keys({"F5"});
  ASSERT_TRUE(tmux->waitUntil([&] { return fs::exists(dir.path() / "after.txt"); })) << dump();

  EXPECT_EQ(readFile(dir.path() / "rc.txt"), "0\n");
  EXPECT_EQ(readFile(dir.path() / "kept.asm"), "hello vorn");
  EXPECT_FALSE(fs::exists(dir.path() / "NONAME.ASM"));
  // The terminal as it was found: same line modes, main screen, cursor
  // shown, normal cursor keys and keypad, line wrap on.
  EXPECT_EQ(readFile(dir.path() / "after.txt"), readFile(dir.path() / "before.txt"));
  EXPECT_FALSE(readFile(dir.path() / "before.txt").empty());
  EXPECT_EQ(tmux->format("#{alternate_on}"), "0");
  EXPECT_EQ(tmux->format("#{cursor_flag}"), "1");
  EXPECT_EQ(tmux->format("#{keypad_cursor_flag}#{keypad_flag}"), "00");
  EXPECT_EQ(tmux->format("#{wrap_flag}"), "1");
}

// Esc followed at once by a digit is a function key (F5 here), for the
// desktop terminals that keep some F-keys for themselves.
TEST_F(Terminal, EscDigitIsAFunctionKey) {
  const std::string script = shellQuote(kVorn) + "; echo $? > rc.tmp; mv rc.tmp rc.txt; read x";
  ASSERT_TRUE(tmux->start(script, dir.path().string())) << tmux->startError();
  ASSERT_TRUE(tmux->waitForText("F10-Menu")) << dump();
  tmux->type("\x1b" "5");
  ASSERT_TRUE(tmux->waitUntil([&] { return fs::exists(dir.path() / "rc.txt"); })) << dump();
  EXPECT_EQ(readFile(dir.path() / "rc.txt"), "0\n");
}

// A person's Esc, a pause, then 5: still F5 (ESCDELAY gives a window far
// longer than the pause, so that a slow machine cannot stretch the pause
// past it).
TEST_F(Terminal, EscThenADigitAfterAPauseIsAFunctionKey) {
  const std::string script = shellQuote(kVorn) + "; echo $? > rc.tmp; mv rc.tmp rc.txt; read x";
  ASSERT_TRUE(tmux->start(script, dir.path().string(), {"ESCDELAY=5000"})) << tmux->startError();
  ASSERT_TRUE(tmux->waitForText("F10-Menu")) << dump();
  tmux->type("\x1b");
  ::usleep(200 * 1000);
  tmux->type("5");
  ASSERT_TRUE(tmux->waitUntil([&] { return fs::exists(dir.path() / "rc.txt"); })) << dump();
  EXPECT_EQ(readFile(dir.path() / "rc.txt"), "0\n");
}

// Find with an option, a global replace, and block copy, move and delete
// in a real terminal, through tmux's key names; then F2 and F5, and the
// file on disk byte for byte. A typed e acute goes in as its code page 437
// byte although a queued 0x82 is an exit key.
TEST_F(Terminal, FindReplaceAndBlockCommandsEditTheFile) {
  const std::string original =
      "START  LDAA #1\r\n"
      "       STAA COUNT\r\n"
      "       LDAA #1\r\n"
      "LOOP   DECA\r\n"
      "       BNE  LOOP\r\n";
  writeFile(dir.path() / "prog.asm", original);
  const std::string script = shellQuote(kVorn) + " prog.asm; echo $? > rc.tmp; mv rc.tmp rc.txt; read x";
  ASSERT_TRUE(tmux->start(script, dir.path().string())) << tmux->startError();

  auto rowStarts = [&](int r, const std::string& text) { return tmux->row(r).rfind(text, 0) == 0; };
  auto waitRowStarts = [&](int r, const std::string& text) {
    return tmux->waitUntil([&] { return rowStarts(r, text); });
  };
  // The status row's line and column fields.
  auto waitAt = [&](int line, int column) {
    const std::string l = "Line " + std::to_string(line) + " ", c = "Col " + std::to_string(column) + " ";
    return tmux->waitUntil([&] {
      const std::string status = tmux->row(1);
      return status.find(l) != std::string::npos && status.find(c) != std::string::npos;
    });
  };
  auto waitRows = [&](const std::vector<std::string>& rows) {
    return tmux->waitUntil([&] {
      const std::vector<std::string> shown = tmux->screen();
      for (std::size_t i = 0; i < rows.size(); ++i)
        if (rstrip(shown[i + 1]) != rows[i]) return false;
      return true;
    });
  };

  ASSERT_TRUE(tmux->waitForText("LOOP   DECA")) << dump();
  ASSERT_TRUE(waitAt(1, 1)) << dump();

  // Ctrl-Q F: "loop" ignoring case finds LOOP on line 4; the cursor stands after it.
  tmux->keys({"C-q", "f"});
  ASSERT_TRUE(waitRowStarts(1, "Find:")) << dump();
  tmux->type("loop");
  tmux->keys({"Enter"});
  ASSERT_TRUE(waitRowStarts(1, "Options:")) << dump();
  tmux->type("u");
  tmux->keys({"Enter"});
  ASSERT_TRUE(waitAt(4, 5)) << dump();
  tmux->type("X\xc3\xa9");  // X, e acute
  ASSERT_TRUE(waitRowStarts(5, "LOOPX\xc3\xa9   DECA")) << dump();

  // Ctrl-Q A with GN: every #1 becomes #2 without a question.
  tmux->keys({"C-q", "a"});
  ASSERT_TRUE(waitRowStarts(1, "Find: loop")) << dump();  // the last find text offered
  tmux->type("#1");
  tmux->keys({"Enter"});
  ASSERT_TRUE(waitRowStarts(1, "Replace with:")) << dump();
  tmux->type("#2");
  tmux->keys({"Enter"});
  ASSERT_TRUE(waitRowStarts(1, "Options: u")) << dump();
  tmux->type("gn");
  tmux->keys({"Enter"});
  ASSERT_TRUE(waitRows({"START  LDAA #2", "       STAA COUNT", "       LDAA #2"})) << dump();

  // Line 2 as the block (Ctrl-K B, Ctrl-K K), copied to the end (Ctrl-K C).
  tmux->keys({"C-q", "r", "Down", "C-k", "b", "Down", "C-k", "k", "C-q", "c", "C-k", "c"});
  ASSERT_TRUE(waitRowStarts(7, "       STAA COUNT")) << dump();
  // Line 1 as the block, moved in front of line 4 (Ctrl-K V).
  tmux->keys({"C-q", "r", "C-k", "b", "Down", "C-k", "k", "Down", "Down", "C-k", "v"});
  ASSERT_TRUE(waitRows({"       STAA COUNT", "       LDAA #2", "START  LDAA #2", "LOOPX\xc3\xa9   DECA"})) << dump();
  ASSERT_TRUE(waitAt(3, 1)) << dump();  // on the moved block
  // Line 5 as the block, deleted (Ctrl-K Y).
  tmux->keys({"Down", "Down", "C-k", "b", "Down", "C-k", "k", "C-k", "y"});
  ASSERT_TRUE(waitRows({"       STAA COUNT", "       LDAA #2", "START  LDAA #2", "LOOPX\xc3\xa9   DECA",
                        "       STAA COUNT", ""}))
      << dump();

  const std::string edited =
      "       STAA COUNT\r\n"
      "       LDAA #2\r\n"
      "START  LDAA #2\r\n"
      "LOOPX\x82   DECA\r\n"
      "       STAA COUNT\r\n"
      "\x1A";  // a CR LF file keeps its end mark
  tmux->keys({"F2"});
  ASSERT_TRUE(tmux->waitUntil([&] { return readFile(dir.path() / "prog.asm") == edited; })) << dump();
  tmux->keys({"F5"});
  ASSERT_TRUE(tmux->waitUntil([&] { return fs::exists(dir.path() / "rc.txt"); })) << dump();
  EXPECT_EQ(readFile(dir.path() / "rc.txt"), "0\n");
  EXPECT_EQ(readFile(dir.path() / "prog.asm"), edited);
  EXPECT_EQ(readFile(dir.path() / "prog.bak"), original);
}

// F10, Listing on, Object to .s19, Esc, F4: the success line, and the
// files beside the source as srecord reads them.
TEST_F(Terminal, MenuOptionsThenF4WritesListingAndSRecords) {
  int status = 0;
  e2e::runCapture("command -v srec_info >/dev/null 2>&1 && command -v srec_cat >/dev/null 2>&1",
                  &status);
  if (status != 0) GTEST_SKIP() << "srecord is not installed";
  writeFile(dir.path() / "prog.asm", "        ORG  $E000\nSTART   LDAA #$12\n        STAA $40\n"
                                     "        BRA  START\n");
  const std::string script = shellQuote(kVorn) + " prog.asm; echo $? > rc.tmp; mv rc.tmp rc.txt; read x";
  ASSERT_TRUE(tmux->start(script, dir.path().string())) << tmux->startError();
  ASSERT_TRUE(tmux->waitForText("BRA  START")) << dump();

  tmux->keys({"F10"});
  ASSERT_TRUE(tmux->waitForText("Communicate")) << dump();
  tmux->type("a");
  ASSERT_TRUE(tmux->waitForText("Assemble     F4")) << dump();
  tmux->type("l");
  ASSERT_TRUE(tmux->waitForText(" Listing      on ")) << dump();
  tmux->type("o");
  ASSERT_TRUE(tmux->waitForText(" Object     .hex ")) << dump();
  tmux->type("o");
  ASSERT_TRUE(tmux->waitForText(" Object     .s19 ")) << dump();
  EXPECT_EQ(tmux->row(25).find("Edit"), 3u) << dump();
  tmux->keys({"Escape"});
  ASSERT_TRUE(tmux->waitForText("F10-Menu")) << dump();
  tmux->keys({"F4"});
  ASSERT_TRUE(tmux->waitForText("Success  :  Hit any key")) << dump();
  EXPECT_NE(tmux->row(10).find("ASSEMBLE"), std::string::npos) << dump();
  EXPECT_NE(tmux->row(18).find("Pass 2 : assembling"), std::string::npos) << dump();

  const std::string s19 = shellQuote((dir.path() / "prog.s19").string());
  const std::string info = e2e::runCapture("srec_info " + s19 + " 2>&1");
  EXPECT_NE(info.find("Motorola S-Record"), std::string::npos) << info;
  EXPECT_NE(info.find("E000 - E005"), std::string::npos) << info;
  const std::string dumped = e2e::runCapture("srec_cat " + s19 + " -o - -hex_dump 2>&1");
  EXPECT_NE(dumped.find("0000E000: 86 12 97 40 20 FA"), std::string::npos) << dumped;
  const std::string listing = readFile(dir.path() / "prog.lst");
  EXPECT_NE(listing.find(" E000 8612         2  START   LDAA #$12"), std::string::npos) << listing;
  EXPECT_FALSE(fs::exists(dir.path() / "prog.hex"));

  tmux->type("x");  // the key after the success line
  ASSERT_TRUE(tmux->waitUntil([&] { return tmux->row(10).find("ASSEMBLE") == std::string::npos; }))
      << dump();
  tmux->keys({"F5"});
  ASSERT_TRUE(tmux->waitUntil([&] { return fs::exists(dir.path() / "rc.txt"); })) << dump();
  EXPECT_EQ(readFile(dir.path() / "rc.txt"), "0\n");
}

struct EndSignalCase {
  int signal;
  const char* name;
};
void PrintTo(const EndSignalCase& c, std::ostream* os) { *os << c.name; }

class EndSignal : public Terminal, public ::testing::WithParamInterface<EndSignalCase> {};

// vorn runs in a child shell that writes its pid first; the outer shell
// records the exit code and stays, so that the terminal can be read as vorn
// left it.
std::string signalScript(const std::string& file) {
  return "sh -c 'echo $$ > vorn.pid; exec \"$0\" \"$1\"' " + shellQuote(kVorn) + " " +
         shellQuote(file) + "; echo $? > rc.tmp; mv rc.tmp rc.txt; read x";
}

pid_t readPid(const fs::path& p) { return static_cast<pid_t>(std::atol(readFile(p).c_str())); }

// Starts `script` in `dir` (it runs vorn on a text whose first line is
// "first line", writes vorn.pid, and rc.txt once vorn has ended), types
// into the text, sends vorn `signal` and waits for its end.
::testing::AssertionResult modifyThenSignal(TmuxTerminal& tmux, const fs::path& dir,
                                            const std::string& script, int signal) {
  const auto screen = [&] {
    std::string s;
    for (const auto& r : tmux.screen()) s += "|" + r + "\n";
    return s;
  };
  if (!tmux.start(script, dir.string())) return ::testing::AssertionFailure() << tmux.startError();
  if (!tmux.waitForText("first line")) return ::testing::AssertionFailure() << screen();
  tmux.type("new ");
  if (!tmux.waitForText("new first line")) return ::testing::AssertionFailure() << screen();
  const pid_t pid = readPid(dir / "vorn.pid");
  if (pid <= 0 || ::kill(pid, signal) != 0) return ::testing::AssertionFailure() << "no vorn to signal";
  if (!tmux.waitUntil([&] { return fs::exists(dir / "rc.txt"); }))
    return ::testing::AssertionFailure() << screen();
  return ::testing::AssertionSuccess();
}

TEST_P(EndSignal, SavesTheModifiedTextBesideItsFile) {
  writeFile(dir.path() / "prog.asm", "first line\n");
  ASSERT_TRUE(modifyThenSignal(*tmux, dir.path(), signalScript("prog.asm"), GetParam().signal));

  EXPECT_EQ(readFile(dir.path() / "rc.txt"), "1\n");
  EXPECT_EQ(readFile(dir.path() / "prog.asm.save"), "new first line\n");
  EXPECT_EQ(readFile(dir.path() / "prog.asm"), "first line\n");
  EXPECT_EQ(tmux->format("#{alternate_on}"), "0");
  EXPECT_EQ(tmux->format("#{cursor_flag}"), "1");
  EXPECT_EQ(tmux->format("#{keypad_cursor_flag}#{keypad_flag}"), "00");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignal,
                         ::testing::Values(EndSignalCase{SIGHUP, "SIGHUP"},
                                           EndSignalCase{SIGTERM, "SIGTERM"},
                                           // Any signal that would end the program ends it so.
                                           EndSignalCase{SIGQUIT, "SIGQUIT"},
                                           EndSignalCase{SIGUSR1, "SIGUSR1"},
                                           EndSignalCase{SIGALRM, "SIGALRM"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A copy is never written over an existing one nor through a link placed
// under its name (a symbolic link attack in a shared directory): it takes
// the next free name, and stderr says which.
TEST_F(Terminal, SighupKeepsAnExistingCopyAndDoesNotFollowALink) {
  writeFile(dir.path() / "prog.asm", "first line\n");
  writeFile(dir.path() / "victim.txt", "victim\n");
  fs::create_symlink("victim.txt", dir.path() / "prog.asm.save");
  writeFile(dir.path() / "prog.asm.save.1", "an older copy\n");
  const std::string script = "sh -c 'echo $$ > vorn.pid; exec \"$0\" \"$1\"' " + shellQuote(kVorn) +
                             " prog.asm 2> err.txt; echo $? > rc.tmp; mv rc.tmp rc.txt; read x";
  ASSERT_TRUE(modifyThenSignal(*tmux, dir.path(), script, SIGHUP));
  EXPECT_EQ(readFile(dir.path() / "rc.txt"), "1\n");
  EXPECT_EQ(readFile(dir.path() / "prog.asm.save.2"), "new first line\n");
  EXPECT_EQ(readFile(dir.path() / "victim.txt"), "victim\n");
  EXPECT_EQ(readFile(dir.path() / "prog.asm.save.1"), "an older copy\n");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "prog.asm.save"));
  EXPECT_NE(readFile(dir.path() / "err.txt").find("saved as " + (dir.path() / "prog.asm.save.2").string()),
            std::string::npos)
      << readFile(dir.path() / "err.txt");
}

// The name of the copy goes to the terminal on stderr. A name can come from
// a source (an include file loaded at its error) and hold escape sequences:
// they are shown escaped, never sent as such.
TEST_F(Terminal, TheCopysNameOnStderrCarriesNoControlCharacters) {
  const std::string name = "a\x1b]0;X\x07" "b.asm";
  writeFile(dir.path() / name, "first line\n");
  const std::string script = "sh -c 'echo $$ > vorn.pid; exec \"$0\" \"$(printf \"a\\033]0;X\\007b.asm\")\"' " +
                             shellQuote(kVorn) + " 2> err.txt; echo $? > rc.tmp; mv rc.tmp rc.txt; read x";
  ASSERT_TRUE(modifyThenSignal(*tmux, dir.path(), script, SIGHUP));
  EXPECT_EQ(readFile(dir.path() / (name + ".save")), "new first line\n");
  const std::string err = readFile(dir.path() / "err.txt");
  EXPECT_NE(err.find("saved as " + dir.path().string() + "/a\\x1B]0;X\\x07b.asm.save"), std::string::npos)
      << err;
  EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
  EXPECT_EQ(err.find('\x07'), std::string::npos) << err;
}

// A fatal signal cannot save anything, but the terminal is left as found.
class FatalSignal : public Terminal, public ::testing::WithParamInterface<EndSignalCase> {};

TEST_P(FatalSignal, LeavesTheTerminalAsFound) {
  writeFile(dir.path() / "prog.asm", "first line\n");
  const std::string script = "stty -g > before.txt; ulimit -c 0; " + signalScript("prog.asm") +
                             "; stty -g > after.tmp; mv after.tmp after.txt; read x";
  // signalScript ends with its own "read x": the stty after it runs once
  // that read has its line, so the rc file is waited for, then a line sent.
  ASSERT_TRUE(tmux->start(script, dir.path().string())) << tmux->startError();
  ASSERT_TRUE(tmux->waitForText("first line")) << dump();
  ASSERT_EQ(::kill(readPid(dir.path() / "vorn.pid"), GetParam().signal), 0);
  ASSERT_TRUE(tmux->waitUntil([&] { return fs::exists(dir.path() / "rc.txt"); })) << dump();
  EXPECT_EQ(readFile(dir.path() / "rc.txt"), std::to_string(128 + GetParam().signal) + "\n");
  tmux->keys({"Enter"});
  ASSERT_TRUE(tmux->waitUntil([&] { return fs::exists(dir.path() / "after.txt"); })) << dump();
  EXPECT_EQ(readFile(dir.path() / "after.txt"), readFile(dir.path() / "before.txt"));
  EXPECT_EQ(tmux->format("#{alternate_on}"), "0");
  EXPECT_EQ(tmux->format("#{cursor_flag}"), "1");
  EXPECT_EQ(tmux->format("#{keypad_cursor_flag}#{keypad_flag}"), "00");
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignal,
                         ::testing::Values(EndSignalCase{SIGSEGV, "SIGSEGV"},
                                           EndSignalCase{SIGABRT, "SIGABRT"},
                                           EndSignalCase{SIGBUS, "SIGBUS"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Under a file size limit the save fails like any write error: the message
// names the file, the file is as it was, the program goes on.
TEST_F(Terminal, AFileSizeLimitIsAWriteErrorNotTheEnd) {
  std::string big;
  while (big.size() < 20000) big += "       NOP      ; padding line\n";
  writeFile(dir.path() / "big.asm", big);
  const std::string script = "ulimit -f 8; " + shellQuote(kVorn) +
                             " big.asm; echo $? > rc.tmp; mv rc.tmp rc.txt; read x";
  ASSERT_TRUE(tmux->start(script, dir.path().string())) << tmux->startError();
  ASSERT_TRUE(tmux->waitForText("padding line")) << dump();
  tmux->type("x");
  tmux->keys({"F2"});
  ASSERT_TRUE(tmux->waitForText("Error while writing output to")) << dump();
  EXPECT_EQ(readFile(dir.path() / "big.asm"), big);
  tmux->keys({"Escape"});  // any key
  tmux->keys({"F5"});
  ASSERT_TRUE(tmux->waitForText("File modified. Save it?")) << dump();
  tmux->type("n");
  ASSERT_TRUE(tmux->waitUntil([&] { return fs::exists(dir.path() / "rc.txt"); })) << dump();
  EXPECT_EQ(readFile(dir.path() / "rc.txt"), "0\n");
  EXPECT_EQ(readFile(dir.path() / "big.asm"), big);
  EXPECT_FALSE(fs::exists(dir.path() / "big.bak"));
}

// A FIFO named at start-up is refused at once with the reason; nothing
// waits for a writer.
TEST_F(Terminal, AFifoNamedAtStartUpIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.asm").c_str(), 0644), 0);
  const std::string script = "stty -g > before.txt; " + shellQuote(kVorn) +
                             " pipe.asm 2> err.txt; echo $? > rc.tmp; stty -g > after.txt; "
                             "mv rc.tmp rc.txt; read x";
  ASSERT_TRUE(tmux->start(script, dir.path().string())) << tmux->startError();
  ASSERT_TRUE(tmux->waitUntil([&] { return fs::exists(dir.path() / "rc.txt"); })) << dump();
  EXPECT_EQ(readFile(dir.path() / "rc.txt"), "1\n");
  EXPECT_EQ(readFile(dir.path() / "err.txt"),
            "vorn: Cannot read file " + (dir.path() / "pipe.asm").string() + ": is a FIFO\n");
  EXPECT_EQ(readFile(dir.path() / "after.txt"), readFile(dir.path() / "before.txt"));
  EXPECT_EQ(tmux->format("#{alternate_on}"), "0");
}

TEST_F(Terminal, AnUnmodifiedTextLeavesNoCopyOnSignal) {
  writeFile(dir.path() / "prog.asm", "first line\n");
  ASSERT_TRUE(tmux->start(signalScript("prog.asm"), dir.path().string())) << tmux->startError();
  ASSERT_TRUE(tmux->waitForText("first line")) << dump();
  ASSERT_EQ(::kill(readPid(dir.path() / "vorn.pid"), SIGHUP), 0);
  ASSERT_TRUE(tmux->waitUntil([&] { return fs::exists(dir.path() / "rc.txt"); })) << dump();
  EXPECT_EQ(readFile(dir.path() / "rc.txt"), "1\n");
  EXPECT_FALSE(fs::exists(dir.path() / "prog.asm.save"));
}

// Told to stop while the command shell of F9 runs, the workbench still
// keeps the modified text at once: whoever sent SIGTERM may follow it with
// SIGKILL (a shutdown does) before anyone types exit in that shell. It ends
// when the shell has, with that one copy.
TEST_F(Terminal, AnEndSignalDuringTheDosShellKeepsTheTextAtOnce) {
  writeFile(dir.path() / "prog.asm", "first line\n");
  // A command shell that waits for a line that never comes.
  writeFile(dir.path() / "waiting.sh", "#!/bin/sh\nread line\n");
  ASSERT_EQ(::chmod((dir.path() / "waiting.sh").c_str(), 0755), 0);
  ASSERT_TRUE(tmux->start("COMSPEC=./waiting.sh " + signalScript("prog.asm"), dir.path().string()))
      << tmux->startError();
  ASSERT_TRUE(tmux->waitForText("first line")) << dump();
  tmux->type("new ");
  ASSERT_TRUE(tmux->waitForText("new first line")) << dump();
  tmux->keys({"F9"});
  ASSERT_TRUE(tmux->waitForText("Type EXIT to return")) << dump();
  ASSERT_EQ(::kill(readPid(dir.path() / "vorn.pid"), SIGTERM), 0);
  EXPECT_TRUE(tmux->waitUntil([&] { return fs::exists(dir.path() / "prog.asm.save"); })) << dump();
  EXPECT_EQ(readFile(dir.path() / "prog.asm.save"), "new first line\n");
  EXPECT_FALSE(fs::exists(dir.path() / "rc.txt"));  // the shell still runs
  tmux->keys({"Enter"});  // the shell ends
  ASSERT_TRUE(tmux->waitUntil([&] { return fs::exists(dir.path() / "rc.txt"); })) << dump();
  EXPECT_EQ(readFile(dir.path() / "rc.txt"), "1\n");
  EXPECT_FALSE(fs::exists(dir.path() / "prog.asm.save.1"));
  EXPECT_TRUE(tmux->waitForText("prog.asm.save")) << dump();  // the end names the copy
}

}  // namespace
}  // namespace vorn::shell
