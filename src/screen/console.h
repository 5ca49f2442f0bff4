#pragma once
// Console text output: bytes written at the cursor into the current text
// window (Screen::textWindow()) in its attribute, as a teletype would.
//
//   CR (0x0D)  to the first column of the row
//   LF (0x0A)  to the next row, same column; at the bottom row the window
//              scrolls up one row and the new bottom row is blank
//   BS (0x08)  one column left, not past the first column (nothing erased)
//   BEL (0x07) the bell
//   any other byte is shown as its code page 437 character; the cursor
//   moves right and, after the last column, wraps to the first column of
//   the next row (scrolling at the bottom)
//
// The cursor is the screen's hardware cursor; when it stands outside the
// text window, output starts at the nearest cell inside it.
// Relative positions are 1-based within the text window.

#include <string_view>

#include "screen/screen.h"

namespace vorn::screen {

void consoleWrite(Screen& screen, std::string_view bytes);
void consolePut(Screen& screen, unsigned char byte);
// The bytes followed by a line end (CR LF).
void consoleWriteLine(Screen& screen, std::string_view bytes = {});

// Blanks the text window in its attribute; the cursor goes to its top left.
void clearScreen(Screen& screen);
// Blanks from the cursor to the right edge of the text window; the cursor
// stays. A cursor placed outside the text window (absolute placement)
// clears to the end of its screen row instead, so that "row 1, column 1,
// clear to the end of the line" clears the screen's first row whatever the
// text window is.
void clearToEndOfLine(Screen& screen);
// Scrolls the text window up one row; the bottom row becomes blank.
void scrollTextWindowUp(Screen& screen);

// Moves the cursor to (row, column) of the text window; positions outside
// it are ignored (the cursor stays), as on the PC.
void moveCursorInWindow(Screen& screen, int row, int column);
// The cursor's position relative to the text window.
int cursorRowInWindow(const Screen& screen);
int cursorColumnInWindow(const Screen& screen);
// Absolute placement: Screen::placeCursor.

// Makes `area` (clipped to the screen) the text window with `attr`.
void setTextWindow(Screen& screen, const Rect& area, unsigned char attr);
// The whole screen becomes the text window; the attribute stays.
inline void resetTextWindow(Screen& screen) { screen.resetTextWindow(); }

}  // namespace vorn::screen
