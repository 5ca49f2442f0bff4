#include "asm/template_index.h"

#include <cstring>

#include "asm/opcode_table.h"

namespace vorn::asm_ {

std::uint32_t TemplateIndex::hashOf(const Name& pattern) {
  return static_cast<std::uint32_t>(hashName(pattern));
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
