#pragma once
// Child programs: the command interpreter of the DOS-shell command.
//
// The caller hands the terminal back before (Backend::suspend) and takes it
// again afterwards (Backend::resume); this unit only starts the program and
// waits for it. While it waits, SIGINT and SIGQUIT from the keyboard are
// the child's business and are ignored here, as system(3) does.

#include <functional>
#include <string>

#include "platform/environment.h"

namespace vorn::platform {

// $COMSPEC when set and not empty, else $SHELL likewise, else "/bin/sh".
std::string commandInterpreter(const EnvLookup& env);

// Runs `program` (looked up on PATH when it has no '/') with an empty
// command line, in the foreground, and waits for it to end. Returns its
// exit status, 128 + signal number when a signal ended it, or -1 when it
// could not be started. `whileWaiting`, when given, is called at least
// every 200 ms while the program runs.
int runInteractive(const std::string& program, const std::function<void()>& whileWaiting = {});

}  // namespace vorn::platform
