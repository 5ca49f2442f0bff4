#pragma once
// A hash index over the instruction and directive templates, built once per
// run: a line's pattern is found with one hash and, nearly always, one
// 16-byte comparison. It gives the same answer as the binary search over the
// sorted table (findTemplate), which the tests check for every entry.

#include <array>
#include <cstdint>

#include "asm/symbols.h"

namespace vorn::asm_ {

class TemplateIndex {
 public:
  TemplateIndex();

  // The template index 1..375 of `pattern`, or 0.
  std::uint16_t find(const Name& pattern) const;

 private:
  static constexpr std::uint32_t kSlots = 1024;  // 2^10, well above 375; hashOf gives 10 bits
  static std::uint32_t hashOf(const Name& pattern);

  struct Slot {
    Name pattern;
    std::uint16_t index;  // 0: empty
  };
  std::array<Slot, kSlots> slots_{};
};

}  // namespace vorn::asm_
