#include "screen/posix_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/signals.h"

namespace vorn::screen {

void PosixTerminal::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(out_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      struct pollfd p = {out_, POLLOUT, 0};
      ::poll(&p, 1, 100);
      continue;
    }
    return;  // the terminal is gone; the input side will notice
  }
}

TerminalIo::Event PosixTerminal::waitOrWake(int timeoutMs, bool wantInput, int wakeFd) {
  for (;;) {
    if (signals_ != nullptr && signals_->installed()) {
      platform::SignalEvents ev = signals_->take();
      if (ev.endRequested) return Event::kEnd;
      if (ev.resized) return Event::kResize;
    }
    struct pollfd fds[3];
    int n = 0;
    int inputAt = -1, sigAt = -1, wakeAt = -1;
    if (wantInput) {
      inputAt = n;
      fds[n++] = {in_, POLLIN, 0};
    }
    int sigFd = signals_ != nullptr ? signals_->readFd() : -1;
    if (sigFd >= 0) {
      sigAt = n;
      fds[n++] = {sigFd, POLLIN, 0};
    }
    if (wakeFd >= 0) {
      wakeAt = n;
      fds[n++] = {wakeFd, POLLIN, 0};
    }
    // Nobody reports SIGWINCH while input is not wanted: look at the size
    // now and then.
    const bool watchSize = sigFd < 0 && !wantInput;
    TerminalSize before;
    int step = timeoutMs;
    if (watchSize) {
      before = size();
      step = (timeoutMs < 0 || timeoutMs > 200) ? 200 : timeoutMs;
    }
    int rc = ::poll(fds, static_cast<nfds_t>(n), step);
    if (rc < 0) {
      if (errno == EINTR) continue;  // a signal: its byte is in the pipe
      return Event::kEnd;
    }
    if (rc == 0) {
      if (watchSize) {
        if (size() != before) return Event::kResize;
        if (timeoutMs >= 0) return Event::kTimeout;
        continue;
      }
      return Event::kTimeout;
    }
    if (sigAt >= 0 && (fds[sigAt].revents & POLLIN)) continue;  // take() it above
    if (inputAt >= 0 && fds[inputAt].revents != 0) return Event::kInput;
    if (wakeAt >= 0 && fds[wakeAt].revents != 0) return Event::kWake;
    return Event::kTimeout;
  }
}

std::string PosixTerminal::read() {
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(in_, buf, sizeof buf);
    if (n > 0) return std::string(buf, static_cast<std::size_t>(n));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      struct pollfd p = {in_, POLLIN, 0};
      ::poll(&p, 1, -1);
      continue;
    }
    return {};
  }
}

TerminalSize PosixTerminal::size() {
  struct winsize ws {};
  if (::ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    return TerminalSize{ws.ws_row, ws.ws_col};
  return TerminalSize{};
}

bool PosixTerminal::setRaw(bool on) {
  if (on) {
    if (saved_) return true;
    struct termios t;
    if (::tcgetattr(in_, &t) != 0) return false;
    // The modes to put back are those found the first time: whatever ran
    // on the terminal while it was handed back (the command shell, a
    // program that ended in raw mode) must not become the modes the
    // program leaves behind.
    if (!haveOriginal_) {
      original_ = t;
      haveOriginal_ = true;
    }
    t = original_;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(in_, TCSADRAIN, &t) != 0) return false;
    saved_ = true;
    platform::armTerminalRescue(in_, original_, out_, resetSequence_);
    return true;
  }
  if (!saved_) return true;
  saved_ = false;
  platform::disarmTerminalRescue();
  return ::tcsetattr(in_, TCSADRAIN, &original_) == 0;
}

}  // namespace vorn::screen
