#pragma once
// Numeric literals: digits in the default base (numberBase, 16 at the start
// of each pass), a prefix $ ! @ % (16, 10, 8, 2) and a suffix H T O Q
// (16, 10, 8, 2; a suffix overrides a prefix). Values are 16-bit.

#include <cstdint>
#include <string_view>

#include "asm/run_state.h"

namespace vorn::asm_ {

struct NumberResult {
  std::uint16_t value = 0;
  bool ok = true;  // false: a digit outside the base, or above 65535
};

// Converts the first 16 characters of `digits` with `defaultBase`.
NumberResult convertNumber(std::string_view digits, std::uint8_t defaultBase);

// The common literal: at most eight digits, all valid in their base, with
// or without a prefix and a suffix, whose value is at most 65535. False for
// anything else (convertNumber decides those).
bool quickNumber(std::string_view digits, std::uint8_t defaultBase, std::uint16_t* value);

// The line-level conversion: a failure sets run.parameterError, and the
// result is 0 whenever parameterError is set (by this literal or earlier on
// the same line).
std::uint16_t parseNumber(RunState& run, std::string_view digits);

}  // namespace vorn::asm_
