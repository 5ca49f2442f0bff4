#pragma once
// What the communication window writes besides the board's bytes: keys
// sent to the board with the time-out report, and one-line notices. All of
// it goes to the console text output, that is into the window's text area
// while the window is the text window.

#include <cstddef>
#include <cstdint>
#include <string>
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

// A notice fits one row of the window's text area (columns 2 to 79).
inline constexpr std::size_t kNoticeWidth = 78;

// before + name + after, the name (of a device or a file) shortened in its
// middle with "..." so that the whole fits kNoticeWidth columns; a name
// keeps at least 9 characters that way, and writeNotice cuts what is then
// still too long.
std::string noticeWithName(std::string_view before, std::string_view name, std::string_view after);

// Writes `line` and a line end, on a line of its own: when the cursor is
// not at the start of a row, a line end comes first. The line takes one
// row at most: longer text is cut at the row's end, and a line that fills
// the row is followed by no empty row.
void writeNotice(screen::Screen& screen, std::string_view line);

}  // namespace vorn::link
