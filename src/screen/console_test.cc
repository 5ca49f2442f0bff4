/*
 * Drives the console functions on a Screen with a headless backend and reads back cells,
 * attributes and the cursor. The fixture sets a small text window away from the screen's edges, so
 * that output leaking past its sides would show. Expected cursor positions are absolute screen
 * coordinates, except where the functions relative to the window are tested.
 */
#include "screen/console.h"

#include <gtest/gtest.h>

#include "screen/headless_backend.h"

namespace vorn::screen {
namespace {

// A 6 x 3 text window at columns 11..16, rows 5..7, attribute 0x1E.
class ConsoleTest : public ::testing::Test {
 protected:
  // The framework runs this before each test, and the table loop calls it again so that every row
  // starts from a blank screen with the cursor at the window's top left.
  void SetUp() override {
    screen.clear(0x07);
    setTextWindow(screen, Rect{11, 5, 16, 7}, 0x1E);
    screen.placeCursor(5, 11);
  }
  std::string row(int r) const { return screen.rowText(r, 11, 6); }
  // The backend has to be declared before the screen, since members are built in order of
  // declaration and the screen is constructed from it.
  HeadlessBackend backend;
  Screen screen{backend};
};

TEST_F(ConsoleTest, ControlBytesAndWrapping) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string row5, row6, row7;
    int cursorRow, cursorColumn;
  } cases[] = {
      {"text", "abc", "abc   ", "      ", "      ", 5, 14},
      {"CR to the first column", "abc\rX", "Xbc   ", "      ", "      ", 5, 12},
      {"LF keeps the column", "ab\ncd", "ab    ", "  cd  ", "      ", 6, 15},
      {"BS moves left, erases nothing", "abc\b\bX", "aXc   ", "      ", "      ", 5, 13},
      {"BS stops at the first column", "\b\bX", "X     ", "      ", "      ", 5, 12},
      {"wrap after the last column", "abcdefgh", "abcdef", "gh    ", "      ", 6, 13},
      {"other control bytes are glyphs", std::string("\x1b\x01\x00", 3), std::string("\x1b\x01\x00   ", 6), "      ", "      ", 5, 14},
      {"scroll at the bottom", "1\r\n2\r\n3\r\n4", "2     ", "3     ", "4     ", 7, 12},
      {"a full last row scrolls at once", "\n\nabcdef", "      ", "abcdef", "      ", 7, 11},
  };
  // In the scroll row four lines meet three window rows, so "1" is lost. In the last row six
  // letters fill the bottom row, which moves up to row 6 and leaves the cursor at the start of a
  // blank row 7.
  for (const auto& c : cases) {
    SetUp();
    consoleWrite(screen, c.bytes);
    EXPECT_EQ(row(5), c.row5) << c.what;
    EXPECT_EQ(row(6), c.row6) << c.what;
    EXPECT_EQ(row(7), c.row7) << c.what;
    EXPECT_EQ(screen.cursorRow(), c.cursorRow) << c.what;
    EXPECT_EQ(screen.cursorColumn(), c.cursorColumn) << c.what;
  }
  // Outside the window nothing was written.
  EXPECT_EQ(screen.rowText(4), std::string(80, ' '));
  EXPECT_EQ(screen.charAt(6, 17), ' ');
  EXPECT_EQ(screen.charAt(6, 10), ' ');
}

TEST_F(ConsoleTest, TextTakesTheWindowsAttributeAndBellRings) {
  consoleWrite(screen, "a\x07");
  EXPECT_EQ(screen.attributeAt(5, 11), 0x1E);
  // The bell byte takes no cell: the column after the "a" is still blank.
  EXPECT_EQ(screen.charAt(5, 12), ' ');
  EXPECT_EQ(backend.bells(), 1);
}

TEST_F(ConsoleTest, CursorOutsideTheWindowStartsAtTheNearestCell) {
  // Row 24, column 2 is below and to the left of the window, so the nearest cell is row 7, column
  // 11.
  screen.placeCursor(24, 2);
  consoleWrite(screen, "x");
  EXPECT_EQ(row(7), "x     ");
}

TEST_F(ConsoleTest, ClearingAndRelativeMoves) {
  // Sixteen letters fill two rows of six and put four in the third, which does not scroll.
  consoleWrite(screen, "abcdef" "ghijkl" "mnop");
  moveCursorInWindow(screen, 2, 3);
  EXPECT_EQ(screen.cursorRow(), 6);
  EXPECT_EQ(screen.cursorColumn(), 13);
  EXPECT_EQ(cursorRowInWindow(screen), 2);
  EXPECT_EQ(cursorColumnInWindow(screen), 3);
  moveCursorInWindow(screen, 4, 1);  // outside: ignored
  EXPECT_EQ(screen.cursorRow(), 6);
  clearToEndOfLine(screen);
  // Clearing began at window column 3, so the first two letters remain.
  EXPECT_EQ(row(6), "gh    ");
  EXPECT_EQ(screen.charAt(6, 17), ' ');
  EXPECT_EQ(screen.attributeAt(6, 16), 0x1E);
  // Outside the text window: to the end of the screen row.
  screen.writeString(1, 1, "status row text", 0x07);
  screen.placeCursor(1, 1);
  clearToEndOfLine(screen);
  EXPECT_EQ(screen.rowText(1), std::string(80, ' '));
  EXPECT_EQ(row(5), "abcdef");
  // The cursor is put back inside the window, away from its corner, so that the move made by
  // clearScreen can be seen.
  screen.placeCursor(6, 13);
  clearScreen(screen);
  EXPECT_EQ(row(5), "      ");
  EXPECT_EQ(row(7), "      ");
  EXPECT_EQ(screen.cursorRow(), 5);
  EXPECT_EQ(screen.cursorColumn(), 11);
  resetTextWindow(screen);
  EXPECT_EQ(screen.textWindow().area, (Rect{1, 1, 80, 25}));
  EXPECT_EQ(screen.textWindow().attr, 0x1E);
}

}  // namespace
}  // namespace vorn::screen
