/*
 * Declares the functions that the rows of the command table point to. They share one signature,
 * taking the editor state and returning nothing, so that performCommand can call any of them
 * through the table by number. A new action needs a declaration here and a place in a table row
 * before a key can reach it.
 */
#pragma once
// The actions of the CommandTable, by the unit that implements them.

#include "editor/editor_state.h"

namespace vorn::editor {

// cursor_commands.cc
void charLeft(EditorState& s);
void charRight(EditorState& s);
void wordLeft(EditorState& s);
void wordRight(EditorState& s);
void lineUp(EditorState& s);
void lineDown(EditorState& s);
void scrollDown(EditorState& s);
void scrollUp(EditorState& s);
void pageUp(EditorState& s);
void pageDown(EditorState& s);
void lineStartCommand(EditorState& s);
void lineEndCommand(EditorState& s);
void windowTop(EditorState& s);
void windowBottom(EditorState& s);
void textStart(EditorState& s);
void textEnd(EditorState& s);
// Stands in the table twice, as the action of commands 20 and 21.
void noErrors(EditorState& s);
void toBlockStart(EditorState& s);
void toBlockEnd(EditorState& s);
void previousPosition(EditorState& s);
// An action receives nothing but the state, so it cannot be told which marker is meant; hence one
// function for each.
void toMarker0(EditorState& s);
void toMarker1(EditorState& s);
void toMarker2(EditorState& s);
void toMarker3(EditorState& s);

// edit_commands.cc
void newLine(EditorState& s);
void insertToggle(EditorState& s);
void insertBreak(EditorState& s);
void deleteLine(EditorState& s);
void deleteToLineEnd(EditorState& s);
void deleteWordRight(EditorState& s);
void deleteChar(EditorState& s);
void deleteLeft(EditorState& s);
void tabCommand(EditorState& s);
void indentToggle(EditorState& s);
void tabModeToggle(EditorState& s);
void restoreLine(EditorState& s);
void literalNext(EditorState& s);
void done(EditorState& s);

// block_commands.cc
void markBlockBegin(EditorState& s);
void markBlockEnd(EditorState& s);
void markWord(EditorState& s);
void hideBlock(EditorState& s);
void setMarker0(EditorState& s);
void setMarker1(EditorState& s);
void setMarker2(EditorState& s);
void setMarker3(EditorState& s);
void copyBlock(EditorState& s);
void moveBlock(EditorState& s);
void deleteBlock(EditorState& s);

// dialog_commands.cc: the commands that ask on the status row (find,
// replace, repeat, block read and write, print).
void findCommand(EditorState& s);
void replaceCommand(EditorState& s);
void repeatFindCommand(EditorState& s);
// Shares its name with the function in block_file_commands.h that takes a CommandHost; the
// parameter type decides which one is called.
void readBlockCommand(EditorState& s);
void writeBlockCommand(EditorState& s);
void printCommand(EditorState& s);

}  // namespace vorn::editor
