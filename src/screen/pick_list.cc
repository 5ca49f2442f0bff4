/*
 * Lets the user pick one string from a list in a framed window, and builds a file picker on that.
 * pickFromList() keeps a selected index and the first visible row, redraws the list for each key
 * and returns the index, or -1. pickFile() lists a directory, shows its names and either returns
 * the chosen file or goes round again with the chosen directory. The names shown stand in the
 * order of the entries, so one index serves for both.
 */
#include "screen/pick_list.h"

#include <algorithm>

#include "platform/directory.h"
#include "platform/file_names.h"
#include "platform/text_helpers.h"
#include "screen/list_keys.h"
#include "screen/window.h"

namespace vorn::screen {
namespace {

using Move = ListMove;

Move moveFor(Key key) { return listMoveFor(key); }

char fold(unsigned char c) { return static_cast<char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c); }

// The outer width, cut at the screen's right edge. With a longest text of 8 and 3 columns it is (8
// + 2) * 3 + 2 = 32.
int fittedWidth(const std::vector<std::string>& items, const PickListSpec& spec) {
  if (spec.width > 0) return std::min(spec.width, kColumns - spec.left + 1);
  std::size_t longest = spec.title.size();
  for (const auto& s : items) longest = std::max(longest, s.size());
  int columns = std::max(spec.columns, 1);
  int want = static_cast<int>(longest) + 2;  // a blank either side of an item
  return std::min(want * columns + 2, kColumns - spec.left + 1);
}

}  // namespace

int pickFromList(Screen& screen, const std::vector<std::string>& items, const PickListSpec& spec,
                 int initial) {
  // The same answer as for Esc; it also keeps count above 0 for the clamp and the remainders
  // below.
  if (items.empty()) return -1;
  int columns = std::max(spec.columns, 1);
  WindowSpec ws;
  ws.box = Rect{spec.left, spec.top, spec.left + fittedWidth(items, spec) - 1, spec.bottom};
  ws.bodyAttr = spec.itemAttr;
  ws.frameAttr = spec.frameAttr;
  ws.titleAttr = spec.titleAttr;
  ws.title = spec.title;
  auto window = Window::create(screen, ws);
  if (!window) return -1;
  window->show();
  Rect in = window->inside();
  int cellWidth = std::max(in.width() / columns, 1);
  int rows = in.height();
  int count = static_cast<int>(items.size());
  int selected = std::clamp(initial, 0, count - 1);
  int topRow = 0;
  bool wasVisible = screen.cursorVisible();
  screen.hideCursor();
  int chosen = -1;
  for (;;) {
    int selRow = selected / columns;
    // Scrolls no further than needed to show the selected row: with 5 rows from row 0, moving to
    // row 5 makes row 1 the top one.
    if (selRow < topRow) topRow = selRow;
    if (selRow >= topRow + rows) topRow = selRow - rows + 1;
    // Cells after the last item are not written below, so old text would remain there after
    // scrolling.
    window->clearInside();
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        // Items run along the rows: with 3 columns and topRow 2, the cell at r 1, c 2 shows item 3
        // * 3 + 2 = 11.
        int i = (topRow + r) * columns + c;
        if (i >= count) break;
        std::string cell(1, ' ');
        cell += items[static_cast<std::size_t>(i)];
        // Pads a short item so that its highlight fills the cell, and cuts a long one before it
        // reaches the next column.
        cell.resize(static_cast<std::size_t>(cellWidth), ' ');
        window->writeInside(r + 1, c * cellWidth + 1, cell, i == selected ? spec.selectedAttr : spec.itemAttr);
      }
    }
    Key key = screen.readKey();
    Move m = moveFor(key);
    // Enter and Esc are handled ahead of the switch, where a break would leave only the switch and
    // not the loop.
    if (m == Move::kChoose) {
      chosen = selected;
      break;
    }
    if (m == Move::kEscape) break;
    switch (m) {
      case Move::kUp: if (selected >= columns) selected -= columns; break;
      case Move::kDown: if (selected + columns < count) selected += columns; break;
      case Move::kLeft: if (selected > 0) --selected; break;
      case Move::kRight: if (selected + 1 < count) ++selected; break;
      // Stops in the first row but keeps the column: with 3 columns and 4 rows, item 7 goes to
      // max(1, -5) = 1.
      case Move::kPageUp: selected = std::max(selected % columns, selected - rows * columns); break;
      case Move::kPageDown:
        // Stops at the last item, whatever its column.
        selected = std::min(selected + rows * columns, count - 1);
        break;
      case Move::kFirst: selected = 0; break;
      case Move::kLast: selected = count - 1; break;
      default:
        // Leaves out blanks and control characters.
        if (!key.extended() && key.ch > 0x20) {
          char want = fold(key.ch);
          // Starts after the selected item and comes back to it last, so repeating a letter goes
          // round all items that begin with it, and a sole match stays selected.
          for (int step = 1; step <= count; ++step) {
            int i = (selected + step) % count;
            const std::string& s = items[static_cast<std::size_t>(i)];
            if (!s.empty() && fold(static_cast<unsigned char>(s[0])) == want) {
              selected = i;
              break;
            }
          }
        }
        break;
    }
  }
  window->remove();
  if (wasVisible) screen.normalCursor();
  return chosen;
}

PickFileResult pickFile(Screen& screen, std::string_view mask, const PickListSpec& spec) {
  // An owned copy, because the directory and name parts below are views into it.
  std::string maskText(mask.empty() ? std::string_view("*") : mask);
  bool wholeDirectory = platform::isDirectory(maskText);
  std::string_view dirPart = wholeDirectory ? std::string_view(maskText) : platform::directoryPart(maskText);
  std::string directory = platform::fullName(dirPart.empty() ? std::string_view(".") : dirPart);
  std::string_view namePart = wholeDirectory ? std::string_view() : platform::fileNamePart(maskText);
  std::string pattern(namePart.empty() ? std::string_view("*") : namePart);
  for (;;) {
    std::vector<platform::DirectoryEntry> entries;
    std::string error;
    if (!platform::listDirectory(directory, pattern, &entries, &error)) return {kPickUnreadable, {}};
    std::vector<std::string> shown;
    shown.reserve(entries.size());
    // The slash is for display; the path is built from the entry's own name.
    for (const auto& e : entries) shown.push_back(e.directory ? e.name + "/" : e.name);
    PickListSpec look = spec;
    // Takes only the left edge and the columns, so the caller's title does not widen the window.
    PickListSpec fit;
    fit.left = spec.left;
    fit.columns = spec.columns;
    int width = spec.width > 0 ? spec.width : fittedWidth(shown, fit);
    // At least 24 columns, or what the screen has left, even when spec gives a smaller width.
    width = std::max(width, std::min(24, kColumns - spec.left + 1));
    look.width = width;
    look.title.assign(1, ' ');
    // Leaves 4 columns for the frame's sides and the blanks round the title.
    look.title += platform::shortenMiddle(directory, static_cast<std::size_t>(std::max(width - 4, 1)));
    look.title += ' ';
    int i = pickFromList(screen, shown, look, 0);
    // Covers an empty listing and a window that could not be created as well as Esc.
    if (i < 0) return {kPickEscaped, {}};
    const auto& e = entries[static_cast<std::size_t>(i)];
    std::string full = platform::fullName(e.name, directory);
    if (!e.directory) return {kPickChosen, full};
    // The pattern stays the same, so the next directory is listed through the same mask.
    directory = full;
  }
}

}  // namespace vorn::screen
