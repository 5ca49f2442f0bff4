// The editor window: a status row on top and R = B - 1 text rows below it.
// The cursor row is drawn from the LineBuffer, every other row from the
// text. Rows are drawn lazily: changes mark rows, and the run loop draws
// them only while no key is waiting.

#include "editor/editor_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/file_names.h"
#include "platform/text_helpers.h"
#include "screen/screen.h"

namespace vorn::editor {
namespace {

// Bit r stands for text row r. Rows count from 1, so bit 0 stays out of the mask, and a row
// shifted down onto it drops out.
constexpr std::uint32_t kAllRows = 0xFFFFFFFEu;  // bits 1..31

// Keeps one text row visible below the cursor: with 24 text rows the cursor goes no lower than row
// 23. A window with a single text row still gets row 1.
int maxCursorRow(const EditorState& s) { return std::max(1, textRows(s) - 1); }
// The status row is at windowTop + 1, so text row 1 lands at windowTop + 2.
int screenRowOf(const EditorState& s, int textRow) { return s.session.windowTop + 1 + textRow; }
int screenColumnOf(const EditorState& s, int windowColumn) { return s.session.windowLeft + windowColumn; }

// How a text byte is shown: its character and whether it is a control byte
// (drawn in palette entry 2 as its letter).
struct Glyph {
  // Tabs never get here as glyphs of their own; both row painters turn them into blanks first.
  std::uint8_t ch;
  bool control;
};
Glyph glyphOf(std::uint8_t c) {
  // Byte 0x01 becomes 'A' (0x41) with the control flag set, which selects the control colour.
  if (c < 0x20) return {static_cast<std::uint8_t>(c + 0x40), true};
  if (c == 0xFF) return {0x01, false};
  return {c, false};
}

struct RowCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0;
};

// Copies finished cells to the screen grid. A window may reach past the screen, so a row outside
// it is skipped and columns beyond the right edge are cut, which keeps grid.at within its range.
void putRow(EditorState& s, int row, const RowCell* cells, int width) {
  screen::CellGrid& grid = s.screen->grid();
  int screenRow = screenRowOf(s, row);
  if (screenRow < 1 || screenRow > screen::kRows) return;
  for (int i = 0; i < width; ++i) {
    int column = screenColumnOf(s, i + 1);
    if (column > screen::kColumns) break;
    grid.at(screenRow, column) = screen::Cell{cells[i].ch, cells[i].attr};
  }
}

// A text row from the text: the line at lineStart (SIZE_MAX: below the end).
void drawTextRow(EditorState& s, int row, std::size_t lineStart) {
  RowCell cells[screen::kColumns];
  int width = std::min(windowWidth(s), screen::kColumns);
  std::uint8_t normal = paletteEntry(s, 1), controlAttr = paletteEntry(s, 2), blockAttr = paletteEntry(s, 3);
  for (int i = 0; i < width; ++i) cells[i] = {' ', normal};
  if (lineStart != SIZE_MAX) {
    const std::uint8_t* d = s.session.text.data();
    // The end lies before the CR LF, so the line end itself is not drawn as control letters.
    std::size_t end = lineContentEnd(s, lineStart);
    bool shown = blockShown(s);
    std::size_t bs = s.session.blockStart, be = s.session.blockEnd;
    int first = s.hOffset + 1, last = s.hOffset + width;
    int cell = 1;
    // cell counts from the start of the line, not from the window edge, because tab widths depend
    // on it. Bytes scrolled off to the left are therefore walked too, though they draw nothing.
    for (std::size_t p = lineStart; p < end && cell <= last; ++p) {
      std::uint8_t c = d[p];
      int next = c == '\t' ? LineBuffer::nextTabStop(cell) : cell + 1;
      // The block is half open: the byte at blockEnd is outside it. The block colour wins over the
      // control colour.
      bool inBlock = shown && p >= bs && p < be;
      Glyph g = c == '\t' ? Glyph{' ', false} : glyphOf(c);
      std::uint8_t attr = inBlock ? blockAttr : g.control ? controlAttr : normal;
      // Clips one byte's cells to the window. With hOffset 4, a tab covering cells 3 to 8 starts
      // at k = 5 and fills cells[0] to cells[3].
      for (int k = std::max(cell, first); k < next && k <= last; ++k)
        cells[k - first] = {k == cell ? g.ch : std::uint8_t{' '}, attr};
      cell = next;
    }
  }
  putRow(s, row, cells, width);
}

// The cursor row from the LineBuffer; the block limits mapped onto its bytes.
void drawCursorRow(EditorState& s, int row) {
  RowCell cells[screen::kColumns];
  int width = std::min(windowWidth(s), screen::kColumns);
  std::uint8_t normal = paletteEntry(s, 1), controlAttr = paletteEntry(s, 2), blockAttr = paletteEntry(s, 3);
  bool shown = blockShown(s);
  // The block limits follow the line's edits not yet stored: one inside the
  // line moves with its character, one behind it with the line's length.
  auto limit = [&s](std::size_t pos) {
    // A limit before the line comes out negative, so it is below the index of every text byte in
    // the line.
    if (pos < s.lineStart) return static_cast<long>(pos) - static_cast<long>(s.lineStart);
    if (pos <= s.lineStart + s.loadedBytes) return static_cast<long>(s.edits.map(pos - s.lineStart));
    // With lineStart 100, 10 loaded bytes and an edited length of 12, a limit at 115 becomes 115 -
    // 100 - 10 + 12 = 17.
    return static_cast<long>(pos - s.lineStart - s.loadedBytes + s.edits.length());
  };
  long bs = limit(s.session.blockStart);
  long be = limit(s.session.blockEnd);
  // Cells after the last nonblank one hold no text to mark, so the block colour stops there.
  int lastText = s.line.lastNonBlank();
  // Byte index of every cell (a filler belongs to its tab's byte).
  long index[LineBuffer::kCells + 1];
  // Starts at -1 so that the first cell gets index 0. If a tab sits in cell 1 with fillers in
  // cells 2 to 8, all eight get index 0 and cell 9 gets 1, so a tab is coloured as a whole.
  long n = -1;
  for (int c = 1; c <= LineBuffer::kCells; ++c) {
    if (!s.line.isFiller(c)) ++n;
    index[c] = n;
  }
  for (int i = 0; i < width; ++i) {
    int cell = s.hOffset + 1 + i;
    RowCell out{' ', normal};
    if (cell <= LineBuffer::kCells) {
      bool filler = s.line.isFiller(cell);
      std::uint8_t c = s.line.at(cell);
      Glyph g = filler || c == '\t' ? Glyph{' ', false} : glyphOf(c);
      bool inBlock = shown && cell <= lastText && index[cell] >= bs && index[cell] < be;
      out = {g.ch, inBlock ? blockAttr : g.control ? controlAttr : normal};
    }
    cells[i] = out;
  }
  putRow(s, row, cells, width);
}

bool rowDirty(const EditorState& s, int row) { return (s.dirtyRows >> row) & 1u; }

// Pads with blanks on the right, so that going from 100 to 99 leaves no old digit behind.
void writeNumber(EditorState& s, int column, int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%-*d", width, value);
  writeStatus(s, column, buf, 2);
}

// Line number of the cursor line: 1 + the LF bytes before it. False when a
// key arrived during the count (the old number stays).
bool countLines(EditorState& s, bool yield) {
  constexpr std::size_t kChunk = 4096;
  const std::uint8_t* d = s.session.text.data();
  int count = 1;
  for (std::size_t at = 0; at < s.lineStart; at += kChunk) {
    // Keys are checked once per chunk, so a long count does not hold up typing. A partial count is
    // dropped and the next call starts over.
    if (yield && keyWaiting(s)) return false;
    std::size_t end = std::min(s.lineStart, at + kChunk);
    count += static_cast<int>(std::count(d + at, d + end, '\n'));
  }
  // Both fields change only after a full count. countedLineStart equal to lineStart therefore
  // means that lineNumber is valid; a text change sets it to SIZE_MAX to force a new count.
  s.lineNumber = count;
  s.countedLineStart = s.lineStart;
  return true;
}

}  // namespace

// One of the window's rows is the status row: top 0 and bottom 24 give 25 rows, 24 of them for
// text.
int textRows(const EditorState& s) {
  return std::max(1, static_cast<int>(s.session.windowBottom) - static_cast<int>(s.session.windowTop));
}

// The minimum of 2 leaves followCursorCell at least one column for the cursor, as it keeps the
// last one free.
int windowWidth(const EditorState& s) {
  return std::max(2, static_cast<int>(s.session.windowRight) - static_cast<int>(s.session.windowLeft) + 1);
}

// Entries are numbered from 1, so entry must be at least 1.
std::uint8_t paletteEntry(const EditorState& s, int entry) { return s.session.palette.entry[entry - 1]; }

int statusScreenRow(const EditorState& s) { return s.session.windowTop + 1; }

// Marks this row and all below it: for row 5 the mask removes bits 0 to 4 and leaves 5 to 31. The
// test for 31 also keeps the shift within the 32 bits.
void invalidateFrom(EditorState& s, int row) {
  row = std::max(row, 1);
  if (row > 31) return;
  s.dirtyRows |= kAllRows & ~((1u << row) - 1u);
}

void invalidateCursorRow(EditorState& s) {
  if (s.cursorRow >= 1 && s.cursorRow <= 31) s.dirtyRows |= 1u << s.cursorRow;
}

// No line or column number is -1, so the next drawStatus writes both again.
void invalidateStatus(EditorState& s) {
  s.statusFixedDirty = true;
  s.shownLine = s.shownColumn = -1;
}

void invalidateAll(EditorState& s) {
  invalidateFrom(s, 1);
  invalidateStatus(s);
}

// Walks rows and line starts together from topLine, stepping the line for clean rows as well.
// cursorRow must already match topLine and lineStart, or the LineBuffer is drawn on the wrong row.
void drawPending(EditorState& s, bool yield) {
  int rows = textRows(s);
  std::size_t line = s.topLine;
  for (int row = 1; row <= rows; ++row) {
    if ((s.dirtyRows >> row) == 0) break;  // nothing more to draw
    if (rowDirty(s, row)) {
      // Rows not reached keep their bits, so a later call goes on from there.
      if (yield && keyWaiting(s)) return;
      if (row == s.cursorRow)
        drawCursorRow(s, row);
      else
        drawTextRow(s, row, line);
      s.dirtyRows &= ~(1u << row);
    }
    // Once past the last line the value stays SIZE_MAX, and the remaining rows are drawn blank.
    if (line != SIZE_MAX) line = nextLineStart(s, line);
  }
  s.dirtyRows &= ~(kAllRows & ~((2u << rows) - 1u));  // rows outside the window
  drawStatus(s, yield);
}

void drawStatus(EditorState& s, bool yield) {
  if (yield && keyWaiting(s)) return;
  int width = windowWidth(s);
  // A warning takes the whole row and holds back the line and column fields. showStatusText leaves
  // the fixed part marked, so the normal row is rebuilt once the warning is cleared.
  if (!s.warning.empty()) {
    if (s.statusFixedDirty || s.shownLine != -2) {
      showStatusText(s, s.warning, 4);
      s.shownLine = -2;  // the warning stands until the next key
    }
    return;
  }
  if (s.statusFixedDirty) {
    s.screen->fill(statusScreenRow(s), screenColumnOf(s, 1), width, ' ', paletteEntry(s, 2));
    writeStatus(s, 7, "Line ", 2);
    writeStatus(s, 17, "Col ", 2);
    std::uint16_t mode = s.session.modeFlags;
    if (mode & kInsertMode) writeStatus(s, 25, "Insert", 2);
    // The width limits fit the whole word: "Indent" fills columns 32 to 37 and "Tab" 39 to 41. The
    // file name gets at least 14 columns and is cut by writeStatus if longer.
    if ((mode & kAutoIndent) && width >= 37) writeStatus(s, 32, "Indent", 2);
    if ((mode & kTabMode) && width >= 41) writeStatus(s, 39, "Tab", 2);
    if (width >= 56) writeStatus(s, 43, platform::fileNamePart(s.session.storedFileName), 2);
    s.statusFixedDirty = false;
    s.shownLine = s.shownColumn = -1;
  }
  if (s.countedLineStart != s.lineStart && !countLines(s, yield)) {
    // abandoned: the old number stays until the next update
  }
  // After an abandoned count the number is stale and is not written. The column needs no count and
  // is updated regardless.
  if (s.countedLineStart == s.lineStart && s.shownLine != s.lineNumber) {
    writeNumber(s, 12, s.lineNumber, 5);
    s.shownLine = s.lineNumber;
  }
  if (s.shownColumn != s.cell) {
    writeNumber(s, 21, s.cell, 3);
    s.shownColumn = s.cell;
  }
}

// Relies on followCursorLine and followCursorCell having brought the cursor into the window.
void placeCursor(EditorState& s) {
  s.screen->placeCursor(screenRowOf(s, s.cursorRow), screenColumnOf(s, s.cell - s.hOffset));
}

void writeStatus(EditorState& s, int column, std::string_view text, int entry) {
  int width = windowWidth(s);
  // Text is cut at the window's right edge: at column 39 of a 40-column window there is room for 2
  // characters, so "Tab" shows as "Ta".
  int room = width - column + 1;
  if (room <= 0) return;
  if (static_cast<int>(text.size()) > room) text = text.substr(0, static_cast<std::size_t>(room));
  s.screen->writeString(statusScreenRow(s), screenColumnOf(s, column), text, paletteEntry(s, entry));
}

void showStatusText(EditorState& s, std::string_view text, int entry) {
  s.screen->fill(statusScreenRow(s), screenColumnOf(s, 1), windowWidth(s), ' ', paletteEntry(s, 2));
  writeStatus(s, 1, text, entry);
  // The text has replaced the normal status row, so all its parts are marked for the next
  // drawStatus.
  s.statusFixedDirty = true;
  s.shownLine = s.shownColumn = -1;
}

void showMessageAndWait(EditorState& s, std::string_view text, int entry) {
  constexpr std::string_view kPressEsc = ". Press <ESC>";
  // Leaves one column for the cursor: at width 80 the 13 characters of the suffix leave 66 for the
  // text, and the cursor stands in column 80.
  const int room = std::max(windowWidth(s) - static_cast<int>(kPressEsc.size()) - 1, 0);
  std::string message = platform::shortenMiddle(text, static_cast<std::size_t>(room));
  message += kPressEsc;
  showStatusText(s, message, entry);
  int column = std::min(static_cast<int>(message.size()) + 1, windowWidth(s));
  s.screen->placeCursor(statusScreenRow(s), screenColumnOf(s, column));
  for (;;) {
    std::uint8_t b = readKeyByte(s);
    // The scan code has to be taken here, otherwise one equal to 0x1B would pass for the Esc key.
    if (b == 0) {
      (void)readKeyByte(s);  // the scan code of an extended key
      continue;
    }
    if (b == 0x1B) break;
  }
  s.warning.clear();
  invalidateStatus(s);
}

void showErrorAndWait(EditorState& s, std::string_view text) { showMessageAndWait(s, text, 4); }

void bell(EditorState& s) { s.screen->bell(); }

void scrollRows(EditorState& s, int count) {
  int rows = textRows(s);
  if (count == 0) return;
  int n = std::abs(count);
  // No drawn row would remain in the window, so nothing is copied.
  if (n >= rows) {
    invalidateFrom(s, 1);
    return;
  }
  screen::CellGrid& grid = s.screen->grid();
  int width = std::min(windowWidth(s), screen::kColumns - s.session.windowLeft);
  auto copyRow = [&](int from, int to) {
    int fr = screenRowOf(s, from), tr = screenRowOf(s, to);
    if (fr > screen::kRows || tr > screen::kRows) return;
    for (int c = 1; c <= width; ++c) grid.at(tr, screenColumnOf(s, c)) = grid.at(fr, screenColumnOf(s, c));
  };
  std::uint32_t inside = kAllRows & ((2u << rows) - 1u);
  if (count > 0) {  // text moves up: rows 1+n.. go to 1..
    for (int r = 1; r + n <= rows; ++r) copyRow(r + n, r);
    // Pending marks travel with their rows: with n = 2 a mark on row 5 moves to row 3, and marks
    // on rows that left the window are masked out.
    s.dirtyRows = ((s.dirtyRows & inside) >> n) & inside;
    invalidateFrom(s, rows - n + 1);
  } else {
    // Runs from the bottom up, so that each row is read before it is overwritten; the upward move
    // needs the opposite order.
    for (int r = rows; r - n >= 1; --r) copyRow(r - n, r);
    s.dirtyRows = ((s.dirtyRows & inside) << n) & inside;
    for (int r = 1; r <= n; ++r) s.dirtyRows |= 1u << r;
  }
}

void followCursorLine(EditorState& s, bool forceRedraw) {
  int rows = textRows(s);
  int lastRow = maxCursorRow(s);
  std::size_t target = s.lineStart;
  if (target < s.topLine) {
    // How many lines above the top line is the cursor line (up to 3)?
    int above = 0;
    std::size_t p = s.topLine;
    // Stops after three steps, since more than two lines are redrawn rather than scrolled.
    while (p != target && above < 3) {
      p = previousLineStart(s, p);
      ++above;
      if (p == SIZE_MAX) break;
    }
    s.topLine = target;
    s.cursorRow = 1;
    if (!forceRedraw && p == target && above <= 2)
      scrollRows(s, -above);
    else
      invalidateFrom(s, 1);
    invalidateCursorRow(s);
    return;
  }
  int distance = 0;
  std::size_t p = s.topLine;
  // The bound ends the scan just below the window, so a distant target does not cost a walk
  // through the text. A target not found gets INT_MAX and takes the last branch.
  while (p != target && distance <= rows + 1) {
    p = nextLineStart(s, p);
    ++distance;
    if (p == SIZE_MAX) break;
  }
  int row = p == target ? distance + 1 : INT_MAX;
  if (row <= lastRow) {
    s.cursorRow = row;
    if (forceRedraw) invalidateFrom(s, 1);
  } else if (row <= lastRow + 2 && !forceRedraw) {
    // Only one or two lines are missing: a cursor line at lastRow + 2 moves the top line down by
    // two and ends on lastRow.
    int by = row - lastRow;
    for (int i = 0; i < by; ++i) s.topLine = nextLineStart(s, s.topLine);
    s.cursorRow = lastRow;
    scrollRows(s, by);
  } else {
    // Walks back from the target so that it lands on lastRow. Near the start of the text there are
    // fewer lines: for the fifth line back ends at 4 and the cursor goes to row 5.
    std::size_t top = target;
    int back = 0;
    while (back < lastRow - 1) {
      std::size_t q = previousLineStart(s, top);
      if (q == SIZE_MAX) break;
      top = q;
      ++back;
    }
    s.topLine = top;
    s.cursorRow = back + 1;
    invalidateFrom(s, 1);
  }
  invalidateCursorRow(s);
}

void followCursorCell(EditorState& s) {
  int width = windowWidth(s);
  int h = s.hOffset;
  // hOffset is the number of cells hidden on the left, and cell - h is the window column, kept
  // from 1 to width - 1. At width 80, cell 80 with h = 0 gives h = 1 and window column 79.
  if (s.cell - 1 < h) h = s.cell - 1;
  if (s.cell - h >= width) h = s.cell - width + 1;
  if (h != s.hOffset) {
    s.hOffset = h;
    invalidateFrom(s, 1);
  }
}

}  // namespace vorn::editor
