#pragma once
// The Options menu (F10): the pulldown menu on the bottom row that reaches
// the file commands, the assemble command and help, and the only place
// where the OptionSettings change. Each option item shows its current
// value in its label and changes it in a fixed cycle when chosen; the menu
// stays open after a toggle, Save and Help, and closes after Load,
// Directory and Assemble. Quit ends the program at once, without asking
// about a modified text.
//
// The menu is built once at start-up (buildOptionsMenu) and kept for the
// run; the commands it reaches are handed in, so nothing here knows the
// workbench.

#include <functional>
#include <string>
#include <string_view>

#include "screen/menu.h"
#include "shell/option_settings.h"
#include "shell/shell_colours.h"

namespace vorn::shell {

// The item numbers, which choosing an item returns.
enum OptionsMenuItem : int {
  kItemEdit = 1,
  kItemFile = 2,
  kItemAssembleMenu = 3,
  kItemMacros = 4,
  kItemHelp = 5,
  kItemLoad = 6,
  kItemSave = 7,
  kItemDirectory = 9,
  kItemIncludes = 11,
  kItemCommunicate = 12,
  kItemComm = 13,
  kItemAssemble = 14,
  kItemObject = 15,
  kItemListing = 16,
  kItemBaud = 17,
  kItemParity = 18,
  kItemLength = 19,
  kItemStop = 20,
  kItemQuit = 25,
  kItemCycles = 26,
};

// The menu tree: the bar on row 25 (Edit, File, Assemble, Communicate,
// Help) and the File, Assemble and Communicate sub-menus, each ending on
// row 24, in the shell's colours.
screen::MenuSpec buildOptionsMenu(const ShellColours& colours);

// The text shown for an item: the label of its current value for the
// option items (Object, Listing, Cycle cntr, Macros, Includes, Comm, Baud,
// Parity, Length, Stop), the text as built for every other item.
std::string menuItemLabel(const OptionSettings& options, int item, std::string_view text);

// What the menu's command items run. An empty function does nothing.
struct OptionsMenuCommands {
  std::function<void()> load;
  std::function<void()> save;
  std::function<void()> directory;
  std::function<void()> assemble;
  std::function<void()> help;
  // True once a command has ended the program (a load that met an illegal
  // name); empty: never.
  std::function<bool()> programEnded;
};

// Performs the chosen item's action. Returns whether the program is to
// end. After Load, Directory and Assemble `item` becomes kItemEdit, which
// closes the menu.
bool optionsMenuChoice(int& item, OptionSettings& options, const OptionsMenuCommands& commands);

// The menu command: lets the user choose and performs each choice until
// Esc, Edit, an item that closes the menu or the end of the program, then
// erases the menu. Returns whether the program is to end.
bool optionsMenuCommand(screen::Menu& menu, OptionSettings& options,
                        const OptionsMenuCommands& commands);

}  // namespace vorn::shell
