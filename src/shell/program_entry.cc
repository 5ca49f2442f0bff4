#include "shell/program_entry.h"

#include <cstdio>

#include "shell/batch_assemble.h"
#include "shell/program_arguments.h"

namespace vorn::shell {

int runWorkbenchOnTerminal(const std::string& fileName);

int runProgram(const std::vector<std::string>& args, const std::string& version) {
  const ProgramArguments parsed = parseProgramArguments(args);
  switch (parsed.action) {
    case ProgramArguments::Action::kHelp:
      std::fputs(helpText().c_str(), stdout);
      return 0;
    case ProgramArguments::Action::kVersion:
      std::fputs(versionText(version).c_str(), stdout);
      return 0;
    case ProgramArguments::Action::kUsageError:
      std::fprintf(stderr, "vorn: unknown option %s\n%s\n", parsed.badOption.c_str(),
                   usageLine().c_str());
      return 2;
    case ProgramArguments::Action::kAssemble:
      return runBatchAssemble(parsed.assembleArgs);
    case ProgramArguments::Action::kWorkbench:
      break;
  }
  return runWorkbenchOnTerminal(parsed.fileName);
}

// Placeholder until the terminal backend is in place.
int runWorkbenchOnTerminal(const std::string&) { return 0; }

}  // namespace vorn::shell
