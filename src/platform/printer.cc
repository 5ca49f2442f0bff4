/*
 * Feeds bytes to a shell command through a pipe and reduces the outcome to one bool. The command
 * string comes from the environment lookup or a fallback. The sender starts the child, writes the
 * bytes, closes its end so that the child sees end of input, and only then waits. Waiting before
 * that close could hang for ever with a command that reads to the end.
 */
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/child_spawn.h"

extern char** environ;

namespace vorn::platform {
namespace {

// Writes everything with SIGPIPE blocked for this thread, then takes back a
// SIGPIPE that the write raised, so an early exit of the command shows up
// as EPIPE only.
bool writeAllNoSigpipe(int fd, std::string_view bytes) {
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  sigset_t pendingBefore;
  sigpending(&pendingBefore);
  // A SIGPIPE pending from before is not ours to take back: pending instances of it merge into
  // one, so the cleanup below runs only when there was none.
  bool wasPending = sigismember(&pendingBefore, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  bool ok = true;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (!ok && !wasPending) {
    struct timespec zero = {0, 0};
    while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

}  // namespace

std::string printerCommand(const EnvLookup& env) {
  const char* v = env ? env("VORN_PRINTER") : nullptr;
  if (v != nullptr && *v != '\0') return v;
  return "lpr";
}

bool printBytes(std::string_view bytes, const std::string& command) {
  int fds[2];
  // Close-on-exec keeps the write end out of the child, which would otherwise hold its own input
  // open and never see its end; the dup2 copy on descriptor 0 does not carry the flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attr;
  bool haveAttr = childSpawnAttributes(&attr);
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, "/bin/sh", &actions, haveAttr ? &attr : nullptr,
                       const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (haveAttr) posix_spawnattr_destroy(&attr);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    return false;
  }
  bool wrote = writeAllNoSigpipe(fds[1], bytes);
  ::close(fds[1]);
  int status = waitForChild(pid);
  return wrote && status == 0;
}

}  // namespace vorn::platform
