#include "asm/line_records.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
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

// Once the records are read their memory may be taken for something else:
// none for a program whose records fit the first chunk, any size asked for
// once there were more, aligned, and all of it writable.
TEST(LineRecords, MemoryOfReadRecordsIsHandedOn) {
  for (const int lines : {10, 100000}) {
    std::pmr::monotonic_buffer_resource arena;
    LineRecords records;
    records.reset(&arena);
    const std::uint8_t code[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 1; i <= lines; ++i) records.addCode(i, LineRecords::Kind::kData, false, false, code, 8);
    constexpr std::size_t kBytes = std::size_t{3} << 20;
    void* memory = records.reuseMemory(kBytes);
    if (lines == 10) {
      EXPECT_EQ(memory, nullptr);
      continue;
    }
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % 16, 0u);
    std::memset(memory, 0xA5, kBytes);
    EXPECT_EQ(static_cast<unsigned char*>(memory)[kBytes - 1], 0xA5);
    // The records are gone: a new run of them starts from nothing.
    records.reset(&arena);
    records.addPlain(1, false);
    records.rewind();
    LineRecords::Record record;
    ASSERT_TRUE(records.takeNext(&record));
    EXPECT_EQ(record.kind, LineRecords::Kind::kPlain);
    EXPECT_FALSE(records.takeNext(&record));
  }
}

}  // namespace
}  // namespace vorn::asm_
