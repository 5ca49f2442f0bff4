/*
 * Shows the topics of a help file in framed windows: an index to choose from and a view that
 * scrolls one topic. open has to succeed first, as it stores the parsed document and the window
 * settings that pickTopic and showTopic work from. Those two each run a loop that redraws the
 * window, reads a key and moves, the index until a choice or Esc, the topic until Esc. Topics are
 * numbered from 1 for the caller and from 0 inside. lastPicked_ carries the selection from one
 * index to the next, and a successful open sets it back to the first entry.
 */
#include "screen/help_viewer.h"

#include <algorithm>
#include <optional>

#include "screen/key.h"
#include "screen/list_keys.h"
#include "screen/window.h"

namespace vorn::screen {
namespace {

using Move = ListMove;

Move moveFor(Key key) { return listMoveFor(key); }

constexpr std::uint8_t kArrowUp = 0x18;
constexpr std::uint8_t kArrowDown = 0x19;
constexpr std::string_view kIndexTitle = " Help ";
constexpr std::string_view kIndexHint = " Enter: show topic   Esc: leave help ";
constexpr std::string_view kTopicHint = " Esc: back to the index   Up Down PgUp PgDn Home End ";

// Folds ASCII letters only: a code page 437 letter such as 0x82 is compared as it is.
char fold(unsigned char c) { return static_cast<char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c); }

// Hides the cursor for as long as it lives, then puts it back where it
// was (showing a window moves it), visible if it was: console output of
// the caller's window goes on where it stopped.
class HiddenCursor {
 public:
  // The cursor is saved before it is hidden; the other way round saved_.visible would be false and
  // the cursor would stay hidden afterwards.
  explicit HiddenCursor(Screen& screen) : screen_(screen), saved_(screen.cursor()) { screen_.hideCursor(); }
  ~HiddenCursor() {
    screen_.placeCursor(saved_.row, saved_.column);
    if (saved_.visible) screen_.normalCursor();
  }
  HiddenCursor(const HiddenCursor&) = delete;
  HiddenCursor& operator=(const HiddenCursor&) = delete;

 private:
  Screen& screen_;
  CursorState saved_;
};

// The frame's hint at the left of its bottom line, when it fits between
// the corners with room for the arrow; the arrows one cell in from the
// right corner of the top and bottom lines.
void drawFrameMarks(Screen& screen, const Window& window, std::string_view hint, bool moreAbove,
                    bool moreBelow, std::uint8_t attr) {
  const Rect& box = window.box();
  const std::uint8_t line = window.spec().frameChars.horizontal;
  // The 6 is two cells before the hint and, after it, one of line, the arrow, one more of line and
  // the corner. So the 37 characters of kIndexHint need a box 43 wide.
  if (static_cast<int>(hint.size()) + 6 <= box.width()) screen.writeString(box.bottom, box.left + 2, hint, attr);
  if (box.width() < 5) return;
  // The line character is drawn when there is no more to see, which wipes an arrow left by the
  // redraw before.
  screen.fill(box.top, box.right - 2, 1, moreAbove ? kArrowUp : line, attr);
  screen.fill(box.bottom, box.right - 2, 1, moreBelow ? kArrowDown : line, attr);
}

WindowSpec framedSpec(const Rect& box, const HelpColours& colours, std::string title) {
  WindowSpec spec;
  spec.box = box;
  spec.framed = true;
  spec.cleared = true;
  spec.saveBeneath = true;
  spec.bodyAttr = colours.textAttr;
  spec.frameAttr = colours.frameAttr;
  spec.titleAttr = colours.titleAttr;
  spec.title = std::move(title);
  return spec;
}

}  // namespace

int HelpViewer::open(const std::string& path, const HelpWindowSpec& spec) {
  close();
  errorLine_ = 0;
  // This window is never shown. Creating it tells whether the box can be used and how wide its
  // inside is, which the parser must know before the file is read.
  const std::optional<Window> probe = Window::create(*screen_, framedSpec(spec.topicWindow, spec.colours, {}));
  // A blank either side of the text, and at least one cell of text.
  if (!probe || probe->inside().width() < 3) return kHelpNoWindow;
  const int status = readHelpFile(path, probe->inside().width() - 2, &document_, &errorLine_);
  if (status != kHelpOpened) return status;
  spec_ = spec;
  // pickTopic divides by the number of columns, so it must not be 0.
  spec_.columns = std::max(spec.columns, 1);
  open_ = true;
  lastPicked_ = 0;
  return kHelpOpened;
}

void HelpViewer::close() {
  document_.topics.clear();
  open_ = false;
}

int HelpViewer::pickTopic(int left, int top, int bottom) {
  if (!open_ || document_.topics.empty()) return 0;
  const int columns = spec_.columns;
  std::size_t longest = 0;
  for (const HelpTopic& t : document_.topics) longest = std::max(longest, t.title.size());
  const int cellWidth = static_cast<int>(longest) + 2;  // a blank either side of a title
  const int right = std::min(left + columns * cellWidth + 1, kColumns);
  std::optional<Window> window =
      Window::create(*screen_, framedSpec(Rect{left, top, right, bottom}, spec_.colours, std::string(kIndexTitle)));
  if (!window) return 0;

  // Made before show, so that it saves the caller's cursor position and not the one that showing
  // leaves.
  HiddenCursor hidden(*screen_);
  window->show();
  const Rect inside = window->inside();
  const int rows = inside.height();
  const int count = topicCount();
  const int lastRow = (count - 1) / columns;
  int selected = std::clamp(lastPicked_, 0, count - 1);
  int topRow = 0;
  int chosen = 0;
  for (;;) {
    const int selRow = selected / columns;
    // Scrolls only as far as the selection needs. With 7 rows and the selection in row 9, topRow
    // becomes 9 - 7 + 1 = 3.
    if (selRow < topRow) topRow = selRow;
    if (selRow >= topRow + rows) topRow = selRow - rows + 1;
    window->clearInside();
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        const int i = (topRow + r) * columns + c;
        if (i >= count) break;
        std::string cell = " " + document_.topics[static_cast<std::size_t>(i)].title;
        // Padded, so that the selected colour fills the whole cell.
        cell.resize(static_cast<std::size_t>(cellWidth), ' ');
        window->writeInside(r + 1, c * cellWidth + 1, cell,
                            i == selected ? spec_.colours.selectedAttr : spec_.colours.textAttr);
      }
    }
    drawFrameMarks(*screen_, *window, kIndexHint, topRow > 0, topRow + rows <= lastRow, spec_.colours.frameAttr);

    const Key key = screen_->readKey();
    const Move move = moveFor(key);
    if (move == Move::kChoose) {
      chosen = selected + 1;
      break;
    }
    if (move == Move::kEscape) break;
    switch (move) {
      case Move::kUp:
        if (selected >= columns) selected -= columns;
        break;
      case Move::kDown:
        // With 5 topics in 2 columns, Down from entry 3 would reach 5, past the last one (4), so
        // the selection stays.
        if (selected + columns < count) selected += columns;
        break;
      case Move::kLeft:
        if (selected > 0) --selected;
        break;
      case Move::kRight:
        if (selected + 1 < count) ++selected;
        break;
      case Move::kPageUp:
        // Stops in the first row of the same column: from entry 5 a page of 14 back gives entry 1.
        selected = std::max(selected % columns, selected - rows * columns);
        break;
      case Move::kPageDown:
        selected = std::min(selected + rows * columns, count - 1);
        break;
      case Move::kFirst:
        selected = 0;
        break;
      case Move::kLast:
        selected = count - 1;
        break;
      default:
        if (!key.extended() && key.ch > 0x20) {
          const char want = fold(key.ch);
          // Starts behind the selection and wraps round, coming to the selection itself last, so
          // pressing the same key again walks through the titles that share it.
          for (int step = 1; step <= count; ++step) {
            const int i = (selected + step) % count;
            const std::string& title = document_.topics[static_cast<std::size_t>(i)].title;
            if (fold(static_cast<unsigned char>(title[0])) == want) {
              selected = i;
              break;
            }
          }
        }
        break;
    }
  }
  lastPicked_ = selected;
  // Removed before hidden is destroyed, so that the cursor is put back last.
  window->remove();
  return chosen;
}

bool HelpViewer::showTopic(int topic) {
  if (!open_ || topic < 1 || topic > topicCount()) return false;
  const HelpTopic& shown = document_.topics[static_cast<std::size_t>(topic - 1)];
  std::optional<Window> window =
      Window::create(*screen_, framedSpec(spec_.topicWindow, spec_.colours, " " + shown.title + " "));
  if (!window) return false;

  HiddenCursor hidden(*screen_);
  window->show();
  const int rows = window->inside().height();
  const int count = static_cast<int>(shown.lines.size());
  // The first line on show once the end is reached: 40 lines in 19 rows give 21. A topic that fits
  // gives 0, and then no key moves it.
  const int lastTop = std::max(count - rows, 0);
  int first = 0;
  for (;;) {
    window->clearInside();
    // Writing from column 2 leaves the blank that open allowed for by taking 2 off the width.
    for (int r = 0; r < rows && first + r < count; ++r)
      window->writeInside(r + 1, 2, shown.lines[static_cast<std::size_t>(first + r)], spec_.colours.textAttr);
    drawFrameMarks(*screen_, *window, kTopicHint, first > 0, first < lastTop, spec_.colours.frameAttr);

    const Move move = moveFor(screen_->readKey());
    if (move == Move::kEscape) break;
    switch (move) {
      case Move::kUp:
        first = std::max(first - 1, 0);
        break;
      case Move::kDown:
        first = std::min(first + 1, lastTop);
        break;
      case Move::kPageUp:
        first = std::max(first - rows, 0);
        break;
      case Move::kPageDown:
        first = std::min(first + rows, lastTop);
        break;
      case Move::kFirst:
        first = 0;
        break;
      case Move::kLast:
        first = lastTop;
        break;
      default:
        break;
    }
  }
  window->remove();
  return true;
}

}  // namespace vorn::screen
