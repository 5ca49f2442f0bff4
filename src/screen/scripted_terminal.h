#pragma once
// A terminal for tests and benchmarks: input comes from chunks of bytes
// given beforehand, output is kept (or only counted), the size is set by
// the test. Waiting never blocks: with no input left, a wait with a time
// limit times out and one without ends the program (the script is over).

#include <deque>
#include <string>
#include <vector>

#include "screen/terminal_io.h"

namespace vorn::screen {

class ScriptedTerminal : public TerminalIo {
 public:
  // One chunk arrives per read, as a terminal delivers one key's bytes.
  void input(std::string bytes) { events_.push_back({Event::kInput, std::move(bytes), {}}); }
  // The terminal takes a new size (as on SIGWINCH) once the input queued so
  // far has been read.
  void resizeTo(TerminalSize size) { events_.push_back({Event::kResize, {}, size}); }
  // A pause long enough for a waiting Esc to stand alone.
  void pause() { events_.push_back({Event::kTimeout, {}, {}}); }
  void endRequest() { events_.push_back({Event::kEnd, {}, {}}); }
  void setSize(TerminalSize size) { size_ = size; }
  // Keep only the byte count, not the bytes (benchmarks).
  void countOnly(bool on) { countOnly_ = on; }

  void write(std::string_view bytes) override;
  Event wait(int timeoutMs, bool wantInput) override;
  // A readable wake-up descriptor ends the wait at once; otherwise as wait().
  Event waitOrWake(int timeoutMs, bool wantInput, int wakeFd) override;
  std::string read() override;
  TerminalSize size() override { return size_; }
  bool setRaw(bool on) override {
    raw_ = on;
    ++rawChanges_;
    return true;
  }

  const std::string& output() const { return output_; }
  void clearOutput() { output_.clear(); }
  std::size_t bytesWritten() const { return bytesWritten_; }
  int writes() const { return writes_; }
  bool raw() const { return raw_; }
  // The time limit of every wait so far, in order (-1: none).
  const std::vector<int>& waits() const { return waits_; }
  int rawChanges() const { return rawChanges_; }

 private:
  struct Item {
    Event kind;
    std::string bytes;
    TerminalSize size;
  };
  std::deque<Item> events_;
  TerminalSize size_;
  std::string output_;
  std::size_t bytesWritten_ = 0;
  int writes_ = 0;
  bool countOnly_ = false;
  bool raw_ = false;
  int rawChanges_ = 0;
  std::vector<int> waits_;
};

}  // namespace vorn::screen
