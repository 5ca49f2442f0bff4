#pragma once
// What presents the screen model and delivers keys. The terminal backend is
// the only code that talks to the terminal; the headless backend serves
// tests with scripted keys.

#include <string_view>

#include "screen/cell_grid.h"
#include "screen/key.h"

namespace vorn::screen {

// What ended a wait for input (Backend::waitForInput).
enum class WaitResult { kKey, kWake, kTimeout };

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows the model: called once per frame, before the program waits for a
  // key. A backend sends only what changed since the last present.
  virtual void present(const CellGrid& grid, const CursorState& cursor) = 0;
  // True when a key is waiting; never blocks.
  virtual bool keyWaiting() = 0;
  // Blocks until a key arrives and returns it.
  virtual Key readKey() = 0;
  // Waits until a key is waiting (kKey), the descriptor `wakeFd` is
  // readable (kWake; -1 for none), or `timeoutMs` milliseconds have passed
  // (kTimeout; -1 waits without limit). Reads nothing from wakeFd: its
  // owner drains it. This is the wait of a loop that serves the keyboard
  // and a second source together, such as a serial line's reader thread.
  virtual WaitResult waitForInput(int wakeFd, int timeoutMs) = 0;
  virtual void bell() = 0;
  // True when the monochrome palette is to be used.
  virtual bool monochrome() const = 0;
  // Hands the terminal back in its normal mode (a child program runs) and
  // takes it again; after resume the next present redraws everything.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // Between suspend and resume: clears the terminal's screen and writes
  // `text` at its top left, as plain output for the user of the child
  // program to read (the program's own text, printable ASCII, lines ended
  // by '\n'). Does nothing while the backend holds the terminal.
  virtual void writeWhileSuspended(std::string_view text) = 0;
};

}  // namespace vorn::screen
