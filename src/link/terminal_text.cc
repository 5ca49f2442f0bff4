#include "link/terminal_text.h"

#include "screen/console.h"

namespace vorn::link {

SendResult sendToBoard(screen::Screen& screen, SerialPort& port, std::uint8_t byte) {
  const SendResult result = port.sendChar(byte);
  if (result == SendResult::kTimedOut) screen::consoleWriteLine(screen, kTimeoutText);
  return result;
}

std::string noticeWithName(std::string_view before, std::string_view name, std::string_view after) {
  constexpr std::size_t kShortestName = 9;  // "/dev...B0"
  constexpr std::string_view kGap = "...";
  const std::size_t around = before.size() + after.size();
  std::size_t room = around < kNoticeWidth ? kNoticeWidth - around : 0;
  if (room < kShortestName) room = kShortestName;
  std::string line(before);
  if (name.size() <= room) {
    line += name;
  } else {
    // Both ends say most: the kind of device or the directory in front,
    // the adapter's number or the file's own name at the back.
    const std::size_t kept = room - kGap.size();
    const std::size_t front = kept / 2;
    line += name.substr(0, front);
    line += kGap;
    line += name.substr(name.size() - (kept - front));
  }
  line += after;
  return line;
}

void writeNotice(screen::Screen& screen, std::string_view line) {
  if (screen::cursorColumnInWindow(screen) != 1) screen::consoleWriteLine(screen);
  const auto width = static_cast<std::size_t>(screen.textWindow().area.width());
  if (line.size() > width) line = line.substr(0, width);
  screen::consoleWrite(screen, line);
  // A line as wide as the row has taken the cursor to the next row's start.
  if (line.size() < width) screen::consoleWriteLine(screen);
}

}  // namespace vorn::link
