#pragma once
// Starting child programs with posix_spawn: signal dispositions that the
// workbench changed (ignored SIGPIPE, SIGINT, SIGQUIT, SIGXFSZ) are put back to the
// default and the signal mask emptied in the child, so the child starts as
// if run from a shell.

#include <spawn.h>
#include <sys/types.h>

#include <functional>

namespace vorn::platform {

// Fills `attr` with the defaults above; the caller destroys it.
bool childSpawnAttributes(posix_spawnattr_t* attr);

// Waits for `pid`, retrying on EINTR. Returns the exit status, 128 + the
// signal number when a signal ended it, or -1 on a wait error. While the
// child runs, `whileWaiting` (when given) is called before the first wait
// and then at least every 200 ms.
int waitForChild(pid_t pid, const std::function<void()>& whileWaiting = {});

}  // namespace vorn::platform
