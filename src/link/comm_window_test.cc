// The communication window, headless, with a pseudo-terminal board.

#include "link/comm_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/comm_window_fixture.h"
#include "link/terminal_text.h"
#include "screen/console.h"
#include "screen/frame.h"

namespace vorn::link {
namespace {

using test::shown;

class CommWindowTest : public test::CommWindowFixture {};

TEST(CommKeyLine, PiecesAndColours) {
  const std::string line = buildCommKeyLine();
  screen::HeadlessBackend backend;
  screen::Screen screen(backend);
  screen::writeColoured(screen, screen::kColourTextPalette, 5, 25, line);
  const std::string text = "F1-Help  F2-View  F6-Download  F7-Editor  F8,F9-Resize  F10-Close window ";
  EXPECT_EQ(text.size(), 73u);
  EXPECT_EQ(screen.rowText(25, 5, 73), text);
  EXPECT_EQ(screen.rowText(25, 78, 3), "   ");  // ends at column 77
  EXPECT_EQ(screen.attributeAt(25, 5), 0x0E);   // F1
  EXPECT_EQ(screen.attributeAt(25, 7), 0x07);   // -Help
  EXPECT_EQ(screen.attributeAt(25, 47), 0x0E);  // F8,F9
  EXPECT_EQ(screen.attributeAt(25, 51), 0x0E);
  EXPECT_EQ(screen.attributeAt(25, 52), 0x07);  // -Resize
}

TEST_F(CommWindowTest, FirstEntryDrawsTheWindowBelowAShorterEditor) {
  // Whatever the editor had on rows 20 to 25 goes.
  for (int r = 1; r <= 25; ++r) screen.writeString(r, 1, std::string(80, 'e'), 0x1F);
  waitUntil([&] { return screen.cursorRow() == 24 && screen.cursorColumn() == 2; });
  enter("<F7>");
  EXPECT_TRUE(open);
  EXPECT_EQ(bottom, 18);
  EXPECT_TRUE(port.isOpen());
  // Top frame on row 20 with the title centred, in the frame colour.
  const std::string top = rowText(20);
  EXPECT_EQ(static_cast<std::uint8_t>(top[0]), 0xD5);
  EXPECT_EQ(static_cast<std::uint8_t>(top[79]), 0xB8);
  EXPECT_EQ(top.substr(33, 13), " COMM WINDOW ");
  EXPECT_EQ(screen.attributeAt(20, 40), 0x0E);
  for (int r = 21; r <= 24; ++r) {
    EXPECT_EQ(static_cast<std::uint8_t>(rowText(r)[0]), 0xB3) << r;
    EXPECT_EQ(screen.rowText(r, 2, 78), std::string(78, ' ')) << r;
    EXPECT_EQ(screen.attributeAt(r, 2), 0x0E) << r;
  }
  EXPECT_EQ(static_cast<std::uint8_t>(rowText(25)[0]), 0xD4);
  EXPECT_EQ(screen.rowText(25, 5, 9), "F1-Help  ");
  EXPECT_EQ(static_cast<std::uint8_t>(rowText(25)[79]), 0xBE);
  // The editor's rows above are untouched; it redraws them itself.
  EXPECT_EQ(rowText(19), std::string(80, 'e'));
}

TEST_F(CommWindowTest, TypedKeysGoToTheBoardAndOnlyItsEchoIsShown) {
  // A, B, Enter and Ctrl-C are sent; F3 and Left are extended keys without
  // a command and send nothing.
  backend.type("AB<Enter><^C><F3><Left>");
  std::string got;
  waitUntil([&] {
    got += board.receive(4, 0);
    return got.size() >= 4;
  });
  waitUntil([&] { return textRow(4) == shown("") && textRow(3) == shown(""); });
  waitUntil([&] { return board.send("AB\r\n"); });
  waitForText(23, "AB");
  enter("<F7>");
  EXPECT_EQ(got, "AB\r\x03");
  EXPECT_EQ(board.receiveFor(100), "");
  EXPECT_EQ(textRow(3), shown("AB"));
  EXPECT_EQ(textRow(4), shown(""));
}

TEST_F(CommWindowTest, ReceivedControlBytesActAsOnATeletype) {
  // Five lines in four rows scroll the first away; two backspaces and an X
  // overwrite the v; the bell rings; 0x01 is a glyph (over the e); 80
  // characters wrap.
  const std::string wide = std::string(78, 'w') + "ZZ";
  waitUntil([&] { return board.send("one\r\ntwo\r\nthree\r\nfour\r\nfive\b\bX\x07\x01\r\n" + wide); });
  waitForText(24, "ZZ");
  enter("<F7>");
  EXPECT_EQ(textRow(1), shown("four"));
  EXPECT_EQ(textRow(2), shown("fiX\x01"));
  EXPECT_EQ(textRow(3), std::string(78, 'w'));
  EXPECT_EQ(textRow(4), shown("ZZ"));
  EXPECT_EQ(backend.bells(), 1);
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 4);
}

TEST_F(CommWindowTest, BackspaceStopsAtTheFirstColumn) {
  waitUntil([&] { return board.send("ab\b\b\b\bc"); });
  waitForText(24, "cb");
  enter("<F7>");
  EXPECT_EQ(textRow(4), shown("cb"));
}

TEST_F(CommWindowTest, ResizingMovesTheFrameAndKeepsTheText) {
  struct Case {
    const char* keys;
    int bottom;
    int largest;  // the smallest B on the way
  } cases[] = {
      {"<F9>", 18, 18},  // the default size is the smallest
      {"<F8>", 17, 17},
      {"<F8><F8><F8><F8><F8><F8><F8><F8>", 11, 11},  // seven steps, then nothing
      {"<F8><F8><F8><F9>", 16, 15},
      {"<F8><F8><F8><F9><F9><F9>", 18, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // The editor's rows, as it drew them before the window opened.
    for (int r = 1; r <= 19; ++r) screen.writeString(r, 1, std::string(80, 'e'), 0x1F);
    waitUntil([&] { return board.send("\r\nkept"); });
    waitForText(24, "kept");
    enter(std::string(c.keys) + "<F7>");
    EXPECT_EQ(bottom, c.bottom);
    EXPECT_EQ(static_cast<std::uint8_t>(rowText(c.bottom + 2)[0]), 0xD5);
    EXPECT_NE(rowText(c.bottom + 2).find(" COMM WINDOW "), std::string::npos);
    EXPECT_EQ(static_cast<std::uint8_t>(rowText(c.bottom + 3)[0]), 0xB3);
    EXPECT_EQ(static_cast<std::uint8_t>(rowText(25)[0]), 0xD4);
    EXPECT_EQ(screen.rowText(25, 5, 9), "F1-Help  ");
    bool found = false;
    for (int r = c.bottom + 3; r <= 24; ++r) found = found || screen.rowText(r, 2, 4) == "kept";
    EXPECT_TRUE(found);
    // The rows the window gave back are blank, nothing of its frame left;
    // those it never had are as the editor left them.
    for (int r = c.largest + 2; r <= c.bottom + 1; ++r) EXPECT_EQ(rowText(r), std::string(80, ' ')) << r;
    for (int r = 1; r < c.largest + 2 && r <= 19; ++r) EXPECT_EQ(rowText(r), std::string(80, 'e')) << r;
    enter("<F10>");
  }
}

// Shrinking gives up a row of the text area. The row the cursor is on -
// the line the board is writing - stays in view, and what arrives next
// continues it, not some other line.
TEST_F(CommWindowTest, ShrinkingKeepsTheLineBeingWritten) {
  struct Case {
    const char* name;
    const char* afterGrowing;  // sent while the window is one row larger
    int lastRow;                    // the screen row that then ends with it
    std::vector<std::string> rows;  // the text rows after the shrink and "X"
  } cases[] = {
      // The cursor on the bottom row: the top row goes.
      {"CursorOnTheBottomRow", "\r\nfive", 24, {"two", "three", "four", "fiveX"}},
      // The bottom row is the blank one growing added: it goes.
      {"BlankBottomRow", "", 23, {"one", "two", "three", "fourX"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    waitUntil([&] { return board.send("one\r\ntwo\r\nthree\r\nfour"); });
    waitForText(24, "four");
    backend.type("<F8>");
    waitUntil([&] { return bottom == 17 && board.send(c.afterGrowing); });
    waitForText(c.lastRow, *c.afterGrowing ? "five" : "four");
    backend.type("<F9>");
    waitUntil([&] { return bottom == 18 && board.send("X"); });
    waitForText(24, "X");
    enter("<F7>");
    ASSERT_EQ(bottom, 18);
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(textRow(static_cast<int>(i) + 1), shown(c.rows[i])) << i + 1;
    enter("<F10>");
  }
}

TEST_F(CommWindowTest, ParkedWindowShowsWhatArrivedMeanwhileInOrder) {
  enter("<F8><F7>");
  ASSERT_EQ(bottom, 17);
  std::string sent;
  for (int i = 0; i < 40; ++i) sent += "line " + std::to_string(i) + "\r\n";
  sent += "end";
  ASSERT_TRUE(board.send(sent));
  // Nothing is drawn while the editor runs; the ring holds it all.
  ASSERT_TRUE(test::eventually([&] { return port.held() == sent.size(); }));
  EXPECT_EQ(textRow(5), shown(""));
  waitUntil([&] { return port.held() == 0 && textRow(5) == shown("end"); });
  enter("<F7>");
  EXPECT_EQ(bottom, 17);  // the size is kept
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(textRow(i), shown("line " + std::to_string(35 + i))) << i;
  EXPECT_EQ(port.dropped(), 0u);
}

// Twice the ring in one burst while the window runs: what does not fit
// waits in the device until the window has made room, and nothing is lost.
TEST_F(CommWindowTest, ABurstLargerThanTheRingIsShownWhole) {
  std::vector<std::string> lines;
  std::string sent;
  for (int i = 0; sent.size() < 8400; ++i) {
    lines.push_back("burst line " + std::to_string(i));
    sent += lines.back() + "\r\n";
  }
  sent += "end";
  waitUntil([&] { return board.send(sent); });
  waitForText(24, "end");
  enter("<F7>");
  EXPECT_EQ(port.dropped(), 0u);
  EXPECT_EQ(port.stored(), sent.size());
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(textRow(i), shown(lines[lines.size() - 4 + static_cast<std::size_t>(i)])) << i;
  EXPECT_EQ(textRow(4), shown("end"));
}

TEST_F(CommWindowTest, CloseThenEnterSetsUpAfreshWithAnEmptyRing) {
  enter("<F8><F8><F10>");
  EXPECT_FALSE(open);
  EXPECT_EQ(bottom, 24);
  EXPECT_FALSE(port.isOpen());
  ASSERT_TRUE(board.send("stale"));  // to a closed port
  board.receiveFor(50);              // the closed device's own echo, if any
  waitUntil([&] { return screen.cursorRow() == 24; });
  waitUntil([&] { return board.send("fresh"); });
  waitForText(24, "fresh");
  enter("<F7>");
  EXPECT_TRUE(open);
  EXPECT_EQ(bottom, 18);
  EXPECT_EQ(textRow(4), shown("fresh"));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(textRow(i), shown("")) << i;
}

TEST_F(CommWindowTest, APortThatCannotBeOpenedIsSaidInOneLine) {
  const std::string longName = "/nonexistent/" + std::string(70, 'a') + "/ttyVORN";
  struct Case {
    std::string device;
    std::string said;
  } cases[] = {
      {"/nonexistent/ttyVORN", "Cannot open /nonexistent/ttyVORN : no such device"},
      {longName, "Cannot open /nonexistent/aaaaaaaaaa...aaaaaaaaaaaaaaa/ttyVORN : no such device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    SerialPort missing([&c](const char* name) -> const char* {
      return std::string_view(name) == "VORN_COM1" ? c.device.c_str() : nullptr;
    });
    CommWindow other(screen, missing);
    open = false;
    backend.type("typed<F7>");
    other.enter(context(), open, bottom);
    EXPECT_TRUE(open);  // the window works the same, only nothing arrives
    EXPECT_EQ(textRow(3), shown(c.said));
    EXPECT_EQ(textRow(4), shown(""));  // typed keys went nowhere, silently
  }
}

TEST_F(CommWindowTest, ABoardThatGoesAwayIsSaidOnceAndSendsTimeOut) {
  waitUntil([&] { return board.send("hello"); });
  waitForText(24, "hello");
  waitUntil([&] {
    board.hangUp();
    return true;
  });
  waitForText(23, "Lost ");
  backend.type("x");
  waitForText(23, std::string(kTimeoutText));
  enter("<F7>");
  EXPECT_EQ(textRow(1), shown("hello"));
  EXPECT_EQ(textRow(2).rfind("Lost " + board.devicePath() + " : ", 0), 0u) << textRow(2);
  EXPECT_EQ(textRow(3), shown(kTimeoutText));
  EXPECT_EQ(textRow(4), shown(""));
}

TEST_F(CommWindowTest, HelpIsCalledAndTheTerminalGoesOn) {
  int calls = 0;
  help = [&] {
    ++calls;
    // The help draws where it likes and makes another text window current.
    screen::setTextWindow(screen, screen::Rect{15, 2, 60, 10}, 0x70);
    screen.placeCursor(5, 20);
  };
  waitUntil([&] { return board.send("ab"); });
  waitForText(24, "ab");
  backend.type("<F1>");
  waitUntil([&] { return calls == 1; });
  waitUntil([&] { return board.send("cd"); });
  waitForText(24, "abcd");
  enter("<F7>");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(textRow(4), shown("abcd"));
}

TEST_F(CommWindowTest, PagingKeysDoNothingWithoutAViewedFile) {
  for (int r = 1; r <= 19; ++r) screen.writeString(r, 1, std::string(80, 'e'), 0x1F);
  enter("<Home><Up><Down><PgUp><PgDn><F7>");
  for (int r = 1; r <= 19; ++r) EXPECT_EQ(rowText(r), std::string(80, 'e')) << r;
  EXPECT_EQ(board.receiveFor(50), "");
}

}  // namespace
}  // namespace vorn::link
