/*
 * Lets the find, replace, block file and print commands work on the live editor. An action builds
 * a host for one command, holds back the splitting of long lines, runs the command, then releases
 * the hold and makes any split that waited. The prompts get their keys through the same host, as
 * bytes put together into characters, commands or exit codes. The find memory must outlast the
 * command, so it is kept in the editor state.
 */
#include "editor/find_wiring.h"

#include <time.h>

#include <memory>

#include "editor/block_file_commands.h"
#include "editor/find_commands.h"
#include "editor/key_list.h"
#include "editor/print_block.h"
#include "platform/printer.h"
#include "screen/screen.h"

namespace vorn::editor {
namespace {

// The CommandHost over the editor's state. The cursor line is kept equal
// to the text: every change of the text reloads it. While the command
// runs, long lines are not split (the command holds offsets into the
// text); finish() makes the split that waited, with the block, the markers
// and the cursor following it.
class EditorCommandHost : public CommandHost {
 public:
  explicit EditorCommandHost(EditorState& s) : s_(s), keys_(s), cursor_(s, cursorTextPosition(s)) {
    status_.screen = s.screen;
    status_.row = statusScreenRow(s);
    status_.column = s.session.windowLeft + 1;
    status_.width = windowWidth(s);
    for (int e = 1; e <= 4; ++e) status_.palette[e - 1] = paletteEntry(s, e);
  }

  bool storeCursorLine() override { return storeLine(s_); }
  std::string_view text() override { return textView(s_); }
  std::size_t textLimit() override { return s_.session.text.textLimit; }
  std::size_t cursor() override { return cursorPosition(s_); }
  // Keeps the offset in cursor_ as well, because finish() places the cursor from there.
  void setCursor(std::size_t offset) override {
    cursor_.value = offset;
    setCursorOffset(s_, offset);
  }

  // Placing the cursor makes the split. With 3 + 245 bytes before a one-byte replacement the
  // cursor is at 249; the CR LF inserted further left moves it to 251.
  void finish() {
    if (!s_.splitWaiting) return;
    s_.splitWaiting = false;
    setCursorOffset(s_, cursor_.value);
    invalidateFrom(s_, 1);
  }

  // With AB on the line and the cursor two cells past its end, have is 2 and want is 4: two blanks
  // go in and the offset is lineStart + 4. A cursor within the text changes nothing.
  bool padCursorLine(std::size_t& offset) override {
    const std::size_t lineEnd = lineContentEnd(s_, s_.lineStart);
    const std::size_t have = lineEnd - s_.lineStart;
    const auto want = static_cast<std::size_t>(s_.line.bytesBefore(s_.cell));
    if (want > have) {
      if (!editor::replaceText(s_, lineEnd, 0, std::string(want - have, ' '))) return false;
      editor::markModified(s_);
      reloadCursorLine(s_);
    }
    offset = s_.lineStart + want;
    return true;
  }

  SearchRange block() override { return SearchRange{s_.session.blockStart, s_.session.blockEnd}; }
  bool blockShown() override { return editor::blockShown(s_); }
  void setBlock(SearchRange b) override {
    s_.session.blockStart = b.start;
    s_.session.blockEnd = b.end;
    s_.session.modeFlags |= kBlockShown;
    invalidateFrom(s_, 1);
  }

  bool replaceText(std::size_t offset, std::size_t length, std::string_view bytes) override {
    // A refused change returns before the reload. After a successful one the line must be
    // reloaded, or storing it later would put the old bytes back.
    if (!editor::replaceText(s_, offset, length, bytes)) return false;
    reloadCursorLine(s_);
    invalidateFrom(s_, 1);
    return true;
  }
  void markModified() override { editor::markModified(s_); }

  void drawWindow() override {
    drawPending(s_, false);
    placeCursor(s_);
  }
  void invalidateStatus() override { editor::invalidateStatus(s_); }
  bool keyWaiting() override { return editor::keyWaiting(s_); }
  bool waitForKey(int milliseconds) override {
    s_.screen->present();
    constexpr int kStep = 10;
    // A key is looked for before the time is checked, so 0 milliseconds still gives one look and
    // 250 gives up to 26. Time is counted in steps, not read from a clock.
    for (int waited = 0;; waited += kStep) {
      if (editor::keyWaiting(s_)) return true;
      if (waited >= milliseconds) return false;
      timespec step{0, kStep * 1000000L};
      nanosleep(&step, nullptr);
    }
  }

  const StatusRow& statusRow() override { return status_; }
  PromptKeyReader& keys() override { return keys_; }
  void endRun(int exitCode) override { requestExit(s_, exitCode); }
  FindState& findState() override {
    // Made on first use; later hosts over the same state find it again.
    if (!s_.find) s_.find = std::make_shared<FindState>();
    return *s_.find;
  }
  std::string expandFileName(std::string_view name, bool* cut) override {
    return editor::expandFileName(s_.session, name, cut);
  }
  bool lfFile() override { return s_.session.lineEnds == LineEnds::kLf; }
  std::string printerCommand() override { return platform::printerCommand(platform::processEnvironment()); }

 private:
  EditorState& s_;
  EditorPromptKeys keys_;
  StatusRow status_;
  HeldPosition cursor_;  // where the command put the cursor
};

template <void (*Command)(CommandHost&)>
void runOver(EditorState& s) {
  EditorCommandHost host(s);
  s.holdSplits = true;
  Command(host);
  // The hold must be lifted before finish(), or the waiting split would be held back again.
  s.holdSplits = false;
  host.finish();
}

}  // namespace

screen::Key EditorPromptKeys::readKey() {
  std::uint8_t b = readKeyByte(s_);
  // A zero byte announces an extended key and its scan code follows: F10 arrives as 00 44.
  if (b == 0) return screen::Key::extendedKey(readKeyByte(s_));
  // The paste flag belongs to the byte just read, so it is taken before another read.
  return s_.lastBytePasted ? screen::Key::pastedCharacter(b) : screen::Key::character(b);
}

PromptKey EditorPromptKeys::readSequence() {
  PromptKey key;
  std::string sequence;
  auto append = [&] {
    screen::Key k = readKey();
    if (k.extended()) {
      sequence.push_back('\0');
      sequence.push_back(static_cast<char>(k.scan));
    } else {
      sequence.push_back(static_cast<char>(k.ch));
    }
    return k;
  };
  key.firstKey = append();
  const auto first = static_cast<std::uint8_t>(sequence[0]);
  // Checked before the key list, so a pasted control byte becomes a character and cannot start a
  // command.
  if (key.firstKey.pasted) {
    // Pasted text is characters; a line break has no place in the input.
    if (first != 0x0D) {
      key.kind = PromptKey::Kind::kCharacter;
      key.character = first;
    }
    return key;
  }
  if (isTypedCharacter(first, s_.lastByteQueued)) {
    key.kind = PromptKey::Kind::kCharacter;
    key.character = first;
    return key;
  }
  // Reads on while the bytes are the beginning of a longer binding, as Ctrl-K is of Ctrl-K B.
  for (;;) {
    const SequenceMatch m = matchSequence(s_, sequence);
    if (m.kind == SequenceMatch::kExit) {
      key.kind = PromptKey::Kind::kExit;
      key.exitCode = m.value;
      return key;
    }
    if (m.kind == SequenceMatch::kCommand) {
      key.kind = PromptKey::Kind::kCommand;
      key.command = m.value;
      return key;
    }
    if (m.kind == SequenceMatch::kNone) break;
    append();
  }
  // Tried last, so a binding on a high byte wins over the character. For other unmatched sequences
  // no kind is set here.
  if (first >= 0x80) {
    key.kind = PromptKey::Kind::kCharacter;
    key.character = first;
  }
  return key;
}

void findAction(EditorState& s) { runOver<findCommand>(s); }
void replaceAction(EditorState& s) { runOver<replaceCommand>(s); }
void repeatFindAction(EditorState& s) { runOver<repeatFindCommand>(s); }
void readBlockAction(EditorState& s) { runOver<readBlockCommand>(s); }
void writeBlockAction(EditorState& s) { runOver<writeBlockCommand>(s); }
void printAction(EditorState& s) { runOver<printCommand>(s); }

}  // namespace vorn::editor
