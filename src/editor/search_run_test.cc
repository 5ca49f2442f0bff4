/*
 * Runs whole searches over small strings and compares the resulting text, cursor and end reason. A
 * table covers the option combinations; the tests after it look at what the table does not show,
 * such as where questions are asked, how a full text stops a run, and how one run continues from
 * another. A scripted host supplies the answers and edits the test's own string in place, so the
 * string can be inspected after the run.
 */
#include "editor/search_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::editor {
namespace {

// A host that answers the replace questions from a list (then Skip) and
// records where each question was asked.
class ScriptedHost : public StringSearchHost {
 public:
  // The string is held by reference in the base class and must outlive the host.
  ScriptedHost(std::string& text, std::size_t limit, std::vector<ReplaceAnswer> answers)
      : StringSearchHost(text, limit), answers_(std::move(answers)) {}
  // Replaces the base version without calling it, so questions() stays 0 here and the size of
  // asked gives the number of questions. The recorded offsets refer to the text as it stands at
  // that moment, after any earlier replacements.
  ReplaceAnswer confirmReplace(Occurrence o) override {
    asked.push_back(o.start);
    if (next_ < answers_.size()) return answers_[next_++];
    return ReplaceAnswer::kSkip;
  }
  std::vector<std::size_t> asked;

 private:
  std::vector<ReplaceAnswer> answers_;
  std::size_t next_ = 0;
};

// A null replaceWith makes a plain find, while an empty string makes a replacement that deletes.
// The cursor stays 0 and the block empty unless the caller sets them.
SearchRequest request(const char* find, const char* replaceWith, const char* options) {
  SearchRequest r;
  r.findText = find;
  r.replace = replaceWith != nullptr;
  if (replaceWith) r.replaceText = replaceWith;
  r.options = parseFindOptions(options);
  return r;
}

constexpr auto Y = ReplaceAnswer::kReplace;
constexpr auto N = ReplaceAnswer::kSkip;
constexpr auto U = ReplaceAnswer::kInterrupt;

struct RunCase {
  const char* name;
  const char* text;
  std::size_t cursor;
  const char* find;
  const char* replaceWith;  // nullptr: a find
  const char* options;
  // Matters under L; the other cases leave it empty.
  SearchRange block;
  std::vector<ReplaceAnswer> answers;
  const char* wantText;
  std::size_t wantCursor;
  SearchEnd wantEnd;
};

TEST(RunSearch, OptionTable) {
  using E = SearchEnd;
  // In the count-3 case the search from 1 finds X at 3, 6 and 9, and the cursor lands behind the
  // last one, at 10. Inserting - with GN into ab goes through -ab, -a-b and -a-b-: after each
  // insertion the run steps over one original character, and it ends when the position reaches the
  // grown range end, 5. LBN on the block 3 to 8 replaces at 6 first and then at 3, so the later
  // replacement does not shift an offset still to be visited.
  const RunCase cases[] = {
      {"plain find stops after the occurrence", "ab ab ab", 1, "ab", nullptr, "", {}, {}, "ab ab ab", 5, E::kFound},
      {"third occurrence after the cursor", "X1 X2 X3 X4", 1, "X", nullptr, "3", {}, {}, "X1 X2 X3 X4", 10, E::kFound},
      {"count beyond the occurrences: cursor where the failing step began", "X1 X2", 0, "X", nullptr, "5", {}, {},
       "X1 X2", 4, E::kNotFound},
      {"not found leaves the cursor", "abc", 1, "zz", nullptr, "", {}, {}, "abc", 1, E::kNotFound},
      {"backwards stops on the first character", "ab ab ab", 7, "ab", nullptr, "b", {}, {}, "ab ab ab", 6,
       E::kFound},
      {"backwards second", "ab ab ab", 8, "ab", nullptr, "b2", {}, {}, "ab ab ab", 3, E::kFound},
      {"G find ends silently at the last occurrence", "ab ab ab", 8, "ab", nullptr, "G", {}, {}, "ab ab ab", 8,
       E::kRangeDone},
      {"G find with nothing: the range's start", "abc", 2, "zz", nullptr, "g", {}, {}, "abc", 0, E::kRangeDone},
      {"GN replaces every occurrence without asking", "LDAA X\r\nLDAA Y\r\nldaa", 7, "LDAA", "LDAB", "GN", {}, {},
       "LDAB X\r\nLDAB Y\r\nldaa", 12, E::kRangeDone},
      {"GNU ignores case", "LDAA ldaa", 0, "ldaa", "x", "GNU", {}, {}, "x x", 3, E::kRangeDone},
      {"empty replacement deletes", "a-b-c", 0, "-", "", "GN", {}, {}, "abc", 2, E::kRangeDone},
      {"replacement containing the find text", "aa", 0, "a", "aa", "GN", {}, {}, "aaaa", 4, E::kRangeDone},
      {"LB searches the block backwards from its end", "ab ab ab ab", 0, "ab", nullptr, "LB", {3, 8}, {},
       "ab ab ab ab", 3, E::kRangeDone},
      {"L replaces only inside the block", "ab ab ab ab", 0, "ab", "X", "LN", {3, 8}, {}, "ab X X ab", 6,
       E::kRangeDone},
      {"LB with replacement", "ab ab ab ab", 11, "ab", "XYZ", "LBN", {3, 8}, {}, "ab XYZ XYZ ab", 3,
       E::kRangeDone},
      {"L ignores a match crossing the block end", "abab", 0, "ab", "X", "LN", {0, 3}, {}, "Xab", 1,
       E::kRangeDone},
      {"asked: Y, N, Y", "a a a", 0, "a", "b", "G", {}, {Y, N, Y}, "b a b", 5, E::kRangeDone},
      {"Ctrl-U at the question ends the search", "a a a", 0, "a", "b", "G", {}, {Y, U}, "b a a", 2,
       E::kInterrupted},
      {"replace without G asks once and stops", "a a", 0, "a", "bb", "", {}, {Y}, "bb a", 2, E::kFound},
      {"replace with count 2", "a a a", 0, "a", "b", "2N", {}, {}, "b b a", 3, E::kFound},
      {"whole words S replace", "SMITH SMYTH SMITHSON SCHMIDT", 0, "SMITH", "JONES", "GNS", {}, {},
       "JONES JONES SMITHSON SCHMIDT", 11, E::kRangeDone},
      // An empty find text matches where the search stands.
      {"empty find leaves the cursor", "abc", 2, "", nullptr, "", {}, {}, "abc", 2, E::kFound},
      {"empty find backwards leaves the cursor", "abc", 2, "", nullptr, "B3", {}, {}, "abc", 2, E::kFound},
      {"empty find, replace inserts at the cursor", "abc", 1, "", "X", "", {}, {Y}, "aXbc", 2, E::kFound},
      {"empty find with G: one pass over the range", "abc", 1, "", nullptr, "G", {}, {}, "abc", 3,
       E::kRangeDone},
      {"empty find with GN inserts once at every position", "ab", 0, "", "-", "GN", {}, {}, "-a-b-", 5,
       E::kRangeDone},
      {"empty find with LBN over the block", "abcd", 0, "", "-", "LBN", {1, 3}, {}, "a-b-c-d", 1,
       E::kRangeDone},
      {"empty find with L over an empty block", "abcd", 0, "", "-", "LN", {2, 2}, {}, "ab-cd", 3,
       E::kRangeDone},
      // No occurrence stands between the CR and the LF of a line end.
      {"empty find with GN keeps the line ends whole", "L\r\n$\r\n", 0, "", "-", "GN", {}, {},
       "-L-\r\n-$-\r\n-", 11, E::kRangeDone},
      {"empty find with BGN keeps the line ends whole", "L\r\n$", 0, "", "-", "BGN", {}, {}, "-L-\r\n-$-", 0,
       E::kRangeDone},
      {"empty find with G asks at no LF of a line end", "a\r\nb", 0, "", "-", "G", {}, {N, N, N, N, N},
       "a\r\nb", 4, E::kRangeDone},
      {"a find text starting with the LF of a line end", "a\r\nb\n", 0, "\n", "x", "GN", {}, {}, "a\r\nbx", 5,
       E::kRangeDone},
      {"a find text ending with the CR of a line end", "a\r\nb\r", 0, "\r", "x", "GN", {}, {}, "a\r\nbx", 5,
       E::kRangeDone},
      {"a whole line end is found", "a\r\nb", 0, "\r\n", " ", "GN", {}, {}, "a b", 2, E::kRangeDone},
  };
  for (const auto& c : cases) {
    // A copy, because the host edits it in place while the table is const.
    std::string text = c.text;
    // The limit of 1000 is far above any text in the table, so no case can end for lack of space.
    ScriptedHost host(text, 1000, c.answers);
    SearchRequest req = request(c.find, c.replaceWith, c.options);
    req.cursor = c.cursor;
    req.block = c.block;
    SearchOutcome out = runSearch(req, host);
    EXPECT_EQ(text, c.wantText) << c.name;
    // Under G or L this is the place of the last occurrence treated, skipped ones included: the
    // answers Y, N, Y end at 5, behind the third a.
    EXPECT_EQ(out.cursor, c.wantCursor) << c.name;
    EXPECT_EQ(out.end, c.wantEnd) << c.name;
  }
}

TEST(RunSearch, NoConfirmAsksNothingAndConfirmAsksAtEachOccurrence) {
  std::string text = "a a a";
  // Skipping all three leaves the string unchanged, so the second host below can start from the
  // same text.
  ScriptedHost host(text, 100, {N, N, N});
  SearchRequest req = request("a", "b", "G");
  runSearch(req, host);
  EXPECT_EQ(host.asked, (std::vector<std::size_t>{0, 2, 4}));
  EXPECT_EQ(text, "a a a");

  // With no answers listed, a question would be answered by a skip; three replacements therefore
  // show that N bypassed the host's question altogether.
  ScriptedHost quiet(text, 100, {});
  req.options = parseFindOptions("GN");
  SearchOutcome out = runSearch(req, quiet);
  EXPECT_TRUE(quiet.asked.empty());
  EXPECT_EQ(out.replacements, 3u);
}

TEST(RunSearch, EmptyFindTextAsksAtEveryPositionButInsideALineEnd) {
  for (const char* options : {"G", "GB"}) {
    std::string text = "a\r\nb";
    // The empty answer list skips each question, so the text keeps its length and the recorded
    // offsets can be compared directly between both directions.
    ScriptedHost host(text, 100, {});
    runSearch(request("", "-", options), host);
    // For the one-letter option this reads the terminating null character, which is still within
    // the literal.
    const bool backwards = options[1] == 'B';
    // Offset 2 lies between the CR and the LF. Forwards the step from 2 moves on to 3, and
    // backwards it falls to 1, so neither direction asks there.
    const auto want = backwards ? std::vector<std::size_t>{4, 3, 1, 0} : std::vector<std::size_t>{0, 1, 3, 4};
    EXPECT_EQ(host.asked, want) << options;
  }
}

TEST(RunSearch, OutOfSpaceStopsAtTheOccurrence) {
  std::string text = "a a a";
  // The text has 5 bytes and each replacement adds one, giving 6 and then 7. The third would need
  // 8 and is refused before anything is changed, so the cursor stays on the remaining a at 6.
  StringSearchHost host(text, 7);  // room for two more bytes
  SearchRequest req = request("a", "bb", "GN");
  SearchOutcome out = runSearch(req, host);
  EXPECT_EQ(out.end, SearchEnd::kOutOfSpace);
  EXPECT_EQ(text, "bb bb a");
  EXPECT_EQ(out.cursor, 6u);
  EXPECT_EQ(out.replacements, 2u);
}

TEST(RunSearch, RepeatingTheSameRequestContinuesFromTheCursor) {
  // Ctrl-L runs the same request again from where the last one left the cursor.
  std::string text = "x1 x2 x3";
  StringSearchHost host(text, 100);
  // A plain find with a count of 1, so each run stops at the first x it meets.
  SearchRequest req = request("x", nullptr, "");
  std::vector<std::size_t> cursors;
  for (int i = 0; i < 4; ++i) {
    SearchOutcome out = runSearch(req, host);
    cursors.push_back(out.cursor);
    // Feeding the cursor back is what moves the search on; without it each run would find the x at
    // 0 again.
    req.cursor = out.cursor;
  }
  // The x at 0, 3 and 6 give cursors just behind them. The fourth run finds nothing and leaves the
  // cursor where its step began, at 7.
  EXPECT_EQ(cursors, (std::vector<std::size_t>{1, 4, 7, 7}));
}

}  // namespace
}  // namespace vorn::editor
