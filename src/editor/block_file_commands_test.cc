/*
 * Runs the block write, block read and print commands from typed keys to final result, with a fake
 * host in place of the editor and real files in a temporary directory. A test sets the host's text
 * and block, queues its key script, then calls the command, which reads those keys at its prompts.
 * Outcomes are judged by file contents, the text, and what the status row showed. The name typed
 * last stays in the host, so a second prompt on the same host offers it again. Where a size limit
 * or a possible hang is involved, the command runs in a child process.
 */
#include "editor/block_file_commands.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "editor/find_fake_host.h"
#include "platform/child_process_guard.h"
#include "editor/print_block.h"

namespace vorn::editor {
namespace {

class BlockCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated letters over the X's in place, so the pattern has to be a
    // writable string; dir_ takes it only once the directory exists.
    std::string pattern = ::testing::TempDir() + "blockcmdXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Binary mode keeps CR, LF and 0x1A as they are. A missing file reads as an empty string, so
  // absence has to be checked with exists().
  static std::string contents(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before a command looks at it.
  static void put(const std::string& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  static bool exists(const std::string& p) { return std::ifstream(p).good(); }
  std::string dir_;
};

TEST_F(BlockCommandTest, WriteAsksBeforeOverwritingAndNGoesBackToTheName) {
  fake::FakeHost host;
  host.textBytes = "AAA\r\nBBB\r\nCCC\r\n";
  // Block ranges are half open: AAA and its CR LF take offsets 0 to 4, so 5 to 10 is the five
  // bytes of the BBB line.
  host.blockRange = {5, 10};
  const std::string file = path("OUT.ASM");
  put(file, "old");
  // N at the question; the name is offered again and taken with Enter;
  // then Y.
  host.type(file + "<Enter>N<Enter>xY");
  // The x is neither Y nor N, so the question skips it and waits for the Y.
  writeBlockCommand(host);
  EXPECT_TRUE(host.backend().exhausted());
  EXPECT_EQ(contents(file), "BBB\r\n\x1A");
  EXPECT_EQ(host.state.prompts.blockFileName.value, file);
  EXPECT_EQ(host.textBytes, "AAA\r\nBBB\r\nCCC\r\n");
  // Writing a block only reads the text, so it must not mark the text as changed.
  EXPECT_FALSE(host.modified);
  EXPECT_TRUE(host.statusShown("Overwrite old " + file + " (Y/N)? "));
  EXPECT_TRUE(host.statusShown("Write block to file: " + file));
}

// A paste is text, not an answer: its Y and N do not answer the question,
// which waits for a typed key.
TEST_F(BlockCommandTest, PastedTextDoesNotAnswerTheOverwriteQuestion) {
  fake::FakeHost host;
  host.textBytes = "AAA\r\nBBB\r\n";
  host.blockRange = {5, 10};
  const std::string file = path("OUT.ASM");
  put(file, "old");
  // The pasted text starts with y, so if pasted keys counted, the file would be overwritten at
  // once. The typed N leads back to the name prompt, where Ctrl-U ends the command.
  host.type(file + "<Enter><Paste>yes, no</Paste>N<^U>");
  writeBlockCommand(host);
  EXPECT_EQ(contents(file), "old");
  EXPECT_TRUE(host.statusShown("Overwrite old " + file + " (Y/N)? "));
}

// A long name gives way in the middle; the question itself stays whole.
TEST_F(BlockCommandTest, OverwriteQuestionWithALongNameKeepsItsEnd) {
  fake::FakeHost host;
  host.textBytes = "AAA\r\n";
  host.blockRange = {0, 3};
  // Short enough for the name input (64), too long for the row with the
  // question around it.
  ASSERT_EQ(::mkdir(path(std::string(35, 'd')).c_str(), 0700), 0);
  const std::string file = path(std::string(35, 'd') + "/OUT.ASM");
  ASSERT_LE(file.size(), 64u);
  // 22 is the question without the name: 14 characters before it and 8 after. The name must
  // therefore have 59 to 64 characters. With /tmp/ as the temporary directory it has 63, which
  // makes 85 on a row of 80; a much longer or shorter directory fails these assertions first.
  ASSERT_GT(file.size() + 22, 80u);
  put(file, "old");
  host.type(file + "<Enter>Y");
  writeBlockCommand(host);
  EXPECT_EQ(contents(file), "AAA\x1A");
  bool whole = false;
  // Both ends of the question are looked for, but not where the name was shortened, so the row
  // width can change without breaking the test.
  for (const std::string& row : host.statusRows())
    whole = whole || (row.rfind("Overwrite old ", 0) == 0 && row.find("d/OUT.ASM (Y/N)? ") != std::string::npos);
  EXPECT_TRUE(whole);
}

TEST_F(BlockCommandTest, WriteDoesNothingForAHiddenOrEmptyBlockOrName) {
  fake::FakeHost host;
  host.textBytes = "AAA\r\n";
  host.blockRange = {0, 3};
  host.shown = false;
  writeBlockCommand(host);  // no prompt: no keys read
  EXPECT_EQ(host.backend().overrun(), 0);
  host.shown = true;
  // Start equal to end is an empty block, and the command returns before it prompts.
  host.blockRange = {2, 2};
  writeBlockCommand(host);
  EXPECT_EQ(host.backend().overrun(), 0);
  host.blockRange = {0, 3};
  host.type("<Enter>");  // empty name
  writeBlockCommand(host);
  // The blank cuts the name. The command must stop there and not write to the shortened name, with
  // or without the default extension.
  host.type(path("a b") + "<Enter>");  // cut at the blank
  writeBlockCommand(host);
  EXPECT_FALSE(exists(path("a")));
  EXPECT_FALSE(exists(path("a.ASM")));
  EXPECT_EQ(host.backend().overrun(), 0);
}

TEST_F(BlockCommandTest, WriteLfTextAndDefaultExtension) {
  fake::FakeHost host;
  host.lf = true;
  host.textBytes = "x\r\ny\r\n";
  host.blockRange = {0, 6};
  host.type(path("PART") + "<Enter>");
  writeBlockCommand(host);
  // PART has no extension, so .ASM is added. The six bytes of text become four, as both CR LF
  // pairs shrink to LF and no end mark follows.
  EXPECT_EQ(contents(path("PART.ASM")), "x\ny\n");
}

TEST_F(BlockCommandTest, WriteUnableToCreateGoesBackToTheName) {
  fake::FakeHost host;
  host.textBytes = "x";
  host.blockRange = {0, 1};
  const std::string bad = path("missing/F.ASM");
  // The first Esc answers the message, Ctrl-U leaves the prompt that comes back, and the last Esc
  // answers the interrupt notice.
  host.type(bad + "<Enter><Esc><^U><Esc>");
  writeBlockCommand(host);
  EXPECT_TRUE(host.backend().exhausted());
  EXPECT_TRUE(host.statusShown("Unable to create " + bad + ". Press <ESC>"));
  EXPECT_EQ(host.statusText().substr(0, 15), "*** INTERRUPTED");
}

TEST_F(BlockCommandTest, DiskFullDeletesThePartialFileAndSaysSo) {
  const std::string file = path("FULL.ASM");
  // The limit is set in a child because it holds for the whole process and would hit later tests
  // too. The child reports by exit code, since a failed EXPECT in it would not reach the parent.
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit rl{512, 512};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(2);
    fake::FakeHost host;
    host.textBytes = std::string(3000, 'z');
    host.blockRange = {0, 3000};
    // One Esc is enough: a full disk ends the command, while a file that cannot be created brings
    // the prompt back.
    host.type(file + "<Enter><Esc>");
    writeBlockCommand(host);
    bool ok = host.statusText().substr(0, 22) == "Disk full. Press <ESC>" && host.backend().exhausted();
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "Disk full message not shown";
  EXPECT_FALSE(exists(file));
}

TEST_F(BlockCommandTest, ReadInsertsUpToCtrlZAsTheBlock) {
  fake::FakeHost host;
  host.textBytes = "AAA\r\nCCC\r\n";
  // Offset 5 is the start of the CCC line, so the insertion pushes that line down whole.
  host.cursorAt = 5;
  host.blockRange = {0, 0};
  // The block starts hidden so that the check further down proves the read shows it.
  host.shown = false;
  put(path("IN.ASM"), "BBB\r\n\x1A");
  host.type(path("IN") + "<Enter>");
  readBlockCommand(host);
  EXPECT_EQ(host.textBytes, "AAA\r\nBBB\r\nCCC\r\n");
  EXPECT_EQ(host.blockRange.start, 5u);
  // Only five bytes were inserted, since the 0x1A is dropped, so the block ends at 5 + 5 = 10.
  EXPECT_EQ(host.blockRange.end, 10u);
  EXPECT_TRUE(host.shown);
  EXPECT_EQ(host.cursorAt, 5u);
  EXPECT_TRUE(host.modified);
}

TEST_F(BlockCommandTest, ReadLfFileGetsCrLf) {
  fake::FakeHost host;
  put(path("lf.asm"), "a\nb\n");
  host.type(path("lf.asm") + "<Enter>");
  readBlockCommand(host);
  EXPECT_EQ(host.textBytes, "a\r\nb\r\n");
}

TEST_F(BlockCommandTest, ReadNotFoundAsksAgain) {
  fake::FakeHost host;
  put(path("there.asm"), "T");
  const std::string missing = path("nothere.asm");
  host.type(missing + "<Enter><Esc><^A>" + path("there.asm") + "<Enter>");
  readBlockCommand(host);
  EXPECT_TRUE(host.statusShown("File " + missing + " not found. Press <ESC>"));
  EXPECT_EQ(host.textBytes, "T");
  EXPECT_TRUE(host.backend().exhausted());
}

// A FIFO (no writer, no reader) named at either prompt is refused with the
// reason, before the overwrite question, and the name is asked for again.
// Run in a child that would be ended were it to hang.
TEST_F(BlockCommandTest, AFifoIsRefusedAtReadAndWriteWithoutBlocking) {
  const std::string fifo = path("PIPE.ASM");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // Each failed check returns its own number, which tells the parent which step went wrong.
  const int result = platform::testing::runInChild([&] {
    fake::FakeHost host;
    host.textBytes = "AAA\r\n";
    host.blockRange = {0, 5};
    host.type(fifo + "<Enter><Esc><^U><Esc>");
    writeBlockCommand(host);
    if (!host.statusShown("Unable to create " + fifo + ": is a FIFO. Press <ESC>")) return 1;
    // The refusal is looked up before the command asks about overwriting, so the question must not
    // appear for a FIFO.
    if (host.statusShown("Overwrite old ")) return 2;
    host.type("<Enter><Esc><^U><Esc>");  // the name is offered again
    readBlockCommand(host);
    if (!host.statusShown("Cannot read file " + fifo + ": is a FIFO. Press <ESC>")) return 3;
    // A refused read goes back to the prompt before the text is marked as modified.
    if (host.textBytes != "AAA\r\n" || host.modified) return 4;
    return host.backend().exhausted() ? 0 : 5;
  });
  EXPECT_EQ(result, 0) << "-1: it hung";
}

// An empty name names no file: nothing is looked for, nothing changes.
// A file named as the directory with the default extension (what an empty
// name expands to) is not read.
TEST_F(BlockCommandTest, ReadWithAnEmptyNameDoesNothing) {
  fake::FakeHost host;
  host.textBytes = "AAA\r\n";
  put(dir_ + ".ASM", "not this");
  put(dir_ + ".asm", "not this");
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  host.type("<Enter>");
  readBlockCommand(host);
  // These two files lie beside dir_, not in it, so TearDown would leave them behind.
  std::remove((dir_ + ".ASM").c_str());
  std::remove((dir_ + ".asm").c_str());
  EXPECT_EQ(host.textBytes, "AAA\r\n");
  EXPECT_FALSE(host.modified);
  EXPECT_TRUE(host.backend().exhausted());
  EXPECT_EQ(host.backend().overrun(), 0);
}

TEST_F(BlockCommandTest, ReadLargerThanFreeSpaceLess500InsertsNothing) {
  struct Case {
    std::size_t fileSize;
    bool fits;
  } cases[] = {{499, true}, {500, false}, {5000, false}};
  for (const auto& c : cases) {
    fake::FakeHost host;
    // 1010 less the 10 bytes of text leaves 1000, and the reserve of 500 leaves a room of 500. A
    // file of 499 bytes fits; one of 500 fills the room and is turned away.
    host.limit = 1010;
    host.textBytes = std::string(10, 't');  // 1000 free, room 500
    put(path("big.asm"), std::string(c.fileSize, 'b'));
    host.type(path("big.asm") + "<Enter>" + (c.fits ? "" : "<Esc>"));
    readBlockCommand(host);
    EXPECT_EQ(host.textBytes.size(), c.fits ? 10 + c.fileSize : 10u) << c.fileSize;
    // True even when nothing was inserted, because the command marks the text modified before it
    // looks at the out of space result.
    EXPECT_TRUE(host.modified);
    EXPECT_TRUE(host.backend().exhausted()) << c.fileSize;
    EXPECT_EQ(host.statusShown("ERROR: Out of space. Press <ESC>"), !c.fits) << c.fileSize;
  }
}

TEST_F(BlockCommandTest, PrintSendsTheBlockOrTheWholeText) {
  struct Case {
    SearchRange block;
    bool shown;
    std::string want;
  } cases[] = {
      {{2, 5}, true, "CDE"},
      {{2, 5}, false, "ABCDEFG\r\n"},
      {{4, 4}, true, "ABCDEFG\r\n"},
  };
  // A hidden block and an empty one both make the command print the whole text.
  for (const auto& c : cases) {
    fake::FakeHost host;
    host.textBytes = "ABCDEFG\r\n";
    host.blockRange = c.block;
    host.shown = c.shown;
    const std::string out = path("printed");
    // The printer is a shell command that gets the bytes on its input; cat replaces the output
    // file in each round, so no case sees the bytes of the one before.
    host.printer = "cat > '" + out + "'";
    printCommand(host);
    EXPECT_EQ(contents(out), c.want);
    EXPECT_EQ(host.backend().presented().at(1, 1).ch, 'P');  // "Printing" was shown
    EXPECT_EQ(host.statusText().substr(0, 8), "Printing");
  }
}

}  // namespace
}  // namespace vorn::editor
