// PAGELENGTH and PAGEWIDTH through whole runs: values that would make the
// listing loop or never break a page again are refused as parameter errors;
// the smallest accepted values work.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/tool_runner.h"

namespace vorn::asm_ {
namespace {

struct PageCase {
  const char* directive;
  bool accepted;
};

class PageSize : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageSize, RefusedWhenTheListingCouldNotWork) {
  const PageCase& c = GetParam();
  tools::ScratchDirectory dir;
  const std::string text = std::string(" NOP\r\n") + c.directive + "\r\n NOP\r\n\x1A";
  AssemblyOutcome outcome;
  assemble(dir.file("P.ASM"), text, AssemblyOptions{.listingOn = true}, outcome);
  EXPECT_EQ(outcome.failed, c.accepted ? 0 : 1) << c.directive;
  if (!c.accepted) {
    EXPECT_EQ(outcome.message, "Parameter : invalid, too large, missing, or out of range");
    EXPECT_EQ(outcome.errorLine, 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Values, PageSize,
                         ::testing::Values(PageCase{" PAGEWIDTH 0", false},
                                           PageCase{" PAGEWIDTH !37", false},
                                           PageCase{" PAGEWIDTH !38", true},
                                           PageCase{" PAGEWIDTH {0-1}", true},
                                           PageCase{" PAGELENGTH 0", false},
                                           PageCase{" PAGELENGTH !8", false},
                                           PageCase{" PAGELENGTH !9", true},
                                           PageCase{" PAGELENGTH !200", true}));

TEST(PageSize, SmallestValuesStillListEveryLine) {
  tools::ScratchDirectory dir;
  std::string text = " PAGELENGTH !9\r\n PAGEWIDTH !38\r\n";
  for (int i = 0; i < 3; ++i) text += " NOP ; a comment long enough to wrap at thirty-eight\r\n";
  text += '\x1A';
  const platform::FixedClock clock(platform::DateTime{2026, 1, 2, 3, 4});
  AssemblyHooks hooks;
  hooks.clock = &clock;
  AssemblyOutcome outcome;
  assemble(dir.file("P.ASM"), text, AssemblyOptions{.listingOn = true}, outcome, hooks);
  ASSERT_EQ(outcome.failed, 0) << outcome.message;
  const std::vector<std::string> lines = tools::crLfLines(tools::readWholeFile(dir.file("P.LST")));
  // With 9 lines a page holds its header and one line; at width 38 the
  // source lines wrap word by word. Page titles are written unwrapped.
  int formFeeds = 0;
  std::vector<std::string> body;
  for (const std::string& line : lines) {
    if (line == "\f") ++formFeeds;
    if (line.empty() || line == "\f" || line.find("Assembled with VORN") != std::string::npos) {
      continue;
    }
    EXPECT_LE(line.size(), 38u) << line;
    body.push_back(line);
  }
  EXPECT_EQ(formFeeds + 1, static_cast<int>(body.size()));
  // The pieces put together again give every source line whole.
  std::string joined;
  for (const std::string& piece : body) {
    const bool continuation = piece.compare(0, 6, "      ") == 0;
    joined += continuation ? piece.substr(piece.find_first_not_of(' ')) : "|" + piece;
  }
  EXPECT_EQ(joined,
            "| 0000              1   PAGELENGTH !9"
            "| 0000              2   PAGEWIDTH !38"
            "| 0000 01           3   NOP ; a comment long enough to wrap at thirty-eight"
            "| 0001 01           4   NOP ; a comment long enough to wrap at thirty-eight"
            "| 0002 01           5   NOP ; a comment long enough to wrap at thirty-eight");
}

}  // namespace
}  // namespace vorn::asm_
