#pragma once
// Memory for a large table that is read at random places: one reservation
// of address space, handed out from its start, marked for the kernel's
// large pages (MADV_HUGEPAGE). Reads spread over many megabytes then need a
// few TLB entries and page faults instead of one for every 4 KiB. Pages
// are only taken from the system as they are first touched. A region of
// Pages::kOrdinary is the same reservation on ordinary pages: memory that
// grows in one piece without being moved.

#include <cstddef>

namespace vorn::platform {

class LargePageRegion {
 public:
  // Address space reserved at the first allocate().
  static constexpr std::size_t kReserve = std::size_t{1} << 30;

  enum class Pages { kLarge, kOrdinary };
  LargePageRegion() = default;
  explicit LargePageRegion(Pages pages) : largePages_(pages == Pages::kLarge) {}
  ~LargePageRegion() { release(); }
  LargePageRegion(const LargePageRegion&) = delete;
  LargePageRegion& operator=(const LargePageRegion&) = delete;

  // `bytes` aligned to `alignment` (at most 4096), or null when there is
  // no reservation or too little of it left: then the caller takes its
  // memory elsewhere.
  void* allocate(std::size_t bytes, std::size_t alignment);
  // Gives everything back; the next allocate() reserves anew.
  void release();
  // Hands its memory out again from the start, keeping the pages it has:
  // what was handed out before is not to be used any more.
  void startOver() { used_ = 0; }

 private:
  char* base_ = nullptr;
  std::size_t used_ = 0;
  bool refused_ = false;  // the reservation failed: do not ask again
  bool largePages_ = true;
};

}  // namespace vorn::platform
