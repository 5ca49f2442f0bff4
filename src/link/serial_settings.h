#pragma once
// The serial-line parameters the Options menu sets and the communication
// window opens the port with. Values outside the listed ones are mapped
// when the port is opened (line_settings.h), never refused.

#include <cstdint>

namespace vorn::link {

struct SerialSettings {
  std::uint16_t commPort = 1;     // COM1 or COM2
  std::uint16_t baudRate = 9600;  // 110, 150, 300, 600, 1200, 2400, 4800, 9600
  char parity = 'N';              // 'N' none, 'E' even, 'O' odd
  std::uint16_t dataBits = 8;     // 7 or 8
  std::uint16_t stopBits = 1;     // 1 or 2
  friend bool operator==(const SerialSettings&, const SerialSettings&) = default;
};

}  // namespace vorn::link
