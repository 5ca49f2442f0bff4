#include "editor/line_edits.h"

#include <algorithm>

namespace vorn::editor {

void LineEdits::reset(std::size_t length) {
  edits_.clear();
  oldLength_ = length_ = length;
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
  if (removed == 0 && inserted == 0) return;
  edits_.push_back(Edit{at, removed, inserted});
  length_ = length_ - removed + inserted;
}

std::size_t LineEdits::map(std::size_t old) const {
  std::size_t pos = std::min(old, oldLength_);
  for (const Edit& e : edits_) {
    if (pos < e.at) continue;
    if (pos >= e.at + e.removed)
      pos = pos - e.removed + e.inserted;
    else
      pos = e.at + std::min(pos - e.at, e.inserted);
  }
  return pos;
}

std::size_t LineEdits::unmap(std::size_t now) const {
  // map() never decreases as `old` grows: the first old position that
  // reaches `now`.
  std::size_t low = 0, high = oldLength_;
  if (map(high) < now) return oldLength_;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (map(mid) >= now)
      high = mid;
    else
      low = mid + 1;
  }
  return low;
}

}  // namespace vorn::editor
