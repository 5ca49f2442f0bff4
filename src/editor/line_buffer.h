#pragma once
// The LineBuffer: the line that holds the cursor, as 250 cells of one byte.
// Each byte of the line takes one cell, except that a tab (0x09) is followed
// by filler cells up to the next tab stop (stops every 8 columns: a tab in
// column c puts the next character in column 8 * ((c + 7) div 8) + 1). Cells
// after the line's last byte are blanks.
//
// Filler cells are marked by a flag, not by their byte, so a NUL byte in the
// text survives a round trip through the buffer; their byte reads as 0.
// Cells are numbered 1 to 250.
//
// Example: the bytes "A\tB" give cells  1:'A' 2:TAB 3..8:filler 9:'B'
// 10..250:' '.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn::editor {

class LineBuffer {
 public:
  static constexpr int kCells = 250;
  // The last cell a character may be typed into; also the most cells a line
  // may need (its line end would not fit into the 250th).
  static constexpr int kLastTypingCell = 249;

  LineBuffer() { clear(); }

  void clear();
  // Lays `bytes` out into the cells; bytes that do not fit are dropped.
  // Returns how many bytes were taken.
  std::size_t assign(std::string_view bytes);

  std::uint8_t at(int cell) const { return cells_[cell]; }
  bool isFiller(int cell) const { return filler_[cell]; }
  // A cell that is neither filler nor the end: its byte.
  // The last non-blank cell (fillers of a trailing tab do not count), 0 for
  // an empty line.
  int lastNonBlank() const;
  // The line as the text stores it: the bytes up to the last non-blank
  // cell, fillers dropped.
  std::string content() const;
  // Every non-filler cell's byte over all 250 cells (trailing blanks too).
  std::string allBytes() const;
  // How many bytes lie before `cell` (fillers not counted): the cursor's
  // offset in the line when it stands on `cell`.
  int bytesBefore(int cell) const;
  // The cell of the byte with 0-based index `index` (fillers skipped);
  // beyond the last cell gives kCells + 1.
  int cellOfByte(int index) const;
  // The first cell at or right of `cell` that is not a filler.
  int skipFiller(int cell) const;
  // The tab cell a filler belongs to (or `cell` itself).
  int startOfCell(int cell) const;

  // The number of cells `bytes` needs when laid out from column 1.
  static int cellsNeeded(std::string_view bytes);
  // The column after a tab standing in column c.
  static int nextTabStop(int column) { return 8 * ((column + 7) / 8) + 1; }

  friend bool operator==(const LineBuffer&, const LineBuffer&) = default;

 private:
  std::array<std::uint8_t, kCells + 2> cells_{};
  std::array<bool, kCells + 2> filler_{};
};

// The word delimiters of the word commands: < > , [ ] . * + - / $ : = ( ) {
// } ^ # \ ' the tab, the blank, and the filler cell.
bool isWordDelimiter(std::uint8_t c);

}  // namespace vorn::editor
