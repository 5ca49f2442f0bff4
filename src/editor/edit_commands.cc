// Typing and the editing commands. Changes inside the cursor line touch
// only the LineBuffer; line breaks and joins change the text directly and
// reload the line.

#include <algorithm>
#include <string>

#include "editor/commands.h"
#include "editor/editor_view.h"
#include "screen/screen.h"

namespace vorn::editor {
namespace {

std::string_view bytesOfLine(const EditorState& s, std::size_t lineStart) {
  std::size_t end = lineContentEnd(s, lineStart);
  return std::string_view(reinterpret_cast<const char*>(s.session.text.data()) + lineStart, end - lineStart);
}

std::string trimmedRight(std::string bytes) {
  std::size_t n = bytes.find_last_not_of(' ');
  bytes.resize(n == std::string::npos ? 0 : n + 1);
  return bytes;
}

// A line needing more cells than a character may be typed into would lose
// its last characters: such edits are refused.
bool fits(const std::string& bytes) {
  return LineBuffer::cellsNeeded(trimmedRight(bytes)) <= LineBuffer::kLastTypingCell;
}

// Lays out `bytes` as the new cursor line, the cursor on byte `index`.
// The line became `bytes` by `removed` bytes at `at` giving way to
// `inserted` bytes.
void setLine(EditorState& s, const std::string& bytes, int index, std::size_t at, std::size_t removed,
             std::size_t inserted) {
  s.edits.edit(at, removed, inserted);
  s.line.assign(bytes);
  s.lineChanged = true;
  s.cell = std::min(s.line.cellOfByte(index), LineBuffer::kCells);
  invalidateCursorRow(s);
  cursorCellChanged(s);
}

// The insert-mode line break at the cursor (or at the end of the line's
// text): the line is stored, then its line end goes in where the blanks in
// front of the cursor begin. Returns false when it did not fit.
bool breakLine(EditorState& s) {
  if (!storeLine(s)) return false;
  const std::string content = s.line.content();
  const std::size_t at = std::min(static_cast<std::size_t>(s.line.bytesBefore(s.cell)), content.size());
  const std::size_t left = trimmedRight(content.substr(0, at)).size();
  if (!replaceText(s, s.lineStart + left, at - left, "\r\n")) return false;
  s.loadedBytes = left;
  s.line.assign(std::string_view(content).substr(0, left));
  s.lineChanged = false;
  s.lineCut = false;
  s.edits.reset(left);
  markModified(s);
  invalidateFrom(s, s.cursorRow);
  return true;
}

void toggleMode(EditorState& s, std::uint16_t bit) {
  s.session.modeFlags ^= bit;
  invalidateStatus(s);
}

void joinWithNext(EditorState& s) {
  // A line held only in part goes on in the text behind the cursor: there
  // is no line end here to join at.
  if (s.lineCut) return;
  if (isLastLine(s, s.lineStart) || !storeLine(s)) return;
  // The line end gives way to the blanks that bring the next line's text
  // to the cursor.
  const std::size_t lineEnd = lineContentEnd(s, s.lineStart);
  const int used = LineBuffer::cellsNeeded(bytesOfLine(s, s.lineStart));
  const std::string pad(static_cast<std::size_t>(std::max(0, s.cell - 1 - used)), ' ');
  const std::size_t joinAt = lineEnd + pad.size();
  if (!replaceText(s, lineEnd, nextLineStart(s, s.lineStart) - lineEnd, pad)) return;
  invalidateFrom(s, s.cursorRow);
  setCursorOffset(s, joinAt);
}

}  // namespace

void typeCharacter(EditorState& s, std::uint8_t c) {
  if (s.cell >= LineBuffer::kLastTypingCell) {
    bell(s);
    return;
  }
  std::string bytes = s.line.allBytes();
  auto index = static_cast<std::size_t>(s.line.bytesBefore(s.cell));
  if (s.session.modeFlags & kInsertMode)
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(index), static_cast<char>(c));
  else
    bytes[index] = static_cast<char>(c);
  if (!fits(bytes)) {
    bell(s);
    return;
  }
  markModified(s);
  const bool insert = (s.session.modeFlags & kInsertMode) != 0;
  setLine(s, bytes, static_cast<int>(index) + 1, index, insert ? 0 : 1, 1);
}

void insertPasted(EditorState& s, std::string_view keys) {
  std::string bytes;
  bytes.reserve(keys.size() + keys.size() / 16);
  for (char k : keys) {
    if (k == '\r')
      bytes += "\r\n";
    else
      bytes += k;
  }
  if (bytes.empty() || !storeLine(s)) return;
  // Beyond the end of the line's text, text typed there would be placed in
  // its column: so is the pasted text, unless it begins a new line.
  const auto before = static_cast<std::size_t>(s.line.bytesBefore(s.cell));
  std::size_t at = s.lineStart + std::min(before, s.loadedBytes);
  if (before > s.loadedBytes && bytes[0] != '\r') bytes.insert(0, before - s.loadedBytes, ' ');
  if (!replaceText(s, at, 0, bytes)) return;
  markModified(s);
  invalidateFrom(s, s.cursorRow);
  setCursorOffset(s, at + bytes.size());
}

void newLine(EditorState& s) {
  if (!(s.session.modeFlags & kInsertMode)) {
    if (!storeLine(s)) return;
    std::size_t next = nextLineStart(s, s.lineStart);
    enterLine(s, next == SIZE_MAX ? s.lineStart : next, 1);
    return;
  }
  int indent = 0;
  if ((s.session.modeFlags & kAutoIndent) && s.line.at(1) == ' ') {
    for (int c = 1; c <= LineBuffer::kCells; ++c)
      if (!s.line.isFiller(c) && s.line.at(c) != ' ') {
        indent = c - 1;
        break;
      }
  }
  if (!breakLine(s)) return;
  enterLine(s, s.lineStart + s.loadedBytes + 2, 1);
  if (indent > 0) {
    std::string bytes = s.line.allBytes();
    bytes.insert(0, static_cast<std::size_t>(indent), ' ');
    if (fits(bytes)) setLine(s, bytes, indent, 0, 0, static_cast<std::size_t>(indent));
  }
}

void insertToggle(EditorState& s) { toggleMode(s, kInsertMode); }
void indentToggle(EditorState& s) { toggleMode(s, kAutoIndent); }
void tabModeToggle(EditorState& s) { toggleMode(s, kTabMode); }

void insertBreak(EditorState& s) {
  int cell = s.cell;
  if (!breakLine(s)) return;
  s.cell = cell;
  loadLine(s, s.lineStart);
  cursorCellChanged(s);
}

void deleteLine(EditorState& s) {
  std::size_t next = nextLineStart(s, s.lineStart);
  std::size_t end = next == SIZE_MAX ? lineContentEnd(s, s.lineStart) : next;
  markModified(s);
  replaceText(s, s.lineStart, end - s.lineStart, {});
  reloadCursorLine(s);
}

void deleteToLineEnd(EditorState& s) {
  std::string bytes = s.line.allBytes();
  auto index = static_cast<std::size_t>(s.line.bytesBefore(s.cell));
  if (index < bytes.size()) std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(index), bytes.end(), ' ');
  markModified(s);
  const std::size_t blanked = s.edits.length() > index ? s.edits.length() - index : 0;
  setLine(s, bytes, static_cast<int>(index), index, blanked, blanked);
}

void deleteWordRight(EditorState& s) {
  markModified(s);
  if (s.cell > s.line.lastNonBlank()) {
    joinWithNext(s);
    return;
  }
  std::string bytes = s.line.allBytes();
  auto index = static_cast<std::size_t>(s.line.bytesBefore(s.cell));
  std::size_t end = index;
  auto c = static_cast<std::uint8_t>(bytes[index]);
  if (c == ' ') {
    while (end < bytes.size() && bytes[end] == ' ') ++end;
  } else if (isWordDelimiter(c)) {
    end = index + 1;
  } else {
    while (end < bytes.size() && !isWordDelimiter(static_cast<std::uint8_t>(bytes[end]))) ++end;
  }
  bytes.erase(index, end - index);
  setLine(s, bytes, static_cast<int>(index), index, end - index, 0);
}

void deleteChar(EditorState& s) {
  markModified(s);
  std::string bytes = s.line.allBytes();
  auto index = static_cast<std::size_t>(s.line.bytesBefore(s.cell));
  const std::size_t removed = index < bytes.size() ? 1 : 0;
  bytes.erase(index, removed);
  setLine(s, bytes, static_cast<int>(index), index, removed, 0);
}

void deleteLeft(EditorState& s) {
  if (s.cell > 1) {
    markModified(s);
    std::string bytes = s.line.allBytes();
    auto index = static_cast<std::size_t>(s.line.bytesBefore(s.cell));
    bytes.erase(index - 1, 1);
    setLine(s, bytes, static_cast<int>(index) - 1, index - 1, 1, 0);
    return;
  }
  std::size_t prev = previousLineStart(s, s.lineStart);
  if (prev == SIZE_MAX) return;
  markModified(s);
  if (!storeLine(s)) return;
  std::size_t prevEnd = lineContentEnd(s, prev);
  if (!replaceText(s, prevEnd, s.lineStart - prevEnd, {})) return;
  invalidateFrom(s, std::max(1, s.cursorRow - 1));
  setCursorOffset(s, prevEnd);
}

void tabCommand(EditorState& s) {
  if (s.session.modeFlags & kTabMode) {
    typeCharacter(s, '\t');
    return;
  }
  std::size_t prev = previousLineStart(s, s.lineStart);
  if (prev == SIZE_MAX) return;
  LineBuffer above;
  above.assign(bytesOfLine(s, prev));
  auto blankOrFiller = [](const LineBuffer& l, int c) { return l.isFiller(c) || l.at(c) == ' '; };
  bool withinText = s.cell <= above.lastNonBlank();
  int c = s.cell;
  while (c <= LineBuffer::kCells && !blankOrFiller(above, c)) ++c;
  while (c <= LineBuffer::kCells && blankOrFiller(above, c)) ++c;
  int target;
  if (c <= LineBuffer::kCells) {
    target = c;
  } else if (withinText) {
    target = std::min(above.lastNonBlank() + 1, LineBuffer::kCells);
  } else {
    // On into the cursor line itself, from its first cell.
    target = 1;
    for (int k = 1; k <= LineBuffer::kCells; ++k)
      if (!blankOrFiller(s.line, k)) {
        target = k;
        break;
      }
  }
  markModified(s);
  if ((s.session.modeFlags & kInsertMode) && target > s.cell) {
    std::string bytes = s.line.allBytes();
    auto index = static_cast<std::size_t>(s.line.bytesBefore(s.cell));
    bytes.insert(index, static_cast<std::size_t>(target - s.cell), ' ');
    if (!fits(bytes)) {
      bell(s);
      return;
    }
    setLine(s, bytes, static_cast<int>(index) + (target - s.cell), index, 0, static_cast<std::size_t>(target - s.cell));
    return;
  }
  s.cell = target;
  cursorCellChanged(s);
}

void restoreLine(EditorState& s) {
  markModified(s);
  loadLine(s, s.lineStart);
  cursorCellChanged(s);
}

void literalNext(EditorState& s) {
  std::uint8_t b = readKeyByte(s);
  if (b == 0) {
    (void)readKeyByte(s);  // an extended key has no byte to type
    return;
  }
  if (b == ' ') return;
  // A line end typed into the line would split the text behind the
  // editor's back; refused like a character that does not fit.
  if (b == '\r' || b == '\n') {
    bell(s);
    return;
  }
  typeCharacter(s, b);
}

void done(EditorState& s) { requestExit(s, kDoneExitCode); }

}  // namespace vorn::editor
