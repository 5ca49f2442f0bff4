#pragma once
// Reading a terminal's description from the terminfo database, and what
// the backend makes of it. The reading is kept apart from everything else
// because <term.h> defines macros named after every capability.

#include <map>
#include <string>

#include "screen/terminal_backend.h"

namespace vorn::screen {

// The capabilities the backend looks at, by terminfo name.
struct TerminfoData {
  std::map<std::string, std::string> strings;  // present string capabilities
  int colours = -1;                            // "colors"; -1 when absent
};

// Reads `term` (nullptr: $TERM) through setupterm/tigetstr/tigetnum. False
// with a reason when the terminal type is not known.
bool readTerminfo(const char* term, int fd, TerminfoData* data, std::string* error);

// The profile of a terminal described by `data`. Key sequences that do
// not start with Esc are left out (they would shadow typed control keys),
// as are F13..F60 sequences that the decoder's own forms already decode:
// terminals number those differently (xterm's F13 is Shift-F1, the Linux
// console's is Shift-F3).
TerminalProfile profileFromTerminfo(const TerminfoData& data);

}  // namespace vorn::screen
