// Block marking, markers, and the block commands that stay in memory.

#include <algorithm>
#include <string>

#include "editor/commands.h"
#include "editor/editor_view.h"

namespace vorn::editor {
namespace {

void showBlock(EditorState& s) {
  s.session.modeFlags |= kBlockShown;
  invalidateFrom(s, 1);
}

void setMarker(EditorState& s, int n) {
  if (!storeLine(s)) return;
  s.markers[static_cast<std::size_t>(n)] = cursorPosition(s);
}

// Where the cursor inserts: a line whose text ends left of the cursor is
// first filled with blanks up to it.
struct InsertPoint {
  std::size_t insertAt;  // where the bytes go in
  std::size_t pad;       // blanks in front of the block
  std::size_t at;        // where the block starts afterwards
};

InsertPoint insertPoint(const EditorState& s) {
  auto before = static_cast<std::size_t>(s.line.bytesBefore(s.cell));
  std::size_t length = s.loadedBytes;
  if (before > length) return {s.lineStart + length, before - length, s.lineStart + before};
  return {s.lineStart + before, 0, s.lineStart + before};
}

// Copies the block to the cursor; returns the insertion point and the
// block's length, or false when nothing was done.
bool copyToCursor(EditorState& s, InsertPoint& p, std::size_t& length) {
  if (!blockUsable(s) || !storeLine(s)) return false;
  std::size_t bs = s.session.blockStart, be = s.session.blockEnd;
  std::size_t position = cursorPosition(s);
  if (position > bs && position < be) return false;
  p = insertPoint(s);
  std::string insert(p.pad, ' ');
  insert.append(reinterpret_cast<const char*>(s.session.text.data()) + bs, be - bs);
  if (!replaceText(s, p.insertAt, 0, insert)) return false;
  markModified(s);
  length = be - bs;
  s.session.blockStart = p.at;
  s.session.blockEnd = p.at + length;
  return true;
}

}  // namespace

void markBlockBegin(EditorState& s) {
  if (!storeLine(s)) return;
  s.session.blockStart = cursorPosition(s);
  showBlock(s);
}

void markBlockEnd(EditorState& s) {
  if (!storeLine(s)) return;
  s.session.blockEnd = cursorPosition(s);
  showBlock(s);
}

void markWord(EditorState& s) {
  int c = s.cell;
  if (isWordDelimiter(s.line.at(c))) {
    while (c >= 1 && isWordDelimiter(s.line.at(c))) --c;
    if (c < 1) return;  // no word before the cursor on this line
  }
  while (c > 1 && !isWordDelimiter(s.line.at(c - 1))) --c;
  int end = c;
  while (end <= LineBuffer::kCells && !isWordDelimiter(s.line.at(end))) ++end;
  if (!storeLine(s)) return;
  s.cell = c;
  cursorCellChanged(s);
  s.session.blockStart = s.lineStart + static_cast<std::size_t>(s.line.bytesBefore(c));
  s.session.blockEnd = s.lineStart + static_cast<std::size_t>(s.line.bytesBefore(end));
  showBlock(s);
}

void hideBlock(EditorState& s) {
  s.session.modeFlags ^= kBlockShown;
  invalidateFrom(s, 1);
}

void setMarker0(EditorState& s) { setMarker(s, 0); }
void setMarker1(EditorState& s) { setMarker(s, 1); }
void setMarker2(EditorState& s) { setMarker(s, 2); }
void setMarker3(EditorState& s) { setMarker(s, 3); }

void copyBlock(EditorState& s) {
  InsertPoint p{};
  std::size_t length = 0;
  if (!copyToCursor(s, p, length)) return;
  invalidateFrom(s, 1);
  setCursorOffset(s, p.at);
}

void moveBlock(EditorState& s) {
  if (!blockUsable(s) || !storeLine(s)) return;  // the store may move the block
  std::size_t oldStart = s.session.blockStart, oldEnd = s.session.blockEnd;
  InsertPoint p{};
  std::size_t length = 0;
  if (!copyToCursor(s, p, length)) return;
  // The old text moved behind the copy when the copy went in front of it.
  std::size_t shift = oldStart >= p.insertAt ? p.pad + length : 0;
  replaceText(s, oldStart + shift, oldEnd - oldStart, {});
  std::size_t at = p.at;
  if (shift == 0) at -= length;  // the old text lay in front of the copy
  s.session.blockStart = at;
  s.session.blockEnd = at + length;
  invalidateFrom(s, 1);
  setCursorOffset(s, at);
}

void deleteBlock(EditorState& s) {
  if (!blockUsable(s) || !storeLine(s)) return;
  std::size_t bs = s.session.blockStart, be = s.session.blockEnd;
  std::size_t lineOfBlock = lineStartOf(s, bs);
  markModified(s);
  replaceText(s, bs, be - bs, {});
  s.session.blockStart = s.session.blockEnd = lineOfBlock;
  invalidateFrom(s, 1);
  int cell = s.cell;
  setCursorOffset(s, lineOfBlock);
  s.cell = cell;
  cursorCellChanged(s);
}

}  // namespace vorn::editor
