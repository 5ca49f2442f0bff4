#pragma once
// The real backend: presents the screen model on a terminal and turns its
// input into PC keys.
//
// Terminfo tells what the terminal is (colours, alternate screen, cursor
// visibility, keypad mode) and which bytes its keys send; a small writer of
// our own (frame_writer.h) sends each frame in one write.
//
// Modes, turned on by start() in this order and restored by restore() in
// the reverse order: raw input (no echo, no signals from the keyboard, no
// XON/XOFF), alternate screen, keypad transmit mode, auto-margins off,
// bracketed paste. restore() is idempotent and is called on every way
// out: normal end, error, the end after a signal; the destructor calls it
// too. suspend()/resume() do the same around a child program.
//
// In a terminal smaller than 80 x 25 a short notice asks for more room and
// input waits until the terminal is large enough; then everything is drawn
// afresh. What was typed meanwhile, with nothing of the program to see, is
// dropped: no key typed at the notice is carried out later, unseen, and a
// paste begun there is dropped whole. Keys that had arrived before the
// terminal shrank stay, and so does the rest of a paste begun before. In a
// larger one the model sits at the top left.
//
// SIGHUP/SIGTERM or the end of input, met while waiting for a key or by
// keyWaiting() (which looks at the terminal every time, also while keys
// are queued, so that a long task that asks it now and then ends when
// told to), call the end handler, which is to end the program (the shell
// saves a modified text, restores the terminal and exits with status 1).
// Should it return, readKey() gives Esc from then on, so that loops
// unwind. Without a handler the backend restores the terminal and exits
// with status 1.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "screen/backend.h"
#include "screen/frame_writer.h"
#include "screen/key_decoder.h"
#include "screen/terminal_io.h"

namespace vorn::platform {
class SignalMonitor;
}

namespace vorn::screen {

// What the terminal's description says.
struct TerminalProfile {
  std::string name;
  int colours = 8;
  std::string enterAltScreen = "\x1b[?1049h";
  std::string exitAltScreen = "\x1b[?1049l";
  std::string keypadOn;
  std::string keypadOff;
  std::string hideCursor = "\x1b[?25l";
  std::string showCursor = "\x1b[?25h";
  std::string autoMarginsOff = "\x1b[?7l";
  std::string autoMarginsOn = "\x1b[?7h";
  std::string bell = "\x07";
  std::string pasteOn = "\x1b[?2004h";
  std::string pasteOff = "\x1b[?2004l";
  // Insert and delete character (ICH, DCH); empty where the terminal has
  // none.
  CountedSequence insertChars{"\x1b[@", "\x1b[", "@"};
  CountedSequence deleteChars{"\x1b[P", "\x1b[", "P"};
  bool addressable = true;  // the terminal can place its cursor
  KeyTable keys;
};

// Reads the profile of terminal type `term` (nullptr: $TERM) from terminfo.
// When terminfo does not know it, the profile is that of an ANSI terminal
// (the defaults above, 8 colours) and false is returned with the reason.
bool loadTerminalProfile(const char* term, int fd, TerminalProfile* profile, std::string* error);

// True when the monochrome palette is to be used: `noColor` (the NO_COLOR
// variable is set and not empty) or fewer than 8 colours.
bool wantsMonochrome(const TerminalProfile& profile, bool noColor);

class TerminalBackend : public Backend {
 public:
  // Over any terminal: nothing is sent until start().
  TerminalBackend(TerminalIo& io, TerminalProfile profile, bool monochrome);
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // The standard input and output terminal: terminfo for $TERM, NO_COLOR
  // from the environment, SIGWINCH/SIGHUP/SIGTERM from `signals` (which
  // must be installed and outlive the backend; may be nullptr). Not yet
  // started. Nullptr with a reason when standard input is not a terminal
  // or the terminal cannot place its cursor.
  static std::unique_ptr<TerminalBackend> openStandard(platform::SignalMonitor* signals, std::string* error);

  // Turns the modes on (see above). False when raw mode cannot be set.
  bool start();
  // Turns every mode that start() turned on off again, in reverse order.
  void restore();
  bool started() const { return started_; }
  void setEndHandler(std::function<void()> handler) { endHandler_ = std::move(handler); }

  void present(const CellGrid& grid, const CursorState& cursor) override;
  bool keyWaiting() override;
  Key readKey() override;
  WaitResult waitForInput(int wakeFd, int timeoutMs) override;
  void bell() override;
  bool monochrome() const override { return monochrome_; }
  void suspend() override;
  void resume() override;
  void writeWhileSuspended(std::string_view text) override;

  // Escape keys. A lone Esc waits a human window for the key after it (Esc
  // then a digit is an F-key, Esc then a letter an Alt-key); when the window
  // ends without one, Esc is the key. Meanwhile keyWaiting() is false. The
  // rest of a sequence that the terminal sends (its bytes arrive together)
  // is waited for kSequenceDelayMs only.
  static constexpr int kSequenceDelayMs = 25;
  static constexpr int kDefaultEscapeDelayMs = 300;
  // The window in milliseconds that the environment's ESCDELAY asks for
  // (the ncurses convention): its value when it is a decimal number of
  // milliseconds, else kDefaultEscapeDelayMs.
  static int escapeDelayFrom(const char* value);
  void setEscapeDelay(int milliseconds) { escapeDelayMs_ = milliseconds; }
  // The monotonic clock in milliseconds that measures the window (tests
  // give their own).
  void setClock(std::function<long long()> milliseconds) { clock_ = std::move(milliseconds); }

  static constexpr char kTooSmallNotice[] = "Please make the terminal at least 80 x 25";

 private:
  TerminalBackend(std::unique_ptr<TerminalIo> io, TerminalProfile profile, bool monochrome);
  // Waits up to timeoutMs for one event and handles it. On a time-out with
  // `flush`, what the decoder holds is decided. True when the event was
  // wakeFd (>= 0) becoming readable.
  bool pump(int timeoutMs, bool flush, int wakeFd = -1);
  void flushDecoder();
  // Milliseconds left of a held lone Esc's window (0 when it is over).
  int escapeWindowLeft();
  void decodeInput(const std::string& bytes);
  void handleResize();
  // After the terminal grew from too small: reads and drops what the
  // terminal holds, all typed while the notice stood.
  void dropUnseenInput();
  void requestEnd();
  void showNotice();
  void send(const std::string& bytes);
  // What restore() sends: every mode start() turned on, off again in
  // reverse order.
  std::string resetSequence() const;
  bool largeEnough() const { return size_.rows >= kRows && size_.columns >= kColumns; }

  std::unique_ptr<TerminalIo> ownedIo_;
  TerminalIo& io_;
  TerminalProfile profile_;
  bool monochrome_;
  WriterStyle style_;
  WriterState writer_;
  KeyDecoder decoder_;
  std::deque<Key> queue_;
  CellGrid model_;
  CursorState cursor_;
  bool haveModel_ = false;
  TerminalSize size_;
  bool started_ = false;
  bool ending_ = false;
  std::function<void()> endHandler_;
  int escapeDelayMs_ = kDefaultEscapeDelayMs;
  std::function<long long()> clock_;
  long long escapeSince_ = -1;  // when the held lone Esc arrived, -1: none held
  bool droppingPaste_ = false;  // the paste under way began at the too-small notice
};

}  // namespace vorn::screen
