#include "editor/line_edits.h"

#include <algorithm>

namespace vorn::editor {

void LineEdits::reset(std::size_t length) {
  now_.resize(length + 1);
  for (std::size_t i = 0; i <= length; ++i) now_[i] = i;
  length_ = length;
}

void LineEdits::edit(std::size_t at, std::size_t removed, std::size_t inserted) {
  if (at > length_) {
    if (inserted == 0) return;  // blanks beyond the end removed: no change
    // The blanks up to the edit go in at the end.
    inserted += at - length_;
    at = length_;
    removed = 0;
  }
  removed = std::min(removed, length_ - at);
  for (std::size_t& pos : now_) {
    if (pos < at) continue;
    if (pos >= at + removed)
      pos = pos - removed + inserted;
    else
      pos = at + std::min(pos - at, inserted);
  }
  length_ = length_ - removed + inserted;
}

std::size_t LineEdits::map(std::size_t old) const { return now_[std::min(old, now_.size() - 1)]; }

std::size_t LineEdits::unmap(std::size_t now) const {
  // Positions never change order: the first one that stands at `now` or
  // beyond, else the line's end.
  const auto first = std::lower_bound(now_.begin(), now_.end(), now);
  return static_cast<std::size_t>((first == now_.end() ? now_.end() - 1 : first) - now_.begin());
}

}  // namespace vorn::editor
