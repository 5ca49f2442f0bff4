#include "shell/dos_shell_command.h"

#include <string>

#include "platform/process.h"
#include "screen/console.h"

namespace vorn::shell {
namespace {

constexpr std::string_view kBanner = " *** Type EXIT to return to VORN ***";

}  // namespace

bool dosShellCommand(screen::Screen& screen, const platform::EnvLookup& env, bool commWindowOpen,
                     const std::function<void()>& whileRunning) {
  if (commWindowOpen) screen::resetTextWindow(screen);
  screen::clearScreen(screen);
  screen::consoleWriteLine(screen);
  screen::consoleWriteLine(screen, kBanner);
  screen::consoleWriteLine(screen);

  // The model is not on the terminal while the interpreter runs; the
  // banner is written to the terminal's own screen instead.
  screen::Backend& backend = screen.backend();
  backend.suspend();
  backend.writeWhileSuspended("\n" + std::string(kBanner) + "\n\n");
  // The interpreter's status is not looked at, nor whether it started.
  (void)platform::runInteractive(platform::commandInterpreter(env), whileRunning);
  backend.resume();

  screen::clearScreen(screen);
  return commWindowOpen;
}

}  // namespace vorn::shell
