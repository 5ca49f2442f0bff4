/*
 * Checks the message box, the shortening of long texts and the key-reading helpers against a
 * headless backend. Scripted keys go in through the backend, and the tests then look at the
 * screen's cells, the frames presented and the cursor state.
 */
#include "shell/messages.h"

#include <gtest/gtest.h>

#include "screen/headless_backend.h"

namespace vorn::shell {
namespace {

class MessagesTest : public ::testing::Test {
 protected:
  screen::HeadlessBackend backend;
  // Built from backend, so it has to be declared after it: members are constructed in declaration
  // order.
  screen::Screen screen{backend};
  ShellColours colours{0x0E, 0x07, 0x03, 0x1E};
};

struct BoxCase {
  int length;
  int left;
  int right;
};
// GoogleTest finds this by argument-dependent lookup, so it stays in BoxCase's namespace.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.length << " characters"; }

class MessageBoxGeometry : public MessagesTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBoxGeometry, FrameAndTextWhereTheLengthPutsThem) {
  const BoxCase c = GetParam();
  // Attribute 0x00 differs from the frame's 0x0E and the text's 0x03, so a cell that showMessage
  // never touched can be told from one it drew.
  screen.clear(0x00);
  const std::string text(static_cast<std::size_t>(c.length), 'm');
  showMessage(screen, colours, text);
  EXPECT_EQ(screen.charAt(11, c.left), 0xD5);
  EXPECT_EQ(screen.charAt(11, c.right), 0xB8);
  EXPECT_EQ(screen.charAt(13, c.left), 0xD4);
  EXPECT_EQ(screen.charAt(13, c.right), 0xBE);
  EXPECT_EQ(screen.charAt(12, c.left), 0xB3);
  EXPECT_EQ(screen.charAt(12, c.right), 0xB3);
  EXPECT_EQ(screen.attributeAt(11, c.left), 0x0E);
  EXPECT_EQ(screen.attributeAt(12, c.right), 0x0E);
  EXPECT_EQ(screen.rowText(12, c.left + 1, c.length), text);
  if (c.length > 0) {
    EXPECT_EQ(screen.attributeAt(12, c.left + 1), 0x03);
  }
  // The cell between the text and the right edge is not cleared.
  EXPECT_EQ(screen.charAt(12, c.right - 1), ' ');
  EXPECT_EQ(screen.attributeAt(12, c.right - 1), 0x00);
  // Nothing outside the box.
  if (c.left > 1) {
    EXPECT_EQ(screen.attributeAt(12, c.left - 1), 0x00);
  }
  if (c.right < 80) {
    EXPECT_EQ(screen.attributeAt(12, c.right + 1), 0x00);
  }
  EXPECT_EQ(screen.attributeAt(10, c.left), 0x00);
  EXPECT_EQ(screen.attributeAt(14, c.left), 0x00);
}

// Left is (80 - n) div 4, rounded down, and right is left + n + 2. For 43 characters, 37 div 4
// gives 9 and 9 + 43 + 2 gives 54.
INSTANTIATE_TEST_SUITE_P(Lengths, MessageBoxGeometry,
                         ::testing::Values(BoxCase{76, 1, 79}, BoxCase{40, 10, 52},
                                           BoxCase{43, 9, 54}, BoxCase{1, 19, 22},
                                           BoxCase{0, 20, 22}));

TEST_F(MessagesTest, LongTextKeepsItsEndsAndStaysOnTheScreen) {
  const std::string name = "/home/user/projects/with/a/rather/long/path/to/the/source/PROG.ASM";
  // This makes 111 characters. fitMessage keeps 24 from the start, 3 dots and the last 49, which
  // is 76 in all, so the file name and the key prompt survive.
  const std::string text = "Unable to create output file " + name + " Hit any key ...";
  const std::string shown = fitMessage(text);
  EXPECT_EQ(shown.size(), 76u);
  EXPECT_EQ(shown.rfind("Unable to create", 0), 0u);
  EXPECT_NE(shown.find("PROG.ASM Hit any key ..."), std::string::npos);
  showMessage(screen, colours, text);
  EXPECT_EQ(screen.charAt(11, 1), 0xD5);
  EXPECT_EQ(screen.charAt(11, 79), 0xB8);
}

TEST_F(MessagesTest, AskYesNoIgnoresOtherKeysAndRestoresTheCursor) {
  struct Case {
    const char* script;
    bool answer;
  };
  // Each script ends with its answer, so exhausted() shows that the keys before it were passed
  // over and none was left unread.
  for (const Case& c : {Case{"xq<F5>y", true}, Case{"<Enter>N", false}, Case{"<Esc>Y", true},
                        Case{"n", false}}) {
    backend.type(c.script);
    const int framesBefore = backend.frames();
    EXPECT_EQ(askYesNo(screen, colours, "File modified. Save it? (Y/N) "), c.answer) << c.script;
    EXPECT_TRUE(backend.exhausted()) << c.script;
    EXPECT_TRUE(screen.cursorVisible());
    // The question was on the screen while keys were read.
    EXPECT_GT(backend.frames(), framesBefore);
    // The question has 30 characters, so the box starts at 50 div 4 = 12 and the text at column
    // 13.
    EXPECT_EQ(backend.presented().at(12, 13).ch, 'F');
    EXPECT_EQ(screen.rowText(12, 13, 30), "File modified. Save it? (Y/N) ");
  }
}

// Records the cursor state of every frame presented.
class CursorRecordingBackend : public screen::HeadlessBackend {
 public:
  void present(const screen::CellGrid& grid, const screen::CursorState& cursor) override {
    HeadlessBackend::present(grid, cursor);
    visible.push_back(cursor.visible);
  }
  std::vector<bool> visible;
};

TEST(AskYesNo, HidesTheCursorWhileWaiting) {
  CursorRecordingBackend backend;
  screen::Screen screen(backend);
  backend.type("ky");
  askYesNo(screen, ShellColours{}, "Q? ");
  // One frame for each key read: k is refused and y accepted, both with the cursor hidden.
  EXPECT_EQ(backend.visible, (std::vector<bool>{false, false}));
  EXPECT_TRUE(screen.cursorVisible());
}

TEST_F(MessagesTest, WaitForAnyKeyTakesAnExtendedKeyWhole) {
  // Were F5 taken as two halves, the next read would return its second half instead of x.
  backend.type("<F5>x");
  waitForAnyKey(screen);
  EXPECT_EQ(screen.readKey(), screen::Key::character('x'));
}

}  // namespace
}  // namespace vorn::shell
