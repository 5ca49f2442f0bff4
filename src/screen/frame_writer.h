#pragma once
// The frame writer: what to send to a terminal so that it shows a new
// frame of cells, given what it shows now. A pure function of its inputs:
// the terminal's state (cells shown, cursor, current attribute) is passed
// in and brought up to date.
//
// Only changed cells are sent. The cursor is moved (CUP, ESC [ row ; col H)
// only where the next changed cell does not follow the last one written on
// the same row, or a short forward move (CUF, ESC [ n C) or rewriting the
// unchanged cells between is cheaper. Attributes are sent (SGR, ESC [ ... m)
// only when they change. Characters go out as UTF-8 of their code page 437
// glyphs. A frame the terminal has not shown before (first frame, after a
// resize or a child program) clears the terminal and sends every cell.

#include <cstdint>
#include <string>

#include "screen/cell_grid.h"

namespace vorn::screen {

enum class Palette {
  kColour16,   // 16 colours: bright foregrounds as 90..97
  kColour8,    // 8 colours: bright foregrounds as bold
  kMonochrome, // no colour: bold, reverse, underline, blink by meaning
};

struct WriterStyle {
  Palette palette = Palette::kColour16;
  std::string hideCursor = "\x1b[?25l";
  std::string showCursor = "\x1b[?25h";
};

struct WriterState {
  CellGrid shown;            // what the terminal shows (when valid)
  bool valid = false;        // false: unknown, the next frame is sent whole
  int row = 0, column = 0;   // the terminal's cursor; 0 = unknown
  int attr = -1;             // the attribute in effect; -1 = unknown
  int cursorVisible = -1;    // -1 unknown, 0 hidden, 1 shown
};

// The SGR that sets a PC attribute from scratch, e.g. 0x1E ->
// "\x1b[0;93;44m" in 16 colours. Monochrome: bright -> bold, a non-black background -> reverse,
// foreground 1 on black -> underline (as on the monochrome adapter),
// blink bit -> blink.
std::string attributeSgr(std::uint8_t attr, Palette palette);

// The bytes that bring the terminal from `state` to `next` with the cursor
// as `cursor` asks, and updates `state` to match.
std::string writeFrame(WriterState& state, const CellGrid& next, const CursorState& cursor,
                       const WriterStyle& style);

}  // namespace vorn::screen
