#include "shell/program_entry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/signals.h"
#include "platform/text_helpers.h"
#include "screen/screen.h"
#include "screen/terminal_backend.h"
#include "shell/batch_assemble.h"
#include "shell/program_arguments.h"
#include "shell/workbench.h"

namespace vorn::shell {
namespace {

// Tells on the standard error where the copy of a modified text went. The
// name may have come from a source (an include file loaded at its error):
// its control characters go out escaped, never to the terminal as such.
void reportEmergencyCopy(bool saved, const std::string& savedAs, const std::string& error,
                         bool elsewhere) {
  if (!saved) {
    std::fprintf(stderr, "vorn: the modified text could not be saved: %s\n",
                 platform::terminalSafe(error).c_str());
  } else if (elsewhere) {
    std::fprintf(stderr,
                 "vorn: the file's directory could not take the modified text; it was saved as %s\n",
                 platform::terminalSafe(savedAs).c_str());
  } else if (!savedAs.empty()) {
    std::fprintf(stderr, "vorn: the modified text was saved as %s\n",
                 platform::terminalSafe(savedAs).c_str());
  }
}

// The workbench on the standard terminal. The terminal is restored and the
// serial port closed on every way out: the normal end, an end with exit
// code 1, and the end the backend asks for after SIGHUP, SIGTERM or the
// loss of the terminal.
int runWorkbenchOnTerminal(const std::optional<std::string>& fileName) {
  platform::SignalMonitor signals;
  std::string error;
  if (!signals.install(&error)) {
    std::fprintf(stderr, "vorn: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<screen::TerminalBackend> backend =
      screen::TerminalBackend::openStandard(&signals, &error);
  if (!backend) {
    std::fprintf(stderr, "vorn: %s\n", error.c_str());
    return 1;
  }
  if (!backend->start()) {
    backend->restore();
    std::fprintf(stderr, "vorn: cannot put the terminal into raw mode\n");
    return 1;
  }
  screen::Screen screen(*backend);
  platform::SystemClock clock;
  Workbench workbench(screen, clock, fileName);

  // Called from the backend's key wait, never from a signal handler.
  backend->setEndHandler([&] {
    std::string savedAs, saveError;
    bool elsewhere = false;
    const bool saved = workbench.keepTextForEnd(&savedAs, &saveError, &elsewhere);
    workbench.closeSerialPort();
    backend->restore();
    signals.uninstall();
    reportEmergencyCopy(saved, savedAs, saveError, elsewhere);
    std::fflush(stderr);
    std::_Exit(1);
  });

  // An end requested while the command shell of F9 holds the terminal:
  // the text is kept at once, since whoever asked may not wait for the
  // shell to end (a shutdown follows with SIGKILL). The program ends when
  // the shell has, through the handler above, which finds the copy made.
  bool keptForEnd = false;  // tried once; the handler tries again at the end
  workbench.setWhileShellRuns([&] {
    if (keptForEnd || !signals.endRequested()) return;
    keptForEnd = true;
    (void)workbench.keepTextForEnd(nullptr, nullptr);
  });

  int code = 1;
  try {
    code = workbench.run();
  } catch (const std::exception& e) {
    // Nothing below throws by design; should the library (memory) do so,
    // the end is still an orderly one: the text is kept, the terminal
    // restored.
    std::string savedAs, saveError;
    bool elsewhere = false;
    const bool saved = workbench.keepTextForEnd(&savedAs, &saveError, &elsewhere);
    workbench.closeSerialPort();
    backend->restore();
    signals.uninstall();
    std::fprintf(stderr, "vorn: %s\n", e.what());
    reportEmergencyCopy(saved, savedAs, saveError, elsewhere);
    return 1;
  }
  backend->restore();
  signals.uninstall();
  if (code != 0 && !workbench.fatalMessage().empty())
    std::fprintf(stderr, "vorn: %s\n", platform::terminalSafe(workbench.fatalMessage()).c_str());
  return code;
}

// Prints text on the standard output; a text that did not get there (a
// full disk, a closed pipe) is a failure, not exit code 0.
int printed(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "vorn: cannot write the standard output: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace

int runProgram(const std::vector<std::string>& args, const std::string& version) {
  // A write past a file size limit is a write error to report, in batch
  // mode as in the workbench, not the end of the program.
  platform::ignoreFileSizeLimitSignal();
  const ProgramArguments parsed = parseProgramArguments(args);
  switch (parsed.action) {
    case ProgramArguments::Action::kHelp:
      return printed(helpText());
    case ProgramArguments::Action::kVersion:
      return printed(versionText(version));
    case ProgramArguments::Action::kUsageError:
      std::fprintf(stderr, "vorn: %s\n%s\n", platform::terminalSafe(parsed.error).c_str(),
                   usageLine().c_str());
      return 2;
    case ProgramArguments::Action::kAssemble:
      return runBatchAssemble(parsed.assembleArgs);
    case ProgramArguments::Action::kWorkbench:
      break;
  }
  std::optional<std::string> fileName;
  if (parsed.hasFileName) fileName = parsed.fileName;
  return runWorkbenchOnTerminal(fileName);
}

}  // namespace vorn::shell
