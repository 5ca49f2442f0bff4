/*
 * Checks parseProgramArguments and the usage texts without starting the program. A table covers
 * which action and file name each command line leads to, and separate tests cover the exact error
 * wording, the arguments passed on to batch mode and the forms named in the usage line. The parser
 * is reached through its public function, so the option scanner is tested through it, several
 * scans in one process included.
 */
#include "shell/program_arguments.h"

#include <gtest/gtest.h>

namespace vorn::shell {
namespace {

using Action = ProgramArguments::Action;

// One command line, without the program name, and what it must parse to.
struct ArgsCase {
  std::vector<std::string> args;
  Action action;
  // Stays empty for every action but kWorkbench, and also for kWorkbench without a name.
  std::string fileName;
};
// Found by GoogleTest through the argument's namespace; a failing case is then shown as the
// command line it stands for.
void PrintTo(const ArgsCase& c, std::ostream* os) {
  *os << "vorn";
  for (const auto& a : c.args) *os << " " << a;
}

class ProgramArgumentsTable : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(ProgramArgumentsTable, Parses) {
  const ArgsCase& c = GetParam();
  ProgramArguments a = parseProgramArguments(c.args);
  EXPECT_EQ(a.action, c.action);
  // Compared for usage errors too: a rejected command line must not leave a file name behind.
  EXPECT_EQ(a.fileName, c.fileName);
}

// Neighbouring cases mark the borders: "--bogus" is an error by itself but ignored after "a.asm",
// and "-odd.asm" is a file name only because "--" precedes it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramArgumentsTable,
    ::testing::Values(ArgsCase{{}, Action::kWorkbench, ""},
                      ArgsCase{{"prog"}, Action::kWorkbench, "prog"},
                      ArgsCase{{"a.asm", "b.asm"}, Action::kWorkbench, "a.asm"},
                      ArgsCase{{"a.asm", "--bogus"}, Action::kWorkbench, "a.asm"},
                      ArgsCase{{"--", "-odd.asm"}, Action::kWorkbench, "-odd.asm"},
                      ArgsCase{{"-"}, Action::kWorkbench, "-"},
                      ArgsCase{{"--help"}, Action::kHelp, ""},
                      ArgsCase{{"-h"}, Action::kHelp, ""},
                      ArgsCase{{"--version"}, Action::kVersion, ""},
                      ArgsCase{{"--bogus"}, Action::kUsageError, ""},
                      ArgsCase{{"-x", "a.asm"}, Action::kUsageError, ""},
                      ArgsCase{{""}, Action::kUsageError, ""},
                      ArgsCase{{"--", ""}, Action::kUsageError, ""},
                      // --help and --version take nothing else; options are
                      // named whole.
                      ArgsCase{{"--help", "a.asm"}, Action::kUsageError, ""},
                      ArgsCase{{"-h", "--version"}, Action::kUsageError, ""},
                      ArgsCase{{"--vers"}, Action::kUsageError, ""},
                      ArgsCase{{"--help=x"}, Action::kUsageError, ""},
                      ArgsCase{{"--assem", "a.asm"}, Action::kUsageError, ""},
                      ArgsCase{{"--assemble"}, Action::kAssemble, ""}));

TEST(ProgramArguments, UsageErrorsSayWhat) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-q", "demo.asm"}, "unknown option -q"},
      {{"--help", "a.asm"}, "--help takes no other arguments"},
      {{"--version", "--help"}, "--version takes no other arguments"},
      {{"--vers"}, "unknown option --vers"},
      {{""}, "empty file name"},
      {{"--assemble=demo.asm"}, "--assemble takes no value; the file follows it: vorn --assemble demo.asm"},
      {{"--assemble=", "demo.asm"}, "--assemble takes no value"},
  };
  // The expected message is streamed as well, to tell which entry of the loop failed.
  for (const auto& c : cases) EXPECT_EQ(parseProgramArguments(c.args).error, c.error) << c.error;
}

TEST(ProgramArguments, AssembleTakesTheRest) {
  ProgramArguments a = parseProgramArguments({"--assemble", "demo.asm", "--listing"});
  EXPECT_EQ(a.action, Action::kAssemble);
  EXPECT_EQ(a.assembleArgs, (std::vector<std::string>{"demo.asm", "--listing"}));
  // An option may come before the file: the list is handed on in its order, with "--object" and
  // "hex" still two arguments.
  a = parseProgramArguments({"--assemble", "--object", "hex", "demo.asm"});
  EXPECT_EQ(a.assembleArgs, (std::vector<std::string>{"--object", "hex", "demo.asm"}));
}

TEST(ProgramArguments, UsageNamesEveryForm) {
  const std::string u = usageLine();
  for (const char* form : {"vorn [FILE]", "--assemble", "--help", "--version"})
    EXPECT_NE(u.find(form), std::string::npos) << form;
  // rfind from position 0 can match at the very start alone, so this demands that the help opens
  // with the usage line.
  EXPECT_EQ(helpText().rfind(u, 0), 0u);
}

}  // namespace
}  // namespace vorn::shell
