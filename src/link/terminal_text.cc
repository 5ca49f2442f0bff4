#include "link/terminal_text.h"

#include "screen/console.h"

namespace vorn::link {

SendResult sendToBoard(screen::Screen& screen, SerialPort& port, std::uint8_t byte) {
  const SendResult result = port.sendChar(byte);
  if (result == SendResult::kTimedOut) screen::consoleWriteLine(screen, kTimeoutText);
  return result;
}

void writeNotice(screen::Screen& screen, std::string_view line) {
  if (screen::cursorColumnInWindow(screen) != 1) screen::consoleWriteLine(screen);
  screen::consoleWriteLine(screen, line);
}

}  // namespace vorn::link
