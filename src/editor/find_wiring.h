#pragma once
// The editor side of find (60), find and replace (61), repeat (62), read
// block (47), write block (48) and print (50): each action runs the command
// of find_commands.h, block_file_commands.h or print_block.h over a
// CommandHost made of the editor's state. The CommandTable's actions
// (dialog_commands.cc) call them.

#include "editor/editor_state.h"
#include "editor/prompt_input.h"

namespace vorn::editor {

void findAction(EditorState& s);
void replaceAction(EditorState& s);
void repeatFindAction(EditorState& s);
void readBlockAction(EditorState& s);
void writeBlockAction(EditorState& s);
void printAction(EditorState& s);

// Prompts through the editor's key dispatch: the ExitKeyList, then the
// primary and secondary lists, without drawing (the display is held while a
// prompt is edited) and without the idle hook.
class EditorPromptKeys : public PromptKeyReader {
 public:
  explicit EditorPromptKeys(EditorState& s) : s_(s) {}
  PromptKey readSequence() override;
  screen::Key readKey() override;

 private:
  EditorState& s_;
};

}  // namespace vorn::editor
