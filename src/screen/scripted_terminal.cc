/*
 * Replays a queued script of events as terminal input and gathers what is written. A wait takes
 * resizes and pauses off the queue but leaves input at its front, so read() must follow kInput or
 * the next wait reports the same chunk again. An end request stays queued and repeats.
 */
#include "screen/scripted_terminal.h"

#include <poll.h>

namespace vorn::screen {

void ScriptedTerminal::write(std::string_view bytes) {
  ++writes_;
  bytesWritten_ += bytes.size();
  if (!countOnly_) output_.append(bytes);
}

TerminalIo::Event ScriptedTerminal::wait(int timeoutMs, bool wantInput) {
  if (!countOnly_) waits_.push_back(timeoutMs);
  while (!events_.empty()) {
    Item next = events_.front();
    switch (next.kind) {
      case Event::kInput: {
        if (wantInput) return Event::kInput;
        // Input waits while the program does not read it; a later resize
        // may still come first.
        for (auto it = events_.begin(); it != events_.end(); ++it) {
          // The resize found may lie behind pauses or an end request; those keep their places.
          if (it->kind == Event::kResize) {
            size_ = it->size;
            events_.erase(it);
            return Event::kResize;
          }
        }
        return timeoutMs < 0 ? Event::kEnd : Event::kTimeout;
      }
      case Event::kResize:
        size_ = next.size;
        events_.pop_front();
        return Event::kResize;
      case Event::kTimeout:
        events_.pop_front();
        if (timeoutMs < 0) continue;  // nobody waits for a pause
        return Event::kTimeout;
      case Event::kEnd:
        return Event::kEnd;
      case Event::kWake:  // never queued: wake-ups come from a descriptor
        events_.pop_front();
        continue;
    }
  }
  return timeoutMs < 0 ? Event::kEnd : Event::kTimeout;
}

TerminalIo::Event ScriptedTerminal::waitOrWake(int timeoutMs, bool wantInput, int wakeFd) {
  if (wakeFd >= 0) {
    struct pollfd p = {wakeFd, POLLIN, 0};
    // A hang-up or error counts too, not only POLLIN. A wake leaves the script and waits_
    // untouched.
    if (::poll(&p, 1, 0) > 0) return Event::kWake;
  }
  return wait(timeoutMs, wantInput);
}

std::string ScriptedTerminal::read() {
  // A chunk queued as "" also reads as empty, which TerminalBackend takes for the end of input.
  if (events_.empty() || events_.front().kind != Event::kInput) return {};
  std::string bytes = std::move(events_.front().bytes);
  events_.pop_front();
  return bytes;
}

}  // namespace vorn::screen
