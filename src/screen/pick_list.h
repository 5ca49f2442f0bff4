#pragma once
// Pick lists: the user chooses one item of a list shown in a framed window
// that saves the screen beneath it and gives it back when the choice is
// made. The directory pick list builds on it.
//
// Keys: Up/^E, Down/^X, Left/^S and Right/^D (between columns), PgUp/^R,
// PgDn/^C, Home/Ctrl-PgUp, End/Ctrl-PgDn; a letter or digit moves to the
// next item starting with it (case-blind); Enter chooses; Esc gives up.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"

namespace vorn::screen {

struct PickListSpec {
  int left = 1;         // outer corners of the window; the right edge
  int top = 1;          // follows from `width`
  int bottom = 25;
  int width = 0;        // outer width; 0 fits the longest item (clipped to the screen)
  int columns = 1;      // items laid out row by row, this many per row
  std::string title;    // centred in the top frame line
  std::uint8_t frameAttr = 0x07;
  std::uint8_t titleAttr = 0x07;
  std::uint8_t itemAttr = 0x07;
  std::uint8_t selectedAttr = 0x70;
};

// Shows the list and returns the index of the chosen item, or -1 when the
// user pressed Esc or the list is empty or the window does not fit.
// `initial` is the item selected at first.
int pickFromList(Screen& screen, const std::vector<std::string>& items, const PickListSpec& spec,
                 int initial = 0);

// Directory pick list results.
inline constexpr int kPickChosen = 0;
inline constexpr int kPickEscaped = 1;
inline constexpr int kPickUnreadable = 2;  // the directory cannot be read

struct PickFileResult {
  int status = kPickEscaped;
  std::string fullName;  // absolute path of the chosen file when status is 0
};

// The files matching `mask` (DOS wildcards, blind to case; a directory
// part such as "src/*.asm" names the directory, else the current one)
// with every subdirectory and "..", directories first, shown with a
// trailing '/'. Choosing a directory lists it (with the same pattern);
// the process's current directory does not change. The window's title is
// the directory listed, shortened to fit; spec.title is not used.
PickFileResult pickFile(Screen& screen, std::string_view mask, const PickListSpec& spec);

}  // namespace vorn::screen
