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

// For each base up to 16, each character's digit value in it, or 65536 for
// a character that is not a digit of the base.
struct DigitsOfBase {
  std::uint32_t value[17][256];
  constexpr DigitsOfBase() : value{} {
    for (unsigned base = 0; base <= 16; ++base) {
      for (int c = 0; c < 256; ++c) value[base][c] = kDigitValue.value[c] < base ? kDigitValue.value[c] : 0x10000;
    }
  }
};
constexpr DigitsOfBase kDigitsOfBase;

// The base a prefix or a suffix character selects, 0 for none.
struct BaseMarks {
  std::uint8_t prefix[256];
  std::uint8_t suffix[256];
  constexpr BaseMarks() : prefix{}, suffix{} {
    auto at = [](char c) { return static_cast<unsigned char>(c); };
    prefix[at('$')] = 16;
    prefix[at('!')] = 10;
    prefix[at('@')] = 8;
    prefix[at('%')] = 2;
    suffix[at('H')] = 16;
    suffix[at('T')] = 10;
    suffix[at('O')] = 8;
    suffix[at('Q')] = 2;
  }
};
constexpr BaseMarks kMarks;

// Digits that can never pass 65535 in a base, so need no check on the way.
constexpr unsigned safeDigits(unsigned base) {
  return base == 16 ? 4 : base == 10 ? 4 : base == 8 ? 5 : base == 2 ? 16 : 0;
}

}  // namespace

NumberResult convertNumber(std::string_view digits, std::uint8_t defaultBase) {
  if (digits.size() > 16) digits = digits.substr(0, 16);
  unsigned base = defaultBase;
  if (!digits.empty()) {
    if (const unsigned prefix = kMarks.prefix[static_cast<unsigned char>(digits.front())]) {
      base = prefix;
      digits.remove_prefix(1);
    }
  }
  if (!digits.empty()) {
    if (const unsigned suffix = kMarks.suffix[static_cast<unsigned char>(digits.back())]) {
      base = suffix;
      digits.remove_suffix(1);
    }
  }
  NumberResult result;
  std::uint32_t total = 0;
  if (digits.size() <= safeDigits(base)) {
    for (char c : digits) {
      const unsigned digit = kDigitValue.value[static_cast<unsigned char>(c)];
      if (digit >= base) {
        result.ok = false;
        continue;
      }
      total = total * base + digit;
    }
  } else {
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
  }
  result.value = result.ok ? static_cast<std::uint16_t>(total) : 0;
  return result;
}

bool quickNumber(std::string_view digits, std::uint8_t defaultBase, std::uint16_t* value) {
  const char* p = digits.data();
  std::size_t n = digits.size();
  if (n == 0 || n > 10) return false;
  // The prefix and the suffix are taken or not without a branch (which
  // literals have them is as good as random).
  const unsigned prefix = kMarks.prefix[static_cast<unsigned char>(p[0])];
  unsigned base = prefix != 0 ? prefix : defaultBase;
  p += prefix != 0;
  n -= prefix != 0;
  if (n == 0) return false;
  const unsigned suffix = kMarks.suffix[static_cast<unsigned char>(p[n - 1])];
  base = suffix != 0 ? suffix : base;
  n -= suffix != 0;
  if (n == 0 || n > 8) return false;
  // A character that is no digit of the base counts as 65536, which no
  // later digits can bring back below 65536: one test at the end. Eight
  // digits fit the total whatever the base.
  if (base > 16) return false;
  const std::uint32_t* digitOf = kDigitsOfBase.value[base];
  std::uint64_t total = 0;
  for (std::size_t k = 0; k < n; ++k) total = total * base + digitOf[static_cast<unsigned char>(p[k])];
  if (total > 0xFFFF) return false;
  *value = static_cast<std::uint16_t>(total);
  return true;
}

std::uint16_t parseNumber(RunState& run, std::string_view digits) {
  NumberResult r = convertNumber(digits, run.numberBase);
  if (!r.ok) run.parameterError = true;
  return run.parameterError ? 0 : r.value;
}

}  // namespace vorn::asm_
