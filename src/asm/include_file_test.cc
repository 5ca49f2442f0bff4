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
  std::vector<char> buffer(IncludeFile::kBufferSize);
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

// The lines of `bytes` by the rules, for comparison: the text up to a ^Z,
// cut at each LF (none after a last LF), one CR before the cut dropped,
// each line cut to maxLength.
std::vector<std::string> plainLines(const std::string& bytes, std::size_t maxLength) {
  const std::string text = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (true) {
    const std::size_t lf = text.find('\n', from);
    std::string line = text.substr(from, lf == std::string::npos ? std::string::npos : lf - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(0, maxLength));
    if (lf == std::string::npos) break;
    from = lf + 1;
    if (from == text.size()) break;
  }
  return lines;
}

// Files of many short lines, so that most lines are taken from the map of
// line ends: lengths around the map's word (56 to 72 characters from any
// start) and twice that, CR LF and LF, lone CRs, a CR LF split by the end of
// a block, a ^Z anywhere or at the start of a line, and the last line with and without a line end.
TEST(IncludeFileReader, LinesTakenFromTheMapAreTheLinesOfTheFile) {
  std::mt19937 rng(11);
  for (int file = 0; file < 40; ++file) {
    std::string bytes;
    const std::size_t size = file % 4 == 0 ? rng() % 300 : IncludeFile::kBlockSize * (1 + file % 3) + rng() % 5000;
    while (bytes.size() < size) {
      std::size_t length;
      switch (rng() % 6) {
        case 0: length = rng() % 8; break;
        case 1: length = 56 + rng() % 17; break;
        case 2: length = 112 + rng() % 24; break;
        case 3: length = 250 + rng() % 12; break;
        default: length = rng() % 50; break;
      }
      for (std::size_t c = 0; c < length; ++c) {
        bytes += rng() % 40 == 0 ? '\r' : static_cast<char>('A' + rng() % 26);
      }
      bytes += rng() % 2 == 0 ? "\r\n" : "\n";
    }
    // A CR LF across the end of the first block.
    if (bytes.size() > IncludeFile::kBlockSize + 2) {
      bytes[IncludeFile::kBlockSize - 1] = '\r';
      bytes[IncludeFile::kBlockSize] = '\n';
    }
    if (file % 5 == 1) bytes.pop_back();  // no line end after the last line
    if (file % 3 == 2) bytes[rng() % bytes.size()] = '\x1A';
    if (file % 3 == 1) {  // a ^Z as the first byte of a line
      const std::size_t lf = bytes.find('\n', rng() % bytes.size());
      if (lf != std::string::npos && lf + 1 < bytes.size()) bytes[lf + 1] = '\x1A';
    }
    ASSERT_EQ(readLines(bytes, 255), plainLines(bytes, 255)) << "file " << file;
    ASSERT_EQ(readLines(bytes, 60), plainLines(bytes, 60)) << "file " << file;
  }
}

}  // namespace
}  // namespace vorn::asm_
