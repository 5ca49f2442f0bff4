#include "asm/line_split.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "asm/assembly_fixture.h"
#include "asm/opcode_table.h"
#include "asm/template_index.h"

namespace vorn::asm_ {
namespace {

// The fields of a split line as one text, for comparing two cuts: the
// label, the pattern, whether it has each, the fatal state and the
// operands.
std::string splitFields(const RunState& run) {
  const LineFields& f = run.fields;
  std::string all = std::string(f.label.data(), 16) + "|" + std::string(f.pattern.data(), 16) +
                    "|" + (f.hasLabel ? "L" : "-") + (f.hasOperation ? "O" : "-") + "|" +
                    std::to_string(run.fatalState);
  for (int n = 1; n <= f.operandCount; ++n) all += "|" + std::string(f.operand(n));
  return all;
}

using testing::newRunState;
using testing::setLine;
using testing::TestSequence;

struct SplitCase {
  std::string raw;
  std::string label;  // "" for none
  std::string pattern;
  std::vector<std::string> operands;
  bool matchesTemplate;
};

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, CutsLabelPatternAndOperands) {
  const SplitCase& c = GetParam();
  auto run = newRunState();
  setLine(*run, c.raw);
  splitLine(*run);
  const LineFields& f = run->fields;
  EXPECT_EQ(f.hasLabel, !c.label.empty());
  EXPECT_EQ(std::string(trimmedName(f.label)), c.label);
  EXPECT_EQ(f.hasOperation, !c.pattern.empty());
  EXPECT_EQ(std::string(trimmedName(f.pattern)), c.pattern);
  std::vector<std::string> operands;
  for (int n = 1; n <= f.operandCount; ++n) operands.emplace_back(f.operand(n));
  EXPECT_EQ(operands, c.operands);
  if (f.hasOperation) {
    lookUpTemplate(*run);
    EXPECT_EQ(run->fields.hasOperation, c.matchesTemplate);
  }
  EXPECT_EQ(run->fatalState, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Split,
    ::testing::Values(
        SplitCase{"LOOP LDAA 5,X", "LOOP", "LDAA ^,X", {"5"}, true},
        SplitCase{"LOOP:", "LOOP", "", {}, false},
        SplitCase{"LOOP:NOP", "LOOP", "NOP", {}, true},
        SplitCase{"LOOP: NOP", "LOOP", "NOP", {}, true},
        SplitCase{"1 NOP", "", "NOP", {}, true},
        SplitCase{" LDAA #LABEL+1", "", "LDAA #^+^", {"LABEL", "1"}, false},
        SplitCase{" LDAA #{LABEL + 1}", "", "LDAA #^", {"{LABEL+1}"}, true},
        SplitCase{"LDAA 5,X", "LDAA", "5,X", {}, false},
        SplitCase{" LDAA 5,Y", "", "LDAA ^,Y", {"5"}, true},
        SplitCase{" LDAA X", "", "LDAA X", {}, false},
        SplitCase{" LDAA {X}", "", "LDAA ^", {"{X}"}, true},
        SplitCase{" BRSET 0,X,$80,LOOP", "", "BRSET ^,X,^,^", {"0", "$80", "LOOP"}, true},
        SplitCase{" DB 'A B',2", "", "DB ^,^", {"\"A B'", "2"}, true},
        SplitCase{" MACRO NAME A,B", "", "MACRO ^ ^,^", {"NAME", "A", "B"}, true},
        SplitCase{" LDAA @$40", "", "LDAA @^", {"$40"}, true},
        SplitCase{"#ENDIF", "", "ENDIF", {}, true},
        SplitCase{" ;only a comment", "", "", {}, false},
        SplitCase{"ABCDEFGHIJKLMNOPQRST NOP", "ABCDEFGHIJKLMNOP", "NOP", {}, true},
        SplitCase{" LDAA ABCDEFGHIJKLMNOPQRST", "", "LDAA ^", {"ABCDEFGHIJKLMNOP"}, true},
        // A 17-character operation loses its 17th character; the rest is operand text.
        SplitCase{" ABCDEFGHIJKLMNOPQRS", "", "ABCDEFGHIJKLMNOP", {"RS"}, false}));

TEST(Split, LongOperandListsKeepFortyAndCutThePattern) {
  auto run = newRunState();
  std::string raw = " DB 1";
  for (int i = 2; i <= 45; ++i) raw += "," + std::to_string(i % 10);
  setLine(*run, raw);
  splitLine(*run);
  EXPECT_EQ(run->fields.operandCount, 40);
  EXPECT_TRUE(run->fields.operandsCut);
  EXPECT_EQ(std::string(run->fields.pattern.data(), 16), "DB ^,^,^,^,^,^,^");
  lookUpTemplate(*run);
  EXPECT_TRUE(run->fields.hasOperation);
}

// A line whose operands do not all fit is told from one that fills the
// forty exactly: only another word counts, not separators after the last.
TEST(Split, OperandsPastFortyAreNoted) {
  std::string forty = " DB 1";
  for (int i = 2; i <= 40; ++i) forty += ",1";
  const struct {
    std::string raw;
    bool cut;
  } cases[] = {
      {forty, false},
      {forty + ", ; comment", false},
      {forty + ",2", true},
      {forty + ",{1 + 1}", true},
      {forty + ",'A'", true},
      {forty + " 2", true},
  };
  for (const auto& c : cases) {
    auto run = newRunState();
    setLine(*run, c.raw);
    splitLine(*run);
    EXPECT_EQ(run->fields.operandCount, 40) << c.raw;
    EXPECT_EQ(run->fields.operandsCut, c.cut) << c.raw;
    run->fields.operandsCut = !c.cut;
    splitLineCharacterByCharacter(*run);
    EXPECT_EQ(run->fields.operandsCut, c.cut) << c.raw;
  }
}

TEST(Split, UnclosedBraceRaises22) {
  auto run = newRunState();
  setLine(*run, " LDAA #{1+2");
  splitLine(*run);
  EXPECT_EQ(run->fatalState, kFatalBraceNotFound);
}

TEST(Split, SkippedLinesAreSplitOnlyAfterAMarker) {
  const std::pair<std::string, bool> cases[] = {
      {"LABEL NOP", false}, {" ENDIF", false}, {"#ENDIF", true},
      {".ENDIF", true},     {"/ELSEIF", true}, {"$MACROEND", true}};
  for (const auto& [raw, split] : cases) {
    auto run = newRunState();
    run->skipConditional = true;
    setLine(*run, raw);
    splitLine(*run);
    EXPECT_EQ(run->fields.hasOperation, split) << raw;
    EXPECT_FALSE(run->fields.hasLabel) << raw;
  }
}

// The bit-mask cut of short lines and the character-by-character cut give
// the same fields (label, pattern, operands, and the '}' error) for lines
// drawn from the characters the splitter treats apart: separators, braces,
// colons, X and Y, blanks, tabs and quotes, at lengths either side of 64.
TEST(Split, ShortPathAgreesWithTheCharacterByCharacterCut) {
  const std::string alphabet = "AXYxy19 ,#@+-()<>/[]{}:$%!*.\t'\"";
  TestSequence sequence(12345);
  auto next = [&](std::uint64_t n) { return sequence.below(n); };
  auto fields = [](const RunState& run) {
    return splitFields(run) + (run.fields.operandsCut ? "|C" : "|-");
  };
  auto shortPath = newRunState();
  auto general = newRunState();
  for (int i = 0; i < 200000; ++i) {
    std::string raw;
    if (next(3) == 0) raw = "LABEL" + std::to_string(i % 7);  // often a label in column 1
    raw += next(2) == 0 ? " " : "\t";
    raw += next(2) == 0 ? "LDAA" : "DB";
    const std::size_t length = next(80);
    while (raw.size() < length) raw += alphabet[next(alphabet.size())];
    shortPath->fatalState = general->fatalState = kFatalNone;
    setLine(*shortPath, raw);
    setLine(*general, raw);
    splitLine(*shortPath);
    splitLineCharacterByCharacter(*general);
    ASSERT_EQ(fields(*shortPath), fields(*general)) << raw;
  }
}

// Long lines (data lines of many operands, up to and past the 150
// characters of a normal form) are cut with words and braces scanned 16
// characters at a time; the fields (operands past 16 characters, braces
// with and without blanks inside or unclosed, strings, 40 operands and
// more, X and Y) are the ones of the character-by-character cut.
TEST(Split, LongLinesScannedAgreeWithTheCharacterByCharacterCut) {
  TestSequence sequence(99);
  auto next = [&](std::uint64_t n) { return sequence.below(n); };
  auto fields = [](const RunState& run) {
    return splitFields(run) + (run.fields.operandsCut ? "|C|" : "|-|") +
           std::to_string(run.fields.operandCount);
  };
  const char* const words[] = {"A",  "X",    "Y",     "1",   "$1F", "LONGNAMEOFSEVENTEEN", "VAL5",
                               "x",  "{A}",  "{B&1}", "{C ", "{ D + 2 }", "'S;T'", "\"Q\"",
                               "}",  "{",    "ABCDEFGHIJKLMNOP", "{$1CDE+Mask3}"};
  const char* const separators[] = {",", ",", ",", "+", "-", "#", " ", "(", ")", "/", "[", "]", "<", ">", "@", ""};
  auto scanned = newRunState();
  auto general = newRunState();
  for (int i = 0; i < 40000; ++i) {
    std::string raw = next(3) == 0 ? "LABEL" + std::to_string(i % 11) : "";
    raw += next(2) == 0 ? " FCB " : "\tdw\t";
    const std::size_t length = 40 + next(140);
    while (raw.size() < length) {
      raw += words[next(std::size(words))];
      raw += separators[next(std::size(separators))];
    }
    if (next(3) == 0) raw += " ; comment";
    scanned->fatalState = general->fatalState = kFatalNone;
    // What lies past the line and past its normal form must not be
    // taken: closing braces.
    scanned->line.rawText.fill('}');
    scanned->line.normalText.fill('}');
    setLine(*scanned, raw);
    setLine(*general, raw);
    splitLine(*scanned);
    splitLineCharacterByCharacter(*general);
    ASSERT_EQ(fields(*scanned), fields(*general)) << raw;
  }
}

// A line split as read, before its normal form is built, gets the fields
// of the normal form's cut: for lines of blanks and tabs in runs, lower
// case, comments, quotes, braces with and without blanks inside, colons,
// '*' and ';' in column 1, at lengths either side of 64, each read from
// the very end of what may be read (the splitter must not look past it),
// with and without the processor's byte shuffles.
TEST(Split, ALineSplitAsReadGetsTheFieldsOfItsNormalForm) {
  const std::string alphabet = "AXYxyz19  \t\t,#@+-()<>/[]{}:;$%!*.'\"\x80";
  TestSequence sequence(4242);
  auto next = [&](std::uint64_t n) { return sequence.below(n); };
  auto fields = [](const RunState& run) {
    return splitFields(run) + "|" + std::to_string(run.fields.templateIndex);
  };
  const char* const starts[] = {"", "Loop1", "lbl:", "*", ";", " ", "\t \t", "1", "x"};
  const char* const operations[] = {"ldaa", "LDAA", "db", "BrSet", "abcdefghijklmnopqrs", ""};
  auto normal = newRunState();
  auto asRead = newRunState();
  // The same cut with the plain classification of the characters, where
  // asRead uses the processor's byte shuffles.
  auto plain = newRunState();
  plain->byteShuffles = false;
  int splitAsRead = 0;
  constexpr int kLines = 100000;
  for (int i = 0; i < kLines; ++i) {
    std::string raw = starts[next(std::size(starts))];
    raw += next(3) == 0 ? "  " : (next(2) == 0 ? " " : "\t");
    raw += operations[next(std::size(operations))];
    const std::size_t length = next(90);
    while (raw.size() < length) raw += alphabet[next(alphabet.size())];
    normal->fatalState = asRead->fatalState = kFatalNone;
    setLine(*normal, raw);
    splitLine(*normal);
    // The raw line at the end of its own allocation, its normal form pending.
    std::vector<char> text(raw.begin(), raw.end());
    SourceLine& line = asRead->line;
    line.rawData = text.data();
    line.rawLength = static_cast<std::uint16_t>(text.size());
    line.rawReadable = text.size();
    line.normalPending = true;
    splitLine(*asRead);
    if (line.normalPending) ++splitAsRead;
    ASSERT_EQ(fields(*asRead), fields(*normal)) << raw;
    plain->fatalState = kFatalNone;
    plain->line.rawData = text.data();
    plain->line.rawLength = line.rawLength;
    plain->line.rawReadable = text.size();
    plain->line.normalPending = true;
    splitLine(*plain);
    ASSERT_EQ(fields(*plain), fields(*normal)) << raw;
  }
  EXPECT_GT(splitAsRead, kLines / 4);  // the cut of the raw line was taken, not only its fallback
}

// Every character in each place of a line (label, operation, operand,
// between operands, in braces, past 16 and 48 characters) is classified
// alike with and without the processor's byte shuffles, and both cuts are
// the normal form's.
TEST(Split, EveryCharacterIsClassifiedAlikeWithAndWithoutByteShuffles) {
  auto fields = splitFields;
  const char* const shapes[] = {"L@B LDAA 1", " LD@A 1,X", " DB A@B,2", " DB 1,@,3", " DB {A@1}",
                                " BSET 12345678901234@,X,3", " DB 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,A@C"};
  auto normal = newRunState();
  auto shuffled = newRunState();
  auto plain = newRunState();
  plain->byteShuffles = false;
  for (int c = 1; c < 256; ++c) {
    if (c == '\n' || c == '\r') continue;
    for (const char* shape : shapes) {
      std::string raw = shape;
      raw[raw.find('@')] = static_cast<char>(c);
      normal->fatalState = shuffled->fatalState = plain->fatalState = kFatalNone;
      setLine(*normal, raw);
      splitLine(*normal);
      for (RunState* run : {shuffled.get(), plain.get()}) {
        std::vector<char> text(raw.begin(), raw.end());
        run->line.rawData = text.data();
        run->line.rawLength = static_cast<std::uint16_t>(text.size());
        run->line.rawReadable = text.size();
        run->line.normalPending = true;
        splitLine(*run);
        ASSERT_EQ(fields(*run), fields(*normal)) << "character " << c << " in " << shape;
      }
    }
  }
}

TEST(LookUpTemplate, FindsEveryEntryAndNothingElse) {
  TemplateIndex index;
  for (std::uint16_t i = 1; i <= kTemplateCount; ++i) {
    Name pattern;
    std::copy_n(opcodeTemplate(i).text, 16, pattern.begin());
    EXPECT_EQ(index.find(pattern), i) << opcodeTemplate(i).text;
    EXPECT_EQ(findTemplate(pattern), i);
    // One character more or less: no entry.
    Name other = pattern;
    other[15] = other[15] == ' ' ? '^' : ' ';
    EXPECT_EQ(index.find(other), findTemplate(other)) << opcodeTemplate(i).text;
  }
  EXPECT_EQ(index.find(makeName("LDAA #^,X")), 0);
  EXPECT_NE(index.find(makeName("LDAA ^,X")), 0);
}

TEST(Labels, DuplicatesAndSixteenCharacterCut) {
  auto run = newRunState();
  auto define = [&](std::string_view raw) {
    setLine(*run, raw);
    splitLine(*run);
    defineLabel(*run);
    return run->fields.hasLabel;
  };
  run->locationCounter = 0x1234;
  EXPECT_TRUE(define("ABCDEFGHIJKLMNOPQRST NOP"));
  EXPECT_EQ(run->currentSymbol->value, 0x1234);
  EXPECT_FALSE(define("ABCDEFGHIJKLMNOPXYZ"));  // same first 16 characters
  EXPECT_TRUE(define("LOOP"));
  EXPECT_TRUE(define("LOOP1"));
  EXPECT_FALSE(define("loop"));
  EXPECT_EQ(run->labelCount, 3);
}

}  // namespace
}  // namespace vorn::asm_
