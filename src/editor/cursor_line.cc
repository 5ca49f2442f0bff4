// The cursor line: filling the LineBuffer from the text, storing it back,
// and moving the cursor to other lines or text positions.

#include <algorithm>
#include <string>

#include "editor/editor_state.h"
#include "editor/editor_view.h"

namespace vorn::editor {
namespace {

// A line is split where its bytes no longer fit into this many cells.
constexpr int kSplitCells = 242;

std::string_view lineBytes(const EditorState& s, std::size_t lineStart) {
  std::size_t end = lineContentEnd(s, lineStart);
  return std::string_view(reinterpret_cast<const char*>(s.session.text.data()) + lineStart,
                          end - lineStart);
}

// The number of leading bytes of `bytes` that fill at most `cells` cells.
std::size_t bytesFitting(std::string_view bytes, int cells) {
  int cell = 1;
  std::size_t n = 0;
  for (char c : bytes) {
    int next = c == '\t' ? LineBuffer::nextTabStop(cell) : cell + 1;
    if (next - 1 > cells) break;
    cell = next;
    ++n;
  }
  return n;
}

}  // namespace

void loadLine(EditorState& s, std::size_t lineStart) {
  std::string_view bytes = lineBytes(s, lineStart);
  if (LineBuffer::cellsNeeded(bytes) > LineBuffer::kLastTypingCell) {
    showErrorAndWait(s, "Line too long - CR inserted");
    std::size_t keep = bytesFitting(bytes, kSplitCells);
    if (replaceText(s, lineStart + keep, 0, "\r\n")) {
      markModified(s);
      invalidateFrom(s, 1);
    }
    bytes = lineBytes(s, lineStart);
  }
  s.lineStart = lineStart;
  s.loadedBytes = s.line.assign(bytes);
  s.lineChanged = false;
  s.cell = std::clamp(s.cell, 1, LineBuffer::kCells);
  s.cell = std::min(s.line.skipFiller(s.cell), LineBuffer::kCells);
  invalidateCursorRow(s);
}

bool storeLine(EditorState& s) {
  std::string content = s.line.content();
  std::string_view old(reinterpret_cast<const char*>(s.session.text.data()) + s.lineStart, s.loadedBytes);
  if (content == old) {
    s.lineChanged = false;
    return true;
  }
  // Replace only what differs, so that kept positions in the unchanged
  // parts of the line stay where they are.
  std::size_t prefix = 0;
  std::size_t limit = std::min(content.size(), old.size());
  while (prefix < limit && content[prefix] == old[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < limit - prefix &&
         content[content.size() - 1 - suffix] == old[old.size() - 1 - suffix])
    ++suffix;
  std::string_view middle = std::string_view(content).substr(prefix, content.size() - prefix - suffix);
  if (!replaceText(s, s.lineStart + prefix, old.size() - prefix - suffix, middle)) return false;
  s.loadedBytes = content.size();
  s.lineChanged = false;
  return true;
}

std::size_t cursorPosition(const EditorState& s) {
  std::size_t before = static_cast<std::size_t>(s.line.bytesBefore(s.cell));
  std::size_t length = s.line.content().size();
  return s.lineStart + std::min(before, length);
}

void enterLine(EditorState& s, std::size_t lineStart, int cell) {
  invalidateCursorRow(s);  // the old cursor row is drawn from the text again
  s.cell = cell;
  loadLine(s, lineStart);
  followCursorLine(s);
  cursorCellChanged(s);
}

void setCursorOffset(EditorState& s, std::size_t offset) {
  offset = std::min(offset, s.session.text.textLength);
  std::size_t start = lineStartOf(s, offset);
  invalidateCursorRow(s);
  s.cell = 1;
  loadLine(s, start);
  if (s.lineStart != start) start = s.lineStart;
  std::size_t index = std::min(offset - std::min(offset, start), s.loadedBytes);
  s.cell = std::min(s.line.cellOfByte(static_cast<int>(index)), LineBuffer::kCells);
  followCursorLine(s);
  cursorCellChanged(s);
}

bool moveCursorTo(EditorState& s, std::size_t offset) {
  if (!storeLine(s)) return false;
  setCursorOffset(s, offset);
  return true;
}

void reloadCursorLine(EditorState& s) {
  loadLine(s, lineStartOf(s, s.lineStart));
  invalidateFrom(s, s.cursorRow);
  followCursorLine(s);
  cursorCellChanged(s);
}

void cursorCellChanged(EditorState& s) {
  s.cell = std::clamp(s.cell, 1, LineBuffer::kCells);
  s.cell = std::min(s.line.skipFiller(s.cell), LineBuffer::kCells);
  followCursorCell(s);
}

}  // namespace vorn::editor
