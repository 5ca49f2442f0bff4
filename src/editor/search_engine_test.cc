#include "editor/search_engine.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::editor {
namespace {

TEST(FindOptions, LettersCountsAndOrder) {
  struct Case {
    const char* text;
    FindOptions want;
  } cases[] = {
      {"", FindOptions{}},
      {"b", FindOptions{.backwards = true}},
      {"gN", FindOptions{.global = true, .noConfirm = true}},
      {"GL", FindOptions{.local = true}},             // L cancels an earlier G
      {"LG", FindOptions{.global = true, .local = true}},
      {"u w", FindOptions{.ignoreCase = true, .wholeWords = true}},
      {"s", FindOptions{.wholeWords = true, .soundAlike = true}},
      {"3", FindOptions{.count = 3}},
      {"1x2", FindOptions{.count = 12}},               // digits taken together
      {"0", FindOptions{.count = 1}},
      {"99999999999", FindOptions{.count = kMaxRepeatCount}},
      {"?*Q", FindOptions{}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseFindOptions(c.text), c.want) << c.text;
}

TEST(SoundCode, EveryClass) {
  struct Case {
    const char* chars;
    int code;
  } cases[] = {
      {"BFPVbfpv", 1}, {"CGJKQSXZcgjkqsxz", 2}, {"DTdt", 3}, {"Ll", 4}, {"MNmn", 5},
      {"Rr", 6},       {"AEHIOUWYaehiouwy", 0}, {"0123456789", 7}, {" !,.;@[`{~\x7f", 8},
  };
  for (const auto& c : cases)
    for (const char* p = c.chars; *p; ++p) EXPECT_EQ(soundCode(static_cast<std::uint8_t>(*p)), c.code) << *p;
  for (int b : {0x00, 0x09, 0x0D, 0x1F, 0x80, 0xFF}) EXPECT_EQ(soundCode(static_cast<std::uint8_t>(b)), 9) << b;
}

// One search step from the text's start (or end with B) over the whole text.
struct FindCase {
  const char* text;
  const char* find;
  const char* options;
  int start;  // -1: nothing found
  int end;
};

void checkFind(const FindCase& c) {
  std::string_view text = c.text;
  FindOptions o = parseFindOptions(c.options);
  auto occ = findNext(text, SearchRange{0, text.size()}, o.backwards ? text.size() : 0, c.find, o);
  std::string what = std::string(c.text) + " / " + c.find + " / " + c.options;
  if (c.start < 0) {
    EXPECT_FALSE(occ) << what << " found at " << (occ ? occ->start : 0);
    return;
  }
  ASSERT_TRUE(occ) << what;
  EXPECT_EQ(occ->start, static_cast<std::size_t>(c.start)) << what;
  EXPECT_EQ(occ->end, static_cast<std::size_t>(c.end)) << what;
}

TEST(FindNext, CaseWholeWordsAndSound) {
  const FindCase cases[] = {
      {" LDAA #1", "ldaa", "", -1, 0},
      {" LDAA #1", "ldaa", "U", 1, 5},
      {" LDAA #1", "LDAA", "", 1, 5},
      {"@x", "`x", "U", -1, 0},  // only letters ignore case
      {" LDX X1 X ", "X", "W", 8, 9},
      {"LDX", "X", "W", -1, 0},
      {"X", "X", "W", 0, 1},  // text edges count as non-word characters
      {" A.X.B", "X", "W", 3, 4},
      {"SMYTH", "SMITH", "S", 0, 5},
      {"smyth", "SMITH", "S", 0, 5},  // first letters equal in either case
      {"A SCHMIDT", "SMITH", "S", -1, 0},
      {"SMITHSON", "SMITH", "S", -1, 0},
      {"SMITHSON SMYTHE", "SMITH", "S", 9, 15},  // trailing code-0 letters belong to it
      {"SMMITH.", "SMITH", "S", 0, 6},           // repeated code skipped in the text
      {"SMIT", "SMMITH", "S", 0, 4},             // repeated code skipped in the find text
      {"SMI", "SMITH", "S", -1, 0},              // the text ends first
      {"TEXT TEXT TEXT", "TEXT", "B", 10, 14},
      {"ab", "abc", "", -1, 0},
  };
  for (const auto& c : cases) checkFind(c);
}

TEST(FindNext, StaysInsideTheRange) {
  std::string text = "xxABCxxABCxx";
  FindOptions fw;
  // Forwards the whole find text must lie inside the range.
  EXPECT_FALSE(findNext(text, SearchRange{0, 9}, 5, "ABC", fw));
  EXPECT_EQ(findNext(text, SearchRange{0, 10}, 5, "ABC", fw), (Occurrence{7, 10}));
  // Backwards the candidates start left of `from`, and range.end still limits.
  FindOptions bw{.backwards = true};
  EXPECT_EQ(findNext(text, SearchRange{0, 12}, 8, "ABC", bw), (Occurrence{7, 10}));
  EXPECT_EQ(findNext(text, SearchRange{0, 12}, 7, "ABC", bw), (Occurrence{2, 5}));
  EXPECT_EQ(findNext(text, SearchRange{3, 9}, 9, "ABC", bw), std::nullopt);
  // The whole-word test looks only inside the range.
  FindOptions w{.wholeWords = true};
  EXPECT_EQ(findNext("aXa", SearchRange{1, 2}, 1, "X", w), (Occurrence{1, 2}));
  // Sound comparison stops at the range's end.
  FindOptions s{.wholeWords = true, .soundAlike = true};
  EXPECT_EQ(findNext("SMYTHSON", SearchRange{0, 5}, 0, "SMITH", s), (Occurrence{0, 5}));
}

TEST(FindNext, EmptyFindTextMatchesWhereTheSearchStands) {
  FindOptions fw, bw{.backwards = true};
  EXPECT_EQ(findNext("abc", SearchRange{0, 3}, 2, "", fw), (Occurrence{2, 2}));
  EXPECT_EQ(findNext("abc", SearchRange{0, 3}, 2, "", bw), (Occurrence{2, 2}));
  EXPECT_EQ(findNext("abc", SearchRange{0, 3}, 3, "", fw), (Occurrence{3, 3}));
}

TEST(FindNext, NoOccurrenceStartsOrEndsInsideALineEnd) {
  FindOptions fw, bw{.backwards = true}, sound{.wholeWords = true, .soundAlike = true};
  const std::string_view text = "a\r\nb";
  EXPECT_EQ(findNext(text, SearchRange{0, 4}, 2, "", fw), (Occurrence{3, 3}));
  EXPECT_EQ(findNext(text, SearchRange{0, 4}, 2, "", bw), (Occurrence{1, 1}));
  EXPECT_EQ(findNext(text, SearchRange{0, 4}, 0, "\n", fw), std::nullopt);
  EXPECT_EQ(findNext(text, SearchRange{0, 4}, 0, "a\r", fw), std::nullopt);
  EXPECT_EQ(findNext(text, SearchRange{0, 4}, 0, "\r\n", fw), (Occurrence{1, 3}));
  EXPECT_EQ(findNext("x\n", SearchRange{0, 2}, 0, "\n", fw), (Occurrence{1, 2}));  // a lone LF
  // A sound-alike occurrence takes the LF along with its CR.
  EXPECT_EQ(findNext("a\r\n;", SearchRange{0, 4}, 0, "a\r", sound), (Occurrence{0, 3}));
}

}  // namespace
}  // namespace vorn::editor
