#pragma once
// The terminal on file descriptors: termios raw mode, poll(2) on the input,
// the signal monitor's pipe and a caller's wake-up descriptor, the size
// from TIOCGWINSZ.

#include <termios.h>

#include <string>
#include <string_view>

#include "screen/terminal_io.h"

namespace vorn::platform {
class SignalMonitor;
}

namespace vorn::screen {

class PosixTerminal : public TerminalIo {
 public:
  // `signals` may be nullptr (no resize or end reports); it must outlive
  // this object.
  PosixTerminal(int inFd, int outFd, platform::SignalMonitor* signals)
      : in_(inFd), out_(outFd), signals_(signals) {}

  void write(std::string_view bytes) override;
  Event wait(int timeoutMs, bool wantInput) override { return waitOrWake(timeoutMs, wantInput, -1); }
  Event waitOrWake(int timeoutMs, bool wantInput, int wakeFd) override;
  std::string read() override;
  TerminalSize size() override;
  // Raw: no echo, no canonical lines, no signals from the keyboard, no
  // XON/XOFF, no CR/NL translation, 8-bit characters, reads of at least one
  // byte. Off puts back exactly the modes found when raw mode first went
  // on, also after the terminal was handed back and changed meanwhile.
  // While raw, a fatal signal puts them back too, after the reset sequence
  // (platform::armTerminalRescue).
  bool setRaw(bool on) override;
  void setResetSequence(std::string_view bytes) override { resetSequence_ = std::string(bytes); }

 private:
  int in_;
  int out_;
  platform::SignalMonitor* signals_;
  bool saved_ = false;
  bool haveOriginal_ = false;
  struct termios original_ {};
  std::string resetSequence_;
};

}  // namespace vorn::screen
