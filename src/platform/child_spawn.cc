/*
 * Prepares the signal state a child is spawned with, and turns the end of a child into one number,
 * either by blocking or by polling in steps between which the caller's function runs.
 */
#include "platform/child_spawn.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace vorn::platform {

bool childSpawnAttributes(posix_spawnattr_t* attr) {
  if (posix_spawnattr_init(attr) != 0) return false;
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP, SIGTERM, SIGWINCH,
                  SIGXFSZ})
    sigaddset(&defaults, sig);
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(attr, &defaults);
  posix_spawnattr_setsigmask(attr, &empty);
  // Without these flags posix_spawn ignores both sets, and a signal ignored here would stay
  // ignored across exec.
  posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  return true;
}

int waitForChild(pid_t pid, const std::function<void()>& whileWaiting) {
  int status = 0;
  if (whileWaiting) {
    // A pidfd turns readable when the child ends, so a step ends at once
    // then; without one, the steps are shorter.
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const int stepMs = pidFd >= 0 ? 200 : 20;
    for (;;) {
      const pid_t got = ::waitpid(pid, &status, WNOHANG);
      if (got == pid) break;
      // EINTR is not an end: like the 0 that WNOHANG gives for a running child, it leads to
      // another step.
      if (got < 0 && errno != EINTR) {
        if (pidFd >= 0) ::close(pidFd);
        return -1;
      }
      whileWaiting();
      struct pollfd p = {pidFd, POLLIN, 0};  // a negative descriptor is passed over
      (void)::poll(&p, 1, stepMs);
    }
    if (pidFd >= 0) ::close(pidFd);
  } else {
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // SIGKILL (9) gives 137, the same number as a child that exits with status 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace vorn::platform
