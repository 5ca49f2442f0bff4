#include "editor/block_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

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
  for (const auto& c : cases) {
    std::string p = path(c.name);
    put(p, "old contents that are longer than the block");
    EXPECT_EQ(writeBlockFile(p, c.block, c.lfFile), BlockWriteResult::kWritten) << c.name;
    EXPECT_EQ(contents(p), c.want) << c.name;
  }
}

TEST_F(BlockFileTest, WriteIntoAMissingDirectoryCannotCreate) {
  EXPECT_EQ(writeBlockFile(path("no/such/dir.asm"), "x", false), BlockWriteResult::kCreateFailed);
}

// Runs writeBlockFile in a child whose files may not grow past `limit`
// bytes (SIGXFSZ ignored, so the write fails with EFBIG instead of killing
// it). Works as root too, unlike a read-only directory.
int writeWithSizeLimit(const std::string& p, const std::string& block, bool lfFile, rlim_t limit) {
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(100);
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
  EXPECT_EQ(writeWithSizeLimit(p, block, true, 3999), static_cast<int>(BlockWriteResult::kDiskFull));
  EXPECT_FALSE(std::ifstream(p).good());
}

TEST_F(BlockFileTest, MissingEndMarkAloneIsAccepted) {
  std::string block(4000, 'x');
  std::string p = path("almost.asm");
  EXPECT_EQ(writeWithSizeLimit(p, block, false, 4000), static_cast<int>(BlockWriteResult::kWritten));
  EXPECT_EQ(contents(p), block);
}

TEST_F(BlockFileTest, ReadTable) {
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
  for (const auto& c : cases) {
    std::string p = path(c.name);
    put(p, c.file);
    BlockReadResult r = readBlockFile(p, c.room);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.bytes, c.want) << c.name;
  }
}

TEST_F(BlockFileTest, ReadErrorsAreTold) {
  EXPECT_EQ(readBlockFile(path("missing.asm"), 100).status, BlockReadStatus::kNotFound);
  EXPECT_EQ(readBlockFile(dir_, 100).status, BlockReadStatus::kReadError);  // a directory opens but won't read
}

TEST_F(BlockFileTest, WrittenBlockReadsBackTheSame) {
  const std::string block = "START LDAA #$10\r\n\tSTAA $1000\r\n";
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
