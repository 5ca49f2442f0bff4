#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace vorn::platform {
namespace {

// State shared with the handlers. Only async-signal-safe operations touch
// it from a handler: stores to sig_atomic_t and write(2).
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gEndSignal = 0;
int gPipe[2] = {-1, -1};
bool gInstalled = false;

struct sigaction gOldWinch, gOldPipe;

// The signals whose default action ends the program and that can come
// from outside at any moment: each is an end request.
std::vector<int> endSignals() {
  // Not SIGPROF: a profiling build ticks with it.
  std::vector<int> signals = {SIGHUP,  SIGTERM,   SIGINT, SIGQUIT, SIGUSR1,
                              SIGUSR2, SIGALRM, SIGVTALRM, SIGIO, SIGPWR, SIGXCPU};
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
  return signals;
}
std::vector<struct sigaction> gOldEnd;

// The fatal signals: the program cannot go on, only the terminal is put
// back.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
constexpr std::size_t kFatalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];
struct sigaction gOldFatal[kFatalCount];

// What the fatal handler puts back; filled before gRescueArmed is set.
struct TerminalRescue {
  int modesFd = -1;
  int outputFd = -1;
  struct termios modes {};
  char bytes[256] = {};
  std::size_t length = 0;
};
TerminalRescue gRescue;
volatile sig_atomic_t gRescueArmed = 0;
bool gRescueHandlers = false;
// The alternate stack the fatal handlers run on (a stack overflow leaves
// none of the normal stack to run on).
alignas(16) char gAlternateStack[64 * 1024];

void onFatalSignal(int sig) {
  const int saved = errno;
  if (gRescueArmed) {
    gRescueArmed = 0;
    ssize_t ignored = ::write(gRescue.outputFd, gRescue.bytes, gRescue.length);
    (void)ignored;
    ::tcsetattr(gRescue.modesFd, TCSANOW, &gRescue.modes);
  }
  errno = saved;
  // SA_RESETHAND has put the default action back, SA_NODEFER lets the
  // signal through at once: the program ends as the signal says.
  ::raise(sig);
}

void onSignal(int sig) {
  int saved = errno;
  if (sig == SIGWINCH) {
    gResized = 1;
  } else if (gEndSignal == 0) {
    gEndSignal = sig;
  }
  if (gPipe[1] >= 0) {
    char byte = static_cast<char>(sig);
    ssize_t ignored = ::write(gPipe[1], &byte, 1);  // full pipe: a wake-up is pending anyway
    (void)ignored;
  }
  errno = saved;
}

bool setNonBlockingCloexec(int fd) {
  int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl | O_NONBLOCK) < 0) return false;
  int fd_flags = ::fcntl(fd, F_GETFD);
  return fd_flags >= 0 && ::fcntl(fd, F_SETFD, fd_flags | FD_CLOEXEC) >= 0;
}

}  // namespace

bool SignalMonitor::install(std::string* error) {
  if (installed_) return true;
  if (gInstalled) {
    if (error) *error = "signal monitor already installed";
    return false;
  }
  if (::pipe(gPipe) != 0 || !setNonBlockingCloexec(gPipe[0]) || !setNonBlockingCloexec(gPipe[1])) {
    if (error) *error = std::string("cannot create signal pipe: ") + std::strerror(errno);
    for (int& fd : gPipe) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
    return false;
  }
  gResized = 0;
  gEndSignal = 0;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  const std::vector<int> ending = endSignals();
  gOldEnd.assign(ending.size(), {});
  for (std::size_t i = 0; i < ending.size(); ++i) ::sigaction(ending[i], &sa, &gOldEnd[i]);
  ::sigaction(SIGWINCH, &sa, &gOldWinch);
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &gOldPipe);
  gInstalled = true;
  installed_ = true;
  endSeen_ = false;
  endSignal_ = 0;
  return true;
}

void SignalMonitor::uninstall() {
  if (!installed_) return;
  const std::vector<int> ending = endSignals();
  for (std::size_t i = 0; i < ending.size() && i < gOldEnd.size(); ++i)
    ::sigaction(ending[i], &gOldEnd[i], nullptr);
  ::sigaction(SIGWINCH, &gOldWinch, nullptr);
  ::sigaction(SIGPIPE, &gOldPipe, nullptr);
  for (int& fd : gPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  gInstalled = false;
  installed_ = false;
}

void ignoreFileSizeLimitSignal() { ::signal(SIGXFSZ, SIG_IGN); }

void armTerminalRescue(int modesFd, const struct termios& modes, int outputFd,
                       std::string_view resetBytes) {
  gRescueArmed = 0;
  gRescue.modesFd = modesFd;
  gRescue.outputFd = outputFd;
  gRescue.modes = modes;
  gRescue.length = std::min(resetBytes.size(), sizeof gRescue.bytes);
  std::memcpy(gRescue.bytes, resetBytes.data(), gRescue.length);
  if (!gRescueHandlers) {
    stack_t current {};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
      stack_t mine {};
      mine.ss_sp = gAlternateStack;
      mine.ss_size = sizeof gAlternateStack;
      ::sigaltstack(&mine, nullptr);
    }
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    for (std::size_t i = 0; i < kFatalCount; ++i) ::sigaction(kFatalSignals[i], &sa, &gOldFatal[i]);
    gRescueHandlers = true;
  }
  gRescueArmed = 1;
}

void disarmTerminalRescue() {
  gRescueArmed = 0;
  if (!gRescueHandlers) return;
  for (std::size_t i = 0; i < kFatalCount; ++i) ::sigaction(kFatalSignals[i], &gOldFatal[i], nullptr);
  gRescueHandlers = false;
}

int SignalMonitor::readFd() const { return installed_ ? gPipe[0] : -1; }

SignalEvents SignalMonitor::take() {
  SignalEvents ev;
  if (!installed_) return ev;
  char buf[64];
  while (::read(gPipe[0], buf, sizeof buf) > 0) {
  }
  if (gResized) {
    gResized = 0;
    ev.resized = true;
  }
  if (gEndSignal != 0 && !endSeen_) {
    endSeen_ = true;
    endSignal_ = gEndSignal;
  }
  ev.endRequested = endSeen_;
  ev.endSignal = endSignal_;
  return ev;
}

bool SignalMonitor::endRequested() const { return endSeen_ || (installed_ && gEndSignal != 0); }

}  // namespace vorn::platform
