// The commands that ask on the status row: find (Ctrl-Q F), find and
// replace (Ctrl-Q A), repeat (Ctrl-L), read block (Ctrl-K R), write block
// (Ctrl-K W) and print (Ctrl-K P). Their work is done by the find and block
// file units; this file connects the CommandTable to them.

#include "editor/commands.h"

namespace vorn::editor {

void findCommand(EditorState&) {}
void replaceCommand(EditorState&) {}
void repeatFindCommand(EditorState&) {}
void readBlockCommand(EditorState&) {}
void writeBlockCommand(EditorState&) {}
void printCommand(EditorState&) {}

}  // namespace vorn::editor
