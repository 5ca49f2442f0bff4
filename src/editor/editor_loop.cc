#include "editor/editor_loop.h"

#include <algorithm>

#include "editor/editor_view.h"
#include "screen/screen.h"

namespace vorn::editor {
namespace {

void beginRun(EditorState& s) {
  TextBuffer& text = s.session.text;
  text.data()[text.textLength] = '\r';
  text.data()[text.textLength + 1] = '\n';
  s.exitPending = false;
  s.pendingScan = -1;
  s.warning.clear();
  s.echoCells = 0;
  s.dirtyRows = 0;
  std::size_t offset = std::min(s.session.cursorOffset, text.textLength);
  int cell = s.lastRunOffset == offset ? s.lastRunCell : -1;
  s.topLine = lineStartOf(s, std::min(s.topLine, text.textLength));
  s.cursorRow = 1;
  setCursorOffset(s, offset);
  if (cell > 0) {
    s.cell = cell;
    cursorCellChanged(s);
  }
  followCursorLine(s, true);
  invalidateAll(s);
  s.countedLineStart = SIZE_MAX;
}

void endRun(EditorState& s) {
  drawPending(s, false);
  placeCursor(s);
  TextBuffer& text = s.session.text;
  s.session.cursorOffset = cursorPosition(s);
  s.lastRunOffset = s.session.cursorOffset;
  s.lastRunCell = s.cell;
  text.data()[text.textLength] = 0x1A;
  text.data()[text.textLength + 1] = 0;
}

// Before each command the two remembered positions shift.
void rememberPosition(EditorState& s) {
  s.previous[0] = s.previous[1];
  // Taken as the text stands, so that storing the line's changes later
  // moves it with them.
  s.previous[1] = cursorTextPosition(s);
}

}  // namespace

void resetWorkingState(EditorState& s) {
  s.markers.fill(0);
  s.previous.fill(0);
  s.topLine = 0;
  s.cursorRow = 1;
  s.hOffset = 0;
  s.cell = 1;
  s.lineStart = 0;
  s.loadedBytes = 0;
  s.line.clear();
  s.edits.reset(0);
  s.lastRunOffset = SIZE_MAX;
  s.countedLineStart = SIZE_MAX;
}

int runEditor(EditorState& s) {
  beginRun(s);
  for (;;) {
    KeyEvent event = readKeyEvent(s);
    switch (event.kind) {
      case KeyEvent::kCharacter:
        typeCharacter(s, event.byte);
        break;
      case KeyEvent::kCommand:
        rememberPosition(s);
        performCommand(s, event.command);
        break;
      case KeyEvent::kExit:
        requestExit(s, event.exitCode);
        break;
      case KeyEvent::kPasted:
        insertPasted(s, event.sequence);
        break;
      case KeyEvent::kUnknown:
        break;
    }
    if (s.echoCells > 0) {
      s.echoCells = 0;
      invalidateStatus(s);
    }
    if (s.exitPending) {
      s.exitPending = false;
      // A cursor line that does not fit keeps the run going (the message
      // has been shown); its changes are not dropped.
      if (storeLine(s)) break;
    }
  }
  endRun(s);
  return s.exitRequested;
}

}  // namespace vorn::editor
