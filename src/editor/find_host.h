#pragma once
// What the find, replace, block file and print commands need of the
// editor: the text and its limits, the cursor and the block, changes to the
// text with the editor's space messages, drawing, and the status row with
// its keys. The editor implements it over its own state (find_wiring.cc);
// tests may implement it over a string.

#include <cstddef>
#include <string>
#include <string_view>

#include "editor/prompt_input.h"
#include "editor/search_engine.h"

namespace vorn::editor {

// What find, replace and the block file commands remember for the session
// (it survives editor runs and starts empty).
struct FindState {
  PromptMemory prompts;
  bool searched = false;  // a search was made: Ctrl-L has one to repeat
  bool lastReplace = false;  // the last search's mode
};

class CommandHost {
 public:
  virtual ~CommandHost() = default;

  // Writes the cursor line back into the text. False when it does not fit
  // (the host has shown "ERROR: Out of space"); the command is then
  // abandoned.
  virtual bool storeCursorLine() = 0;

  // The text (CR LF lines, without the editor's own trailing CR LF).
  virtual std::string_view text() = 0;
  virtual std::size_t textLimit() = 0;

  // The cursor as a text offset (the cursor line must be stored).
  virtual std::size_t cursor() = 0;
  // Moves the cursor to a text offset and brings it into view.
  virtual void setCursor(std::size_t offset) = 0;
  // Fills the cursor line with blanks up to the cursor when the line's
  // text ends left of it, and returns the cursor's text offset then.
  // False when the blanks do not fit (space message shown).
  virtual bool padCursorLine(std::size_t& offset) = 0;

  virtual SearchRange block() = 0;
  virtual bool blockShown() = 0;
  // Makes [start, end) the block and shows it.
  virtual void setBlock(SearchRange block) = 0;

  // Replaces `length` bytes at `offset` by `bytes`; positions kept in the
  // text follow, the text is marked modified. False when the text would
  // pass textLimit ("ERROR: Out of space" shown, Esc waited for).
  virtual bool replaceText(std::size_t offset, std::size_t length, std::string_view bytes) = 0;
  virtual void markModified() = 0;

  // Draws the whole window now and puts the hardware cursor on the
  // cursor's cell.
  virtual void drawWindow() = 0;
  // The status row's fixed part is to be drawn again (after a prompt or a
  // message took the row).
  virtual void invalidateStatus() = 0;
  virtual bool keyWaiting() = 0;
  // Shows the frame and waits up to `milliseconds` for a key; true when
  // one is waiting.
  virtual bool waitForKey(int milliseconds) = 0;

  virtual const StatusRow& statusRow() = 0;
  virtual PromptKeyReader& keys() = 0;
  // The editor run is to end with this exit code (an exit key at a prompt).
  virtual void endRun(int exitCode) = 0;

  // The session's memory of prompt inputs and the last search.
  virtual FindState& findState() = 0;

  // Expands a typed file name as load does; *cut when it stopped at a blank
  // or a delimiter.
  virtual std::string expandFileName(std::string_view name, bool* cut) = 0;
  // True when the text came from an LF file (block writes follow it).
  virtual bool lfFile() = 0;
  // The printer command to run.
  virtual std::string printerCommand() = 0;
};

}  // namespace vorn::editor
