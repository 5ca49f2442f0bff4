#include "asm/line_records.h"

#include <new>

namespace vorn::asm_ {

void LineRecords::reset(std::pmr::memory_resource* arena) {
  arena_ = arena;
  first_ = last_ = nullptr;
  lastPosition_ = 0;
  rewind();
}

void LineRecords::newChunk() {
  auto* chunk = new (arena_->allocate(sizeof(Chunk), alignof(Chunk))) Chunk;
  chunk->next = nullptr;
  chunk->used = 0;
  if (last_ == nullptr) {
    first_ = chunk;
  } else {
    last_->next = chunk;
  }
  last_ = chunk;
}

void LineRecords::rewind() {
  readChunk_ = first_;
  readOffset_ = 0;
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
