#pragma once
// The command line of `vorn`: what the program is asked to do.
//
//   vorn [FILE]                 the workbench, on FILE (default NONAME.ASM)
//   vorn --assemble FILE ...    batch assembly, no screen
//   vorn --help | --version     print and exit 0
//
// Options follow the usual conventions (getopt_long): a long option is
// named whole (an abbreviation is an unknown option), its argument follows
// it as "--object=hex" or as the next argument, "--" ends the options. The
// first argument decides the form. Further arguments of the workbench form
// are ignored, as the workbench looks at one file name only; --help and
// --version take nothing else.

#include <getopt.h>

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
  // kUsageError: what is wrong ("unknown option -q").
  std::string error;
};

// args excludes the program name.
ProgramArguments parseProgramArguments(const std::vector<std::string>& args);

// getopt_long over an argument list (the program name not included), one
// option at a time. Long options count only when named whole. getopt's
// own messages are off; error() says what was wrong.
class OptionScanner {
 public:
  // shortOptions and longOptions as for getopt_long; with stopAtOperand
  // the options end at the first operand, otherwise operands and options
  // may mix (the operands are collected, in order). longOptions ends with
  // an entry of zeros.
  OptionScanner(const std::vector<std::string>& args, const char* shortOptions, const option* longOptions,
                bool stopAtOperand);
  OptionScanner(const OptionScanner&) = delete;
  OptionScanner& operator=(const OptionScanner&) = delete;

  // The next option's code (its `val`), with its argument in *argument;
  // -1 when the options are over; '?' for an unknown option or an option
  // without its argument (error() names it).
  int next(std::string* argument);
  // After next() returned -1: the operands, and with stopAtOperand
  // everything from the first operand on.
  std::vector<std::string> rest() const;
  const std::string& error() const { return error_; }

 private:
  std::vector<std::string> storage_;
  std::vector<char*> argv_;
  std::string shortOptions_;
  const option* longOptions_;
  std::string error_;
  std::size_t abbreviated_ = 0;  // index in storage_ of a long option not named whole, 0: none
};

// "usage: vorn [FILE] | vorn --assemble FILE [OPTIONS] | vorn --help | vorn --version"
std::string usageLine();
// The text printed by --help (ends with a newline).
std::string helpText();
// The text printed by --version (ends with a newline).
std::string versionText(const std::string& version);

}  // namespace vorn::shell
