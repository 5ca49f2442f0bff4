#pragma once
// The AddressChoiceList: one direct-or-extended decision per kind-30/36
// line, appended in pass 1 and read back in the same order in pass 2.
// Decisions are kept as bits in arena chunks of 4 KiB, so a source of a
// million such lines costs some 30 KiB, not a record per line.

#include <cstdint>
#include <memory_resource>

namespace vorn::asm_ {

class AddressChoiceList {
 public:
  static constexpr std::uint8_t kLong = 0;   // extended form
  static constexpr std::uint8_t kShort = 1;  // direct form
  static constexpr int kNone = -1;           // read past the last decision

  // Forgets every decision; later chunks come from `arena`.
  void reset(std::pmr::memory_resource* arena);

  // Pass 1: appends a decision.
  void append(std::uint8_t choice);
  // Pass 1: changes the decision appended last.
  void setLast(std::uint8_t choice);

  // Pass 2: back to the first decision.
  void rewind();
  // Pass 2: the next decision, or kNone when all have been read.
  int next();

  std::uint32_t size() const { return count_; }

 private:
  static constexpr std::uint32_t kChunkBytes = 4096 - sizeof(void*);
  static constexpr std::uint32_t kChunkBits = 8 * kChunkBytes;
  struct Chunk {
    Chunk* next;
    std::uint8_t bits[kChunkBytes];
  };

  std::pmr::memory_resource* arena_ = nullptr;
  Chunk* first_ = nullptr;
  Chunk* last_ = nullptr;
  std::uint32_t count_ = 0;
  Chunk* readChunk_ = nullptr;
  std::uint32_t readIndex_ = 0;  // decisions read so far
};

}  // namespace vorn::asm_
