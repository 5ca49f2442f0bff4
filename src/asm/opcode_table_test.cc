/*
 * Checks the assembler's template table through its two accessors, findTemplate and
 * opcodeTemplate, plus a sample of cycleCount values. The tests build on each other: strict
 * ascending order is checked first because binary search depends on it, then lookups that must hit
 * or miss, then the contents of chosen entries. No state is shared, since the table is constant
 * data. An added or removed directive entry also changes the directive total expected here.
 */
#include "asm/opcode_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/cycle_table.h"

namespace vorn::asm_ {
namespace {

// The pointers cannot convert to uint8_t, so the braces select the iterator-range constructor. A
// directive's size of 0 gives an empty vector.
std::vector<std::uint8_t> bytesOf(const OpcodeTemplate& entry) {
  return {entry.bytes, entry.bytes + entry.size};
}

TEST(OpcodeTable, HoldsStrictlySortedBlankPaddedEntries) {
  for (std::uint16_t i = 1; i <= kTemplateCount; ++i) {
    const std::string_view pattern = opcodeTemplate(i).pattern();
    ASSERT_EQ(pattern.size(), 16u);
    EXPECT_NE(pattern[0], ' ') << i;
    EXPECT_EQ(opcodeTemplate(i).text[16], '\0') << i;
    // Entry 1 has no predecessor, and opcodeTemplate(0) would fail its assertion. Strict less-than
    // also rules out duplicates, so each pattern has one index.
    if (i > 1) {
      EXPECT_LT(opcodeTemplate(i - 1).pattern(), pattern) << "entry " << i;
    }
  }
  EXPECT_EQ(opcodeTemplate(1).pattern(), "ABA             ");
  EXPECT_EQ(opcodeTemplate(kTemplateCount).pattern(), "XGDY            ");
}

TEST(OpcodeTable, BinarySearchFindsEveryEntry) {
  for (std::uint16_t i = 1; i <= kTemplateCount; ++i) {
    std::array<char, kPatternWidth> pattern;
    // Copies the 16 characters without the NUL, to exercise the array overload; the tests below
    // use the text overload, which pads.
    std::copy_n(opcodeTemplate(i).text, kPatternWidth, pattern.begin());
    EXPECT_EQ(findTemplate(pattern), i) << opcodeTemplate(i).pattern();
  }
}

TEST(OpcodeTable, BinarySearchRejectsNearMisses) {
  // Each differs from a real entry by one character or the padding.
  for (const char* pattern :
       {"", "AAA", "ZZZZ", "LDAA #^,X", "LDAA ^+^", "LDAA", "LDA ^",
        "ABA,", "XGDZ", "DB ^,^,^,^,^,^,^,", "FDB ^,^,^,^,^,^,^", "BSET ^,X,^,^",
        "MACRO", "EJECT ^", " ABA", "LDAA  ^"}) {
    // The DB and FDB rows with too many operands are 17 characters long, and their first 16 are
    // real entries, so cutting the text instead of rejecting it would show up here.
    EXPECT_EQ(findTemplate(std::string_view(pattern)), 0) << '"' << pattern << '"';
  }
}

// `bytes` must list `size` values, zeros at operand positions included.
struct EntryCase {
  const char* pattern;
  int size;
  int kind;
  std::vector<std::uint8_t> bytes;  // the first `size` bytes
};

// One row per form of the instruction set, plus the directives whose
// patterns are cut at 16 characters.
TEST(OpcodeTable, EntriesCarryTheirFormSizeKindAndBytes) {
  // The prebyte does not follow from the index register alone: with Y, LDAA takes 0x18 but LDX
  // takes 0xCD.
  const std::vector<EntryCase> cases = {
      {"NOP", 1, kKindInherent, {0x01}},
      {"TEST", 1, kKindInherent, {0x00}},
      {"XGDY", 2, kKindInherent, {0x18, 0x8F}},
      {"LDAA #^", 2, kKindByte, {0x86, 0}},
      {"LDX #^", 3, kKindWord, {0xCE, 0, 0}},
      {"LDY #^", 4, kKindPrebyteWord, {0x18, 0xCE, 0, 0}},
      {"CPD #^", 4, kKindPrebyteWord, {0x1A, 0x83, 0, 0}},
      {"STS @^", 2, kKindByte, {0x9F, 0}},
      {"STY @^", 3, kKindPrebyteByte, {0x18, 0xDF, 0}},
      {"LDAA ^", 3, kKindDirectOrExtended, {0x96, 0xB6, 0}},
      {"JSR ^", 3, kKindDirectOrExtended, {0x9D, 0xBD, 0}},
      {"CPD ^", 4, kKindPrebyteDirectOrExtended, {0x1A, 0x93, 0xB3, 0}},
      {"JMP ^", 3, kKindWord, {0x7E, 0, 0}},
      {"LSL ^", 3, kKindWord, {0x78, 0, 0}},
      {"LDAA ^,X", 2, kKindByte, {0xA6, 0}},
      {"LDY ^,X", 3, kKindPrebyteByte, {0x1A, 0xEE, 0}},
      {"LDX ^,Y", 3, kKindPrebyteByte, {0xCD, 0xEE, 0}},
      {"CPD ^,Y", 3, kKindPrebyteByte, {0xCD, 0xA3, 0}},
      {"LDAA ^,Y", 3, kKindPrebyteByte, {0x18, 0xA6, 0}},
      {"BSR ^", 2, kKindRelative, {0x8D, 0}},
      {"BHS ^", 2, kKindRelative, {0x24, 0}},
      {"BSET @^,^", 3, kKindBitMask, {0x14, 0, 0}},
      {"BSET ^,^", 3, kKindBitMask, {0x14, 0, 0}},
      {"BCLR ^,Y,^", 4, kKindBitMask, {0x18, 0x1D, 0, 0}},
      {"BRSET ^,X,^,^", 4, kKindBitBranch, {0x1E, 0, 0, 0}},
      {"BRCLR ^,Y,^,^", 5, kKindBitBranch, {0x18, 0x1F, 0, 0, 0}},
      {"DB ^,^,^,^,^,^,^", 0, kKindByteData, {}},
      {"FCB ^,^,^,^,^,^,", 0, kKindByteData, {}},
      {"FDB ^,^,^,^,^,^", 0, kKindWordData, {}},
      {"FDB ^,^,^,^,^,^,", 0, kKindWordData, {}},
      {"MACRO ^ ^,^,^,^", 0, kKindMacro, {}},
      {"EJECT", 0, kKindPage, {}},
      {"ELSEIF", 0, kKindElseIf, {}},
      {"END", 0, kKindList, {}},
      {"NOLIST", 0, kKindNoList, {}},
      {"RMB ^", 0, kKindReserve, {}},
  };
  for (const EntryCase& c : cases) {
    const std::uint16_t index = findTemplate(std::string_view(c.pattern));
    // Stops here on a miss, because index 0 is outside opcodeTemplate's range.
    ASSERT_NE(index, 0) << c.pattern;
    const OpcodeTemplate& entry = opcodeTemplate(index);
    EXPECT_EQ(entry.size, c.size) << c.pattern;
    EXPECT_EQ(entry.kind, c.kind) << c.pattern;
    // For LDAA ^ this compares 0x96, 0xB6, 0: both opcodes, then a zero filling up the extended
    // form's 3 bytes.
    EXPECT_EQ(bytesOf(entry), c.bytes) << c.pattern;
  }
}

TEST(OpcodeTable, KindsSplitInstructionsFromDirectives) {
  int directives = 0;
  for (std::uint16_t i = 1; i <= kTemplateCount; ++i) {
    const OpcodeTemplate& entry = opcodeTemplate(i);
    if (entry.kind >= kKindMacro) {
      ++directives;
      EXPECT_EQ(entry.size, 0) << entry.pattern();
    } else {
      // A kind from 50 to 74 belongs to neither group and fails here.
      EXPECT_LT(entry.kind, 50) << entry.pattern();
      EXPECT_GE(entry.size, 1) << entry.pattern();
    }
  }
  EXPECT_EQ(directives, 55);
}

TEST(CycleTable, ValuesOfTheListingColumn) {
  struct Case {
    std::uint8_t opcode;
    int cycles;
  } cases[] = {
      {0x01, 2},  {0x02, 41}, {0x03, 41}, {0x00, 99}, {0x18, 99}, {0x1A, 99},
      {0xCD, 99}, {0x41, 99}, {0x87, 99}, {0x3F, 14}, {0x3E, 14}, {0x3B, 12},
      {0x86, 2},  {0x96, 3},  {0xB6, 4},  {0xA6, 4},  {0xBD, 6},  {0xCF, 2},
      {0x1E, 7},  {0x20, 3},  {0xFF, 5},  {0x8F, 3},  {0x6E, 3},  {0x7E, 3},
  };
  for (const Case& c : cases) {
    // The cast prints the opcode as a hex number; a uint8_t would be streamed as a character.
    EXPECT_EQ(cycleCount(c.opcode), c.cycles) << std::hex << int(c.opcode);
  }
}

}  // namespace
}  // namespace vorn::asm_
