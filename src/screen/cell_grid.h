#pragma once
// The one screen model: 80 x 25 cells of a code page 437 byte and a PC
// attribute byte (low nibble foreground, bits 4-6 background, bit 7 blink).
// Rows and columns are 1-based, as on the PC text screen.

#include <array>
#include <cstdint>

namespace vorn::screen {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct CursorState {
  int row = 1;  // 1-based screen position
  int column = 1;
  bool visible = true;
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

class CellGrid {
 public:
  // Out-of-range positions are clamped away by the callers; at() asserts
  // nothing and must only be given 1 <= row <= 25, 1 <= column <= 80.
  Cell& at(int row, int column) { return cells_[index(row, column)]; }
  const Cell& at(int row, int column) const { return cells_[index(row, column)]; }
  static bool inside(int row, int column) {
    return row >= 1 && row <= kRows && column >= 1 && column <= kColumns;
  }
  void fill(Cell c) { cells_.fill(c); }
  friend bool operator==(const CellGrid&, const CellGrid&) = default;

 private:
  static int index(int row, int column) { return (row - 1) * kColumns + (column - 1); }
  std::array<Cell, kColumns * kRows> cells_{};
};

}  // namespace vorn::screen
