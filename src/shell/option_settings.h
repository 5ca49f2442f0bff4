#pragma once
// OptionSettings: the assembler's output options and the serial-line
// parameters, one instance for the run, changed only in the Options menu.
// Nothing is written to disk.

#include <cstdint>

#include "asm/assembler.h"

namespace vorn::shell {

struct OptionSettings {
  // Listing, object file and its kind, cycle counter, macros and includes
  // view: handed to the assembler as they stand.
  asm_::AssemblyOptions assembly;
  std::uint16_t commPort = 1;  // COM1 or COM2
  std::uint16_t baudRate = 9600;
  char parity = 'N';  // 'N', 'E', 'O'
  std::uint16_t dataBits = 8;
  std::uint16_t stopBits = 1;
};

// Puts the six assembler options back to their start values (start-up);
// the serial-line fields keep theirs.
inline void setAssemblerDefaults(OptionSettings& o) { o.assembly = asm_::AssemblyOptions{}; }

}  // namespace vorn::shell
