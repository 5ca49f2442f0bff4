#include "screen/help_viewer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "screen/headless_backend.h"

namespace vorn::screen {
namespace {

// Keeps the frame that was shown whenever a key was read.
class SnapshotBackend : public HeadlessBackend {
 public:
  Key readKey() override {
    shots.push_back(presented());
    return HeadlessBackend::readKey();
  }
  std::vector<CellGrid> shots;
};

std::string rowText(const CellGrid& g, int row, int column = 1, int count = kColumns) {
  std::string s;
  for (int c = column; c < column + count && c <= kColumns; ++c) s += static_cast<char>(g.at(row, c).ch);
  return s;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

constexpr Rect kTopicWindow{15, 2, 80, 22};  // 19 text rows, 62 text columns

class HelpViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vorn-helpview-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    // Something for the windows to cover and give back.
    for (int row = 1; row <= kRows; ++row) screen.writeString(row, 1, std::string(kColumns, 'a' + row % 26), 0x07);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Topic n is titled "Topic n"; topic 2 holds 40 numbered lines.
  std::string writeFile(int topics) {
    std::string text = std::string(kHelpSignature) + "\nA test file.\n";
    for (int n = 1; n <= topics; ++n) {
      text += "@topic Topic " + std::to_string(n) + "\n";
      const int lines = n == 2 ? 40 : 1;
      for (int i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + " of topic " + std::to_string(n) + "\n";
    }
    const std::string path = dir_ + "/EDHELP.HLP";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
  }

  HelpWindowSpec spec() const {
    HelpWindowSpec s;
    s.topicWindow = kTopicWindow;
    s.columns = 2;
    s.colours = HelpColours{0x0E, 0x0E, 0x03, 0x1E};
    return s;
  }

  std::string dir_;
  SnapshotBackend backend;
  Screen screen{backend};
  HelpViewer viewer{screen};
};

TEST_F(HelpViewerTest, IndexShowsTheTitlesInTwoColumnsAndReturnsTheChoice) {
  ASSERT_EQ(viewer.open(writeFile(5), spec()), kHelpOpened);
  const CellGrid before = screen.grid();
  screen.placeCursor(24, 7);
  screen.hideCursor();
  backend.type("<Right><Down><Enter>");
  EXPECT_EQ(viewer.pickTopic(2, 2, 10), 4);
  EXPECT_EQ(screen.grid(), before);
  EXPECT_EQ(screen.cursor(), (CursorState{24, 7, false}));

  // At the first key: a frame from column 2 on rows 2 to 10, "Topic 1" and
  // "Topic 2" side by side on the first row, the selection on topic 1.
  const CellGrid& first = backend.shots.at(0);
  EXPECT_EQ(first.at(2, 2).ch, 0xD5);
  EXPECT_EQ(first.at(10, 2).ch, 0xD4);
  EXPECT_NE(rowText(first, 2).find(" Help "), std::string::npos);
  EXPECT_EQ(trimmed(rowText(first, 3, 3, 18)), " Topic 1  Topic 2");
  EXPECT_EQ(trimmed(rowText(first, 4, 3, 18)), " Topic 3  Topic 4");
  EXPECT_EQ(trimmed(rowText(first, 5, 3, 18)), " Topic 5");
  EXPECT_EQ(first.at(3, 4).attr, 0x1E);
  EXPECT_EQ(first.at(3, 13).attr, 0x03);
  // Right moved to topic 2, Down to topic 4.
  EXPECT_EQ(backend.shots.at(2).at(4, 13).attr, 0x1E);
}

TEST_F(HelpViewerTest, IndexKeys) {
  ASSERT_EQ(viewer.open(writeFile(20), spec()), kHelpOpened);
  const struct {
    const char* keys;
    int topic;
  } cases[] = {
      {"<Esc>", 0},
      {"<Enter>", 1},
      {"<End><Enter>", 20},
      {"<End><Home><Enter>", 1},
      {"<Down><Down><Enter>", 5},
      {"<Right><Right><Left><Enter>", 2},
      {"<Left><Up><Enter>", 1},                  // nothing before the first
      {"<End><Right><Down><Enter>", 20},         // nothing after the last
      {"<PgDn><Enter>", 15},                     // 7 rows of 2 further on
      {"<End><PgUp><Enter>", 6},
      {"<^X><^D><^E><Enter>", 2},
      {"t<Enter>", 2},                           // the next title with a T
  };
  for (const auto& c : cases) {
    // The selection comes back where the last pick left it: start afresh.
    ASSERT_EQ(viewer.open(writeFile(20), spec()), kHelpOpened);
    backend.type(c.keys);
    EXPECT_EQ(viewer.pickTopic(2, 2, 10), c.topic) << c.keys;
    EXPECT_TRUE(backend.exhausted()) << c.keys;
  }
}

TEST_F(HelpViewerTest, IndexScrollsAndMarksWhatLiesBeyond) {
  ASSERT_EQ(viewer.open(writeFile(20), spec()), kHelpOpened);
  backend.type("<End><Esc>");
  EXPECT_EQ(viewer.pickTopic(2, 2, 10), 0);
  const CellGrid& top = backend.shots.at(0);
  const CellGrid& bottom = backend.shots.at(1);
  const int right = 2 + 2 * 10 + 1;  // two cells of "Topic 20" and a blank either side
  EXPECT_EQ(top.at(10, right - 2).ch, 0x19);  // more below
  EXPECT_EQ(top.at(2, right - 2).ch, 0xCD);
  EXPECT_EQ(trimmed(rowText(bottom, 9, 3, 20)), " Topic 19  Topic 20");
  EXPECT_EQ(bottom.at(2, right - 2).ch, 0x18);  // more above
  EXPECT_EQ(bottom.at(10, right - 2).ch, 0xCD);
}

TEST_F(HelpViewerTest, TopicScrollsAndEscapeGivesTheScreenBack) {
  ASSERT_EQ(viewer.open(writeFile(3), spec()), kHelpOpened);
  const CellGrid before = screen.grid();
  screen.placeCursor(5, 5);
  backend.type("<Down><PgDn><End><Up><PgUp><Home><^C><Esc>");
  EXPECT_TRUE(viewer.showTopic(2));
  EXPECT_EQ(screen.grid(), before);
  EXPECT_EQ(screen.cursor(), (CursorState{5, 5, true}));

  // The first text row and the last (rows 3 and 21), text from column 17.
  const struct {
    int firstLine;
    int lastLine;
  } expected[] = {{1, 19}, {2, 20}, {21, 39}, {22, 40}, {21, 39}, {2, 20}, {1, 19}, {20, 38}};
  ASSERT_EQ(backend.shots.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const CellGrid& g = backend.shots[i];
    EXPECT_EQ(trimmed(rowText(g, 3, 17, 62)), "line " + std::to_string(expected[i].firstLine) + " of topic 2") << i;
    EXPECT_EQ(trimmed(rowText(g, 21, 17, 62)), "line " + std::to_string(expected[i].lastLine) + " of topic 2") << i;
    EXPECT_EQ(g.at(2, 78).ch, expected[i].firstLine > 1 ? 0x18 : 0xCD) << i;
    EXPECT_EQ(g.at(22, 78).ch, expected[i].lastLine < 40 ? 0x19 : 0xCD) << i;
  }
  const CellGrid& g = backend.shots[0];
  EXPECT_NE(rowText(g, 2).find(" Topic 2 "), std::string::npos);
  EXPECT_NE(rowText(g, 22).find("Esc: back to the index"), std::string::npos);
  EXPECT_EQ(g.at(3, 16).attr, 0x03);
  EXPECT_EQ(g.at(2, 15).attr, 0x0E);
}

TEST_F(HelpViewerTest, AShortTopicDoesNotScroll) {
  ASSERT_EQ(viewer.open(writeFile(3), spec()), kHelpOpened);
  backend.type("<PgDn><End><Down><Esc>");
  EXPECT_TRUE(viewer.showTopic(3));
  for (const CellGrid& g : backend.shots) {
    EXPECT_EQ(trimmed(rowText(g, 3, 17, 62)), "line 1 of topic 3");
    EXPECT_EQ(g.at(22, 78).ch, 0xCD);
  }
}

TEST_F(HelpViewerTest, NoSuchTopicOrNoFile) {
  EXPECT_FALSE(viewer.showTopic(1));
  EXPECT_EQ(viewer.pickTopic(2, 2, 10), 0);
  ASSERT_EQ(viewer.open(writeFile(3), spec()), kHelpOpened);
  EXPECT_FALSE(viewer.showTopic(0));
  EXPECT_FALSE(viewer.showTopic(4));
  viewer.close();
  EXPECT_FALSE(viewer.isOpen());
  EXPECT_FALSE(viewer.showTopic(1));
  EXPECT_TRUE(backend.shots.empty());  // nothing waited for a key
}

TEST_F(HelpViewerTest, OpenFailures) {
  const std::string good = writeFile(3);
  HelpWindowSpec offScreen = spec();
  offScreen.topicWindow = Rect{15, 2, 81, 22};
  EXPECT_EQ(viewer.open(good, offScreen), kHelpNoWindow);
  HelpWindowSpec narrow = spec();
  narrow.topicWindow = Rect{15, 2, 18, 22};
  EXPECT_EQ(viewer.open(good, narrow), kHelpNoWindow);
  EXPECT_EQ(viewer.open(dir_ + "/NONE.HLP", spec()), kHelpMissing);
  EXPECT_FALSE(viewer.isOpen());

  // The lines must fit the window: 62 columns here, so a file with a
  // line of 63 is damaged, and so is every file for a smaller window.
  const std::string wide = dir_ + "/WIDE.HLP";
  std::FILE* f = std::fopen(wide.c_str(), "wb");
  std::fprintf(f, "%s\n@topic A\n%s\n", std::string(kHelpSignature).c_str(), std::string(63, 'x').c_str());
  std::fclose(f);
  EXPECT_EQ(viewer.open(wide, spec()), kHelpDamaged);
  EXPECT_EQ(viewer.errorLine(), 3);
  HelpWindowSpec wider = spec();
  wider.topicWindow = Rect{14, 2, 80, 22};
  EXPECT_EQ(viewer.open(wide, wider), kHelpOpened);
}

}  // namespace
}  // namespace vorn::screen
