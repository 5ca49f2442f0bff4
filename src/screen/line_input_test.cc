/*
 * Runs lineInput() on scripted keys over a headless backend and checks the text it returns, the
 * cells it draws, the cursor and the bell. The script has to be queued with type() before the
 * call, because lineInput() reads keys until Enter or Esc ends it. Each table case gets its own
 * backend and screen, so that keys or cells left by one cannot affect the next.
 */
#include "screen/line_input.h"

#include <gtest/gtest.h>

#include "screen/headless_backend.h"

namespace vorn::screen {
namespace {

// One editing run: `keys` is a script in the notation of backend.type(), and `what` names the case
// when a check fails.
struct Case {
  const char* what;
  LineInputSpec spec;
  const char* keys;
  std::string text;
  bool escaped;
};

// The tests of the drawing count on this place: a prompt of six characters at column 11 puts the
// field's first cell at column 17.
LineInputSpec field(std::string initial = {}, int maxLength = 10) {
  LineInputSpec s;
  s.row = 12;
  s.column = 11;
  s.maxLength = maxLength;
  s.initial = std::move(initial);
  return s;
}

// Changes its own copy of the spec and returns it, so calls can wrap field() within the table.
LineInputSpec with(LineInputSpec s, bool overwrite, bool cursorOnFirst, bool clearOnFirst) {
  s.overwrite = overwrite;
  s.cursorOnFirst = cursorOnFirst;
  s.clearOnFirstChar = clearOnFirst;
  return s;
}

TEST(LineInput, EditingKeys) {
  // In "word moves" the cursor starts after "one two"; Ctrl-Left takes it to the t, where X goes
  // in, and Home with Ctrl-Right brings it to the X, so that Y lands before it.
  const Case cases[] = {
      {"typing", field(), "prog<Enter>", "prog", false},
      {"appends to the default", field("ab"), "c<Enter>", "abc", false},
      {"Esc gives back the default", field("ab"), "xyz<Esc>", "ab", true},
      {"backspace and delete", field("abcd"), "<BS><Home><Del><Enter>", "bc", false},
      {"moves and insert", field("ac"), "<Left>b<End>d<Enter>", "abcd", false},
      {"WordStar moves", field("ac"), "<^S>b<^D>d<Enter>", "abcd", false},
      {"word moves", field("one two"), "<Ctrl-Left>X<Home><Ctrl-Right>Y<Enter>", "one YXtwo", false},
      {"Ins toggles overwrite", field("abc"), "<Home><Ins>XY<Ins>Z<Enter>", "XYZc", false},
      {"Ctrl-Y empties, Ctrl-R restores", field("abc"), "<^Y>q<^R>d<Enter>", "abcd", false},
      {"at most maxLength characters", field("", 3), "abcdef<Enter>", "abc", false},
      {"overwrite replaces, then appends", with(field("abc"), true, true, false), "XY<End>Z<Enter>", "XYcZ", false},
      {"cursor on first character", with(field("abc"), false, true, false), "X<Enter>", "Xabc", false},
      {"first character clears the default", with(field("*.asm", 18), false, false, true), "*.s19<Enter>", "*.s19", false},
      {"a first move keeps the default", with(field("*.asm", 18), false, false, true), "<Left>x<Enter>", "*.asxm", false},
      {"other keys are ignored", field("a"), "<F3><Alt-X><Enter>", "a", false},
      {"code page 437 characters", field(), "<x82><xE1><Enter>", "\x82\xE1", false},
      {"a long default is cut to maxLength", field("abcdefgh", 4), "<Enter>", "abcd", false},
      {"pasted text is typed; its line break and tab do nothing", field(), "<Paste>pr<Enter>o<Tab>g</Paste><Enter>",
       "prog", false},
  };
  for (const auto& c : cases) {
    HeadlessBackend backend;
    Screen screen(backend);
    backend.type(c.keys);
    LineInputResult r = lineInput(screen, c.spec);
    EXPECT_EQ(r.text, c.text) << c.what;
    EXPECT_EQ(r.escaped, c.escaped) << c.what;
    // Together with the overrun check this pins where the editing ended: a call that returned
    // early would leave keys unread, one that missed its Enter would ask for more.
    EXPECT_TRUE(backend.exhausted()) << c.what;
    EXPECT_EQ(backend.overrun(), 0) << c.what;
  }
}

TEST(LineInput, DrawsPromptAndFieldInTheirAttributes) {
  HeadlessBackend backend;
  Screen screen(backend);
  // Attribute 0x00 differs from both of the spec's attributes, so a cell drawn past the field
  // would show; the cursor is hidden to give the last check a state to come back to.
  screen.clear(0x00);
  screen.hideCursor();
  LineInputSpec s = field("ab", 6);
  s.prompt = "Name: ";
  s.promptAttr = 0x0E;
  s.textAttr = 0x1F;
  backend.type("c<Enter>");
  lineInput(screen, s);
  // Thirteen cells from column 11: six of prompt, the field's six (17 to 22) and one beyond it.
  EXPECT_EQ(screen.rowText(12, 11, 13), "Name: abc    ");
  EXPECT_EQ(screen.attributeAt(12, 11), 0x0E);
  EXPECT_EQ(screen.attributeAt(12, 17), 0x1F);
  EXPECT_EQ(screen.attributeAt(12, 22), 0x1F);  // the field's last cell
  EXPECT_EQ(screen.attributeAt(12, 23), 0x00);  // past it: untouched
  EXPECT_EQ(screen.cursorRow(), 12);
  EXPECT_EQ(screen.cursorColumn(), 20);  // after the text
  EXPECT_FALSE(screen.cursorVisible());  // as it was
  // The frame that the user saw while typing showed the cursor.
  EXPECT_GE(backend.frames(), 2);
}

TEST(LineInput, ALongTextScrollsInAFieldCutByTheScreensEdge) {
  HeadlessBackend backend;
  Screen screen(backend);
  LineInputSpec s;
  s.row = 25;
  s.column = 71;
  s.maxLength = 64;
  s.prompt = "File: ";  // the field has columns 77..80
  backend.type("abcdefgh<Enter>");
  LineInputResult r = lineInput(screen, s);
  EXPECT_EQ(r.text, "abcdefgh");
  // Four cells cannot hold eight characters and the cursor after them, so the text scrolls until
  // "fgh" and a blank for the cursor remain, which puts the cursor in column 80.
  EXPECT_EQ(screen.rowText(25, 77, 4), "fgh ");
  EXPECT_EQ(screen.cursorColumn(), 80);
}

TEST(LineInput, TypingPastTheLimitRingsTheBell) {
  HeadlessBackend backend;
  Screen screen(backend);
  backend.type("abc<Enter>");
  lineInput(screen, field("", 2));
  // The limit is 2: a and b fit, c is refused with one bell, and Enter still accepts.
  EXPECT_EQ(backend.bells(), 1);
}

}  // namespace
}  // namespace vorn::screen
