#pragma once
// Terminal input bytes to PC keys.
//
// Terminals send keys as bytes: printable characters as themselves (UTF-8
// beyond ASCII), control keys as control bytes, and named keys as escape
// sequences. Forms understood, beside the terminal's own table:
//   xterm    CSI 1;mod X   ESC [ 1 ; 5 D        Ctrl-Left
//            CSI n;mod ~   ESC [ 1 3 ; 5 ~      Ctrl-F3
//            SS3 X         ESC O P              F1
//            CSI u forms   ESC [ 9 7 ; 3 u      Alt-A
//   rxvt     ESC [ 5 ^ (Ctrl-PgUp), ESC O d (Ctrl-Left), ESC [ a (Shift-Up)
//   Linux    ESC [ [ A..E  F1..F5
//   screen/tmux use the xterm forms and ESC [ 1 ~ / ESC [ 4 ~ for Home/End.
// xterm modifiers: mod = 1 + (Shift 1 | Alt 2 | Ctrl 4 | Meta 8); as the PC
// BIOS does, Alt wins over Ctrl, Ctrl over Shift.
//
// Esc followed by a digit 1..9, 0 is F1..F10; Esc followed by a letter is
// Alt-letter (0 and the letter's scan code), as is a letter with the meta
// bit. A lone Esc is held until more bytes come or the caller decides that
// none will: flush(). The decoder knows no time; the caller waits a human
// window for a held lone Esc (a person typing Esc and then a digit) and
// only briefly for the rest of a terminal's sequence. A complete sequence
// that is not known is swallowed, never typed, and so is a terminal's
// answer to a query (ESC ] number ... BEL or ESC \). Bracketed paste (ESC [200~ ..
// ESC [201~) arrives as pasted character keys (key.h): its bytes, a tab as
// Tab, a line break (CR LF, CR or LF) as Enter; other control bytes and
// sequences inside it are dropped. Its ESC [201~ gives Key::pasteEnd().

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/key.h"

namespace vorn::screen {

struct KeySequence {
  std::string bytes;
  Key key;
};

// What the terminal's own description (terminfo) says about its keys.
struct KeyTable {
  // Exact sequences, tried before the built-in forms.
  std::vector<KeySequence> sequences;
  // The byte the terminal's Backspace key sends (terminfo kbs): 0x7F or
  // 0x08. It becomes Backspace 0x08, the other of the two 0x7F.
  std::uint8_t backspace = 0x7F;
};

// The scan code of Alt + a letter (either case), 0 for other characters.
std::uint8_t altLetterScan(char letter);

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyTable table = {}) : table_(std::move(table)) {}

  // Decodes `bytes` (appended to what is held), appending keys to `out`.
  // An incomplete sequence at the end is held for the next call.
  void feed(std::string_view bytes, std::vector<Key>& out);
  // True when bytes are held: the start of a sequence, a lone Esc or part
  // of a UTF-8 character. The caller waits briefly for more, then flushes.
  bool pending() const { return !held_.empty(); }
  // True when what is held is one Esc outside pasted text: the key that
  // comes next decides what it is (Esc 5 is F5, Esc x is Alt-X).
  bool holdsLoneEscape() const { return !paste_ && held_ == "\x1b"; }
  // No more bytes are coming soon: a held lone Esc is Esc, Esc + character
  // is decoded as complete, anything else held is dropped. Inside a paste
  // nothing is decided: its rest comes, its end sequence at the latest,
  // and a part of that sequence (or of a character) held across a pause
  // is no pasted text.
  void flush(std::vector<Key>& out);
  bool inPaste() const { return paste_; }

  const KeyTable& table() const { return table_; }

 private:
  // Result of decoding at the front of held_.
  struct Step {
    std::size_t used = 0;   // bytes consumed; 0 = need more
    int count = 0;          // keys produced (0, 1 or 2)
    Key keys[2];
    bool pasteStart = false;
  };
  Step decodeOne(std::string_view s, bool final) const;
  Step decodeEscape(std::string_view s, bool final) const;
  Step decodeCsi(std::string_view s, bool final) const;
  Step decodeSs3(std::string_view s, bool final) const;
  Step decodeOsc(std::string_view s, bool final) const;
  Step decodeUtf8(std::string_view s, bool final) const;
  void run(std::vector<Key>& out, bool final);
  // One step inside pasted text; returns bytes used, 0 = need more.
  std::size_t pasteStep(std::string_view s, bool final, std::vector<Key>& out);

  KeyTable table_;
  std::string held_;
  bool paste_ = false;
  bool pasteCr_ = false;  // the last pasted byte was CR (CR LF is one Enter)
};

// Decodes a whole byte string at once (flushing at its end): the pure form
// for tables of cases.
std::vector<Key> decodeKeys(std::string_view bytes, const KeyTable& table = {});

}  // namespace vorn::screen
