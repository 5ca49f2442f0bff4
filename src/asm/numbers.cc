#include "asm/numbers.h"

namespace vorn::asm_ {
namespace {

// The value of each character in the digit alphabet "0123456789ABCDEF";
// 255 for every other character, which no base admits.
struct DigitValues {
  std::uint8_t value[256];
  constexpr DigitValues() : value{} {
    for (int c = 0; c < 256; ++c) value[c] = 255;
    for (int d = 0; d < 10; ++d) value['0' + d] = static_cast<std::uint8_t>(d);
    for (int d = 0; d < 6; ++d) value['A' + d] = static_cast<std::uint8_t>(10 + d);
  }
};
constexpr DigitValues kDigitValue;

}  // namespace

NumberResult convertNumber(std::string_view digits, std::uint8_t defaultBase) {
  if (digits.size() > 16) digits = digits.substr(0, 16);
  unsigned base = defaultBase;
  if (!digits.empty()) {
    switch (digits.front()) {
      case '$': base = 16; digits.remove_prefix(1); break;
      case '!': base = 10; digits.remove_prefix(1); break;
      case '@': base = 8; digits.remove_prefix(1); break;
      case '%': base = 2; digits.remove_prefix(1); break;
      default: break;
    }
  }
  if (!digits.empty()) {
    switch (digits.back()) {
      case 'H': base = 16; digits.remove_suffix(1); break;
      case 'T': base = 10; digits.remove_suffix(1); break;
      case 'O': base = 8; digits.remove_suffix(1); break;
      case 'Q': base = 2; digits.remove_suffix(1); break;
      default: break;
    }
  }
  NumberResult result;
  std::uint32_t total = 0;
  for (char c : digits) {
    const unsigned digit = kDigitValue.value[static_cast<unsigned char>(c)];
    if (digit >= base) {
      result.ok = false;
      continue;
    }
    total = total * base + digit;
    if (total > 0xFFFF) {
      result.ok = false;
      total &= 0xFFFF;  // keeps the arithmetic bounded; the value is discarded
    }
  }
  result.value = result.ok ? static_cast<std::uint16_t>(total) : 0;
  return result;
}

std::uint16_t parseNumber(RunState& run, std::string_view digits) {
  NumberResult r = convertNumber(digits, run.numberBase);
  if (!r.ok) run.parameterError = true;
  return run.parameterError ? 0 : r.value;
}

}  // namespace vorn::asm_
