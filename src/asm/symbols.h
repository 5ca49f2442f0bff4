#pragma once
// The symbol table: every label of a run with its 16-bit value.
//
// Names are 16-character blank-padded fields compared over all 16
// characters. Lookups go through a hash index so that sources with many
// labels stay linear; the listing walks the names in ascending byte order,
// which is the order of a binary search tree over the same names.
// Memory comes from the run's arena and is never freed singly; a large
// table's comes from a region on large pages that the table gives back.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <string_view>
#include <vector>

#include "platform/large_pages.h"

namespace vorn::asm_ {

using Name = std::array<char, 16>;

// A blank-padded name of the first 16 characters of text. Reads only the
// text's own bytes, in a few overlapping word loads rather than a copy.
inline Name makeName(std::string_view text) {
  constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  const std::size_t n = text.size() < 16 ? text.size() : 16;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::uint64_t low = kBlanks;
  std::uint64_t high = kBlanks;
  static_assert(std::endian::native == std::endian::little, "names are built as little-endian words");
  if (n >= 8) {
    std::memcpy(&low, p, 8);
    if (n > 8) {
      std::uint64_t tail;
      std::memcpy(&tail, p + n - 8, 8);  // ends with the name's last character
      const std::size_t more = n - 8;
      high = tail >> (8 * (8 - more));
      if (more < 8) high |= kBlanks << (8 * more);
    }
  } else if (n >= 4) {
    std::uint32_t head;
    std::uint32_t tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + n - 4, 4);  // overlaps head with the same bytes
    low = head | (std::uint64_t{tail} << (8 * (n - 4))) | (kBlanks << (8 * n));
  } else if (n > 0) {
    low = std::uint64_t{p[0]} | (std::uint64_t{p[n / 2]} << (8 * (n / 2))) |
          (std::uint64_t{p[n - 1]} << (8 * (n - 1))) | (kBlanks << (8 * n));
  }
  Name name;
  std::memcpy(name.data(), &low, 8);
  std::memcpy(name.data() + 8, &high, 8);
  return name;
}
// The name with its trailing blanks removed.
std::string_view trimmedName(const Name& name);

// A well-mixed 64-bit hash of all 16 characters (murmur3's finaliser over
// both halves), so that names differing anywhere spread over the table.
inline std::uint64_t hashName(const Name& name) {
  std::uint64_t a, b;
  std::memcpy(&a, name.data(), 8);
  std::memcpy(&b, name.data() + 8, 8);
  auto mix = [](std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
  };
  return mix(a ^ mix(b + 0x9E3779B97F4A7C15ull));
}

// Sixteen blanks.
inline constexpr Name kBlankName = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

inline int compareNames(const Name& a, const Name& b) {
  return std::memcmp(a.data(), b.data(), a.size());
}

inline bool sameName(const Name& a, const Name& b) {
  std::uint64_t a0, a1, b0, b1;
  std::memcpy(&a0, a.data(), 8);
  std::memcpy(&a1, a.data() + 8, 8);
  std::memcpy(&b0, b.data(), 8);
  std::memcpy(&b1, b.data() + 8, 8);
  return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

struct SymbolNode {
  Name name{};
  std::uint16_t value = 0;
  std::uint32_t hash = 0;  // the table's, kept for growing it
};

// A symbol's name and value, as the listing shows them.
struct SymbolEntry {
  Name name;
  std::uint16_t value;
};

// Every symbol's name and value in ascending order of name, in memory lent
// to the table for its sort or in its own.
class SortedEntries {
 public:
  const SymbolEntry* begin() const { return data_; }
  const SymbolEntry* end() const { return data_ + size_; }
  std::size_t size() const { return size_; }
  const SymbolEntry& operator[](std::size_t i) const { return data_[i]; }

 private:
  friend class SymbolTable;
  std::unique_ptr<SymbolEntry[]> own_;
  SymbolEntry* data_ = nullptr;
  std::size_t size_ = 0;
};

// The names of one kind (the labels of lines, or the names EQU gives a
// value), in blocks in the order of their definition, with a hash index.
class NameIndex {
 public:
  void reset(std::pmr::memory_resource* arena);
  // The node of `name` (whose hashOf is `hash`), or null.
  SymbolNode* find(const Name& name, std::uint32_t hash) const;
  // Whether `name` may be here: false only when it is not (a filter).
  bool mayHave(std::uint32_t hash) const;
  // Makes room for one more node: call before has() and add().
  void reserveOne() {
    if ((count_ + 1) * 4 > capacity_ * 3) grow();  // at most three quarters full
  }
  // Whether `name` is here, for a name mayHave() let through.
  bool has(const Name& name, std::uint32_t hash) const { return find(name, hash) != nullptr; }
  // A new node, for a name that is in neither index.
  SymbolNode* add(const Name& name, std::uint16_t value, std::uint32_t hash);
  std::uint32_t size() const { return count_; }
  SymbolNode& node(std::uint32_t index) const {
    return blocks_[index >> kBlockShift]->nodes[index & (kBlockNodes - 1)];
  }

  // Calls visit for every node in the order of their definition.
  template <typename Visit>
  void forEach(Visit&& visit) const {
    for (std::uint32_t first = 0; first < count_; first += kBlockNodes) {
      const SymbolNode* nodes = blocks_[first >> kBlockShift]->nodes;
      const std::uint32_t n = count_ - first < kBlockNodes ? count_ - first : kBlockNodes;
      for (std::uint32_t i = 0; i < n; ++i) visit(nodes[i]);
    }
  }

  static std::uint32_t hashOf(const Name& name);

 private:
  std::uint32_t slotOf(const Name& name, std::uint32_t hash) const;
  void grow();
  // The node of `name` among those not yet in the slots, or null.
  SymbolNode* findPending(const Name& name, std::uint32_t hash) const;
  // Puts the pending nodes into the slots, their lines fetched together.
  void flushPending();
  void placeInSlots(std::uint32_t index, std::uint32_t hash);
  void note(std::uint32_t hash);
  // Memory for the table: from the arena, or once the table is large, from
  // the region on large pages (a lookup in a large table reads two far
  // lines, and without them a TLB entry may have to be fetched for each).
  void* memory(std::size_t bytes, std::size_t alignment);
  static constexpr std::uint32_t kLargeSlots = 1u << 15;

  // The nodes, side by side in blocks in the order of their definition,
  // numbered from 0.
  static constexpr std::uint32_t kBlockShift = 10;
  static constexpr std::uint32_t kBlockNodes = 1u << kBlockShift;
  struct NodeBlock {
    SymbolNode nodes[kBlockNodes];
  };

  // Open addressing over one array of 32-bit slots: the top byte of the
  // name's hash (never 0) and the node's number below it; 0 marks an empty
  // slot. A probe reads one slot, and a node only when the byte matches, so
  // adding a name touches one line of the table and a lookup two lines.
  static constexpr std::uint32_t kIndexBits = 24;
  // The slots a new name's place is looked for in at once; the array has
  // that many more past its end, never empty and never probed.
  static constexpr std::uint32_t kWindow = 16;
  static std::uint32_t tagOf(std::uint32_t hash) {
    const std::uint32_t tag = hash >> 24;
    return (tag == 0 ? 1 : tag) << kIndexBits;
  }
  std::pmr::memory_resource* arena_ = nullptr;
  platform::LargePageRegion large_;
  std::uint32_t* slots_ = nullptr;
  std::uint32_t capacity_ = 0;  // a power of two
  std::uint32_t count_ = 0;

  // A new name is told from the known ones by a filter of 2 bits per slot
  // (two bits set per name), a sixteenth of the slots' size: a probe of the
  // slots, and with it a wait for a far line, is needed only for names the
  // filter may have (a repeated name, or one in ten to one in four new
  // ones, as the slots fill). A filter that small stays in the cache where
  // a larger one with fewer such probes does not, which costs more. The
  // nodes inserted since then wait in a short list and go into the slots
  // together, their lines fetched at once.
  static constexpr std::uint32_t kFilterBitsPerSlot = 2;
  std::uint64_t* filter_ = nullptr;
  int filterShift_ = 0;  // 64 - log2 of the filter's bits
  static constexpr std::uint32_t kPendingNodes = 64;
  struct Pending {
    std::uint32_t hash;
    std::uint32_t index;
  };
  std::array<Pending, kPendingNodes> pending_{};
  std::uint32_t pendingCount_ = 0;
  NodeBlock** blocks_ = nullptr;
  std::uint32_t blockCapacity_ = 0;
  // What is left of the slots the table grew out of: its pages are already
  // the process's (taking a fresh one costs more than any lookup in it), so
  // the next node blocks are put there first.
  char* spare_ = nullptr;
  std::size_t spareBytes_ = 0;
  void* blockMemory();
};

// Whether a name is a constant (given its value by EQU) or a label: the
// two are kept apart so that a lookup of a constant, far from where it was
// defined, reads a table of the constants alone, which is a fraction of
// all names and stays in the cache where the labels' does not.
enum class NameKind : std::uint8_t { kLabel, kConstant };

class SymbolTable {
 public:
  // Forgets every symbol and takes later memory from `arena`.
  void reset(std::pmr::memory_resource* arena);

  // The node of `name`, or null.
  SymbolNode* find(const Name& name) const;
  // Inserts a node with `value`; returns null when the name already exists
  // (of either kind). At most kCapacity names of both kinds together
  // (insert must not be called when full()).
  SymbolNode* insert(const Name& name, std::uint16_t value, NameKind kind = NameKind::kLabel);
  static constexpr std::uint32_t kCapacity = (1u << 24) - 1;
  bool full() const { return size() >= kCapacity; }

  bool empty() const { return size() == 0; }
  std::uint32_t size() const { return labels_.size() + constants_.size(); }

  // Every node, in ascending order of name.
  std::vector<const SymbolNode*> inOrder() const;
  // Every symbol's name and value, in ascending order of name: what the
  // listing needs, without a look at the nodes in that order.
  SortedEntries sortedEntries() const;
  // Memory that sortedEntries() may take instead of fresh memory (whose
  // pages cost more to touch the first time): `bytes` at `memory`, which
  // stays the table's until reset(). Null lends nothing. Every call of
  // sortedEntries() takes it from its start again: the entries of an
  // earlier call in it are then overwritten.
  void lendSortMemory(void* memory, std::size_t bytes) {
    lent_ = static_cast<char*>(memory);
    lentBytes_ = memory != nullptr ? bytes : 0;
  }
  // The most memory sortedEntries() takes.
  std::size_t sortMemoryBytes() const { return std::size_t{2} * size() * sizeof(SymbolEntry); }
  // Calls visit for every node in ascending order of name.
  template <typename Visit>
  void forEachInOrder(Visit&& visit) const {
    for (const SymbolNode* node : inOrder()) visit(*node);
  }

 private:
  // Calls visit for every node, the labels first.
  template <typename Visit>
  void forEachNode(Visit&& visit) const {
    labels_.forEach(visit);
    constants_.forEach(visit);
  }
  // Node number i of both kinds: the labels first.
  SymbolNode& node(std::uint32_t i) const {
    return i < labels_.size() ? labels_.node(i) : constants_.node(i - labels_.size());
  }

  // The nodes found or inserted last, by 12 bits of a quick hash of the
  // name (two multiplications, side by side): most lookups are of names
  // defined or used a few lines before, and this small table stays in the
  // cache where the slot array of a large program cannot. A lookup it
  // answers needs no hashOf. Beside each node, 16 more bits of the quick
  // hash: a name that the cache does not hold is told by them alone,
  // without a read of the node that holds its place (an old one, far off).
  static constexpr std::uint32_t kRecentSlots = 4096;
  static std::uint64_t recentHash(const Name& name) {
    std::uint64_t a, b;
    std::memcpy(&a, name.data(), 8);
    std::memcpy(&b, name.data() + 8, 8);
    return (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full);
  }
  static std::uint32_t recentSlotOf(std::uint64_t quick) { return static_cast<std::uint32_t>(quick >> 52); }
  static std::uint16_t recentTagOf(std::uint64_t quick) { return static_cast<std::uint16_t>(quick >> 36); }
  void remember(std::uint64_t quick, SymbolNode* node) const {
    recent_[recentSlotOf(quick)] = node;
    recentTags_[recentSlotOf(quick)] = recentTagOf(quick);
  }
  // A cache: find() stays const.
  mutable std::array<SymbolNode*, kRecentSlots> recent_{};
  mutable std::array<std::uint16_t, kRecentSlots> recentTags_{};

  NameIndex labels_;
  NameIndex constants_;
  char* lent_ = nullptr;
  std::size_t lentBytes_ = 0;
};

}  // namespace vorn::asm_
