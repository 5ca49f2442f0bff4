#pragma once
// The assemble command (F4, and "Assemble     F4" in the Options menu): the
// assembler run over the text in the editor with the chosen options, in
// the " ASSEMBLE " window, then the success line or the way to the failing
// line; and the error display that follows a failure (showErrorLine).
//
// The assembler reads the editor's text in place, up to the 0x1A mark the
// editor leaves after it, and writes the listing and object files beside
// the text's file (NAME.lst, NAME.hex or NAME.s19), as batch mode does.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "asm/assembler.h"
#include "editor/editor_session.h"
#include "platform/clock.h"
#include "screen/screen.h"
#include "shell/shell_colours.h"

namespace vorn::shell {

// What the command borrows from the workbench for one run.
struct AssembleCommandContext {
  screen::Screen& screen;
  const ShellColours& colours;
  // The listing title's date and time, and the window's pacing.
  const platform::Clock& clock;
  // The text to assemble; after a failure in an include file it holds that
  // file instead.
  editor::EditorSession& session;
  asm_::AssemblyOptions options;
  // Saves the text under its current name with a backup and reports the
  // result; returns the save's code (0 saved).
  std::function<int()> saveWithBackup;
  // Replaces the session by one holding the file of this full name; false
  // when that ended the program.
  std::function<bool(std::string_view fullName)> loadIntoEditor;
};

struct AssembleCommandResult {
  bool failed = false;        // the assembly stopped with an error
  std::string message;        // its message, for showErrorLine
  // The cursor stands on the failing line: the caller queues the byte 0x82,
  // so that the next editor run returns at once for showErrorLine.
  bool showErrorBar = false;
};

// Runs the command:
//  - success: the success line until any key, the text, cursor and name
//    unchanged;
//  - an error in the editor text: the cursor to the failing line;
//  - an error in an include file: " ERROR in NAME... hit any key ", then,
//    for a modified text, "Error in NAME, save current file? (Y/N) " (Y
//    saves with a backup), then the include file is loaded and the cursor
//    put on the failing line. A save that fails keeps the text in the
//    editor: the failure has been reported, nothing is loaded and no error
//    bar follows.
// The window is gone and the normal cursor back when it returns.
AssembleCommandResult assembleCommand(const AssembleCommandContext& context);

// Sets the session's cursorOffset to the first byte of the given line
// (counted from 1) of the text now in the editor; line 0 or 1 gives the
// start of the text, a line past the last one its end.
void moveCursorToLine(editor::EditorSession& session, unsigned line);

// The error display: the cursor hidden, a bar in the highlight colour over
// screen row `cursorRow` (its characters kept), and on row 1 `message` and
// "  Hit <ESC>", padded to 80 columns, in the highlight colour; keys are
// read until Esc, every other key ignored; then the normal cursor.
void showErrorLine(screen::Screen& screen, const ShellColours& colours, int cursorRow,
                   std::string_view message);

}  // namespace vorn::shell
