/*
 * Translates keys to list moves through one constant table, in which several keys may stand for
 * the same move. Another key for a move needs just another row here.
 */
#include "screen/list_keys.h"

namespace vorn::screen {
namespace {

struct Binding {
  Key key;
  ListMove move;
};

// A control key has the code of its letter's position in the alphabet: 0x05 is Ctrl-E, the fifth
// letter, and 0x18 is Ctrl-X.
constexpr Binding kBindings[] = {
    {Key::extendedKey(scan::kUp), ListMove::kUp},         {Key::character(0x05), ListMove::kUp},
    {Key::extendedKey(scan::kDown), ListMove::kDown},     {Key::character(0x18), ListMove::kDown},
    {Key::extendedKey(scan::kLeft), ListMove::kLeft},     {Key::character(0x13), ListMove::kLeft},
    {Key::extendedKey(scan::kRight), ListMove::kRight},   {Key::character(0x04), ListMove::kRight},
    {Key::extendedKey(scan::kPgUp), ListMove::kPageUp},   {Key::character(0x12), ListMove::kPageUp},
    {Key::extendedKey(scan::kPgDn), ListMove::kPageDown}, {Key::character(0x03), ListMove::kPageDown},
    {Key::extendedKey(scan::kHome), ListMove::kFirst},    {Key::extendedKey(scan::kCtrlPgUp), ListMove::kFirst},
    {Key::extendedKey(scan::kEnd), ListMove::kLast},      {Key::extendedKey(scan::kCtrlPgDn), ListMove::kLast},
    {Key::character(0x0D), ListMove::kChoose},            {Key::character(0x1B), ListMove::kEscape},
};

}  // namespace

ListMove listMoveFor(Key key) {
  for (const Binding& b : kBindings)
    if (b.key == key) return b.move;
  // No error: menus and pick lists go on to try such a key as a letter.
  return ListMove::kNone;
}

}  // namespace vorn::screen
