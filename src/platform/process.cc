/*
 * Picks a command interpreter from the environment and runs a program in the foreground. A run
 * ignores the keyboard signals, starts the child, waits, and then restores the caller's handling,
 * whether or not the start succeeded. Signal dispositions belong to the whole process, so other
 * threads see the change during the run.
 */
#include "platform/process.h"

#include <signal.h>
#include <spawn.h>

#include <cstring>
#include <initializer_list>

#include "platform/child_spawn.h"

extern char** environ;

namespace vorn::platform {

std::string commandInterpreter(const EnvLookup& env) {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* v = env ? env(name) : nullptr;
    if (v != nullptr && *v != '\0') return v;
  }
  return "/bin/sh";
}

int runInteractive(const std::string& program, const std::function<void()>& whileWaiting) {
  // Returns before the signal handling is touched, so this path has nothing to restore.
  if (program.empty()) return -1;
  struct sigaction ignore, oldInt, oldQuit;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);

  posix_spawnattr_t attr;
  bool haveAttr = childSpawnAttributes(&attr);
  const char* argv[] = {program.c_str(), nullptr};
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, haveAttr ? &attr : nullptr,
                        const_cast<char* const*>(argv), environ);
  if (haveAttr) posix_spawnattr_destroy(&attr);
  int result = (rc == 0) ? waitForChild(pid, whileWaiting) : -1;
  // posix_spawnp reports a program that cannot be executed either as rc or
  // as a child exiting 127, depending on the C library.
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  return result;
}

}  // namespace vorn::platform
