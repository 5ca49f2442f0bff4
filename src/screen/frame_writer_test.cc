#include "screen/frame_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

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
// CUP, CUF, CUB, ED 2, SGR in 16 colours, ICH, DCH, UTF-8 text; no
// wrapping (auto-margins are off). It may be wider than the model. The
// blanks that ICH and DCH bring in show U+FFFD, so that one the writer
// leaves unwritten is seen.
struct TinyTerminal {
  static constexpr char32_t kBroughtIn = 0xFFFD;
  explicit TinyTerminal(int width = kColumns)
      : width(width), glyph(kRows + 1, std::vector<char32_t>(width + 1)), attr(kRows + 1, std::vector<std::uint8_t>(width + 1)) {}
  int width;
  std::vector<std::vector<char32_t>> glyph;
  std::vector<std::vector<std::uint8_t>> attr;
  int row = 1, col = 1;
  int fg = 7, bg = 0;
  bool blink = false, bold = false;  // bold: bright in 8 colours

  static int pcColour(int ansi) {
    static constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kPc[ansi];
  }
  std::uint8_t currentAttr() const { return static_cast<std::uint8_t>((blink ? 0x80 : 0) | (bg << 4) | fg | (bold ? 8 : 0)); }
  void sgr(int p) {
    if (p == 0) fg = 7, bg = 0, blink = false, bold = false;
    else if (p == 1) bold = true;
    else if (p == 5) blink = true;
    else if (p >= 30 && p <= 37) fg = pcColour(p - 30);
    else if (p >= 90 && p <= 97) fg = 8 + pcColour(p - 90);
    else if (p >= 40 && p <= 47) bg = pcColour(p - 40);
  }
  // Moves cells [from, width] of the cursor row by `by` (right when
  // positive); the cells left open are brought-in blanks.
  void shiftRow(int from, int by) {
    auto& g = glyph[row];
    auto& a = attr[row];
    if (by > 0) {
      for (int c = width; c >= from; --c) {
        bool open = c - by < from;
        g[c] = open ? kBroughtIn : g[c - by];
        a[c] = open ? currentAttr() : a[c - by];
      }
    } else {
      for (int c = from; c <= width; ++c) {
        bool open = c - by > width;
        g[c] = open ? kBroughtIn : g[c - by];
        a[c] = open ? currentAttr() : a[c - by];
      }
    }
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
        int n = any ? params[0] : 1;
        if (f == 'H') {
          row = any ? params[0] : 1;
          col = params.size() > 1 ? params[1] : 1;
        } else if (f == 'C') {
          col = std::min(col + n, width);
        } else if (f == 'D') {
          col = std::max(col - n, 1);
        } else if (f == 'J') {
          for (auto& r : glyph) for (auto& g : r) g = ' ';
        } else if (f == 'm') {
          for (int p : params) sgr(p);
        } else if (f == '@') {
          shiftRow(col, n);
        } else if (f == 'P') {
          shiftRow(col, -n);
        } else {
          ADD_FAILURE() << "sequence ending in " << f;
        }
        i = j + 1;
        continue;
      }
      std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      char32_t cp = len == 1 ? c : (c & (0x7F >> len));
      for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
      // The writer never writes past the model, however wide the terminal.
      ASSERT_TRUE(row >= 1 && row <= kRows && col >= 1 && col <= kColumns) << row << "," << col;
      glyph[row][col] = cp;
      attr[row][col] = currentAttr();
      ++col;
      i += len;
    }
  }
  // Marks the columns beyond the model, to see that nothing moves them.
  void markBeyond() {
    for (int r = 1; r <= kRows; ++r)
      for (int c = kColumns + 1; c <= width; ++c) glyph[r][c] = U'0' + static_cast<char32_t>(c % 10);
  }
  // Empty when the terminal shows `grid` and the marks beyond it; else the
  // first cell that differs.
  std::string differenceFrom(const CellGrid& grid) const {
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= width; ++c) {
        bool same = c <= kColumns ? glyph[r][c] == cp437ToUnicode(grid.at(r, c).ch) && attr[r][c] == grid.at(r, c).attr
                                  : glyph[r][c] == U'0' + static_cast<char32_t>(c % 10);
        if (!same) return "cell " + std::to_string(r) + "," + std::to_string(c);
      }
    return {};
  }
};

// Terminals the writer meets: the ANSI defaults, one with neither ICH nor
// DCH, one with only the one-cell forms, one wider than the model.
WriterStyle ansi() { return WriterStyle{}; }
WriterStyle withoutInsertDelete() {
  WriterStyle s;
  s.insertChars = {};
  s.deleteChars = {};
  return s;
}
WriterStyle oneCellFormsOnly() {
  WriterStyle s;
  s.insertChars = {"\x1b[@", "", ""};
  s.deleteChars = {"\x1b[P", "", ""};
  return s;
}
WriterStyle wide(int columns) {
  WriterStyle s;
  s.terminalColumns = columns;
  return s;
}

// Row 5 of a frame as text from column 1, each cell in `attrs[i]` where
// given (a letter: 'n' 0x07, 'y' 0x1E, 'r' 0x4F), the rest of the row blank.
CellGrid rowFrame(const std::string& text, const std::string& attrs = "") {
  CellGrid g;
  for (int c = 1; c <= kColumns; ++c) {
    std::size_t i = static_cast<std::size_t>(c - 1);
    std::uint8_t a = 0x07;
    if (i < attrs.size()) a = attrs[i] == 'y' ? 0x1E : attrs[i] == 'r' ? 0x4F : 0x07;
    g.at(5, c) = Cell{static_cast<std::uint8_t>(i < text.size() ? text[i] : ' '), a};
  }
  return g;
}

TEST(FrameWriter, MovedCellsGoByInsertAndDeleteCharacter) {
  const std::string line = "LOOP3   LDAA  #$30  ; count the loop down to zero and on";  // 56 cells
  const std::string full = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#%&*+-=";
  const std::string colours = "nnnnnnnnnnnnnnnnnnnnyyyyyrrrrnnnnn";
  auto insertAt = [](std::string s, int column, const std::string& what) {
    return s.insert(static_cast<std::size_t>(column - 1), what).substr(0, std::min<std::size_t>(s.size() + what.size(), kColumns));
  };
  auto eraseAt = [](std::string s, int column, int count) { return s.erase(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(count)); };
  std::string colouredInsert = colours;
  colouredInsert.insert(9, "n");
  std::string remarked = colouredInsert;
  remarked.replace(30, 4, "yyyy");
  struct Case {
    const char* what;
    WriterStyle style;
    CellGrid before, after;
    std::string expected;
    CursorState cursor = hidden();  // in both frames
  } cases[] = {
      {"insert mid-row", ansi(), rowFrame(line), rowFrame(insertAt(line, 10, "x")), "\x1b[5;10H\x1b[@x"},
      {"insert three", ansi(), rowFrame(line), rowFrame(insertAt(line, 10, "abc")), "\x1b[5;10H\x1b[3@abc"},
      // The blank brought in is written although the row had a blank there.
      {"insert a blank", ansi(), rowFrame(line), rowFrame(insertAt(line, 10, " ")), "\x1b[5;10H\x1b[@ "},
      // The first cell that differs is where the blank goes: "LDAA" -> "LLDAA".
      {"insert after an equal cell", ansi(), rowFrame(line), rowFrame(insertAt(line, 9, "L")), "\x1b[5;10H\x1b[@L"},
      // The blank pulled in at column 80 is written.
      {"delete mid-row", ansi(), rowFrame(line), rowFrame(eraseAt(line, 10, 1)), "\x1b[5;10H\x1b[P\x1b[70C "},
      {"delete four", ansi(), rowFrame(line), rowFrame(eraseAt(line, 10, 4)), "\x1b[5;10H\x1b[4P\x1b[67C    "},
      {"colours move with their cells", ansi(), rowFrame(line, colours), rowFrame(insertAt(line, 10, "x"), colouredInsert),
       "\x1b[5;10H\x1b[@x"},
      {"colours that change besides", ansi(), rowFrame(line, colours), rowFrame(insertAt(line, 10, "x"), remarked),
       "\x1b[5;10H\x1b[@x\x1b[20C\x1b[93;44mhe l"},
      // Cells pushed past column 80 are gone; the one pulled in is the new text's.
      {"insert into a full row", ansi(), rowFrame(full), rowFrame(insertAt(full, 40, "x")), "\x1b[5;40H\x1b[@x"},
      {"delete from a full row", ansi(), rowFrame(full), rowFrame(eraseAt(full, 60, 1) + "Z"), "\x1b[5;60H\x1b[P\x1b[20CZ"},
      {"rewriting the last two cells is cheaper", ansi(), rowFrame(full), rowFrame(insertAt(full, 79, "x")), "\x1b[5;79Hx-"},
      {"rewriting a short tail is cheaper", ansi(), rowFrame("abcd"), rowFrame("abxcd"), "\x1b[5;3Hxcd"},
      {"no insert or delete character", withoutInsertDelete(), rowFrame(line), rowFrame(insertAt(line, 50, "x")),
       "\x1b[5;50Hx and on"},
      {"one-cell forms repeated", oneCellFormsOnly(), rowFrame(line), rowFrame(insertAt(line, 10, "ab")),
       "\x1b[5;10H\x1b[@\x1b[@ab"},
      // Wider: a DCH at 81 - k first, so that the ICH brings column 81 on back.
      {"insert in a wider terminal", wide(100), rowFrame(line), rowFrame(insertAt(line, 10, "x")),
       "\x1b[5;80H\x1b[P\x1b[70D\x1b[@x"},
      {"delete in a wider terminal", wide(100), rowFrame(line), rowFrame(eraseAt(line, 10, 2)),
       "\x1b[5;10H\x1b[2P\x1b[69C\x1b[2@  "},
      // The cells on the way to the DCH are not rewritten: the ICH would move them.
      {"wider, from a cursor near the edge", wide(100), rowFrame(full), rowFrame(insertAt(full, 10, "x")),
       "\x1b[2C\x1b[P\x1b[70D\x1b[@x\x1b[5;78H", CursorState{5, 78, true}},
      {"wider, only ICH", [] { WriterStyle s = wide(100); s.deleteChars = {}; return s; }(), rowFrame(line),
       rowFrame(insertAt(line, 50, "x")), "\x1b[5;50Hx and on"},
  };
  for (auto& c : cases) {
    TinyTerminal term(c.style.terminalColumns);
    WriterState state;
    term.feed(writeFrame(state, c.before, c.cursor, c.style));
    term.markBeyond();
    std::string out = writeFrame(state, c.after, c.cursor, c.style);
    EXPECT_EQ(out, c.expected) << c.what;
    term.feed(out);
    EXPECT_EQ(term.differenceFrom(c.after), "") << c.what;
    EXPECT_EQ(state.shown, c.after) << c.what;
    EXPECT_EQ(writeFrame(state, c.after, c.cursor, c.style), "") << c.what << " (again)";
  }
}

TEST(FrameWriter, CountedSequences) {
  CountedSequence ich{"\x1b[@", "\x1b[", "@"};
  EXPECT_EQ(ich.times(1), "\x1b[@");
  EXPECT_EQ(ich.times(12), "\x1b[12@");
  EXPECT_EQ((CountedSequence{"", "\x1b[", "P"}.times(1)), "\x1b[1P");
  EXPECT_EQ((CountedSequence{"\x1b[P", "", ""}.times(2)), "\x1b[P\x1b[P");
  EXPECT_FALSE(CountedSequence{}.present());
}

// Random frames, and rows whose cells move right or left by a few from a
// random column, replayed on the model terminal: it must show each frame,
// and in a wider terminal keep what is beyond column 80.
TEST(FrameWriter, ReplayedFramesShowTheModel) {
  struct Terminal {
    const char* what;
    WriterStyle style;
  } terminals[] = {
      {"ansi", ansi()},
      {"no insert or delete", withoutInsertDelete()},
      {"one-cell forms", oneCellFormsOnly()},
      {"100 columns", wide(100)},
      {"132 columns, 8 colours", [] { WriterStyle s = wide(132); s.palette = Palette::kColour8; return s; }()},
  };
  for (const auto& t : terminals) {
    std::mt19937 rng(7);
    WriterState state;
    TinyTerminal term(t.style.terminalColumns);
    CellGrid grid;
    for (int frame = 0; frame < 300; ++frame) {
      auto randomCell = [&] {
        // Runs of the same attribute with a few others make gaps worth rewriting.
        std::uint8_t a = rng() % 4 == 0 ? static_cast<std::uint8_t>(rng() & 0x7F) : 0x07;
        return Cell{static_cast<std::uint8_t>(rng()), a};
      };
      int changes = frame % 10 == 0 ? 2000 : static_cast<int>(rng() % 20);
      for (int k = 0; k < changes; ++k)
        grid.at(1 + static_cast<int>(rng() % kRows), 1 + static_cast<int>(rng() % kColumns)) = randomCell();
      int moves = static_cast<int>(rng() % 4);
      for (int m = 0; m < moves; ++m) {
        int r = 1 + static_cast<int>(rng() % kRows), from = 1 + static_cast<int>(rng() % kColumns);
        int by = 1 + static_cast<int>(rng() % 6);
        if (rng() % 2) {
          for (int c = kColumns; c >= from + by; --c) grid.at(r, c) = grid.at(r, c - by);
          for (int c = from; c < from + by && c <= kColumns; ++c) grid.at(r, c) = randomCell();
        } else {
          for (int c = from; c <= kColumns - by; ++c) grid.at(r, c) = grid.at(r, c + by);
          for (int c = std::max(from, kColumns - by + 1); c <= kColumns; ++c) grid.at(r, c) = randomCell();
        }
      }
      // A cursor left on a row makes the writer start from there.
      CursorState cursor{1 + static_cast<int>(rng() % kRows), 1 + static_cast<int>(rng() % kColumns), rng() % 4 != 0};
      std::string out = writeFrame(state, grid, cursor, t.style);
      term.feed(out);
      if (cursor.visible) {
        ASSERT_TRUE(term.row == cursor.row && term.col == cursor.column) << t.what << " frame " << frame;
      }
      if (frame == 0) term.markBeyond();
      ASSERT_EQ(term.differenceFrom(grid), "") << t.what << " frame " << frame;
    }
  }
}

}  // namespace
}  // namespace vorn::screen
