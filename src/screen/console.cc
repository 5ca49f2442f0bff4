/*
 * Writes bytes into the screen's text window in the manner of a teletype. consolePut first brings
 * the cursor inside the window and then acts on one byte; the string functions feed it byte by
 * byte. Cursor, window and attribute are held by Screen, so each call goes on where the last one
 * stopped. A line feed and the wrap after the last column share lineFeed, which scrolls at the
 * bottom row.
 */
#include "screen/console.h"

#include <algorithm>

#include "screen/frame.h"

namespace vorn::screen {
namespace {

// Clamps the cursor into the text window and returns the area.
Rect settle(Screen& screen) {
  const Rect& a = screen.textWindow().area;
  int row = std::clamp(screen.cursorRow(), a.top, a.bottom);
  int col = std::clamp(screen.cursorColumn(), a.left, a.right);
  if (row != screen.cursorRow() || col != screen.cursorColumn()) screen.placeCursor(row, col);
  return a;
}

void lineFeed(Screen& screen, const Rect& a) {
  // On the bottom row the cursor stays where it is and the text moves up beneath it.
  if (screen.cursorRow() >= a.bottom) {
    scrollTextWindowUp(screen);
  } else {
    screen.placeCursor(screen.cursorRow() + 1, screen.cursorColumn());
  }
}

}  // namespace

void consolePut(Screen& screen, unsigned char byte) {
  Rect a = settle(screen);
  switch (byte) {
    case 0x0D:
      screen.placeCursor(screen.cursorRow(), a.left);
      return;
    case 0x0A:
      lineFeed(screen, a);
      return;
    case 0x08:
      if (screen.cursorColumn() > a.left) screen.placeCursor(screen.cursorRow(), screen.cursorColumn() - 1);
      return;
    case 0x07:
      screen.bell();
      return;
    default:
      break;
  }
  screen.grid().at(screen.cursorRow(), screen.cursorColumn()) = Cell{byte, screen.textWindow().attr};
  if (screen.cursorColumn() < a.right) {
    screen.placeCursor(screen.cursorRow(), screen.cursorColumn() + 1);
  } else {
    // The wrap is done at once, not at the next character, so filling the bottom row scrolls
    // immediately. lineFeed keeps the column, hence the move to the left edge before it.
    screen.placeCursor(screen.cursorRow(), a.left);
    lineFeed(screen, a);
  }
}

void consoleWrite(Screen& screen, std::string_view bytes) {
  for (unsigned char c : bytes) consolePut(screen, c);
}

void consoleWriteLine(Screen& screen, std::string_view bytes) {
  consoleWrite(screen, bytes);
  consolePut(screen, 0x0D);
  consolePut(screen, 0x0A);
}

void clearScreen(Screen& screen) {
  const TextWindow& w = screen.textWindow();
  fillRect(screen, w.area, ' ', w.attr);
  screen.placeCursor(w.area.top, w.area.left);
}

void clearToEndOfLine(Screen& screen) {
  const Rect& a = screen.textWindow().area;
  int row = screen.cursorRow(), col = screen.cursorColumn();
  // With a right edge of 16 and the cursor at column 13, 16 - 13 + 1 = 4 cells are blanked.
  int right = a.contains(row, col) ? a.right : kColumns;
  screen.fill(row, col, right - col + 1, ' ', screen.textWindow().attr);
}

void scrollTextWindowUp(Screen& screen) {
  const TextWindow& w = screen.textWindow();
  const Rect& a = w.area;
  // Rows are copied from the top down so that each is read before it is overwritten; the other
  // direction would repeat the bottom row throughout.
  for (int row = a.top; row < a.bottom; ++row)
    for (int col = a.left; col <= a.right; ++col) screen.grid().at(row, col) = screen.grid().at(row + 1, col);
  screen.fill(a.bottom, a.left, a.width(), ' ', w.attr);
}

void moveCursorInWindow(Screen& screen, int row, int column) {
  const Rect& a = screen.textWindow().area;
  // Both systems count from 1, hence the - 1: column 3 of a window starting at 11 is screen column
  // 13.
  int r = a.top + row - 1, c = a.left + column - 1;
  if (!a.contains(r, c)) return;
  screen.placeCursor(r, c);
}

int cursorRowInWindow(const Screen& screen) { return screen.cursorRow() - screen.textWindow().area.top + 1; }

int cursorColumnInWindow(const Screen& screen) {
  return screen.cursorColumn() - screen.textWindow().area.left + 1;
}

void setTextWindow(Screen& screen, const Rect& area, unsigned char attr) {
  Rect r{std::max(area.left, 1), std::max(area.top, 1), std::min(area.right, kColumns),
         std::min(area.bottom, kRows)};
  // An area that clipping leaves empty is ignored, and the previous text window stays in force.
  if (r.empty()) return;
  screen.setTextWindow(TextWindow{r, attr});
}

}  // namespace vorn::screen
