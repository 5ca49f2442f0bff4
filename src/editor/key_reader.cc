// Reading keys and matching key sequences against the ExitKeyList and the
// CommandTable's two lists, in that order.

#include <string>

#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "editor/key_list.h"
#include "screen/screen.h"

namespace vorn::editor {
namespace {

// Everything the user should see before the editor waits: the pending rows
// (given up while keys are waiting), the status row and the cursor; then
// the idle hook.
void beforeKey(EditorState& s) {
  drawPending(s, true);
  placeCursor(s);
  if (s.session.idleHook) s.session.idleHook(s.screen->cursorRow());
}

void echoSequence(EditorState& s, std::string_view sequence) {
  std::string echo;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    auto c = static_cast<std::uint8_t>(sequence[i]);
    if (c == 0) {
      ++i;  // an extended key has no echo
      continue;
    }
    if (c < 0x20) {
      echo.push_back('^');
      echo.push_back(static_cast<char>(c + 0x40));
    } else {
      echo.push_back(static_cast<char>(c));
    }
  }
  writeStatus(s, 1, echo, 1);
  s.echoCells = static_cast<int>(echo.size());
  s.screen->placeCursor(statusScreenRow(s), s.session.windowLeft + 1 + s.echoCells);
}

// Appends one whole key (both bytes of an extended key).
void appendKey(EditorState& s, std::string& sequence) {
  std::uint8_t b = readKeyByte(s);
  sequence.push_back(static_cast<char>(b));
  if (b == 0) sequence.push_back(static_cast<char>(readKeyByte(s)));
}

}  // namespace

bool isTypedCharacter(std::uint8_t first, bool queued) {
  return (first >= 0x20 && first <= 0x7E) || (first >= 0x80 && !queued);
}

bool keyWaiting(EditorState& s) {
  return s.pendingScan >= 0 || !s.session.pendingKeys.empty() || s.lookahead || s.screen->keyWaiting();
}

namespace {

// The next key of the keyboard: one read ahead, or a new one (the frame is
// presented only when the program is really about to wait).
screen::Key nextKeyboardKey(EditorState& s) {
  if (s.lookahead) {
    const screen::Key key = *s.lookahead;
    s.lookahead.reset();
    return key;
  }
  return s.screen->keyWaiting() ? s.screen->backend().readKey() : s.screen->readKey();
}

// The rest of a paste whose first key has been read: its keys up to its
// end, also the pieces still on their way, so that the paste goes in whole
// or not at all. A key that is no pasted text (the end never came) ends it
// too and is kept for the next read. Past one byte more than the text's
// room the keys are read and dropped: the paste cannot fit, and its length
// tells so.
void readRestOfPaste(EditorState& s, std::string& sequence) {
  const std::size_t most = s.session.text.textLimit + 1;
  for (;;) {
    const screen::Key key = s.lookahead ? nextKeyboardKey(s) : s.screen->backend().readKey();
    if (key.isPasteEnd()) return;
    if (!key.pasted) {
      s.lookahead = key;
      return;
    }
    if (sequence.size() < most) sequence.push_back(static_cast<char>(key.ch));
  }
}

}  // namespace

std::uint8_t readKeyByte(EditorState& s) {
  if (s.pendingScan >= 0) {
    auto b = static_cast<std::uint8_t>(s.pendingScan);
    s.pendingScan = -1;
    s.lastByteQueued = false;
    return b;
  }
  s.lastBytePasted = false;
  if (!s.session.pendingKeys.empty()) {
    auto b = static_cast<std::uint8_t>(s.session.pendingKeys.front());
    s.session.pendingKeys.erase(0, 1);
    s.lastByteQueued = true;
    return b;
  }
  s.lastByteQueued = false;
  screen::Key key = nextKeyboardKey(s);
  // The end of a paste that was not read as one (it ended inside a prompt,
  // or was all control bytes) is no key.
  while (key.isPasteEnd()) key = nextKeyboardKey(s);
  s.lastBytePasted = key.pasted;
  if (key.extended()) {
    s.pendingScan = key.scan;
    return 0;
  }
  return key.ch;
}

SequenceMatch matchSequence(const EditorState& s, std::string_view sequence) {
  const std::string_view lists[] = {s.session.exitKeys, s.commands->primary, s.commands->secondary};
  for (int l = 0; l < 3; ++l) {
    const ListLookup found = lookUpSequence(lists[l], sequence);
    if (found.match == ListMatch::kPrefix) return {SequenceMatch::kLonger, 0};
    if (found.match == ListMatch::kEqual) {
      if (l == 0) return {SequenceMatch::kExit, found.index};
      return {SequenceMatch::kCommand, found.index + 1};
    }
  }
  return {};
}

KeyEvent readKeyEvent(EditorState& s) {
  beforeKey(s);
  KeyEvent event;
  std::string& sequence = event.sequence;
  appendKey(s, sequence);
  if (!s.warning.empty()) {
    s.warning.clear();
    invalidateStatus(s);
  }
  auto first = static_cast<std::uint8_t>(sequence[0]);
  if (s.lastBytePasted) {
    event.kind = KeyEvent::kPasted;
    readRestOfPaste(s, sequence);
    return event;
  }
  if (isTypedCharacter(first, s.lastByteQueued)) {
    event.kind = KeyEvent::kCharacter;
    event.byte = first;
    return event;
  }
  for (;;) {
    const SequenceMatch m = matchSequence(s, sequence);
    if (m.kind == SequenceMatch::kExit) {
      event.kind = KeyEvent::kExit;
      event.exitCode = m.value;
      return event;
    }
    if (m.kind == SequenceMatch::kCommand) {
      event.kind = KeyEvent::kCommand;
      event.command = m.value;
      return event;
    }
    if (m.kind == SequenceMatch::kNone) break;
    if (!keyWaiting(s)) echoSequence(s, sequence);
    if (s.session.idleHook) s.session.idleHook(s.screen->cursorRow());
    appendKey(s, sequence);
  }
  if (first >= 0x80) {
    event.kind = KeyEvent::kCharacter;
    event.byte = first;
  } else {
    event.kind = KeyEvent::kUnknown;
  }
  return event;
}

}  // namespace vorn::editor
