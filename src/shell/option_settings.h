#pragma once
// OptionSettings: the assembler's output options and the serial-line
// parameters, one instance for the run, changed only in the Options menu.
// Nothing is written to disk.

#include <cstdint>

#include "link/serial_settings.h"

namespace vorn::shell {

struct OptionSettings {
  bool listing = false;
  bool objectOn = false;
  char objectKind = 'h';  // 'h' .hex, 's' .s19
  bool cycleCounterOn = false;
  bool macrosView = false;
  bool includesView = false;
  // commPort, baudRate, parity, dataBits, stopBits: read each time the
  // communication window opens the port.
  link::SerialSettings serial;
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
