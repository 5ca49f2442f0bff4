#pragma once
// Windows: a rectangle of the screen, framed or not, that can save the
// cells beneath it and give them back when it is removed. Showing a window
// makes its inside the text window (console output, relative cursor
// moves, clearing); removing it puts back the text window that was current
// when it was shown, so windows removed in the reverse order of showing
// restore everything as it was.
//
// A Window borrows the Screen, which must outlive it. Destroying a Window
// disposes of it without touching the screen; remove() first to restore.
// Menus and the help viewer build on this: writeInside() writes relative
// to the inside, setTitle() redraws the title, and the frame characters
// are part of the WindowSpec.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/cell_grid.h"
#include "screen/frame.h"
#include "screen/rect.h"
#include "screen/screen.h"

namespace vorn::screen {

struct WindowSpec {
  Rect box;                 // outer corners, the frame included when framed
  bool framed = true;
  bool cleared = true;      // show() blanks the inside in bodyAttr
  bool saveBeneath = true;  // show() keeps the cells under the box
  std::uint8_t bodyAttr = 0x07;
  std::uint8_t frameAttr = 0x07;
  std::uint8_t titleAttr = 0x07;
  std::string title;        // centred in the top frame line; framed only
  FrameChars frameChars = kStandardFrame;
};

class Window {
 public:
  // Creates a window (not yet shown). Nullopt when the box does not lie on
  // the screen or is too small (a framed window needs 3 x 3 cells, so that
  // it has an inside).
  static std::optional<Window> create(Screen& screen, const WindowSpec& spec);

  Window(Window&&) = default;
  Window& operator=(Window&&) = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Draws the window (saving the cells beneath first when asked, framing,
  // clearing) and makes its inside the text window in bodyAttr, with the
  // cursor at the inside's top left. Showing a shown window only makes it
  // the text window again.
  void show();
  // Makes the inside the text window again without drawing (after other
  // windows or the editor used the screen in between).
  void activate();
  // Takes the window off the screen: the saved cells are put back (a window
  // that saved nothing leaves its cells as they are) and the text window
  // current at show() is restored. Nothing happens when it is not shown.
  void remove();

  // Moves the window by (dRows, dColumns). A shown window takes its cells
  // with it; cells it uncovers get back what was saved beneath (or stay as
  // they were when nothing was saved). The cursor moves along if it was
  // inside. False (and nothing changes) when the box would leave the screen.
  bool move(int dRows, int dColumns);
  bool moveTo(int top, int left) { return move(top - spec_.box.top, left - spec_.box.left); }
  // Grows or shrinks the window at its bottom and right edges. The inside
  // keeps its cells from the top left, new inside cells are blanks in
  // bodyAttr, and the frame is redrawn. False when the box would leave the
  // screen or become too small.
  bool resize(int dRows, int dColumns);

  // Sets the title; a shown framed window redraws its frame line.
  void setTitle(std::string_view title);
  // Writes text at (row, column) relative to the inside (1-based), clipped
  // to the inside.
  void writeInside(int row, int column, std::string_view text, std::uint8_t attr);
  // Blanks the inside in bodyAttr.
  void clearInside();

  bool shown() const { return shown_; }
  const Rect& box() const { return spec_.box; }
  // The inside: the box less its frame.
  Rect inside() const;
  const WindowSpec& spec() const { return spec_; }

 private:
  Window(Screen& screen, const WindowSpec& spec) : screen_(&screen), spec_(spec) {}
  static bool fits(const WindowSpec& spec);
  void saveUnder();
  void restoreUnder();
  void drawFrameLine();

  Screen* screen_;
  WindowSpec spec_;
  bool shown_ = false;
  std::vector<Cell> saved_;  // cells under box(), row by row, while shown
  TextWindow previousText_;
};

}  // namespace vorn::screen
