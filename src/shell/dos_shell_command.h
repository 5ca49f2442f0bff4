#pragma once
// The DOS shell command (F9): the user works in the command interpreter
// ($COMSPEC, else $SHELL, else /bin/sh) and comes back with EXIT, the text
// in the editor untouched.
//
// The screen is cleared and the banner " *** Type EXIT to return to VORN
// ***" written between two empty lines; the terminal is handed back in its
// normal mode with the banner at the top of its screen, the interpreter
// runs with an empty command line, then the terminal is taken again and
// the screen cleared for the editor to redraw. An interpreter that cannot
// be started is not reported: the command just comes back.

#include <functional>

#include "platform/environment.h"
#include "screen/screen.h"

namespace vorn::shell {

// With the communication window open, the text window (the window's
// inside) first becomes the whole screen again. Returns
// commWindowOpen: true tells the caller to queue the key byte 0x83, so
// that the next editor run returns at once and the communication window
// is set up afresh with its port reopened. `whileRunning`, when given, is
// called at least every 200 ms while the interpreter runs.
bool dosShellCommand(screen::Screen& screen, const platform::EnvLookup& env, bool commWindowOpen,
                     const std::function<void()>& whileRunning = {});

}  // namespace vorn::shell
