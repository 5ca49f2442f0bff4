#pragma once
// The communication window: a terminal to the target board in the bottom
// rows of the screen, below a shortened editor window.
//
// Geometry. B is the editor window's bottom row. While the window is open
// it spans columns 1 to 80 and rows B + 2 to 25: frame on rows B + 2 and
// 25, text area rows B + 3 to 24, columns 2 to 79. The editor's key legend
// is on row B + 1. Set-up makes B 18 (four text rows); F8 grows the window
// a row at a time down to B = 11, F9 shrinks it back to 18; closing makes
// B 24 again. CommKeyLine is drawn at column 5 of row 25, over the frame.
//
// Entering. When the window is not open it is set up: B = 18, the window
// drawn with " COMM WINDOW " in its top frame, the port opened with the
// serial settings (a port that cannot be opened gives one line naming the
// device and the reason; the window works the same, only nothing arrives),
// and the open flag set. Then the key legend, the cursor to column 2 of
// row 24, and the terminal loop until F7 (back to the editor: window, port
// and flag stay, and the board's bytes collect in the ring meanwhile) or
// F10 (window and port closed, the flag cleared, B = 24). Leaving discards
// the file viewer.
//
// The terminal loop takes received bytes and writes them as console text
// (CR, LF with scrolling, backspace, bell, code page 437 glyphs, wrap;
// nothing reaches the terminal raw), and hands every ordinary key to the
// board without showing it - what the user sees is the board's echo.
// Extended keys: F1 help, F2 view a file, F6 download, F7 editor, F8/F9
// resize, F10 close, Home/Up/PgUp/Down/PgDn page the viewer; others do
// nothing and send nothing. Received bytes are taken in runs between looks
// at the keyboard; when neither has anything the loop sleeps in one wait
// that a key or the port's reader thread ends. A device that goes away is
// reported in one line, once.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "link/file_viewer.h"
#include "link/serial_port.h"
#include "link/serial_settings.h"
#include "platform/environment.h"
#include "screen/coloured_text.h"
#include "screen/screen.h"
#include "screen/window.h"

namespace vorn::link {

// What the window needs from the program around it, handed in on entry.
struct CommWindowContext {
  SerialSettings settings;        // read at set-up
  screen::TextPalette palette;    // for CommKeyLine: entries 1 and 2
  std::uint8_t frameColour = 0x0E;  // window, prompts, the viewer's page
  std::uint8_t labelColour = 0x07;  // the viewer's title line
  std::function<void()> help;     // F1; nothing happens while it is empty
  platform::EnvLookup env;        // download pacing ($VORN_CHAR_DELAY, $VORN_LINE_DELAY)
};

// The key legend as a coloured string (screen::writeColoured): 73
// characters on the screen, key names in palette entry 1, labels in 2.
std::string buildCommKeyLine();

inline constexpr int kCommSetUpBottom = 18;  // B at set-up
inline constexpr int kCommLargestBottom = 11;  // B of the largest window
inline constexpr int kEditorFullBottom = 24;   // B with no window

class CommWindow {
 public:
  // Borrows the screen and the port; both outlive the window.
  CommWindow(screen::Screen& screen, SerialPort& port) : screen_(screen), port_(port) {}

  // One stay in the window (see above). `open` is the shell's flag that
  // the window is set up and the port open; `editorBottom` is B.
  void enter(const CommWindowContext& context, bool& open, int& editorBottom);

  const FileViewer& viewer() const { return viewer_; }

 private:
  enum class Leave { kStay, kToEditor, kClose };
  void setUp(const CommWindowContext& context, int& editorBottom);
  Leave handleKey(const CommWindowContext& context, screen::Key key, bool& open, int& editorBottom);
  void grow(const CommWindowContext& context, int& editorBottom);
  void shrink(const CommWindowContext& context, int& editorBottom);
  void close(bool& open, int& editorBottom);
  void drawKeyLine(const CommWindowContext& context);
  void reportLostDevice();

  screen::Screen& screen_;
  SerialPort& port_;
  std::optional<screen::Window> window_;
  FileViewer viewer_;
  std::string openFailure_;  // said once, when the loop starts
  bool lossReported_ = false;
};

}  // namespace vorn::link
