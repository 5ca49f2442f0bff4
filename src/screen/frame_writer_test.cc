#include "screen/frame_writer.h"

#include <gtest/gtest.h>

#include <random>

#include "screen/cp437.h"

namespace vorn::screen {
namespace {

// A terminal that already shows a blank 0x07 screen, cursor hidden.
WriterState blankTerminal() {
  WriterState s;
  s.valid = true;
  s.attr = 0x07;
  s.cursorVisible = 0;
  return s;
}

CursorState hidden() { return CursorState{1, 1, false}; }

struct Change {
  int row, column;
  Cell cell;
};

TEST(FrameWriter, SendsOnlyWhatChanged) {
  struct Case {
    const char* what;
    std::vector<Change> changes;
    std::string expected;
  } cases[] = {
      {"nothing changed", {}, ""},
      {"one cell", {{5, 10, {'A', 0x07}}}, "\x1b[5;10HA"},
      {"adjacent cells need one move", {{5, 10, {'A', 0x07}}, {5, 11, {'B', 0x07}}}, "\x1b[5;10HAB"},
      {"a short gap is rewritten", {{5, 10, {'A', 0x07}}, {5, 12, {'B', 0x07}}}, "\x1b[5;10HA B"},
      {"a long gap is skipped forward", {{5, 10, {'A', 0x07}}, {5, 30, {'B', 0x07}}}, "\x1b[5;10HA\x1b[19CB"},
      {"another row is addressed", {{5, 10, {'A', 0x07}}, {6, 1, {'B', 0x07}}}, "\x1b[5;10HA\x1b[6;1HB"},
      {"colour only where it changes",
       {{1, 1, {'a', 0x1E}}, {1, 2, {'b', 0x1E}}, {1, 3, {'c', 0x1F}}},
       "\x1b[H\x1b[93;44mab\x1b[97mc"},
      {"blink off needs a reset", {{1, 1, {'x', 0x8E}}, {1, 2, {'y', 0x0E}}}, "\x1b[H\x1b[5;93mx\x1b[0;93;40my"},
      {"code page 437 glyphs", {{2, 1, {0xC9, 0x07}}, {2, 2, {0x01, 0x07}}, {2, 3, {0x00, 0x07}}},
       "\x1b[2;1H\xe2\x95\x94\xe2\x98\xba "},
  };
  for (auto& c : cases) {
    WriterState state = blankTerminal();
    CellGrid next;
    for (const auto& ch : c.changes) next.at(ch.row, ch.column) = ch.cell;
    EXPECT_EQ(writeFrame(state, next, hidden(), WriterStyle{}), c.expected) << c.what;
    EXPECT_EQ(state.shown, next) << c.what;
    EXPECT_EQ(writeFrame(state, next, hidden(), WriterStyle{}), "") << c.what << " (again)";
  }
}

TEST(FrameWriter, CursorIsPlacedShownAndHidden) {
  WriterState state = blankTerminal();
  CellGrid grid;
  EXPECT_EQ(writeFrame(state, grid, CursorState{3, 4, true}, WriterStyle{}), "\x1b[3;4H\x1b[?25h");
  EXPECT_EQ(writeFrame(state, grid, CursorState{3, 4, true}, WriterStyle{}), "");
  grid.at(3, 4) = Cell{'z', 0x07};
  // Writing moves the terminal's cursor; it is put back afterwards.
  EXPECT_EQ(writeFrame(state, grid, CursorState{3, 4, true}, WriterStyle{}), "z\x1b[3;4H");
  EXPECT_EQ(writeFrame(state, grid, CursorState{3, 4, false}, WriterStyle{}), "\x1b[?25l");
}

TEST(FrameWriter, UnknownTerminalIsClearedAndDrawnWhole) {
  WriterState state;  // not valid
  CellGrid grid;
  grid.at(25, 80) = Cell{'E', 0x70};
  std::string out = writeFrame(state, grid, hidden(), WriterStyle{});
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J\x1b[0;37;40m ", 0), 0u);
  EXPECT_NE(out.find("\x1b[30;47mE"), std::string::npos);
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), kRows * kColumns - 1);
}

TEST(FrameWriter, AttributesByPalette) {
  struct Case {
    std::uint8_t attr;
    Palette palette;
    std::string sgr;
  } cases[] = {
      {0x07, Palette::kColour16, "\x1b[0;37;40m"},
      {0x1E, Palette::kColour16, "\x1b[0;93;44m"},  // yellow on blue
      {0x4F, Palette::kColour16, "\x1b[0;97;41m"},  // PC 4 is red: ANSI 1
      {0x31, Palette::kColour16, "\x1b[0;34;46m"},  // blue on cyan
      {0x86, Palette::kColour16, "\x1b[0;5;33;40m"}, // blinking brown
      {0x08, Palette::kColour16, "\x1b[0;90;40m"},  // dark grey
      {0x1E, Palette::kColour8, "\x1b[0;1;33;44m"},  // bright as bold
      {0x07, Palette::kMonochrome, "\x1b[0m"},
      {0x0F, Palette::kMonochrome, "\x1b[0;1m"},
      {0x70, Palette::kMonochrome, "\x1b[0;7m"},
      {0x1E, Palette::kMonochrome, "\x1b[0;1;7m"},
      {0x01, Palette::kMonochrome, "\x1b[0;4m"},
      {0x87, Palette::kMonochrome, "\x1b[0;5m"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(attributeSgr(c.attr, c.palette), c.sgr) << std::hex << int(c.attr) << " " << int(c.palette);
}

TEST(FrameWriter, MonochromeShowsInvisibleCellsBlank) {
  WriterState state = blankTerminal();
  CellGrid grid;
  grid.at(1, 1) = Cell{'X', 0x00};
  EXPECT_EQ(writeFrame(state, grid, hidden(), WriterStyle{Palette::kMonochrome}), "\x1b[H ");
}

// A small model of an ANSI terminal, enough to replay the writer's output:
// CUP, CUF, ED 2, SGR in 16 colours, UTF-8 text; no wrapping (auto-margins
// are off).
struct TinyTerminal {
  char32_t glyph[kRows + 1][kColumns + 2] = {};
  std::uint8_t attr[kRows + 1][kColumns + 2] = {};
  int row = 1, col = 1;
  int fg = 7, bg = 0;
  bool blink = false;

  static int pcColour(int ansi) {
    static constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kPc[ansi];
  }
  void sgr(int p) {
    if (p == 0) fg = 7, bg = 0, blink = false;
    else if (p == 5) blink = true;
    else if (p >= 30 && p <= 37) fg = pcColour(p - 30);
    else if (p >= 90 && p <= 97) fg = 8 + pcColour(p - 90);
    else if (p >= 40 && p <= 47) bg = pcColour(p - 40);
  }
  void feed(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c == 0x1b) {
        ASSERT_EQ(s[i + 1], '[');
        std::size_t j = i + 2;
        if (s[j] == '?') {  // cursor visibility: nothing to model
          while (!(s[j] >= 'a' && s[j] <= 'z')) ++j;
          i = j + 1;
          continue;
        }
        std::vector<int> params{0};
        bool any = false;
        while (s[j] >= '0' && s[j] <= ';') {
          if (s[j] == ';') params.push_back(0);
          else params.back() = params.back() * 10 + (s[j] - '0'), any = true;
          ++j;
        }
        char f = s[j];
        if (f == 'H') {
          row = any ? params[0] : 1;
          col = params.size() > 1 ? params[1] : 1;
        } else if (f == 'C') {
          col += any ? params[0] : 1;
        } else if (f == 'J') {
          for (auto& r : glyph) for (auto& g : r) g = ' ';
        } else if (f == 'm') {
          for (int p : params) sgr(p);
        }
        i = j + 1;
        continue;
      }
      std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      char32_t cp = len == 1 ? c : (c & (0x7F >> len));
      for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
      ASSERT_TRUE(row >= 1 && row <= kRows && col >= 1 && col <= kColumns) << row << "," << col;
      glyph[row][col] = cp;
      attr[row][col] = static_cast<std::uint8_t>((blink ? 0x80 : 0) | (bg << 4) | fg);
      ++col;
      i += len;
    }
  }
};

TEST(FrameWriter, ReplayedFramesShowTheModel) {
  std::mt19937 rng(7);
  WriterState state;
  TinyTerminal term;
  CellGrid grid;
  for (int frame = 0; frame < 200; ++frame) {
    int changes = frame % 10 == 0 ? 2000 : static_cast<int>(rng() % 40);
    for (int k = 0; k < changes; ++k) {
      int r = 1 + static_cast<int>(rng() % kRows), c = 1 + static_cast<int>(rng() % kColumns);
      // Runs of the same attribute with a few others make gaps worth rewriting.
      std::uint8_t a = rng() % 4 == 0 ? static_cast<std::uint8_t>(rng()) : 0x07;
      grid.at(r, c) = Cell{static_cast<std::uint8_t>(rng()), a};
    }
    term.feed(writeFrame(state, grid, hidden(), WriterStyle{}));
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kColumns; ++c) {
        ASSERT_EQ(term.glyph[r][c], cp437ToUnicode(grid.at(r, c).ch)) << frame << " " << r << "," << c;
        ASSERT_EQ(term.attr[r][c], grid.at(r, c).attr) << frame << " " << r << "," << c;
      }
  }
}

}  // namespace
}  // namespace vorn::screen
