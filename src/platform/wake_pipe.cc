/*
 * Carries a wake-up through a pipe: signal() writes one byte, and drain() reads until nothing is
 * left.
 */
#include "platform/wake_pipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace vorn::platform {

WakePipe::WakePipe() {
  if (::pipe(fds_) != 0) {
    fds_[0] = fds_[1] = -1;
    return;
  }
  for (int fd : fds_) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
  }
}

WakePipe::~WakePipe() {
  for (int fd : fds_)
    if (fd >= 0) ::close(fd);
}

void WakePipe::signal() {
  if (fds_[1] < 0) return;
  const char byte = 1;
  ssize_t ignored = ::write(fds_[1], &byte, 1);
  (void)ignored;
}

void WakePipe::drain() {
  if (fds_[0] < 0) return;
  char buf[256];
  // On the non-blocking read end an empty pipe makes read() return -1, which ends the loop.
  while (::read(fds_[0], buf, sizeof buf) > 0) {
  }
}

}  // namespace vorn::platform
