#pragma once
// The editor's display: which line is on which text row, horizontal
// scrolling, lazy drawing of rows and the status row.

#include "editor/editor_state.h"

namespace vorn::editor {

// After the cursor moved to another line: scrolls by one or two rows, or
// places the top line and redraws, so that the cursor line is on rows 1 to
// R - 1.
void followCursorLine(EditorState& s, bool forceRedraw = false);
// After the cursor cell changed: the horizontal offset (the cursor never in
// the window's last column); a change redraws the window.
void followCursorCell(EditorState& s);
// Moves the drawn text rows up (count > 0) or down (count < 0) on the
// screen and marks the uncovered rows for drawing.
void scrollRows(EditorState& s, int count);
// The status row: fixed part when invalid, line and column numbers.
void drawStatus(EditorState& s, bool yield);
// Marks the whole window and the status row for drawing.
void invalidateAll(EditorState& s);

}  // namespace vorn::editor
