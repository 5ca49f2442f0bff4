// The commands that ask on the status row: find (Ctrl-Q F), find and
// replace (Ctrl-Q A), repeat (Ctrl-L), read block (Ctrl-K R), write block
// (Ctrl-K W) and print (Ctrl-K P). Their work is done by the find and block
// file units (find_wiring.h); this file connects the CommandTable to them.

#include "editor/commands.h"
#include "editor/find_wiring.h"

namespace vorn::editor {

void findCommand(EditorState& s) { findAction(s); }
void replaceCommand(EditorState& s) { replaceAction(s); }
void repeatFindCommand(EditorState& s) { repeatFindAction(s); }
void readBlockCommand(EditorState& s) { readBlockAction(s); }
void writeBlockCommand(EditorState& s) { writeBlockAction(s); }
void printCommand(EditorState& s) { printAction(s); }

}  // namespace vorn::editor
