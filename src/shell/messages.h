#pragma once
// The shell's message primitives, shared by every shell command.
//
// The message box is one line of text in a frame on rows 11 to 13. Its left
// edge is column (80 - n) div 4 for a text of n characters (left of
// centre), its right edge that column + n + 2; the frame is drawn in
// frameColour, the text on row 12 in textColour, and neither the screen
// beneath nor the inside of the frame is saved or cleared: the next editor
// run redraws the screen.

#include <string>
#include <string_view>

#include "screen/screen.h"
#include "shell/shell_colours.h"

namespace vorn::shell {

// Longest text that fits the box geometry.
inline constexpr int kMessageWidth = 76;

// A text longer than `width` (a long path inside a message) loses
// characters from its middle, replaced by "...", so that its beginning and
// its end (" hit any key ...") stay readable. Shorter texts are unchanged.
std::string fitMessage(std::string_view text, std::size_t width = kMessageWidth);

// Draws the box and returns at once.
void showMessage(screen::Screen& screen, const ShellColours& colours, std::string_view text);

// Blanks the cells of the box that showMessage(text) drew, in the editor's
// text colour (frameColour is palette entry 1), for a window that is drawn
// next and does not cover the box: the prompt's frame would otherwise meet
// the box's edges.
void clearMessage(screen::Screen& screen, const ShellColours& colours, std::string_view text);

// Reads one key, an extended key whole, so that no half key is left for
// the editor.
void waitForAnyKey(screen::Screen& screen);

// Reads keys until one of choices (upper-case letters or control bytes) is
// typed; letters are upper-cased first, pasted keys are passed over.
// Returns the chosen byte.
char readChoice(screen::Screen& screen, std::string_view choices);

// showMessage(text), then the cursor hidden while keys are read until Y or
// N (either case); the normal cursor is restored. True for Y.
bool askYesNo(screen::Screen& screen, const ShellColours& colours, std::string_view text);

}  // namespace vorn::shell
