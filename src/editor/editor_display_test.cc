// The editor's window as the screen shows it: rows, colours, scrolling,
// the status row and lazy drawing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/editor_fixture.h"
#include "platform/file_names.h"
#include "screen/measuring_backend.h"

namespace vorn::editor {
namespace {

using testing::EditorFixture;

constexpr std::uint8_t kText = 0x0E, kControl = 0x07, kBlock = 0x03;

std::string lines(int n) {
  std::string t;
  for (int i = 1; i <= n; ++i) t += "L" + std::to_string(i) + "\r\n";
  return t;
}

std::string trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

TEST(EditorDisplay, ControlBytesTabsAndFFOnTextRowAndCursorRow) {
  std::string line = "AB\tC\x1B" "D\xFF";
  EditorFixture f(line + "\r\n" + line);
  f.run("<^K>d");
  for (int row : {2, 3}) {  // cursor row (from the line buffer) and a text row
    EXPECT_EQ(trimmed(f.row(row)), "AB      C[D\x01") << row;
    EXPECT_EQ(f.attr(row, 9), kText);
    EXPECT_EQ(f.attr(row, 10), kControl);
    EXPECT_EQ(f.attr(row, 12), kText);
  }
  EXPECT_EQ(f.row(4), std::string(80, ' '));  // below the end of the text
}

TEST(EditorDisplay, BlockIsDrawnInEntryThreeOnBothKindsOfRow) {
  EditorFixture f("ABCDEF\r\nABCDEF");
  f.run("<Right><^K>b<Down><Right><Right><^K>k<Up><^K>d");
  // Row 2: block from column 2 to the end; row 3: up to column 3.
  EXPECT_EQ(f.attr(2, 1), kText);
  EXPECT_EQ(f.attr(2, 2), kBlock);
  EXPECT_EQ(f.attr(2, 6), kBlock);
  EXPECT_EQ(f.attr(2, 7), kText);
  EXPECT_EQ(f.attr(3, 3), kBlock);
  EXPECT_EQ(f.attr(3, 4), kText);
  f.run("<^K>h<^K>d");
  EXPECT_EQ(f.attr(2, 2), kText);
}

// Typing in front of the block on its line moves the block's colour with
// its text at once, before the line is stored.
TEST(EditorDisplay, BlockOnTheCursorRowFollowsTypingBeforeIt) {
  EditorFixture f("    LDAA COUNT,X");
  f.backend.typeAhead = false;
  f.backend.keptRow = 2;
  f.run("<^F><^F><^K>t<Home><Right><Right><Right><Right>X<^K>d");
  // The first frame that shows the X: the line is not stored yet.
  const auto& texts = f.backend.rowTexts;
  const auto shown = std::find_if(texts.begin(), texts.end(),
                                  [](const std::string& t) { return t.compare(0, 9, "    XLDAA") == 0; });
  ASSERT_NE(shown, texts.end());
  const std::vector<std::uint8_t>& row = f.backend.rowAttributes[static_cast<std::size_t>(shown - texts.begin())];
  EXPECT_EQ(std::vector<std::uint8_t>(row.begin() + 9, row.begin() + 16),
            (std::vector<std::uint8_t>{kText, kBlock, kBlock, kBlock, kBlock, kBlock, kText}));
  EXPECT_EQ(trimmed(f.row(2)), "    XLDAA COUNT,X");
}

TEST(EditorDisplay, HorizontalScrollKeepsCursorOutOfLastColumn) {
  std::string longLine(200, 'x');
  longLine[79] = 'A';  // cell 80
  longLine[80] = 'B';
  EditorFixture f(longLine);
  std::string right;
  for (int i = 0; i < 79; ++i) right += "<Right>";
  f.run(right + "<^K>d");
  EXPECT_EQ(f.state().hOffset, 1);
  EXPECT_EQ(f.screen.cursorColumn(), 79);
  EXPECT_EQ(f.screen.charAt(2, 79), 'A');
  EXPECT_EQ(f.screen.charAt(2, 80), 'B');
  f.run("<Home><^K>d");
  EXPECT_EQ(f.state().hOffset, 0);
  EXPECT_EQ(f.screen.cursorColumn(), 1);
  EXPECT_EQ(f.screen.charAt(2, 80), 'A');
}

TEST(EditorDisplay, DownOnLastCursorRowScrollsOneRow) {
  EditorFixture f(lines(60));
  std::string down;
  for (int i = 0; i < 21; ++i) down += "<Down>";
  f.run(down + "<^K>d");
  EXPECT_EQ(f.screen.cursorRow(), 23);  // text row 22 = R - 1
  EXPECT_EQ(trimmed(f.row(2)), "L1");
  f.run("<Down><^K>d");
  EXPECT_EQ(f.screen.cursorRow(), 23);
  EXPECT_EQ(trimmed(f.row(2)), "L2");
  EXPECT_EQ(trimmed(f.row(23)), "L23");
  EXPECT_EQ(trimmed(f.row(24)), "L24");  // row R shows the line after the cursor line
  f.run("<PgDn><^K>d");
  EXPECT_EQ(trimmed(f.row(2)), "L24");
  EXPECT_EQ(f.cursorLine(), 45);
}

TEST(EditorDisplay, UpOnFirstRowScrollsDown) {
  EditorFixture f(lines(60));
  f.run("<PgDn><PgDn><Ctrl-Home><Up><^K>d");
  EXPECT_EQ(f.screen.cursorRow(), 2);
  EXPECT_EQ(trimmed(f.row(2)), "L44");
  EXPECT_EQ(trimmed(f.row(3)), "L45");
}

TEST(EditorDisplay, ScrollCommandsMoveWindowAndKeepCursorLine) {
  EditorFixture f(lines(60));
  f.run("<PgDn><^Z><^K>d");
  EXPECT_EQ(trimmed(f.row(2)), "L24");
  EXPECT_EQ(f.cursorLine(), 23 + 1);  // cursor was on row 1: it moves down
  f.run("<^W><^W><^K>d");
  EXPECT_EQ(trimmed(f.row(2)), "L22");
  EXPECT_EQ(f.cursorLine(), 24);
  EXPECT_EQ(f.screen.cursorRow(), 4);
}

TEST(EditorDisplay, ThirteenRowWindowNeverPutsCursorOnLastTextRow) {
  EditorFixture f(lines(40), kInsertMode | kAutoIndent, 14);
  std::string down;
  for (int i = 0; i < 20; ++i) down += "<Down>";
  f.run(down + "<^K>d");
  EXPECT_EQ(f.screen.cursorRow(), 13);  // text row 12 of 13
  EXPECT_EQ(trimmed(f.row(14)), "L22");
  EXPECT_EQ(f.row(15), std::string(80, ' '));  // outside the window
}

// What the window shows after a key script: the first text rows (trailing
// blanks dropped) and the screen row of the cursor.
struct WindowCase {
  const char* name;
  std::string text;
  const char* script;  // <^K>d is appended
  std::vector<std::string> rows;  // screen rows 2, 3, ...
  int cursorRow;
};

const WindowCase kWindowCases[] = {
    // A new text: every line typed stays in view, the cursor below it.
    {"LinesTypedIntoAnEmptyText", "", "        ORG  $1000<Enter>LDAA #1<Enter>",
     {"        ORG  $1000", "        LDAA #1", ""}, 4},
    // The window's top line is the text's final empty line.
    {"TypingOnTheFinalEmptyLineAtTheTop", "abc\r\n", "<Down><^Z>x<Enter>y<Enter>", {"x", "y", ""}, 4},
    {"BreakingTheTopLineAtItsStart", lines(30), "<PgDn><Enter>", {"", "L23", "L24"}, 3},
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class WindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowTest, ShowsRowsAndCursor) {
  const WindowCase& c = GetParam();
  EditorFixture f(c.text);
  f.run(std::string(c.script) + "<^K>d");
  for (std::size_t i = 0; i < c.rows.size(); ++i)
    EXPECT_EQ(trimmed(f.row(static_cast<int>(i) + 2)), c.rows[i]) << "screen row " << i + 2;
  EXPECT_EQ(f.screen.cursorRow(), c.cursorRow);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowTest, ::testing::ValuesIn(kWindowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EditorDisplay, StatusRowFields) {
  EditorFixture f("A\r\nB\r\n\tC", kInsertMode | kAutoIndent | kTabMode);
  setFileName(f.session, "/work/src/TEST.ASM");
  f.run("<Down><Down><Right><^K>d");
  std::string status = f.row(1);
  EXPECT_EQ(status.substr(6, 10), "Line 3    ");
  EXPECT_EQ(status.substr(16, 8), "Col 9   ");
  EXPECT_EQ(status.substr(24, 6), "Insert");
  EXPECT_EQ(status.substr(31, 6), "Indent");
  EXPECT_EQ(status.substr(38, 3), "Tab");
  EXPECT_EQ(trimmed(status.substr(42)), "TEST.ASM");
  EXPECT_EQ(f.attr(1, 7), kControl);
  f.run("<Ins><^Q>i<^O>t<^K>d");
  EXPECT_EQ(f.row(1).substr(24, 18), std::string(18, ' '));
  EXPECT_EQ(trimmed(f.row(1).substr(42)), "TEST.ASM");
}

TEST(EditorDisplay, PendingSequenceIsEchoedWhileWaiting) {
  EditorFixture f("AB");
  f.backend.typeAhead = false;
  f.run("<^Q>r<^K>d");
  EXPECT_TRUE(f.backend.showedStatus("^Q"));
  EXPECT_EQ(f.row(1).substr(0, 2), "  ");  // erased after the command
}

TEST(EditorDisplay, TypeAheadDrawsNothingUntilKeysRunOut) {
  EditorFixture f(lines(30));
  std::string script;
  for (int i = 0; i < 40; ++i) script += "<Home>x<Down>";
  f.run(script + "<^K>d");
  EXPECT_EQ(f.backend.frames(), 0);  // no frame was shown while keys waited
  EXPECT_EQ(trimmed(f.row(2)), "xL10");  // but the window is complete at the end
  EXPECT_EQ(trimmed(f.row(23)), "xxxxxxxxxx");
  EXPECT_EQ(f.cursorLine(), 31);
}

TEST(EditorDisplay, WithoutTypeAheadEveryKeyIsShown) {
  EditorFixture f("AB");
  f.backend.typeAhead = false;
  f.run("xyz<^K>d");
  EXPECT_EQ(f.backend.frames(), 5);  // before x, y, z, ^K and d
}

// Every key drawn and sent through the frame writer.
class EveryKeyMeasured : public screen::MeasuringBackend {
 public:
  bool keyWaiting() override { return false; }
};

TEST(EditorDisplay, TypedCharacterSendsOnlyChangedCellsAndColumnField) {
  EveryKeyMeasured backend;
  screen::Screen screen(backend);
  EditorSession session;
  ASSERT_EQ(create(session, screen, kStandardBufferSize, 1, 1, 80, 24, true, kInsertMode, ".ASM",
                   testing::shellExitKeys()),
            kCreated);
  std::string text;
  for (int i = 0; i < 40; ++i) text += "        LDAA  #$30   ; load\r\n";
  std::copy(text.begin(), text.end(), session.text.data());
  session.text.textLength = text.size();
  home(session);
  std::size_t before = 0, after = 0;
  int keys = 0;
  session.idleHook = [&](int) {
    ++keys;
    if (keys == 12) before = backend.bytesSent();  // the frame after "x" is sent next
    if (keys == 13) after = backend.bytesSent();
  };
  backend.type("<Down><Down><Right><Right><Right><Right><Right><Right><Right><Right>xy<F2>");
  run(session, "");
  // "LDA" "A  #$30   ; load" shifted by one cell, the column number, the
  // cursor moves: well under a full row.
  EXPECT_GT(after - before, 0u);
  EXPECT_LT(after - before, 64u);
}

TEST(EditorDisplay, MonochromePalette) {
  screen::HeadlessBackend backend;
  backend.setMonochrome(true);
  screen::Screen screen(backend);
  EditorSession session;
  ASSERT_EQ(create(session, screen, kStandardBufferSize, 1, 1, 80, 24, true, 3, ".ASM",
                   testing::shellExitKeys()),
            kCreated);
  backend.type("A<^P><^A><^K>d");
  run(session, "");
  EXPECT_EQ(screen.attributeAt(2, 1), 0x0F);
  EXPECT_EQ(screen.attributeAt(2, 2), 0x07);
  EXPECT_EQ(screen.attributeAt(1, 7), 0x07);
}

}  // namespace
}  // namespace vorn::editor
