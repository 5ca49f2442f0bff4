// Changes to the text during a run, the positions kept in it, and the scans
// that find lines.

#include <cstring>
#include <string>

#include "editor/editor_state.h"

namespace vorn::editor {
namespace {

constexpr std::size_t kWarningThreshold = 500;

// The text bytes including the editor's CR LF after them.
std::size_t spanWithLineEnd(const EditorState& s) { return s.session.text.textLength + 2; }

// Where a kept position goes when `removed` bytes at `at` become `inserted`
// bytes: positions inside the removed range keep their distance from `at`
// (at most the new length), positions at or after its end move with the
// text behind it.
void adjust(std::size_t& pos, std::size_t at, std::size_t removed, std::size_t inserted) {
  if (pos < at) return;
  if (pos >= at + removed) {
    pos = pos - removed + inserted;
    return;
  }
  std::size_t into = pos - at;
  pos = at + (into < inserted ? into : inserted);
}

}  // namespace

void markModified(EditorState& s) { s.session.flags |= kModified; }

bool replaceText(EditorState& s, std::size_t at, std::size_t removeCount, std::string_view insert) {
  TextBuffer& text = s.session.text;
  if (at > text.textLength) at = text.textLength;
  if (removeCount > text.textLength - at) removeCount = text.textLength - at;
  std::size_t newLength = text.textLength - removeCount + insert.size();
  if (newLength > text.textLimit) {
    showErrorAndWait(s, "ERROR: Out of space");
    return false;
  }
  std::uint8_t* d = text.data();
  std::size_t tail = spanWithLineEnd(s) - (at + removeCount);
  std::memmove(d + at + insert.size(), d + at + removeCount, tail);
  if (!insert.empty()) std::memcpy(d + at, insert.data(), insert.size());
  text.textLength = newLength;

  adjust(s.session.blockStart, at, removeCount, insert.size());
  adjust(s.session.blockEnd, at, removeCount, insert.size());
  for (auto& m : s.markers) adjust(m, at, removeCount, insert.size());
  for (auto& p : s.previous) adjust(p, at, removeCount, insert.size());
  for (std::size_t* p : s.held) adjust(*p, at, removeCount, insert.size());
  // The top line is a line start: bytes inserted there belong to the line
  // it shows, which stays on top.
  if (at != s.topLine) adjust(s.topLine, at, removeCount, insert.size());
  // A position inside the replaced bytes keeps its distance from `at`; it
  // must not end up between the CR and the LF of a line end.
  auto offLineEnd = [&](std::size_t& pos) {
    if (pos > 0 && pos < newLength && d[pos - 1] == '\r' && d[pos] == '\n') --pos;
  };
  offLineEnd(s.session.blockStart);
  offLineEnd(s.session.blockEnd);
  for (auto& m : s.markers) offLineEnd(m);
  for (auto& p : s.previous) offLineEnd(p);
  for (std::size_t* p : s.held) offLineEnd(*p);
  s.topLine = lineStartOf(s, s.topLine);
  if (at < s.lineStart)
    s.lineStart = at + removeCount <= s.lineStart ? s.lineStart - removeCount + insert.size() : at;
  s.countedLineStart = SIZE_MAX;

  std::size_t left = text.textLimit - newLength;
  if (insert.size() > removeCount && left < kWarningThreshold)
    s.warning = "WARNING: " + std::to_string(left) + " byte(s) left";
  return true;
}

std::size_t lineStartOf(const EditorState& s, std::size_t offset) {
  const std::uint8_t* d = s.session.text.data();
  if (offset > s.session.text.textLength) offset = s.session.text.textLength;
  if (offset == 0) return 0;
  const void* lf = memrchr(d, '\n', offset);
  return lf ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - d) + 1 : 0;
}

std::size_t lineContentEnd(const EditorState& s, std::size_t lineStart) {
  const std::uint8_t* d = s.session.text.data();
  std::size_t span = spanWithLineEnd(s);
  const void* lf = std::memchr(d + lineStart, '\n', span - lineStart);
  std::size_t p = lf ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - d) : span - 1;
  if (p > lineStart && d[p - 1] == '\r') --p;
  return p;
}

std::size_t nextLineStart(const EditorState& s, std::size_t lineStart) {
  const std::uint8_t* d = s.session.text.data();
  std::size_t span = spanWithLineEnd(s);
  const void* lf = std::memchr(d + lineStart, '\n', span - lineStart);
  if (!lf) return SIZE_MAX;
  std::size_t next = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - d) + 1;
  return next > s.session.text.textLength ? SIZE_MAX : next;
}

std::size_t previousLineStart(const EditorState& s, std::size_t lineStart) {
  if (lineStart == 0) return SIZE_MAX;
  return lineStartOf(s, lineStart - 1);
}

bool isLastLine(const EditorState& s, std::size_t lineStart) { return nextLineStart(s, lineStart) == SIZE_MAX; }

bool blockShown(const EditorState& s) { return (s.session.modeFlags & kBlockShown) != 0; }

bool blockUsable(const EditorState& s) {
  return blockShown(s) && s.session.blockStart < s.session.blockEnd;
}

}  // namespace vorn::editor
