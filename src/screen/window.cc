/*
 * Draws, moves and resizes windows straight in the screen's cell grid. A window that saves what
 * lies beneath holds those cells from show() to remove(); move() and resize() put them back at the
 * old box and save afresh at the new one. Boxes are checked before a window is made and before
 * each change of place or size, so the drawing code indexes the grid without further checks.
 */
#include "screen/window.h"

#include <algorithm>

namespace vorn::screen {
namespace {

// Copies the cells row by row from the top left, the order paint() reads them back in.
std::vector<Cell> capture(const Screen& screen, const Rect& r) {
  std::vector<Cell> cells;
  cells.reserve(static_cast<std::size_t>(r.width() * r.height()));
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) cells.push_back(screen.grid().at(row, col));
  return cells;
}

// `cells` must hold at least as many cells as `r`, captured from a rectangle of the same width, or
// rows would come out shifted.
void paint(Screen& screen, const Rect& r, const std::vector<Cell>& cells) {
  std::size_t i = 0;
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) screen.grid().at(row, col) = cells[i++];
}

bool onScreen(const Rect& r) {
  return r.left >= 1 && r.top >= 1 && r.right <= kColumns && r.bottom <= kRows && !r.empty();
}

}  // namespace

bool Window::fits(const WindowSpec& spec) {
  if (!onScreen(spec.box)) return false;
  if (spec.framed) return spec.box.width() >= 3 && spec.box.height() >= 3;
  return true;
}

std::optional<Window> Window::create(Screen& screen, const WindowSpec& spec) {
  if (!fits(spec)) return std::nullopt;
  return Window(screen, spec);
}

Rect Window::inside() const {
  Rect r = spec_.box;
  if (spec_.framed) {
    ++r.left;
    ++r.top;
    --r.right;
    --r.bottom;
  }
  return r;
}

void Window::saveUnder() {
  if (spec_.saveBeneath) saved_ = capture(*screen_, spec_.box);
}

void Window::restoreUnder() {
  if (spec_.saveBeneath && !saved_.empty()) paint(*screen_, spec_.box, saved_);
  saved_.clear();
}

void Window::drawFrameLine() {
  if (spec_.framed) drawFrame(*screen_, spec_.box, spec_.frameAttr, spec_.title, spec_.titleAttr, spec_.frameChars);
}

void Window::show() {
  // Saving again here would take the window's own cells for the background.
  if (shown_) {
    activate();
    return;
  }
  // Read before activate() replaces it. The cells are likewise saved before the frame and the
  // blanks overwrite them.
  previousText_ = screen_->textWindow();
  saveUnder();
  drawFrameLine();
  if (spec_.cleared) clearInside();
  shown_ = true;
  activate();
  Rect in = inside();
  screen_->placeCursor(in.top, in.left);
}

void Window::activate() { screen_->setTextWindow(TextWindow{inside(), spec_.bodyAttr}); }

void Window::remove() {
  if (!shown_) return;
  restoreUnder();
  shown_ = false;
  screen_->setTextWindow(previousText_);
}

// Works on a copy of the spec, so a refused move leaves the window as it was. A window not shown
// only changes its box.
bool Window::move(int dRows, int dColumns) {
  WindowSpec moved = spec_;
  moved.box.left += dColumns;
  moved.box.right += dColumns;
  moved.box.top += dRows;
  moved.box.bottom += dRows;
  if (!fits(moved)) return false;
  if (!shown_) {
    spec_ = moved;
    return true;
  }
  Rect oldInside = inside();
  // Asked before the box changes: a window that was not the text window must not become it by
  // being moved.
  bool wasText = screen_->textWindow().area == oldInside;
  std::vector<Cell> content = capture(*screen_, spec_.box);
  // The background goes back before the new place is saved. Where the old and new boxes overlap,
  // saving first would store the window's own cells as background.
  restoreUnder();
  spec_ = moved;
  saveUnder();
  paint(*screen_, spec_.box, content);
  if (wasText) activate();
  if (oldInside.contains(screen_->cursorRow(), screen_->cursorColumn()))
    screen_->placeCursor(screen_->cursorRow() + dRows, screen_->cursorColumn() + dColumns);
  return true;
}

bool Window::resize(int dRows, int dColumns) {
  WindowSpec sized = spec_;
  sized.box.right += dColumns;
  sized.box.bottom += dRows;
  if (!fits(sized)) return false;
  if (!shown_) {
    spec_ = sized;
    return true;
  }
  Rect oldInside = inside();
  bool wasText = screen_->textWindow().area == oldInside;
  // Only the inside is kept, since the frame is drawn anew at the new size.
  std::vector<Cell> content = capture(*screen_, oldInside);
  restoreUnder();
  spec_ = sized;
  saveUnder();
  Rect in = inside();
  fillRect(*screen_, in, ' ', spec_.bodyAttr);
  // `i` advances for cells that are cut off too, which keeps it in step with the old inside's
  // width.
  std::size_t i = 0;
  for (int row = oldInside.top; row <= oldInside.bottom; ++row)
    for (int col = oldInside.left; col <= oldInside.right; ++col, ++i)
      if (in.contains(row, col)) screen_->grid().at(row, col) = content[i];
  drawFrameLine();
  if (wasText) {
    activate();
    // A cursor the shrinking left outside goes to the nearest inside cell: with rows 20 to 24 cut
    // to 20 to 23, row 24 becomes 23.
    if (in.contains(screen_->cursorRow(), screen_->cursorColumn()) == false &&
        oldInside.contains(screen_->cursorRow(), screen_->cursorColumn()))
      screen_->placeCursor(std::clamp(screen_->cursorRow(), in.top, in.bottom),
                           std::clamp(screen_->cursorColumn(), in.left, in.right));
  }
  return true;
}

void Window::setTitle(std::string_view title) {
  spec_.title = std::string(title);
  if (shown_ && spec_.framed) {
    // The top edge without its corners, filled with line characters so that nothing of a longer
    // old title remains.
    Rect top{spec_.box.left + 1, spec_.box.top, spec_.box.right - 1, spec_.box.top};
    fillRect(*screen_, top, spec_.frameChars.horizontal, spec_.frameAttr);
    drawFrameLine();
  }
}

void Window::writeInside(int row, int column, std::string_view text, std::uint8_t attr) {
  Rect in = inside();
  if (row < 1 || row > in.height()) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    int col = column + static_cast<int>(i);
    if (col > in.width()) break;
    // Columns below 1 are skipped, not shifted: text at column -1 loses its first two characters
    // and the third lands in column 1.
    if (col >= 1)
      screen_->grid().at(in.top + row - 1, in.left + col - 1) =
          Cell{static_cast<std::uint8_t>(text[i]), attr};
  }
}

void Window::clearInside() { fillRect(*screen_, inside(), ' ', spec_.bodyAttr); }

}  // namespace vorn::screen
