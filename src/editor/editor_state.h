#pragma once
// The editor's working state inside a session, and the operations the
// editor's commands are built from. The session API (editor_session.h) is
// what the shell sees; this header is for the editor's own units: the
// commands, the display, and the find / replace / block file commands.
//
// Text during a run. The editor keeps a CR LF of its own after the text, so
// every line, the last included, ends in a line end and a scan for LF always
// stops. A line is the bytes from its start (offset 0 or just after an LF) up
// to its line end: the CR of a CR LF pair, or a lone LF.
//
// The cursor line lives in the LineBuffer. Until it is stored, changes to it
// exist only there; storeLine writes it back (trailing blanks and fillers
// dropped). Every command that works on the text as a whole calls storeLine
// first and is abandoned when it fails (out of space, reported already).
//
// Positions kept in the text (block start and end, the four markers, the two
// remembered cursor positions, the window's top line) are adjusted by every
// replaceText in front of them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor_session.h"
#include "editor/line_buffer.h"
#include "editor/line_edits.h"
#include "screen/key.h"

namespace vorn::screen {
class Screen;
}

namespace vorn::editor {

// Remembered state of the find, replace and block file commands; defined by
// those commands' unit, created on first use, lives as long as the session.
struct FindState;

// Command numbers of the CommandTable (1 to 63).
inline constexpr int kCommandCount = 63;
namespace command {
inline constexpr int kNewLine = 1, kCharLeft = 2, kCharRight = 3, kWordLeft = 4, kWordRight = 5,
                     kLineUp = 6, kLineDown = 7, kScrollDown = 8, kScrollUp = 9, kPageUp = 10,
                     kPageDown = 11, kLineStart = 12, kLineEnd = 13, kWindowTop = 14,
                     kWindowBottom = 15, kTextStart = 16, kTextEnd = 17, kPreviousError = 20,
                     kNextError = 21, kToBlockStart = 22, kToBlockEnd = 23, kPreviousPosition = 24,
                     kToMarker0 = 25, kInsertToggle = 29, kInsertBreak = 30, kDeleteLine = 31,
                     kDeleteToLineEnd = 32, kDeleteWord = 33, kDeleteChar = 34, kDeleteLeft = 35,
                     kBlockBegin = 36, kBlockEnd = 37, kMarkWord = 38, kHideBlock = 39,
                     kSetMarker0 = 40, kCopyBlock = 44, kMoveBlock = 45, kDeleteBlock = 46,
                     kReadBlock = 47, kWriteBlock = 48, kPrint = 50, kDone = 51, kTab = 52,
                     kIndentToggle = 53, kTabModeToggle = 54, kRestoreLine = 59, kFind = 60,
                     kReplace = 61, kRepeatFind = 62, kLiteral = 63;
}

// One key sequence read and matched (readKeyEvent).
struct KeyEvent {
  enum Kind {
    kCharacter,  // `byte` is to be typed (0x20-0x7E, or an unknown sequence from 0x80)
    kCommand,    // `command` of the CommandTable
    kExit,       // an ExitKeyList entry: `exitCode`
    kUnknown,    // a sequence no list knows (Esc, Ctrl-U, Ctrl-K Esc ...): ignored
    kPasted,     // `sequence` is a whole paste (Enter 0x0D for a line break)
  };
  Kind kind = kUnknown;
  std::uint8_t byte = 0;
  int command = 0;
  int exitCode = 0;
  std::string sequence;  // the bytes typed (an extended key as 0 and its scan code)
};

using CommandAction = void (*)(EditorState&);

// The 63 commands: two key sequence lists in the ExitKeyList byte format
// (one entry per command, in command order) and the actions.
struct CommandTable {
  std::string primary;
  std::string secondary;
  std::array<CommandAction, kCommandCount + 1> action{};  // index 1..63; null does nothing
};

// The standard table of this system.
const CommandTable& standardCommandTable();

struct EditorState {
  explicit EditorState(EditorSession& s) : session(s) {}

  EditorSession& session;
  screen::Screen* screen = nullptr;
  const CommandTable* commands = nullptr;

  // Cursor line.
  LineBuffer line;
  std::size_t lineStart = 0;    // text offset of the cursor line
  std::size_t loadedBytes = 0;  // bytes of the text the LineBuffer was filled from
  int cell = 1;                 // cursor cell, 1..250
  bool lineChanged = false;     // LineBuffer differs from the text (for restore / store)
  LineEdits edits;              // the LineBuffer's changes since it was the text's line

  // View (see editor_view.cc).
  std::size_t topLine = 0;  // text offset of the line on text row 1
  int cursorRow = 1;        // 1..R-1
  int hOffset = 0;          // cells scrolled off to the left
  std::uint32_t dirtyRows = 0;  // bit r: text row r still needs drawing
  bool statusFixedDirty = true;
  int shownLine = -1;  // line number on the status row, -1 = none
  int shownColumn = -1;
  std::size_t countedLineStart = SIZE_MAX;  // cursor line whose number is known
  int lineNumber = 1;
  std::string warning;  // shown on the status row until the next key arrives
  int echoCells = 0;    // cells of the pending-sequence echo on the status row

  // Positions in the text.
  std::array<std::size_t, 4> markers{};
  std::array<std::size_t, 2> previous{};  // [0] older, [1] newer
  // Cursor offset and cell at the end of the last run (a cursor beyond its
  // line's end gets its cell back when the shell left cursorOffset alone).
  std::size_t lastRunOffset = SIZE_MAX;
  int lastRunCell = 1;

  // Key input.
  int pendingScan = -1;  // second byte of an extended key read from the keyboard
  bool lastByteQueued = false;  // the last key byte came from the key queue
  bool lastBytePasted = false;  // the last key byte was pasted text
  std::optional<screen::Key> lookahead;  // a keyboard key read ahead, taken next
  int exitRequested = 0;
  bool exitPending = false;  // a command hit an exit key: the run ends with exitRequested

  std::shared_ptr<FindState> find;  // owned by the find / block file unit

  // Offsets that a unit holds across a change of the text that it makes or
  // causes (storing the cursor line, splitting a long line): replaceText
  // adjusts them as it adjusts the kept positions. See HeldPosition.
  std::vector<std::size_t*> held;
  // While set, a long line met by loadLine is not split; the LineBuffer
  // holds what fits (lineCut) and splitWaiting notes that the split is
  // still to be made. The commands that work on the text through a
  // CommandHost hold offsets the host cannot see, so their text must change
  // only where they change it.
  bool holdSplits = false;
  bool splitWaiting = false;
  bool lineCut = false;  // the LineBuffer holds only the start of its line
};

// An offset held across a change of the text: while it lives, every
// replaceText adjusts `value` like a kept position. Instances nest on the
// stack.
class HeldPosition {
 public:
  HeldPosition(EditorState& s, std::size_t offset) : value(offset), s_(s) { s_.held.push_back(&value); }
  ~HeldPosition() { std::erase(s_.held, &value); }
  HeldPosition(const HeldPosition&) = delete;
  HeldPosition& operator=(const HeldPosition&) = delete;

  std::size_t value;

 private:
  EditorState& s_;
};

// ---- Text ---------------------------------------------------------------

// The text bytes (during a run followed by the editor's CR LF).
inline std::uint8_t* textData(EditorState& s) { return s.session.text.data(); }
inline std::string_view textView(const EditorState& s) { return s.session.text.view(); }
inline std::size_t textLengthOf(const EditorState& s) { return s.session.text.textLength; }
inline std::size_t freeSpace(const EditorState& s) {
  return s.session.text.textLimit - s.session.text.textLength;
}

// Replaces `removeCount` bytes at `at` by `insert`. When the text would grow
// beyond textLimit: shows "ERROR: Out of space. Press <ESC>", waits for Esc
// and returns false with nothing changed. Adjusts every kept position; leaves
// fewer than 500 bytes free after growing: the "WARNING: n byte(s) left" note.
// Does not touch the modified flag or the LineBuffer.
bool replaceText(EditorState& s, std::size_t at, std::size_t removeCount, std::string_view insert);

void markModified(EditorState& s);

// Line scanning over the text during a run.
std::size_t lineStartOf(const EditorState& s, std::size_t offset);
// Offset of the line end (CR of CR LF, or a lone LF) of the line at lineStart.
std::size_t lineContentEnd(const EditorState& s, std::size_t lineStart);
// Start of the next line, or SIZE_MAX on the last line.
std::size_t nextLineStart(const EditorState& s, std::size_t lineStart);
// Start of the previous line, or SIZE_MAX on the first line.
std::size_t previousLineStart(const EditorState& s, std::size_t lineStart);
bool isLastLine(const EditorState& s, std::size_t lineStart);

// ---- Cursor line ---------------------------------------------------------

// Writes the LineBuffer back into the text. False (after the out-of-space
// message) when it does not fit; the LineBuffer then stays as it is.
bool storeLine(EditorState& s);
// Fills the LineBuffer from the line at lineStart (splitting an over-long
// line with "Line too long - CR inserted"); the cursor cell is kept (moved
// off a filler).
void loadLine(EditorState& s, std::size_t lineStart);
// The cursor's text offset, clamped to the end of its line's text, once
// the cursor line is stored.
std::size_t cursorPosition(const EditorState& s);
// The cursor's position in the text as it stands now, before the cursor
// line's changes are stored: the offset that storing the line moves to the
// cursor's place (within newly typed bytes, to their end at the latest).
std::size_t cursorTextPosition(const EditorState& s);
// Stores the line and moves the cursor to the text offset `offset` (its
// line loaded, the cell of that byte, the view following). `offset` is
// taken as the text stands before the store and follows the store's
// change. False when the store failed.
bool moveCursorTo(EditorState& s, std::size_t offset);
// The same without storing: for use after the text was changed directly
// (the LineBuffer is reloaded, its unstored changes dropped). When the
// line there is split, the cursor follows its byte onto the split-off
// part.
void setCursorOffset(EditorState& s, std::size_t offset);
// The LineBuffer's line after a direct change of the text: reloads it,
// keeping the cell, and marks the text rows from the cursor row for drawing.
void reloadCursorLine(EditorState& s);
// Moves to another line keeping the cell number; the view follows. The
// cursor line must be stored already.
void enterLine(EditorState& s, std::size_t lineStart, int cell);
// After a change of the cursor cell: off fillers, horizontal view.
void cursorCellChanged(EditorState& s);

// ---- Display -------------------------------------------------------------

int textRows(const EditorState& s);    // R: text rows of the window
int windowWidth(const EditorState& s);  // W
std::uint8_t paletteEntry(const EditorState& s, int entry);  // entry 1..4
// Marks text rows from `row` down for drawing (1 = the whole window).
void invalidateFrom(EditorState& s, int row);
void invalidateCursorRow(EditorState& s);
void invalidateStatus(EditorState& s);
// Draws what is pending; with `yield`, stops as soon as a key is waiting.
void drawPending(EditorState& s, bool yield);
// Puts the hardware cursor on the cursor cell.
void placeCursor(EditorState& s);

// Status row (relative window row 0). Clears it and writes `text` from its
// first column in palette entry `entry`.
void showStatusText(EditorState& s, std::string_view text, int entry);
// Writes `text` at 1-based window column `column` of the status row.
void writeStatus(EditorState& s, int column, std::string_view text, int entry);
// Screen row (1-based) of the status row.
int statusScreenRow(const EditorState& s);
// An error message in entry 4 followed by ". Press <ESC>"; reads and drops
// keys until Esc. The status row is redrawn afterwards.
void showErrorAndWait(EditorState& s, std::string_view text);
// The same in palette entry `entry`.
void showMessageAndWait(EditorState& s, std::string_view text, int entry);
void bell(EditorState& s);

// ---- Keys ----------------------------------------------------------------

// True when a key byte is waiting (queue, half-read extended key, keyboard).
bool keyWaiting(EditorState& s);
// The next key byte: from the key queue, else the keyboard (an extended key
// gives 0, then its scan code). Draws nothing; calls no hook. Notes in
// lastByteQueued whether the byte came from the key queue, in
// lastBytePasted whether it was pasted text.
std::uint8_t readKeyByte(EditorState& s);
// Whether the first key of a sequence is a character to type rather than
// the start of a sequence to match: the printable bytes always; the bytes
// from 0x80 on (the letters and signs of code page 437) when they come from
// the keyboard. Only the key queue's high bytes are matched, so that the
// shell's queued exit keys 0x82 and 0x83 never take a typed e acute or
// a circumflex for themselves.
bool isTypedCharacter(std::uint8_t first, bool queued);
// The key sequence typed so far against the ExitKeyList, then the primary,
// then the secondary list: the first list with an entry that equals the
// sequence or begins with it decides. kExit gives the exit code, kCommand
// the command number; kLonger asks for another key; kNone matches nothing.
struct SequenceMatch {
  enum Kind { kNone, kLonger, kExit, kCommand } kind = kNone;
  int value = 0;
};
SequenceMatch matchSequence(const EditorState& s, std::string_view sequence);
// Reads one key sequence and matches it (matchSequence), echoing a pending sequence on the status
// row while no further key is waiting. Calls the idle hook before the first
// key. Pasted text is not matched: the whole paste, from its first key to
// its end (key.h), is one kPasted event, cut at one byte more than the
// text's room.
KeyEvent readKeyEvent(EditorState& s);

// ---- Commands --------------------------------------------------------------

// Types one character at the cursor (the typing rules: cell 249 bell,
// insert / overwrite, tab layout).
void typeCharacter(EditorState& s, std::uint8_t c);
// Inserts pasted text at the cursor as it is, whatever the modes: Enter
// (0x0D) is a line end of the text, a tab a tab byte; no auto-indent, no
// tab column, no overwriting. The cursor line is stored first; the cursor
// ends after the text.
void insertPasted(EditorState& s, std::string_view keys);
void performCommand(EditorState& s, int command);

// Ends the run with `exitCode` after the current command (used when an exit
// key arrives inside a prompt).
inline void requestExit(EditorState& s, int exitCode) {
  s.exitPending = true;
  s.exitRequested = exitCode;
}

bool blockShown(const EditorState& s);
// Shown and start before end.
bool blockUsable(const EditorState& s);

}  // namespace vorn::editor
