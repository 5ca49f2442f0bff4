#include "shell/messages.h"

#include <algorithm>
#include <cctype>

#include "screen/frame.h"

namespace vorn::shell {
namespace {

// How much of a shortened message's beginning is kept; the rest of the
// width goes to its end.
constexpr std::size_t kKeptHead = 24;

// The box around a shown text of n characters: (80 - n) div 4 puts it
// left of centre; 76 characters give columns 1 to 79.
screen::Rect messageBox(std::size_t shownLength) {
  const int n = static_cast<int>(shownLength);
  const int left = (screen::kColumns - n) / 4;
  return screen::Rect{left, 11, left + n + 2, 13};
}

}  // namespace

std::string fitMessage(std::string_view text, std::size_t width) {
  constexpr std::string_view kCut = "...";
  if (text.size() <= width) return std::string(text);
  if (width <= kCut.size()) return std::string(text.substr(0, width));
  const std::size_t head = std::min(kKeptHead, (width - kCut.size()) / 2);
  const std::size_t tail = width - kCut.size() - head;
  std::string out(text.substr(0, head));
  out += kCut;
  out += text.substr(text.size() - tail);
  return out;
}

void showMessage(screen::Screen& screen, const ShellColours& colours, std::string_view text) {
  const std::string shown = fitMessage(text);
  const screen::Rect box = messageBox(shown.size());
  screen::drawFrame(screen, box, colours.frameColour);
  screen.writeString(12, box.left + 1, shown, colours.textColour);
}

void clearMessage(screen::Screen& screen, const ShellColours& colours, std::string_view text) {
  screen::fillRect(screen, messageBox(fitMessage(text).size()), ' ', colours.frameColour);
}

void waitForAnyKey(screen::Screen& screen) { screen.waitForAnyKey(); }

char readChoice(screen::Screen& screen, std::string_view choices) {
  for (;;) {
    screen::Key key = screen.readKey();
    // A paste is text, not an answer: a pasted N would discard the text.
    if (key.extended() || key.pasted) continue;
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
