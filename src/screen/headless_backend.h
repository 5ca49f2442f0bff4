#pragma once
// A backend for tests: keys come from a script, the screen is read back from
// the Screen's cell grid. Nothing reaches a terminal.
//
// Key scripts are text: every character stands for itself except `<`,
// which starts a key name ending at `>`: <Enter> <Esc> <Tab> <BS> <Del>
// <Ins> <Home> <End> <PgUp> <PgDn> <Up> <Down> <Left> <Right> <F1>..<F12>
// <Shift-F1> <Ctrl-F3> <Alt-F1> <Alt-X> (any letter) <^K> (Ctrl-letter)
// <Ctrl-Left> <Ctrl-Right> <Ctrl-Home> <Ctrl-End> <Ctrl-PgUp> <Ctrl-PgDn>
// <lt> (a literal '<') <xHH> (the character byte HH). Between <Paste> and
// </Paste> the keys are pasted text (key.h): <Paste>ld a<Enter></Paste>;
// </Paste> is the paste's end key.
//
// A test whose program also serves a second source (a serial line) puts
// gates between keys: holdUntil(ready) holds back the keys typed after it
// until ready() is true, as a person waits for the screen before typing on.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/backend.h"

namespace vorn::screen {

// Parses a key script; an unknown key name gives nullopt.
std::optional<std::vector<Key>> parseKeyScript(std::string_view script);

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend() = default;
  // Appends keys; aborts the process on a malformed script (a test bug).
  void type(std::string_view script);
  void push(Key key) { keys_.push_back(Entry{key, {}}); }
  // Holds back the keys typed after this call until `ready` returns true.
  // Meanwhile no key is waiting, waitForInput returns kWake when the wake
  // descriptor is readable and kTimeout after a few milliseconds otherwise
  // (so that the program's loop goes round and ready() is asked again),
  // and readKey waits. A gate still shut after 20 seconds aborts the
  // process: the program never got where the test expected.
  void holdUntil(std::function<bool()> ready) { keys_.push_back(Entry{{}, std::move(ready)}); }
  void setMonochrome(bool on) { monochrome_ = on; }

  void present(const CellGrid& grid, const CursorState& cursor) override;
  bool keyWaiting() override;
  // Returns the next scripted key. When the script has run out it returns
  // Esc and counts the overrun; a program that keeps reading past 10000
  // such keys is stuck, and the process aborts with a message.
  Key readKey() override;
  // kKey when a key is waiting or the script has run out (readKey then
  // gives the overrun's Esc); at a shut gate as holdUntil says; otherwise
  // (no gate, keys waiting) at once.
  WaitResult waitForInput(int wakeFd, int timeoutMs) override;
  void bell() override { ++bells_; }
  bool monochrome() const override { return monochrome_; }
  void suspend() override { ++suspends_; }
  void resume() override { ++resumes_; }
  void writeWhileSuspended(std::string_view text) override;

  int frames() const { return frames_; }
  int bells() const { return bells_; }
  int overrun() const { return overrun_; }
  bool exhausted() const { return keys_.empty(); }
  int suspends() const { return suspends_; }
  int resumes() const { return resumes_; }
  // What writeWhileSuspended wrote while suspended, all of it in order.
  const std::string& suspendedText() const { return suspendedText_; }
  // The last frame presented (what a terminal would show).
  const CellGrid& presented() const { return presented_; }

 private:
  struct Entry {
    Key key;
    std::function<bool()> gate;  // set for a gate, empty for a key
  };
  // Opens the gates at the front that are ready; true when a key is next.
  bool openGates();
  void checkGateAge();

  std::deque<Entry> keys_;
  std::optional<std::chrono::steady_clock::time_point> gateSince_;
  CellGrid presented_;
  bool monochrome_ = false;
  int frames_ = 0;
  int bells_ = 0;
  int overrun_ = 0;
  int suspends_ = 0;
  int resumes_ = 0;
  std::string suspendedText_;
};

}  // namespace vorn::screen
