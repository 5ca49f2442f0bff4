#include "editor/prompt_input.h"

#include <algorithm>

namespace vorn::editor {
namespace {

// Commands of the CommandTable that edit a prompt's input.
constexpr int kNewLine = 1;        // Enter, Ctrl-M: accept
constexpr int kCharLeft = 2;       // Left, Ctrl-S: delete the last character
constexpr int kCharRight = 3;      // Right, Ctrl-D: bring one character back
constexpr int kWordLeft = 4;       // Ctrl-Left, Ctrl-A: delete everything
constexpr int kWordRight = 5;      // Ctrl-Right, Ctrl-F: bring everything back
constexpr int kDeleteLeft = 35;    // Backspace, 0x7F: delete the last character
constexpr int kBlockBegin = 36;    // Ctrl-K B: delete the last character
constexpr int kLiteralNext = 63;   // Ctrl-P: the next key's byte as a character

// Writes bytes from `column` on, a control byte as ^ and its letter;
// returns the column after them. Clipped at the row's end.
int writeShown(const StatusRow& s, int column, std::string_view text, std::uint8_t attr) {
  const int last = s.column + s.width - 1;
  for (char ch : text) {
    auto c = static_cast<std::uint8_t>(ch);
    if (c < 0x20) {
      if (column <= last) s.screen->fill(s.row, column, 1, '^', attr);
      ++column;
      c = static_cast<std::uint8_t>(c + 0x40);
    }
    if (column <= last) s.screen->fill(s.row, column, 1, c, attr);
    ++column;
  }
  return column;
}

// The input being edited and the longest text it has held, which Right and
// Ctrl-F bring back from.
struct Editing {
  std::string text;
  std::string held;
  std::size_t max;

  void append(std::uint8_t c) {
    if (text.size() >= max) return;
    text.push_back(static_cast<char>(c));
    if (held.size() < text.size() || held.compare(0, text.size(), text) != 0) held = text;
  }
  void deleteLast() {
    if (!text.empty()) text.pop_back();
  }
  void bringBackOne() {
    if (text.size() < held.size() && text.size() < max) text.push_back(held[text.size()]);
  }
  void bringBackAll() { text = held.substr(0, max); }
};

}  // namespace

std::string fitShown(std::string_view text, int cells) {
  auto width = [](char c) { return static_cast<std::uint8_t>(c) < 0x20 ? 2 : 1; };
  int total = 0;
  for (char c : text) total += width(c);
  if (total <= cells) return std::string(text);
  if (cells < 3) return std::string(text.substr(0, static_cast<std::size_t>(std::max(cells, 0))));
  const int room = cells - 3;
  std::size_t head = 0;
  int used = 0;
  while (head < text.size() && used + width(text[head]) <= room / 2) used += width(text[head++]);
  std::size_t tail = text.size();
  while (tail > head && used + width(text[tail - 1]) <= room) used += width(text[--tail]);
  return std::string(text.substr(0, head)) + "..." + std::string(text.substr(tail));
}

int writeStatusText(const StatusRow& status, std::string_view text, int entry) {
  status.screen->fill(status.row, status.column, status.width, ' ', status.entry(2));
  return writeShown(status, status.column, text, status.entry(entry));
}

void confirmMessage(const StatusRow& status, std::string_view text, PromptKeyReader& keys) {
  constexpr std::string_view kPressEsc = ". Press <ESC>";
  // One cell stays free after the message for the cursor.
  const int room = status.width - static_cast<int>(kPressEsc.size()) - 1;
  int column = writeStatusText(status, fitShown(text, room), 4);
  column = writeShown(status, column, kPressEsc, status.entry(4));
  const int last = status.column + status.width - 1;
  status.screen->placeCursor(status.row, column <= last ? column : last);
  for (;;) {
    screen::Key k = keys.readKey();
    if (k == screen::Key::character(kEsc)) break;
  }
}

PromptResult promptInput(const StatusRow& status, std::string_view prompt, RememberedInput& input,
                         PromptKeyReader& keys) {
  Editing ed{input.value.substr(0, input.maxLength), input.value.substr(0, input.maxLength), input.maxLength};
  bool firstKey = true;
  const int last = status.column + status.width - 1;
  for (;;) {
    int column = writeStatusText(status, prompt, 2);
    column = writeShown(status, column, ": ", status.entry(2));
    column = writeShown(status, column, ed.text, status.entry(1));
    status.screen->placeCursor(status.row, column <= last ? column : last);

    PromptKey key = keys.readSequence();
    const bool wasFirst = firstKey;
    firstKey = false;
    auto typeCharacter = [&](std::uint8_t c) {
      if (wasFirst) ed.text.clear();
      ed.append(c);
    };

    if (key.kind == PromptKey::Kind::kExit) return PromptResult{PromptEnd::kExit, key.exitCode};
    if (key.firstKey == screen::Key::character(kCtrlU)) {
      confirmMessage(status, kInterruptedText, keys);
      return PromptResult{PromptEnd::kInterrupted, 0};
    }
    if (key.firstKey == screen::Key::character(kCtrlR)) {
      ed.bringBackAll();
      continue;
    }
    if (key.kind == PromptKey::Kind::kCharacter) {
      typeCharacter(key.character);
      continue;
    }
    if (key.kind != PromptKey::Kind::kCommand) continue;  // Esc and the rest
    switch (key.command) {
      case kNewLine:
        input.value = ed.text;
        return PromptResult{PromptEnd::kAccepted, 0};
      case kCharLeft:
      case kDeleteLeft:
      case kBlockBegin:
        ed.deleteLast();
        break;
      case kWordLeft:
        ed.text.clear();
        break;
      case kCharRight:
        ed.bringBackOne();
        break;
      case kWordRight:
        ed.bringBackAll();
        break;
      case kLiteralNext: {
        screen::Key next = keys.readKey();
        if (!next.extended()) typeCharacter(next.ch);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace vorn::editor
