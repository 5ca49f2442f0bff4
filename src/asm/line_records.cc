#include "asm/line_records.h"

#include <cstring>
#include <new>

namespace vorn::asm_ {
namespace {

// The first byte of a record: the kind in bits 0-1, bit 2 set when the
// position is one more than the previous record's (else four bytes of
// position follow), bit 3 the choice flag, the code length in bits 4-7
// (15: a length byte follows). The code bytes come last.
constexpr std::uint8_t kFollowsOn = 0x04;
constexpr std::uint8_t kReadsChoice = 0x08;
constexpr int kLengthShift = 4;
constexpr std::uint8_t kLongLength = 15;

}  // namespace

void LineRecords::reset(std::pmr::memory_resource* arena) {
  arena_ = arena;
  first_ = last_ = nullptr;
  lastPosition_ = 0;
  bytes_ = 0;
  rewind();
}

void LineRecords::add(std::uint32_t position, Kind kind, bool readsChoice,
                      const std::uint8_t* code, std::uint8_t length) {
  if (last_ == nullptr || kChunkBytes - last_->used < kLongestRecord) {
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
  std::uint8_t* out = last_->data + last_->used;
  std::uint8_t* p = out + 1;
  std::uint8_t header = static_cast<std::uint8_t>(kind);
  if (position == lastPosition_ + 1) {
    header |= kFollowsOn;
  } else {
    std::memcpy(p, &position, 4);
    p += 4;
  }
  lastPosition_ = position;
  if (readsChoice) header |= kReadsChoice;
  if (length < kLongLength) {
    header |= static_cast<std::uint8_t>(length << kLengthShift);
  } else {
    header |= static_cast<std::uint8_t>(kLongLength << kLengthShift);
    *p++ = length;
  }
  *out = header;
  if (length > 0) std::memcpy(p, code, length);
  p += length;
  const auto size = static_cast<std::size_t>(p - out);
  last_->used += size;
  bytes_ += size;
}

void LineRecords::rewind() {
  readChunk_ = first_;
  readOffset_ = 0;
  lastPosition_ = 0;
}

bool LineRecords::take(std::uint32_t position, Record* record) {
  if (readChunk_ != nullptr && readOffset_ == readChunk_->used) {
    readChunk_ = readChunk_->next;
    readOffset_ = 0;
  }
  if (readChunk_ == nullptr) return false;
  const std::uint8_t* const start = readChunk_->data + readOffset_;
  const std::uint8_t header = *start;
  const std::uint8_t* p = start + 1;
  std::uint32_t at = lastPosition_ + 1;
  if ((header & kFollowsOn) == 0) {
    std::memcpy(&at, p, 4);
    p += 4;
  }
  if (at != position) return false;
  lastPosition_ = at;
  record->kind = static_cast<Kind>(header & 0x03);
  record->readsChoice = (header & kReadsChoice) != 0;
  std::uint8_t length = header >> kLengthShift;
  if (length == kLongLength) length = *p++;
  record->codeLength = length;
  record->code = p;
  readOffset_ += static_cast<std::size_t>(p + length - start);
  return true;
}

}  // namespace vorn::asm_
