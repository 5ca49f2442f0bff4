#pragma once
// OptionSettings: the assembler's output options and the serial-line
// parameters, one instance for the run, changed only in the Options menu.
// Nothing is written to disk.

#include <cstdint>

#include "asm/assembler.h"
#include "link/serial_settings.h"

namespace vorn::shell {

struct OptionSettings {
  // Listing, object file and its kind, cycle counter, macros and includes
  // view: handed to the assembler as they stand.
  asm_::AssemblyOptions assembly;
  // commPort, baudRate, parity, dataBits, stopBits: read each time the
  // communication window opens the port.
  link::SerialSettings serial;
};

// Puts the six assembler options back to their start values (start-up);
// the serial-line fields keep theirs.
inline void setAssemblerDefaults(OptionSettings& o) { o.assembly = asm_::AssemblyOptions{}; }

}  // namespace vorn::shell
