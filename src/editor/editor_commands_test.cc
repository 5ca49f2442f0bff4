// The editing commands as a table: start text, modes, key script (the
// headless backend's syntax), and the expected text, cursor line and cell,
// modified flag and, where it matters, the block.

#include <gtest/gtest.h>

#include <string>

#include "editor/editor_fixture.h"

namespace vorn::editor {
namespace {

using testing::EditorFixture;

// The mode of most table rows: typed characters are inserted, and Enter repeats the indent of a
// line that begins with a blank.
constexpr std::uint16_t kInsIndent = kInsertMode | kAutoIndent;

// The rows fill these fields by position, so a new field belongs at the end with a default value;
// anywhere else it would shift the values of the rows below. The strings that may hold built text,
// such as lines(60), are std::string, while the name is always a literal.
struct CommandCase {
  const char* name;
  std::string text;
  std::uint16_t mode;
  std::string script;  // <^K>d is appended
  // The text after the exit, which stores the cursor line. Trailing blanks of that line are
  // therefore gone even where nothing was edited, and such a loss does not set the modified flag:
  // "AB  " comes out as "AB" with modified false.
  std::string expected;
  // Line and cell count from 1. A cell is a screen column, not a byte: behind a tab at the start
  // of the line the next character stands in cell 9.
  int line;
  int cell;
  bool modified;
  // Signed, so that -1 can stand for "not checked". The test looks at blockEnd only when
  // blockStart is 0 or more, so a row that gives one of them has to give both.
  long blockStart = -1;  // -1: not checked
  long blockEnd = -1;
};

std::string lines(int n) {
  std::string t;
  for (int i = 1; i <= n; ++i) t += "L" + std::to_string(i) + "\r\n";
  return t;
}

const CommandCase kCases[] = {
    // Typing.
    {"InsertTyping", "ABC", kInsIndent, "<Right>xy", "AxyBC", 1, 4, true},
    {"OverwriteTyping", "ABC", 0, "<Right>xy", "Axy", 1, 4, true},
    {"InsToggles", "ABC", kInsIndent, "<Ins>XY", "XYC", 1, 3, true},
    {"TypingBeyondEndKeepsBlanks", "AB", kInsIndent, "<End><Right><Right>X", "AB  X", 1, 6, true},
    {"TabModeTypesTab", "AB", kInsIndent | kTabMode, "<Tab>", "\tAB", 1, 9, true},
    {"CtrlPTypesControlByte", "AB", kInsIndent, "<^P><^B>", "\x02" "AB", 1, 2, true},
    {"CtrlPBlankDoesNothing", "AB", kInsIndent, "<^P> ", "AB", 1, 1, false},
    {"UnknownHighByteIsTyped", "AB", kInsIndent, "<xE4>", "\xE4" "AB", 1, 2, true},
    {"CtrlKEscDoesNothing", "AB", kInsIndent, "<^K><Esc>X", "XAB", 1, 2, true},
    {"UnknownSequenceIsIgnored", "AB", kInsIndent, "<^Q>zX<^K><F5>", "XAB", 1, 2, true},
    {"EnterTypedAfterCtrlPIsRefused", "AB", kInsIndent, "<^P><Enter>", "AB", 1, 1, false},
    // Cursor movement (no modification).
    {"RightOnTabGoesToNextStop", "\tX", kInsIndent, "<Right>", "\tX", 1, 9, false},
    {"LeftOverTabFillers", "\tX", kInsIndent, "<Right><Left>", "\tX", 1, 1, false},
    {"LeftAtCellOneStays", "A\r\nB", kInsIndent, "<Down><Left>", "A\r\nB", 2, 1, false},
    {"WordRightStopsAtWords", "    LDAA #$10", kInsIndent, "<^F>", "    LDAA #$10", 1, 5, false},
    {"WordRightPassesDelimiters", "    LDAA #$10", kInsIndent, "<^F><Ctrl-Right>", "    LDAA #$10", 1, 12, false},
    {"WordRightStopsAfterLineText", "AB  ", kInsIndent, "<^F>", "AB", 1, 3, false},
    {"WordRightBeyondEndGoesToNextWord", "AB\r\n\r\n   CD", kInsIndent, "<End><^F>", "AB\r\n\r\n   CD", 3, 4, false},
    {"WordLeft", "ABC DEF", kInsIndent, "<End><^A>", "ABC DEF", 1, 5, false},
    {"WordLeftTwice", "ABC DEF", kInsIndent, "<End><^A><Ctrl-Left>", "ABC DEF", 1, 1, false},
    {"WordLeftToPreviousLineEnd", "AB  \r\n  CD", kInsIndent, "<Down><Right><Right><^A>", "AB\r\n  CD", 1, 3, false},
    {"UpDownKeepCell", "ABCDEF\r\nX\r\nABCDEF", kInsIndent, "<End><Down><Down>", "ABCDEF\r\nX\r\nABCDEF", 3, 7, false},
    {"DownOnLastLineStays", "A\r\nB", kInsIndent, "<Down><Down><^X>", "A\r\nB", 2, 1, false},
    {"HomeEnd", "ABC", kInsIndent, "<End><^Q>s<^Q>d", "ABC", 1, 4, false},
    {"TextEndAndStart", lines(5), kInsIndent, "<^Q>c", lines(5), 6, 1, false},
    {"TextStart", lines(5), kInsIndent, "<Ctrl-PgDn><Ctrl-PgUp>", lines(5), 1, 1, false},
    {"PageDown", lines(60), kInsIndent, "<Right><PgDn>", lines(60), 23, 2, false},
    {"PageUpAfterDown", lines(60), kInsIndent, "<PgDn><PgDn><^R>", lines(60), 23, 1, false},
    {"WindowBottomAndTop", lines(60), kInsIndent, "<Ctrl-End>", lines(60), 22, 1, false},
    {"WindowTop", lines(60), kInsIndent, "<PgDn><Down><Ctrl-Home>", lines(60), 23, 1, false},
    {"Markers", lines(5), kInsIndent, "<Down><^K>1<^Q>c<^Q>1", lines(5), 2, 1, false},
    {"PreviousPosition", lines(5), kInsIndent, "<Down><^Q>c<^Q>p", lines(5), 2, 1, false},
    // Jumps right after editing the cursor line: the targets follow the
    // line's changes when it is stored.
    {"MarkerAfterEditingTheCursorLine", lines(6), kInsIndent, "<Down><Down><Down><Down><^K>1<Ctrl-PgUp>abc<^Q>1",
     "abc" + lines(6), 5, 1, true},
    {"BlockStartAfterEditingTheCursorLine", lines(6), kInsIndent,
     "<Down><Down><Down><Down><^K>b<Down><^K>k<Ctrl-PgUp>abc<^Q>b", "abc" + lines(6), 5, 1, true, 19, 23},
    {"BlockEndAfterEditingTheCursorLine", lines(6), kInsIndent,
     "<Down><Down><Down><Down><^K>b<Down><^K>k<Ctrl-PgUp>abc<^Q>k", "abc" + lines(6), 6, 1, true, 19, 23},
    {"PreviousPositionAfterEditingTheCursorLine", lines(6), kInsIndent,
     "<Down><Down><Down><Down><Ctrl-PgUp>abc<^Q>p", "abc" + lines(6), 5, 1, true},
    {"PreviousPositionBackIntoTheEditedLine", lines(6), kInsIndent,
     "<Down><Down><Down><Down><Ctrl-PgUp>abc<^Q>p<^Q>p", "abc" + lines(6), 1, 4, true},
    {"MarkerAfterDeletingInTheCursorLine", lines(6), kInsIndent, "<Down><Down><^K>0<Up><Del><Del><^Q>0",
     "L1\r\n\r\n" + lines(6).substr(8), 3, 1, true},
    // A position inside a line edited in two places before it is stored
    // stays on its character: here marker 0 and the block are on COUNT.
    {"MarkerBetweenTwoEditsOfItsLine", "    LDAA COUNT\r\nX", kInsertMode,
     "<^F><^F><^K>0<Home><Right><Right><Right><Right>X<End> ;c<Down><^Q>0", "    XLDAA COUNT ;c\r\nX", 1, 11, true},
    {"BlockBetweenTwoEditsOfItsLine", "    LDAA COUNT,X\r\nX", kInsertMode,
     "<^F><^F><^K>t<Home><Right><Right><Right><Right>X<End> ;c<Down><^K>y", "    XLDAA ,X ;c\r\nX", 1, 21, true, 0,
     0},
    {"MarkerBetweenTwoEditsThenEnter", "    LDAA COUNT\r\nX", kInsertMode,
     "<^F><^F><^K>0<Home><Right><Right><Right><Right>X<End> ;c<Enter><^Q>0", "    XLDAA COUNT ;c\r\n\r\nX", 1, 11,
     true},
    {"MarkerAfterAnEditThenCtrlTJoin", "    LDAA COUNT\r\nX", kInsertMode,
     "<^F><^F><^K>0<Home><Right><Right><Right><Right>X<End><Right><Right><^T><^Q>0", "    XLDAA COUNT  X", 1, 11,
     true},
    // A long line split on the way keeps the cursor on its byte.
    {"TextEndOnALongLastLine", "A\r\n" + std::string(300, 'q'), kInsIndent, "<^Q>c<Esc>",
     "A\r\n" + std::string(242, 'q') + "\r\n" + std::string(58, 'q'), 3, 59, true},
    {"BackspaceJoinMakingALongLine", std::string(245, 'A') + "\r\n" + std::string(10, 'B'), kInsIndent,
     "<Down><BS><Esc>", std::string(242, 'A') + "\r\nAAA" + std::string(10, 'B'), 2, 4, true},
    {"DeleteWordJoinMakingALongLine", std::string(240, 'x') + "\r\nNEXT", kInsIndent,
     "<End><Right><Right><Right><Right><Right><Right><Right><^T><Esc>",
     std::string(240, 'x') + "  \r\n     NEXT", 2, 6, true},
    // Editing.
    {"EnterBreaksLine", "ABCD", kInsIndent, "<Right><Right><Enter>", "AB\r\nCD", 2, 1, true},
    {"EnterOverwriteMovesOnly", "AB\r\nCD", 0, "<Right><Enter>", "AB\r\nCD", 2, 1, false},
    {"EnterOverwriteOnLastLineAddsNothing", "AB\r\nCD", 0, "<Down><Right><Enter>", "AB\r\nCD", 2, 1, false},
    {"AutoIndentFollowsFirstNonBlank", "    LDAA #1", kInsIndent, "<End><Enter>X", "    LDAA #1\r\n    X", 2, 6, true},
    {"AutoIndentNotAfterLabel", "LOOP LDAA #1", kInsIndent, "<End><Enter>X", "LOOP LDAA #1\r\nX", 2, 2, true},
    {"NoIndentWhenOff", "    LDAA", kInsertMode, "<End><Enter>X", "    LDAA\r\nX", 2, 2, true},
    {"TrailingBlanksDroppedOnLeaving", "AB   \r\nC", kInsIndent, "<Down>", "AB\r\nC", 2, 1, false},
    {"CtrlNBreaksAfterCursor", "ABCD", kInsIndent, "<Right><Right><^N>", "AB\r\nCD", 1, 3, true},
    {"DeleteLine", "A\r\nB\r\nC", kInsIndent, "<Down><^Y>", "A\r\nC", 2, 1, true},
    {"DeleteLastLineEmptiesIt", "A\r\nB", kInsIndent, "<Down><^Y>", "A\r\n", 2, 1, true},
    {"DeleteToLineEnd", "ABCDEF", kInsIndent, "<Right><Right><^Q>y", "AB", 1, 3, true},
    {"DeleteWordAtWord", "ABC DEF", kInsIndent, "<^T>", " DEF", 1, 1, true},
    {"DeleteWordAtBlanks", "AB   CD", kInsIndent, "<Right><Right><^T>", "ABCD", 1, 3, true},
    {"DeleteWordAtDelimiter", "A,,B", kInsIndent, "<Right><^T>", "A,B", 1, 2, true},
    {"DeleteWordBeyondEndJoinsPadded", "0123456789\r\nNEXT", kInsIndent,
     "<End><Right><Right><Right><Right><Right><Right><Right><Right><Right><^T>", "0123456789         NEXT", 1, 20,
     true},
    {"DelRemovesChar", "ABC", kInsIndent, "<Right><Del>", "AC", 1, 2, true},
    {"DelAtEndJoinsNothing", "AB\r\nCD", kInsIndent, "<End><^G>", "AB\r\nCD", 1, 3, true},
    {"BackspaceRemovesLeft", "ABC", kInsIndent, "<End><BS>", "AB", 1, 3, true},
    {"BackspaceRemovesTabAsOne", "\tX", kInsIndent, "<Right><BS>", "X", 1, 1, true},
    {"BackspaceJoinsLines", "AB\r\nCD", kInsIndent, "<Down><BS>", "ABCD", 1, 3, true},
    {"CtrlBackspaceDeletesLeft", "ABC", kInsIndent, "<End><x7F>", "AB", 1, 3, true},
    {"TabColumnModeFollowsLineAbove", "LABEL   LDAA  #1\r\n", kInsIndent, "<Down><Tab>X<Tab>Y",
     "LABEL   LDAA  #1\r\n        X     Y", 2, 16, true},
    {"TabOnFirstLineDoesNothing", "AB", kInsIndent, "<Tab>", "AB", 1, 1, false},
    {"RestoreLine", "ABC", kInsIndent, "XYZ<^Q>l", "ABC", 1, 4, true},
    // Pasted text goes in as it is: no commands, no auto-indent, no tab
    // column, no overwriting; typed keys after it are commands again.
    {"PastedTabsAreTabBytes", "", kInsIndent, "<Paste>AB<Tab>CD<Tab>EF</Paste>", "AB\tCD\tEF", 1, 19, true},
    {"PastedIndentedLinesKeepTheirOwnIndent", "", kInsIndent,
     "<Paste>    LDAA #1<Enter>    STAA $10<Enter>LOOP BRA LOOP</Paste>",
     "    LDAA #1\r\n    STAA $10\r\nLOOP BRA LOOP", 3, 14, true},
    {"PasteInOverwriteModeInserts", "XYZ", 0, "<Paste>ab</Paste>", "abXYZ", 1, 3, true},
    {"PasteBreaksTheLineAtTheCursor", "ABCD", kInsIndent, "<Right><Right><Paste>1<Enter>2</Paste>", "AB1\r\n2CD", 2,
     2, true},
    {"PasteBeyondTheLineEndIsPlacedInItsColumn", "AB", kInsIndent, "<End><Right><Right><Paste>x</Paste>", "AB  x", 1,
     6, true},
    {"PastedLineBreakBeyondTheLineEndAddsNoBlanks", "AB", kInsIndent, "<End><Right><Right><Paste><Enter>x</Paste>",
     "AB\r\nx", 2, 2, true},
    {"PastedLineBreakInOverwriteModeIsALineEnd", "AB\r\nCD", 0, "<Right><Paste><Enter></Paste>", "A\r\nB\r\nCD", 2,
     1, true},
    {"TypedKeysAfterAPasteAreCommands", "    A", kInsIndent, "<End><Paste>B</Paste><Enter>C", "    AB\r\n    C", 2, 6,
     true},
    {"PastedLineLongerThanTheEditorsLineIsSplitNotCut", "", kInsIndent,
     "<Paste>" + std::string(300, 'q') + "</Paste><Esc>", std::string(242, 'q') + "\r\n" + std::string(58, 'q'), 2,
     59, true},
    // Blocks.
    {"MarkBlockWithLetters", "ABCDEF", kInsIndent, "<Right><Right><^K>b<End><^K>k", "ABCDEF", 1, 7, false, 2, 6},
    {"F8MarksBlockEnd", "ABCDEF", kInsIndent, "<^K>B<End><F8>", "ABCDEF", 1, 7, false, 0, 6},
    {"MarkWord", "LDAA COUNT,X", kInsIndent, "<^F><Right><Right><^K>t", "LDAA COUNT,X", 1, 6, false, 5, 10},
    {"MarkWordOnDelimiterTakesWordBefore", "LDAA COUNT,X", kInsIndent, "<End><Left><Left><^K><^T>", "LDAA COUNT,X",
     1, 6, false, 5, 10},
    {"CopyBlock", "ONE\r\nTWO\r\n", kInsIndent, "<^K>b<End><^K>k<Down><Home><^K>c", "ONE\r\nONETWO\r\n", 2, 1, true, 5, 8},
    {"CopyBlockPadsShortLine", "ONE\r\nT", kInsIndent, "<^K>b<End><^K>k<Down><End><Right><^K>c", "ONE\r\nT ONE", 2, 3,
     true, 7, 10},
    {"CopyInsideBlockDoesNothing", "ABCDEF", kInsIndent, "<^K>b<End><^K>k<Home><Right><^K>c", "ABCDEF", 1, 2, false,
     0, 6},
    {"CopyHiddenBlockDoesNothing", "ONE\r\nTWO", kInsIndent, "<^K>b<End><^K>k<^K>h<Down><^K>c", "ONE\r\nTWO", 2, 4,
     false, 0, 3},
    {"MoveBlockForward", "ONE\r\nTWO\r\n", kInsIndent, "<^K>b<End><^K>k<Down><End><^K>v", "\r\nTWOONE\r\n", 2, 4, true,
     5, 8},
    {"MoveBlockBackward", "ONE\r\nTWO", kInsIndent, "<Down><^K>b<End><^K>k<Up><Home><^K>v", "TWOONE\r\n", 1, 1, true,
     0, 3},
    {"DeleteBlock", "AB\r\nCDEF\r\nGH", kInsIndent, "<Down><Right><^K>b<Down><^K>k<^K>y", "AB\r\nCH", 2, 2, true, 4,
     4},
    {"ToBlockStartAndEnd", "AB\r\nCD\r\nEF", kInsIndent, "<Down><Right><^K>b<Down><^K>k<^Q>c<^Q>b", "AB\r\nCD\r\nEF",
     2, 2, false, 5, 9},
    {"ToBlockEnd", "AB\r\nCD\r\nEF", kInsIndent, "<Down><Right><^K>b<Down><^K>k<^Q>r<^Q>k", "AB\r\nCD\r\nEF", 3, 2,
     false, 5, 9},
};

// `n` bytes of text in lines of at most 80 bytes (CR LF included).
std::string filler(std::size_t n) {
  // Full lines are 78 characters and CR LF, short enough that the editor does not split them when
  // the cursor enters them.
  std::string t;
  while (t.size() + 80 <= n) t += std::string(78, 'a') + "\r\n";
  // The remaining 0 to 79 bytes go in without a line end, so the size is exactly n. For 200 that
  // is two full lines and 40 characters. Callers that need a line end add it themselves and ask
  // for 2 bytes less.
  t += std::string(n - t.size(), 'a');
  return t;
}

class CommandTest : public ::testing::TestWithParam<CommandCase> {};

// Each row runs in a fixture of its own, so no text, mode or block carries over from one row to
// the next. The added Ctrl-K D ends the run and must itself be accepted: an exit refused because
// the line cannot be stored would not give kDoneExitCode.
TEST_P(CommandTest, KeysGiveTextAndCursor) {
  const CommandCase& c = GetParam();
  EditorFixture f(c.text, c.mode);
  EXPECT_EQ(f.run(c.script + "<^K>d"), kDoneExitCode);
  EXPECT_EQ(f.text(), c.expected);
  EXPECT_EQ(f.cursorLine(), c.line);
  EXPECT_EQ(f.cursorCell(), c.cell);
  EXPECT_EQ(isModified(f.session), c.modified);
  // This guard also keeps -1 from being turned into a huge unsigned offset by the casts below.
  if (c.blockStart >= 0) {
    EXPECT_EQ(f.session.blockStart, static_cast<std::size_t>(c.blockStart));
    EXPECT_EQ(f.session.blockEnd, static_cast<std::size_t>(c.blockEnd));
  }
  EXPECT_EQ(f.backend.overrun(), 0);
}

// The row's name becomes the last part of the test's name, as in
// Table/CommandTest.KeysGiveTextAndCursor/InsertTyping. GoogleTest accepts only letters, digits
// and underscores there and wants each name once, so a new row needs a name of its own without
// blanks or hyphens.
INSTANTIATE_TEST_SUITE_P(Table, CommandTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every command bound to a primary key and a secondary key: both give the
// same result from the same place, and that result differs from not
// pressing the key at all.
TEST(EditorBindings, PrimaryAndSecondaryKeysDoTheSame) {
  const struct {
    // Used only to tell in a failure message which pair went wrong.
    int command;
    const char* primary;
    const char* secondary;
  } kPairs[] = {
      {1, "<Enter>", "<^M>"},          {2, "<Left>", "<^S>"},          {3, "<Right>", "<^D>"},
      {4, "<Ctrl-Left>", "<^A>"},      {5, "<Ctrl-Right>", "<^F>"},    {6, "<Up>", "<^E>"},
      {7, "<Down>", "<^X>"},           {10, "<PgUp>", "<^R>"},         {11, "<PgDn>", "<^C>"},
      {12, "<Home>", "<^Q>s"},         {13, "<End>", "<^Q>d"},         {14, "<Ctrl-Home>", "<^Q>e"},
      {15, "<Ctrl-End>", "<^Q>x"},     {16, "<Ctrl-PgUp>", "<^Q>r"},   {17, "<Ctrl-PgDn>", "<^Q>c"},
      {29, "<Ins>x", "<^V>x"},         {34, "<Del>", "<^G>"},          {35, "<BS>", "<x7F>"},
      {37, "<F8>", "<^K>k"},
  };
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "WORD" + std::to_string(i) + " TWO THREE\r\n";
  const std::string setup = "<PgDn><Down><Down><Right><Right><Right><Right><Right><Right><Right>";
  // What a key can change, gathered into one value. A command shows in at least one field: F8, for
  // example, moves only blockEnd, and a page move changes top as well as offset. The defaulted
  // comparison takes in every field, so one added here is compared without further work.
  struct Outcome {
    std::string text;
    std::size_t offset, blockEnd, top;
    int cell;
    std::uint16_t mode;
    bool operator==(const Outcome&) const = default;
  };
  // Each call builds a new fixture, so the keys of one pair cannot influence the next.
  auto outcome = [&](const std::string& keys) {
    EditorFixture f(text);
    f.run(setup + keys + "<^K>d");
    return Outcome{f.text(), f.session.cursorOffset, f.session.blockEnd, f.state().topLine, f.cursorCell(),
                   f.session.modeFlags};
  };
  // The result of the setup alone. Without it, two keys that both do nothing would pass as equal.
  const Outcome still = outcome("");
  for (const auto& pair : kPairs) {
    SCOPED_TRACE(pair.command);
    Outcome primary = outcome(pair.primary);
    EXPECT_TRUE(primary == outcome(pair.secondary));
    EXPECT_FALSE(primary == still);
  }
}

// A paste of indented source comes out byte for byte (line ends as CR LF
// in the text), however long; auto-indent and tab mode are on.
TEST(EditorPaste, IndentedSourceComesOutAsItWent) {
  std::string pasted, expected;
  for (int i = 0; i < 1500; ++i) {
    // Every third line has tabs between its columns; the others begin with eight blanks.
    // Auto-indent, if it acted on pasted line ends, would add those blanks a second time to the
    // lines that follow.
    const std::string line = i % 3 == 0 ? "LOOP" + std::to_string(i) + "\tLDAA\t#$" + std::to_string(i % 100)
                                        : "        STAA  $" + std::to_string(1000 + i) + "   ; store";
    pasted += line + "<Enter>";
    expected += line + "\r\n";
  }
  // Tabs are marked with \x01 and then written as the script's <Tab>. The characters of <Enter>
  // pass through unchanged, so the script still names that key.
  for (char& c : pasted)
    if (c == '\t') c = '\x01';
  std::string script;
  for (char c : pasted) script += c == '\x01' ? std::string("<Tab>") : std::string(1, c);
  EditorFixture f("", kInsIndent | kTabMode);
  f.run("<Paste>" + script + "</Paste><^K>d");
  // A plain comparison inside EXPECT_TRUE keeps a failure from printing both texts in full, here
  // some 40 KB each.
  EXPECT_TRUE(f.text() == expected);
  // 1500 pasted line ends leave the cursor on the empty line behind them.
  EXPECT_EQ(f.cursorLine(), 1501);
  // Keeps the test a long one: with fewer or shorter lines the checks above would still pass, but
  // would no longer cover a paste of more than 32 KB.
  EXPECT_GT(expected.size(), 32u * 1024);
}

TEST(EditorTyping, FullLineRefusesInsertWithBell) {
  std::string full(249, 'a');
  EditorFixture f(full);
  f.run("X<End>Y<^K>d");
  EXPECT_EQ(f.text(), full);
  EXPECT_EQ(f.backend.bells(), 2);
  EXPECT_FALSE(isModified(f.session));
}

TEST(EditorTyping, TabThatWouldPushCharactersOffIsRefused) {
  // The limit is in cells, not bytes. The tab would add a single byte, but it fills 8 cells in
  // front of the 243 characters, and 251 is more than the 249 allowed.
  std::string line(243, 'a');
  EditorFixture f(line, kInsIndent | kTabMode);
  f.run("<Tab><^K>d");
  EXPECT_EQ(f.text(), line);
  EXPECT_EQ(f.backend.bells(), 1);
}

TEST(EditorTyping, Cell249RingsTheBell) {
  EditorFixture f("");
  std::string script;
  // 248 steps from cell 1 lead to cell 249, the first one that refuses typing. The blanks passed
  // on the way are not stored, so the text stays empty.
  for (int i = 0; i < 248; ++i) script += "<Right>";
  f.run(script + "x<^K>d");
  EXPECT_EQ(f.text(), "");
  EXPECT_EQ(f.backend.bells(), 1);
}

TEST(EditorSpace, OutOfSpaceKeepsChangesInLineBufferAndCursorOnLine) {
  // The filler, CR LF and b add up to exactly the limit, so a single added byte already makes the
  // store fail.
  std::string text = filler(kStandardTextLimit - 3) + "\r\nb";
  EditorFixture f(text);
  f.backend.typeAhead = false;
  // Two typed characters do not fit: Down is abandoned after Esc; restoring
  // the line makes it fit again.
  f.run("<Home>XY<Down><Esc>Z<Down><Esc><^Q>l<Down><^K>d");
  EXPECT_TRUE(f.backend.showedStatus("ERROR: Out of space. Press <ESC> "));
  EXPECT_TRUE(f.text() == text);
  EXPECT_EQ(f.cursorLine(), 2);
}

// A paste goes in whole or not at all, however its pieces arrive (with
// type-ahead off, every key is read on its own): one that does not fit
// leaves the text as it was, with the out-of-space message, and the keys
// after it are keys again. Here 100 bytes are free.
TEST(EditorSpace, APasteGoesInWholeOrNotAtAll) {
  const auto times = [](std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  const struct {
    const char* name;
    std::string pasted;    // the script between <Paste> and </Paste>
    std::string inserted;  // empty: it does not fit
    bool typeAhead;
  } cases[] = {
      {"FitsExactly", std::string(100, 'p'), std::string(100, 'p'), false},
      {"OneByteTooMany", std::string(101, 'p'), "", false},
      {"OneByteTooManyAllWaiting", std::string(101, 'p'), "", true},
      {"LineEndsTakeTwoBytes", times("pp<Enter>", 25), times("pp\r\n", 25), false},
      {"LineEndsOneTooMany", times("pp<Enter>", 26), "", false},
      {"FarLongerThanTheText", std::string(3 * kStandardTextLimit, 'p'), "", false},
  };
  // The filler is 102 bytes short of the limit and the line end takes 2 of them, which leaves the
  // 100 free bytes. Space is counted in stored bytes, not keys: 25 times pp and Enter is 75 keys
  // but 100 bytes and fits, while 26 times is 104 bytes and does not.
  const std::string text = filler(kStandardTextLimit - 100 - 2) + "\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f(text);
    f.backend.typeAhead = c.typeAhead;
    const bool fits = !c.inserted.empty();
    // After a refused paste, Esc answers the message and z is typed as an ordinary key. If any
    // pasted byte had stayed, or z had been taken for part of the paste, the text would not be z
    // followed by the old text.
    f.run("<Paste>" + c.pasted + "</Paste>" + (fits ? "" : "<Esc>z") + "<^K>d");
    EXPECT_TRUE(f.text() == (fits ? c.inserted : "z") + text);
    if (!c.typeAhead) {
      EXPECT_EQ(f.backend.showedStatus("ERROR: Out of space. Press <ESC> "), !fits);
    }
    EXPECT_TRUE(f.backend.exhausted());
  }
}

TEST(EditorSpace, ExitIsRefusedWhileTheLineDoesNotFit) {
  std::string text = filler(kStandardTextLimit);
  EditorFixture f;
  f.setText(text);
  // X makes the full text one byte too long, so the first F2 cannot store the line and the editor
  // goes on after Esc. BS takes the X out again and Del the first character of the text, after
  // which the second F2 gets through and run returns its 5.
  EXPECT_EQ(f.run("<Home>X<F2><Esc><BS><Del><F2>"), 5);
  EXPECT_TRUE(f.text() == text.substr(1));
}

TEST(EditorSpace, WarningBelow500BytesLeftStaysUntilNextKey) {
  // 600 bytes are left free: the filler is 602 short of the limit, and its line end takes 2.
  std::string text = filler(kStandardTextLimit - 602) + "\r\n";
  EditorFixture f(text);
  f.backend.typeAhead = false;
  std::string script = "<Ctrl-PgDn>";
  for (int i = 0; i < 122; ++i) script += "x";
  // The typed characters reach the text only when Up stores the line. That uses 122 of the 600
  // bytes, so the warning names 478.
  f.run(script + "<Up><F2>");
  EXPECT_TRUE(f.backend.showedStatus("WARNING: 478 byte(s) left     "));
  // The key after the warning has brought the usual status row back.
  EXPECT_EQ(f.screen.rowText(1).substr(6, 5), "Line ");
}

TEST(EditorLongLine, LineOver249CellsIsSplitAt242) {
  std::string longLine(300, 'q');
  EditorFixture f("A\r\n" + longLine);
  // Down loads the long line, which splits it and shows a message; the Esc answers that message.
  // Without it the keys that follow would be taken while the message still waits.
  f.run("<Down><Esc><^K>d");
  EXPECT_EQ(f.text(), "A\r\n" + longLine.substr(0, 242) + "\r\n" + longLine.substr(242));
  // Nothing was typed, but the split put a CR LF into the text, and that counts as a change.
  EXPECT_TRUE(isModified(f.session));
}

// With no room left for the line end that would split it, a long line is
// held in part: 250 cells, here ending in a blank, with the rest of the
// line still in the text. Edits to the part must keep that rest and the
// blank in front of it.
TEST(EditorLongLine, ALineTooLongToSplitInAFullTextKeepsItsRest) {
  const std::string longLine = std::string(249, 'a') + " " + std::string(50, 'b');
  const std::string rest = "\r\nNEXT\r\n";
  const std::string text = longLine + rest + filler(kStandardTextLimit - longLine.size() - rest.size());
  // The case depends on a text that is full to the last byte. With 2 bytes free the split would
  // succeed and the line would never be held in part, so there is no point in going on if the size
  // is wrong.
  ASSERT_EQ(text.size(), kStandardTextLimit);
  const struct {
    const char* name;
    std::string keys;  // after the two messages (split, out of space)
    // In the last case Ctrl-T removes the 249 a's, all that the part holds. The blank behind them
    // belongs to the rest kept in the text, so the line becomes that blank and the 50 b's,
    // longLine from byte 249 on.
    std::string line;  // the long line afterwards
  } cases[] = {
      {"CtrlTAtTheEndOfThePartJoinsNothing", "<End><^T>", longLine},
      {"DelAtTheStart", "<Del>", longLine.substr(1)},
      {"BackspaceInTheMiddle", "<Right><Right><BS>", longLine.substr(1)},
      {"CtrlTOnTheFirstWord", "<^T>", longLine.substr(249)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f;
    f.setText(text);
    f.backend.typeAhead = false;
    // Entering the line first reports the split and then that there is no space for it, hence two
    // Esc before the keys. The Down after them stores the edited part.
    f.run("<Esc><Esc>" + c.keys + "<Down><Esc><Esc><^K>d");
    EXPECT_TRUE(f.backend.showedStatus("ERROR: Out of space. Press <ESC>"));
    const std::string now = f.text();
    EXPECT_TRUE(now.substr(0, now.find('\r')) == c.line) << now.substr(0, now.find('\r'));
    // Everything from the first line end on must be as before: an edit to the part may change
    // neither the following lines nor their line ends.
    EXPECT_TRUE(now.substr(now.find('\r')) == text.substr(longLine.size()));
  }
}

TEST(EditorErrors, AltEShowsNoErrorsAndWaitsForEsc) {
  EditorFixture f("AB");
  f.backend.typeAhead = false;
  // While the message waits, x and Down are dropped and only Esc ends the wait. If x got through
  // to the editor, the text would no longer be AB.
  f.run("<Alt-E>x<Down><Esc><^K>d");
  EXPECT_TRUE(f.backend.showedStatus("*** No Errors Found. Press <ESC>"));
  EXPECT_EQ(f.text(), "AB");
}

}  // namespace
}  // namespace vorn::editor
