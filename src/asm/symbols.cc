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
  tags_ = nullptr;
  hashes_ = nullptr;
  nodes_ = nullptr;
  capacity_ = 0;
  count_ = 0;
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
  const std::uint8_t tag = tagOf(hash);
  std::uint32_t i = hash & (capacity_ - 1);
  while (tags_[i] != 0 &&
         (tags_[i] != tag || hashes_[i] != hash || !sameName(nodes_[i]->name, name))) {
    i = (i + 1) & (capacity_ - 1);
  }
  return i;
}

SymbolNode* SymbolTable::find(const Name& name) const {
  if (count_ == 0) return nullptr;
  const std::uint32_t hash = hashOf(name);
  const Recent& recent = recent_[hash & (kRecentSlots - 1)];
  if (recent.hash == hash && sameName(recent.node->name, name)) return recent.node;
  const std::uint32_t i = slotOf(name, hash);
  if (tags_[i] == 0) return nullptr;
  SymbolNode* node = nodes_[i];
  recent_[hash & (kRecentSlots - 1)] = Recent{hash, node};
  return node;
}

void SymbolTable::grow() {
  std::uint8_t* oldTags = tags_;
  std::uint32_t* oldHashes = hashes_;
  SymbolNode** oldNodes = nodes_;
  const std::uint32_t oldCapacity = capacity_;
  capacity_ = capacity_ == 0 ? 256 : capacity_ * 2;
  tags_ = static_cast<std::uint8_t*>(arena_->allocate(capacity_, alignof(std::uint8_t)));
  hashes_ = static_cast<std::uint32_t*>(
      arena_->allocate(sizeof(std::uint32_t) * capacity_, alignof(std::uint32_t)));
  nodes_ = static_cast<SymbolNode**>(
      arena_->allocate(sizeof(SymbolNode*) * capacity_, alignof(SymbolNode*)));
  std::fill(tags_, tags_ + capacity_, std::uint8_t{0});
  for (std::uint32_t i = 0; i < oldCapacity; ++i) {
    if (oldTags[i] == 0) continue;
    std::uint32_t j = oldHashes[i] & (capacity_ - 1);
    while (tags_[j] != 0) j = (j + 1) & (capacity_ - 1);
    tags_[j] = oldTags[i];
    hashes_[j] = oldHashes[i];
    nodes_[j] = oldNodes[i];
  }
}

SymbolNode* SymbolTable::insert(const Name& name, std::uint16_t value) {
  if ((count_ + 1) * 2 > capacity_) grow();
  const std::uint32_t hash = hashOf(name);
  const std::uint32_t i = slotOf(name, hash);
  if (tags_[i] != 0) return nullptr;
  void* memory = arena_->allocate(sizeof(SymbolNode), alignof(SymbolNode));
  auto* node = new (memory) SymbolNode{name, value};
  tags_[i] = tagOf(hash);
  hashes_[i] = hash;
  nodes_[i] = node;
  ++count_;
  recent_[hash & (kRecentSlots - 1)] = Recent{hash, node};
  return node;
}

std::vector<const SymbolNode*> SymbolTable::inOrder() const {
  // Sorted on keys held beside the node pointers: each name as two
  // big-endian words, whose integer order is the names' byte order, so the
  // sort compares integers and never follows a pointer. The nodes are
  // scattered in memory in slot order: each is fetched a few slots ahead.
  struct Keyed {
    std::uint64_t high;
    std::uint64_t low;
    const SymbolNode* node;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(count_);
  constexpr std::uint32_t kAhead = 16;
  for (std::uint32_t i = 0; i < capacity_; ++i) {
    if (i + kAhead < capacity_ && tags_[i + kAhead] != 0) __builtin_prefetch(nodes_[i + kAhead]);
    if (tags_[i] == 0) continue;
    std::uint64_t words[2];
    std::memcpy(words, nodes_[i]->name.data(), 16);
    keyed.push_back(Keyed{__builtin_bswap64(words[0]), __builtin_bswap64(words[1]), nodes_[i]});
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
