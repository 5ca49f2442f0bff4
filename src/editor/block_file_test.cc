/*
 * Checks the file side of block files on real files in a temporary directory: the bytes a write
 * leaves, what a read keeps of them, and how both treat names that are no regular file. Tables go
 * through line ends, the end mark and the limits of the room. Failed writes are produced by
 * lowering the file size limit, and FIFOs and devices are tried under a guard against hanging;
 * both happen in a child process that answers with an exit code, because a failed EXPECT in the
 * child would be lost to the parent.
 */
#include "editor/block_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/child_process_guard.h"

namespace vorn::editor {
namespace {

class BlockFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "blockfileXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  // Returns an empty string for a missing file too, so tests of absence open the file themselves.
  static std::string contents(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void put(const std::string& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::string dir_;
};

TEST_F(BlockFileTest, WriteFollowsTheTextsLineEnds) {
  struct Case {
    const char* name;
    std::string block;
    bool lfFile;
    std::string want;
  } cases[] = {
      {"crlf", "LDAA #1\r\nRTS\r\n", false, "LDAA #1\r\nRTS\r\n\x1A"},
      {"lf", "LDAA #1\r\nRTS\r\n", true, "LDAA #1\nRTS\n"},
      {"lone-cr", "A\rB\r\n", true, "A\rB\n"},
      {"empty", "", false, "\x1A"},
  };
  // With LF output only the CR of a CR LF pair goes, so the lone CR between A and B stays. An
  // empty CR LF block still gives a file of one byte, the end mark.
  for (const auto& c : cases) {
    std::string p = path(c.name);
    // The old contents are longer than any block here, so a write that failed to drop the old tail
    // would show.
    put(p, "old contents that are longer than the block");
    EXPECT_EQ(writeBlockFile(p, c.block, c.lfFile), BlockWriteResult::kWritten) << c.name;
    EXPECT_EQ(contents(p), c.want) << c.name;
  }
}

TEST_F(BlockFileTest, WriteIntoAMissingDirectoryCannotCreate) {
  // Parent directories are not made on the way: a missing one counts as a failure to create, not
  // as a full disk.
  EXPECT_EQ(writeBlockFile(path("no/such/dir.asm"), "x", false), BlockWriteResult::kCreateFailed);
}

// Runs writeBlockFile in a child whose files may not grow past `limit`
// bytes (SIGXFSZ ignored, so the write fails with EFBIG instead of killing
// it). Works as root too, unlike a read-only directory.
int writeWithSizeLimit(const std::string& p, const std::string& block, bool lfFile, rlim_t limit) {
  // A lowered limit holds for the whole process, so it is set only in a child, and the test
  // process can go on writing files.
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(100);
    // The result becomes the exit code, 0 to 2. That leaves 100 free for a limit that could not be
    // set, and -1 for a child that did not exit normally.
    _exit(static_cast<int>(writeBlockFile(p, block, lfFile)));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(BlockFileTest, DiskFullDeletesThePartialFile) {
  std::string block(4000, 'x');
  std::string p = path("full.asm");
  EXPECT_EQ(writeWithSizeLimit(p, block, false, 1000), static_cast<int>(BlockWriteResult::kDiskFull));
  EXPECT_FALSE(std::ifstream(p).good()) << "partial file left behind";
  // LF output has no end mark, so 3999 bytes lack one byte of the block itself. That must fail,
  // though a missing end mark alone is forgiven.
  EXPECT_EQ(writeWithSizeLimit(p, block, true, 3999), static_cast<int>(BlockWriteResult::kDiskFull));
  EXPECT_FALSE(std::ifstream(p).good());
}

// The old file of the name is only replaced by a complete new one.
TEST_F(BlockFileTest, DiskFullKeepsTheOldFileAsItWas) {
  std::string p = path("kept.asm");
  put(p, "the old file");
  EXPECT_EQ(writeWithSizeLimit(p, std::string(4000, 'x'), false, 1000),
            static_cast<int>(BlockWriteResult::kDiskFull));
  EXPECT_EQ(contents(p), "the old file");
  // The new contents go to a temporary file beside the target, so the directory is listed to show
  // that a failed write removes it as well.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"kept.asm"}) << "a temporary file was left behind";
}

TEST_F(BlockFileTest, MissingEndMarkAloneIsAccepted) {
  std::string block(4000, 'x');
  std::string p = path("almost.asm");
  // The block takes all 4000 bytes allowed and only the 0x1A, byte 4001, cannot be written. A read
  // stops at the end of the file just as well, so this counts as written.
  EXPECT_EQ(writeWithSizeLimit(p, block, false, 4000), static_cast<int>(BlockWriteResult::kWritten));
  EXPECT_EQ(contents(p), block);
}

TEST_F(BlockFileTest, ReadTable) {
  // In the second row the literal is split after the 0x1A because a hex escape takes in every hex
  // digit that follows, and C and D are hex digits.
  struct Case {
    const char* name;
    std::string file;
    std::size_t room;
    BlockReadStatus status;
    std::string want;
  } cases[] = {
      {"ends-in-ctrl-z", "NOP\r\nRTS\r\n\x1A", 100, BlockReadStatus::kRead, "NOP\r\nRTS\r\n"},
      {"cut-at-first-ctrl-z", "AB\x1A" "CD\x1A", 100, BlockReadStatus::kRead, "AB"},
      {"lf-file", "NOP\nRTS\n", 100, BlockReadStatus::kRead, "NOP\r\nRTS\r\n"},
      {"mixed-stays", "A\r\nB\n", 100, BlockReadStatus::kRead, "A\r\nB\n"},
      {"empty", "", 100, BlockReadStatus::kRead, ""},
      {"fills-the-room", std::string(100, 'x'), 100, BlockReadStatus::kOutOfSpace, ""},
      {"larger-than-room", std::string(5000, 'x'), 100, BlockReadStatus::kOutOfSpace, ""},
      {"one-below-room", std::string(99, 'x'), 100, BlockReadStatus::kRead, std::string(99, 'x')},
      {"no-room", "x", 0, BlockReadStatus::kOutOfSpace, ""},
      {"lf-grows-past-room", std::string(60, '\n'), 100, BlockReadStatus::kOutOfSpace, ""},
  };
  // The room is tested twice, on the raw file and after conversion: 60 LF bytes fit into 100 but
  // grow to 120 with their CRs. A file with even one CR LF pair is not converted, so its lone LF
  // stays. On kOutOfSpace no bytes are handed back.
  for (const auto& c : cases) {
    std::string p = path(c.name);
    put(p, c.file);
    BlockReadResult r = readBlockFile(p, c.room);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.bytes, c.want) << c.name;
  }
}

// Only regular files are read, and nothing waits on a FIFO or a device
// (run in a child that would be ended were it to hang). The process's own
// memory file is a regular file whose first read fails.
TEST_F(BlockFileTest, ReadErrorsAreTold) {
  ::mkfifo(path("fifo.asm").c_str(), 0644);
  ::symlink("/dev/zero", path("zero.asm").c_str());
  struct Case {
    std::string name;
    BlockReadStatus status;
    platform::OpenRefusal refusal;
  } cases[] = {
      {path("missing.asm"), BlockReadStatus::kNotFound, platform::OpenRefusal::kMissing},
      {dir_, BlockReadStatus::kRefused, platform::OpenRefusal::kDirectory},
      {path("fifo.asm"), BlockReadStatus::kRefused, platform::OpenRefusal::kFifo},
      {path("zero.asm"), BlockReadStatus::kRefused, platform::OpenRefusal::kDevice},
      {"/proc/self/mem", BlockReadStatus::kReadError, platform::OpenRefusal::kNone},
  };
  // The refusal is kNone for the memory file because it opens and fails only when read. The link
  // to /dev/zero is followed and refused as a device, which would otherwise supply bytes without
  // end.
  for (const Case& c : cases) {
    // Each case has its own child, so one that hangs does not keep the others from being tried.
    const int result = platform::testing::runInChild([&] {
      const BlockReadResult r = readBlockFile(c.name, 100);
      return r.status == c.status && r.refusal == c.refusal && r.bytes.empty() ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << c.name << " (-1: it hung)";
  }
}

TEST_F(BlockFileTest, WriteRefusesWhatIsNoRegularFileWithoutBlocking) {
  ::mkfifo(path("fifo.asm").c_str(), 0644);  // no reader: opening it to write would hang
  ::mkdir(path("dir.asm").c_str(), 0755);
  for (const char* name : {"fifo.asm", "dir.asm"}) {
    const int result = platform::testing::runInChild([&] {
      platform::OpenRefusal why = platform::OpenRefusal::kNone;
      if (blockFileRefusal(path(name)) == platform::OpenRefusal::kNone) return 1;
      if (writeBlockFile(path(name), "x", false, &why) != BlockWriteResult::kCreateFailed) return 2;
      // The reason given by the write has to match the one looked up beforehand, so the user is
      // told the same thing whichever check catches the name.
      return why == blockFileRefusal(path(name)) ? 0 : 3;
    });
    EXPECT_EQ(result, 0) << name << " (-1: it hung)";
  }
  // A name that nothing holds is no refusal; otherwise no new file could be written.
  EXPECT_EQ(blockFileRefusal(path("new.asm")), platform::OpenRefusal::kNone);
}

TEST_F(BlockFileTest, WriteGoesThroughALinkAndKeepsTheMode) {
  // The link made below holds a bare name, which is resolved from the directory of the link and
  // not from the working directory.
  put(path("real.asm"), "old");
  ::chmod(path("real.asm").c_str(), 0600);
  ::symlink("real.asm", path("link.asm").c_str());
  ASSERT_EQ(writeBlockFile(path("link.asm"), "NEW\r\n", false), BlockWriteResult::kWritten);
  EXPECT_EQ(contents(path("real.asm")), "NEW\r\n\x1A");
  struct stat st {};
  // lstat looks at the link itself. Had the new file been put in place of the link, this would
  // find a regular file.
  ASSERT_EQ(::lstat(path("link.asm").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(path("real.asm").c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(BlockFileTest, WrittenBlockReadsBackTheSame) {
  const std::string block = "START LDAA #$10\r\n\tSTAA $1000\r\n";
  // The two ways back differ: the CR LF file loses its end mark on reading, the LF file gets its
  // CRs back. The second works because every line end in the block is a CR LF pair.
  for (bool lf : {false, true}) {
    std::string p = path(lf ? "rt-lf" : "rt-crlf");
    ASSERT_EQ(writeBlockFile(p, block, lf), BlockWriteResult::kWritten);
    BlockReadResult r = readBlockFile(p, 1000);
    EXPECT_EQ(r.status, BlockReadStatus::kRead);
    EXPECT_EQ(r.bytes, block) << lf;
  }
}

}  // namespace
}  // namespace vorn::editor
