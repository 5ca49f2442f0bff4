#pragma once
// For tests: a CommandHost over a std::string with a headless screen, and a
// key reader with the few bindings that matter at the prompts. Lines are CR
// LF; the status row is screen row 1 and text line n is drawn on row n + 1.

#include <string>
#include <string_view>
#include <vector>

#include "editor/find_host.h"
#include "platform/file_names.h"
#include "screen/headless_backend.h"
#include "screen/screen.h"

namespace vorn::editor::fake {

// Dispatch for prompts: the characters, a handful of commands on their keys
// (Ctrl-K B as a two-key sequence) and F10 as exit key 7.
class PromptDispatch : public PromptKeyReader {
 public:
  explicit PromptDispatch(screen::Screen& s) : screen_(s) {}
  // Every status row text that was on the screen when a key was read.
  std::vector<std::string> statusSeen;
  screen::Key readKey() override {
    std::string row = screen_.rowText(1);
    if (statusSeen.empty() || statusSeen.back() != row) statusSeen.push_back(row);
    return screen_.readKey();
  }
  PromptKey readSequence() override {
    using screen::Key;
    PromptKey k;
    k.firstKey = readKey();
    const Key f = k.firstKey;
    if (!f.extended() && f.ch >= 0x20 && f.ch <= 0x7E) {
      k.kind = PromptKey::Kind::kCharacter;
      k.character = f.ch;
      return k;
    }
    if (f == Key::extendedKey(0x44)) {
      k.kind = PromptKey::Kind::kExit;
      k.exitCode = 7;
      return k;
    }
    if (f == Key::character(0x0B)) {
      Key second = readKey();
      if (second.ch == 'b' || second.ch == 'B' || second.ch == 0x02) {
        k.kind = PromptKey::Kind::kCommand;
        k.command = 36;
      }
      return k;
    }
    struct Binding {
      Key key;
      int command;
    } const bindings[] = {
        {Key::character(0x0D), 1},  {Key::extendedKey(screen::scan::kLeft), 2}, {Key::character(0x13), 2},
        {Key::extendedKey(screen::scan::kRight), 3}, {Key::character(0x04), 3}, {Key::character(0x01), 4},
        {Key::character(0x06), 5},  {Key::character(0x12), 10}, {Key::extendedKey(screen::scan::kPgUp), 10},
        {Key::character(0x08), 35}, {Key::character(0x10), 63},
    };
    for (const auto& b : bindings)
      if (b.key == f) {
        k.kind = PromptKey::Kind::kCommand;
        k.command = b.command;
      }
    return k;
  }

 private:
  screen::Screen& screen_;
};

class FakeHost : public CommandHost {
 public:
  FakeHost() : screen_(backend_), dispatch_(screen_) {
    status_.screen = &screen_;
    status_.row = 1;
  }

  // Test set-up and inspection.
  std::string textBytes;
  std::size_t limit = 51352;
  std::size_t cursorAt = 0;
  SearchRange blockRange;
  bool shown = true;
  bool modified = false;
  bool lf = false;
  int exitCode = -100;
  int draws = 0;
  std::string printer = "cat > /dev/null";
  FindState state;
  screen::HeadlessBackend& backend() { return backend_; }
  screen::Screen& scr() { return screen_; }
  void type(std::string_view script) { backend_.type(script); }
  std::string statusText() const { return screen_.rowText(1); }
  // True when a key was read while the status row began with `text`.
  bool statusShown(std::string_view text) const {
    for (const auto& row : dispatch_.statusSeen)
      if (row.compare(0, text.size(), text) == 0) return true;
    return false;
  }
  // The status row each time a key was read.
  const std::vector<std::string>& statusRows() const { return dispatch_.statusSeen; }

  bool storeCursorLine() override { return true; }
  std::string_view text() override { return textBytes; }
  std::size_t textLimit() override { return limit; }
  std::size_t cursor() override { return cursorAt; }
  void setCursor(std::size_t offset) override { cursorAt = offset; }
  bool padCursorLine(std::size_t& offset) override {
    offset = cursorAt;
    return true;
  }
  SearchRange block() override { return blockRange; }
  bool blockShown() override { return shown; }
  void setBlock(SearchRange b) override {
    blockRange = b;
    shown = true;
  }
  bool replaceText(std::size_t offset, std::size_t length, std::string_view bytes) override {
    if (textBytes.size() - length + bytes.size() > limit) {
      confirmMessage(status_, "ERROR: Out of space", dispatch_);
      return false;
    }
    textBytes.replace(offset, length, bytes);
    auto follow = [&](std::size_t& p) {
      if (p >= offset + length) p = p - length + bytes.size();
      else if (p > offset) p = offset;
    };
    follow(blockRange.start);
    follow(blockRange.end);
    return true;
  }
  void markModified() override { modified = true; }
  void drawWindow() override {
    ++draws;
    std::size_t lineStart = 0;
    int row = 2;
    for (std::size_t i = 0; i < cursorAt; ++i)
      if (textBytes[i] == '\n') {
        ++row;
        lineStart = i + 1;
      }
    screen_.placeCursor(row, static_cast<int>(cursorAt - lineStart) + 1);
  }
  void invalidateStatus() override {}
  bool keyWaiting() override { return backend_.keyWaiting(); }
  bool waitForKey(int) override {
    screen_.present();
    return backend_.keyWaiting();
  }
  const StatusRow& statusRow() override { return status_; }
  PromptKeyReader& keys() override { return dispatch_; }
  void endRun(int code) override { exitCode = code; }
  FindState& findState() override { return state; }
  std::string expandFileName(std::string_view name, bool* cut) override {
    std::string_view part = platform::typedNamePart(name);
    *cut = part.size() < name.size();
    std::string full = platform::fullName(part);
    return *cut ? full : platform::withDefaultExtension(full);
  }
  bool lfFile() override { return lf; }
  std::string printerCommand() override { return printer; }

 private:
  screen::HeadlessBackend backend_;
  screen::Screen screen_;
  PromptDispatch dispatch_;
  StatusRow status_;
};

}  // namespace vorn::editor::fake
