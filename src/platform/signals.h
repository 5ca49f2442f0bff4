#pragma once
// The signals the workbench reacts to: SIGHUP and SIGTERM (end the program,
// saving a modified text first) and SIGWINCH (the terminal changed size).
// SIGINT, which the keyboard cannot send in raw mode but `kill -INT` can,
// is an end request like SIGTERM, and so is every other signal whose
// default action would end the program (SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
// SIGVTALRM, SIGIO, SIGPWR, SIGXCPU, the real-time signals), so
// that each of these ends too restores the terminal and keeps the text.
//
// A fatal signal (SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTRAP,
// SIGSYS) leaves no program to do that; while the terminal is raw its modes
// are put back from the handler (armTerminalRescue below), which then lets
// the signal take its default course.
//
// The handlers only set a flag and write one byte to a self-pipe; the main
// loop polls readFd() beside the terminal and asks take() what arrived.
// The flags and the pipe are the one piece of process-wide state a signal
// handler needs; SignalMonitor is their only user, and at most one may be
// installed at a time. SIGPIPE is ignored while it is installed, so that a
// printer command that exits early cannot end the program.

#include <termios.h>

#include <string>
#include <string_view>

namespace vorn::platform {

struct SignalEvents {
  bool resized = false;      // SIGWINCH
  bool endRequested = false; // SIGHUP, SIGTERM, SIGINT or another ending signal
  int endSignal = 0;         // which came first, 0 if none
};

// SIGXFSZ ignored, so that a write past a file size limit (ulimit -f)
// fails with EFBIG and is reported like any other write error, instead of
// ending the program on the spot. For the whole run, batch mode included.
void ignoreFileSizeLimitSignal();

// While armed, a fatal signal first writes `resetBytes` (at most 255) to
// `outputFd` and puts `modes` back on `modesFd` with tcsetattr - both
// async-signal-safe - and then ends the program as the signal would. The
// handlers of the fatal signals are installed when armed (on an alternate
// stack, so that a stack overflow is caught too) and the previous ones put
// back when disarmed. One terminal at a time.
void armTerminalRescue(int modesFd, const struct termios& modes, int outputFd,
                       std::string_view resetBytes);
void disarmTerminalRescue();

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
