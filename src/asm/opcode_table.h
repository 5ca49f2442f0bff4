#pragma once
// The instruction and directive templates of the assembler.
//
// Every source line is split into a 16-character pattern: the operation
// word, one blank, then the operand punctuation with one `^` per operand
// (`#` immediate, `@` forced direct page, `,X` / `,Y` indexed). The table
// holds one entry per known pattern, sorted in ascending byte order of its
// 16 blank-padded characters, so a line's pattern is found by binary search.
// The table is constant data in opcode_table.cc; nothing writes it.

#include <array>
#include <cassert>
#include <cstdint>
#include <string_view>

namespace vorn::asm_ {

inline constexpr std::uint16_t kTemplateCount = 375;
inline constexpr int kPatternWidth = 16;
inline constexpr int kTemplateByteCount = 5;

// How an entry's operands are encoded. Codes below 50 are instructions,
// codes from 75 up are directives.
enum TemplateKind : std::uint8_t {
  kKindInherent = 0,                   // the opcode bytes alone
  kKindByte = 1,                       // op, v (immediate, direct, ,X)
  kKindPrebyteByte = 3,                // pre, op, v
  kKindRelative = 9,                   // op, displacement
  kKindBitMask = 10,                   // [pre,] op, address/offset, mask
  kKindBitBranch = 12,                 // [pre,] op, address/offset, mask, displacement
  kKindWord = 21,                      // op, high, low
  kKindPrebyteWord = 23,               // pre, op, high, low
  kKindDirectOrExtended = 30,          // bytes opD, opE
  kKindPrebyteDirectOrExtended = 36,   // bytes pre, opD, opE

  kKindMacro = 75,
  kKindMacroEnd = 76,
  kKindSet = 77,
  kKindSetNot = 78,
  kKindIf = 79,
  kKindIfNot = 80,
  kKindElseIf = 81,
  kKindEndIf = 82,
  kKindInclude = 83,
  kKindBase = 85,
  kKindPage = 86,        // PAGE, EJECT
  kKindPageLength = 87,
  kKindPageWidth = 88,
  kKindWordData = 89,    // DW, FDB
  kKindSubheader = 90,
  kKindHeader = 91,
  kKindReserve = 93,     // DS, RMB
  kKindEqu = 94,
  kKindByteData = 96,    // DB, FCB
  kKindOrg = 97,
  kKindList = 98,        // LIST, END
  kKindNoList = 99,
};

struct OpcodeTemplate {
  char text[kPatternWidth + 1];  // 16 blank-padded characters and a NUL
  std::uint8_t size;             // code bytes produced, 0 for directives
  std::uint8_t kind;             // a TemplateKind
  // The first `size` bytes start the line's code; operand positions are 0.
  // Kind 30 holds opD, opE; kind 36 holds pre, opD, opE.
  std::uint8_t bytes[kTemplateByteCount];

  std::string_view pattern() const { return {text, kPatternWidth}; }
};

// The table itself, entry 1 at [0]; defined in opcode_table.cc.
extern const std::array<OpcodeTemplate, kTemplateCount> kOpcodeTemplateTable;

// The entry numbered `index`, 1..kTemplateCount (as LineFields::templateIndex).
// Out-of-range indexes are a programming error (asserted).
inline const OpcodeTemplate& opcodeTemplate(std::uint16_t index) {
  assert(index >= 1 && index <= kTemplateCount);
  return kOpcodeTemplateTable[index - 1];
}

// Binary search for a 16-character blank-padded pattern, comparing all 16
// characters byte by byte. Returns the entry's index 1..kTemplateCount, or
// 0 when no entry has exactly this pattern.
std::uint16_t findTemplate(const std::array<char, kPatternWidth>& pattern);

// The same for a pattern given as text of at most 16 characters (padded
// with blanks here); longer text never matches.
std::uint16_t findTemplate(std::string_view pattern);

}  // namespace vorn::asm_
