#pragma once
// A target board for tests: a pseudo-terminal pair whose slave side the
// program opens as its serial device (through VORN_COM1) while the test
// plays the board on the master side. Every read has a time limit, so a
// program that never sends makes the test fail instead of hang.
//
// The board keeps a descriptor of its own on the slave side (never read),
// so that the pair stays up while the program closes and reopens the
// port, and so that tests can read the line settings back or lock the
// device. Header only; used by the tests alone.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/environment.h"

namespace vorn::link::test {

class PtyBoard {
 public:
  PtyBoard() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const char* name = ::ptsname(master_);
    if (name == nullptr) return;
    path_ = name;
    keeper_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~PtyBoard() {
    if (keeper_ >= 0) ::close(keeper_);
    hangUp();
  }
  PtyBoard(const PtyBoard&) = delete;
  PtyBoard& operator=(const PtyBoard&) = delete;

  bool ok() const { return master_ >= 0 && keeper_ >= 0; }
  const std::string& devicePath() const { return path_; }
  // The board's descriptor on the device side (for tcgetattr, flock).
  int deviceFd() const { return keeper_; }

  // An environment in which COM1 is this board, with `more` variables.
  platform::EnvLookup env(std::map<std::string, std::string> more = {}) const {
    more["VORN_COM1"] = path_;
    return [vars = std::move(more)](const char* name) -> const char* {
      auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
  }

  // Sends bytes to the program; false when they could not all be written
  // within timeoutMs.
  bool send(std::string_view bytes, int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      if (std::chrono::steady_clock::now() > deadline) return false;
      struct pollfd p = {master_, POLLOUT, 0};
      ::poll(&p, 1, 10);
    }
    return true;
  }

  // Reads until `count` bytes have come or timeoutMs passed (0: what is
  // there now); returns what came.
  std::string receive(std::size_t count, int timeoutMs = 10000) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[4096];
    while (out.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      struct pollfd p = {master_, POLLIN, 0};
      if (::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0) <= 0) {
        if (left <= 0) break;
        continue;
      }
      const std::size_t want = std::min(sizeof buf, count - out.size());
      const ssize_t n = ::read(master_, buf, want);
      if (n > 0) out.append(buf, static_cast<std::size_t>(n));
      else if (n == 0 || (errno != EAGAIN && errno != EINTR)) break;
    }
    return out;
  }
  // Whatever arrives within waitMs.
  std::string receiveFor(int waitMs) { return receive(static_cast<std::size_t>(-1), waitMs); }

  int masterFd() const { return master_; }

  // The board goes away: the master side is closed.
  void hangUp() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int keeper_ = -1;
  std::string path_;
};

// A board that echoes every byte it receives, on a thread of its own, until
// it is destroyed; it keeps what it received. Nothing else may read the
// board's side meanwhile.
class EchoingBoard {
 public:
  explicit EchoingBoard(PtyBoard& board) : board_(board), thread_([this] { run(); }) {}
  ~EchoingBoard() {
    stop_ = true;
    thread_.join();
  }
  EchoingBoard(const EchoingBoard&) = delete;
  EchoingBoard& operator=(const EchoingBoard&) = delete;

  std::string received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  void run() {
    char buf[4096];
    while (!stop_) {
      struct pollfd p = {board_.masterFd(), POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::read(board_.masterFd(), buf, sizeof buf);
      if (n <= 0) continue;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.append(buf, static_cast<std::size_t>(n));
      }
      board_.send(std::string_view(buf, static_cast<std::size_t>(n)));
    }
  }

  PtyBoard& board_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

// A board that reads slowly: `chunk` bytes every `pauseMs`, on a thread of
// its own, until it is destroyed; it counts what it read. Nothing else may
// read the board's side meanwhile.
class SlowBoard {
 public:
  SlowBoard(PtyBoard& board, std::size_t chunk, int pauseMs)
      : board_(board), chunk_(chunk), pauseMs_(pauseMs), thread_([this] { run(); }) {}
  ~SlowBoard() {
    stop_ = true;
    thread_.join();
  }
  SlowBoard(const SlowBoard&) = delete;
  SlowBoard& operator=(const SlowBoard&) = delete;

  std::size_t received() const { return received_; }

 private:
  void run() {
    while (!stop_) {
      received_ += board_.receive(chunk_, 0).size();
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs_));
    }
  }

  PtyBoard& board_;
  std::size_t chunk_;
  int pauseMs_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> received_{0};
  std::thread thread_;
};

// Polls until pred holds or about timeoutMs pass; returns pred's last value.
// A hang guard, not a measure of speed.
template <typename Pred>
bool eventually(Pred pred, int timeoutMs = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return pred();
}

}  // namespace vorn::link::test
