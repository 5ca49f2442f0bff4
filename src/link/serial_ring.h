#pragma once
// The receive ring: 4096 byte slots between the serial reader thread (the
// only producer) and the communication window (the only consumer), without
// a lock.
//
// The ring is empty when writeIndex == readIndex and holds
// (writeIndex - readIndex) mod 4096 bytes; one slot always stays free, so
// at most 4095 bytes are held. The producer alone writes writeIndex and the
// slots it publishes: it stores the byte, then moves writeIndex with
// release order. The consumer alone writes readIndex: it loads writeIndex
// with acquire order (the byte is then visible), reads the byte, then
// moves readIndex with release order, which hands the slot back. A byte
// that arrives while the ring is full is dropped; those already held keep
// their order.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vorn::link {

class SerialRing {
 public:
  static constexpr std::uint32_t kSlots = 4096;
  static constexpr std::uint32_t kCapacity = kSlots - 1;

  // Producer side. The slots free now; the consumer can only add to them.
  std::size_t room() const {
    const std::uint32_t w = writeIndex_.load(std::memory_order_relaxed);
    const std::uint32_t r = readIndex_.load(std::memory_order_acquire);
    return kCapacity - (w + kSlots - r) % kSlots;
  }
  // Stores the byte; false (the byte dropped) when full.
  bool push(std::uint8_t byte) {
    const std::uint32_t w = writeIndex_.load(std::memory_order_relaxed);
    const std::uint32_t next = (w + 1) % kSlots;
    if (next == readIndex_.load(std::memory_order_acquire)) return false;
    slots_[w] = byte;
    writeIndex_.store(next, std::memory_order_release);
    return true;
  }
  // Stores bytes in order until the ring is full; returns how many were
  // stored (the rest are dropped). One publication for the whole run.
  std::size_t push(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t w = writeIndex_.load(std::memory_order_relaxed);
    const std::uint32_t r = readIndex_.load(std::memory_order_acquire);
    std::size_t stored = 0;
    while (stored < count) {
      const std::uint32_t next = (w + 1) % kSlots;
      if (next == r) break;
      slots_[w] = bytes[stored++];
      w = next;
    }
    if (stored > 0) writeIndex_.store(w, std::memory_order_release);
    return stored;
  }

  // Consumer side. The oldest byte; false (byte untouched) when empty.
  bool take(std::uint8_t& byte) {
    const std::uint32_t r = readIndex_.load(std::memory_order_relaxed);
    if (r == writeIndex_.load(std::memory_order_acquire)) return false;
    byte = slots_[r];
    readIndex_.store((r + 1) % kSlots, std::memory_order_release);
    return true;
  }
  // Up to `max` of the oldest bytes in order; returns how many.
  std::size_t take(std::uint8_t* out, std::size_t max) {
    std::uint32_t r = readIndex_.load(std::memory_order_relaxed);
    const std::uint32_t w = writeIndex_.load(std::memory_order_acquire);
    std::size_t taken = 0;
    while (taken < max && r != w) {
      out[taken++] = slots_[r];
      r = (r + 1) % kSlots;
    }
    if (taken > 0) readIndex_.store(r, std::memory_order_release);
    return taken;
  }

  // Bytes held; exact when neither side moves, a snapshot otherwise.
  std::size_t size() const {
    const std::uint32_t w = writeIndex_.load(std::memory_order_acquire);
    const std::uint32_t r = readIndex_.load(std::memory_order_acquire);
    return (w + kSlots - r) % kSlots;
  }
  // Empties the ring. Only while no producer runs (the port is closed).
  void clear() {
    writeIndex_.store(0, std::memory_order_relaxed);
    readIndex_.store(0, std::memory_order_relaxed);
  }

 private:
  std::uint8_t slots_[kSlots] = {};
  // Apart, so that the two sides do not share a cache line.
  alignas(64) std::atomic<std::uint32_t> writeIndex_{0};
  alignas(64) std::atomic<std::uint32_t> readIndex_{0};
};

}  // namespace vorn::link
