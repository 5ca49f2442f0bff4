#pragma once
// OptionSettings: the assembler's output options and the serial-line
// parameters, one instance for the run, changed only in the Options menu.
// Nothing is written to disk.

#include <cstdint>

namespace vorn::shell {

struct OptionSettings {
  bool listing = false;
  bool objectOn = false;
  char objectKind = 'h';  // 'h' .hex, 's' .s19
  bool cycleCounterOn = false;
  bool macrosView = false;
  bool includesView = false;
  std::uint16_t commPort = 1;  // COM1 or COM2
  std::uint16_t baudRate = 9600;
  char parity = 'N';  // 'N', 'E', 'O'
  std::uint16_t dataBits = 8;
  std::uint16_t stopBits = 1;
};

// Puts the six assembler options back to their start values (start-up);
// the serial-line fields keep theirs.
inline void setAssemblerDefaults(OptionSettings& o) {
  const OptionSettings start;
  o.listing = start.listing;
  o.objectOn = start.objectOn;
  o.objectKind = start.objectKind;
  o.cycleCounterOn = start.cycleCounterOn;
  o.macrosView = start.macrosView;
  o.includesView = start.includesView;
}

}  // namespace vorn::shell
