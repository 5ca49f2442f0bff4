// Fuzz target: arbitrary bytes assembled as the editor's text with every
// option on, in a scratch directory. The text sits in a heap block of
// exactly its size, usually ended by 0x1A as the editor ends it, so that a
// read past the end is caught by AddressSanitizer. The same bytes are also
// written as the include file F.ASM, which the input may name.

#include <cstddef>
#include <cstdint>
#include <string>

#include "asm/assembler.h"
#include "asm/fuzz_input.h"
#include "platform/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = vorn::asm_::fuzz::makeScratchDirectory("vorn_fuzz");
  const vorn::asm_::fuzz::InsideDirectory inside(dir);
  const vorn::asm_::fuzz::FuzzText text = vorn::asm_::fuzz::prepareText(data, size);
  const std::size_t length = text.length;

  const vorn::platform::FixedClock clock(vorn::platform::DateTime{2026, 1, 2, 3, 4});
  vorn::asm_::AssemblyHooks hooks;
  hooks.clock = &clock;
  vorn::asm_::AssemblyOutcome outcome;
  const char kind = (length & 1) != 0 ? 'h' : 's';
  const vorn::asm_::AssemblyOptions options{.listingOn = true, .objectOn = true, .objectKind = kind,
                                           .cycleCounterOn = true, .macrosView = true,
                                           .includesView = true};
  vorn::asm_::assemble(dir + "/FUZZ.ASM", text.view(), options, outcome, hooks);
  return 0;
}
