#pragma once
// Machine cycles of the 68HC11 instruction that an opcode byte starts when
// it is used without a prebyte. Constant data in cycle_table.cc.

#include <array>
#include <cstdint>

namespace vorn::asm_ {

// The value for a byte that does not start an instruction by itself: the
// prebytes $18, $1A and $CD, the unassigned opcodes and $00.
inline constexpr std::uint8_t kNoCycleCount = 99;

// Indexed by opcode byte; defined in cycle_table.cc.
extern const std::array<std::uint8_t, 256> kCycleTable;

// Cycles for `opcode`, or kNoCycleCount.
inline std::uint8_t cycleCount(std::uint8_t opcode) { return kCycleTable[opcode]; }

}  // namespace vorn::asm_
