/*
 * Turns picks in the Options menu into changed settings or shell commands. Constant tables hold
 * the items, their places and the option labels; buildOptionsMenu copies the layout into a menu
 * spec, while menuItemLabel works out an option's text from the current OptionSettings.
 * optionsMenuCommand loops over the picks and hands each to optionsMenuChoice, which changes an
 * option in place or runs a command, and can end the loop by rewriting the item number.
 */
#include "shell/options_menu.h"

#include <cstdint>
#include <string>

namespace vorn::shell {
namespace {

struct ItemRow {
  int number;
  const char* text;
  // Otherwise the number of the bar item whose sub-menu holds this row.
  int owner;  // 0: the bar
  int place;  // bar: column; sub-menu: row
};

constexpr ItemRow kItems[] = {
    {kItemEdit, "Edit", 0, 4},
    {kItemFile, "File", 0, 17},
    {kItemLoad, "Load      F3", kItemFile, 1},
    {kItemSave, "Save      F2", kItemFile, 2},
    {kItemDirectory, "Directory", kItemFile, 3},
    {kItemQuit, "Quit   Alt-X", kItemFile, 4},
    {kItemAssembleMenu, "Assemble", 0, 32},
    {kItemAssemble, "Assemble     F4", kItemAssembleMenu, 1},
    {kItemObject, "Object      off", kItemAssembleMenu, 2},
    {kItemListing, "Listing     off", kItemAssembleMenu, 3},
    {kItemCycles, "Cycle cntr  off", kItemAssembleMenu, 4},
    {kItemMacros, "Macros     hide", kItemAssembleMenu, 5},
    {kItemIncludes, "Includes   hide", kItemAssembleMenu, 6},
    {kItemCommunicate, "Communicate", 0, 52},
    {kItemComm, "Comm      1", kItemCommunicate, 1},
    {kItemBaud, "Baud    9600", kItemCommunicate, 2},
    {kItemParity, "Parity    N", kItemCommunicate, 3},
    {kItemLength, "Length    8", kItemCommunicate, 4},
    {kItemStop, "Stop      1", kItemCommunicate, 5},
    {kItemHelp, "Help", 0, 74},
};

// Top left corners; the Assemble sub-menu is 21 columns wide for its
// 19-character labels, the others as wide as their longest label.
constexpr screen::SubMenu kSubMenus[] = {
    {kItemFile, 16, 19, 0},
    {kItemAssembleMenu, 31, 17, 21},
    {kItemCommunicate, 48, 18, 0},
};

// The four on/off options of the Assemble sub-menu.
struct Toggle {
  int item;
  // A pointer to member lets one row serve both the flip in optionsMenuChoice and the label in
  // menuItemLabel.
  bool asm_::AssemblyOptions::*field;
  // Both labels of a row are 19 characters long, so either one fully covers the other.
  const char* on;
  const char* off;
};

constexpr Toggle kToggles[] = {
    {kItemListing, &asm_::AssemblyOptions::listingOn, " Listing      on   ", " Listing     off   "},
    {kItemCycles, &asm_::AssemblyOptions::cycleCounterOn, " Cycle cntr   on   ", " Cycle cntr  off   "},
    {kItemMacros, &asm_::AssemblyOptions::macrosView, " Macros     view   ", " Macros     hide   "},
    {kItemIncludes, &asm_::AssemblyOptions::includesView, " Includes   view   ", " Includes   hide   "},
};

constexpr const char* kObjectOff = " Object      off   ";
constexpr const char* kObjectHex = " Object     .hex   ";
constexpr const char* kObjectS19 = " Object     .s19   ";

// The speeds in the order Baud cycles through them, with their labels.
struct Speed {
  std::uint16_t baud;
  const char* label;
};

constexpr Speed kSpeeds[] = {
    {110, " Baud     110 "},  {150, " Baud     150 "},  {300, " Baud     300 "},
    {600, " Baud     600 "},  {1200, " Baud    1200 "}, {2400, " Baud    2400 "},
    {4800, " Baud    4800 "}, {9600, " Baud    9600 "},
};

struct ParityRow {
  char parity;
  const char* label;
};

// In the order Parity cycles through them.
constexpr ParityRow kParities[] = {
    {'N', " Parity    N  "},
    {'E', " Parity    E  "},
    {'O', " Parity    O  "},
};

// The serial-line fields, read and written only here.
using SerialValues = link::SerialSettings;

SerialValues serialValues(const OptionSettings& o) { return o.serial; }

void setSerialValues(OptionSettings& o, const SerialValues& v) { o.serial = v; }

const Toggle* toggleFor(int item) {
  for (const Toggle& t : kToggles)
    if (t.item == item) return &t;
  return nullptr;
}

// A speed outside the table is padded to the same 14 characters as the table's labels: 19200 gets
// two spaces after " Baud " and one after the digits. A 16-bit value has at most five digits, so
// it always fits.
std::string baudLabel(std::uint16_t baud) {
  for (const Speed& s : kSpeeds)
    if (s.baud == baud) return s.label;
  std::string digits = std::to_string(baud);
  std::string label = " Baud ";
  label.append(digits.size() < 7 ? 7 - digits.size() : 0, ' ');
  return label + digits + " ";
}

std::uint16_t nextBaud(std::uint16_t baud) {
  // Stops one row early so that i + 1 stays inside the table; the last speed therefore falls
  // through to the wrap below. 2400 gives 4800, 9600 gives 110.
  for (std::size_t i = 0; i + 1 < std::size(kSpeeds); ++i)
    if (kSpeeds[i].baud == baud) return kSpeeds[i + 1].baud;
  return kSpeeds[0].baud;  // after 9600, and from any other speed
}

const char* parityLabel(char parity) {
  for (const ParityRow& p : kParities)
    if (p.parity == parity) return p.label;
  // An unknown parity is shown as N, and nextParity also moves it to N, so the first press leaves
  // the label as it was.
  return kParities[0].label;
}

char nextParity(char parity) {
  for (std::size_t i = 0; i + 1 < std::size(kParities); ++i)
    if (kParities[i].parity == parity) return kParities[i + 1].parity;
  return kParities[0].parity;
}

// Steps from off to .hex to .s19 and back to off. The kind stays 's' while the object file is off,
// but switching on sets 'h' again, so the cycle restarts at .hex.
void cycleObject(asm_::AssemblyOptions& a) {
  if (!a.objectOn) {
    a.objectOn = true;
    a.objectKind = 'h';
  } else if (a.objectKind == 'h') {
    a.objectKind = 's';
  } else {
    a.objectOn = false;
  }
}

// The Communicate items: true when `item` was one of them.
bool cycleSerial(int item, OptionSettings& options) {
  // Works on a copy that is stored only after a serial item matched; the default case leaves
  // options untouched. In the two-way cases a value outside the pair goes to 1 for the port and
  // stop bits, and to 7 for the data bits.
  SerialValues v = serialValues(options);
  switch (item) {
    case kItemComm: v.commPort = v.commPort == 1 ? 2 : 1; break;
    case kItemBaud: v.baudRate = nextBaud(v.baudRate); break;
    case kItemParity: v.parity = nextParity(v.parity); break;
    case kItemLength: v.dataBits = v.dataBits == 7 ? 8 : 7; break;
    case kItemStop: v.stopBits = v.stopBits == 1 ? 2 : 1; break;
    default: return false;
  }
  setSerialValues(options, v);
  return true;
}

void run(const std::function<void()>& command) {
  // Calling an empty std::function throws, so a command that was not supplied does nothing.
  if (command) command();
}

}  // namespace

screen::MenuSpec buildOptionsMenu(const ShellColours& colours) {
  screen::MenuSpec spec;
  spec.barRow = 25;
  for (const ItemRow& row : kItems) spec.items.push_back({row.number, row.text, row.owner, row.place});
  spec.subMenus.assign(std::begin(kSubMenus), std::end(kSubMenus));
  spec.frame = screen::kSingleLineFrame;
  spec.colours.frame = colours.frameColour;
  spec.colours.item = colours.textColour;
  spec.colours.hotLetter = colours.frameColour;
  spec.colours.selected = colours.highlightColour;
  return spec;
}

std::string menuItemLabel(const OptionSettings& options, int item, std::string_view text) {
  const asm_::AssemblyOptions& a = options.assembly;
  // Toggles are looked up first; the switch covers the remaining options, and an item without a
  // setting gets its own text back.
  if (const Toggle* t = toggleFor(item)) return a.*(t->field) ? t->on : t->off;
  const SerialValues v = serialValues(options);
  switch (item) {
    case kItemObject: return !a.objectOn ? kObjectOff : a.objectKind == 'h' ? kObjectHex : kObjectS19;
    case kItemComm: return v.commPort == 1 ? " Comm      1  " : " Comm      2  ";
    case kItemBaud: return baudLabel(v.baudRate);
    case kItemParity: return parityLabel(v.parity);
    case kItemLength: return v.dataBits == 8 ? " Length    8  " : " Length    7  ";
    case kItemStop: return v.stopBits == 1 ? " Stop      1  " : " Stop      2  ";
    default: return std::string(text);
  }
}

// `item` is also an output. Load, Directory and Assemble set it to kItemEdit, which makes
// optionsMenuCommand leave the menu, while Save and Help keep it and the menu continues. Option
// changes return false at once, without asking programEnded, because no command ran.
bool optionsMenuChoice(int& item, OptionSettings& options, const OptionsMenuCommands& commands) {
  if (const Toggle* t = toggleFor(item)) {
    options.assembly.*(t->field) = !(options.assembly.*(t->field));
    return false;
  }
  if (cycleSerial(item, options)) return false;
  switch (item) {
    case kItemObject: cycleObject(options.assembly); return false;
    case kItemQuit: return true;
    case kItemSave: run(commands.save); break;
    case kItemHelp: run(commands.help); break;
    case kItemLoad:
      run(commands.load);
      item = kItemEdit;
      break;
    case kItemDirectory:
      run(commands.directory);
      item = kItemEdit;
      break;
    case kItemAssemble:
      run(commands.assemble);
      item = kItemEdit;
      break;
    default: break;
  }
  // Asked after the command, so that an end of the program during it is reported; without the
  // callback the answer is false.
  return commands.programEnded && commands.programEnded();
}

bool optionsMenuCommand(screen::Menu& menu, OptionSettings& options,
                        const OptionsMenuCommands& commands) {
  bool ended = false;
  for (;;) {
    int item = menu.choose();
    if (item == screen::kMenuEscaped) break;
    ended = optionsMenuChoice(item, options, commands);
    // Tests the item as optionsMenuChoice left it: after Load it is kItemEdit, so the loop ends
    // with `ended` false unless programEnded said otherwise.
    if (ended || item == kItemEdit) break;
  }
  // Every way out of the loop is a break, so the menu is erased after Esc, Edit and Quit alike.
  menu.erase();
  return ended;
}

}  // namespace vorn::shell
