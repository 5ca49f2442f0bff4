#include "link/line_settings.h"

#include <iterator>

namespace vorn::link {

speed_t speedFor(std::uint16_t baud) {
  for (const BaudRow& row : kBaudTable)
    if (row.baud == baud) return row.speed;
  return kBaudTable[std::size(kBaudTable) - 1].speed;
}

void applyLineSettings(termios& t, const SerialSettings& settings) {
  t.c_iflag = 0;
  t.c_oflag = 0;
  t.c_lflag = 0;
  // CMSPAR too: mark or space parity left by another program would turn
  // even and odd parity into space and mark.
  tcflag_t c = t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  c |= CREAD | CLOCAL;
  c |= settings.dataBits == 7 ? CS7 : CS8;
  if (settings.stopBits == 2) c |= CSTOPB;
  switch (settings.parity) {
    case 'E':
    case 'e':
      c |= PARENB;
      break;
    case 'O':
    case 'o':
      c |= PARENB | PARODD;
      break;
    default:
      break;
  }
  t.c_cflag = c;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  const speed_t speed = speedFor(settings.baudRate);
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
}

}  // namespace vorn::link
