/*
 * Draws box frames with a centred title, and fills rectangles row by row through Screen::fill.
 */
#include "screen/frame.h"

#include <algorithm>

namespace vorn::screen {

int titleColumn(const Rect& box, int length) {
  int inner = box.width() - 2;
  // A box one column wide has an inner width of -1; the inner max keeps the length from going
  // negative.
  length = std::min(length, std::max(inner, 0));
  // Width 20 and length 5 give an offset of 7, and the odd blank falls to the right.
  return box.left + (box.width() - length) / 2;
}

void drawFrame(Screen& screen, const Rect& box, std::uint8_t attr, std::string_view title,
               std::uint8_t titleAttr, const FrameChars& chars) {
  if (box.width() < 2 || box.height() < 2) return;
  int inner = box.width() - 2;
  screen.fill(box.top, box.left, 1, chars.topLeft, attr);
  screen.fill(box.top, box.left + 1, inner, chars.horizontal, attr);
  screen.fill(box.top, box.right, 1, chars.topRight, attr);
  for (int r = box.top + 1; r < box.bottom; ++r) {
    screen.fill(r, box.left, 1, chars.vertical, attr);
    screen.fill(r, box.right, 1, chars.vertical, attr);
  }
  screen.fill(box.bottom, box.left, 1, chars.bottomLeft, attr);
  screen.fill(box.bottom, box.left + 1, inner, chars.horizontal, attr);
  screen.fill(box.bottom, box.right, 1, chars.bottomRight, attr);
  if (!title.empty() && inner > 0) {
    // The title is cut to the inner width so that it cannot cover the corners.
    std::string_view shown = title.substr(0, static_cast<std::size_t>(inner));
    screen.writeString(box.top, titleColumn(box, static_cast<int>(shown.size())), shown, titleAttr);
  }
}

void fillRect(Screen& screen, const Rect& area, std::uint8_t ch, std::uint8_t attr) {
  for (int r = area.top; r <= area.bottom; ++r) screen.fill(r, area.left, area.width(), ch, attr);
}

}  // namespace vorn::screen
