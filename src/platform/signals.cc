#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorn::platform {
namespace {

// State shared with the handlers. Only async-signal-safe operations touch
// it from a handler: stores to sig_atomic_t and write(2).
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gEndSignal = 0;
int gPipe[2] = {-1, -1};
bool gInstalled = false;

struct sigaction gOldHup, gOldTerm, gOldInt, gOldWinch, gOldPipe;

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
  ::sigaction(SIGHUP, &sa, &gOldHup);
  ::sigaction(SIGTERM, &sa, &gOldTerm);
  ::sigaction(SIGINT, &sa, &gOldInt);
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
  ::sigaction(SIGHUP, &gOldHup, nullptr);
  ::sigaction(SIGTERM, &gOldTerm, nullptr);
  ::sigaction(SIGINT, &gOldInt, nullptr);
  ::sigaction(SIGWINCH, &gOldWinch, nullptr);
  ::sigaction(SIGPIPE, &gOldPipe, nullptr);
  for (int& fd : gPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  gInstalled = false;
  installed_ = false;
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
