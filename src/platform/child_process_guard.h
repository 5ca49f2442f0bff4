#pragma once
// Test support: running a piece of a test in a child process, with a file
// size limit or with a guard against hanging. A child that is still busy
// after the guard's generous time is ended by SIGALRM, so a test of
// something that must not block fails instead of hanging the run.
//
// Header only; used by the tests alone.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace vorn::platform::testing {

struct ChildLimits {
  // Seconds after which the child is ended (a hang guard, not a time
  // measurement); 0 for none.
  unsigned hangGuardSeconds = 30;
  // RLIMIT_FSIZE for the child (with SIGXFSZ ignored, so that writes past
  // it fail with EFBIG); 0 for none.
  rlim_t fileSizeLimit = 0;
};

// Runs `body` in a child and returns its result (0..255), or -1 when the
// child did not end by itself (the hang guard ended it, or another signal
// did).
inline int runInChild(const std::function<int()>& body, ChildLimits limits = {}) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (limits.hangGuardSeconds > 0) {
      ::signal(SIGALRM, SIG_DFL);
      ::alarm(limits.hangGuardSeconds);
    }
    if (limits.fileSizeLimit > 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit rl{limits.fileSizeLimit, limits.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(250);
    }
    ::_exit(body() & 0xFF);
  }
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vorn::platform::testing
