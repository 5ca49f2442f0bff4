#pragma once
// A rectangle of screen cells, corners included, 1-based.

namespace vorn::screen {

struct Rect {
  int left = 1;
  int top = 1;
  int right = 80;
  int bottom = 25;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  bool empty() const { return right < left || bottom < top; }
  bool contains(int row, int column) const {
    return row >= top && row <= bottom && column >= left && column <= right;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The text window: where console output goes and what relative cursor
// moves and clearing refer to, with the attribute console text is written
// in. The shown window becomes it; at start it is the whole screen.
struct TextWindow {
  Rect area;
  unsigned char attr = 0x07;
  friend bool operator==(const TextWindow&, const TextWindow&) = default;
};

}  // namespace vorn::screen
