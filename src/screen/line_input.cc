/*
 * Edits one line of text in place on the screen and returns it when Enter accepts it, or the
 * initial text when Esc cancels. The loop draws, reads a key, then either types the character or
 * looks the key up in the binding table and applies the action found. Typing and editing change
 * only the text, the cursor index and the overwrite mode. Scrolling is left to the next draw,
 * which brings the view back around the cursor.
 */
#include "screen/line_input.h"

#include <algorithm>

namespace vorn::screen {
namespace {

enum class Action {
  kNone, kAccept, kEscape, kLeft, kRight, kHome, kEnd, kWordLeft, kWordRight,
  kDeleteLeft, kDeleteHere, kToggleOverwrite, kClearLine, kRestore,
};

struct Binding {
  Key key;
  Action action;
};

constexpr Binding kBindings[] = {
    {Key::character(0x0D), Action::kAccept},
    {Key::character(0x1B), Action::kEscape},
    {Key::extendedKey(scan::kLeft), Action::kLeft},
    {Key::character(0x13), Action::kLeft},  // ^S
    {Key::extendedKey(scan::kRight), Action::kRight},
    {Key::character(0x04), Action::kRight},  // ^D
    {Key::extendedKey(scan::kHome), Action::kHome},
    {Key::extendedKey(scan::kEnd), Action::kEnd},
    {Key::extendedKey(scan::kCtrlLeft), Action::kWordLeft},
    {Key::character(0x01), Action::kWordLeft},  // ^A
    {Key::extendedKey(scan::kCtrlRight), Action::kWordRight},
    {Key::character(0x06), Action::kWordRight},  // ^F
    {Key::character(0x08), Action::kDeleteLeft},
    {Key::character(0x7F), Action::kDeleteLeft},
    {Key::extendedKey(scan::kDel), Action::kDeleteHere},
    {Key::character(0x07), Action::kDeleteHere},  // ^G
    {Key::extendedKey(scan::kIns), Action::kToggleOverwrite},
    {Key::character(0x16), Action::kToggleOverwrite},  // ^V
    {Key::character(0x19), Action::kClearLine},        // ^Y
    {Key::character(0x12), Action::kRestore},          // ^R
};

// The whole key is compared, so a pasted Enter, which differs from the typed 0x0D, matches no
// binding and does not accept the line. Unbound keys give kNone, which edit() ignores.
Action actionFor(Key key) {
  for (const auto& b : kBindings)
    if (b.key == key) return b.action;
  return Action::kNone;
}

// 0x7F is left out so that it reaches its delete binding; codes from 0x80 up count as text.
bool printable(Key key) { return !key.extended() && key.ch >= 0x20 && key.ch != 0x7F; }

bool wordChar(char c) { return c != ' ' && c != '\t'; }

class Field {
 public:
  // A negative maxLength counts as 0. The spec is kept by reference and must outlive the field.
  Field(Screen& screen, const LineInputSpec& spec)
      : screen_(screen), spec_(spec), text_(spec.initial.substr(0, static_cast<std::size_t>(std::max(spec.maxLength, 0)))) {
    fieldColumn_ = spec.column + static_cast<int>(spec.prompt.size());
    // Columns count from 1, hence the + 1: with 80 columns, a field starting at 71 has at most 10
    // cells.
    view_ = std::max(0, std::min(spec.maxLength, kColumns - fieldColumn_ + 1));
    pos_ = spec.cursorOnFirst ? 0 : static_cast<int>(text_.size());
    overwrite_ = spec.overwrite;
  }

  LineInputResult run() {
    bool wasVisible = screen_.cursorVisible();
    screen_.normalCursor();
    screen_.writeString(spec_.row, spec_.column, spec_.prompt, spec_.promptAttr);
    bool first = true;
    LineInputResult result;
    for (;;) {
      draw();
      Key key = screen_.readKey();
      // Only the very first key can replace the initial text; if it is a cursor key, later
      // characters edit what is there.
      if (first && spec_.clearOnFirstChar && printable(key)) {
        text_.clear();
        pos_ = 0;
      }
      first = false;
      if (printable(key)) {
        type(static_cast<char>(key.ch));
        continue;
      }
      Action a = actionFor(key);
      if (a == Action::kAccept) {
        result.text = text_;
        break;
      }
      if (a == Action::kEscape) {
        // This is the initial text as given, not cut to maxLength as text_ is.
        result.text = spec_.initial;
        result.escaped = true;
        break;
      }
      edit(a);
    }
    draw();
    if (!wasVisible) screen_.hideCursor();
    return result;
  }

 private:
  int length() const { return static_cast<int>(text_.size()); }

  void type(char c) {
    // Overwriting keeps the length, so it works even in a full field; at the end of the text it
    // falls through to inserting, which needs room.
    if (overwrite_ && pos_ < length()) {
      text_[static_cast<std::size_t>(pos_++)] = c;
    } else if (length() < spec_.maxLength) {
      text_.insert(static_cast<std::size_t>(pos_++), 1, c);
    } else {
      screen_.bell();
    }
  }

  void edit(Action a) {
    switch (a) {
      case Action::kLeft: pos_ = std::max(0, pos_ - 1); break;
      case Action::kRight: pos_ = std::min(length(), pos_ + 1); break;
      case Action::kHome: pos_ = 0; break;
      case Action::kEnd: pos_ = length(); break;
      // Skips blanks, then the word before them: in "ab cd " the cursor goes from 6 over 5 to 3.
      case Action::kWordLeft:
        while (pos_ > 0 && !wordChar(text_[static_cast<std::size_t>(pos_ - 1)])) --pos_;
        while (pos_ > 0 && wordChar(text_[static_cast<std::size_t>(pos_ - 1)])) --pos_;
        break;
      // Skips the rest of the word, then the blanks after it: in "ab cd" from 0 over 2 to 3.
      case Action::kWordRight:
        while (pos_ < length() && wordChar(text_[static_cast<std::size_t>(pos_)])) ++pos_;
        while (pos_ < length() && !wordChar(text_[static_cast<std::size_t>(pos_)])) ++pos_;
        break;
      case Action::kDeleteLeft:
        if (pos_ > 0) text_.erase(static_cast<std::size_t>(--pos_), 1);
        break;
      case Action::kDeleteHere:
        if (pos_ < length()) text_.erase(static_cast<std::size_t>(pos_), 1);
        break;
      case Action::kToggleOverwrite: overwrite_ = !overwrite_; break;
      case Action::kClearLine:
        text_.clear();
        pos_ = 0;
        break;
      case Action::kRestore:
        text_ = spec_.initial.substr(0, static_cast<std::size_t>(std::max(spec_.maxLength, 0)));
        // Must follow the assignment above, since length() measures the restored text. The
        // overwrite mode stays as it is.
        pos_ = spec_.cursorOnFirst ? 0 : length();
        break;
      default: break;
    }
  }

  void draw() {
    // The cursor may stand one cell past the field when that cell is on
    // the screen; otherwise it must stay on the field's last cell.
    int span = (fieldColumn_ + view_ <= kColumns) ? view_ : view_ - 1;
    span = std::max(span, 0);
    // Scrolls no further than needed. With 10 cells ending at the screen edge, span is 9, so a
    // cursor at 10 gives offset 1 and stands on the last cell.
    if (pos_ < offset_) offset_ = pos_;
    if (pos_ - offset_ > span) offset_ = pos_ - span;
    std::string shown = text_.substr(std::min(text_.size(), static_cast<std::size_t>(offset_)));
    // Cuts the text to the view or pads it with spaces, which wipe characters left from a longer
    // text.
    shown.resize(static_cast<std::size_t>(view_), ' ');
    screen_.writeString(spec_.row, fieldColumn_, shown, spec_.textAttr);
    screen_.placeCursor(spec_.row, fieldColumn_ + pos_ - offset_);
  }

  Screen& screen_;
  const LineInputSpec& spec_;
  std::string text_;
  int fieldColumn_ = 1;
  int view_ = 0;
  // Index into text_, kept within 0..length(); length() means after the last character.
  int pos_ = 0;
  // Index of the first character shown; only draw() changes it.
  int offset_ = 0;
  bool overwrite_ = false;
};

}  // namespace

LineInputResult lineInput(Screen& screen, const LineInputSpec& spec) { return Field(screen, spec).run(); }

}  // namespace vorn::screen
