// Inputs the fuzz target (assemble_fuzz.cc) found to misbehave, kept as
// regression cases: each run must come to an end with the stated outcome.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/tool_runner.h"

namespace vorn::asm_ {
namespace {

struct Finding {
  const char* what;
  std::vector<std::string> lines;
  const char* message;  // "" for success
  std::uint16_t errorLine;
  const char* errorSource;           // "" for the editor text
  std::vector<std::string> include;  // F.ASM, when not empty
};

const Finding kFindings[] = {
    // Every call replaces the running expansion, so a body that calls its
    // own macro restarts itself for ever; the run stops when the 16-bit
    // expansion count is used up.
    {"self call", {" MACRO M", " NOP", " M", "$MACROEND", " M"},
     "Inside macro ... Too many macro expansions.", 5, "", {}},
    {"mutual calls", {" MACRO A", " B", "$MACROEND", " MACRO B", " A", "$MACROEND", " A"},
     "Inside macro ... Too many macro expansions.", 7, "", {}},
    {"self call with a local label",
     {" MACRO M", "L NOP", " BRA L", " M", "$MACROEND", " ORG $C000", " M"},
     "Inside macro ... Too many macro expansions.", 7, "", {}},
    {"calls that end", {" MACRO M", " NOP", "$MACROEND", " M", " M", " M"}, "", 0, "", {}},
    // An include file that includes itself before its last line nests
    // until nine files are open.
    {"self include", {" NOP", " INCLUDE 'F.ASM'", " NOP"}, "Include directives nested too deep.", 1,
     "F.ASM", {" INCLUDE 'F.ASM'", " NOP"}},
};

class FuzzFinding : public ::testing::TestWithParam<Finding> {};

TEST_P(FuzzFinding, RunEndsWithTheExpectedOutcome) {
  const Finding& f = GetParam();
  tools::ScratchDirectory dir;
  std::string include;
  for (const std::string& line : f.include) include += line + "\r\n";
  if (!f.include.empty()) tools::writeWholeFile(dir.file("F.ASM"), include);
  std::string text;
  for (const std::string& line : f.lines) text += line + "\r\n";
  text += '\x1A';
  const FixedClock clock(DateTime{2026, 1, 2, 3, 4});
  AssemblyHooks hooks;
  hooks.clock = &clock;
  AssemblyOutcome outcome;
  // Every option on, as the fuzz target runs; include files are found from
  // the current directory.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  assemble(dir.file("MAIN.ASM"), text, true, true, 'h', true, true, true, outcome, hooks);
  std::filesystem::current_path(previous);
  EXPECT_EQ(outcome.failed, f.message[0] == '\0' ? 0 : 1) << f.what;
  EXPECT_EQ(outcome.message, f.message) << f.what;
  if (outcome.failed != 0) {
    EXPECT_EQ(outcome.errorLine, f.errorLine) << f.what;
    const bool editorText = outcome.errorSource[0] == '\0' && outcome.errorSource[1] == '!';
    EXPECT_EQ(editorText ? std::string() : std::string(outcome.errorSource.data()), f.errorSource)
        << f.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzFinding, ::testing::ValuesIn(kFindings));

}  // namespace
}  // namespace vorn::asm_
