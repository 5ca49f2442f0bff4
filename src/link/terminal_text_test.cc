// The window's one-line notices: one row of the text area, never more.

#include "link/terminal_text.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "screen/console.h"
#include "screen/headless_backend.h"

namespace vorn::link {
namespace {

TEST(Notices, ALongNameIsShortenedInItsMiddle) {
  const std::string longDevice = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  struct Case {
    std::string before, name, after;
    std::string line;
  } cases[] = {
      {"Cannot open ", "/dev/ttyUSB0", " : no such device", "Cannot open /dev/ttyUSB0 : no such device"},
      {"Cannot open ", longDevice, " : no such device",
       "Cannot open /dev/serial/by-id/usb-F...ART_A50285BI-if00-port0 : no such device"},
      // Nothing left for the name: it keeps nine characters, the row cuts the rest.
      {"Lost ", longDevice, " : " + std::string(75, 'r'), "Lost /de...rt0 : " + std::string(75, 'r')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(noticeWithName(c.before, c.name, c.after), c.line);
  }
}

// Every reason the port gives for a failed opening fits one row beside the
// usual device names, which stay whole.
TEST(Notices, OpenRefusalsFitBesideUsualDeviceNames) {
  for (int err : {ENOENT, ENXIO, EACCES, EPERM, EISDIR, EBUSY, EIO, ENOTTY}) {
    for (const char* device : {"/dev/ttyUSB0", "/dev/ttyACM0", "/tmp/ttyUSB0", "/dev/pts/12"}) {
      const std::string line = noticeWithName("Cannot open ", device, " : " + openRefusal(err));
      EXPECT_LE(line.size(), kNoticeWidth) << line;
      EXPECT_NE(line.find(device), std::string::npos) << line;
    }
  }
}

TEST(Notices, TakeOneRowAndLeaveNoEmptyRowAfter) {
  struct Case {
    const char* typed;  // on the row before the notice
    std::size_t length;
    const char* above;  // the row above the notice afterwards
  } cases[] = {
      {"", 10, "earlier"}, {"", 77, "earlier"}, {"", 78, "earlier"},
      {"", 85, "earlier"},  // cut at the row's end
      {"abc", 78, "abc"},   // a line end first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " after \"" + c.typed + "\"");
    screen::HeadlessBackend backend;
    screen::Screen screen(backend);
    screen::setTextWindow(screen, screen::Rect{2, 21, 79, 24}, 0x0E);
    screen.placeCursor(24, 2);
    screen::consoleWrite(screen, std::string("earlier\r\n") + c.typed);
    std::string line;
    for (std::size_t i = 0; i < c.length; ++i) line += static_cast<char>('a' + i % 26);
    writeNotice(screen, line);
    screen::consoleWrite(screen, "next");
    const auto row = [&](std::string_view text) {
      std::string r(text.substr(0, 78));
      r.resize(78, ' ');
      return r;
    };
    EXPECT_EQ(screen.rowText(22, 2, 78), row(c.above));
    EXPECT_EQ(screen.rowText(23, 2, 78), row(line));
    EXPECT_EQ(screen.rowText(24, 2, 78), row("next"));
  }
}

}  // namespace
}  // namespace vorn::link
