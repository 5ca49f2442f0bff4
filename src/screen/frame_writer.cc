#include "screen/frame_writer.h"

#include "screen/cp437.h"

namespace vorn::screen {
namespace {

// PC colour number -> ANSI colour number (PC 1 is blue, ANSI 4 is blue).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Modes {
  bool bold = false, blink = false, reverse = false, underline = false;
};

Modes modesOf(std::uint8_t attr, Palette palette) {
  Modes m;
  m.blink = (attr & 0x80) != 0;
  int fg = attr & 0x0F, bg = (attr >> 4) & 7;
  if (palette == Palette::kColour8) m.bold = (fg & 8) != 0;
  if (palette == Palette::kMonochrome) {
    m.bold = (fg & 8) != 0;
    m.reverse = bg != 0;
    m.underline = bg == 0 && (fg & 7) == 1;
  }
  return m;
}

// Whether a cell in this attribute shows nothing on the monochrome screen
// (foreground and background alike: black on black, white on white).
bool invisibleInMonochrome(std::uint8_t attr) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 7;
  return fg == bg;
}

// The shortest SGR that changes the terminal from `prev` (-1: unknown) to
// `attr`: a reset (0) is needed when a mode that is on must go off.
std::string transition(int prev, std::uint8_t attr, Palette palette) {
  if (prev == attr) return {};
  Modes b = modesOf(attr, palette);
  bool reset = prev < 0;
  Modes a;
  if (!reset) {
    a = modesOf(static_cast<std::uint8_t>(prev), palette);
    if (palette == Palette::kMonochrome && a.bold == b.bold && a.blink == b.blink &&
        a.reverse == b.reverse && a.underline == b.underline)
      return {};
    reset = palette == Palette::kMonochrome || (a.bold && !b.bold) || (a.blink && !b.blink) ||
            (a.reverse && !b.reverse) || (a.underline && !b.underline);
  }
  if (reset) a = Modes{};
  std::string params;
  auto param = [&](int n) {
    if (!params.empty()) params += ';';
    params += std::to_string(n);
  };
  if (reset) param(0);
  if (b.bold && !a.bold) param(1);
  if (b.underline && !a.underline) param(4);
  if (b.blink && !a.blink) param(5);
  if (b.reverse && !a.reverse) param(7);
  if (palette != Palette::kMonochrome) {
    int fg = attr & 0x0F, bg = (attr >> 4) & 7;
    if (reset || fg != (prev & 0x0F)) {
      if ((fg & 8) && palette == Palette::kColour16) param(90 + kAnsiColour[fg & 7]);
      else param(30 + kAnsiColour[fg & 7]);
    }
    if (reset || bg != ((prev >> 4) & 7)) param(40 + kAnsiColour[bg]);
  }
  if (params.empty()) return {};
  return "\x1b[" + params + "m";
}

void appendGlyph(std::string& out, const Cell& c, Palette palette) {
  if (palette == Palette::kMonochrome && invisibleInMonochrome(c.attr)) {
    out += ' ';
    return;
  }
  appendUtf8(out, cp437ToUnicode(c.ch));
}

std::string cursorTo(int row, int column) {
  if (row == 1 && column == 1) return "\x1b[H";
  std::string s = "\x1b[";
  s += std::to_string(row);
  s += ';';
  s += std::to_string(column);
  s += 'H';
  return s;
}

}  // namespace

std::string attributeSgr(std::uint8_t attr, Palette palette) { return transition(-1, attr, palette); }

std::string writeFrame(WriterState& state, const CellGrid& next, const CursorState& cursor,
                       const WriterStyle& style) {
  std::string out;
  bool full = !state.valid;
  if (full) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    state.attr = -1;
    state.row = 1;
    state.column = 1;
  }
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kColumns; ++col) {
      const Cell& c = next.at(row, col);
      if (!full && state.shown.at(row, col) == c) continue;
      if (state.row != row || state.column != col) {
        std::string move = cursorTo(row, col);
        if (state.row == row && state.column > 0 && state.column < col) {
          int gap = col - state.column;
          std::string forward = gap == 1 ? std::string("\x1b[C") : "\x1b[" + std::to_string(gap) + "C";
          if (forward.size() < move.size()) move = forward;
          // Rewriting the unchanged cells between costs their glyphs when
          // they are in the attribute already in effect.
          std::string rewrite;
          bool sameAttr = true;
          for (int k = state.column; k < col && sameAttr; ++k) {
            const Cell& between = next.at(row, k);
            if (between.attr != state.attr) sameAttr = false;
            else appendGlyph(rewrite, between, style.palette);
          }
          if (sameAttr && rewrite.size() <= move.size()) move = rewrite;
        }
        out += move;
      }
      if (c.attr != state.attr) {
        out += transition(state.attr, c.attr, style.palette);
        state.attr = c.attr;
      }
      appendGlyph(out, c, style.palette);
      state.shown.at(row, col) = c;
      state.row = row;
      state.column = col < kColumns ? col + 1 : 0;  // past the last column: unknown
    }
  }
  state.valid = true;
  if (cursor.visible) {
    int row = cursor.row < 1 ? 1 : (cursor.row > kRows ? kRows : cursor.row);
    int col = cursor.column < 1 ? 1 : (cursor.column > kColumns ? kColumns : cursor.column);
    if (state.row != row || state.column != col) {
      out += cursorTo(row, col);
      state.row = row;
      state.column = col;
    }
    if (state.cursorVisible != 1) out += style.showCursor;
    state.cursorVisible = 1;
  } else if (state.cursorVisible != 0) {
    out += style.hideCursor;
    state.cursorVisible = 0;
  }
  return out;
}

}  // namespace vorn::screen
