#pragma once
// The frame writer: what to send to a terminal so that it shows a new
// frame of cells, given what it shows now. A pure function of its inputs:
// the terminal's state (cells shown, cursor, current attribute) is passed
// in and brought up to date.
//
// Only changed cells are sent. The cursor is moved (CUP, ESC [ row ; col H)
// only where the next changed cell does not follow the last one written on
// the same row, or a short move along the row (CUF, ESC [ n C; CUB,
// ESC [ n D) or rewriting the unchanged cells between is cheaper. Attributes are sent (SGR, ESC [ ... m)
// only when they change. Characters go out as UTF-8 of their code page 437
// glyphs. A frame the terminal has not shown before (first frame, after a
// resize or a child program) clears the terminal and sends every cell.
//
// A row whose cells moved right (typing in insert mode) or left (deleting)
// from some column is sent as insert-character (ICH, ESC [ n @) or
// delete-character (DCH, ESC [ n P) at that column and then the cells that
// still differ, when that costs fewer bytes than rewriting the moved cells
// and the terminal has the sequence. The blanks these sequences bring in
// are always written over, whatever colour the terminal gave them. The
// model sits at the top left of the terminal; in a terminal wider than 80
// columns the cells beyond column 80 are kept as they are: an ICH at
// column c is preceded by a DCH at column 81 - n, a DCH followed by an ICH
// there, so that what the first pushes out past column 80 the second
// brings back.

#include <cstdint>
#include <string>

#include "screen/cell_grid.h"

namespace vorn::screen {

enum class Palette {
  kColour16,   // 16 colours: bright foregrounds as 90..97
  kColour8,    // 8 colours: bright foregrounds as bold
  kMonochrome, // no colour: bold, reverse, underline, blink by meaning
};

// A control sequence with a count, e.g. ICH: "\x1b[3@" inserts three
// blanks. Either form may be missing; both missing: the terminal has none.
struct CountedSequence {
  std::string one;     // for a count of 1, e.g. "\x1b[@"
  std::string before;  // before the decimal count, e.g. "\x1b["
  std::string after;   // after it, e.g. "@"
  bool present() const { return !one.empty() || !after.empty(); }
  // The bytes for `count` (>= 1): the shortest of the counted form and
  // `one` repeated.
  std::string times(int count) const;
};

struct WriterStyle {
  Palette palette = Palette::kColour16;
  std::string hideCursor = "\x1b[?25l";
  std::string showCursor = "\x1b[?25h";
  // Insert and delete character as on an ANSI terminal; cleared when the
  // terminal has no such sequence.
  CountedSequence insertChars{"\x1b[@", "\x1b[", "@"};
  CountedSequence deleteChars{"\x1b[P", "\x1b[", "P"};
  // The terminal's width (80 or more; the model is drawn at its left).
  int terminalColumns = kColumns;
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
