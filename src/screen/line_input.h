#pragma once
// Line input: the user edits one line of text in a field on the screen.
//
// The prompt is written at (row, column) in promptAttr and the field
// follows it, maxLength cells wide (clipped at the screen's edge; a longer
// text scrolls inside the field). The field starts with `initial`.
//
// Keys: printable characters (0x20..0xFF except 0x7F) insert, or replace
// in overwrite mode; Left/^S, Right/^D, Home, End, Ctrl-Left/^A and
// Ctrl-Right/^F move; Backspace (0x08 and 0x7F) deletes left, Del/^G at the
// cursor; Ins/^V toggles overwrite; ^Y empties the line; ^R puts the
// initial text back; Enter accepts; Esc escapes. Characters beyond
// maxLength are refused with the bell. Other keys are ignored.
//
// The cursor is shown while editing and left at the edit position after
// it, with its visibility as before.

#include <cstdint>
#include <string>

#include "screen/screen.h"

namespace vorn::screen {

struct LineInputSpec {
  int row = 1;
  int column = 1;
  int maxLength = 1;
  std::string prompt;
  std::string initial;  // the default text
  std::uint8_t promptAttr = 0x07;
  std::uint8_t textAttr = 0x07;
  bool overwrite = false;         // start in overwrite mode
  bool cursorOnFirst = false;     // start with the cursor on the first character, not after the text
  bool clearOnFirstChar = false;  // a printable first key replaces the default; any other first key keeps it
};

struct LineInputResult {
  std::string text;  // the edited text; the initial text when escaped
  bool escaped = false;
};

LineInputResult lineInput(Screen& screen, const LineInputSpec& spec);

}  // namespace vorn::screen
