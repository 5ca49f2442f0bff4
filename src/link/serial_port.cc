#include "link/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "link/com_devices.h"
#include "link/line_settings.h"

namespace vorn::link {

std::string openRefusal(int err) {
  switch (err) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return "no such device";
    case EACCES:
    case EPERM:
      return "permission denied (group dialout?)";
    case EISDIR:
      return "is a directory";
    default:
      return std::strerror(err);
  }
}

namespace {

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

SerialPort::SerialPort(platform::EnvLookup env) : env_(std::move(env)) {}

SerialPort::~SerialPort() { closePort(); }

bool SerialPort::fail(const std::string& reason) {
  failure_ = reason;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  return false;
}

bool SerialPort::openPort(const SerialSettings& settings) {
  closePort();
  // A loss reported for the device closed is no longer news.
  lost_.store(false, std::memory_order_relaxed);
  lostErrno_.store(0, std::memory_order_relaxed);
  device_ = comDevicePath(settings.commPort, env_);
  failure_.clear();
  fd_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return fail(openRefusal(errno));
  if (::tcgetattr(fd_, &saved_) != 0) return fail("not a serial device");
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0)
    return fail(errno == EWOULDBLOCK ? "in use by another program (locked)" : std::strerror(errno));
  termios line = saved_;
  applyLineSettings(line, settings);
  if (::tcsetattr(fd_, TCSANOW, &line) != 0) return fail(std::string("cannot set the line: ") + std::strerror(errno));
  ::tcflush(fd_, TCIFLUSH);
  if (!wake_.ok() || !stop_.ok() || !room_.ok()) {
    ::tcsetattr(fd_, TCSANOW, &saved_);
    return fail("cannot create a wake-up pipe");
  }
  ring_.clear();
  wake_.drain();
  stop_.drain();
  room_.drain();
  stored_.store(0, std::memory_order_relaxed);
  dropped_.store(0, std::memory_order_relaxed);
  linesRaised_ = false;
  try {
    reader_ = std::thread([this] { readerLoop(); });
  } catch (const std::system_error& e) {
    ::tcsetattr(fd_, TCSANOW, &saved_);
    return fail(std::string("cannot start the reader: ") + e.what());
  }
  return true;
}

void SerialPort::closePort() {
  if (fd_ < 0) return;
  stop_.signal();
  if (reader_.joinable()) reader_.join();
  const int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd_, TIOCMBIC, &lines);  // fails quietly without modem lines
  ::tcsetattr(fd_, TCSANOW, &saved_);
  ::close(fd_);  // releases the lock
  fd_ = -1;
}

bool SerialPort::takeReceived(std::uint8_t& byte) {
  const bool wasFull = ring_.size() == SerialRing::kCapacity;
  if (!ring_.take(byte)) return false;
  if (wasFull) room_.signal();
  return true;
}

std::size_t SerialPort::takeReceived(std::uint8_t* out, std::size_t max) {
  const bool wasFull = ring_.size() == SerialRing::kCapacity;
  const std::size_t taken = ring_.take(out, max);
  if (wasFull && taken > 0) room_.signal();
  return taken;
}

void SerialPort::readerLoop() {
  // While the ring is full the reader looks again at least this often,
  // should a room signal have been missed (the consumer found the ring
  // not quite full, and the reader filled it just before the take).
  constexpr int kFullStepMs = 10;
  std::uint8_t buf[SerialRing::kSlots];
  bool full = false;  // the ring is full and nothing was taken since fullSince
  Clock::time_point fullSince{};
  for (;;) {
    bool readDevice = true;
    int timeoutMs = -1;
    if (ring_.room() > 0) {
      full = false;
    } else {
      if (!full) {
        full = true;
        fullSince = Clock::now();
      }
      const int graceLeft = millisecondsLeft(fullSince + std::chrono::milliseconds(kFullGraceMs));
      if (graceLeft > 0) {
        // The bytes wait in the device for the consumer to make room.
        readDevice = false;
        timeoutMs = graceLeft < kFullStepMs ? graceLeft : kFullStepMs;
      }
    }
    struct pollfd fds[3] = {{stop_.readFd(), POLLIN, 0}, {room_.readFd(), POLLIN, 0}, {readDevice ? fd_ : -1, POLLIN, 0}};
    const int rc = ::poll(fds, 3, timeoutMs);
    if (rc < 0) {
      if (errno == EINTR) continue;
      lostErrno_.store(errno, std::memory_order_relaxed);
      break;
    }
    if (fds[0].revents != 0) return;  // closePort: not a loss
    if (fds[1].revents != 0) room_.drain();
    if (fds[2].revents == 0) continue;
    // The room now, which the consumer may have made larger meanwhile; with
    // none after the grace, what arrives is read and dropped.
    const std::size_t room = ring_.room();
    const ssize_t n = ::read(fd_, buf, room > 0 ? room : sizeof buf);
    if (n > 0) {
      const std::size_t stored = room > 0 ? ring_.push(buf, static_cast<std::size_t>(n)) : 0;
      stored_.fetch_add(stored, std::memory_order_relaxed);
      if (stored < static_cast<std::size_t>(n))
        dropped_.fetch_add(static_cast<std::size_t>(n) - stored, std::memory_order_relaxed);
      if (stored > 0) wake_.signal();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Nothing to read although poll said so: with a hang-up or an error
    // reported that is the device gone, not a spurious wake-up.
    if (n < 0 && errno == EAGAIN && (fds[2].revents & (POLLHUP | POLLERR | POLLNVAL)) == 0) continue;
    lostErrno_.store(n == 0 ? 0 : errno, std::memory_order_relaxed);
    break;
  }
  lost_.store(true, std::memory_order_release);
  wake_.signal();
}

std::string SerialPort::lostReason() const {
  const int err = lostErrno_.load(std::memory_order_relaxed);
  return err == 0 ? std::string("the device was closed") : std::string(std::strerror(err));
}

SendResult SerialPort::sendChar(std::uint8_t byte) {
  if (fd_ < 0) return SendResult::kNotOpen;
  if (!linesRaised_) {
    const int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd_, TIOCMBIS, &lines);
    linesRaised_ = true;
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kSendWaitMs);
  for (;;) {
    const ssize_t n = ::write(fd_, &byte, 1);
    if (n == 1) return SendResult::kSent;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return SendResult::kTimedOut;  // the device is gone
    const int left = millisecondsLeft(deadline);
    if (left == 0) return SendResult::kTimedOut;
    struct pollfd p = {fd_, POLLOUT, 0};
    if (::poll(&p, 1, left) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return SendResult::kTimedOut;
  }
}

bool SerialPort::waitUntilSent(int timeoutMs) {
  if (fd_ < 0) return true;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int queued = 0;
  for (;;) {
    if (::ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) return true;
    if (millisecondsLeft(deadline) == 0) return false;
    ::poll(nullptr, 0, 1);
  }
}

}  // namespace vorn::link
