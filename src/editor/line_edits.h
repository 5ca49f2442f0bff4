#pragma once
// The edits made to the cursor line since it was last the same as the text,
// kept as where each position of the text's line stands now: every edit
// moves them as the same change made to the text would. Storing the line
// puts every position kept inside it there, so that it stays on its
// character however many places of the line were changed before the store.
//
// Positions count bytes from the line's start. The line as it is now
// continues in blanks without end: an edit that starts beyond its end puts
// the blanks up to it in at the end first.

#include <cstddef>
#include <vector>

namespace vorn::editor {

class LineEdits {
 public:
  // The line is the `length` bytes of the text, unchanged.
  void reset(std::size_t length);
  // `removed` bytes at `at` of the line as it is now became `inserted` bytes.
  void edit(std::size_t at, std::size_t removed, std::size_t inserted);
  // The bytes the line has now.
  std::size_t length() const { return length_; }
  // Where position `old` of the line as the text holds it stands now. As in
  // the text: a position at an insertion goes behind it, one inside removed
  // bytes keeps its distance from their start (at most up to the bytes put
  // in their place).
  std::size_t map(std::size_t old) const;
  // The first position of the line as the text holds it that map() takes to
  // `now` or beyond: `now` itself where a byte of the text stands there,
  // else (inside bytes put in since) the end of those bytes.
  std::size_t unmap(std::size_t now) const;

 private:
  std::vector<std::size_t> now_{0};  // for each position 0..old length: where it stands now
  std::size_t length_ = 0;
};

}  // namespace vorn::editor
