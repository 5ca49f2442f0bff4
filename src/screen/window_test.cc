/*
 * Checks windows cell by cell against a patterned background on a headless backend. The tests
 * show, move, resize and remove windows, then compare the grid, the text window and the cursor
 * with expected values or with a copy of the grid taken earlier. The last test calls the frame
 * drawing directly, without a Window.
 */
#include "screen/window.h"

#include <gtest/gtest.h>

#include "screen/console.h"
#include "screen/headless_backend.h"

namespace vorn::screen {
namespace {

// Members are built in the order declared, so `backend` must stand before `screen`, which is
// constructed from it.
class WindowTest : public ::testing::Test {
 protected:
  // Letters differ by 1 from column to column and by 7 from row to row: (1, 1) gets i, (1, 2) j
  // and (2, 1) p. Cells put back one place off therefore show up, though letters repeat every 26
  // columns.
  void SetUp() override {
    // A recognisable background: every cell a different letter.
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kColumns; ++c)
        screen.grid().at(r, c) = Cell{static_cast<std::uint8_t>('a' + (r * 7 + c) % 26), 0x02};
    background = screen.grid();
  }
  // The corners are left, top, right, bottom. Body, frame and title get different attributes, so a
  // test can tell which of them painted a cell.
  WindowSpec spec(Rect box, std::string title = " T ") {
    WindowSpec s;
    s.box = box;
    s.bodyAttr = 0x1F;
    s.frameAttr = 0x0E;
    s.titleAttr = 0x0C;
    s.title = std::move(title);
    return s;
  }
  HeadlessBackend backend;
  Screen screen{backend};
  CellGrid background;
};

TEST_F(WindowTest, ShowDrawsFrameTitleAndClearedInside) {
  auto w = Window::create(screen, spec({20, 10, 40, 12}, " Directory "));
  ASSERT_TRUE(w);
  w->show();
  // The box is 21 wide and the title 11, which leaves 5 cells on each side, corner included; the
  // title starts in column 25.
  EXPECT_EQ(screen.rowText(10, 20, 21), "\xD5\xCD\xCD\xCD\xCD Directory \xCD\xCD\xCD\xCD\xB8");
  EXPECT_EQ(screen.rowText(11, 20, 21), "\xB3" + std::string(19, ' ') + "\xB3");
  EXPECT_EQ(screen.rowText(12, 20, 21), "\xD4" + std::string(19, '\xCD') + "\xBE");
  EXPECT_EQ(screen.attributeAt(10, 20), 0x0E);
  EXPECT_EQ(screen.attributeAt(10, 26), 0x0C);  // title
  EXPECT_EQ(screen.attributeAt(11, 21), 0x1F);  // body
  EXPECT_EQ(screen.grid().at(9, 20), background.at(9, 20));  // outside untouched
  // The inside is the text window, the cursor at its top left.
  EXPECT_EQ(screen.textWindow(), (TextWindow{{21, 11, 39, 11}, 0x1F}));
  EXPECT_EQ(screen.cursorRow(), 11);
  EXPECT_EQ(screen.cursorColumn(), 21);
}

TEST_F(WindowTest, FrameInsideIsUntouchedWhenNotCleared) {
  WindowSpec s = spec({5, 5, 15, 8});
  s.cleared = false;
  auto w = Window::create(screen, s);
  w->show();
  EXPECT_EQ(screen.grid().at(6, 6), background.at(6, 6));
}

// The boxes overlap in columns 10 to 30 and rows 5 to 10, so the inner window saves part of the
// outer one and must give it back.
TEST_F(WindowTest, RemoveRestoresScreenAndTextWindowInReverseOrder) {
  auto outer = Window::create(screen, spec({1, 1, 30, 10}));
  auto inner = Window::create(screen, spec({10, 5, 50, 15}));
  outer->show();
  consoleWrite(screen, "outer");
  CellGrid withOuter = screen.grid();
  inner->show();
  consoleWrite(screen, "inner");
  inner->remove();
  EXPECT_EQ(screen.grid(), withOuter);
  EXPECT_EQ(screen.textWindow().area, outer->inside());
  outer->remove();
  EXPECT_EQ(screen.grid(), background);
  EXPECT_EQ(screen.textWindow(), TextWindow{});
  outer->remove();  // not shown: nothing happens
  EXPECT_EQ(screen.grid(), background);
}

TEST_F(WindowTest, WindowThatSavesNothingLeavesItsCells) {
  WindowSpec s = spec({1, 20, 80, 25}, " COMM WINDOW ");
  s.saveBeneath = false;
  auto w = Window::create(screen, s);
  w->show();
  CellGrid shown = screen.grid();
  w->remove();
  EXPECT_EQ(screen.grid(), shown);
}

TEST_F(WindowTest, CreateRefusesBoxesOffTheScreenOrTooSmall) {
  // In turn: left edge 0, right edge 81, bottom edge 26, only 2 columns wide, only 1 row high.
  for (Rect r : {Rect{0, 1, 10, 5}, Rect{70, 20, 81, 25}, Rect{1, 24, 10, 26}, Rect{5, 5, 6, 9}, Rect{5, 5, 9, 5}})
    EXPECT_FALSE(Window::create(screen, spec(r))) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  // Without a frame a single cell is enough, and the inside is the whole box.
  WindowSpec unframed = spec({5, 5, 5, 5});
  unframed.framed = false;
  auto w = Window::create(screen, unframed);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->inside(), (Rect{5, 5, 5, 5}));
}

// The old and new boxes share rows 8 to 9 and columns 12 to 30. The final comparison with the
// background fails if the move saves the window's own cells there.
TEST_F(WindowTest, MoveTakesCellsAlongAndRestoresWhatItUncovers) {
  auto w = Window::create(screen, spec({10, 5, 30, 9}));
  w->show();
  consoleWrite(screen, "hello");
  CellGrid before = screen.grid();
  ASSERT_TRUE(w->move(3, 2));
  for (int r = 5; r <= 9; ++r)
    for (int c = 10; c <= 30; ++c) EXPECT_EQ(screen.grid().at(r + 3, c + 2), before.at(r, c)) << r << "," << c;
  EXPECT_EQ(screen.grid().at(5, 10), background.at(5, 10));
  EXPECT_EQ(screen.textWindow().area, (Rect{13, 9, 31, 11}));
  EXPECT_EQ(screen.cursorRow(), 9);  // moved with the window
  // "hello" left the cursor at row 6, column 16; the move adds 3 and 2.
  EXPECT_EQ(screen.cursorColumn(), 18);
  // The bottom edge would go from row 12 to row 32.
  EXPECT_FALSE(w->move(20, 0));
  w->remove();
  EXPECT_EQ(screen.grid(), background);
}

// The window already ends on row 25, the last one, so it has to move up before it can grow, and
// shrink before it can move down again.
TEST_F(WindowTest, GrowAndShrinkLikeTheCommunicationWindow) {
  WindowSpec s = spec({1, 20, 80, 25}, " COMM WINDOW ");
  s.saveBeneath = false;
  auto w = Window::create(screen, s);
  w->show();
  screen.placeCursor(24, 2);
  consoleWrite(screen, "last line");
  // Grow: up one row, then one row more at the bottom.
  ASSERT_TRUE(w->move(-1, 0));
  ASSERT_TRUE(w->resize(1, 0));
  EXPECT_EQ(w->box(), (Rect{1, 19, 80, 25}));
  EXPECT_EQ(screen.rowText(23, 2, 9), "last line");
  // This row held the bottom frame line until the resize made it part of the inside.
  EXPECT_EQ(screen.rowText(24, 2, 78), std::string(78, ' '));
  EXPECT_EQ(screen.charAt(25, 1), 0xD4);
  EXPECT_EQ(screen.charAt(19, 1), 0xD5);
  EXPECT_EQ(screen.textWindow().area, (Rect{2, 20, 79, 24}));
  // Shrink back: one row less at the bottom, then down one row.
  ASSERT_TRUE(w->resize(-1, 0));
  ASSERT_TRUE(w->move(1, 0));
  EXPECT_EQ(w->box(), (Rect{1, 20, 80, 25}));
  EXPECT_EQ(screen.rowText(24, 2, 9), "last line");
  EXPECT_EQ(screen.charAt(25, 80), 0xBE);
  // The box is 6 rows high; 2 would remain, and a framed window needs 3.
  EXPECT_FALSE(w->resize(-4, 0));  // no inside left
}

TEST_F(WindowTest, TitleAndInsideWrites) {
  auto w = Window::create(screen, spec({1, 1, 20, 4}, " A "));
  w->show();
  w->setTitle(" Longer title ");
  EXPECT_EQ(screen.rowText(1, 1, 20), "\xD5\xCD\xCD Longer title \xCD\xCD\xB8");
  // The inside spans columns 2 to 19, so relative column 15 is screen column 16 and four letters
  // fit before the frame in column 20.
  w->writeInside(2, 15, "abcdefgh", 0x70);
  EXPECT_EQ(screen.rowText(3, 16, 5), "abcd\xB3");  // clipped at the inside's edge
  EXPECT_EQ(screen.attributeAt(3, 16), 0x70);
}

TEST(Frame, TitleIsCentredAndCutToFit) {
  HeadlessBackend backend;
  Screen screen(backend);
  // Six columns leave four between the corners, so the title is cut to "abcd" and fills the whole
  // line.
  drawFrame(screen, Rect{1, 1, 6, 3}, 0x07, "abcdefgh", 0x07);
  EXPECT_EQ(screen.rowText(1, 1, 6), "\xD5" "abcd\xB8");
  // A box 51 wide with a title of 12 has 39 cells over; half of that, rounded down, is 19, and 10
  // + 19 = 29.
  EXPECT_EQ(titleColumn(Rect{10, 11, 60, 13}, 12), 29);
  FrameChars single{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
  // Two rows hold just the top and bottom lines, so the vertical character 0xB3 does not appear;
  // the empty title leaves the top line unbroken.
  drawFrame(screen, Rect{1, 5, 3, 6}, 0x07, {}, 0x07, single);
  EXPECT_EQ(screen.rowText(5, 1, 3), "\xDA\xC4\xBF");
  EXPECT_EQ(screen.rowText(6, 1, 3), "\xC0\xC4\xD9");
}

}  // namespace
}  // namespace vorn::screen
