/*
 * Changes and reads the cells of grid_; the backend sees nothing until present(), which readKey
 * calls before it blocks. A write to a row off the screen is dropped whole, while columns are
 * clipped cell by cell.
 */
#include "screen/screen.h"

#include <string>

namespace vorn::screen {

// Text starting left of the screen loses only its head: "abc" at column -1 shows just "c", in
// column 1.
void Screen::writeString(int row, int column, std::string_view text, std::uint8_t attr) {
  if (row < 1 || row > kRows) return;
  for (unsigned char c : text) {
    if (column > kColumns) break;
    if (column >= 1) grid_.at(row, column) = Cell{c, attr};
    ++column;
  }
}

void Screen::writeStringKeepAttr(int row, int column, std::string_view text) {
  if (row < 1 || row > kRows) return;
  for (unsigned char c : text) {
    if (column > kColumns) break;
    if (column >= 1) grid_.at(row, column).ch = c;
    ++column;
  }
}

// A count of zero or less draws nothing.
void Screen::fill(int row, int column, int count, std::uint8_t ch, std::uint8_t attr) {
  if (row < 1 || row > kRows) return;
  for (int i = 0; i < count && column + i <= kColumns; ++i)
    if (column + i >= 1) grid_.at(row, column + i) = Cell{ch, attr};
}

void Screen::setAttributes(int row, int column, int count, std::uint8_t attr) {
  if (row < 1 || row > kRows) return;
  for (int i = 0; i < count && column + i <= kColumns; ++i)
    if (column + i >= 1) grid_.at(row, column + i).attr = attr;
}

std::uint8_t Screen::attributeAt(int row, int column) const {
  return CellGrid::inside(row, column) ? grid_.at(row, column).attr : 0;
}

std::uint8_t Screen::charAt(int row, int column) const {
  return CellGrid::inside(row, column) ? grid_.at(row, column).ch : 0;
}

// Stops at the right edge, so the result can be shorter than `count`; positions off the grid
// before that give zero bytes.
std::string Screen::rowText(int row, int column, int count) const {
  std::string out;
  for (int c = column; c < column + count && c <= kColumns; ++c)
    out.push_back(static_cast<char>(charAt(row, c)));
  return out;
}

void Screen::clear(std::uint8_t attr) { grid_.fill(Cell{' ', attr}); }

// The position is stored unchecked, and visibility is unchanged.
void Screen::placeCursor(int row, int column) {
  cursor_.row = row;
  cursor_.column = column;
}

Key Screen::readKey() {
  present();
  return backend_.readKey();
}

}  // namespace vorn::screen
