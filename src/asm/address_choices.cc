/*
 * Packs decisions one bit each into linked arena chunks, written at the tail and read through a
 * separate cursor. Call rewind() between appending and reading: reset() leaves the read chunk
 * null, and append() does not set it. Chunks are never freed here, so the arena must outlive their
 * use.
 */
#include "asm/address_choices.h"

#include <cstring>
#include <new>

namespace vorn::asm_ {

void AddressChoiceList::reset(std::pmr::memory_resource* arena) {
  arena_ = arena;
  first_ = last_ = nullptr;
  count_ = 0;
  rewind();
}

void AddressChoiceList::append(std::uint8_t choice) {
  const std::uint32_t bit = count_ % kChunkBits;
  if (bit == 0) {
    auto* chunk = new (arena_->allocate(sizeof(Chunk), alignof(Chunk))) Chunk;
    chunk->next = nullptr;
    std::memset(chunk->bits, 0, sizeof chunk->bits);
    if (last_ == nullptr) {
      first_ = chunk;
    } else {
      last_->next = chunk;
    }
    last_ = chunk;
  }
  ++count_;
  setLast(choice);
}

void AddressChoiceList::setLast(std::uint8_t choice) {
  if (count_ == 0) return;
  // With count_ at 10, the last decision is bit 9: byte 1, mask 0x02.
  const std::uint32_t bit = (count_ - 1) % kChunkBits;
  const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
  if (choice == kShort) {
    last_->bits[bit / 8] |= mask;
  } else {
    last_->bits[bit / 8] &= static_cast<std::uint8_t>(~mask);
  }
}

void AddressChoiceList::rewind() {
  readChunk_ = first_;
  readIndex_ = 0;
}

int AddressChoiceList::next() {
  if (readIndex_ >= count_) return kNone;
  const std::uint32_t bit = readIndex_ % kChunkBits;
  // Index 0 is excluded because rewind() already points at the first chunk.
  if (bit == 0 && readIndex_ > 0) readChunk_ = readChunk_->next;
  ++readIndex_;
  return (readChunk_->bits[bit / 8] >> (bit % 8)) & 1;
}

}  // namespace vorn::asm_
