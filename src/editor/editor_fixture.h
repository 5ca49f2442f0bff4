#pragma once
// Test support: an editor session over the headless screen, with the text
// set directly and key scripts in the headless backend's syntax.

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>
#include <algorithm>
#include <cstdlib>

#include "editor/editor_session.h"
#include "editor/editor_state.h"
#include "screen/headless_backend.h"
#include "screen/screen.h"

namespace vorn::editor::testing {

// The shell's ExitKeyList: F5, F4, 0x82, F10, F3, F2, Ctrl-F3, F1, Alt-X,
// F9, F7, 0x83 (codes 0 to 11).
inline std::string shellExitKeys() {
  static constexpr char kList[] =
      "\x02\x00\x3F\x02\x00\x3E\x01\x82\x02\x00\x44\x02\x00\x3D\x02\x00\x3C"
      "\x02\x00\x60\x02\x00\x3B\x02\x00\x2D\x02\x00\x43\x02\x00\x41\x01\x83";
  return std::string(kList, sizeof kList);  // the terminating 0 is the list's end
}

// The headless backend, optionally without type-ahead: then no key is ever
// waiting, so the editor draws and presents before every key, and the
// status row of every presented frame is kept.
class TestBackend : public screen::HeadlessBackend {
 public:
  bool typeAhead = true;
  std::vector<std::string> statusFrames;
  // With keptRow set, the characters and attributes of that screen row in
  // every frame.
  int keptRow = 0;
  std::vector<std::string> rowTexts;
  std::vector<std::vector<std::uint8_t>> rowAttributes;

  bool keyWaiting() override { return typeAhead && HeadlessBackend::keyWaiting(); }
  void present(const screen::CellGrid& grid, const screen::CursorState& cursor) override {
    HeadlessBackend::present(grid, cursor);
    std::string row;
    for (int c = 1; c <= screen::kColumns; ++c) row.push_back(static_cast<char>(grid.at(1, c).ch));
    statusFrames.push_back(row);
    if (keptRow > 0) {
      std::string text;
      std::vector<std::uint8_t> attrs;
      for (int c = 1; c <= screen::kColumns; ++c) {
        text.push_back(static_cast<char>(grid.at(keptRow, c).ch));
        attrs.push_back(grid.at(keptRow, c).attr);
      }
      rowTexts.push_back(text);
      rowAttributes.push_back(attrs);
    }
  }
  bool showedStatus(std::string_view prefix) const {
    for (const std::string& row : statusFrames)
      if (row.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  }
};

struct EditorFixture {
  TestBackend backend;
  screen::Screen screen{backend};
  EditorSession session;

  explicit EditorFixture(std::string_view text = {}, std::uint16_t modeFlags = kInsertMode | kAutoIndent,
                         int bottom = 24) {
    create(session, screen, kStandardBufferSize, 1, 1, 80, bottom, true, modeFlags, ".ASM", shellExitKeys());
    setText(text);
  }

  void setText(std::string_view text) {
    if (!text.empty()) std::memcpy(session.text.data(), text.data(), text.size());
    session.text.textLength = text.size();
    session.text.data()[text.size()] = 0;
    home(session);
  }

  // Runs the editor over a key script; the script should end in an exit key.
  int run(std::string_view script) {
    backend.type(script);
    return editor::run(session, "");
  }

  std::string text() const { return std::string(session.text.view()); }
  EditorState& state() { return *session.state; }
  // 1-based line of the cursor (1 + LF bytes before cursorOffset) and cell.
  int cursorLine() const {
    std::string_view t = session.text.view().substr(0, session.cursorOffset);
    return 1 + static_cast<int>(std::count(t.begin(), t.end(), '\n'));
  }
  int cursorCell() const { return session.state->cell; }
  std::string row(int screenRow) const { return screen.rowText(screenRow); }
  std::uint8_t attr(int screenRow, int column) const { return screen.attributeAt(screenRow, column); }
};

// A temporary directory, removed with its files.
struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/vorn_editor_XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string file(std::string_view name) const { return path + "/" + std::string(name); }
};

}  // namespace vorn::editor::testing
