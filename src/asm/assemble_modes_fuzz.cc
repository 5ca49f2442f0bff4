// Fuzz target: arbitrary bytes assembled twice, once with a listing (pass 2
// reads the text and the include files again) and once without (pass 2
// works from what pass 1 kept of each line). Both runs must give the same
// outcome and the same object file byte for byte; a difference aborts.
// As in assemble_fuzz.cc the bytes are also the include file F.ASM.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "asm/assembler.h"
#include "asm/fuzz_input.h"
#include "platform/clock.h"

namespace {

std::string readAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Run {
  vorn::asm_::AssemblyOutcome outcome;
  std::string object;
};

Run assembleOnce(const std::string& dir, std::string_view text, bool listing, char kind,
                 bool cycles, bool macros, bool includes) {
  const vorn::platform::FixedClock clock(vorn::platform::DateTime{2026, 1, 2, 3, 4, 0});
  vorn::asm_::AssemblyHooks hooks;
  hooks.clock = &clock;
  Run run;
  const char* objectName = kind == 'h' ? "MODES.HEX" : "MODES.S19";
  std::remove(objectName);
  const vorn::asm_::AssemblyOptions options{.listingOn = listing,
                                           .objectOn = true,
                                           .objectKind = kind,
                                           .cycleCounterOn = cycles,
                                           .macrosView = macros,
                                           .includesView = includes};
  vorn::asm_::assemble(dir + "/MODES.ASM", text, options, run.outcome, hooks);
  run.object = readAll(objectName);
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = vorn::asm_::fuzz::makeScratchDirectory("vorn_modes_fuzz");
  const vorn::asm_::fuzz::InsideDirectory inside(dir);
  const vorn::asm_::fuzz::FuzzText text = vorn::asm_::fuzz::prepareText(data, size);
  const std::size_t length = text.length;
  const std::string_view view = text.view();

  const char kind = (length & 1) != 0 ? 'h' : 's';
  const bool options = (length & 4) != 0;  // the listing's views, which change nothing else
  const Run reading = assembleOnce(dir, view, true, kind, options, options, !options);
  const Run keeping = assembleOnce(dir, view, false, kind, false, false, false);
  const vorn::asm_::AssemblyOutcome& a = reading.outcome;
  const vorn::asm_::AssemblyOutcome& b = keeping.outcome;
  const bool same = a.failed == b.failed && a.message == b.message && a.errorLine == b.errorLine &&
                    a.errorSource == b.errorSource && reading.object == keeping.object;
  if (!same) {
    std::fprintf(stderr, "the passes differ: failed %d/%d line %u/%u message '%s' / '%s'\n",
                 a.failed, b.failed, a.errorLine, b.errorLine, a.message.c_str(),
                 b.message.c_str());
    std::abort();
  }
  return 0;
}
