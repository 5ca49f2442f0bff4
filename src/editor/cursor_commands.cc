// Cursor movement commands. Moves to another line store the cursor line
// first and keep the cell number; a failed store abandons the move.

#include <algorithm>

#include "editor/commands.h"
#include "editor/editor_view.h"

namespace vorn::editor {
namespace {

// The bottom row that scrolling and windowBottom allow the cursor, counted from 1 for the row of
// topLine. With 23 text rows it is 22, and it is 1 even in the smallest window.
int lastRow(const EditorState& s) { return std::max(1, textRows(s) - 1); }

std::string_view bytesOfLine(const EditorState& s, std::size_t lineStart) {
  std::size_t end = lineContentEnd(s, lineStart);
  // The view points into the text itself, so it must be used up before anything replaces text.
  return std::string_view(reinterpret_cast<const char*>(s.session.text.data()) + lineStart, end - lineStart);
}

// The cell of the first character of a word in the line's bytes, or 0.
int firstWordCell(std::string_view bytes) {
  int cell = 1;
  for (char ch : bytes) {
    auto c = static_cast<std::uint8_t>(ch);
    // A word that begins beyond the last cell cannot take the cursor, so it counts as no word.
    if (cell > LineBuffer::kCells) break;
    if (!isWordDelimiter(c)) return cell;
    cell = c == '\t' ? LineBuffer::nextTabStop(cell) : cell + 1;
  }
  return 0;
}

// The text offset just after the last non-blank of the line at lineStart.
std::size_t endOfLineText(const EditorState& s, std::size_t lineStart) {
  std::string_view bytes = bytesOfLine(s, lineStart);
  // Only blanks are trimmed; a tab at the end counts as text. "AB  " gives lineStart + 2, a line
  // of blanks lineStart itself.
  std::size_t n = bytes.find_last_not_of(' ');
  return lineStart + (n == std::string_view::npos ? 0 : n + 1);
}

// Stores the cursor line, then moves to the line `target` names (computed
// after the store, which may have moved the lines behind the cursor line).
template <typename Target>
void toLine(EditorState& s, Target target, int cell) {
  if (!storeLine(s)) return;
  std::size_t lineStart = target();
  if (lineStart != SIZE_MAX) enterLine(s, lineStart, cell);
}

std::size_t linesFrom(const EditorState& s, std::size_t line, int count) {
  for (int i = 0; i < count; ++i) {
    std::size_t next = count > 0 ? nextLineStart(s, line) : previousLineStart(s, line);
    if (next == SIZE_MAX) break;
    line = next;
  }
  return line;
}

std::size_t linesBack(const EditorState& s, std::size_t line, int count) {
  for (int i = 0; i < count; ++i) {
    std::size_t prev = previousLineStart(s, line);
    if (prev == SIZE_MAX) break;
    line = prev;
  }
  return line;
}

// The callers pass 0 to 3. moveCursorTo holds the offset while it stores the cursor line, so the
// target moves along with that line's unstored edits.
void toMarker(EditorState& s, int n) { moveCursorTo(s, s.markers[static_cast<std::size_t>(n)]); }

}  // namespace

void charLeft(EditorState& s) {
  // The cell to the left may be filler of a tab; startOfCell then goes to the tab's own cell, in
  // "\tX" from 9 to 1.
  if (s.cell > 1) s.cell = s.line.startOfCell(s.cell - 1);
  cursorCellChanged(s);
}

void charRight(EditorState& s) {
  if (s.cell < LineBuffer::kLastTypingCell) s.cell = std::min(s.line.skipFiller(s.cell + 1), LineBuffer::kCells);
  cursorCellChanged(s);
}

void wordLeft(EditorState& s) {
  // Starting one cell to the left makes a cursor on a word's first character go to the word
  // before: in "ABC DEF" from 5 to 1.
  int c = s.cell - 1;
  while (c >= 1 && isWordDelimiter(s.line.at(c))) --c;
  if (c < 1) {
    std::size_t prev = previousLineStart(s, s.lineStart);
    // The store changes text only from lineStart on, so prev, which lies before it, stays right.
    if (prev == SIZE_MAX || !storeLine(s)) return;
    setCursorOffset(s, endOfLineText(s, prev));
    return;
  }
  while (c >= 1 && !isWordDelimiter(s.line.at(c))) --c;
  s.cell = c + 1;
  cursorCellChanged(s);
}

void wordRight(EditorState& s) {
  bool withinText = s.cell <= s.line.lastNonBlank();
  int c = s.cell;
  while (c <= LineBuffer::kCells && !isWordDelimiter(s.line.at(c))) ++c;
  while (c <= LineBuffer::kCells && isWordDelimiter(s.line.at(c))) ++c;
  // In "    LDAA #$10" the cursor goes from 5 over LDAA, then over the blank, # and $, to 12.
  if (c <= LineBuffer::kCells) {
    s.cell = c;
    cursorCellChanged(s);
    return;
  }
  // No further word in this line: the cursor first stops just behind the text, and only the next
  // call goes on to other lines.
  if (withinText) {
    s.cell = std::min(s.line.lastNonBlank() + 1, LineBuffer::kCells);
    cursorCellChanged(s);
    return;
  }
  // Beyond the end of the line's text: on over the following lines to the
  // first character of a word.
  if (!storeLine(s)) return;
  std::size_t reached = s.lineStart;
  for (std::size_t p = nextLineStart(s, s.lineStart); p != SIZE_MAX; p = nextLineStart(s, p)) {
    reached = p;
    if (int cell = firstWordCell(bytesOfLine(s, p))) {
      enterLine(s, p, cell);
      return;
    }
  }
  // No word follows: the cursor goes to the last line, or stays if it is there already.
  if (reached != s.lineStart) enterLine(s, reached, 1);
}

void lineUp(EditorState& s) {
  // Returning before the store leaves edits of the first line in the LineBuffer, where restoreLine
  // can still undo them.
  if (s.lineStart == 0) return;
  toLine(s, [&] { return previousLineStart(s, s.lineStart); }, s.cell);
}

void lineDown(EditorState& s) {
  if (isLastLine(s, s.lineStart)) return;
  toLine(s, [&] { return nextLineStart(s, s.lineStart); }, s.cell);
}

void scrollDown(EditorState& s) {
  std::size_t newTop = previousLineStart(s, s.topLine);
  if (newTop == SIZE_MAX) return;
  if (s.cursorRow + 1 > lastRow(s)) {
    // The cursor line would leave the window at the bottom: it moves up.
    if (!storeLine(s)) return;
    s.topLine = previousLineStart(s, s.topLine);
    scrollRows(s, -1);
    // enterLine begins by invalidating the row in cursorRow, so this must already be the row the
    // old cursor line was scrolled to.
    ++s.cursorRow;
    enterLine(s, previousLineStart(s, s.lineStart), s.cell);
    return;
  }
  s.topLine = newTop;
  scrollRows(s, -1);
  ++s.cursorRow;
  invalidateCursorRow(s);
}

void scrollUp(EditorState& s) {
  std::size_t newTop = nextLineStart(s, s.topLine);
  if (newTop == SIZE_MAX) return;
  if (s.cursorRow - 1 < 1) {
    if (isLastLine(s, s.lineStart) || !storeLine(s)) return;
    // Taken after the store, which may have moved the start of the next line.
    std::size_t next = nextLineStart(s, s.lineStart);
    s.topLine = nextLineStart(s, s.topLine);
    scrollRows(s, 1);
    s.cursorRow = 0;
    enterLine(s, next, s.cell);
    return;
  }
  s.topLine = newTop;
  scrollRows(s, 1);
  --s.cursorRow;
  invalidateCursorRow(s);
}

void pageUp(EditorState& s) {
  if (!storeLine(s)) return;
  // One row less than the window holds, so two pages share a line. The top line and the cursor
  // line move by the same count, which keeps the cursor's row unless the start of the text stops
  // one of them.
  int by = std::max(1, textRows(s) - 1);
  s.topLine = linesBack(s, s.topLine, by);
  std::size_t target = linesBack(s, s.lineStart, by);
  invalidateFrom(s, 1);
  enterLine(s, target, s.cell);
}

void pageDown(EditorState& s) {
  if (!storeLine(s)) return;
  int by = std::max(1, textRows(s) - 1);
  s.topLine = linesFrom(s, s.topLine, by);
  std::size_t target = linesFrom(s, s.lineStart, by);
  invalidateFrom(s, 1);
  enterLine(s, target, s.cell);
}

void lineStartCommand(EditorState& s) {
  s.cell = 1;
  cursorCellChanged(s);
}

void lineEndCommand(EditorState& s) {
  s.cell = std::min(s.line.lastNonBlank() + 1, LineBuffer::kCells);
  cursorCellChanged(s);
}

void windowTop(EditorState& s) {
  toLine(s, [&] { return s.topLine; }, s.cell);
}

void windowBottom(EditorState& s) {
  // topLine is row 1 itself, so row 22 is 21 lines further on. In a shorter text linesFrom stops
  // at the last line.
  toLine(s, [&] { return linesFrom(s, s.topLine, lastRow(s) - 1); }, s.cell);
}

void textStart(EditorState& s) {
  toLine(s, [] { return std::size_t{0}; }, 1);
}

void textEnd(EditorState& s) {
  if (!storeLine(s)) return;
  // textLength is read after the store, which may change it. A text ending in CR LF has an empty
  // last line, and the cursor goes to its cell 1.
  setCursorOffset(s, endOfLineText(s, lineStartOf(s, s.session.text.textLength)));
}

void noErrors(EditorState& s) { showErrorAndWait(s, "*** No Errors Found"); }

void toBlockStart(EditorState& s) { moveCursorTo(s, s.session.blockStart); }
void toBlockEnd(EditorState& s) { moveCursorTo(s, s.session.blockEnd); }
void previousPosition(EditorState& s) { moveCursorTo(s, s.previous[0]); }
void toMarker0(EditorState& s) { toMarker(s, 0); }
void toMarker1(EditorState& s) { toMarker(s, 1); }
void toMarker2(EditorState& s) { toMarker(s, 2); }
void toMarker3(EditorState& s) { toMarker(s, 3); }

}  // namespace vorn::editor
