#include "screen/coloured_text.h"

namespace vorn::screen {
namespace {

// The entry a switch pair at text[i] selects, or 0 when text[i] starts none.
int switchAt(std::string_view text, std::size_t i) {
  if (text[i] != kPaletteSwitch || i + 1 >= text.size()) return 0;
  const auto n = static_cast<std::uint8_t>(text[i + 1]);
  return n >= 1 && n <= 4 ? n : 0;
}

}  // namespace

void writeColoured(Screen& screen, const TextPalette& palette, int column, int row, std::string_view text) {
  std::uint8_t attr = palette.entry[0];
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    if (c == 0) break;
    if (const int n = switchAt(text, i)) {
      attr = palette.entry[n - 1];
      ++i;
      continue;
    }
    screen.fill(row, column, 1, c, attr);
    ++column;
  }
}

}  // namespace vorn::screen
