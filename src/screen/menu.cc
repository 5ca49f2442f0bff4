/*
 * Runs the menu as a loop that draws the bar and the pulled-down sub-menu, reads one key and
 * changes the selection, so the screen follows the state. Levels hold sorted indices into
 * spec_.items and their selections, which outlive the windows. open_ says that sub-menus are to be
 * down, pulled_ that one is on the screen. The sub-menu is looked up by the selected bar item, so
 * its window must be closed before that selection changes.
 */
#include "screen/menu.h"

#include <algorithm>

#include "screen/list_keys.h"

namespace vorn::screen {
namespace {

using Move = ListMove;

Move moveFor(Key key) { return listMoveFor(key); }

// Compares ASCII ranges, so the locale plays no part and a char with a negative value is simply no
// match.
bool isLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The position of the first letter or digit, or npos.
std::size_t hotPosition(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (isLetterOrDigit(text[i])) return i;
  return std::string_view::npos;
}

// Adds count before the second % because C++ keeps the sign of a remainder: from 0 by -1 with
// count 3, -1 + 3 gives 2, the last item. count must not be 0; empty levels never get here.
int step(int index, int by, int count) { return ((index + by) % count + count) % count; }

}  // namespace

Menu::Menu(Screen& screen, MenuSpec spec, MenuLabel label)
    : screen_(screen), spec_(std::move(spec)), label_(std::move(label)) {
  // Reads spec_, as the parameter has been moved from by now.
  auto itemsOf = [&](int owner) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < spec_.items.size(); ++i)
      if (spec_.items[i].owner == owner) found.push_back(i);
    // Stable, so items with the same place keep their order in the table.
    std::stable_sort(found.begin(), found.end(), [&](std::size_t a, std::size_t b) {
      return spec_.items[a].place < spec_.items[b].place;
    });
    return found;
  };
  barLevel_.items = itemsOf(0);
  for (const SubMenu& sub : spec_.subMenus) {
    Level level;
    level.owner = sub.owner;
    level.items = itemsOf(sub.owner);
    // Points into spec_.subMenus, which therefore must not change while the menu lives.
    level.subMenu = &sub;
    // A sub-menu without items is dropped: its bar item is then chosen like one that has none, and
    // index 0 is valid in each level kept.
    if (!level.items.empty()) subMenus_.push_back(std::move(level));
  }
}

int Menu::selectedBarItem() const {
  if (barLevel_.items.empty()) return 0;
  return spec_.items[barLevel_.items[static_cast<std::size_t>(barLevel_.selected)]].number;
}

std::string Menu::labelOf(const MenuItem& item) const {
  return label_ ? label_(item.number, item.text) : item.text;
}

Menu::Level* Menu::subMenuOf(int barItem) {
  for (Level& level : subMenus_)
    if (level.owner == barItem) return &level;
  return nullptr;
}

void Menu::showBar() {
  WindowSpec ws;
  ws.box = Rect{1, spec_.barRow, kColumns, spec_.barRow};
  ws.framed = false;
  ws.bodyAttr = spec_.colours.item;
  bar_ = Window::create(screen_, ws);
  if (bar_) bar_->show();
}

void Menu::drawItem(int row, int column, int width, const MenuItem& item, bool selected) {
  std::string text = labelOf(item);
  // Found in the label before it is padded or cut. Without a letter or digit it is npos, which
  // fails the size test below, as does a hot letter that was cut off.
  const std::size_t hot = hotPosition(text);
  text.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  screen_.writeString(row, column, text, selected ? spec_.colours.selected : spec_.colours.item);
  if (!selected && hot < text.size())
    screen_.setAttributes(row, column + static_cast<int>(hot), 1, spec_.colours.hotLetter);
}

void Menu::drawBar() {
  // Clears the whole row first, or the highlight of the item selected before would remain.
  screen_.fill(spec_.barRow, 1, kColumns, ' ', spec_.colours.item);
  for (std::size_t i = 0; i < barLevel_.items.size(); ++i) {
    const MenuItem& item = spec_.items[barLevel_.items[i]];
    const bool selected = static_cast<int>(i) == barLevel_.selected;
    const int width = static_cast<int>(labelOf(item).size());
    // The selected item's bar reaches one blank beyond it on either side.
    if (selected) screen_.fill(spec_.barRow, item.place - 1, width + 2, ' ', spec_.colours.selected);
    drawItem(spec_.barRow, item.place, width, item, selected);
  }
}

void Menu::pullDown() {
  Level* sub = subMenuOf(selectedBarItem());
  if (sub == nullptr) return;
  int width = sub->subMenu->width;
  int rows = 0;
  if (width <= 0) {
    std::size_t longest = 0;
    for (std::size_t i : sub->items) longest = std::max(longest, labelOf(spec_.items[i]).size());
    // Two more for the frame's sides: a longest label of 4 gives width 6, so with left at 11 the
    // frame ends in column 16.
    width = static_cast<int>(longest) + 2;
  }
  // The largest place counts, not the number of items, so a gap between places stays as a blank
  // row. With top 20 and places up to 3, the frame ends on row 20 + 3 + 1 = 24.
  for (std::size_t i : sub->items) rows = std::max(rows, spec_.items[i].place);
  WindowSpec ws;
  ws.box = Rect{sub->subMenu->left, sub->subMenu->top, sub->subMenu->left + width - 1,
                sub->subMenu->top + rows + 1};
  ws.bodyAttr = spec_.colours.item;
  ws.frameAttr = spec_.colours.frame;
  ws.titleAttr = spec_.colours.frame;
  ws.frameChars = spec_.frame;
  pulled_ = Window::create(screen_, ws);
  if (pulled_) pulled_->show();
}

void Menu::closeSubMenu() {
  // Removed before the reset, to give back the cells beneath. Without a sub-menu on the screen
  // nothing happens.
  if (pulled_) pulled_->remove();
  pulled_.reset();
}

void Menu::drawSubMenu() {
  Level* sub = subMenuOf(selectedBarItem());
  if (sub == nullptr || !pulled_) return;
  const Rect inside = pulled_->inside();
  for (std::size_t i = 0; i < sub->items.size(); ++i) {
    const MenuItem& item = spec_.items[sub->items[i]];
    drawItem(inside.top + item.place - 1, inside.left, inside.width(), item,
             static_cast<int>(i) == sub->selected);
  }
}

int Menu::enter() {
  if (pulled_) {
    // Not null here: a window is made only for a bar item with a sub-menu, and is closed before
    // the bar selection moves.
    const Level* sub = subMenuOf(selectedBarItem());
    return spec_.items[sub->items[static_cast<std::size_t>(sub->selected)]].number;
  }
  if (subMenuOf(selectedBarItem()) != nullptr) {
    open_ = true;
    pullDown();
    return 0;
  }
  return selectedBarItem();
}

// Searches the texts as built, not the labels, so a changing label does not change the key. Where
// two items share a letter, the first by place wins.
int Menu::hotItem(const Level& level, std::uint8_t c) const {
  const char want = fold(static_cast<char>(c));
  for (std::size_t i = 0; i < level.items.size(); ++i) {
    const std::string& text = spec_.items[level.items[i]].text;
    const std::size_t hot = hotPosition(text);
    if (hot != std::string::npos && fold(text[hot]) == want) return static_cast<int>(i);
  }
  return -1;
}

bool Menu::hotLetter(std::uint8_t c) {
  if (pulled_) {
    Level& sub = *subMenuOf(selectedBarItem());
    const int i = hotItem(sub, c);
    if (i >= 0) {
      sub.selected = i;
      return true;
    }
  }
  const int i = hotItem(barLevel_, c);
  if (i < 0) return false;
  // With the sub-menu closed, the enter() that follows acts on the bar: after b, a g closes Beta's
  // sub-menu and pulls down Gamma's.
  closeSubMenu();
  barLevel_.selected = i;
  return true;
}

int Menu::choose() {
  // Returns before a key is read, and keeps a count of 0 from step().
  if (barLevel_.items.empty()) return kMenuEscaped;
  const bool wasVisible = screen_.cursorVisible();
  screen_.hideCursor();
  if (!bar_) showBar();
  // A sub-menu still on the screen from the last call is kept rather than opened again over
  // itself.
  if (open_ && !pulled_) pullDown();
  int chosen = kMenuEscaped;
  for (;;) {
    drawBar();
    drawSubMenu();
    const Key key = screen_.readKey();
    // Pasted text is no key of the menu: no move matches a pasted key, and
    // a pasted letter is no hot letter (a paste holding "fq" would choose
    // File, then Quit).
    const Move move = moveFor(key);
    if (move == Move::kEscape) break;
    const int bar = static_cast<int>(barLevel_.items.size());
    Level* sub = pulled_ ? subMenuOf(selectedBarItem()) : nullptr;
    const int subCount = sub ? static_cast<int>(sub->items.size()) : 0;
    if (move == Move::kLeft || move == Move::kRight) {
      closeSubMenu();
      barLevel_.selected = step(barLevel_.selected, move == Move::kLeft ? -1 : 1, bar);
      // open_ stays set while the bar passes an item without a sub-menu, so the next item that has
      // one is pulled down again.
      if (open_) pullDown();
    } else if (move == Move::kDown && !sub) {
      if (subMenuOf(selectedBarItem()) != nullptr) {
        open_ = true;
        pullDown();
      }
    } else if ((move == Move::kUp || move == Move::kDown) && sub) {
      sub->selected = step(sub->selected, move == Move::kUp ? -1 : 1, subCount);
    } else if ((move == Move::kFirst || move == Move::kLast) && sub) {
      sub->selected = move == Move::kFirst ? 0 : subCount - 1;
    } else if (move == Move::kChoose || (!key.extended() && !key.pasted && hotLetter(key.ch))) {
      chosen = enter();
      // 0 means that a sub-menu was pulled down instead, so the loop goes on and draws it.
      if (chosen != 0) break;
    }
  }
  // The chosen item stays shown as selected while the caller acts on it.
  drawBar();
  drawSubMenu();
  if (wasVisible) screen_.normalCursor();
  return chosen;
}

void Menu::erase() {
  // The sub-menu goes first, as it was put up after the bar.
  closeSubMenu();
  open_ = false;
  if (bar_) bar_->remove();
  bar_.reset();
}

}  // namespace vorn::screen
