#include "shell/assemble_command.h"

#include <cstring>

#include "platform/file_names.h"
#include "shell/assemble_window.h"
#include "shell/messages.h"

namespace vorn::shell {
namespace {

constexpr char kEndMark = 0x1A;
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr std::uint8_t kEsc = 0x1B;

// The editor's text as it stands between runs, with the end mark after it
// when the editor has left one there.
std::string_view textWithEndMark(const editor::EditorSession& session) {
  const std::string_view text = editor::text(session);
  const std::uint8_t* bytes = session.text.data();
  if (bytes != nullptr && bytes[text.size()] == kEndMark)
    return std::string_view(text.data(), text.size() + 1);
  return text;
}

// The include file's name, up to its 0 byte; empty when the failing line is
// in the editor text.
std::string failingInclude(const asm_::AssemblyOutcome& outcome) {
  if (outcome.errorSource[0] == '\0' && outcome.errorSource[1] == '!') return {};
  return std::string(outcome.errorSource.data(),
                     strnlen(outcome.errorSource.data(), outcome.errorSource.size()));
}

}  // namespace

AssembleCommandResult assembleCommand(const AssembleCommandContext& context) {
  AssembleCommandResult result;
  editor::EditorSession& session = context.session;
  AssembleWindow window(context.screen, context.colours, context.clock);
  window.open();

  asm_::AssemblyOutcome outcome;
  asm_::AssemblyHooks hooks;
  hooks.progress = &window;
  hooks.clock = &context.clock;
  asm_::assemble(editor::fileName(session), textWithEndMark(session), context.options, outcome,
                 hooks);

  if (outcome.failed == 0) {
    window.showSuccess();
    waitForAnyKey(context.screen);
    return result;
  }
  result.failed = true;
  result.message = outcome.message;
  window.draw();
  const std::string include = failingInclude(outcome);
  if (!include.empty()) {
    showMessage(context.screen, context.colours, " ERROR in " + include + "... hit any key ");
    waitForAnyKey(context.screen);
    if (editor::isModified(session) &&
        askYesNo(context.screen, context.colours,
                 "Error in " + include + ", save current file? (Y/N) ") &&
        context.saveWithBackup() != 0) {
      // The text could not be saved: loading the include file now would
      // lose it. The failure has been reported; the text stays.
      return result;
    }
    // The file the assembler read, by its whole name: a typed name would be
    // cut at a blank and given the default extension.
    if (!context.loadIntoEditor(platform::fullName(include))) return result;
  }
  result.showErrorBar = true;
  moveCursorToLine(session, outcome.errorLine);
  return result;
}

void moveCursorToLine(editor::EditorSession& session, unsigned line) {
  const std::string_view text = editor::text(session);
  std::size_t offset = 0;
  for (unsigned count = 1; count < line && offset < text.size(); ++offset)
    if (text[offset] == kCarriageReturn) ++count;
  if (offset < text.size() && text[offset] == kLineFeed) ++offset;
  session.cursorOffset = offset;
}

void showErrorLine(screen::Screen& screen, const ShellColours& colours, int cursorRow,
                   std::string_view message) {
  screen.hideCursor();
  screen.setAttributes(cursorRow, 1, screen::kColumns, colours.highlightColour);
  // A long message gives way in its middle: the way out must show.
  constexpr std::string_view kHitEsc = "  Hit <ESC>";
  std::string top = fitMessage(message, screen::kColumns - kHitEsc.size());
  top += kHitEsc;
  top.resize(screen::kColumns, ' ');
  screen.writeString(1, 1, top, colours.highlightColour);
  for (;;) {
    const screen::Key key = screen.readKey();
    if (!key.extended() && key.ch == kEsc) break;
  }
  screen.normalCursor();
}

}  // namespace vorn::shell
