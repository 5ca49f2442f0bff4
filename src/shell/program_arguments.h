#pragma once
// The command line of `vorn`: what the program is asked to do.
//
//   vorn [FILE]                 the workbench, on FILE (default NONAME.ASM)
//   vorn --assemble FILE ...    batch assembly, no screen
//   vorn --help | --version     print and exit 0
//
// Only the first argument decides; further arguments of the workbench form
// are ignored, as the workbench looks at one file name only.

#include <string>
#include <vector>

namespace vorn::shell {

struct ProgramArguments {
  enum class Action { kWorkbench, kAssemble, kHelp, kVersion, kUsageError };
  Action action = Action::kWorkbench;
  // kWorkbench: the start-up file name as typed, when one was given.
  bool hasFileName = false;
  std::string fileName;
  // kAssemble: the arguments after --assemble.
  std::vector<std::string> assembleArgs;
  // kUsageError: the offending argument.
  std::string badOption;
};

// args excludes the program name.
ProgramArguments parseProgramArguments(const std::vector<std::string>& args);

// "usage: vorn [FILE] | vorn --assemble FILE [OPTIONS] | vorn --help | vorn --version"
std::string usageLine();
// The text printed by --help (ends with a newline).
std::string helpText();
// The text printed by --version (ends with a newline).
std::string versionText(const std::string& version);

}  // namespace vorn::shell
