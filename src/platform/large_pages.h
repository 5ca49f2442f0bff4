#pragma once
// Memory for a large table that is read at random places: one reservation
// of address space, handed out from its start, marked for the kernel's
// large pages (MADV_HUGEPAGE). Reads spread over many megabytes then need a
// few TLB entries and page faults instead of one for every 4 KiB. Pages
// are only taken from the system as they are first touched.

#include <cstddef>

namespace vorn::platform {

class LargePageRegion {
 public:
  // Address space reserved at the first allocate().
  static constexpr std::size_t kReserve = std::size_t{1} << 30;

  LargePageRegion() = default;
  ~LargePageRegion() { release(); }
  LargePageRegion(const LargePageRegion&) = delete;
  LargePageRegion& operator=(const LargePageRegion&) = delete;

  // `bytes` aligned to `alignment` (at most 4096), or null when there is
  // no reservation or too little of it left: then the caller takes its
  // memory elsewhere.
  void* allocate(std::size_t bytes, std::size_t alignment);
  // Gives everything back; the next allocate() reserves anew.
  void release();

 private:
  char* base_ = nullptr;
  std::size_t used_ = 0;
  bool refused_ = false;  // the reservation failed: do not ask again
};

}  // namespace vorn::platform
