/*
 * Chains the chunks that pass 1 fills and, after rewind(), steps pass 2 through them in the same
 * order.
 */
#include "asm/line_records.h"

#include <new>

namespace vorn::asm_ {

void LineRecords::reset(std::pmr::memory_resource* arena) {
  arena_ = arena;
  more_.release();
  inRegion_ = false;
  first_ = last_ = nullptr;
  lastPosition_ = 0;
  rewind();
}

void LineRecords::newChunk() {
  // A null from the region sends a later chunk to the arena too, so chunks need not be adjacent.
  void* memory = last_ != nullptr ? more_.allocate(sizeof(Chunk), alignof(Chunk)) : nullptr;
  if (memory != nullptr) {
    inRegion_ = true;
  } else {
    memory = arena_->allocate(sizeof(Chunk), alignof(Chunk));
  }
  auto* chunk = new (memory) Chunk;
  chunk->next = nullptr;
  chunk->used = 0;
  if (last_ == nullptr) {
    first_ = chunk;
  } else {
    last_->next = chunk;
  }
  last_ = chunk;
}

void* LineRecords::reuseMemory(std::size_t bytes) {
  if (!inRegion_) return nullptr;
  // Dropped before the memory is handed over, so take() finds no record instead of reading
  // overwritten ones.
  first_ = last_ = readChunk_ = nullptr;
  readOffset_ = 0;
  inRegion_ = false;
  more_.startOver();
  return more_.allocate(bytes, 16);
}

void LineRecords::rewind() {
  readChunk_ = first_;
  readOffset_ = 0;
  // Decoding must start from 0 as adding did: a first record at position 1 stores only the
  // follows-on bit, read back as 0 + 1.
  lastPosition_ = 0;
}

bool LineRecords::takeFromNextChunk(std::uint32_t position, Record* record) {
  if (readChunk_ == nullptr) return false;
  if (readOffset_ == readChunk_->used) {
    if (readChunk_->next == nullptr) return false;
    readChunk_ = readChunk_->next;
    readOffset_ = 0;
  }
  return takeHere(position, record);
}

}  // namespace vorn::asm_
