// Random key scripts (fixed seeds, bounded length) over the headless
// screen. Before every key the editor's state is checked: the text stays
// within textLimit with CR LF line ends, every kept position lies inside
// the text, and the cursor line survives a store and reload unchanged.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/editor_fixture.h"

namespace vorn::editor {
namespace {

using testing::EditorFixture;

// Keys of the script: characters, every command that does not prompt, and
// Ctrl-U, which ends a run of replace questions. The block file commands
// (Ctrl-K R, W, P) stay out: they reach real files and the printer.
const std::vector<std::string> kKeys = {
    "a", "b", "X", " ", " ", ";", "#", "$", "1", "<Tab>", "<Enter>", "<Enter>", "<BS>", "<BS>", "<Del>",
    "<x7F>", "<Left>", "<Right>", "<Right>", "<Up>", "<Down>", "<Down>", "<Home>", "<End>", "<PgUp>",
    "<PgDn>", "<Ctrl-Left>", "<Ctrl-Right>", "<Ctrl-Home>", "<Ctrl-End>", "<Ctrl-PgUp>", "<Ctrl-PgDn>",
    "<^W>", "<^Z>", "<^N>", "<^Y>", "<^T>", "<^T>", "<^V>", "<^Q>y", "<^Q>l", "<^Q>i", "<^O>t",
    "<^Q>b", "<^Q>k", "<^Q>p", "<^Q>0", "<^Q>2", "<^K>0", "<^K>2", "<^K>b", "<^K>k", "<F8>", "<^K>t",
    "<^K>h", "<^K>c", "<^K>v", "<^K>y", "<^P><^B>", "<^P>x", "<Alt-E>", "<Esc>", "<Esc>", "<xE1>",
    "<^U>", "<^U>", "<^L>", "y", "n",
};

// Find (Ctrl-Q F), find and replace (Ctrl-Q A) and repeat (Ctrl-L) with
// texts and options from small sets. Each prompt is cleared with Ctrl-A
// first, so an empty text is really empty and not the remembered one.
const std::vector<std::string> kFindTexts = {"", "", "a", "X", "LDAA", " ", "q", "ab", "<^P><^M><^P><^J>"};
const std::vector<std::string> kReplacements = {"", "-", "XYZ", "a b", "<^P><^M><^P><^J>"};
const std::vector<std::string> kOptions = {"", "G", "GN", "GN", "U", "B", "LN", "LBN", "2W", "GU"};

std::string searchKeys(std::mt19937& random) {
  auto pick = [&random](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  auto prompt = [](const std::string& input) { return "<^A>" + input + "<Enter>"; };
  switch (random() % 3) {
    case 0: return "<^Q>f" + prompt(pick(kFindTexts)) + prompt(pick(kOptions));
    case 1: return "<^Q>a" + prompt(pick(kFindTexts)) + prompt(pick(kReplacements)) + prompt(pick(kOptions));
    default: return "<^L>";
  }
}

struct SoakText {
  const char* name;
  std::string text;
  int bottom = 24;  // the window's bottom row
};

std::string nearlyFull() {
  std::string t;
  while (t.size() + 60 < kStandardTextLimit - 300) t += "LABEL\tLDAA  #$10 ; comment\r\n  STAA  COUNT,X\r\n";
  return t;
}

std::string withLongLines() {
  std::string t;
  for (int i = 0; i < 30; ++i) t += std::string(static_cast<std::size_t>(100 + i * 8), 'q') + "\t\tend\r\n";
  return t;
}

class SoakTest : public ::testing::TestWithParam<std::tuple<int, int>> {};

void checkInvariants(EditorFixture& f, int step) {
  const EditorState& s = f.state();
  const TextBuffer& t = f.session.text;
  std::size_t n = t.textLength;
  ASSERT_LE(n, t.textLimit) << "step " << step;
  const std::uint8_t* d = t.data();
  ASSERT_EQ(d[n], '\r') << "step " << step;
  ASSERT_EQ(d[n + 1], '\n') << "step " << step;
  for (std::size_t i = 0; i < n; ++i) {
    if (d[i] == '\r') {
      ASSERT_TRUE(i + 1 < n && d[i + 1] == '\n') << "lone CR at " << i << " step " << step;
    }
    if (d[i] == '\n') {
      ASSERT_TRUE(i > 0 && d[i - 1] == '\r') << "lone LF at " << i << " step " << step;
    }
  }
  auto isLineStart = [&](std::size_t p) { return p == 0 || (p <= n && d[p - 1] == '\n'); };
  ASSERT_TRUE(isLineStart(s.lineStart)) << "step " << step << " ls " << s.lineStart << " cell " << s.cell << " mode " << s.session.modeFlags << " text "
                                        << ::testing::PrintToString(std::string(f.session.text.view()))
                                        << " line " << ::testing::PrintToString(s.line.content());
  ASSERT_TRUE(isLineStart(s.topLine)) << "step " << step << " top " << s.topLine << " n " << n << " text "
                                      << ::testing::PrintToString(std::string(f.session.text.view()));
  ASSERT_LE(s.session.blockStart, n);
  ASSERT_LE(s.session.blockEnd, n);
  for (std::size_t m : s.markers) ASSERT_LE(m, n);
  for (std::size_t p : s.previous) ASSERT_LE(p, n);
  ASSERT_LE(s.lineStart + s.loadedBytes, n);
  ASSERT_GE(s.cell, 1);
  ASSERT_LE(s.cell, LineBuffer::kCells);
  ASSERT_FALSE(s.line.isFiller(s.cell)) << "step " << step;
  ASSERT_GE(s.cursorRow, 1);
  ASSERT_LE(s.cursorRow, std::max(1, textRows(s) - 1));
  LineBuffer reloaded;
  reloaded.assign(s.line.content());
  ASSERT_TRUE(reloaded == s.line) << "store and reload differ, step " << step;
}

TEST_P(SoakTest, RandomKeysKeepTheEditorConsistent) {
  auto [seed, textKind] = GetParam();
  const SoakText texts[] = {
      {"small", "START\tLDAA #1\r\n\r\n  LOOP  DECA\r\n        BNE LOOP\r\n"},
      {"empty", ""},
      {"long", withLongLines()},
      {"full", nearlyFull()},
      {"shortWindow", withLongLines(), 5},
  };
  EditorFixture f(texts[textKind].text, kInsertMode | kAutoIndent, texts[textKind].bottom);
  std::mt19937 random(static_cast<unsigned>(seed));
  std::string script;
  for (int i = 0; i < 1500; ++i) script += random() % 16 == 0 ? searchKeys(random) : kKeys[random() % kKeys.size()];
  // End: leave any replace question, prompt or message, undo an unstorable
  // line, finish.
  script += "<^U><Esc><^U><Esc><Esc><^Q>l<Esc><^K>d<Esc><^Q>l<^K>d";
  int step = 0;
  f.session.idleHook = [&](int) {
    ++step;
    checkInvariants(f, step);
  };
  EXPECT_EQ(f.run(script), kDoneExitCode);
  EXPECT_LE(f.session.text.textLength, f.session.text.textLimit);
  EXPECT_EQ(f.session.text.data()[f.session.text.textLength], 0x1A);
  EXPECT_LE(f.session.cursorOffset, f.session.text.textLength);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SoakTest, ::testing::Combine(::testing::Range(1, 9), ::testing::Values(0, 1, 2, 3, 4)));

}  // namespace
}  // namespace vorn::editor
