#pragma once
// What the terminal backend needs of a terminal: bytes out, bytes in,
// waiting with a time-out, its size, raw mode. PosixTerminal is the real
// one; tests and benchmarks give their own.

#include <string>
#include <string_view>

namespace vorn::screen {

struct TerminalSize {
  int rows = 25;
  int columns = 80;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

class TerminalIo {
 public:
  enum class Event { kInput, kTimeout, kResize, kEnd, kWake };
  virtual ~TerminalIo() = default;
  // Sends bytes; the backend calls it once per frame.
  virtual void write(std::string_view bytes) = 0;
  // Waits up to `timeoutMs` (-1: without limit) for input (only when
  // `wantInput`), a change of size or a request to end the program.
  virtual Event wait(int timeoutMs, bool wantInput) = 0;
  // The same wait, also ended (kWake) when the descriptor `wakeFd` becomes
  // readable; nothing is read from it.
  virtual Event waitOrWake(int timeoutMs, bool wantInput, int wakeFd) = 0;
  // The input available now; empty when the input has ended (the terminal
  // went away), which the backend treats as a request to end.
  virtual std::string read() = 0;
  virtual TerminalSize size() = 0;
  // Raw mode on (saving the modes found) or back to the saved modes.
  virtual bool setRaw(bool on) = 0;
  // The bytes that take back what the backend turns on after raw mode
  // (sent by its restore()). A terminal that can be left by a fatal signal
  // sends them, and puts its modes back, on its own then.
  virtual void setResetSequence(std::string_view) {}
};

}  // namespace vorn::screen
