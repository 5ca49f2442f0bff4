#include "asm/source_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "asm/assembly_fixture.h"

namespace vorn::asm_ {
namespace {

using testing::newRunState;
using testing::setLine;
using testing::TestSequence;
using testing::TempDir;

struct NormalCase {
  std::string raw;
  std::string normal;
};

class NormalForm : public ::testing::TestWithParam<NormalCase> {};

TEST_P(NormalForm, Builds) {
  auto run = newRunState();
  setLine(*run, GetParam().raw);
  EXPECT_EQ(std::string(run->line.normal()), GetParam().normal);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NormalForm,
    ::testing::Values(
        NormalCase{"", " "},                         // empty line: one blank
        NormalCase{"      ", " "},                   // blanks only
        NormalCase{";comment", ""},                  // ; in column 1
        NormalCase{"*comment", ""},                  // * in column 1
        NormalCase{"  lda  #'a' ;comment", " LDA #\"a' "},
        NormalCase{"\tldaa\t5,x", " LDAA 5,X "},
        NormalCase{"loop: nop", "LOOP: NOP "},
        NormalCase{" db \"it's\"", " DB \"it'S\"" + std::string(139, ' ') + "'"},
        NormalCase{" db 'a;b c'", " DB \"a;b c' "},  // ; and blanks kept in strings
        NormalCase{" fcb \"x\"", " FCB \"x' "},      // either quote closes
        NormalCase{"NOP ", "NOP "}));

TEST(NormalForm, OnlyTheFirst150CharactersCount) {
  auto run = newRunState();
  std::string raw = "A" + std::string(148, 'B') + "CDEFG";  // 154 characters
  setLine(*run, raw);
  EXPECT_EQ(run->line.normalLength, 150);
  EXPECT_EQ(std::string(run->line.normal()), "A" + std::string(148, 'B') + "C");
}

TEST(NormalForm, UnclosedStringNeverOverflows) {
  auto run = newRunState();
  std::string raw = "'" + std::string(149, 'x');
  setLine(*run, raw);
  EXPECT_LE(run->line.normalLength, 150);
  EXPECT_EQ(run->line.normalText[0], '"');
}

TEST(NormalForm, QuoteAtPosition150GetsNoClosingMark) {
  auto run = newRunState();
  std::string raw = "A" + std::string(148, 'B') + "'";
  setLine(*run, raw);
  EXPECT_EQ(std::string(run->line.normal()), "A" + std::string(148, 'B') + "\"");
}

// The normal form found on masks for short lines is the one of the
// general way, which long lines and lines with quotes take: generated
// lines of every length up to 170 with runs of blanks and tabs, lower
// case, quotes of both kinds and comments, each read both from the end of
// its own allocation and followed by more text that must not be taken.
TEST(NormalForm, TheShortWayAndTheGeneralWayAgree) {
  const std::string alphabet = "AbXyz09  \t\t,#{}$;'\"\x80\x1A";
  TestSequence sequence(777);
  auto next = [&](std::uint64_t n) { return sequence.below(n); };
  SourceLine shortWay;
  SourceLine generalWay;
  for (int i = 0; i < 50000; ++i) {
    std::string raw;
    const std::size_t length = next(171);
    // Mostly ordinary characters, so that lines of every length get past
    // their first blank, quote or comment.
    while (raw.size() < length) raw += next(4) != 0 ? "aQ5_"[next(4)] : alphabet[next(alphabet.size())];
    const std::string after = next(2) == 0 ? "" : std::string(200, next(2) == 0 ? ';' : 'q');
    std::vector<char> text(raw.begin(), raw.end());
    text.insert(text.end(), after.begin(), after.end());
    for (SourceLine* line : {&shortWay, &generalWay}) {
      line->rawData = text.data();
      line->rawLength = static_cast<std::uint16_t>(raw.size());
      line->rawReadable = text.size();
    }
    normaliseLine(shortWay, true);
    normaliseLine(generalWay, false);
    ASSERT_EQ(std::string(shortWay.normal()), std::string(generalWay.normal())) << raw;
    ASSERT_EQ(shortWay.normalText[shortWay.normalLength], ' ') << raw;
    ASSERT_EQ(generalWay.normalText[generalWay.normalLength], ' ') << raw;
  }
}

// Reads every line of an editor text through fetchLine.
std::vector<std::string> readAll(RunState& run, std::string_view text) {
  setEditorText(run, text);
  std::vector<std::string> lines;
  while (!run.endOfSource && lines.size() < 100) {
    fetchLine(run);
    lines.emplace_back(run.line.raw());
  }
  return lines;
}

TEST(EditorText, LineEnds) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"\x1A", {""}},
      {"A\x1A", {"A"}},
      {"A\r\n\x1A", {"A"}},
      {"A\r\nB\x1A", {"A", "B"}},
      {"A\r\n\r\nB\r\n\x1A", {"A", "", "B"}},
      {"A\r\nB", {"A", "B"}},  // the end of the text counts as ^Z
      {"", {""}},
  };
  for (const Case& c : cases) {
    auto run = newRunState();
    EXPECT_EQ(readAll(*run, c.text), c.lines) << c.text;
    EXPECT_EQ(run->levels[1].lineCount, c.lines.size());
    EXPECT_EQ(run->totalLines, c.lines.size());
  }
}

TEST(EditorText, StaysAtTheEnd) {
  auto run = newRunState();
  readAll(*run, "A\x1A" "B");
  readSourceLine(*run);
  EXPECT_EQ(std::string(run->line.raw()), "");
  EXPECT_TRUE(run->endOfSource);
}

// The file stays open while its last line is carried out, so that the
// line's level and number are its own; the next read closes it.
TEST(IncludeFile, CrLfAndLfLinesAndTheLastLineBeforeClosing) {
  TempDir dir;
  dir.writeFile("CRLF.ASM", {"one", "two"}, "\r\n");
  dir.writeFile("LF.ASM", {"one", "two"}, "\n");
  for (const char* name : {"CRLF.ASM", "LF.ASM"}) {
    auto run = newRunState();
    setEditorText(*run, "X\x1A");
    openInclude(*run, std::string("\"") + name + "'");
    ASSERT_EQ(run->fatalState, 0);
    EXPECT_EQ(run->level, 2);
    readSourceLine(*run);
    EXPECT_EQ(std::string(run->line.raw()), "one");
    EXPECT_EQ(run->level, 2);
    readSourceLine(*run);
    EXPECT_EQ(std::string(run->line.raw()), "two");
    EXPECT_EQ(run->level, 2);
    EXPECT_EQ(run->levels[2].lineCount, 2);
    EXPECT_TRUE(sourceEnded(*run));
    EXPECT_TRUE(moreLines(*run));  // the editor text's line
    EXPECT_TRUE(run->fromInclude);
    readSourceLine(*run);
    EXPECT_EQ(run->level, 1);
    EXPECT_EQ(std::string(run->line.raw()), "X");
    EXPECT_FALSE(run->fromInclude);
    EXPECT_FALSE(moreLines(*run));
  }
}

TEST(IncludeFile, EmptyFileGivesOneEmptyLine) {
  TempDir dir;
  dir.writeFile("E.ASM", {});
  auto run = newRunState();
  setEditorText(*run, "\x1A");
  openInclude(*run, "\"E.ASM'");
  readSourceLine(*run);
  EXPECT_EQ(run->line.rawLength, 0);
  EXPECT_EQ(run->line.normalLength, 1);
  EXPECT_TRUE(sourceEnded(*run));
}

TEST(IncludeFile, CtrlZEndsTheFileAndLongLinesAreCut) {
  TempDir dir;
  dir.writeFile("Z.ASM", {std::string(300, 'A'), "B\x1A", "never"}, "\n");
  auto run = newRunState();
  setEditorText(*run, "\x1A");
  openInclude(*run, "\"Z.ASM'");
  readSourceLine(*run);
  EXPECT_EQ(run->line.rawLength, kRawCapacity);
  readSourceLine(*run);
  EXPECT_EQ(std::string(run->line.raw()), "B");
  EXPECT_TRUE(sourceEnded(*run));
}

TEST(IncludeFile, MissingAndTooDeep) {
  TempDir dir;
  dir.writeFile("I.ASM", {"x", "y"});
  auto run = newRunState();
  openInclude(*run, "\"NONE.ASM'");
  EXPECT_EQ(run->fatalState, kFatalIncludeNotFound);
  EXPECT_EQ(run->level, 1);

  run = newRunState();
  for (int i = 0; i < 9; ++i) openInclude(*run, "\"I.ASM'");
  EXPECT_EQ(run->fatalState, 0);
  EXPECT_EQ(run->level, 10);
  openInclude(*run, "\"I.ASM'");
  EXPECT_EQ(run->fatalState, kFatalIncludeTooDeep);
  EXPECT_EQ(run->level, 10);
  closeIncludes(*run);
  EXPECT_EQ(run->level, 1);
}

}  // namespace
}  // namespace vorn::asm_
