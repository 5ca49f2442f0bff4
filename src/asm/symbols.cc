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

std::uint32_t SymbolTable::slotOf(const Name& name) const {
  // FNV-1a over the 16 characters.
  std::uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  std::uint32_t i = h & (capacity_ - 1);
  while (slots_[i] != nullptr && compareNames(slots_[i]->name, name) != 0) {
    i = (i + 1) & (capacity_ - 1);
  }
  return i;
}

SymbolNode* SymbolTable::find(const Name& name) const {
  if (count_ == 0) return nullptr;
  return slots_[slotOf(name)];
}

void SymbolTable::grow() {
  SymbolNode** old = slots_;
  std::uint32_t oldCapacity = capacity_;
  capacity_ = capacity_ == 0 ? 256 : capacity_ * 2;
  void* memory = arena_->allocate(sizeof(SymbolNode*) * capacity_, alignof(SymbolNode*));
  slots_ = static_cast<SymbolNode**>(memory);
  std::fill(slots_, slots_ + capacity_, nullptr);
  for (std::uint32_t i = 0; i < oldCapacity; ++i) {
    if (old[i] != nullptr) slots_[slotOf(old[i]->name)] = old[i];
  }
}

SymbolNode* SymbolTable::insert(const Name& name, std::uint16_t value) {
  if ((count_ + 1) * 2 > capacity_) grow();
  std::uint32_t i = slotOf(name);
  if (slots_[i] != nullptr) return nullptr;
  void* memory = arena_->allocate(sizeof(SymbolNode), alignof(SymbolNode));
  auto* node = new (memory) SymbolNode{name, value};
  slots_[i] = node;
  ++count_;
  return node;
}

void SymbolTable::forEachInOrder(const std::function<void(const SymbolNode&)>& visit) const {
  std::vector<const SymbolNode*> nodes;
  nodes.reserve(count_);
  for (std::uint32_t i = 0; i < capacity_; ++i) {
    if (slots_[i] != nullptr) nodes.push_back(slots_[i]);
  }
  std::sort(nodes.begin(), nodes.end(), [](const SymbolNode* a, const SymbolNode* b) {
    return compareNames(a->name, b->name) < 0;
  });
  for (const SymbolNode* node : nodes) visit(*node);
}

}  // namespace vorn::asm_
