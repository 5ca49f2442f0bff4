#pragma once
// Frames: a box of line characters around a rectangle, with an optional
// title centred in its top line. The inside is never touched.

#include <cstdint>
#include <string_view>

#include "screen/rect.h"
#include "screen/screen.h"

namespace vorn::screen {

struct FrameChars {
  std::uint8_t topLeft = 0xD5;
  std::uint8_t topRight = 0xB8;
  std::uint8_t bottomLeft = 0xD4;
  std::uint8_t bottomRight = 0xBE;
  std::uint8_t horizontal = 0xCD;
  std::uint8_t vertical = 0xB3;
};

// Double lines across, single down: the kit's standard frame.
inline constexpr FrameChars kStandardFrame{};

// Draws the frame of `box` (outer corners) in `attr`. A non-empty title is
// written in `titleAttr` centred in the top line between the corners: it
// starts at left + (width - length) / 2 and is cut to width - 2 characters.
// Parts outside the screen are clipped; a box narrower or lower than two
// cells draws nothing.
void drawFrame(Screen& screen, const Rect& box, std::uint8_t attr, std::string_view title = {},
               std::uint8_t titleAttr = 0, const FrameChars& chars = kStandardFrame);
// Same with the title in the frame's attribute.
inline void drawFrame(Screen& screen, int left, int top, int right, int bottom, std::uint8_t attr,
                      std::string_view title = {}) {
  drawFrame(screen, Rect{left, top, right, bottom}, attr, title, attr);
}

// The column where a title of `length` starts in the top line of `box`.
int titleColumn(const Rect& box, int length);

// Fills `area` (clipped to the screen) with `ch` in `attr`.
void fillRect(Screen& screen, const Rect& area, std::uint8_t ch, std::uint8_t attr);

}  // namespace vorn::screen
