#pragma once
// Help: the index and the topics of the help file EDHELP.HLP, reached with
// F1 in the editor, from the Options menu and with F1 in the communication
// window. One free function, so that each of them can call it with what it
// has: the screen, the shell's colours and where the file may be.

#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"
#include "shell/shell_colours.h"

namespace vorn::shell {

inline constexpr std::string_view kHelpFileName = "EDHELP.HLP";

// Where the help file is looked for after the current directory, in order.
struct HelpFilePlaces {
  std::vector<std::string> dataDirectories;
};

// The program's data directories: <prefix>/share/vorn beside an installed
// <prefix>/bin/vorn, the executable's own directory (a build tree, where
// the build puts a copy beside it), then the directory the build was
// configured to install the data into.
HelpFilePlaces programHelpPlaces();

// EDHELP.HLP in the current directory when something of that name is
// there (even one that will not open: it is the user's, and the message
// then says so); else the first data directory holding a file of the name;
// else the name in the current directory, which then opens as missing.
std::string findHelpFile(const HelpFilePlaces& places);

// The help command. Opens the file found through `places` with the topic
// window at column 15, rows 2 to 22, then offers the index at column 2,
// rows 2 to 10, in two columns, and shows each topic chosen, until Esc at
// the index. A file that cannot be used gives "problem with help file -
// EDHELP.HLP  hit any key ..." and waits for a key. The windows give back
// what they covered; the message box (like every message box) does not,
// so the caller redraws after it as after any command.
void helpCommand(screen::Screen& screen, const ShellColours& colours, const HelpFilePlaces& places);

}  // namespace vorn::shell
