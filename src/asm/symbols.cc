#include "asm/symbols.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn::asm_ {
namespace {

// Bit k set when slots[k] is 0, for 16 slots.
std::uint32_t emptySlots(const std::uint32_t* slots) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i* words = reinterpret_cast<const __m128i*>(slots);
  const __m128i e0 = _mm_cmpeq_epi32(_mm_loadu_si128(words), zero);
  const __m128i e1 = _mm_cmpeq_epi32(_mm_loadu_si128(words + 1), zero);
  const __m128i e2 = _mm_cmpeq_epi32(_mm_loadu_si128(words + 2), zero);
  const __m128i e3 = _mm_cmpeq_epi32(_mm_loadu_si128(words + 3), zero);
  const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(e0, e1), _mm_packs_epi32(e2, e3));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
#else
  std::uint32_t mask = 0;
  for (int k = 0; k < 16; ++k) mask |= std::uint32_t{slots[k] == 0} << k;
  return mask;
#endif
}

}  // namespace

std::string_view trimmedName(const Name& name) {
  std::size_t n = name.size();
  while (n > 0 && name[n - 1] == ' ') --n;
  return {name.data(), n};
}

void NameIndex::reset(std::pmr::memory_resource* arena) {
  large_.release();
  arena_ = arena;
  slots_ = nullptr;
  capacity_ = 0;
  count_ = 0;
  blocks_ = nullptr;
  blockCapacity_ = 0;
  filter_ = nullptr;
  filterShift_ = 0;
  pendingCount_ = 0;
  spare_ = nullptr;
  spareBytes_ = 0;
}

void SymbolTable::reset(std::pmr::memory_resource* arena) {
  recent_.fill(nullptr);
  recentTags_.fill(0);
  lent_ = nullptr;
  lentBytes_ = 0;
  labels_.reset(arena);
  constants_.reset(arena);
}

std::uint32_t NameIndex::hashOf(const Name& name) {
  // Names that differ only in their last character (LOOP1, LOOP2, ...) get
  // neighbouring slots: sources define and use such labels in order, so
  // their lookups share cache lines. The rest of the name is hashed.
  // The last non-blank character is the highest byte that differs from a
  // blank, found on the two 8-byte halves by selections rather than
  // branches; the hash of the rest is two multiplications side by side and
  // one after them, whose high half is taken, so that a lookup that must
  // reach the slots waits for few steps before it can.
  static_assert(std::endian::native == std::endian::little, "names are read as little-endian words");
  constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  std::uint64_t low, high;
  std::memcpy(&low, name.data(), 8);
  std::memcpy(&high, name.data() + 8, 8);
  low ^= kBlanks;  // a blank is now a zero byte
  high ^= kBlanks;
  // All ones when the last character is in the high half (selections by
  // masks: a compiler keeps them free of branches).
  const std::uint64_t inHigh = std::uint64_t{0} - std::uint64_t{high != 0};
  const std::uint64_t word = (high & inHigh) | (low & ~inHigh);
  // An all-blank name has 0 as its "last" character and hashes as blanks.
  const int shift = (63 - std::countl_zero(word | 1)) & ~7;
  const std::uint64_t lastCharacter = (word >> shift) & 0xFF;
  const std::uint64_t cleared = word & ~(std::uint64_t{0xFF} << shift);
  high = cleared & inHigh;  // 0 when the last character is in the low half
  low = (low & inHigh) | (cleared & ~inHigh);
  std::uint64_t mixed = (low * 0x9E3779B97F4A7C15ull) ^ (high * 0xC2B2AE3D27D4EB4Full);
  mixed ^= mixed >> 32;
  mixed *= 0xFF51AFD7ED558CCDull;
  const auto hash = static_cast<std::uint32_t>((mixed >> 32) + lastCharacter);
  return hash == 0 ? 1u : hash;  // 0 marks an empty slot
}

std::uint32_t NameIndex::slotOf(const Name& name, std::uint32_t hash) const {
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

bool NameIndex::mayHave(std::uint32_t hash) const {
  const std::uint64_t mixed = hash * 0x9E3779B97F4A7C15ull;
  const std::uint64_t bits = std::uint64_t{capacity_} * kFilterBitsPerSlot;
  const std::uint64_t a = mixed >> filterShift_;
  const std::uint64_t b = (mixed << 32 >> filterShift_) & (bits - 1);
  return ((filter_[a >> 6] >> (a & 63)) & (filter_[b >> 6] >> (b & 63)) & 1) != 0;
}

void NameIndex::note(std::uint32_t hash) {
  const std::uint64_t mixed = hash * 0x9E3779B97F4A7C15ull;
  const std::uint64_t bits = std::uint64_t{capacity_} * kFilterBitsPerSlot;
  const std::uint64_t a = mixed >> filterShift_;
  const std::uint64_t b = (mixed << 32 >> filterShift_) & (bits - 1);
  filter_[a >> 6] |= std::uint64_t{1} << (a & 63);
  filter_[b >> 6] |= std::uint64_t{1} << (b & 63);
}

SymbolNode* NameIndex::findPending(const Name& name, std::uint32_t hash) const {
  for (std::uint32_t i = 0; i < pendingCount_; ++i) {
    if (pending_[i].hash != hash) continue;
    SymbolNode& candidate = node(pending_[i].index);
    if (sameName(candidate.name, name)) return &candidate;
  }
  return nullptr;
}

SymbolNode* NameIndex::find(const Name& name, std::uint32_t hash) const {
  if (count_ == 0) return nullptr;
  // Most names looked up exist: the slots first (the filter would only add
  // a line to wait for), the few nodes not yet in them after.
  const std::uint32_t slot = slots_[slotOf(name, hash)];
  if (slot != 0) return &node(slot & ((1u << kIndexBits) - 1));
  return findPending(name, hash);
}

SymbolNode* SymbolTable::find(const Name& name) const {
  const std::uint64_t quick = recentHash(name);
  const std::uint32_t place = recentSlotOf(quick);
  const std::uint16_t tag = recentTagOf(quick);
  SymbolNode* recent = recent_[place];
  if (recentTags_[place] == tag && recent != nullptr && sameName(recent->name, name)) return recent;
  const std::uint32_t hash = NameIndex::hashOf(name);
  // The constants first: most names the cache does not hold are old
  // constants, and their table is small. A label is mostly told from them
  // by their filter alone, without a probe of their slots or a walk over
  // the ones not yet in them.
  SymbolNode* found = constants_.size() != 0 && constants_.mayHave(hash) ? constants_.find(name, hash) : nullptr;
  if (found == nullptr) {
    found = labels_.find(name, hash);
    if (found == nullptr) return nullptr;
  }
  remember(quick, found);
  return found;
}

void NameIndex::placeInSlots(std::uint32_t index, std::uint32_t hash) {
  // The first empty slot from the name's own on. When its own is taken,
  // the place is found among the next kWindow slots without a branch on
  // each slot (the ones past the end are never empty); only a window that
  // is full goes on slot by slot.
  std::uint32_t j = hash & (capacity_ - 1);
  if (slots_[j] != 0) {
    const std::uint32_t empty = emptySlots(slots_ + j);
    if (empty != 0) {
      j += static_cast<std::uint32_t>(std::countr_zero(empty));
    } else {
      j = std::min(j + kWindow, capacity_) & (capacity_ - 1);  // past the end: from the first slot on
      while (slots_[j] != 0) j = (j + 1) & (capacity_ - 1);
    }
  }
  slots_[j] = tagOf(hash) | index;
}

void NameIndex::flushPending() {
  for (std::uint32_t i = 0; i < pendingCount_; ++i) {
    __builtin_prefetch(&slots_[pending_[i].hash & (capacity_ - 1)], 1);
  }
  for (std::uint32_t i = 0; i < pendingCount_; ++i) placeInSlots(pending_[i].index, pending_[i].hash);
  pendingCount_ = 0;
}

void* NameIndex::memory(std::size_t bytes, std::size_t alignment) {
  if (capacity_ >= kLargeSlots) {
    if (void* block = large_.allocate(bytes, alignment)) return block;
  }
  return arena_->allocate(bytes, alignment);
}

void* NameIndex::blockMemory() {
  if (spareBytes_ >= sizeof(NodeBlock)) {
    void* block = spare_;
    spare_ += sizeof(NodeBlock);
    spareBytes_ -= sizeof(NodeBlock);
    return block;
  }
  return memory(sizeof(NodeBlock), alignof(NodeBlock));
}

void NameIndex::grow() {
  // The old slots are never read again (the nodes are placed anew): their
  // memory takes node blocks. It outlasts the blocks put there, as the
  // arena and the region give nothing back before reset().
  static_assert(alignof(NodeBlock) <= alignof(std::uint32_t));
  if (slots_ != nullptr) {
    spare_ = reinterpret_cast<char*>(slots_);
    spareBytes_ = sizeof(std::uint32_t) * (capacity_ + kWindow);
  }
  capacity_ = capacity_ == 0 ? 256 : capacity_ < kLargeSlots ? capacity_ * 2 : capacity_ * 4;
  slots_ = static_cast<std::uint32_t*>(
      memory(sizeof(std::uint32_t) * (capacity_ + kWindow), alignof(std::uint32_t)));
  std::fill(slots_, slots_ + capacity_, 0u);
  std::fill(slots_ + capacity_, slots_ + capacity_ + kWindow, ~0u);
  const std::size_t words = std::size_t{capacity_} * kFilterBitsPerSlot / 64;
  filter_ = static_cast<std::uint64_t*>(memory(sizeof(std::uint64_t) * words, alignof(std::uint64_t)));
  std::fill(filter_, filter_ + words, std::uint64_t{0});
  filterShift_ = 64 - std::countr_zero(std::uint64_t{capacity_} * kFilterBitsPerSlot);
  // The nodes in their order, each with its hash (the pending ones too): no
  // old slot is read.
  // The slots of the nodes a few places on are fetched while a node is
  // placed: its place is then found without a wait for its line.
  constexpr std::uint32_t kAhead = 16;
  for (std::uint32_t index = 0; index < count_; ++index) {
    if (index + kAhead < count_) {
      __builtin_prefetch(&slots_[node(index + kAhead).hash & (capacity_ - 1)], 1);
    }
    const std::uint32_t hash = node(index).hash;
    placeInSlots(index, hash);
    note(hash);
  }
  pendingCount_ = 0;
}

SymbolNode* NameIndex::add(const Name& name, std::uint16_t value, std::uint32_t hash) {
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
    blocks_[index >> kBlockShift] = new (blockMemory()) NodeBlock;
  }
  SymbolNode* created = &node(index);
  *created = SymbolNode{name, value, hash};
  ++count_;
  note(hash);
  if (pendingCount_ == kPendingNodes) flushPending();
  pending_[pendingCount_++] = Pending{hash, index};
  return created;
}

SymbolNode* SymbolTable::insert(const Name& name, std::uint16_t value, NameKind kind) {
  NameIndex& own = kind == NameKind::kConstant ? constants_ : labels_;
  const NameIndex& other = kind == NameKind::kConstant ? labels_ : constants_;
  own.reserveOne();
  const std::uint32_t hash = NameIndex::hashOf(name);
  if (own.mayHave(hash) && own.has(name, hash)) return nullptr;
  if (other.size() != 0 && other.mayHave(hash) && other.has(name, hash)) return nullptr;
  SymbolNode* created = own.add(name, value, hash);
  remember(recentHash(name), created);
  return created;
}

namespace {

// Sorts n records with a `name` by the names' bytes: a least-significant-
// digit radix sort, last byte first, between `records` and `other` (both n
// long); returns the array that holds the result. Each pass is stable, so
// after the pass on byte 0 the records are in byte order of their names. A
// byte that every name has alike (the blanks that pad short names, a
// common first letter) orders nothing and its pass is left out. Unlike a
// sort by comparisons it has no branch that depends on the names, which in
// a large table costs more than its extra moves.
// Names that agree in their bytes before `firstByte` are sorted by the
// bytes from there on alone, and only by the bytes whose bit is set in
// `varying` (bit k for byte k): the others must be alike in all names (the
// caller knows them from the whole table, so that they are not counted).
template <typename Record>
Record* sortByName(Record* records, Record* other, std::size_t n, int firstByte = 0,
                   std::uint32_t varying = 0xFFFF) {
  if (n == 0) return records;
  std::array<int, 16> counted;
  int countedBytes = 0;
  for (int k = firstByte; k < 16; ++k) {
    if ((varying >> k) & 1) counted[countedBytes++] = k;
  }
  std::vector<std::array<std::uint32_t, 256>> counts(16);
  for (std::size_t i = 0; i < n; ++i) {
    for (int j = 0; j < countedBytes; ++j) {
      const int k = counted[j];
      ++counts[k][static_cast<unsigned char>(records[i].name[k])];
    }
  }
  Record* from = records;
  Record* to = other;
  for (int j = countedBytes - 1; j >= 0; --j) {
    const int k = counted[j];
    std::array<std::uint32_t, 256>& count = counts[k];
    if (count[static_cast<unsigned char>(from[0].name[k])] == n) continue;
    std::uint32_t sum = 0;
    for (std::uint32_t& c : count) {
      const std::uint32_t here = c;
      c = sum;
      sum += here;
    }
    for (std::size_t i = 0; i < n; ++i) to[count[static_cast<unsigned char>(from[i].name[k])]++] = from[i];
    std::swap(from, to);
  }
  return from;
}

}  // namespace

SortedEntries SymbolTable::sortedEntries() const {
  const std::uint32_t total = size();
  SortedEntries sorted;
  sorted.size_ = total;
  if (total == 0) return sorted;
  // Neither array is cleared first: every entry is written before it is
  // read.
  static_assert(alignof(SymbolEntry) <= 16);
  std::size_t lentUsed = 0;
  auto space = [&](std::uint32_t n, std::unique_ptr<SymbolEntry[]>& own) {
    const std::size_t bytes = sizeof(SymbolEntry) * n;
    if (lentBytes_ - lentUsed >= bytes) {
      auto* at = reinterpret_cast<SymbolEntry*>(lent_ + lentUsed);
      lentUsed = std::min(lentBytes_, lentUsed + ((bytes + 15) & ~std::size_t{15}));
      return at;
    }
    own = std::make_unique_for_overwrite<SymbolEntry[]>(n);
    return own.get();
  };
  SymbolEntry* const entries = space(total, sorted.own_);
  sorted.data_ = entries;
  // The first byte in which the names differ puts them into groups, in
  // place in `entries`, straight from the nodes; each group is then sorted
  // on its own, by the bytes after that one, through a second array as
  // large as the largest group. A group is a fraction of the table, so its
  // passes stay in the cache, and its names often share more bytes (a
  // common stem) whose passes are left out.
  const Name& some = node(0).name;
  std::uint64_t some0, some1;
  std::memcpy(&some0, some.data(), 8);
  std::memcpy(&some1, some.data() + 8, 8);
  std::uint64_t differ0 = 0;
  std::uint64_t differ1 = 0;
  forEachNode([&](const SymbolNode& n) {
    std::uint64_t word0, word1;
    std::memcpy(&word0, n.name.data(), 8);
    std::memcpy(&word1, n.name.data() + 8, 8);
    differ0 |= word0 ^ some0;
    differ1 |= word1 ^ some1;
  });
  if ((differ0 | differ1) == 0) {  // one symbol: the names are all different
    entries[0] = SymbolEntry{some, node(0).value};
    return sorted;
  }
  static_assert(std::endian::native == std::endian::little, "byte k of a name is bits 8k of its word");
  const int split = differ0 != 0 ? std::countr_zero(differ0) / 8 : 8 + std::countr_zero(differ1) / 8;
  // The bytes in which some names differ (past the longest name every
  // byte is a blank): only they are counted and sorted by.
  std::uint32_t varying = 0;
  for (int k = 0; k < 8; ++k) {
    varying |= std::uint32_t{((differ0 >> (8 * k)) & 0xFF) != 0} << k;
    varying |= std::uint32_t{((differ1 >> (8 * k)) & 0xFF) != 0} << (8 + k);
  }
  std::array<std::uint32_t, 256> count{};
  forEachNode([&](const SymbolNode& n) { ++count[static_cast<unsigned char>(n.name[split])]; });
  std::array<std::uint32_t, 257> groupStart{};
  std::uint32_t largest = 0;
  for (int b = 0; b < 256; ++b) {
    groupStart[b + 1] = groupStart[b] + count[b];
    largest = std::max(largest, count[b]);
  }
  std::array<std::uint32_t, 256> next;
  std::copy(groupStart.begin(), groupStart.begin() + 256, next.begin());
  forEachNode([&](const SymbolNode& n) {
    entries[next[static_cast<unsigned char>(n.name[split])]++] = SymbolEntry{n.name, n.value};
  });
  // Below this a sort by comparisons costs less than the counts.
  constexpr std::uint32_t kSmallGroup = 64;
  std::unique_ptr<SymbolEntry[]> ownOther;
  SymbolEntry* const other = largest >= kSmallGroup ? space(largest, ownOther) : nullptr;
  for (int b = 0; b < 256; ++b) {
    SymbolEntry* const group = entries + groupStart[b];
    const std::uint32_t size = groupStart[b + 1] - groupStart[b];
    if (size < 2) continue;
    if (size < kSmallGroup) {
      std::sort(group, group + size, [](const SymbolEntry& x, const SymbolEntry& y) {
        return compareNames(x.name, y.name) < 0;
      });
    } else if (sortByName(group, other, size, split + 1, varying) != group) {
      std::copy(other, other + size, group);
    }
  }
  return sorted;
}

std::vector<const SymbolNode*> SymbolTable::inOrder() const {
  struct Numbered {
    Name name;
    std::uint32_t index;
  };
  std::vector<Numbered> numbered(size());
  std::vector<Numbered> other(size());
  for (std::uint32_t index = 0; index < size(); ++index) numbered[index] = Numbered{node(index).name, index};
  const Numbered* sorted = sortByName(numbered.data(), other.data(), size());
  std::vector<const SymbolNode*> nodes;
  nodes.reserve(size());
  for (std::uint32_t i = 0; i < size(); ++i) nodes.push_back(&node(sorted[i].index));
  return nodes;
}

}  // namespace vorn::asm_
