#include "asm/template_index.h"

#include <cstring>

#include "asm/opcode_table.h"

namespace vorn::asm_ {

std::uint32_t TemplateIndex::hashOf(const Name& pattern) {
  // Two multiplications and the top bits: short, and over the 375 fixed
  // patterns it gives about 1.2 probes per lookup.
  std::uint64_t a;
  std::uint64_t b;
  std::memcpy(&a, pattern.data(), 8);
  std::memcpy(&b, pattern.data() + 8, 8);
  const std::uint64_t h = (a ^ (b * 0x9E3779B97F4A7C15ull)) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<std::uint32_t>(h >> 54);  // 10 bits: kSlots is 1024
}

TemplateIndex::TemplateIndex() {
  for (std::uint16_t index = 1; index <= kTemplateCount; ++index) {
    Name pattern;
    std::memcpy(pattern.data(), opcodeTemplate(index).text, pattern.size());
    std::uint32_t i = hashOf(pattern) & (kSlots - 1);
    while (slots_[i].index != 0) i = (i + 1) & (kSlots - 1);
    slots_[i] = Slot{pattern, index};
  }
}

std::uint16_t TemplateIndex::find(const Name& pattern) const {
  std::uint32_t i = hashOf(pattern) & (kSlots - 1);
  while (slots_[i].index != 0) {
    if (sameName(slots_[i].pattern, pattern)) return slots_[i].index;
    i = (i + 1) & (kSlots - 1);
  }
  return 0;
}

}  // namespace vorn::asm_
