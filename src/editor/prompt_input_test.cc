/*
 * Runs the one-line prompt and the status-row messages against a headless backend and checks the
 * result, the remembered text and the cells drawn. Key scripts are queued before each call because
 * the prompt reads its keys while it runs. A fixture joins backend, screen, key dispatch and
 * status row, and GoogleTest builds a fresh one for each test. The shortening of long text is
 * checked as a plain function.
 */
#include "editor/prompt_input.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/find_fake_host.h"
#include "screen/headless_backend.h"

namespace vorn::editor {
namespace {


using TinyDispatch = fake::PromptDispatch;

// Members are built in declaration order, so the backend must stand before the screen constructed
// from it, and the screen before the key dispatch.
class PromptTest : public ::testing::Test {
 protected:
  PromptTest() : screen_(backend_), keys_(screen_) {
    status_.screen = &screen_;
    status_.row = 1;
  }
  screen::HeadlessBackend backend_;
  screen::Screen screen_;
  TinyDispatch keys_;
  StatusRow status_;
};

TEST_F(PromptTest, EditingKeysTable) {
  // With old as default, <Left> takes off the d and x lands behind the l, giving olx. An
  // interrupted or exited prompt leaves the earlier value in place. The literal with byte 3 is
  // split because a directly following b would be read as another hex digit.
  struct Case {
    const char* before;
    const char* script;
    const char* after;
    PromptEnd end;
  } cases[] = {
      {"old", "new<Enter>", "new", PromptEnd::kAccepted},             // a character erases the default
      {"old", "<Enter>", "old", PromptEnd::kAccepted},                // the default accepted
      {"old", "<Left>x<Enter>", "olx", PromptEnd::kAccepted},         // an editing key keeps it
      {"old", "<BS><^S><Enter>", "o", PromptEnd::kAccepted},
      {"old", "<^K>b<^K><^B><Enter>", "o", PromptEnd::kAccepted},     // Ctrl-K B deletes too
      {"old", "<^A><Enter>", "", PromptEnd::kAccepted},
      {"hello", "<^A><Right><^D><Enter>", "he", PromptEnd::kAccepted},  // brings back from the default
      {"hello", "<^A><^F><Enter>", "hello", PromptEnd::kAccepted},
      {"hello", "<^A><^R><Enter>", "hello", PromptEnd::kAccepted},    // Ctrl-R, not PgUp
      {"hello", "<^A><PgUp><Enter>", "", PromptEnd::kAccepted},
      {"hello", "h<Right><Right><Enter>", "hel", PromptEnd::kAccepted},  // typing along the held text
      {"hello", "hx<Right><Enter>", "hx", PromptEnd::kAccepted},    // a different text is held now
      {"", "abc<BS><BS><Right><Enter>", "ab", PromptEnd::kAccepted},  // what was typed and deleted
      {"", "a<^P><^C>b<Enter>", "a\x03" "b", PromptEnd::kAccepted},   // Ctrl-P: a control byte
      {"", "<Esc><F2>x<Esc><Enter>", "x", PromptEnd::kAccepted},      // Esc and unbound keys ignored
      {"old", "new<^U><Esc>", "old", PromptEnd::kInterrupted},
      {"old", "new<F10>", "old", PromptEnd::kExit},
  };
  for (const auto& c : cases) {
    RememberedInput in{30, c.before};
    backend_.type(c.script);
    PromptResult r = promptInput(status_, "Find", in, keys_);
    EXPECT_EQ(r.end, c.end) << c.script;
    EXPECT_EQ(in.value, c.after) << c.script;
    // The <Esc> after <^U> must be used up too, by the message that follows an interrupt. Keys
    // left over by a failing case are drained below so that they don't leak into the next script.
    EXPECT_TRUE(backend_.exhausted()) << c.script;
    if (r.end == PromptEnd::kExit) {
      EXPECT_EQ(r.exitCode, 7);
    }
    while (!backend_.exhausted()) screen_.readKey();
  }
}

TEST_F(PromptTest, MaximumLength) {
  RememberedInput in{10, ""};
  // A and B arrive when ten characters are held and are dropped, so <BS> removes the 9 and C takes
  // the tenth place.
  backend_.type("0123456789AB<BS>C<Enter>");
  promptInput(status_, "Options", in, keys_);
  EXPECT_EQ(in.value, "012345678C");
}

TEST_F(PromptTest, DrawsPromptDefaultAndControlBytes) {
  status_.palette[0] = 0x0E;
  status_.palette[1] = 0x07;
  RememberedInput in{30, std::string("ab\x01", 3)};
  backend_.type("<Enter>");
  // The # filling makes any cell that the prompt fails to clear visible.
  screen_.writeString(1, 1, std::string(80, '#'), 0x70);
  promptInput(status_, "Find", in, keys_);
  const auto& shown = backend_.presented();
  std::string row;
  for (int c = 1; c <= 12; ++c) row.push_back(static_cast<char>(shown.at(1, c).ch));
  EXPECT_EQ(row, "Find: ab^A  ");
  EXPECT_EQ(shown.at(1, 1).attr, 0x07);   // the prompt in entry 2
  EXPECT_EQ(shown.at(1, 5).attr, 0x07);
  EXPECT_EQ(shown.at(1, 7).attr, 0x0E);   // the input in entry 1
  EXPECT_EQ(shown.at(1, 10).attr, 0x0E);  // ^A takes two cells
  EXPECT_EQ(shown.at(1, 80).ch, ' ');     // the row was cleared
  EXPECT_EQ(screen_.cursorRow(), 1);
  EXPECT_EQ(screen_.cursorColumn(), 11);
}

TEST(FitShown, ShortensTheMiddleCountingControlBytesAsTwoCells) {
  const struct {
    std::string text;
    int cells;
    std::string shown;
  } cases[] = {
      {"short", 10, "short"},
      {"abcdefghij", 10, "abcdefghij"},
      {"abcdefghij", 7, "ab...ij"},
      {"abcdefghijk", 8, "ab...ijk"},
      {"abcdef\x01" "gh", 9, "abc...gh"},  // ^A takes two cells: no room for it
  };
  // With 8 cells the dots take three, the head two and the tail the odd one, giving ab...ijk. In
  // the last case g and h use two of the tail's three cells, and ^A would need two more.
  for (const auto& c : cases) EXPECT_EQ(fitShown(c.text, c.cells), c.shown) << c.text << " " << c.cells;
}

// A message longer than the row keeps its end and ". Press <ESC>".
TEST_F(PromptTest, LongMessageIsShortenedInTheMiddle) {
  const std::string name = "/home/user/projects/" + std::string(70, 'd') + "/PROG.ASM";
  backend_.type("<Esc>");
  confirmMessage(status_, "File " + name + " not found", keys_);
  const std::string row = screen_.rowText(1);
  EXPECT_EQ(row.substr(0, 10), "File /home");
  // The tail is 34 characters and one blank, columns 46 to 80, and the cursor stands on that
  // blank.
  EXPECT_EQ(row.substr(80 - 35), "dd/PROG.ASM not found. Press <ESC> ");
  EXPECT_NE(row.find("..."), std::string::npos);
  EXPECT_EQ(screen_.cursorColumn(), 80);
}

TEST_F(PromptTest, InterruptedMessageWaitsForEsc) {
  status_.palette[3] = 0x1E;
  RememberedInput in{30, ""};
  // The message swallows x, y and <Enter> and ends at <Esc>.
  backend_.type("<^U>xy<Enter><Esc>");
  PromptResult r = promptInput(status_, "Options", in, keys_);
  EXPECT_EQ(r.end, PromptEnd::kInterrupted);
  EXPECT_TRUE(backend_.exhausted());
  EXPECT_EQ(screen_.rowText(1, 1, 28), "*** INTERRUPTED. Press <ESC>");
  EXPECT_EQ(screen_.attributeAt(1, 1), 0x1E);
  EXPECT_EQ(screen_.attributeAt(1, 20), 0x1E);
}

}  // namespace
}  // namespace vorn::editor
