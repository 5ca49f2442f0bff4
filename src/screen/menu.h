#pragma once
// Pulldown menus: a horizontal bar without a frame on one screen row and,
// below bar items that have one, a vertical sub-menu in a frame. The menu
// is built from a table of items once and kept; each item has a number,
// which is what choosing it returns, and a text whose first letter is its
// hot letter. A label function gives the text shown for an item whenever
// the item is drawn, so that an item can show a current value.
//
// choose() draws the menu, saving the screen beneath the bar and beneath a
// sub-menu when it is pulled down, and lets the user choose. The menu stays
// on the screen after a choice, as it was left, so that the caller can act
// on the item and call choose() again; erase() takes it off and puts back
// what was beneath. Which bar item and which item of each sub-menu are
// selected is kept from one choose() to the next, also across erase();
// whether a sub-menu is pulled down is kept until erase(), so that the menu
// always comes back on the screen as the bar alone.
//
// Keys (no mouse):
//   Left, Right (^S, ^D)  the bar item before / after (round the bar); a
//                         pulled-down sub-menu follows to the new bar item
//   Up, Down (^E, ^X)     the sub-menu item above / below (round the
//                         sub-menu); Down on the bar pulls the sub-menu down
//   Home, End             the first / last item of the sub-menu
//   Enter                 chooses the selected item, or pulls down the
//                         selected bar item's sub-menu
//   a letter or digit     the item of the pulled-down sub-menu with that
//                         hot letter, else the bar item with it, blind to
//                         case: as Enter on it
//   Esc                   leaves the menu: choose() returns kMenuEscaped
// Other keys are ignored. The cursor is hidden while choose() runs and its
// visibility put back afterwards.
//
// A Menu borrows the Screen, which must outlive it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/frame.h"
#include "screen/screen.h"
#include "screen/window.h"

namespace vorn::screen {

// What choose() returns for Esc; item numbers start at 1.
inline constexpr int kMenuEscaped = 0;

// Single lines all round: ┌ ┐ └ ┘ ─ │.
inline constexpr FrameChars kSingleLineFrame{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};

struct MenuItem {
  int number = 0;     // 1 and up, unique in the menu
  std::string text;   // as built; its first letter or digit is the hot letter
  int owner = 0;      // 0: on the bar; else the number of the bar item whose sub-menu holds it
  int place = 0;      // on the bar: the column of its first character; in a
                      // sub-menu: its row inside the frame, from 1
};

struct SubMenu {
  int owner = 0;  // the bar item it hangs from
  int left = 1;   // the frame's top left corner
  int top = 1;
  int width = 0;  // the frame's outer width; 0: the longest label and the frame
};

struct MenuColours {
  std::uint8_t frame = 0x07;      // sub-menu frames
  std::uint8_t item = 0x07;       // the bar and the items
  std::uint8_t hotLetter = 0x0F;  // the hot letter of an item not selected
  std::uint8_t selected = 0x70;   // the selected item, its hot letter included
};

struct MenuSpec {
  int barRow = kRows;  // the bar takes the whole row
  std::vector<MenuItem> items;
  std::vector<SubMenu> subMenus;
  FrameChars frame = kSingleLineFrame;
  MenuColours colours;
};

// The text to show for an item (its number and its text as built).
using MenuLabel = std::function<std::string(int number, std::string_view text)>;

class Menu {
 public:
  // The first bar item is selected, no sub-menu pulled down, the first
  // item of every sub-menu selected. An empty label function shows the
  // texts as built.
  Menu(Screen& screen, MenuSpec spec, MenuLabel label = {});
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  // Shows the menu as it was left and reads keys until an item without a
  // sub-menu is chosen (its number is returned) or Esc (kMenuEscaped).
  // Items that have a sub-menu are never returned.
  int choose();
  // Takes the menu off the screen, restoring what was beneath; the next
  // choose() starts with no sub-menu pulled down. Nothing happens when it
  // is not shown.
  void erase();
  bool shown() const { return bar_.has_value(); }

  // The selected bar item's number, and the sub-menu pulled down (the
  // number of its bar item, 0 for none).
  int selectedBarItem() const;
  int pulledDown() const { return pulled_ ? selectedBarItem() : 0; }

 private:
  struct Level {
    int owner = 0;                    // 0 for the bar
    std::vector<std::size_t> items;   // indices into spec_.items, in place order
    int selected = 0;                 // index into items
    const SubMenu* subMenu = nullptr;
  };

  std::string labelOf(const MenuItem& item) const;
  Level* subMenuOf(int barItem);
  void showBar();
  void drawBar();
  void pullDown();
  void closeSubMenu();
  void drawSubMenu();
  void drawItem(int row, int column, int width, const MenuItem& item, bool selected);
  // Enter on the selected item of the active level: the chosen number, or 0
  // when a sub-menu was pulled down instead.
  int enter();
  // The index in `level` of the item with hot letter c, or -1.
  int hotItem(const Level& level, std::uint8_t c) const;
  // Selects the item with hot letter c, for Enter on it: in the pulled-down
  // sub-menu, else on the bar (closing the sub-menu). False when none has it.
  bool hotLetter(std::uint8_t c);

  Screen& screen_;
  MenuSpec spec_;
  MenuLabel label_;
  Level barLevel_;
  std::vector<Level> subMenus_;
  bool open_ = false;               // the selected bar item's sub-menu is pulled down
  std::optional<Window> bar_;       // shown while the menu is on the screen
  std::optional<Window> pulled_;    // the pulled-down sub-menu's window
};

}  // namespace vorn::screen
