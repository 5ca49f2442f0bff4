#include "screen/frame_writer.h"

#include <cstring>

#include "screen/cp437.h"

namespace vorn::screen {
namespace {

// PC colour number -> ANSI colour number (PC 1 is blue, ANSI 4 is blue).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Modes {
  bool bold = false, blink = false, reverse = false, underline = false;
};

Modes modesOf(std::uint8_t attr, Palette palette) {
  Modes m;
  m.blink = (attr & 0x80) != 0;
  int fg = attr & 0x0F, bg = (attr >> 4) & 7;
  if (palette == Palette::kColour8) m.bold = (fg & 8) != 0;
  if (palette == Palette::kMonochrome) {
    m.bold = (fg & 8) != 0;
    m.reverse = bg != 0;
    m.underline = bg == 0 && (fg & 7) == 1;
  }
  return m;
}

// Whether a cell in this attribute shows nothing on the monochrome screen
// (foreground and background alike: black on black, white on white).
bool invisibleInMonochrome(std::uint8_t attr) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 7;
  return fg == bg;
}

// The shortest SGR that changes the terminal from `prev` (-1: unknown) to
// `attr`: a reset (0) is needed when a mode that is on must go off.
std::string transition(int prev, std::uint8_t attr, Palette palette) {
  if (prev == attr) return {};
  Modes b = modesOf(attr, palette);
  bool reset = prev < 0;
  Modes a;
  if (!reset) {
    a = modesOf(static_cast<std::uint8_t>(prev), palette);
    if (palette == Palette::kMonochrome && a.bold == b.bold && a.blink == b.blink &&
        a.reverse == b.reverse && a.underline == b.underline)
      return {};
    reset = palette == Palette::kMonochrome || (a.bold && !b.bold) || (a.blink && !b.blink) ||
            (a.reverse && !b.reverse) || (a.underline && !b.underline);
  }
  if (reset) a = Modes{};
  std::string params;
  auto param = [&](int n) {
    if (!params.empty()) params += ';';
    params += std::to_string(n);
  };
  if (reset) param(0);
  if (b.bold && !a.bold) param(1);
  if (b.underline && !a.underline) param(4);
  if (b.blink && !a.blink) param(5);
  if (b.reverse && !a.reverse) param(7);
  if (palette != Palette::kMonochrome) {
    int fg = attr & 0x0F, bg = (attr >> 4) & 7;
    if (reset || fg != (prev & 0x0F)) {
      if ((fg & 8) && palette == Palette::kColour16) param(90 + kAnsiColour[fg & 7]);
      else param(30 + kAnsiColour[fg & 7]);
    }
    if (reset || bg != ((prev >> 4) & 7)) param(40 + kAnsiColour[bg]);
  }
  if (params.empty()) return {};
  return "\x1b[" + params + "m";
}

void appendGlyph(std::string& out, const Cell& c, Palette palette) {
  if (palette == Palette::kMonochrome && invisibleInMonochrome(c.attr)) {
    out += ' ';
    return;
  }
  appendUtf8(out, cp437ToUnicode(c.ch));
}

int digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// CUP to (row, column): "\x1b[5;10H", "\x1b[H" for the top left.
std::size_t cursorToSize(int row, int column) {
  return row == 1 && column == 1 ? 3 : static_cast<std::size_t>(4 + digits(row) + digits(column));
}
void appendCursorTo(std::string& out, int row, int column) {
  if (row == 1 && column == 1) {
    out += "\x1b[H";
    return;
  }
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

// CUF (final 'C') or CUB ('D') by `n`: "\x1b[C", "\x1b[12D".
std::size_t relativeMoveSize(int n) { return n == 1 ? 3 : static_cast<std::size_t>(3 + digits(n)); }
void appendRelativeMove(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) out += std::to_string(n);
  out += final;
}

// The terminal's cursor and attribute while a frame is written; a column
// of 0 is unknown (after the last column), an attribute of -1 too.
struct Pen {
  int row = 0, column = 0;
  int attr = -1;
};

// One row as the terminal shows it: the cells of a grid's row, moved by
// `shift` from column `shiftFrom` on (cell c is the grid's c - shift), and
// not known in columns unknownFrom..unknownTo (blanks an ICH or DCH
// brought in, or everything on an unknown terminal).
struct RowImage {
  RowImage(const CellGrid& grid, int row) : cells(&grid.at(row, 1)) {}
  RowImage(const CellGrid& grid, int row, int shiftFrom, int shift, int unknownFrom, int unknownTo)
      : cells(&grid.at(row, 1)), shiftFrom(shiftFrom), shift(shift), unknownFrom(unknownFrom), unknownTo(unknownTo) {}
  const Cell* cells;  // the grid's row: column c at cells[c - 1]
  int shiftFrom = kColumns + 1, shift = 0;
  int unknownFrom = 1, unknownTo = 0;
  bool shows(int column, const Cell& c) const {
    if (column >= unknownFrom && column <= unknownTo) return false;
    return cells[(column >= shiftFrom ? column - shift : column) - 1] == c;
  }
};

// The row after `count` blanks are inserted at `column` (insert) or
// `count` cells deleted there: cells pushed past column 80 are gone.
RowImage shiftedImage(const CellGrid& shown, int row, int column, int count, bool insert) {
  if (insert) return RowImage(shown, row, column, count, column, column + count - 1);
  return RowImage(shown, row, column, -count, kColumns - count + 1, kColumns);
}

// Appends the cheapest way from the pen to (row, column): CUP, CUF or
// CUB, or, when `mayRewrite`, writing the cells between again where they
// are in the attribute in effect (the caller vouches that the terminal
// shows those cells of `next` already).
void moveTo(std::string& out, const Pen& pen, int row, int column, const CellGrid& next, Palette palette,
            bool mayRewrite) {
  if (pen.row == row && pen.column == column) return;
  if (pen.row != row || pen.column == 0) {
    appendCursorTo(out, row, column);
    return;
  }
  int gap = column - pen.column;
  std::size_t absolute = cursorToSize(row, column), relative = relativeMoveSize(gap > 0 ? gap : -gap);
  std::size_t limit = relative < absolute ? relative : absolute;
  if (mayRewrite && gap > 0 && static_cast<std::size_t>(gap) <= limit) {
    std::size_t start = out.size();
    bool fits = true;
    for (int k = pen.column; k < column && fits; ++k) {
      const Cell& between = next.at(row, k);
      if (between.attr != pen.attr) fits = false;
      else appendGlyph(out, between, palette);
      fits = fits && out.size() - start <= limit;
    }
    if (fits) return;
    out.resize(start);
  }
  if (relative < absolute) appendRelativeMove(out, gap > 0 ? gap : -gap, gap > 0 ? 'C' : 'D');
  else appendCursorTo(out, row, column);
}

// Writes, left to right, every cell of `row` that `image` does not show
// as `next` has it.
void writeCells(std::string& out, Pen& pen, int row, const RowImage& image, const CellGrid& next, Palette palette) {
  const Cell* now = &next.at(row, 1);
  bool plain = image.shift == 0 && image.unknownFrom > image.unknownTo;
  for (int col = 1; col <= kColumns; ++col) {
    if (plain) {
      while (col <= kColumns && image.cells[col - 1] == now[col - 1]) ++col;
      if (col > kColumns) break;
    } else if (image.shows(col, now[col - 1])) {
      continue;
    }
    const Cell& c = now[col - 1];
    // Every cell skipped since the pen's column is shown as it should be.
    moveTo(out, pen, row, col, next, palette, true);
    if (c.attr != pen.attr) {
      out += transition(pen.attr, c.attr, palette);
      pen.attr = c.attr;
    }
    appendGlyph(out, c, palette);
    pen.row = row;
    pen.column = col < kColumns ? col + 1 : 0;  // past the last column: unknown
  }
}

// The count by which moving the cells of `row` from column `first` (the
// first that differs) right (insert) or left (delete) leaves the fewest
// cells to write, when that is fewer than `differing` (the cells that
// differ now); 0 when none does. Only counts that put the first moved cell
// where `next` has it are tried.
int bestShift(const CellGrid& shown, const CellGrid& next, int row, int first, bool insert, int differing) {
  auto was = [&](int c) -> const Cell& { return shown.at(row, c); };
  auto now = [&](int c) -> const Cell& { return next.at(row, c); };
  int best = 0, bestLeft = differing;
  for (int k = 1; first + k <= kColumns && k < bestLeft; ++k) {
    if (insert ? now(first + k) != was(first) : now(first) != was(first + k)) continue;
    int left = k;  // the blanks brought in are always written
    if (insert) {
      for (int c = first + k; c <= kColumns && left < bestLeft; ++c) left += now(c) != was(c - k);
    } else {
      for (int c = first; c <= kColumns - k && left < bestLeft; ++c) left += now(c) != was(c + k);
    }
    if (left < bestLeft) {
      best = k;
      bestLeft = left;
    }
  }
  return best;
}

// Sends one row of a terminal whose cells are known: the changed cells, or
// an ICH or DCH and the cells that still differ after it, whichever is
// shorter.
void writeRow(std::string& out, std::string& scratch, Pen& pen, int row, const CellGrid& shown, const CellGrid& next,
              const WriterStyle& style) {
  // A row's cells lie side by side: most rows are skipped by one compare.
  const Cell* was = &shown.at(row, 1);
  const Cell* now = &next.at(row, 1);
  if (std::memcmp(was, now, sizeof(Cell) * kColumns) == 0) return;
  int first = 1;
  while (was[first - 1] == now[first - 1]) ++first;
  // The plain way goes straight out; a shorter one found takes its place.
  std::size_t start = out.size();
  Pen startPen = pen;
  writeCells(out, pen, row, RowImage(shown, row), next, style.palette);

  // In a wider terminal the cells beyond column 80 are moved back by the
  // opposite sequence at column 81 - k.
  bool wide = style.terminalColumns > kColumns;
  bool canInsert = style.insertChars.present() && (!wide || style.deleteChars.present());
  bool canDelete = style.deleteChars.present() && (!wide || style.insertChars.present());
  if (!canInsert && !canDelete) return;
  // A move of k brings in k blanks to write: it can pay only when k is
  // less than the cells that differ.
  int differing = 0;
  for (int c = first; c <= kColumns; ++c) differing += was[c - 1] != now[c - 1];
  if (differing < 2) return;
  for (bool insert : {true, false}) {
    if (!(insert ? canInsert : canDelete)) continue;
    int k = bestShift(shown, next, row, first, insert, differing);
    if (k == 0) continue;
    const CountedSequence& here = insert ? style.insertChars : style.deleteChars;
    const CountedSequence& edge = insert ? style.deleteChars : style.insertChars;
    int edgeColumn = kColumns + 1 - k;
    std::string& bytes = scratch;
    bytes.clear();
    Pen p = startPen;
    auto sendAt = [&](int column, const CountedSequence& seq, bool mayRewrite) {
      moveTo(bytes, p, row, column, next, style.palette, mayRewrite);
      bytes += seq.times(k);
      p.row = row;
      p.column = column;
    };
    if (insert && wide) sendAt(edgeColumn, edge, false);
    // Cells before `first` are shown as they should be: rewriting them on
    // the way there is fine unless the edge sequence came first.
    sendAt(first, here, !(insert && wide));
    if (!insert && wide) sendAt(edgeColumn, edge, false);
    if (bytes.size() >= out.size() - start) continue;
    writeCells(bytes, p, row, shiftedImage(shown, row, first, k, insert), next, style.palette);
    if (bytes.size() < out.size() - start) {
      out.resize(start);
      out += bytes;
      pen = p;
    }
  }
}

}  // namespace

std::string CountedSequence::times(int count) const {
  std::string counted;
  if (!after.empty()) counted = before + std::to_string(count) + after;
  if (one.empty() || (!counted.empty() && one.size() * static_cast<std::size_t>(count) >= counted.size()))
    return counted;
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += one;
  return repeated;
}

std::string attributeSgr(std::uint8_t attr, Palette palette) { return transition(-1, attr, palette); }

std::string writeFrame(WriterState& state, const CellGrid& next, const CursorState& cursor,
                       const WriterStyle& style) {
  std::string out;
  Pen pen{state.row, state.column, state.attr};
  if (!state.valid) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    pen = Pen{1, 1, -1};
    for (int row = 1; row <= kRows; ++row) {
      RowImage unknown(next, row, kColumns + 1, 0, 1, kColumns);
      writeCells(out, pen, row, unknown, next, style.palette);
    }
  } else {
    std::string scratch;
    for (int row = 1; row <= kRows; ++row) writeRow(out, scratch, pen, row, state.shown, next, style);
  }
  state.shown = next;
  state.valid = true;
  state.row = pen.row;
  state.column = pen.column;
  state.attr = pen.attr;
  if (cursor.visible) {
    int row = cursor.row < 1 ? 1 : (cursor.row > kRows ? kRows : cursor.row);
    int col = cursor.column < 1 ? 1 : (cursor.column > kColumns ? kColumns : cursor.column);
    if (state.row != row || state.column != col) {
      appendCursorTo(out, row, col);
      state.row = row;
      state.column = col;
    }
    if (state.cursorVisible != 1) out += style.showCursor;
    state.cursorVisible = 1;
  } else if (state.cursorVisible != 0) {
    out += style.hideCursor;
    state.cursorVisible = 0;
  }
  return out;
}

}  // namespace vorn::screen
