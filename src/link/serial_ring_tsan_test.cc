// The receive ring and the port's reader thread under ThreadSanitizer
// (these tests carry the label tsan): one producer, one consumer, a
// counted sequence, no loss or reordering beyond the drops while full.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "link/pty_board.h"
#include "link/serial_port.h"
#include "link/serial_ring.h"

namespace vorn::link {
namespace {

std::uint8_t value(std::uint32_t i) { return static_cast<std::uint8_t>(i % 251); }

// The producer knows which bytes it stored (push said so); the consumer
// must see exactly those, in order.
TEST(SerialRingThreads, ConsumerSeesExactlyWhatWasStoredInOrder) {
  SerialRing ring;
  constexpr std::uint32_t kCount = 400000;
  std::vector<std::uint8_t> stored;
  stored.reserve(kCount);
  std::atomic<bool> done{false};
  // Runs of 64 are pushed once, whatever fits (the rest dropped, as the
  // reader does); single bytes are pushed until they fit, so that most of
  // the sequence passes while both sides run.
  std::thread producer([&] {
    for (std::uint32_t i = 0; i < kCount;) {
      if (i % 1024 == 0) {
        std::uint8_t run[64];
        const std::uint32_t n = std::min<std::uint32_t>(64, kCount - i);
        for (std::uint32_t k = 0; k < n; ++k) run[k] = value(i + k);
        const std::size_t kept = ring.push(run, n);
        stored.insert(stored.end(), run, run + kept);
        i += n;
      } else {
        while (!ring.push(value(i))) std::this_thread::yield();
        stored.push_back(value(i));
        ++i;
      }
    }
    done.store(true, std::memory_order_release);
  });
  std::vector<std::uint8_t> taken;
  taken.reserve(kCount);
  std::uint8_t out[100];
  for (;;) {
    const bool finished = done.load(std::memory_order_acquire);
    std::uint8_t b;
    if (taken.size() % 2 == 0 && ring.take(b)) {
      taken.push_back(b);
    } else {
      const std::size_t n = ring.take(out, sizeof out);
      taken.insert(taken.end(), out, out + n);
      if (n == 0 && finished) break;
    }
  }
  producer.join();
  EXPECT_EQ(taken.size(), stored.size());
  EXPECT_TRUE(taken == stored);
  EXPECT_GT(stored.size(), kCount - kCount / 1024 * 64);
}

// The port's reader thread against the window's side, through a
// pseudo-terminal: what is taken is what the board sent, less the bytes
// the port counted as dropped, and in the board's order.
TEST(SerialPortThreads, ReaderAndConsumerShareOnlyTheRing) {
  test::PtyBoard board;
  ASSERT_TRUE(board.ok());
  SerialPort port(board.env());
  ASSERT_TRUE(port.openPort(SerialSettings{})) << port.failure();
  constexpr std::uint32_t kCount = 200000;
  std::string sent;
  for (std::uint32_t i = 0; i < kCount; ++i) sent += static_cast<char>(value(i));
  std::thread boardThread([&] { EXPECT_TRUE(board.send(sent)); });
  std::string taken;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::uint8_t out[512];
  while (taken.size() + port.dropped() < kCount && std::chrono::steady_clock::now() < deadline) {
    port.clearWake();
    const std::size_t n = port.takeReceived(out, sizeof out);
    taken.append(reinterpret_cast<const char*>(out), n);
    if (n == 0) {
      struct pollfd p = {port.wakeFd(), POLLIN, 0};
      ::poll(&p, 1, 50);
    }
  }
  boardThread.join();
  taken.append(reinterpret_cast<const char*>(out), port.takeReceived(out, sizeof out));
  EXPECT_EQ(taken.size() + port.dropped(), kCount);
  if (port.dropped() == 0) {
    EXPECT_TRUE(taken == sent);
  }
  // In order: the taken bytes are a subsequence of the sent ones.
  std::size_t at = 0;
  for (char c : taken) {
    at = sent.find(c, at);
    ASSERT_NE(at, std::string::npos);
    ++at;
  }
  port.closePort();
}

}  // namespace
}  // namespace vorn::link
