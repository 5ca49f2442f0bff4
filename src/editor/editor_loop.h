#pragma once
// The editor's run loop (the body of run) and the reset done by home.

#include "editor/editor_state.h"

namespace vorn::editor {

// Puts the editor's CR LF after the text, places the cursor at the
// session's cursorOffset, draws and processes keys until an exit key; then
// stores the cursor line, draws everything pending, replaces the CR LF by
// the 0x1A end mark and hands the cursor back as cursorOffset.
int runEditor(EditorState& s);

// Cursor, view, markers and remembered positions to the start of the text.
void resetWorkingState(EditorState& s);

}  // namespace vorn::editor
