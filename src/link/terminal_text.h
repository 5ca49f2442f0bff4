#pragma once
// What the communication window writes besides the board's bytes: keys
// sent to the board with the time-out report, and one-line notices. All of
// it goes to the console text output, that is into the window's text area
// while the window is the text window.

#include <cstdint>
#include <string_view>

#include "link/serial_port.h"
#include "screen/screen.h"

namespace vorn::link {

inline constexpr std::string_view kTimeoutText = "<<<TIMEOUT>>>";

// Sends the byte; when the device does not take it in time, writes
// "<<<TIMEOUT>>>" and a line end. The byte is then lost. A closed port
// takes the byte silently (the window said when it could not open it).
// Returns what sendChar said.
SendResult sendToBoard(screen::Screen& screen, SerialPort& port, std::uint8_t byte);

// Writes `line` and a line end, on a line of its own: when the cursor is
// not at the start of a row, a line end comes first.
void writeNotice(screen::Screen& screen, std::string_view line);

}  // namespace vorn::link
