/*
 * Shows the progress of an assembler run in a framed window. The progress callbacks store what
 * they are told, and only lineRead goes on to redraw, so a new pass, source name or label count
 * appears with a later line or an explicit draw. open comes first, since draw does nothing without
 * a window. draw and showSuccess leave presenting to their caller.
 */
#include "shell/assemble_window.h"

#include <algorithm>

namespace vorn::shell {
namespace {

constexpr screen::Rect kBox{20, 10, 60, 20};
constexpr int kInsideRight = 59;
constexpr int kSourceColumn = 37;
constexpr int kCountColumn = 38;
constexpr int kLineColumn = 45;

constexpr std::string_view kSuccess = "      Success  :  Hit any key      ";

}  // namespace

AssembleWindow::AssembleWindow(screen::Screen& screen, const ShellColours& colours,
                               const platform::Clock& clock)
    : screen_(screen), colours_(colours), clock_(clock) {}

void AssembleWindow::put(int row, int column, std::string_view text) {
  // Clipped to the inside of the window; the window's attributes stay.
  const int room = kInsideRight - column + 1;
  // Column 59 still has room for one character. A negative room, cast to size_t, would become huge
  // and switch the clipping off.
  if (room <= 0) return;
  screen_.writeStringKeepAttr(row, column, text.substr(0, static_cast<std::size_t>(room)));
}

void AssembleWindow::open() {
  screen::WindowSpec spec;
  spec.box = kBox;
  spec.framed = true;
  spec.cleared = true;
  spec.bodyAttr = colours_.textColour;
  spec.frameAttr = colours_.frameColour;
  spec.titleAttr = colours_.frameColour;
  spec.title = " ASSEMBLE ";
  window_ = screen::Window::create(screen_, spec);
  if (window_) window_->show();
  screen_.hideCursor();
  put(12, 24, "Assembling : (editor) ");
  put(14, 24, "    Labels :  0");
  put(15, 24, "     Lines :  Total  Current");
  screen_.present();
  lastPresent_ = clock_.milliseconds();
}

void AssembleWindow::draw() {
  if (!window_) return;
  // 59 - 37 + 1 = 23 blanks, enough to wipe a longer previous name; put cuts them shorter for the
  // fields starting at column 38.
  const std::string blanks(static_cast<std::size_t>(kInsideRight - kSourceColumn + 1), ' ');
  std::string name = source_.empty() ? std::string("(editor)") : source_;
  name.resize(std::max<std::size_t>(name.size(), 20), ' ');
  put(12, kSourceColumn, blanks);
  put(12, kSourceColumn, name);
  put(14, kCountColumn, blanks);
  put(14, kCountColumn, std::to_string(labels_));
  put(16, kCountColumn, blanks);
  // Before the first passStarted the counts stay blank rather than showing zeros.
  if (pass_ > 0) {
    put(16, kCountColumn, std::to_string(totalLines_));
    put(16, kLineColumn, std::to_string(sourceLine_));
  }
  if (pass_ == 1) put(18, 24, "         Pass 1 : reading");
  if (pass_ == 2) put(18, 24, "         Pass 2 : assembling");
}

void AssembleWindow::showSuccess() {
  draw();
  // Bypasses put, so nothing clips it: 35 characters from column 24 end at column 58, just inside
  // the frame.
  screen_.writeString(19, 24, kSuccess, static_cast<std::uint8_t>(colours_.textColour | 0x80));
}

void AssembleWindow::close() {
  if (!window_) return;
  window_->remove();
  window_.reset();
  screen_.normalCursor();
}

void AssembleWindow::passStarted(int pass) {
  pass_ = pass;
  totalLines_ = 0;
  sourceLine_ = 0;
}

void AssembleWindow::sourceChanged(std::string_view name) { source_.assign(name); }

void AssembleWindow::lineRead(std::uint16_t totalLines, std::uint16_t sourceLine) {
  totalLines_ = totalLines;
  sourceLine_ = sourceLine;
  if (--linesUntilCheck_ != 0) return;
  // Restarted before the time test, so a check that comes too early waits another 256 lines.
  linesUntilCheck_ = kLinesPerClockCheck;
  const std::int64_t now = clock_.milliseconds();
  if (now - lastPresent_ < kPresentInterval) return;
  draw();
  screen_.present();
  lastPresent_ = now;
}

}  // namespace vorn::shell
