/*
 * Drives a ListingWriter directly with ready-made addresses, code bytes and texts, and compares
 * the finished listing with text built by hand. The fixture opens TEST.LST in a temporary
 * directory; a test makes its writing calls and then calls lines(), which closes the listing, puts
 * it in place and splits it. Nothing can be read under that name earlier, since the writer works
 * on a temporary file beside it. Some tests feed a second writer the same input another way and
 * compare the two files. Tests that skip writeFirstPageHeader get no header on page 1, so their
 * listings start with the first line written.
 */
#include "asm/listing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory_resource>
#include <string>
#include <vector>

#include "asm/opcode_table.h"
#include "asm/symbols.h"
#include "asm/tool_runner.h"

namespace vorn::asm_ {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The title shows this moment as 03/07/2026 09:05, zero-padded. kTitle stops before the page
// number, which the tests append.
const platform::DateTime kWhen{2026, 3, 7, 9, 5};
const std::string kTitle =
    "TEST.ASM               Assembled with VORN   03/07/2026  09:05  PAGE ";

// Writes through a ListingWriter into a temporary file and reads the lines
// back (each must end in CR LF).
class ListingTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
  // literal. The source is given with a directory to show that the title takes just TEST.ASM from
  // it.
  void SetUp() override {
    char pattern[] = "/tmp/vorn_listing_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::string error;
    ASSERT_TRUE(writer_.createListingFile(dir_ + "/TEST.LST", "/some/dir/TEST.ASM", kWhen, &error))
        << error;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  // Ends the listing, so it belongs after the last writing call: with the file closed, further
  // writes do nothing.
  std::vector<std::string> lines() {
    std::string error;
    EXPECT_TRUE(writer_.closeListingFile(&error)) << error;
    const std::string text = tools::readWholeFile(dir_ + "/TEST.LST");
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find("\r\n", start);
      EXPECT_NE(end, std::string::npos) << "line without CR LF";
      // Without this break the search would go on from npos + 2, which wraps round to 1, and an
      // unended line would keep the loop running for good.
      if (end == std::string::npos) break;
      result.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return result;
  }

  // Leaves `readable` at its default, so the writer may read no further than the text's own end.
  // An empty `bytes` stands for a line without code, such as EQU or ORG.
  void code(std::uint16_t address, std::vector<std::uint8_t> bytes, std::uint8_t kind,
            bool cycles, std::string_view text) {
    writer_.listCodeLine(address, bytes.data(), static_cast<std::uint16_t>(bytes.size()), kind,
                         cycles, text);
  }

  std::string dir_;
  ListingWriter writer_;
};

// Page 1 opens with five lines and no form feed. Later pages put a "\f" line before the same five,
// which is why the tests count six there.
std::vector<std::string> firstPage(const std::string& header = "",
                                   const std::string& subheader = "") {
  return {"", kTitle + "1", header, subheader, ""};
}

// Without the cycle column the line number ends in column 20 and the text starts in column 23.
// Trailing blanks of the source are dropped, a tab is kept as one character, and a plain line
// shows its address only when it is a macro call.
TEST_F(ListingTest, CodeAndPlainLineLayouts) {
  writer_.writeFirstPageHeader();
  code(0xC000, {0x86, 0x41}, kKindByte, false, "START   LDAA #'A'   ");
  code(0xC002, {0x18, 0xCE, 0x12, 0x34}, kKindPrebyteWord, false, "\tLDY #$1234");
  code(0xC006, {}, kKindEqu, false, "COUNT EQU 10");
  writer_.listPlainLine(0xC006, false, false, "* a comment");
  writer_.listPlainLine(0xC006, false, false, "     ");
  writer_.listPlainLine(0xC006, true, false, " SHIFT 3");
  std::vector<std::string> expected = firstPage();
  for (const char* line : {
           " C000 8641         1  START   LDAA #'A'",
           " C002 18CE1234     2  \tLDY #$1234",
           " C006              3  COUNT EQU 10",
           "                   4  * a comment",
           "                   5  ",  // all blanks: the text is empty
           " C006 macro        6   SHIFT 3",
       }) {
    expected.push_back(line);
  }
  EXPECT_THAT(lines(), ElementsAreArray(expected));
  // The writer holds the number the next line will take: six numbered lines went out, so it stands
  // at 7.
  EXPECT_EQ(writer_.listingLineNumber(), 7);
}

// The bracketed count takes five more columns, which moves the line number's end to column 25 and
// the text to column 28. DB has code but is no instruction, and ORG has no code, so both leave the
// column blank.
TEST_F(ListingTest, CycleColumnShowsInstructionsWithCodeOnly) {
  writer_.writeFirstPageHeader();
  code(0xC000, {0x01}, kKindInherent, true, " NOP");
  code(0xC001, {0x02}, kKindInherent, true, " IDIV");
  code(0xC002, {0x96, 0x40, 0x00}, kKindDirectOrExtended, true, " LDAA $40");
  code(0xC004, {0x18, 0xA6, 0x00}, kKindPrebyteByte, true, " LDAA 0,Y");
  code(0xC007, {0x01, 0x02}, kKindByteData, true, " DB 1,2");
  code(0xC009, {}, kKindOrg, true, " ORG $D000");
  writer_.listPlainLine(0xD000, false, true, "; note");
  writer_.listPlainLine(0xD000, true, true, " MAC");
  std::vector<std::string> expected = firstPage();
  for (const char* line : {
           " C000 [02] 01           1   NOP",
           " C001 [41] 02           2   IDIV",
           " C002 [03] 964000       3   LDAA $40",
           " C004 [99] 18A600       4   LDAA 0,Y",
           " C007      0102         5   DB 1,2",
           " C009                   6   ORG $D000",
           "                        7  ; note",
           " D000 macro             8   MAC",
       }) {
    expected.push_back(line);
  }
  EXPECT_THAT(lines(), ElementsAreArray(expected));
}

// Seven bytes split as 4 + 3 and nine as 4 + 4 + 1. The continuations start under the first code
// byte, after 6 blanks without the cycle column and 11 with it, and end in one blank. They take no
// number, so the second source line is 2.
TEST_F(ListingTest, BytesBeyondFourContinueOnUnnumberedLines) {
  writer_.writeFirstPageHeader();
  code(0x0100, {1, 2, 3, 4, 5, 6, 7}, kKindByteData, false, " DB 1,2,3,4,5,6,7");
  code(0x0107, {1, 2, 3, 4, 5, 6, 7, 8, 9}, kKindByteData, true, " DB 1,2,3,4,5,6,7,8,9");
  std::vector<std::string> expected = firstPage();
  for (const char* line : {
           " 0100 01020304     1   DB 1,2,3,4,5,6,7",
           "      050607 ",
           " 0107      01020304     2   DB 1,2,3,4,5,6,7,8,9",
           "           05060708 ",
           "           09 ",
       }) {
    expected.push_back(line);
  }
  EXPECT_THAT(lines(), ElementsAreArray(expected));
}

TEST_F(ListingTest, FullStopLinesAreDroppedAndTakeNoNumber) {
  writer_.writeFirstPageHeader();
  writer_.listPlainLine(0, false, false, ".ENDIF");
  code(0, {}, kKindEndIf, true, ".ENDIF");
  code(0, {}, kKindEndIf, false, "ABCDE.X");  // sixth character of the text
  writer_.listPlainLine(0, false, false, "after");
  std::vector<std::string> expected = firstPage();
  expected.push_back("                   1  after");
  EXPECT_THAT(lines(), ElementsAreArray(expected));
}

TEST_F(ListingTest, SeventyLinesBreakAfterFiftyEightOnPageOne) {
  // The first and last characters go whatever they are; the unequal quotes here show that they
  // need not match.
  writer_.setHeader("\"My header'");
  writer_.writeFirstPageHeader();
  writer_.setSubheader("\"Sub'");  // pass 2: shows from page 2 on
  for (int i = 1; i <= 70; ++i) writer_.listPlainLine(0, false, false, "; line");
  const std::vector<std::string> all = lines();
  // A line fits while the lines on the page plus 3 stay below the page length, so 66 allows 63:
  // five of header and 58 listed. Page 2 has six lines up to the end of its header and the
  // remaining 12 listed ones.
  ASSERT_EQ(all.size(), 63u + 6u + 12u);
  EXPECT_THAT(std::vector<std::string>(all.begin(), all.begin() + 5),
              ElementsAreArray(firstPage("My header")));
  EXPECT_EQ(all[62], "                  58  ; line");
  EXPECT_THAT(std::vector<std::string>(all.begin() + 63, all.begin() + 70),
              ElementsAre("\f", "", kTitle + "2", "My header", "Sub", "",
                          "                  59  ; line"));
  EXPECT_EQ(all.back(), "                  70  ; line");
}

// Listed lines of 100 characters with the default width of 79.
TEST_F(ListingTest, HundredCharacterLinesWrapAtTheLastBlankOrHard) {
  writer_.writeFirstPageHeader();
  // Blanks at columns 75 and 90 of the listed line: the break is after 75.
  const std::string text =
      std::string(52, 'a') + " " + std::string(14, 'b') + " " + std::string(10, 'c');
  writer_.listPlainLine(0, false, false, text);
  // No blank among columns 71..79: cut after column 79.
  writer_.listPlainLine(0, false, false, std::string(78, 'x'));
  const std::string first = "                   1  " + text;
  const std::string second = "                   2  " + std::string(78, 'x');
  ASSERT_EQ(first.size(), 100u);
  std::vector<std::string> expected = firstPage();
  // The blank at the break stays at the end of the first piece. The 25 characters left over are
  // pushed right to end in column 79, hence 54 blanks; the blank in column 90 lies beyond the
  // width and plays no part.
  expected.push_back(first.substr(0, 75));
  expected.push_back(std::string(79 - 25, ' ') + first.substr(75));  // ends in column 79
  expected.push_back(second.substr(0, 79));
  expected.push_back(std::string(79 - 21, ' ') + second.substr(79));
  EXPECT_THAT(lines(), ElementsAreArray(expected));
}

TEST_F(ListingTest, ContinuationLongerThanTheWidthWrapsAgain) {
  writer_.writeFirstPageHeader();
  ASSERT_TRUE(writer_.setPageWidth(40));
  writer_.writeListingLine(std::string(100, 'z'), false);
  // 40 z; then 29 blanks + 11 z four times; then 29 blanks + 16 z cut after
  // 11; then the last 5 z padded to end in column 40.
  std::vector<std::string> expected = firstPage();
  expected.push_back(std::string(40, 'z'));
  // A full continuation holds the width less 29 blanks, 40 - 29 = 11 characters, so 40 + 5 * 11 +
  // 5 accounts for the 100 z.
  for (int i = 0; i < 5; ++i) expected.push_back(std::string(29, ' ') + std::string(11, 'z'));
  expected.push_back(std::string(35, ' ') + std::string(5, 'z'));
  EXPECT_THAT(lines(), ElementsAreArray(expected));
}

// Lines built in the output buffer are wrapped, paged and dropped there;
// writeListingLine does the same from the text. Both must give the same
// file for lines of every length, blanks and full stops in varied places,
// page widths from the least on, and pages short enough to break often.
TEST_F(ListingTest, BuiltLinesWrapAndBreakLikeWrittenLines) {
  ListingWriter written;
  std::string error;
  ASSERT_TRUE(written.createListingFile(dir_ + "/WRITTEN.LST", "/some/dir/TEST.ASM", kWhen, &error))
      << error;
  // A fixed seed and 32-bit unsigned arithmetic, which wraps by definition, give the same lines on
  // every run, so a reported difference can be reproduced. The low eight bits are shifted out
  // because they repeat after short periods.
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  const std::uint16_t widths[] = {38, 39, 40, 47, 60, 79, 80, 100, 132};
  const std::uint16_t lengths[] = {9, 10, 13, 66};
  int number = 1;
  // 36 rounds pair each of the 9 widths with each of the 4 lengths: round 20, for example, takes
  // widths[2] = 40 and lengths[2] = 13. Both writers must get the same settings at the same point,
  // or their pages drift apart.
  for (int round = 0; round < 36; ++round) {
    const std::uint16_t width = widths[round % 9];
    const std::uint16_t length = lengths[round / 9];
    ASSERT_TRUE(writer_.setPageWidth(width));
    ASSERT_TRUE(written.setPageWidth(width));
    ASSERT_TRUE(writer_.setPageLength(length));
    ASSERT_TRUE(written.setPageLength(length));
    if (round % 5 == 0) {
      writer_.pageDirective();
      written.pageDirective();
    }
    for (int line = 0; line < 40; ++line) {
      std::string text;
      // At most 299 characters, 321 with the 22 columns before the text. That is within
      // kLocalLine, so these lines can take the path that wraps from a local copy.
      const std::uint32_t size = next(4) == 0 ? next(300) : next(120);
      for (std::uint32_t i = 0; i < size; ++i) {
        const std::uint32_t pick = next(12);
        // About one character in 12 is a blank and one in 96 a full stop; the others are the
        // letters b to l. Full stops have to stay rare, but some must land in column 23 or 28 to
        // exercise dropping.
        text += pick == 0 ? ' ' : pick == 1 && next(8) == 0 ? '.' : static_cast<char>('a' + pick);
      }
      if (!text.empty() && text.back() == ' ') text.back() = 'z';  // the writer drops trailing blanks
      writer_.listPlainLine(0, false, false, text);
      std::string digits = std::to_string(number);
      // Repeats the layout without a cycle column by hand: 16 blanks, the number in four columns,
      // two blanks. The padding needs a number below 10000, and 36 * 40 = 1440 lines keep it
      // there.
      const std::string built = std::string(16, ' ') + std::string(4 - digits.size(), ' ') + digits +
                                "  " + text;
      // A dropped line takes no number, so this count moves on exactly when the writer's own does.
      if (written.writeListingLine(built, true)) ++number;
    }
  }
  const std::vector<std::string> got = lines();
  ASSERT_TRUE(written.closeListingFile(&error)) << error;
  const std::string expected = tools::readWholeFile(dir_ + "/WRITTEN.LST");
  std::string built;
  for (const std::string& line : got) built += line + "\r\n";
  // mismatch stops at the end of the shorter text, so the files are equal only if both iterators
  // have reached their ends.
  const auto differ = std::mismatch(built.begin(), built.end(), expected.begin(), expected.end());
  EXPECT_TRUE(differ.first == built.end() && differ.second == expected.end())
      << "first difference at byte " << (differ.first - built.begin()) << ": built \""
      << built.substr(static_cast<std::size_t>(differ.first - built.begin()), 80) << "\" written \""
      << expected.substr(static_cast<std::size_t>(differ.second - expected.begin()), 80) << "\"";
  // Guards the test itself: were most of the 1440 lines dropped, the comparison above would prove
  // little.
  EXPECT_GT(number, 1000);
}

// A text that may be read past its end is copied in whole blocks, the
// bytes after it (here '#') written over by what follows: the listing must
// be the one of texts that may not, for every length, code length and
// column layout.
TEST_F(ListingTest, TextsReadPastTheirEndListLikeTextsReadToTheirEnd) {
  ListingWriter exact;
  std::string error;
  ASSERT_TRUE(exact.createListingFile(dir_ + "/EXACT.LST", "/some/dir/TEST.ASM", kWhen, &error))
      << error;
  writer_.writeFirstPageHeader();
  exact.writeFirstPageHeader();
  const std::uint8_t bytes[9] = {0x18, 0x1F, 0x02, 0xE8, 0xF2, 0x7E, 0x00, 0x10, 0xA5};
  const std::uint8_t kinds[] = {kKindInherent, kKindByteData, kKindEqu};
  std::string source(512, '#');
  for (std::size_t length = 0; length <= 255; ++length) {
    for (std::size_t blanks : {0, 1, 7}) {
      for (int layout = 0; layout < 6; ++layout) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + (i * 7 + length) % 26);
        if (!text.empty() && layout % 3 == 0) text[text.size() / 2] = ' ';
        text += std::string(blanks, ' ');
        // The whole buffer is refilled each time, so that bytes of an earlier, longer text cannot
        // pass for correct output. The replacement has the length of what it replaces, which keeps
        // source.size() at 512.
        std::fill(source.begin(), source.end(), '#');
        source.replace(0, text.size(), text);
        const std::string_view inPlace(source.data(), text.size());
        const bool cycles = layout % 2 == 0;
        // Runs through 0 to 9 code bytes, so lines without code, with one group of four and with
        // continuations all meet different text lengths. `bytes` has nine entries, the most that
        // is asked for.
        const auto count = static_cast<std::uint16_t>((length + layout) % 10);
        // Layouts 0 to 2 are code lines of the three kinds, 3 is a macro call and 4 and 5 are
        // plain lines; the even ones have the cycle counter on. The two writers differ in one
        // thing: the first may read on to the end of `source`, the second gets no such leave.
        if (layout < 3) {
          writer_.listCodeLine(0xC000, bytes, count, kinds[layout], cycles, inPlace, source.size());
          exact.listCodeLine(0xC000, bytes, count, kinds[layout], cycles, text);
        } else {
          writer_.listPlainLine(0xC000, layout == 3, cycles, inPlace, source.size());
          exact.listPlainLine(0xC000, layout == 3, cycles, text);
        }
      }
    }
  }
  const std::vector<std::string> got = lines();
  ASSERT_TRUE(exact.closeListingFile(&error)) << error;
  const std::string fromFile = tools::readWholeFile(dir_ + "/EXACT.LST");
  std::string built;
  for (const std::string& line : got) built += line + "\r\n";
  // The texts contain no '#', so one in the listing would be a byte from past a text's end that
  // was not written over.
  EXPECT_EQ(built.find('#'), std::string::npos);
  EXPECT_TRUE(built == fromFile) << "the listings differ";
  // 256 lengths, 3 runs of blanks and 6 layouts make 4608 calls, and none of the texts has a full
  // stop to drop it.
  EXPECT_GT(got.size(), 4000u);
}

// A listing of several output blocks, with a line longer than the whole
// buffer among them: every line arrives once, in order.
TEST_F(ListingTest, LinesAcrossManyOutputBlocksArriveInOrder) {
  // Keeps page headers out, so that the expected lines can be numbered and joined without regard
  // to pages. The lengths vary with i % 97 to let block ends fall at different places within a
  // line.
  ASSERT_TRUE(writer_.setPageLength(65535));
  ASSERT_TRUE(writer_.setPageWidth(65535));
  std::vector<std::string> expected;
  for (int i = 1; i <= 9000; ++i) {
    const std::string text = "L" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'q');
    writer_.listPlainLine(0, false, false, text);
    const std::string number = std::to_string(i);
    expected.push_back(std::string(16 + 4 - number.size(), ' ') + number + "  " + text);
    if (i == 4000) {
      // 65535 characters, then a continuation of the rest of 300000.
      const std::string huge(300000, 'h');
      // 300000 characters exceed kBufferSize, 262144 + 4096 = 266240, so this line cannot be
      // gathered in the buffer as a whole. It is unnumbered, and the next listed line is still
      // 4001.
      writer_.writeListingLine(huge, false);
      expected.push_back(huge.substr(0, 65535));
      // After the first 65535 characters 234465 remain. Three pieces of 65506 follow 29 blanks
      // each, and the last 37947 characters get 65535 - 37947 = 27588 blanks to end at the page
      // width.
      for (std::size_t at = 65535; at < huge.size();) {
        const std::size_t piece = std::min<std::size_t>(65535 - 29, huge.size() - at);
        const std::size_t lead = huge.size() - at > 65535 - 29 ? 29 : 65535 - piece;
        expected.push_back(std::string(lead, ' ') + huge.substr(at, piece));
        at += piece;
      }
    }
  }
  const std::vector<std::string> got = lines();
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "line " << i;
}

TEST_F(ListingTest, FiveDigitLineNumbersPushTheTextRight) {
  ASSERT_TRUE(writer_.setPageLength(65535));
  for (int i = 1; i < 9999; ++i) writer_.listPlainLine(0, false, false, "x");
  writer_.listPlainLine(0, false, false, ";9999");
  writer_.listPlainLine(0, false, false, ";10000");
  const std::uint8_t nop = 0x01;
  writer_.listCodeLine(0xC000, &nop, 1, kKindInherent, false, " NOP");
  // The full-stop rule still looks at columns 23 and 28: the fifth text
  // character is now in column 28, and a leading full stop in column 24.
  writer_.listPlainLine(0, false, false, "AAAA.");
  writer_.listPlainLine(0, false, false, ".ENDIF");
  const std::vector<std::string> all = lines();
  // 9998 lines from the loop and four of the five after it; "AAAA." is the one dropped. The page
  // length leaves no room for headers among them.
  ASSERT_EQ(all.size(), 10002u);
  EXPECT_EQ(all[9998], "                9999  ;9999");
  EXPECT_EQ(all[9999], "                10000  ;10000");
  EXPECT_EQ(all[10000], " C000 01        10001   NOP");
  EXPECT_EQ(all[10001], "                10002  .ENDIF");
}

// The line number is a 16-bit count: after 65535 comes 0, back in four
// columns; the carries in between show every digit moving on.
TEST_F(ListingTest, LineNumbersCountSixteenBitsAndWrap) {
  for (int i = 1; i <= 65538; ++i) writer_.listPlainLine(0, false, false, "x");
  // Pages break at the default length here, so header lines lie between the listed ones and have
  // to be filtered out before an index can stand for a line.
  std::vector<std::string> all;  // the numbered lines, without the page headers
  for (const std::string& line : lines()) {
    if (line.size() > 3 && line.compare(line.size() - 3, 3, "  x") == 0) all.push_back(line);
  }
  ASSERT_EQ(all.size(), 65538u);
  // Index i holds line i + 1 up to 65534; from 65535 on the number is i + 1 - 65536. The cases sit
  // on both sides of a carry, such as 1999 to 2000.
  const struct {
    std::size_t index;
    const char* line;
  } cases[] = {
      {0, "                   1  x"},      {8, "                   9  x"},
      {9, "                  10  x"},      {98, "                  99  x"},
      {99, "                 100  x"},     {1998, "                1999  x"},
      {1999, "                2000  x"},   {9998, "                9999  x"},
      {9999, "                10000  x"},  {65534, "                65535  x"},
      {65535, "                   0  x"},  {65536, "                   1  x"},
      {65537, "                   2  x"},
  };
  for (const auto& c : cases) EXPECT_EQ(all[c.index], c.line) << c.index;
}

TEST_F(ListingTest, PageDirectiveOpensANewPageWithAnEmptyLine) {
  writer_.writeFirstPageHeader();
  writer_.listPlainLine(0, false, false, "one");
  writer_.pageDirective();
  code(0, {}, kKindPage, false, " PAGE");
  EXPECT_THAT(lines(), ElementsAre("", kTitle + "1", "", "", "", "                   1  one",
                                   "\f", "", kTitle + "2", "", "", "", "",
                                   " 0000              2   PAGE"));
}

// Both limits are tried from either side, and a refused value must leave the default in force. The
// setters work without an open file, so a fresh writer per case is enough.
TEST_F(ListingTest, PageSizesThatCannotWorkAreRefused) {
  struct Case {
    bool width;
    std::uint16_t value;
    bool accepted;
  } cases[] = {{true, 0, false},   {true, 37, false},  {true, 38, true},   {true, 65535, true},
               {false, 0, false},  {false, 3, false},  {false, 8, false},  {false, 9, true},
               {false, 66, true}};
  for (const Case& c : cases) {
    ListingWriter writer;
    const bool accepted = c.width ? writer.setPageWidth(c.value) : writer.setPageLength(c.value);
    EXPECT_EQ(accepted, c.accepted) << (c.width ? "width " : "length ") << c.value;
    EXPECT_EQ(c.width ? writer.pageWidth() : writer.pageLength(),
              c.accepted ? c.value : (c.width ? 79 : 66));
  }
}

// Length 9 allows six lines, the five of the header and one more, so y and z each open a page. A
// page then shows seven lines with its form feed, which puts y at index 15 + 6 = 21 and z at 28.
TEST_F(ListingTest, SmallestPageHoldsOneLineAndLoweringTheLengthBreaksAtOnce) {
  writer_.writeFirstPageHeader();
  for (int i = 0; i < 10; ++i) writer_.listPlainLine(0, false, false, "x");  // 15 on page 1
  ASSERT_TRUE(writer_.setPageLength(9));  // limit 6, already passed
  writer_.listPlainLine(0, false, false, "y");
  writer_.listPlainLine(0, false, false, "z");
  const std::vector<std::string> all = lines();
  ASSERT_EQ(all.size(), 15u + 7u + 7u);
  EXPECT_EQ(all[15], "\f");
  EXPECT_EQ(all[21], "                  11  y");
  EXPECT_EQ(all[22], "\f");
  EXPECT_EQ(all[28], "                  12  z");
}

TEST_F(ListingTest, SymbolSectionInByteOrderAndFatalSection) {
  // Declared before the table that is given it, so it is destroyed after the table.
  std::pmr::monotonic_buffer_resource arena;
  SymbolTable symbols;
  symbols.reset(&arena);
  writer_.writeSymbolSection(symbols);  // empty: nothing
  // Inserted out of order. Byte order puts A2 before ABCDEFGHIJKLMNOP, since digits precede
  // letters, and LOOP before LOOP:0003, which it begins. The 16-character name fills its column,
  // leaving just the one blank before the value.
  for (const auto& [name, value] : std::vector<std::pair<const char*, int>>{
           {"ZETA", 0x10}, {"ALPHA", 0xC000}, {"LOOP:0003", 0x1234}, {"LOOP", 0xFFFF},
           {"A2", 2}, {"ABCDEFGHIJKLMNOP", 1}}) {
    symbols.insert(makeName(name), static_cast<std::uint16_t>(value));
  }
  writer_.writeSymbolSection(symbols);
  writer_.writeFatalSection("Inside macro ... Duplicate label.");
  EXPECT_THAT(lines(), ElementsAre("", " Symbol Table ", "",
                                   "A2               0002",
                                   "ABCDEFGHIJKLMNOP 0001",
                                   "ALPHA            C000",
                                   "LOOP             FFFF",
                                   "LOOP:0003        1234",
                                   "ZETA             0010",
                                   " ***** FATAL ERROR ***** ASSEMBLY ABORTED *****",
                                   "Inside macro ... Duplicate label."));
}

// Closing succeeds because nothing is open and nothing failed. Creating a file in a directory that
// does not exist must fail and name the path in the message.
TEST(ListingWriter, WithoutAFileEveryCallIsHarmless) {
  ListingWriter writer;
  writer.writeFirstPageHeader();
  const std::uint8_t byte = 0x01;
  writer.listCodeLine(0, &byte, 1, kKindInherent, true, " NOP");
  writer.listPlainLine(0, false, false, "x");
  writer.pageDirective();
  writer.setHeader("\"H'");
  std::string error;
  EXPECT_TRUE(writer.closeListingFile(&error));
  EXPECT_FALSE(writer.createListingFile("/nonexistent-dir/x.lst", "x.asm", kWhen, &error));
  EXPECT_NE(error.find("/nonexistent-dir/x.lst"), std::string::npos);
}

}  // namespace
}  // namespace vorn::asm_
