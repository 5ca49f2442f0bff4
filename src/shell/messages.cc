#include "shell/messages.h"

#include <cctype>

namespace vorn::shell {
namespace {

// Frame characters of code page 437: double horizontal, single vertical.
constexpr std::uint8_t kTopLeft = 0xD5;
constexpr std::uint8_t kTopRight = 0xB8;
constexpr std::uint8_t kBottomLeft = 0xD4;
constexpr std::uint8_t kBottomRight = 0xBE;
constexpr std::uint8_t kHorizontal = 0xCD;
constexpr std::uint8_t kVertical = 0xB3;

// How much of a shortened message's beginning is kept; the rest of the
// width goes to its end.
constexpr std::size_t kKeptHead = 24;

}  // namespace

std::string fitMessage(std::string_view text) {
  if (text.size() <= static_cast<std::size_t>(kMessageWidth)) return std::string(text);
  const std::size_t tail = kMessageWidth - 3 - kKeptHead;
  std::string out(text.substr(0, kKeptHead));
  out += "...";
  out += text.substr(text.size() - tail);
  return out;
}

void drawFrame(screen::Screen& screen, int left, int top, int right, int bottom,
               std::uint8_t attr, std::string_view title) {
  if (right <= left || bottom <= top) return;
  const int inner = right - left - 1;
  screen.fill(top, left, 1, kTopLeft, attr);
  screen.fill(top, left + 1, inner, kHorizontal, attr);
  screen.fill(top, right, 1, kTopRight, attr);
  for (int r = top + 1; r < bottom; ++r) {
    screen.fill(r, left, 1, kVertical, attr);
    screen.fill(r, right, 1, kVertical, attr);
  }
  screen.fill(bottom, left, 1, kBottomLeft, attr);
  screen.fill(bottom, left + 1, inner, kHorizontal, attr);
  screen.fill(bottom, right, 1, kBottomRight, attr);
  if (!title.empty()) {
    std::string_view t = title.substr(0, static_cast<std::size_t>(inner));
    const int start = left + 1 + (inner - static_cast<int>(t.size())) / 2;
    screen.writeString(top, start, t, attr);
  }
}

void showMessage(screen::Screen& screen, const ShellColours& colours, std::string_view text) {
  const std::string shown = fitMessage(text);
  const int n = static_cast<int>(shown.size());
  // (80 - n) div 4: the box sits left of centre; 76 characters give
  // columns 1 to 79.
  const int left = (screen::kColumns - n) / 4;
  const int right = left + n + 2;
  drawFrame(screen, left, 11, right, 13, colours.frameColour);
  screen.writeString(12, left + 1, shown, colours.textColour);
}

void waitForAnyKey(screen::Screen& screen) { screen.waitForAnyKey(); }

char readChoice(screen::Screen& screen, std::string_view choices) {
  for (;;) {
    screen::Key key = screen.readKey();
    if (key.extended()) continue;
    char c = static_cast<char>(std::toupper(key.ch));
    if (choices.find(c) != std::string_view::npos) return c;
  }
}

bool askYesNo(screen::Screen& screen, const ShellColours& colours, std::string_view text) {
  showMessage(screen, colours, text);
  screen.hideCursor();
  const char answer = readChoice(screen, "YN");
  screen.normalCursor();
  return answer == 'Y';
}

}  // namespace vorn::shell
