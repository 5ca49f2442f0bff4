#include <ctime>

#include "asm/assembler.h"
#include "asm/run_state.h"

namespace vorn::asm_ {

DateTime SystemClock::now() const {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min};
}

void assemble(std::string_view, std::string_view, bool, bool, char, bool, bool, bool,
              AssemblyOutcome& outcome, const AssemblyHooks&) {
  outcome.failed = 0;
}

}  // namespace vorn::asm_
