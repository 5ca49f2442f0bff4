// The cursor line: filling the LineBuffer from the text, storing it back,
// and moving the cursor to other lines or text positions.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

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

// How the LineBuffer differs from the bytes it was filled from: the line
// as it would be stored, and how many bytes at its start and at its end
// are the same in both.
struct LineDifference {
  std::string content;
  std::string_view old;
  std::size_t prefix = 0;
  std::size_t suffix = 0;
};

LineDifference lineDifference(const EditorState& s) {
  LineDifference d;
  d.content = s.line.content();
  d.old = std::string_view(reinterpret_cast<const char*>(s.session.text.data()) + s.lineStart, s.loadedBytes);
  const std::size_t limit = std::min(d.content.size(), d.old.size());
  while (d.prefix < limit && d.content[d.prefix] == d.old[d.prefix]) ++d.prefix;
  while (d.suffix < limit - d.prefix &&
         d.content[d.content.size() - 1 - d.suffix] == d.old[d.old.size() - 1 - d.suffix])
    ++d.suffix;
  return d;
}

}  // namespace

void loadLine(EditorState& s, std::size_t lineStart) {
  std::string_view bytes = lineBytes(s, lineStart);
  const bool tooLong = LineBuffer::cellsNeeded(bytes) > LineBuffer::kLastTypingCell;
  if (tooLong && s.holdSplits) {
    s.splitWaiting = true;
  } else if (tooLong) {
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
  s.lineCut = s.loadedBytes < bytes.size();
  if (s.lineCut) {
    // Blanks at the end of the part held are not the line's trailing
    // blanks: the line goes on behind them in the text. They stay there
    // with the rest, so that storing the part never drops them.
    const std::size_t last = bytes.find_last_not_of(' ', s.loadedBytes - 1);
    const std::size_t keep = last == std::string_view::npos ? 0 : last + 1;
    if (keep < s.loadedBytes) s.loadedBytes = s.line.assign(bytes.substr(0, keep));
  }
  s.lineChanged = false;
  s.edits.reset(s.loadedBytes);
  s.cell = std::clamp(s.cell, 1, LineBuffer::kCells);
  s.cell = std::min(s.line.skipFiller(s.cell), LineBuffer::kCells);
  invalidateCursorRow(s);
}

bool storeLine(EditorState& s) {
  // A line held only in part has nothing to store: the rest of it is still
  // in the text behind the part.
  if (s.lineCut && !s.lineChanged) return true;
  const LineDifference d = lineDifference(s);
  if (d.content == d.old) {
    s.lineChanged = false;
    s.edits.reset(s.loadedBytes);
    return true;
  }
  // The positions kept inside the line follow its edits: each stays on its
  // character however many places of the line were changed.
  std::vector<std::pair<std::size_t*, std::size_t>> inLine;
  if (s.edits.length() >= d.content.size()) {
    LineEdits edits = s.edits;
    edits.edit(d.content.size(), edits.length() - d.content.size(), 0);  // trailing blanks dropped
    auto follow = [&](std::size_t& pos) {
      if (pos >= s.lineStart && pos <= s.lineStart + d.old.size())
        inLine.emplace_back(&pos, s.lineStart + std::min(edits.map(pos - s.lineStart), d.content.size()));
    };
    follow(s.session.blockStart);
    follow(s.session.blockEnd);
    for (auto& m : s.markers) follow(m);
    for (auto& p : s.previous) follow(p);
    for (std::size_t* p : s.held) follow(*p);
  }
  // Replace only what differs; the positions behind the line move with it.
  std::string_view middle = std::string_view(d.content).substr(d.prefix, d.content.size() - d.prefix - d.suffix);
  if (!replaceText(s, s.lineStart + d.prefix, d.old.size() - d.prefix - d.suffix, middle)) return false;
  for (const auto& [pos, value] : inLine) *pos = value;
  s.loadedBytes = d.content.size();
  s.lineChanged = false;
  s.lineCut = false;
  s.edits.reset(s.loadedBytes);
  return true;
}

std::size_t cursorPosition(const EditorState& s) {
  std::size_t before = static_cast<std::size_t>(s.line.bytesBefore(s.cell));
  std::size_t length = s.line.content().size();
  return s.lineStart + std::min(before, length);
}

std::size_t cursorTextPosition(const EditorState& s) {
  const LineDifference d = lineDifference(s);
  const std::size_t x = std::min(static_cast<std::size_t>(s.line.bytesBefore(s.cell)), d.content.size());
  if (s.edits.length() >= d.content.size()) return s.lineStart + std::min(s.edits.unmap(x), d.old.size());
  // storeLine replaces the differing middle; a position in front of it stays,
  // one behind it moves by the change in length, one inside it keeps its
  // distance from the middle's start.
  if (x <= d.prefix) return s.lineStart + x;
  if (x >= d.content.size() - d.suffix) return s.lineStart + x - d.content.size() + d.old.size();
  const std::size_t oldMiddle = d.old.size() - d.prefix - d.suffix;
  return s.lineStart + d.prefix + std::min(x - d.prefix, oldMiddle);
}

void enterLine(EditorState& s, std::size_t lineStart, int cell) {
  invalidateCursorRow(s);  // the old cursor row is drawn from the text again
  s.cell = cell;
  loadLine(s, lineStart);
  followCursorLine(s);
  cursorCellChanged(s);
}

void setCursorOffset(EditorState& s, std::size_t offset) {
  // Loading the line may split it in front of the target, which then lies
  // on the part split off: load that part instead.
  HeldPosition target(s, std::min(offset, s.session.text.textLength));
  invalidateCursorRow(s);
  s.cell = 1;
  for (;;) {
    const std::size_t start = lineStartOf(s, target.value);
    loadLine(s, start);
    if (lineStartOf(s, target.value) == start) break;
  }
  std::size_t index = std::min(target.value - s.lineStart, s.loadedBytes);
  s.cell = std::min(s.line.cellOfByte(static_cast<int>(index)), LineBuffer::kCells);
  followCursorLine(s);
  cursorCellChanged(s);
}

bool moveCursorTo(EditorState& s, std::size_t offset) {
  HeldPosition target(s, offset);
  if (!storeLine(s)) return false;
  setCursorOffset(s, target.value);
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
