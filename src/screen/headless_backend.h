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
// </Paste> the keys are pasted text (key.h): <Paste>ld a<Enter></Paste>.

#include <cstdint>
#include <deque>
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
  void push(Key key) { keys_.push_back(key); }
  void setMonochrome(bool on) { monochrome_ = on; }

  void present(const CellGrid& grid, const CursorState& cursor) override;
  bool keyWaiting() override { return !keys_.empty(); }
  // Returns the next scripted key. When the script has run out it returns
  // Esc and counts the overrun; a program that keeps reading past 10000
  // such keys is stuck, and the process aborts with a message.
  Key readKey() override;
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
  std::deque<Key> keys_;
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
