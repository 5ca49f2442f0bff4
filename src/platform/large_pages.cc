#include "platform/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace vorn::platform {
namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

}  // namespace

void* LargePageRegion::allocate(std::size_t bytes, std::size_t alignment) {
  if (base_ == nullptr) {
    if (refused_) return nullptr;
    // One large page more than the reservation, then the ends cut off so
    // that it starts on a large page's boundary.
    const std::size_t mapped = kReserve + kLargePage;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) {
      refused_ = true;
      return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kLargePage - 1) & ~(std::uintptr_t{kLargePage} - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = aligned + kReserve;
    if (start + mapped > end) munmap(reinterpret_cast<void*>(end), start + mapped - end);
    base_ = reinterpret_cast<char*>(aligned);
    used_ = 0;
    // Only advice: without large pages the region is ordinary memory.
    if (largePages_) (void)madvise(base_, kReserve, MADV_HUGEPAGE);
  }
  const std::size_t at = (used_ + alignment - 1) & ~(alignment - 1);
  if (at > kReserve || bytes > kReserve - at) return nullptr;
  used_ = at + bytes;
  return base_ + at;
}

void LargePageRegion::release() {
  if (base_ != nullptr) munmap(base_, kReserve);
  base_ = nullptr;
  used_ = 0;
}

}  // namespace vorn::platform
