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
  const char* errorSource;  // "" for the editor text
  // Include files: name, then lines.
  std::vector<std::pair<std::string, std::vector<std::string>>> includes;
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
     "F.ASM", {{"F.ASM", {" INCLUDE 'F.ASM'", " NOP"}}}},
    // The last line of an include file is carried out while its file is
    // still open: a file whose last line includes itself, or a cycle of
    // such files, nests like any other, and the error is that line's.
    {"self include on the last line", {" NOP", " INCLUDE 'F.ASM'", " NOP"},
     "Include directives nested too deep.", 1, "F.ASM", {{"F.ASM", {" INCLUDE 'F.ASM'"}}}},
    {"include cycle through last lines", {" INCLUDE 'A.ASM'", " NOP"},
     "Include directives nested too deep.", 1, "A.ASM",
     {{"A.ASM", {" INCLUDE 'B.ASM'"}}, {"B.ASM", {" NOP", " NOP", " INCLUDE 'A.ASM'"}}}},
    // The same as the last line of the editor text: the file is read.
    {"self include on the text's last line", {" NOP", " INCLUDE 'F.ASM'"},
     "Include directives nested too deep.", 1, "F.ASM", {{"F.ASM", {" INCLUDE 'F.ASM'"}}}},
    // A chain of last-line includes that ends is assembled as before.
    {"last-line includes that end", {" INCLUDE 'A.ASM'", " NOP"}, "", 0, "",
     {{"A.ASM", {" DB 1", " INCLUDE 'B.ASM'"}}, {"B.ASM", {" DB 2"}}}},
};

class FuzzFinding : public ::testing::TestWithParam<Finding> {};

TEST_P(FuzzFinding, RunEndsWithTheExpectedOutcome) {
  const Finding& f = GetParam();
  tools::ScratchDirectory dir;
  for (const auto& [name, lines] : f.includes) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    tools::writeWholeFile(dir.file(name), bytes);
  }
  std::string text;
  for (const std::string& line : f.lines) text += line + "\r\n";
  text += '\x1A';
  const platform::FixedClock clock(platform::DateTime{2026, 1, 2, 3, 4});
  AssemblyHooks hooks;
  hooks.clock = &clock;
  AssemblyOutcome outcome;
  // Every option on, as the fuzz target runs; include files are found from
  // the current directory.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  assemble(dir.file("MAIN.ASM"), text,
           AssemblyOptions{.listingOn = true, .objectOn = true, .objectKind = 'h',
                           .cycleCounterOn = true, .macrosView = true, .includesView = true},
           outcome, hooks);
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
