#pragma once
// What pass 1 learnt about each line it fetched, kept for pass 2.
//
// Most lines come out of pass 1 finished: a comment, a label alone, a
// skipped line, or an instruction or DB/DW line whose operands pass 1 could
// evaluate to their final values (every name already defined). Pass 2 then
// takes the line's code from its record instead of normalising, splitting
// and evaluating the line a second time. Every other line (other
// directives, macro calls, forward references, errors) is marked for pass 2
// to do in full, as before.
//
// Records are kept in arena chunks in the order of the lines, each tagged
// with the line's position in the reader's sequence (lines read from the
// sources and macro expansion lines, counted from the start of the pass),
// so that pass 2 takes a record only for the very line it was made for:
// at the first line where the passes part (a macro body that pass 1 ends
// elsewhere than pass 2), pass 2 stops using records.
//
// When pass 2 is to read no source at all (no listing and no progress to
// show), the record of every line that pass 2 does in full also carries
// what that needs: where the line stands (level, line count, include file)
// and, for a line read from a source, its normal form.
//
// Cost: one byte for a plain line, one byte and the code bytes for a
// finished code line, four more when the position does not follow on from
// the previous record's (after a macro definition's body lines); a line
// done in full in pass 2 one byte, or 9 and its normal form when it is
// carried. The benchmark programs take 3 to 5 bytes a line (4.8 MB for a
// million lines of the varied one).

#include <cstdint>
#include <cstring>
#include <memory_resource>

#include "platform/large_pages.h"

namespace vorn::asm_ {

class LineRecords {
 public:
  enum class Kind : std::uint8_t {
    kPlain = 0,        // no operation: listed as a plain line
    kRedo = 1,         // pass 2 does the line in full
    kInstruction = 2,  // finished instruction code
    kData = 3,         // finished DB/DW code
  };

  struct Record {
    Kind kind = Kind::kRedo;
    bool readsChoice = false;    // a direct-or-extended line: its choice is read
    bool fromExpansion = false;  // a line of a macro expansion
    std::uint32_t position = 0;
    // The code of a finished line, or what a line done in full carries.
    std::uint8_t codeLength = 0;
    const std::uint8_t* code = nullptr;  // valid until the arena is released
  };

  // Forgets everything; chunks come from `arena`.
  void reset(std::pmr::memory_resource* arena);

  // Pass 1: the record of the line at `position`. `code` has room for 8
  // bytes whatever its length (a line's code buffer has).
  void addPlain(std::uint32_t position, bool fromExpansion) {
    add(position, Kind::kPlain, false, fromExpansion, nullptr, 0);
  }
  void addRedo(std::uint32_t position, bool fromExpansion, const std::uint8_t* carried = nullptr,
               std::uint8_t length = 0) {
    add(position, Kind::kRedo, false, fromExpansion, carried, length);
  }
  void addCode(std::uint32_t position, Kind kind, bool readsChoice, bool fromExpansion,
               const std::uint8_t* code, std::uint8_t length) {
    add(position, kind, readsChoice, fromExpansion, code, length);
  }

  // Pass 2: back to the first record.
  void rewind();
  // The record made for the line at `position`: false, taking nothing,
  // when the next record belongs to another line or there is none.
  bool take(std::uint32_t position, Record* record) {
    if (readChunk_ == nullptr || readOffset_ == readChunk_->used) return takeFromNextChunk(position, record);
    return takeHere(position, record);
  }
  // The next record whatever its position; false after the last.
  bool takeNext(Record* record) { return take(kAnyPosition, record); }

  // Once no record is taken any more: `bytes` of memory where the records
  // were, for another use until reset() (its pages, already touched, cost
  // less than fresh ones), or null when the records were too few to have
  // such memory.
  void* reuseMemory(std::size_t bytes);


 private:
  static constexpr std::size_t kChunkBytes = 64 * 1024 - 64;
  static constexpr std::size_t kLongestRecord = 1 + 4 + 1 + 255 + 8;
  static_assert(kChunkBytes > kLongestRecord);
  struct Chunk {
    Chunk* next;
    std::size_t used;
    std::uint8_t data[kChunkBytes];
  };

  static constexpr std::uint32_t kAnyPosition = 0;  // positions count from 1

  // The first byte of a record: the kind in bits 0-1, bit 2 set when the
  // position is one more than the previous record's (else four bytes of
  // position follow), bit 3 the choice flag, bit 4 set for a line of a
  // macro expansion, the code length in bits 5-7 (7: a length byte
  // follows). The code bytes come last.
  static constexpr std::uint8_t kFollowsOn = 0x04;
  static constexpr std::uint8_t kReadsChoice = 0x08;
  static constexpr std::uint8_t kFromExpansion = 0x10;
  static constexpr int kLengthShift = 5;
  static constexpr std::uint8_t kLongLength = 7;

  void add(std::uint32_t position, Kind kind, bool readsChoice, bool fromExpansion,
           const std::uint8_t* code, std::uint8_t length) {
    if (last_ == nullptr || kChunkBytes - last_->used < kLongestRecord) newChunk();
    std::uint8_t* const out = last_->data + last_->used;
    std::uint8_t* p = out + 1;
    std::uint8_t header = static_cast<std::uint8_t>(static_cast<std::uint8_t>(kind) |
                                                    (readsChoice ? kReadsChoice : 0) |
                                                    (fromExpansion ? kFromExpansion : 0));
    if (position == lastPosition_ + 1) {
      header |= kFollowsOn;
    } else {
      std::memcpy(p, &position, 4);
      p += 4;
    }
    lastPosition_ = position;
    if (length < kLongLength) {
      header |= static_cast<std::uint8_t>(length << kLengthShift);
    } else {
      header |= static_cast<std::uint8_t>(kLongLength << kLengthShift);
      *p++ = length;
    }
    if (length == 0) {
      // nothing more
    } else if (length <= 8) {
      std::memcpy(p, code, 8);  // room for 8 on both sides: one move, no call
    } else {
      std::memcpy(p, code, length);
    }
    *out = header;
    const auto size = static_cast<std::size_t>(p + length - out);
    last_->used += size;
  }

  bool takeHere(std::uint32_t position, Record* record) {
    const std::uint8_t* const start = readChunk_->data + readOffset_;
    const std::uint8_t header = *start;
    const std::uint8_t* p = start + 1;
    std::uint32_t at = lastPosition_ + 1;
    if ((header & kFollowsOn) == 0) {
      std::memcpy(&at, p, 4);
      p += 4;
    }
    if (position != kAnyPosition && at != position) return false;
    lastPosition_ = at;
    record->position = at;
    record->kind = static_cast<Kind>(header & 0x03);
    record->readsChoice = (header & kReadsChoice) != 0;
    record->fromExpansion = (header & kFromExpansion) != 0;
    std::uint8_t length = header >> kLengthShift;
    if (length == kLongLength) length = *p++;
    record->codeLength = length;
    record->code = p;
    readOffset_ += static_cast<std::size_t>(p + length - start);
    return true;
  }
  bool takeFromNextChunk(std::uint32_t position, Record* record);
  void newChunk();

  std::pmr::memory_resource* arena_ = nullptr;
  // The chunks after the first, one after the other in a reservation of
  // their own, so that their memory is in one piece for reuseMemory().
  // The first comes from the arena: a small program maps nothing.
  platform::LargePageRegion more_{platform::LargePageRegion::Pages::kOrdinary};
  bool inRegion_ = false;  // a chunk is there
  Chunk* first_ = nullptr;
  Chunk* last_ = nullptr;
  std::uint32_t lastPosition_ = 0;  // of the record added last (pass 1) or taken last (pass 2)
  Chunk* readChunk_ = nullptr;
  std::size_t readOffset_ = 0;
};

}  // namespace vorn::asm_
