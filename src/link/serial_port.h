#pragma once
// The serial port: one for the whole run, owned by the workbench, opened by
// the communication window and closed when the window is closed or the
// program ends (the destructor closes it too).
//
// openPort finds the device for COM1 or COM2 (com_devices.h), opens it
// read-write without becoming its controlling terminal and without
// blocking, checks that it is a terminal device (tcgetattr), locks it with
// flock(LOCK_EX | LOCK_NB) as other serial programs do, saves its termios
// settings, sets the line (line_settings.h), discards what was waiting in
// the device, empties the ring and starts the reader thread. Opening an
// open port closes it first, so the settings saved are always the ones
// found before the first opening.
//
// The reader thread is the port's only asynchronous part: it waits in poll
// on the device and on a stop pipe, reads what arrived - never more than
// the receive ring (serial_ring.h) has room for, so that the rest waits in
// the device - pushes it into the ring and signals the wake-up
// descriptor. While the ring is full the reader leaves the bytes in the
// device for kFullGraceMs, waiting for the consumer to make room (taking
// from a full ring signals the reader); only when nothing was taken in
// that time are the bytes that arrive dropped, until room is made again.
// So a window that drains the ring loses nothing, and one that is parked
// keeps the first 4095 bytes. A device that goes away (an adapter
// pulled out, a pseudo-terminal's other side closed) ends the thread
// quietly; deviceLost() tells, and sends then fail. closePort stops and
// joins the thread before it drops DTR and RTS and restores the settings.
//
// Modem lines: openPort leaves DTR and RTS as the device has them; the
// first send after opening raises both (they stay up: nothing else
// touches them while the port is locked); closePort drops both. Devices
// without modem lines (a pseudo-terminal) ignore this.
//
// Everything but the reader runs on the caller's thread; the methods are
// not for concurrent use.

#include <termios.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "link/serial_ring.h"
#include "link/serial_settings.h"
#include "platform/environment.h"
#include "platform/wake_pipe.h"

namespace vorn::link {

enum class SendResult {
  kSent,
  kTimedOut,  // the device did not take the byte in time, or is gone
  kNotOpen,   // no port is open: the byte goes nowhere
};

// Why opening the device failed with `err` (an errno value), in a few
// words: what failure() says then.
std::string openRefusal(int err);

class SerialPort {
 public:
  // How long sendChar waits for the device to take a byte.
  static constexpr int kSendWaitMs = 500;
  // How long received bytes wait in the device while the ring is full and
  // nothing is taken, before they are dropped. Well below kSendWaitMs: a
  // board that echoes what a download sends must not be held up so long
  // that the download's bytes time out.
  static constexpr int kFullGraceMs = 200;

  // env names the devices (VORN_COM1, VORN_COM2).
  explicit SerialPort(platform::EnvLookup env = platform::processEnvironment());
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // True when the port is open and its reader runs. False when the device
  // is missing, refused, not a terminal device or locked by another
  // program; the port is then closed, deviceName() names the device and
  // failure() gives the reason in a few words.
  bool openPort(const SerialSettings& settings);
  // Undoes what openPort did; nothing when the port is closed.
  void closePort();
  bool isOpen() const { return fd_ >= 0; }
  // Another environment for the next openPort.
  void setEnvironment(platform::EnvLookup env) { env_ = std::move(env); }

  // The oldest received byte; false (byte untouched) when none waits.
  bool takeReceived(std::uint8_t& byte);
  // Up to `max` received bytes in arrival order; returns how many.
  std::size_t takeReceived(std::uint8_t* out, std::size_t max);
  // Received bytes waiting; those stored in the ring and those dropped
  // because it was full, since opening. Safe from any thread.
  std::size_t held() const { return ring_.size(); }
  std::uint64_t stored() const { return stored_.load(std::memory_order_relaxed); }
  std::uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

  // Sends one byte, waiting at most kSendWaitMs for the device to take it.
  SendResult sendChar(std::uint8_t byte);
  // Waits until what was sent has left the device (at most timeoutMs);
  // for pacing, where the pause must be on the line, not in a buffer.
  // True when nothing is left to send (also when the port is closed).
  bool waitUntilSent(int timeoutMs);

  // Readable when bytes arrived (or the device was lost) since the last
  // clearWake(); -1 when no wake-up pipe could be made.
  int wakeFd() const { return wake_.readFd(); }
  void clearWake() { wake_.drain(); }

  // The reader stopped because the device went away; lostReason() says how.
  bool deviceLost() const { return lost_.load(std::memory_order_acquire); }
  std::string lostReason() const;
  // The device of the last openPort, and why it failed ("" after success).
  const std::string& deviceName() const { return device_; }
  const std::string& failure() const { return failure_; }

 private:
  bool fail(const std::string& reason);
  void readerLoop();

  platform::EnvLookup env_;
  int fd_ = -1;
  termios saved_{};
  bool linesRaised_ = false;
  std::string device_;
  std::string failure_;
  SerialRing ring_;
  platform::WakePipe wake_;  // reader -> main loop: bytes arrived
  platform::WakePipe stop_;  // closePort -> reader: end now
  platform::WakePipe room_;  // consumer -> reader: a full ring has room again
  std::thread reader_;
  std::atomic<bool> lost_{false};
  std::atomic<int> lostErrno_{0};
  std::atomic<std::uint64_t> stored_{0};
  std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace vorn::link
