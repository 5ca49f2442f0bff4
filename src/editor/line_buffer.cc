/*
 * Lays a line's bytes out in numbered cells and turns them back into bytes. Tabs are widened with
 * flagged fillers, and cells and byte offsets are converted into each other by counting the cells
 * without that flag.
 */
#include "editor/line_buffer.h"

#include <cstring>

namespace vorn::editor {

void LineBuffer::clear() {
  cells_.fill(' ');
  filler_.fill(false);
}

std::size_t LineBuffer::assign(std::string_view bytes) {
  clear();
  int cell = 1;
  std::size_t taken = 0;
  for (char ch : bytes) {
    auto c = static_cast<std::uint8_t>(ch);
    if (cell > kCells) break;
    cells_[cell] = c;
    filler_[cell] = false;
    // A tab in cell 3 gives next = 9 and fillers 4 to 8; near the end the fillers stop at cell
    // 250.
    int next = c == 0x09 ? nextTabStop(cell) : cell + 1;
    for (int f = cell + 1; f < next && f <= kCells; ++f) {
      cells_[f] = 0;
      filler_[f] = true;
    }
    cell = next;
    ++taken;
  }
  return taken;
}

// A trailing tab counts as non-blank, so content() keeps it but drops trailing blanks.
int LineBuffer::lastNonBlank() const {
  for (int c = kCells; c >= 1; --c)
    if (!filler_[c] && cells_[c] != ' ') return c;
  return 0;
}

std::string LineBuffer::content() const {
  std::string out;
  int last = lastNonBlank();
  for (int c = 1; c <= last; ++c)
    if (!filler_[c]) out.push_back(static_cast<char>(cells_[c]));
  return out;
}

std::string LineBuffer::allBytes() const {
  std::string out;
  for (int c = 1; c <= kCells; ++c)
    if (!filler_[c]) out.push_back(static_cast<char>(cells_[c]));
  return out;
}

int LineBuffer::bytesBefore(int cell) const {
  int n = 0;
  for (int c = 1; c < cell && c <= kCells; ++c)
    if (!filler_[c]) ++n;
  // Cells past 250 count one byte each: cell 253 adds 2, for cells 251 and 252.
  if (cell > kCells + 1) n += cell - kCells - 1;
  return n;
}

int LineBuffer::cellOfByte(int index) const {
  int n = 0;
  for (int c = 1; c <= kCells; ++c) {
    if (filler_[c]) continue;
    if (n == index) return c;
    ++n;
  }
  return kCells + 1;
}

// Returns 251 when fillers run through the last cell.
int LineBuffer::skipFiller(int cell) const {
  while (cell <= kCells && filler_[cell]) ++cell;
  return cell;
}

int LineBuffer::startOfCell(int cell) const {
  while (cell > 1 && filler_[cell]) --cell;
  return cell;
}

// Not clipped at 250, so the result can show that a line is too long.
int LineBuffer::cellsNeeded(std::string_view bytes) {
  int cell = 1;
  for (char ch : bytes) cell = ch == '\t' ? nextTabStop(cell) : cell + 1;
  return cell - 1;
}

bool isWordDelimiter(std::uint8_t c) {
  static constexpr const char kDelimiters[] = "<>,[].*+-/$:=(){}^#\\'\t ";
  // Covers fillers, whose byte is 0; the search below leaves out the string's ending NUL.
  if (c == 0) return true;
  return std::memchr(kDelimiters, c, sizeof kDelimiters - 1) != nullptr;
}

}  // namespace vorn::editor
