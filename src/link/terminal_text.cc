#include "link/terminal_text.h"

#include "screen/console.h"

namespace vorn::link {

void sendToBoard(screen::Screen& screen, SerialPort& port, std::uint8_t byte) {
  if (port.sendChar(byte) == SendResult::kTimedOut) screen::consoleWriteLine(screen, kTimeoutText);
}

void writeNotice(screen::Screen& screen, std::string_view line) {
  if (screen::cursorColumnInWindow(screen) != 1) screen::consoleWriteLine(screen);
  screen::consoleWriteLine(screen, line);
}

}  // namespace vorn::link
