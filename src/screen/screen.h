#pragma once
// Screen: the cell model, the hardware cursor and the keyboard, over one
// Backend. Every drawing in the program writes cells here; the backend is
// handed the whole frame when the program is about to wait for a key.
//
// One Screen exists per program run; it is owned by the shell and passed by
// reference to whoever draws. It does not own the backend.

#include <cstdint>
#include <string_view>

#include "screen/backend.h"
#include "screen/cell_grid.h"
#include "screen/key.h"
#include "screen/rect.h"

namespace vorn::screen {

class Screen {
 public:
  explicit Screen(Backend& backend) : backend_(backend) {}
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Cells. Text is code page 437 bytes; writes are clipped at the right edge
  // of the screen and ignored outside it.
  void writeString(int row, int column, std::string_view text, std::uint8_t attr);
  void writeStringKeepAttr(int row, int column, std::string_view text);
  void fill(int row, int column, int count, std::uint8_t ch, std::uint8_t attr);
  void setAttributes(int row, int column, int count, std::uint8_t attr);
  std::uint8_t attributeAt(int row, int column) const;
  std::uint8_t charAt(int row, int column) const;
  // The text of a row (or part of it) as code page 437 bytes.
  std::string rowText(int row, int column = 1, int count = kColumns) const;
  void clear(std::uint8_t attr = 0x07);

  const CellGrid& grid() const { return grid_; }
  CellGrid& grid() { return grid_; }

  // Hardware cursor, 1-based absolute screen position.
  void placeCursor(int row, int column);
  int cursorRow() const { return cursor_.row; }
  int cursorColumn() const { return cursor_.column; }
  void hideCursor() { cursor_.visible = false; }
  void normalCursor() { cursor_.visible = true; }
  bool cursorVisible() const { return cursor_.visible; }
  const CursorState& cursor() const { return cursor_; }

  // The text window (console output, relative cursor moves, clearing).
  // Windows set it when shown and put the previous one back when removed.
  const TextWindow& textWindow() const { return textWindow_; }
  void setTextWindow(const TextWindow& w) { textWindow_ = w; }
  // The whole screen, keeping the text attribute.
  void resetTextWindow() { textWindow_.area = Rect{1, 1, kColumns, kRows}; }

  // Keys. readKey presents the frame first, then blocks.
  Key readKey();
  bool keyWaiting() { return backend_.keyWaiting(); }
  // Presents the frame, then waits for a key, for `wakeFd` to become
  // readable or for the time-out (Backend::waitForInput).
  WaitResult waitForKeyOrWake(int wakeFd, int timeoutMs) {
    present();
    return backend_.waitForInput(wakeFd, timeoutMs);
  }
  // Reads one key and, for an extended key, its second byte with it, so no
  // half key is left behind ("hit any key").
  void waitForAnyKey() { (void)readKey(); }
  void bell() { backend_.bell(); }
  bool monochrome() const { return backend_.monochrome(); }

  // Sends the current frame to the backend.
  void present() { backend_.present(grid_, cursor_); }
  Backend& backend() { return backend_; }

 private:
  Backend& backend_;
  CellGrid grid_;
  CursorState cursor_;
  TextWindow textWindow_;
};

}  // namespace vorn::screen
