#include "asm/include_file.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "asm/assembly_fixture.h"

namespace vorn::asm_ {
namespace {

// Reads every line of `bytes` written to a file.
std::vector<std::string> readLines(const std::string& bytes, std::size_t maxLength = 255) {
  testing::TempDir dir;
  {
    std::ofstream out(dir.path() + "/F.ASM", std::ios::binary);
    out << bytes;
  }
  std::vector<char> buffer(IncludeFile::kBlockSize + IncludeFile::kSlack);
  std::vector<char> scratch(maxLength);
  IncludeFile file;
  EXPECT_TRUE(file.open((dir.path() + "/F.ASM").c_str(), buffer.data()));
  std::vector<std::string> lines;
  bool ended = false;
  while (!ended && lines.size() < 1000000) {
    lines.emplace_back(file.readLine(maxLength, scratch.data(), &ended));
  }
  return lines;
}

TEST(IncludeFileReader, LineEnds) {
  using L = std::vector<std::string>;
  EXPECT_EQ(readLines(""), L{""});
  EXPECT_EQ(readLines("A"), L{"A"});
  EXPECT_EQ(readLines("A\n"), L{"A"});
  EXPECT_EQ(readLines("A\r\nB\r\n"), (L{"A", "B"}));
  EXPECT_EQ(readLines("A\nB"), (L{"A", "B"}));
  EXPECT_EQ(readLines("A\n\nB\n"), (L{"A", "", "B"}));
  EXPECT_EQ(readLines("A\rB\n"), L{"A\rB"});  // a lone CR is part of the line
  EXPECT_EQ(readLines("A\r"), L{"A"});
  EXPECT_EQ(readLines("A\nB\x1A" "C\nD\n"), (L{"A", "B"}));
  EXPECT_EQ(readLines("A\n\x1A" "B\n"), L{"A"});
  EXPECT_EQ(readLines("\x1A"), L{""});
}

TEST(IncludeFileReader, BlockBoundariesAndLongLines) {
  // Lines of every length around the block size, against a plain splitter.
  std::mt19937 rng(7);
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    std::size_t length = rng() % 300;
    if (i % 500 == 7) length = IncludeFile::kBlockSize + 100;  // longer than a block
    std::string line;
    for (std::size_t c = 0; c < length; ++c) line += static_cast<char>('a' + rng() % 26);
    bytes += line + (rng() % 2 ? "\r\n" : "\n");
    expected.push_back(line.substr(0, 255));
  }
  EXPECT_EQ(readLines(bytes), expected);
}

}  // namespace
}  // namespace vorn::asm_
