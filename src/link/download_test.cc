// Download (F6): what the board receives, what the window shows, pacing.

#include "link/download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "link/comm_window_fixture.h"
#include "link/terminal_text.h"

namespace vorn::link {
namespace {

using test::shown;

class DownloadTest : public test::CommWindowFixture {};

TEST_F(DownloadTest, SendsEveryByteUpToTheFirstCtrlZ) {
  struct Case {
    std::string file;
    std::string sent;
  } cases[] = {
      {"S00600004844521B\r\nS9030000FC\r\n\x1A", "S00600004844521B\r\nS9030000FC\r\n"},
      {"S00600004844521B\r\nS9030000FC\r\n", "S00600004844521B\r\nS9030000FC\r\n"},
      {"S1\nS9\n", "S1\nS9\n"},  // LF alone goes as it is
      {"ab\x1A" "cd\r\n", "ab"},
      {std::string("\x00\xFF\x1A", 3), std::string("\x00\xFF", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.file));
    writeFile("prog.s19", c.file);
    enter("<F6>prog.s19<Enter><F10>");
    EXPECT_EQ(board.receive(c.sent.size(), 10000), c.sent);
    EXPECT_EQ(board.receiveFor(50), "");
  }
}

TEST_F(DownloadTest, TheWindowShowsTheFileAsItGoesOut) {
  writeFile("prog.s19", "S1130000\r\nS9030000FC\r\n\x1A" "after\r\n");
  enter("<F6>prog.s19<Enter><F7>");
  EXPECT_EQ(textRow(1), shown("File to download : prog.s19"));
  EXPECT_EQ(textRow(2), shown("S1130000"));
  EXPECT_EQ(textRow(3), shown("S9030000FC"));
  EXPECT_EQ(textRow(4), shown(""));
}

TEST_F(DownloadTest, EmptyEscapedMissingAndRefusedFilesSendNothing) {
  writeFile("empty.s19", "");
  std::filesystem::create_directory(dir_ / "sub");
  struct Case {
    const char* keys;
    const char* said;  // the row above the cursor afterwards
  } cases[] = {
      {"<F6>empty.s19<Enter>", "File to download : empty.s19"},
      {"<F6>typed<Esc>", "File to download : typed"},
      {"<F6>nosuch.s19<Enter>", "File not found : nosuch.s19                  "},
      {"<F6>sub<Enter>", "Cannot read sub : is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::string above, last;
    backend.type(c.keys);
    waitUntil([&] {
      above = textRow(3);
      last = textRow(4);
      return true;
    });
    enter("<F10>");
    EXPECT_EQ(above, shown(c.said));
    EXPECT_EQ(last, shown(""));
    EXPECT_EQ(board.receiveFor(50), "");
  }
}

TEST_F(DownloadTest, TheNameTakesThirtyCharacters) {
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz.s19";
  ASSERT_EQ(thirty.size(), 30u);
  writeFile(thirty, "thirty");
  enter("<F6>" + thirty + "X<Enter><F7>");
  EXPECT_EQ(backend.bells(), 1);  // the 31st character is refused
  EXPECT_EQ(board.receive(6), "thirty");
}

TEST_F(DownloadTest, AReadErrorStopsTheDownloadAndTheWindowGoesOn) {
  backend.type("<F6>/proc/self/mem<Enter>");
  waitForText(23, "Read error");
  backend.type("z");
  std::string got;
  waitUntil([&] {
    got += board.receive(1, 0);
    return got == "z";
  });
  enter("<F7>");
  EXPECT_EQ(textRow(3), shown("Read error in /proc/self/mem : Input/output error - download stopped"));
}

// A board that takes nothing (its side of the line is never read, then
// it goes away altogether): after three time-outs in a row the download
// stops with a line of its own, the rest of the file is not tried, and
// the keys typed during it are handled afterwards.
TEST_F(DownloadTest, ABoardThatTakesNothingStopsTheDownload) {
  const std::string file(256 << 10, 'x');  // far more than the device holds
  writeFile("big.s19", file);
  int stopped = 0;  // the text row of the line, once shown
  const auto stopShown = [&] {
    for (int i = 1; i <= 24 - bottom - 2; ++i)
      if (textRow(i) == shown(kDownloadStopped)) stopped = i;
    return stopped != 0;
  };
  struct Phase {
    const char* name;
    bool hangUpFirst;
  } phases[] = {{"NeverReads", false}, {"GoneAway", true}};
  for (const Phase& p : phases) {
    SCOPED_TRACE(p.name);
    if (p.hangUpFirst) {
      board.hangUp();
      waitForText(23, "Lost ");
    }
    stopped = 0;
    backend.type("<F6>big.s19<Enter><F8>");  // F8 waits for the download's end
    waitUntil(stopShown);
    enter("<F7>");
    EXPECT_EQ(bottom, p.hangUpFirst ? 16 : 17);
    ASSERT_GE(stopped, 3);
    EXPECT_EQ(textRow(stopped - 1), shown(std::string("x") + std::string(kTimeoutText)));
    EXPECT_EQ(textRow(stopped - 2), shown(std::string("x") + std::string(kTimeoutText)));
    EXPECT_EQ(textRow(stopped + 1), shown(""));
    if (!p.hangUpFirst) {
      EXPECT_LT(board.receive(file.size(), 100).size(), file.size());
    }
  }
}

// The pauses are measured on the board side: they are lower bounds, as
// nothing can make the bytes come sooner.
TEST_F(DownloadTest, PacingPausesAfterEachByteAndEachLineEnd) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string file;
    int minimumGapMs;  // between the two bytes below
    std::size_t gapAfter;
  } cases[] = {
      {{{"VORN_LINE_DELAY", "150"}}, "ab\ncd\n", 150, 2},  // after the first LF
      {{{"VORN_CHAR_DELAY", "60"}}, "abcd", 60, 1},
      {{{"VORN_CHAR_DELAY", "40"}, {"VORN_LINE_DELAY", "80"}}, "a\r\nb", 120, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    env = c.env;
    writeFile("paced.s19", c.file);
    std::vector<std::chrono::steady_clock::time_point> arrivals;
    std::string got;
    std::thread boardSide([&] {
      while (got.size() < c.file.size()) {
        const std::string b = board.receive(1, 10000);
        if (b.empty()) return;
        got += b;
        arrivals.push_back(std::chrono::steady_clock::now());
      }
    });
    enter("<F6>paced.s19<Enter><F10>");
    boardSide.join();
    ASSERT_EQ(got, c.file);
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(arrivals[c.gapAfter + 1] - arrivals[c.gapAfter]);
    // Two thirds: the board may read the earlier byte late, never the later one early.
    EXPECT_GE(gap.count(), c.minimumGapMs * 2 / 3);
  }
}

TEST(DownloadPacing, FromTheEnvironment) {
  struct Case {
    const char* charDelay;
    const char* lineDelay;
    DownloadPacing pacing;
  } cases[] = {
      {nullptr, nullptr, {0, 0}}, {"5", "250", {5, 250}}, {"", "x", {0, 0}},
      {"-3", "12ms", {0, 0}},     {"0", "0", {0, 0}},     {"99999", "10000", {10000, 10000}},
  };
  for (const Case& c : cases) {
    const DownloadPacing p = pacingFromEnvironment([&](const char* name) -> const char* {
      return std::string_view(name) == "VORN_CHAR_DELAY" ? c.charDelay
             : std::string_view(name) == "VORN_LINE_DELAY" ? c.lineDelay
                                                            : nullptr;
    });
    EXPECT_EQ(p.charDelayMs, c.pacing.charDelayMs) << (c.charDelay ? c.charDelay : "unset");
    EXPECT_EQ(p.lineDelayMs, c.pacing.lineDelayMs) << (c.lineDelay ? c.lineDelay : "unset");
  }
}

}  // namespace
}  // namespace vorn::link
