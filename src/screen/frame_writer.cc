#include "screen/frame_writer.h"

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

std::string cursorTo(int row, int column) {
  if (row == 1 && column == 1) return "\x1b[H";
  std::string s = "\x1b[";
  s += std::to_string(row);
  s += ';';
  s += std::to_string(column);
  s += 'H';
  return s;
}

// CUF (final 'C') or CUB ('D') by `n`: "\x1b[C", "\x1b[12D".
std::string relativeMove(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) s += std::to_string(n);
  s += final;
  return s;
}

// The terminal's cursor and attribute while a frame is written; a column
// of 0 is unknown (after the last column), an attribute of -1 too.
struct Pen {
  int row = 0, column = 0;
  int attr = -1;
};

// One row as the terminal shows it, 1-based; known[c] is false where the
// cell is not known (a blank an ICH or DCH brought in, or everything on an
// unknown terminal).
struct RowImage {
  Cell cells[kColumns + 1];
  bool known[kColumns + 1];
};

RowImage imageOf(const CellGrid& grid, int row, bool known) {
  RowImage image;
  for (int c = 1; c <= kColumns; ++c) {
    image.cells[c] = grid.at(row, c);
    image.known[c] = known;
  }
  return image;
}

// The row after `count` blanks are inserted at `column` (insert) or
// `count` cells deleted there: cells pushed past column 80 are gone.
RowImage shiftedImage(const CellGrid& shown, int row, int column, int count, bool insert) {
  RowImage image = imageOf(shown, row, true);
  if (insert) {
    for (int c = kColumns; c >= column + count; --c) image.cells[c] = shown.at(row, c - count);
    for (int c = column; c < column + count; ++c) image.known[c] = false;
  } else {
    for (int c = column; c <= kColumns - count; ++c) image.cells[c] = shown.at(row, c + count);
    for (int c = kColumns - count + 1; c <= kColumns; ++c) image.known[c] = false;
  }
  return image;
}

// The cheapest way from the pen to (row, column): CUP, CUF or CUB, or,
// when `mayRewrite`, writing the cells between again where they are in
// the attribute in effect (the caller vouches that the terminal shows
// those cells of `next` already).
std::string moveTo(const Pen& pen, int row, int column, const CellGrid& next, Palette palette, bool mayRewrite) {
  if (pen.row == row && pen.column == column) return {};
  std::string move = cursorTo(row, column);
  if (pen.row != row || pen.column == 0) return move;
  int gap = column - pen.column;
  std::string relative = gap > 0 ? relativeMove(gap, 'C') : relativeMove(-gap, 'D');
  if (relative.size() < move.size()) move = std::move(relative);
  if (mayRewrite && gap > 0) {
    std::string rewrite;
    bool sameAttr = true;
    for (int k = pen.column; k < column && sameAttr && rewrite.size() <= move.size(); ++k) {
      const Cell& between = next.at(row, k);
      if (between.attr != pen.attr) sameAttr = false;
      else appendGlyph(rewrite, between, palette);
    }
    if (sameAttr && rewrite.size() <= move.size()) move = std::move(rewrite);
  }
  return move;
}

// Writes, left to right, every cell of `row` that `image` does not show
// as `next` has it.
void writeCells(std::string& out, Pen& pen, int row, const RowImage& image, const CellGrid& next, Palette palette) {
  for (int col = 1; col <= kColumns; ++col) {
    const Cell& c = next.at(row, col);
    if (image.known[col] && image.cells[col] == c) continue;
    // Every cell skipped since the pen's column is shown as it should be.
    if (pen.row != row || pen.column != col) out += moveTo(pen, row, col, next, palette, true);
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
// cells to write, when that is fewer than `limit`; 0 when none does.
// Only counts that put the first moved cell where `next` has it are tried.
int bestShift(const CellGrid& shown, const CellGrid& next, int row, int first, bool insert, int limit) {
  int best = 0, bestLeft = limit;
  for (int k = 1; first + k <= kColumns && k < bestLeft; ++k) {
    int left = k;  // the blanks brought in are always written
    if (insert) {
      if (next.at(row, first + k) != shown.at(row, first)) continue;
      for (int c = first + k; c <= kColumns && left < bestLeft; ++c) left += next.at(row, c) != shown.at(row, c - k);
    } else {
      if (next.at(row, first) != shown.at(row, first + k)) continue;
      for (int c = first; c <= kColumns - k && left < bestLeft; ++c) left += next.at(row, c) != shown.at(row, c + k);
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
void writeRow(std::string& out, Pen& pen, int row, const CellGrid& shown, const CellGrid& next,
              const WriterStyle& style) {
  int first = 0, differing = 0;
  for (int c = kColumns; c >= 1; --c) {
    if (shown.at(row, c) != next.at(row, c)) {
      first = c;
      ++differing;
    }
  }
  if (first == 0) return;
  std::string best;
  Pen bestPen = pen;
  writeCells(best, bestPen, row, imageOf(shown, row, true), next, style.palette);

  // In a wider terminal the cells beyond column 80 are moved back by the
  // opposite sequence at column 81 - k.
  bool wide = style.terminalColumns > kColumns;
  bool canInsert = style.insertChars.present() && (!wide || style.deleteChars.present());
  bool canDelete = style.deleteChars.present() && (!wide || style.insertChars.present());
  for (bool insert : {true, false}) {
    if (!(insert ? canInsert : canDelete)) continue;
    int k = bestShift(shown, next, row, first, insert, differing);
    if (k == 0) continue;
    const CountedSequence& here = insert ? style.insertChars : style.deleteChars;
    const CountedSequence& edge = insert ? style.deleteChars : style.insertChars;
    int edgeColumn = kColumns + 1 - k;
    std::string bytes;
    Pen p = pen;
    auto sendAt = [&](int column, const CountedSequence& seq, bool mayRewrite) {
      bytes += moveTo(p, row, column, next, style.palette, mayRewrite);
      bytes += seq.times(k);
      p.row = row;
      p.column = column;
    };
    if (insert && wide) sendAt(edgeColumn, edge, false);
    // Cells before `first` are shown as they should be: rewriting them on
    // the way there is fine unless the edge sequence came first.
    sendAt(first, here, !(insert && wide));
    if (!insert && wide) sendAt(edgeColumn, edge, false);
    if (bytes.size() >= best.size()) continue;
    writeCells(bytes, p, row, shiftedImage(shown, row, first, k, insert), next, style.palette);
    if (bytes.size() < best.size()) {
      best = std::move(bytes);
      bestPen = p;
    }
  }
  out += best;
  pen = bestPen;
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
    for (int row = 1; row <= kRows; ++row) writeCells(out, pen, row, imageOf(next, row, false), next, style.palette);
  } else {
    for (int row = 1; row <= kRows; ++row) writeRow(out, pen, row, state.shown, next, style);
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
      out += cursorTo(row, col);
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
