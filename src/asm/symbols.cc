#include "asm/symbols.h"

#include <algorithm>
#include <vector>

namespace vorn::asm_ {

Name makeName(std::string_view text) {
  Name name;
  name.fill(' ');
  std::memcpy(name.data(), text.data(), std::min<std::size_t>(text.size(), name.size()));
  return name;
}

std::string_view trimmedName(const Name& name) {
  std::size_t n = name.size();
  while (n > 0 && name[n - 1] == ' ') --n;
  return {name.data(), n};
}

void SymbolTable::reset(std::pmr::memory_resource* arena) {
  arena_ = arena;
  slots_ = nullptr;
  capacity_ = 0;
  count_ = 0;
}

std::uint32_t SymbolTable::hashOf(const Name& name) {
  std::uint64_t a;
  std::uint64_t b;
  std::memcpy(&a, name.data(), 8);
  std::memcpy(&b, name.data() + 8, 8);
  std::uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ (b + 0x632BE59BD9B4E019ull);
  h *= 0xBF58476D1CE4E5B9ull;
  return static_cast<std::uint32_t>(h >> 32);
}

std::uint32_t SymbolTable::slotOf(const Name& name) const {
  std::uint32_t i = hashOf(name) & (capacity_ - 1);
  while (slots_[i].node != nullptr && compareNames(slots_[i].name, name) != 0) {
    i = (i + 1) & (capacity_ - 1);
  }
  return i;
}

SymbolNode* SymbolTable::find(const Name& name) const {
  if (count_ == 0) return nullptr;
  return slots_[slotOf(name)].node;
}

void SymbolTable::grow() {
  Slot* old = slots_;
  std::uint32_t oldCapacity = capacity_;
  capacity_ = capacity_ == 0 ? 256 : capacity_ * 2;
  void* memory = arena_->allocate(sizeof(Slot) * capacity_, alignof(Slot));
  slots_ = static_cast<Slot*>(memory);
  for (std::uint32_t i = 0; i < capacity_; ++i) slots_[i].node = nullptr;
  for (std::uint32_t i = 0; i < oldCapacity; ++i) {
    if (old[i].node != nullptr) slots_[slotOf(old[i].name)] = old[i];
  }
}

SymbolNode* SymbolTable::insert(const Name& name, std::uint16_t value) {
  if ((count_ + 1) * 2 > capacity_) grow();
  std::uint32_t i = slotOf(name);
  if (slots_[i].node != nullptr) return nullptr;
  void* memory = arena_->allocate(sizeof(SymbolNode), alignof(SymbolNode));
  auto* node = new (memory) SymbolNode{name, value};
  slots_[i] = Slot{name, node};
  ++count_;
  return node;
}

void SymbolTable::forEachInOrder(const std::function<void(const SymbolNode&)>& visit) const {
  std::vector<const SymbolNode*> nodes;
  nodes.reserve(count_);
  for (std::uint32_t i = 0; i < capacity_; ++i) {
    if (slots_[i].node != nullptr) nodes.push_back(slots_[i].node);
  }
  std::sort(nodes.begin(), nodes.end(), [](const SymbolNode* a, const SymbolNode* b) {
    return compareNames(a->name, b->name) < 0;
  });
  for (const SymbolNode* node : nodes) visit(*node);
}

}  // namespace vorn::asm_
