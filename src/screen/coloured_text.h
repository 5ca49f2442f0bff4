#pragma once
// Palette-coded strings: text whose colours are named by palette entry
// rather than by attribute, so that one string serves the colour and the
// monochrome screen. The key legends below the editor and in the
// communication window are such strings.

#include <cstdint>
#include <string_view>

#include "screen/screen.h"

namespace vorn::screen {

// Four PC attribute bytes: palette entries 1 to 4 (index 0 to 3).
// The editor's use: entry 1 text, entry 2 status row, prompts and control
// characters, entry 3 the marked block, entry 4 error messages.
struct TextPalette {
  std::uint8_t entry[4] = {0x0E, 0x07, 0x03, 0x1E};
};
inline constexpr TextPalette kColourTextPalette{{0x0E, 0x07, 0x03, 0x1E}};
inline constexpr TextPalette kMonochromeTextPalette{{0x0F, 0x07, 0x07, 0x70}};

// The byte pair that switches a coloured string to palette entry n (1..4).
inline constexpr char kPaletteSwitch = '\xFF';

// Writes `text` at a 1-based screen position, starting in palette entry 1;
// the byte pair 0xFF n (n = 1..4) switches to entry n and takes no cell; a
// 0 byte ends the string. Cells beyond the screen's right edge are dropped.
void writeColoured(Screen& screen, const TextPalette& palette, int column, int row, std::string_view text);

}  // namespace vorn::screen
