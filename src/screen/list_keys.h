#pragma once
// The keys that move a selection in the screen's own lists (the pick list,
// the help index and topics, menus): the cursor pad and the WordStar
// control keys the editor also knows for the same moves, Enter and Esc.

#include "screen/key.h"

namespace vorn::screen {

enum class ListMove { kNone, kUp, kDown, kLeft, kRight, kPageUp, kPageDown, kFirst, kLast, kChoose, kEscape };

// The move a key stands for; kNone for every other key.
ListMove listMoveFor(Key key);

}  // namespace vorn::screen
