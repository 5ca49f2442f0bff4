// The CommandTable: the 63 numbered commands, their primary keys (the PC
// cursor pad and function keys) and secondary keys (control keys, most of
// them two-key sequences after Ctrl-K, Ctrl-Q or Ctrl-O), one row each.

#include <string>

#include "editor/commands.h"
#include "editor/editor_state.h"
#include "editor/key_list.h"

namespace vorn::editor {
namespace {

// One command with its keys as raw bytes. Keys may contain a zero byte, so the literals need the
// sv suffix to keep their full length. Where a digit follows a control byte the literal is split,
// or the hex escape would take the digit in. A null action marks a number that does nothing.
struct CommandRow {
  int number;
  std::string_view primary;    // empty: no key
  std::string_view secondary;  // empty: no key
  CommandAction action;
};

using namespace std::string_view_literals;

// "\0\x4B"sv is the extended key Left (0 and its scan code).
constexpr CommandRow kRows[] = {
    {1, "\r"sv, "\x0D"sv, newLine},
    {2, "\0\x4B"sv, "\x13"sv, charLeft},
    {3, "\0\x4D"sv, "\x04"sv, charRight},
    {4, "\0\x73"sv, "\x01"sv, wordLeft},
    {5, "\0\x74"sv, "\x06"sv, wordRight},
    {6, "\0\x48"sv, "\x05"sv, lineUp},
    {7, "\0\x50"sv, "\x18"sv, lineDown},
    {8, ""sv, "\x17"sv, scrollDown},
    {9, ""sv, "\x1A"sv, scrollUp},
    {10, "\0\x49"sv, "\x12"sv, pageUp},
    {11, "\0\x51"sv, "\x03"sv, pageDown},
    {12, "\0\x47"sv, "\x11\x13"sv, lineStartCommand},
    {13, "\0\x4F"sv, "\x11\x04"sv, lineEndCommand},
    {14, "\0\x77"sv, "\x11\x05"sv, windowTop},
    {15, "\0\x75"sv, "\x11\x18"sv, windowBottom},
    {16, "\0\x84"sv, "\x11\x12"sv, textStart},
    {17, "\0\x76"sv, "\x11\x03"sv, textEnd},
    {18, ""sv, ""sv, nullptr},
    {19, ""sv, ""sv, nullptr},
    {20, "\0\x12"sv, ""sv, noErrors},
    {21, "\0\x2D"sv, ""sv, noErrors},
    {22, ""sv, "\x11\x02"sv, toBlockStart},
    {23, ""sv, "\x11\x0B"sv, toBlockEnd},
    {24, ""sv, "\x11\x10"sv, previousPosition},
    {25, ""sv, "\x11" "0"sv, toMarker0},
    {26, ""sv, "\x11" "1"sv, toMarker1},
    {27, ""sv, "\x11" "2"sv, toMarker2},
    {28, ""sv, "\x11" "3"sv, toMarker3},
    {29, "\0\x52"sv, "\x16"sv, insertToggle},
    {30, ""sv, "\x0E"sv, insertBreak},
    {31, ""sv, "\x19"sv, deleteLine},
    {32, ""sv, "\x11\x19"sv, deleteToLineEnd},
    {33, ""sv, "\x14"sv, deleteWordRight},
    {34, "\0\x53"sv, "\x07"sv, deleteChar},
    {35, "\x08"sv, "\x7F"sv, deleteLeft},
    {36, "\0\x41"sv, "\x0B\x02"sv, markBlockBegin},
    {37, "\0\x42"sv, "\x0B\x0B"sv, markBlockEnd},
    {38, ""sv, "\x0B\x14"sv, markWord},
    {39, ""sv, "\x0B\x08"sv, hideBlock},
    {40, ""sv, "\x0B" "0"sv, setMarker0},
    {41, ""sv, "\x0B" "1"sv, setMarker1},
    {42, ""sv, "\x0B" "2"sv, setMarker2},
    {43, ""sv, "\x0B" "3"sv, setMarker3},
    {44, ""sv, "\x0B\x03"sv, copyBlock},
    {45, ""sv, "\x0B\x16"sv, moveBlock},
    {46, ""sv, "\x0B\x19"sv, deleteBlock},
    {47, ""sv, "\x0B\x12"sv, readBlockCommand},
    {48, ""sv, "\x0B\x17"sv, writeBlockCommand},
    {49, ""sv, ""sv, nullptr},
    {50, ""sv, "\x0B\x10"sv, printCommand},
    {51, ""sv, "\x0B\x04"sv, done},
    {52, ""sv, "\x09"sv, tabCommand},
    {53, ""sv, "\x11\x09"sv, indentToggle},
    {54, ""sv, "\x0F\x14"sv, tabModeToggle},
    {55, ""sv, ""sv, nullptr},
    {56, ""sv, ""sv, nullptr},
    {57, ""sv, ""sv, nullptr},
    {58, ""sv, ""sv, nullptr},
    {59, ""sv, "\x11\x0C"sv, restoreLine},
    {60, ""sv, "\x11\x06"sv, findCommand},
    {61, ""sv, "\x11\x01"sv, replaceCommand},
    {62, ""sv, "\x0C"sv, repeatFindCommand},
    {63, ""sv, "\x10"sv, literalNext},
};
// This checks only how many rows there are. Their order matters as well: the key lists go by row
// position and the actions by number, so row n has to carry number n or a key would run another
// command.
static_assert(std::size(kRows) == kCommandCount);

// Packs one key column into a string of entries, each a length byte followed by that many key
// bytes. Row 2 of the primary keys becomes 02 00 4B.
std::string buildList(bool primary) {
  std::string list;
  for (const CommandRow& row : kRows) {
    std::string_view keys = primary ? row.primary : row.secondary;
    if (keys.empty()) {
      // A row without a key still gets an entry, which keeps the position in the list equal to the
      // command number.
      list.push_back(static_cast<char>(kUnboundEntry));
    } else {
      list.push_back(static_cast<char>(keys.size()));
      list.append(keys);
    }
  }
  // A zero where a length is expected ends the list. Zero bytes also occur inside keys, so the
  // list has to be walked by its lengths and not searched for the first zero.
  list.push_back('\0');
  return list;
}

CommandTable buildTable() {
  CommandTable table;
  table.primary = buildList(true);
  table.secondary = buildList(false);
  // Slots are indexed by the command number itself, so slot 0 is not filled here.
  for (const CommandRow& row : kRows) table.action[static_cast<std::size_t>(row.number)] = row.action;
  return table;
}

}  // namespace

// The table is built on the first call and shared by all later ones; the reference stays good
// until the program ends.
const CommandTable& standardCommandTable() {
  static const CommandTable table = buildTable();
  return table;
}

// Runs the action from the table the state points to, so s.commands must be set before the call.
// Numbers outside 1 to 63 are ignored, and so are those with a null action, such as 18.
void performCommand(EditorState& s, int command) {
  if (command < 1 || command > kCommandCount) return;
  if (CommandAction action = s.commands->action[static_cast<std::size_t>(command)]) action(s);
}

}  // namespace vorn::editor
