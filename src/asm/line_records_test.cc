#include "asm/line_records.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory_resource>
#include <vector>

#include "asm/assembly_fixture.h"

namespace vorn::asm_ {
namespace {

struct Made {
  LineRecords::Kind kind;
  std::uint32_t position;
  bool readsChoice;
  bool fromExpansion;
  std::vector<std::uint8_t> code;
};

// Records of every kind, code lengths 0 to 255 and positions that follow on
// or jump, many chunks' worth: each is taken back as it was made, in order,
// and a position that is not the next record's takes nothing.
TEST(LineRecords, TakesBackEveryRecordAcrossChunks) {
  for (const int lines : {1, 300, 200000}) {
    std::pmr::monotonic_buffer_resource arena;
    LineRecords records;
    records.reset(&arena);
    testing::TestSequence sequence(lines);
    std::vector<Made> made;
    std::uint32_t position = 0;
    for (int i = 0; i < lines; ++i) {
      position += sequence.below(5) == 0 ? 1 + static_cast<std::uint32_t>(sequence.below(1000)) : 1;
      Made m{static_cast<LineRecords::Kind>(sequence.below(4)), position, sequence.below(2) == 0,
             sequence.below(3) == 0, {}};
      const std::size_t length = sequence.below(8) == 0 ? sequence.below(256) : sequence.below(9);
      std::array<std::uint8_t, 255 + 8> code{};
      for (std::size_t k = 0; k < length; ++k) code[k] = static_cast<std::uint8_t>(sequence.raw());
      m.code.assign(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(length));
      const auto n = static_cast<std::uint8_t>(length);
      switch (m.kind) {
        case LineRecords::Kind::kPlain:
          m.code.clear();
          m.readsChoice = false;
          records.addPlain(position, m.fromExpansion);
          break;
        case LineRecords::Kind::kRedo:
          m.readsChoice = false;
          records.addRedo(position, m.fromExpansion, code.data(), n);
          break;
        default:
          records.addCode(position, m.kind, m.readsChoice, m.fromExpansion, code.data(), n);
          break;
      }
      made.push_back(m);
    }
    records.rewind();
    LineRecords::Record record;
    for (std::size_t i = 0; i < made.size(); ++i) {
      const Made& m = made[i];
      ASSERT_FALSE(records.take(m.position + 1, &record)) << lines << " " << i;
      ASSERT_TRUE(records.take(m.position, &record)) << lines << " " << i;
      ASSERT_EQ(record.kind, m.kind) << i;
      ASSERT_EQ(record.position, m.position) << i;
      ASSERT_EQ(record.readsChoice, m.readsChoice) << i;
      ASSERT_EQ(record.fromExpansion, m.fromExpansion) << i;
      ASSERT_EQ(std::vector<std::uint8_t>(record.code, record.code + record.codeLength), m.code) << i;
    }
    EXPECT_FALSE(records.takeNext(&record)) << lines;
  }
}

}  // namespace
}  // namespace vorn::asm_
