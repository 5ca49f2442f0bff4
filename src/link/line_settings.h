#pragma once
// The line settings of a serial device, from SerialSettings to termios.
//
// Raw bytes both ways: no input or output processing, no echo, no signals,
// receiver on, modem control lines ignored (CLOCAL), no hardware or
// software flow control. Reads return what has arrived (VMIN 1, VTIME 0;
// the port reads without blocking anyway).

#include <termios.h>

#include <cstdint>

#include "link/serial_settings.h"

namespace vorn::link {

struct BaudRow {
  std::uint16_t baud;
  speed_t speed;
};

// The speeds the line can be set to, slowest first.
inline constexpr BaudRow kBaudTable[] = {
    {110, B110}, {150, B150}, {300, B300}, {600, B600},
    {1200, B1200}, {2400, B2400}, {4800, B4800}, {9600, B9600},
};

// The speed of the first row for `baud`; a baud rate in no row gets the
// last row's, 9600.
speed_t speedFor(std::uint16_t baud);

// Sets `t` for the line: raw mode as above, the speed, parity 'E'/'e' even
// and 'O'/'o' odd (any other character none), 7 data bits for dataBits 7
// (8 for any other value), 2 stop bits for stopBits 2 (1 for any other).
// The port number is not looked at.
void applyLineSettings(termios& t, const SerialSettings& settings);

}  // namespace vorn::link
