#pragma once
// The signals the workbench reacts to: SIGHUP and SIGTERM (end the program,
// saving a modified text first) and SIGWINCH (the terminal changed size).
// SIGINT, which the keyboard cannot send in raw mode but `kill -INT` can,
// is an end request like SIGTERM, so that this end too restores the
// terminal and keeps the text.
//
// The handlers only set a flag and write one byte to a self-pipe; the main
// loop polls readFd() beside the terminal and asks take() what arrived.
// The flags and the pipe are the one piece of process-wide state a signal
// handler needs; SignalMonitor is their only user, and at most one may be
// installed at a time. SIGPIPE is ignored while it is installed, so that a
// printer command that exits early cannot end the program.

#include <string>

namespace vorn::platform {

struct SignalEvents {
  bool resized = false;      // SIGWINCH
  bool endRequested = false; // SIGHUP, SIGTERM or SIGINT
  int endSignal = 0;         // which came first, 0 if none
};

class SignalMonitor {
 public:
  SignalMonitor() = default;
  ~SignalMonitor() { uninstall(); }
  SignalMonitor(const SignalMonitor&) = delete;
  SignalMonitor& operator=(const SignalMonitor&) = delete;

  // Installs the handlers. False (with a reason) when another monitor is
  // installed or the pipe cannot be made.
  bool install(std::string* error);
  // Puts the previous handlers back and closes the pipe; idempotent.
  void uninstall();
  bool installed() const { return installed_; }

  // Readable when a signal arrived since the last take(); -1 when not
  // installed.
  int readFd() const;
  // What arrived since the last call; drains the pipe. An end request stays
  // reported by every later call as well, so that no caller can miss it.
  SignalEvents take();
  // Without draining: has an end been requested?
  bool endRequested() const;

 private:
  bool installed_ = false;
  bool endSeen_ = false;
  int endSignal_ = 0;
};

}  // namespace vorn::platform
