/*
 * Runs the find, replace and repeat commands of the editor. The prompts fill input that is
 * remembered in the host's FindState, and a search request is built from those values, which is
 * why a repeat needs no prompts. runSearch does the searching and calls back through
 * EditorSearchHost for the text, the replace question and the changes. The cursor line has to be
 * stored before the request is built, since the search works on the text and not on the line being
 * edited.
 */
#include "editor/find_commands.h"

#include "editor/search_run.h"

namespace vorn::editor {
namespace {

constexpr std::uint8_t kCtrlY = 0x19;

// After a minute without a key the cursor stops alternating and stays on
// the occurrence; the question still waits.
constexpr int kMostBlinks = 60 * 1000 / kCursorBlinkMilliseconds;

// The search as the editor sees it: the replace question on the status
// row, replacements through the editor's text change with its space
// messages.
class EditorSearchHost : public SearchHost {
 public:
  EditorSearchHost(CommandHost& host, bool noConfirm) : host_(host), noConfirm_(noConfirm) {}

  std::string_view text() override { return host_.text(); }

  // Shows the occurrence before asking. Y, y and Ctrl-Y replace it, Ctrl-U ends the search, and
  // any other key, Esc included, skips it.
  ReplaceAnswer confirmReplace(Occurrence occurrence) override {
    host_.setCursor(occurrence.start);
    host_.drawWindow();
    screen::Screen& scr = *host_.statusRow().screen;
    // Read after the window is drawn and before the question is written: this is the text position
    // the blinking cursor returns to.
    const int textRow = scr.cursorRow(), textColumn = scr.cursorColumn();
    const StatusRow& status = host_.statusRow();
    int column = writeStatusText(status, "Replace (", 2);
    // Written in parts so that only the letters Y and N get palette entry 1.
    const struct {
      std::string_view text;
      int entry;
    } rest[] = {{"Y", 1}, {"/", 2}, {"N", 1}, {"): ", 2}};
    for (const auto& part : rest) {
      scr.writeString(status.row, column, part.text, status.entry(part.entry));
      column += static_cast<int>(part.text.size());
    }
    host_.invalidateStatus();
    bool onText = true;
    // The cursor alternates between the occurrence and the end of the question until a key comes
    // or the count runs out. In both cases readKey below takes the answer.
    for (int blink = 0; blink < kMostBlinks; ++blink, onText = !onText) {
      if (onText) scr.placeCursor(textRow, textColumn);
      else scr.placeCursor(status.row, column);
      if (host_.waitForKey(kCursorBlinkMilliseconds)) break;
    }
    scr.placeCursor(textRow, textColumn);
    screen::Key key = host_.keys().readKey();
    if (key == screen::Key::character('Y') || key == screen::Key::character('y') ||
        key == screen::Key::character(kCtrlY))
      return ReplaceAnswer::kReplace;
    if (key == screen::Key::character(kCtrlU)) return ReplaceAnswer::kInterrupt;
    return ReplaceAnswer::kSkip;
  }

  // False means the text was not changed, and then it is not marked as modified either.
  bool replace(Occurrence occurrence, std::string_view replacement) override {
    if (!host_.replaceText(occurrence.start, occurrence.end - occurrence.start, replacement)) return false;
    host_.markModified();
    // Without questions this is the only display of progress, with the cursor behind the new text:
    // start 10 and 3 bytes give 13. Waiting keys suppress the drawing.
    if (noConfirm_ && !host_.keyWaiting()) {
      host_.setCursor(occurrence.start + replacement.size());
      host_.drawWindow();
    }
    return true;
  }

 private:
  CommandHost& host_;
  bool noConfirm_;
};

// One prompt; false when the command ends there (Ctrl-U, or an exit key,
// which is passed on to end the run).
bool ask(CommandHost& host, std::string_view prompt, RememberedInput& input) {
  PromptResult r = promptInput(host.statusRow(), prompt, input, host.keys());
  host.invalidateStatus();
  // The exit key is handed on here, so callers only have to stop when they get false.
  if (r.end == PromptEnd::kExit) host.endRun(r.exitCode);
  return r.end == PromptEnd::kAccepted;
}

void search(CommandHost& host, bool replace) {
  FindState& state = host.findState();
  // Recorded before anything can fail, so a repeat is possible even if the line could not be
  // stored.
  state.searched = true;
  state.lastReplace = replace;
  if (!host.storeCursorLine()) return;

  SearchRequest request;
  request.findText = state.prompts.findText.value;
  request.replaceText = state.prompts.replaceText.value;
  request.replace = replace;
  // The option text is parsed again for each search, repeats included.
  request.options = parseFindOptions(state.prompts.optionText.value);
  request.cursor = host.cursor();
  request.block = host.block();

  EditorSearchHost searchHost(host, request.options.noConfirm);
  SearchOutcome outcome = runSearch(request, searchHost);
  // The cursor is set for every outcome, before the window is drawn for the not-found message.
  host.setCursor(outcome.cursor);
  switch (outcome.end) {
    case SearchEnd::kNotFound:
      host.drawWindow();
      confirmMessage(host.statusRow(), kSearchNotFound, host.keys());
      break;
    case SearchEnd::kInterrupted:
      confirmMessage(host.statusRow(), kInterruptedText, host.keys());
      break;
    default:
      break;  // found, range done, or out of space (reported already)
  }
  host.invalidateStatus();
}

}  // namespace

// Leaving either prompt ends the command before search is called, so the kind of search that a
// repeat would run stays as it was.
void findCommand(CommandHost& host) {
  PromptMemory& p = host.findState().prompts;
  if (!ask(host, "Find", p.findText)) return;
  if (!ask(host, "Options", p.optionText)) return;
  search(host, false);
}

void replaceCommand(CommandHost& host) {
  PromptMemory& p = host.findState().prompts;
  if (!ask(host, "Find", p.findText)) return;
  if (!ask(host, "Replace with", p.replaceText)) return;
  if (!ask(host, "Options", p.optionText)) return;
  search(host, true);
}

// Does nothing until a first search has been started. After that it runs the same kind again, from
// the present cursor and with the present block.
void repeatFindCommand(CommandHost& host) {
  FindState& state = host.findState();
  if (!state.searched) return;
  search(host, state.lastReplace);
}

}  // namespace vorn::editor
