/*
 * Runs the find, replace and repeat commands against a string-backed host and checks the text,
 * cursor and status row they leave. The whole key script is queued before the call, because a
 * command reads its prompts, questions and the Esc after a message before it returns. What a
 * search leaves for Ctrl-L lives in the host, so the repetition test reuses a host, while table
 * cases each start with a new one.
 */
#include "editor/find_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/find_fake_host.h"

namespace vorn::editor {
namespace {

enum class Cmd { kFind, kReplace };

struct CommandCase {
  const char* name;
  const char* text;
  std::size_t cursor;
  SearchRange block;
  Cmd command;
  const char* script;  // the prompts' keys and the answers
  const char* wantText;
  std::size_t wantCursor;
  const char* wantStatus;  // start of the status row afterwards; "" = anything
};

// The script must be used up too: a key left over means the command asked less than the case
// expects.
void runCase(const CommandCase& c) {
  fake::FakeHost host;
  host.textBytes = c.text;
  host.cursorAt = c.cursor;
  host.blockRange = c.block;
  host.type(c.script);
  if (c.command == Cmd::kFind) findCommand(host);
  else replaceCommand(host);
  EXPECT_EQ(host.textBytes, c.wantText) << c.name;
  EXPECT_EQ(host.cursorAt, c.wantCursor) << c.name;
  EXPECT_TRUE(host.backend().exhausted()) << c.name << ": keys left over";
  std::string status = host.statusText();
  // Compares as many characters as wantStatus has, so an empty one passes. A message is still
  // readable here after its Esc, since the fake host's invalidateStatus draws nothing.
  EXPECT_EQ(status.substr(0, std::string_view(c.wantStatus).size()), c.wantStatus) << c.name;
  EXPECT_EQ(host.modified, std::string(c.text) != c.wantText) << c.name;
}

TEST(FindCommand, OptionTable) {
  // After a forward hit the cursor stands behind the occurrence: in "count 3" the third a is at
  // offset 4, so 5 is wanted; in the W case the accepted X is at 7, so 8.
  const CommandCase cases[] = {
      {"U finds LDAA", " LDAA #1\r\n", 0, {}, Cmd::kFind, "ldaa<Enter>U<Enter>", " LDAA #1\r\n", 5, ""},
      {"without U not found", " LDAA #1\r\n", 3, {}, Cmd::kFind, "ldaa<Enter><Enter><Esc>", " LDAA #1\r\n", 3,
       "Search string not found. Press <ESC>"},
      {"W: X between blanks, not in LDX, not before a digit", "LDX X1 X ", 0, {}, Cmd::kFind,
       "X<Enter>w<Enter>", "LDX X1 X ", 8, ""},
      {"S finds SMYTH", "SCHMIDT SMITHSON SMYTH", 0, {}, Cmd::kFind, "SMITH<Enter>S<Enter>",
       "SCHMIDT SMITHSON SMYTH", 22, ""},
      {"count 3", "a a a a", 0, {}, Cmd::kFind, "a<Enter>3<Enter>", "a a a a", 5, ""},
      {"LB: the block backwards from its end", "ab ab ab ab", 10, {3, 8}, Cmd::kFind, "ab<Enter>LB<Enter>",
       "ab ab ab ab", 3, ""},
      {"Ctrl-U at Options changes nothing", "abc", 1, {}, Cmd::kFind, "b<Enter>G<^U><Esc>", "abc", 1,
       "*** INTERRUPTED. Press <ESC>"},
      {"Esc at the prompts is ignored", "abc", 0, {}, Cmd::kFind, "<Esc>c<Esc><Enter><Esc><Enter>", "abc", 3, ""},
      {"GN replaces every occurrence", "LDAA\r\nLDAA\r\n", 0, {}, Cmd::kReplace, "LDAA<Enter>LDAB<Enter>GN<Enter>",
       "LDAB\r\nLDAB\r\n", 10, ""},
      {"empty replacement deletes", "a;b;c", 0, {}, Cmd::kReplace, ";<Enter><^A><Enter>GN<Enter>", "abc", 2, ""},
      {"question answered y, n, Ctrl-Y", "x x x", 0, {}, Cmd::kReplace, "x<Enter>y<Enter>G<Enter>yn<^Y>", "y x y",
       5, ""},
      {"Ctrl-U at the question", "x x x", 0, {}, Cmd::kReplace, "x<Enter>y<Enter>G<Enter>y<^U><Esc>", "y x x", 2,
       "*** INTERRUPTED. Press <ESC>"},
      {"replace without G: one question", "x x", 0, {}, Cmd::kReplace, "x<Enter>zz<Enter><Enter>Y", "zz x", 2,
       ""},
      {"empty find: replacement offered at the cursor", "ab", 1, {}, Cmd::kReplace,
       "<^A><Enter>-<Enter><Enter>y", "a-b", 2, ""},
  };
  for (const auto& c : cases) runCase(c);
}

// Records where the cursor stands each time the question waits for a key,
// and lets the key through on the fourth wait.
class BlinkHost : public fake::FakeHost {
 public:
  // Holds the queued Y back; the base class would return true on the first wait and the cursor
  // would not alternate.
  bool waitForKey(int milliseconds) override {
    EXPECT_EQ(milliseconds, kCursorBlinkMilliseconds);
    positions.emplace_back(scr().cursorRow(), scr().cursorColumn());
    scr().present();
    return positions.size() == 4;
  }
  std::vector<std::pair<int, int>> positions;
};

TEST(FindCommand, ReplaceQuestionAndAlternatingCursor) {
  BlinkHost host;
  host.textBytes = "one\r\ntwo x\r\n";
  host.type("x<Enter>y<Enter><Enter>Y");
  replaceCommand(host);
  EXPECT_EQ(host.textBytes, "one\r\ntwo y\r\n");
  // The first line takes 5 bytes, so x is at offset 9 and the cursor ends behind the y.
  EXPECT_EQ(host.cursorAt, 10u);
  const auto& shown = host.backend().presented();
  std::string question;
  for (int c = 1; c <= 15; ++c) question.push_back(static_cast<char>(shown.at(1, c).ch));
  EXPECT_EQ(question, "Replace (Y/N): ");
  const StatusRow& s = host.statusRow();
  EXPECT_EQ(shown.at(1, 10).attr, s.entry(1));  // Y
  EXPECT_EQ(shown.at(1, 12).attr, s.entry(1));  // N
  for (int c : {1, 9, 11, 13, 15}) EXPECT_EQ(shown.at(1, c).attr, s.entry(2)) << c;
  // The occurrence is on screen row 3, column 5; the question ends at 15.
  const std::vector<std::pair<int, int>> want = {{3, 5}, {1, 16}, {3, 5}, {1, 16}};
  EXPECT_EQ(host.positions, want);
}

// F2 acts as a no: the x at 0 stays and the command goes on to the next, whereas Ctrl-U would
// interrupt it.
TEST(FindCommand, OtherKeyLeavesTheOccurrence) {
  fake::FakeHost host;
  host.textBytes = "x x";
  host.type("x<Enter>y<Enter>2<Enter><F2>y");  // F2 leaves the first, y replaces the second
  replaceCommand(host);
  EXPECT_EQ(host.textBytes, "x y");
  EXPECT_EQ(host.cursorAt, 3u);
}

TEST(FindCommand, RepeatWithCtrlL) {
  fake::FakeHost host;
  host.textBytes = "ab ab ab";
  repeatFindCommand(host);  // no search yet: nothing
  EXPECT_EQ(host.cursorAt, 0u);
  host.type("ab<Enter><Enter>");
  findCommand(host);
  EXPECT_EQ(host.cursorAt, 2u);
  // Starts from where the last hit left the cursor and needs no keys: the hits end at 2, 5 and 8.
  repeatFindCommand(host);
  EXPECT_EQ(host.cursorAt, 5u);
  repeatFindCommand(host);
  EXPECT_EQ(host.cursorAt, 8u);

  // Ctrl-L after a GN replacement repeats the whole replacement.
  fake::FakeHost rep;
  rep.textBytes = "a a";
  rep.type("a<Enter>aa<Enter>GN<Enter>");
  replaceCommand(rep);
  EXPECT_EQ(rep.textBytes, "aa aa");
  // G covers the whole text again and inserted text is not searched, so four a's become eight and
  // the run ends.
  repeatFindCommand(rep);
  EXPECT_EQ(rep.textBytes, "aaaa aaaa");
  EXPECT_TRUE(rep.backend().exhausted());
}

TEST(FindCommand, ExitKeyAtAPromptEndsTheRun) {
  fake::FakeHost host;
  host.textBytes = "abc";
  host.type("b<F10>");
  findCommand(host);
  EXPECT_EQ(host.exitCode, 7);
  EXPECT_EQ(host.cursorAt, 0u);
  // F10 comes before Enter, so no search was made and Ctrl-L still has nothing to repeat.
  EXPECT_FALSE(host.state.searched);
}

TEST(FindCommand, OutOfSpaceStopsTheReplacement) {
  fake::FakeHost host;
  host.textBytes = "a a a";
  // Each replacement adds one byte: 5 grows to 6, then 7, and the third would make 8, so it is
  // refused. The two already made stay.
  host.limit = 7;
  host.type("a<Enter>bb<Enter>GN<Enter><Esc>");
  replaceCommand(host);
  EXPECT_EQ(host.textBytes, "bb bb a");
  EXPECT_EQ(host.statusText().substr(0, 32), "ERROR: Out of space. Press <ESC>");
  EXPECT_TRUE(host.backend().exhausted());
}

}  // namespace
}  // namespace vorn::editor
