#include "link/download.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "link/file_prompt.h"
#include "link/terminal_text.h"
#include "platform/text_helpers.h"
#include "screen/console.h"

namespace vorn::link {
namespace {

constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr int kMaxDelayMs = 10000;
// How often the screen is shown while the file goes out.
constexpr auto kShowEvery = std::chrono::milliseconds(20);
// The longest wait for sent bytes to leave the device before a pause.
constexpr int kDrainLimitMs = 2000;

int delayFrom(const platform::EnvLookup& env, const char* name) {
  const char* text = env ? env(name) : nullptr;
  if (text == nullptr) return 0;
  const std::optional<long> value = platform::parseDecimal(text);
  if (!value || *value < 0) return 0;
  return static_cast<int>(*value > kMaxDelayMs ? kMaxDelayMs : *value);
}

using Clock = std::chrono::steady_clock;

// Waits for the bytes sent to leave the device, then `ms` more, in steps
// short enough that an end request (SIGHUP, SIGTERM) is met on the way:
// keyWaiting looks for it.
void pause(screen::Screen& screen, SerialPort& port, int ms) {
  constexpr int kStepMs = 20;
  const Clock::time_point drained = Clock::now() + std::chrono::milliseconds(kDrainLimitMs);
  while (!port.waitUntilSent(kStepMs) && Clock::now() < drained) (void)screen.keyWaiting();
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    (void)screen.keyWaiting();
    const auto left = until - Clock::now();
    if (left <= Clock::duration::zero()) return;
    std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(kStepMs)));
  }
}

}  // namespace

DownloadPacing pacingFromEnvironment(const platform::EnvLookup& env) {
  return DownloadPacing{delayFrom(env, "VORN_CHAR_DELAY"), delayFrom(env, "VORN_LINE_DELAY")};
}

void downloadCommand(screen::Screen& screen, SerialPort& port, std::uint8_t frameColour,
                     const DownloadPacing& pacing) {
  std::string name;
  const int fd = askForFile(screen, kDownloadPrompt, frameColour, &name);
  if (fd < 0) return;
  Clock::time_point shown = Clock::now();
  static constexpr std::size_t kChunk = 64 * 1024;
  std::string buffer(kChunk, '\0');
  int timeoutsInARow = 0;
  bool ended = false;
  while (!ended) {
    const ssize_t n = ::read(fd, buffer.data(), kChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      writeNotice(screen, noticeWithName("Read error in ", name,
                                         std::string(" : ") + std::strerror(errno) + " - download stopped"));
      break;
    }
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const auto byte = static_cast<std::uint8_t>(buffer[static_cast<std::size_t>(i)]);
      if (byte == kCtrlZ) {
        ended = true;
        break;
      }
      screen::consolePut(screen, byte);
      if (sendToBoard(screen, port, byte) != SendResult::kTimedOut) {
        timeoutsInARow = 0;
      } else if (++timeoutsInARow == kStallTimeouts) {
        writeNotice(screen, kDownloadStopped);
        ended = true;
        break;
      }
      if (pacing.charDelayMs > 0) pause(screen, port, pacing.charDelayMs);
      if (byte == '\n' && pacing.lineDelayMs > 0) pause(screen, port, pacing.lineDelayMs);
      if (Clock::now() - shown >= kShowEvery) {
        screen.present();
        // Keys typed meanwhile are decoded and kept for the loop; an end
        // request (SIGHUP, SIGTERM) is acted on here too.
        (void)screen.keyWaiting();
        shown = Clock::now();
      }
    }
  }
  ::close(fd);
}

}  // namespace vorn::link
