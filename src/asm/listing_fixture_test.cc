// Whole listings: small sources under testdata/ assembled with fixed date
// and time, compared line by line with their expected .lst text.
//
// VORN_UPDATE_LISTINGS=1 rewrites the expected files from the actual output
// (for a deliberate format change; read the diff before committing it).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/tool_runner.h"

namespace vorn::asm_ {
namespace {

const std::string kTestData = std::string(VORN_SOURCE_DIR) + "/src/asm/testdata";

// One run: a source, the listing it must give and the options it is assembled with. `fails` marks
// a source whose run must end in a fatal error; its listing is compared all the same.
struct Fixture {
  const char* source;    // in testdata/
  const char* expected;  // in testdata/
  bool cycles;
  bool macros;
  bool includes;
  bool fails;
};

// MACRO.ASM and INCLUDE.ASM stand here twice, with their view option on and off, so a case is
// identified by its expected file and not by its source.
const Fixture kFixtures[] = {
    {"PAGE70.ASM", "PAGE70.lst", false, false, false, false},
    {"WRAP.ASM", "WRAP.lst", false, false, false, false},
    {"DATA.ASM", "DATA.lst", false, false, false, false},
    {"CYCLES.ASM", "CYCLES.lst", true, false, false, false},
    {"NOLIST.ASM", "NOLIST.lst", false, false, false, false},
    {"MACRO.ASM", "MACRO_ON.lst", false, true, false, false},
    {"MACRO.ASM", "MACRO_OFF.lst", false, false, false, false},
    {"INCLUDE.ASM", "INCLUDE_ON.lst", false, false, true, false},
    {"INCLUDE.ASM", "INCLUDE_OFF.lst", false, false, false, false},
    {"FATAL.ASM", "FATAL.lst", true, false, false, true},
};

class ListingFixture : public ::testing::TestWithParam<Fixture> {};

TEST_P(ListingFixture, MatchesTheExpectedText) {
  const Fixture& f = GetParam();
  tools::ScratchDirectory dir;
  std::filesystem::copy(kTestData, dir.path(), std::filesystem::copy_options::recursive |
                                                   std::filesystem::copy_options::overwrite_existing);
  // Include files are opened relative to the current directory.
  const std::filesystem::path previous = std::filesystem::current_path();
  // The current directory belongs to the whole process, so it is put back right after the run,
  // before the checks; later tests would otherwise start in this scratch directory.
  std::filesystem::current_path(dir.path());

  std::string text = tools::readWholeFile(dir.file(f.source));
  text += '\x1A';
  const platform::FixedClock clock(platform::DateTime{2026, 1, 2, 3, 4});
  AssemblyHooks hooks;
  hooks.clock = &clock;
  AssemblyOutcome outcome;
  assemble(dir.file(f.source), text,
           AssemblyOptions{.listingOn = true, .cycleCounterOn = f.cycles, .macrosView = f.macros,
                           .includesView = f.includes},
           outcome, hooks);
  std::filesystem::current_path(previous);
  EXPECT_EQ(outcome.failed, f.fails ? 1 : 0) << outcome.message;

  // The listing lies beside the copied source: the last three characters are exchanged, PAGE70.ASM
  // giving PAGE70.LST. A source name therefore needs a three-letter extension.
  const std::string listingName =
      std::string(f.source).substr(0, std::string(f.source).size() - 3) + "LST";
  const std::string actual = tools::readWholeFile(dir.file(listingName));
  const std::string expectedPath = kTestData + "/" + f.expected;
  // Rewriting comes before the expected file is read, so in such a run the line comparison below
  // passes whatever the output is. The file written is the one in the source tree, not the scratch
  // copy.
  if (std::getenv("VORN_UPDATE_LISTINGS") != nullptr) tools::writeWholeFile(expectedPath, actual);
  const std::string expected = tools::readWholeFile(expectedPath);

  bool allEnded = false;
  const std::vector<std::string> actualLines = tools::crLfLines(actual, &allEnded);
  EXPECT_TRUE(allEnded) << "every listing line ends in CR LF";
  const std::vector<std::string> expectedLines = tools::crLfLines(expected);
  // Runs to the longer of the two listings, so a surplus line on either side is reported too.
  for (std::size_t i = 0; i < std::max(actualLines.size(), expectedLines.size()); ++i) {
    const std::string a = i < actualLines.size() ? actualLines[i] : "<missing>";
    const std::string e = i < expectedLines.size() ? expectedLines[i] : "<missing>";
    EXPECT_EQ(a, e) << f.expected << " line " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, ListingFixture, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                           std::string name = info.param.expected;
                           // PAGE70.lst gives the test name PAGE70. gtest wants names that are
                           // unique in the suite and hold no dot.
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace vorn::asm_
