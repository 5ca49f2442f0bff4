#pragma once
// The text as it stands at this moment, also from inside a run: what the
// program saves when it is told to end (SIGHUP, SIGTERM) while the editor
// waits for a key. The cursor line's changes that are not stored yet are
// included; the editor's own CR LF and the end mark are not. Nothing in the
// session is changed.

#include <string>

#include "editor/editor_session.h"

namespace vorn::editor {

// *modified (may be null) tells whether the text differs from its file:
// the modified flag is set, or the cursor line holds unstored edits (the
// trailing blanks of a line the cursor merely stands on are none).
std::string currentText(const EditorSession& session, bool* modified);

}  // namespace vorn::editor
