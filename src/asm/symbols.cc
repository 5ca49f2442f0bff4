#include "asm/symbols.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace vorn::asm_ {

std::string_view trimmedName(const Name& name) {
  std::size_t n = name.size();
  while (n > 0 && name[n - 1] == ' ') --n;
  return {name.data(), n};
}

void SymbolTable::reset(std::pmr::memory_resource* arena) {
  recent_.fill(Recent{});
  arena_ = arena;
  slots_ = nullptr;
  capacity_ = 0;
  count_ = 0;
  blocks_ = nullptr;
  blockCapacity_ = 0;
  filter_ = nullptr;
  filterShift_ = 0;
  pendingCount_ = 0;
}

std::uint32_t SymbolTable::hashOf(const Name& name) {
  // Names that differ only in their last character (LOOP1, LOOP2, ...) get
  // neighbouring slots: sources define and use such labels in order, so
  // their lookups share cache lines. The rest of the name is hashed.
  // The last non-blank character is found on the two 8-byte halves (the
  // highest byte that differs from a blank), not byte by byte.
  static_assert(std::endian::native == std::endian::little, "names are read as little-endian words");
  constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  std::uint64_t words[2];
  std::memcpy(words, name.data(), 16);
  int half = 1;
  std::uint64_t differs = words[1] ^ kBlanks;
  if (differs == 0) {
    half = 0;
    differs = words[0] ^ kBlanks;
  }
  // An all-blank name keeps its first character as "last", like the scan
  // that stops at position 0.
  const int shift = differs == 0 ? 0 : (63 - std::countl_zero(differs)) & ~7;
  const auto lastCharacter = static_cast<unsigned char>(words[half] >> shift);
  words[half] = (words[half] & ~(std::uint64_t{0xFF} << shift)) | (std::uint64_t{' '} << shift);
  Name prefix;
  std::memcpy(prefix.data(), words, 16);
  const auto hash = static_cast<std::uint32_t>(hashName(prefix)) + lastCharacter;
  return hash == 0 ? 1u : hash;  // 0 marks an empty slot
}

std::uint32_t SymbolTable::slotOf(const Name& name, std::uint32_t hash) const {
  const std::uint32_t tag = tagOf(hash);
  constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
  std::uint32_t i = hash & (capacity_ - 1);
  while (slots_[i] != 0) {
    if ((slots_[i] & ~kIndexMask) == tag) {
      const SymbolNode& candidate = node(slots_[i] & kIndexMask);
      if (candidate.hash == hash && sameName(candidate.name, name)) break;
    }
    i = (i + 1) & (capacity_ - 1);
  }
  return i;
}

bool SymbolTable::mayHave(std::uint32_t hash) const {
  const std::uint64_t mixed = hash * 0x9E3779B97F4A7C15ull;
  const std::uint64_t bits = std::uint64_t{capacity_} * 8;
  const std::uint64_t a = mixed >> filterShift_;
  const std::uint64_t b = (mixed << 32 >> filterShift_) & (bits - 1);
  return ((filter_[a >> 6] >> (a & 63)) & (filter_[b >> 6] >> (b & 63)) & 1) != 0;
}

void SymbolTable::note(std::uint32_t hash) {
  const std::uint64_t mixed = hash * 0x9E3779B97F4A7C15ull;
  const std::uint64_t bits = std::uint64_t{capacity_} * 8;
  const std::uint64_t a = mixed >> filterShift_;
  const std::uint64_t b = (mixed << 32 >> filterShift_) & (bits - 1);
  filter_[a >> 6] |= std::uint64_t{1} << (a & 63);
  filter_[b >> 6] |= std::uint64_t{1} << (b & 63);
}

SymbolNode* SymbolTable::findPending(const Name& name, std::uint32_t hash) const {
  for (std::uint32_t i = 0; i < pendingCount_; ++i) {
    if (pending_[i].hash != hash) continue;
    SymbolNode& candidate = node(pending_[i].index);
    if (sameName(candidate.name, name)) return &candidate;
  }
  return nullptr;
}

SymbolNode* SymbolTable::find(const Name& name) const {
  if (count_ == 0) return nullptr;
  const std::uint32_t hash = hashOf(name);
  const Recent& recent = recent_[hash & (kRecentSlots - 1)];
  if (recent.hash == hash && sameName(recent.node->name, name)) return recent.node;
  // Most names looked up exist: the slots first (the filter would only add
  // a line to wait for), the few nodes not yet in them after.
  SymbolNode* found;
  const std::uint32_t slot = slots_[slotOf(name, hash)];
  if (slot != 0) {
    found = &node(slot & ((1u << kIndexBits) - 1));
  } else {
    found = findPending(name, hash);
    if (found == nullptr) return nullptr;
  }
  recent_[hash & (kRecentSlots - 1)] = Recent{hash, found};
  return found;
}

void SymbolTable::placeInSlots(std::uint32_t index, std::uint32_t hash) {
  std::uint32_t j = hash & (capacity_ - 1);
  while (slots_[j] != 0) j = (j + 1) & (capacity_ - 1);
  slots_[j] = tagOf(hash) | index;
}

void SymbolTable::flushPending() {
  for (std::uint32_t i = 0; i < pendingCount_; ++i) {
    __builtin_prefetch(&slots_[pending_[i].hash & (capacity_ - 1)], 1);
  }
  for (std::uint32_t i = 0; i < pendingCount_; ++i) placeInSlots(pending_[i].index, pending_[i].hash);
  pendingCount_ = 0;
}

void SymbolTable::grow() {
  capacity_ = capacity_ == 0 ? 256 : capacity_ * 2;
  slots_ = static_cast<std::uint32_t*>(
      arena_->allocate(sizeof(std::uint32_t) * capacity_, alignof(std::uint32_t)));
  std::fill(slots_, slots_ + capacity_, 0u);
  const std::size_t words = std::size_t{capacity_} * 8 / 64;
  filter_ = static_cast<std::uint64_t*>(
      arena_->allocate(sizeof(std::uint64_t) * words, alignof(std::uint64_t)));
  std::fill(filter_, filter_ + words, std::uint64_t{0});
  filterShift_ = 64 - std::countr_zero(std::uint64_t{capacity_} * 8);
  // The nodes in their order, each with its hash (the pending ones too): no
  // old slot is read.
  for (std::uint32_t index = 0; index < count_; ++index) {
    const std::uint32_t hash = node(index).hash;
    placeInSlots(index, hash);
    note(hash);
  }
  pendingCount_ = 0;
}

SymbolNode* SymbolTable::insert(const Name& name, std::uint16_t value) {
  if ((count_ + 1) * 4 > capacity_ * 3) grow();  // at most three quarters full
  const std::uint32_t hash = hashOf(name);
  if (mayHave(hash) &&
      (findPending(name, hash) != nullptr || slots_[slotOf(name, hash)] != 0)) {
    return nullptr;
  }
  const std::uint32_t index = count_;
  if ((index >> kBlockShift) >= blockCapacity_) {
    // More blocks: the list of them doubles (the old one stays in the arena).
    const std::uint32_t more = blockCapacity_ == 0 ? 16 : blockCapacity_ * 2;
    auto** blocks = static_cast<NodeBlock**>(
        arena_->allocate(sizeof(NodeBlock*) * more, alignof(NodeBlock*)));
    std::copy(blocks_, blocks_ + blockCapacity_, blocks);
    blocks_ = blocks;
    blockCapacity_ = more;
  }
  if ((index & (kBlockNodes - 1)) == 0) {
    blocks_[index >> kBlockShift] =
        new (arena_->allocate(sizeof(NodeBlock), alignof(NodeBlock))) NodeBlock;
  }
  SymbolNode* created = &node(index);
  *created = SymbolNode{name, value, hash};
  ++count_;
  note(hash);
  if (pendingCount_ == kPendingNodes) flushPending();
  pending_[pendingCount_++] = Pending{hash, index};
  recent_[hash & (kRecentSlots - 1)] = Recent{hash, created};
  return created;
}

std::vector<const SymbolNode*> SymbolTable::inOrder() const {
  // Sorted on keys held beside the node pointers: each name as two
  // big-endian words, whose integer order is the names' byte order, so the
  // sort compares integers and never follows a pointer. The nodes are read
  // in their order, block by block.
  struct Keyed {
    std::uint64_t high;
    std::uint64_t low;
    const SymbolNode* node;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(count_);
  for (std::uint32_t index = 0; index < count_; ++index) {
    const SymbolNode& n = node(index);
    std::uint64_t words[2];
    std::memcpy(words, n.name.data(), 16);
    keyed.push_back(Keyed{__builtin_bswap64(words[0]), __builtin_bswap64(words[1]), &n});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
  });
  std::vector<const SymbolNode*> nodes;
  nodes.reserve(keyed.size());
  for (const Keyed& k : keyed) nodes.push_back(k.node);
  return nodes;
}

}  // namespace vorn::asm_
