#pragma once
// The printer: bytes go to the standard input of a command, `$VORN_PRINTER`
// when set (run by /bin/sh, so it may carry arguments), else `lpr`. The
// command's own output is discarded, so that it cannot disturb the screen.
// Printer errors are not reported to the user; the bool is for tests.

#include <string>
#include <string_view>

#include "platform/environment.h"

namespace vorn::platform {

// The printer command: $VORN_PRINTER when set and not empty, else "lpr".
std::string printerCommand(const EnvLookup& env);

// Runs `command` with `bytes` on its standard input and waits for it. True
// when the command started, took every byte and exited with status 0.
bool printBytes(std::string_view bytes, const std::string& command);

}  // namespace vorn::platform
