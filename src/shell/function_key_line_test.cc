#include "shell/function_key_line.h"

#include <gtest/gtest.h>

namespace vorn::shell {
namespace {

TEST(FunctionKeyLine, IsExactlyTheEightyColumnLegend) {
  const std::string text = plainText(buildFunctionKeyLine());
  EXPECT_EQ(text,
            " F1-Help  F2-Save  F3-Load  F4-Assemble F5-Exit  F7-Comm  F9-DOS shell F10-Menu ");
  EXPECT_EQ(text.size(), 80u);
}

TEST(FunctionKeyLine, KeyNamesInEntryOneLabelsInEntryTwo) {
  // Walk the coloured string and record the palette entry of every cell.
  const std::string coloured = buildFunctionKeyLine();
  std::string entries;
  int entry = 1;
  for (std::size_t i = 0; i < coloured.size(); ++i) {
    if (coloured[i] == '\xFF') {
      entry = coloured[++i];
      continue;
    }
    entries += static_cast<char>('0' + entry);
  }
  // " F1-Help  F2..." : blank and key names 1, labels (from the dash) 2.
  EXPECT_EQ(entries.substr(0, 19), "1112222222112222222");
  const std::string text = plainText(coloured);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool inKeyName = text[i] == 'F' && i + 1 < text.size() && std::isdigit(text[i + 1]);
    if (inKeyName) {
      EXPECT_EQ(entries[i], '1') << "column " << i + 1;
    }
    if (text[i] == '-') {
      EXPECT_EQ(entries[i], '2') << "column " << i + 1;
    }
  }
  EXPECT_EQ(entries.substr(71, 9), "111222222");  // "F10-Menu " ends the line
}

}  // namespace
}  // namespace vorn::shell
