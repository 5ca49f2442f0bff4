// The serial port against a pseudo-terminal board: the test plays the
// board on the master side, the port opens the slave side as COM1.

#include "link/serial_port.h"

#include <sys/file.h>
#include <termios.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "link/com_devices.h"
#include "link/line_settings.h"
#include "link/pty_board.h"

namespace vorn::link {
namespace {

using test::eventually;
using test::PtyBoard;

// Takes `count` received bytes, waiting on the wake-up descriptor as the
// communication window does; fewer when they do not come in time.
std::string takeBytes(SerialPort& port, std::size_t count) {
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
    port.clearWake();
    std::uint8_t b;
    bool any = false;
    while (out.size() < count && port.takeReceived(b)) {
      out += static_cast<char>(b);
      any = true;
    }
    if (!any) {
      struct pollfd p = {port.wakeFd(), POLLIN, 0};
      ::poll(&p, 1, 100);
    }
  }
  return out;
}

// A counted pattern: byte i is i mod 251, so that a lost, repeated or
// reordered byte shows.
std::string pattern(std::size_t count, std::size_t from = 0) {
  std::string s;
  for (std::size_t i = from; i < from + count; ++i) s += static_cast<char>(i % 251);
  return s;
}

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(board.ok()); }
  PtyBoard board;
  SerialPort port{board.env()};
};

TEST_F(SerialPortTest, BytesGoBothWays) {
  ASSERT_TRUE(port.openPort(SerialSettings{})) << port.failure();
  EXPECT_TRUE(port.isOpen());
  EXPECT_EQ(port.deviceName(), board.devicePath());
  ASSERT_TRUE(board.send(std::string("S1\r\n\x00\xFF", 6)));
  EXPECT_EQ(takeBytes(port, 6), std::string("S1\r\n\x00\xFF", 6));
  for (char c : std::string("LOAD\r\x1A\x80", 7))
    EXPECT_EQ(port.sendChar(static_cast<std::uint8_t>(c)), SendResult::kSent);
  EXPECT_EQ(board.receive(7), std::string("LOAD\r\x1A\x80", 7));
  std::uint8_t untouched = 0x5A;
  EXPECT_FALSE(port.takeReceived(untouched));
  EXPECT_EQ(untouched, 0x5A);
}

TEST_F(SerialPortTest, AFullRingKeeps4095BytesInOrderAndDropsTheRest) {
  ASSERT_TRUE(port.openPort(SerialSettings{})) << port.failure();
  const std::string sent = pattern(4096);
  ASSERT_TRUE(board.send(sent));
  ASSERT_TRUE(eventually([&] { return port.held() == 4095 && port.dropped() == 1; }))
      << port.held() << " held, " << port.dropped() << " dropped";
  EXPECT_EQ(port.stored(), 4095u);
  EXPECT_EQ(takeBytes(port, 4095), sent.substr(0, 4095));
  EXPECT_EQ(port.held(), 0u);
  // Room again: the next bytes are kept.
  ASSERT_TRUE(board.send("ok"));
  EXPECT_EQ(takeBytes(port, 2), "ok");
}

// Bursts larger than the ring, while the consumer drains it: the reader
// leaves what does not fit in the device until there is room, so nothing
// is lost.
TEST_F(SerialPortTest, BurstsLargerThanTheRingAreKeptWhileTheConsumerDrains) {
  ASSERT_TRUE(port.openPort(SerialSettings{})) << port.failure();
  std::size_t from = 0;
  for (std::size_t burst : {std::size_t{4096}, std::size_t{8400}, std::size_t{20000}}) {
    SCOPED_TRACE(burst);
    const std::string sent = pattern(burst, from);
    std::string taken;
    std::thread consumer([&] { taken = takeBytes(port, burst); });
    ASSERT_TRUE(board.send(sent));
    consumer.join();
    EXPECT_EQ(taken.size(), sent.size());
    EXPECT_TRUE(taken == sent);
    EXPECT_EQ(port.dropped(), 0u);
    from += burst;
  }
}

TEST_F(SerialPortTest, TheRingWrapsWithoutLosingOrRepeatingAByte) {
  ASSERT_TRUE(port.openPort(SerialSettings{})) << port.failure();
  std::size_t from = 0;
  for (int round = 0; round < 5; ++round) {  // 15000 bytes: three times round the ring
    const std::string sent = pattern(3000, from);
    ASSERT_TRUE(board.send(sent));
    ASSERT_EQ(takeBytes(port, 3000), sent) << "round " << round;
    from += 3000;
  }
  EXPECT_EQ(port.dropped(), 0u);
}

struct LineCase {
  SerialSettings settings;
  speed_t speed;
  tcflag_t size;
  tcflag_t parity;  // PARENB and PARODD as set
  bool twoStopBits;
};
const LineCase kLineCases[] = {
    {{1, 9600, 'N', 8, 1}, B9600, CS8, 0, false},
    {{1, 110, 'E', 7, 2}, B110, CS7, PARENB, true},
    {{1, 150, 'O', 8, 1}, B150, CS8, PARENB | PARODD, false},
    {{1, 300, 'e', 8, 1}, B300, CS8, PARENB, false},
    {{1, 600, 'o', 7, 1}, B600, CS7, PARENB | PARODD, false},
    {{1, 1200, 'X', 8, 1}, B1200, CS8, 0, false},
    {{1, 2400, 'n', 8, 1}, B2400, CS8, 0, false},
    {{1, 4800, 'N', 5, 3}, B4800, CS8, 0, false},  // 5 data bits: 8; 3 stop bits: 1
    {{1, 19200, 'N', 8, 2}, B9600, CS8, 0, true},  // not in the table: 9600
    {{1, 0, 'N', 8, 1}, B9600, CS8, 0, false},
};

std::string describe(const SerialSettings& s) {
  return std::to_string(s.baudRate) + " " + s.parity + " " + std::to_string(s.dataBits) + " " +
         std::to_string(s.stopBits);
}

TEST(LineSettings, SpeedParityDataAndStopBits) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(describe(c.settings));
    termios t{};
    t.c_cflag = CRTSCTS | HUPCL;  // found on the device: flow control goes, the rest stays
    t.c_iflag = IXON | ICRNL;
    t.c_lflag = ECHO | ICANON;
    t.c_oflag = OPOST;
    applyLineSettings(t, c.settings);
    EXPECT_EQ(::cfgetospeed(&t), c.speed);
    EXPECT_EQ(::cfgetispeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size);
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD), c.parity);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL | HUPCL), static_cast<tcflag_t>(CREAD | CLOCAL | HUPCL));
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_iflag, 0u);
    EXPECT_EQ(t.c_lflag, 0u);
    EXPECT_EQ(t.c_oflag, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 1);
  }
}

// A line left with mark or space parity (CMSPAR) by another program: with
// that bit kept, even parity would go out as space parity and odd as mark.
TEST(LineSettings, ParityLeftByAnotherProgramIsReplaced) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(describe(c.settings));
    for (const tcflag_t found : {tcflag_t{CMSPAR | PARENB}, tcflag_t{CMSPAR | PARENB | PARODD}}) {
      termios t{};
      t.c_cflag = found;
      applyLineSettings(t, c.settings);
      EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parity) << std::oct << found;
    }
  }
}

// Read back from the device. A Linux pseudo-terminal keeps 8 data bits and
// no parity whatever it is asked (it has no line to frame), so those two
// are checked on the settings above; the rest is read back here.
TEST_F(SerialPortTest, LineSettingsReadBackFromTheDevice) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(describe(c.settings));
    ASSERT_TRUE(port.openPort(c.settings)) << port.failure();
    termios t;
    ASSERT_EQ(::tcgetattr(board.deviceFd(), &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), c.speed);
    EXPECT_EQ(::cfgetispeed(&t), c.speed);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits);
    EXPECT_EQ(t.c_cflag & CLOCAL, static_cast<tcflag_t>(CLOCAL));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    port.closePort();
  }
}

TEST_F(SerialPortTest, SettingsFoundAreRestoredAfterOpenOpenClose) {
  termios before;
  ASSERT_EQ(::tcgetattr(board.deviceFd(), &before), 0);
  ASSERT_TRUE(port.openPort(SerialSettings{1, 300, 'E', 7, 2}));
  // Opening an open port (after a DOS shell) is accepted.
  ASSERT_TRUE(port.openPort(SerialSettings{1, 1200, 'O', 8, 1})) << port.failure();
  port.closePort();
  EXPECT_FALSE(port.isOpen());
  termios after;
  ASSERT_EQ(::tcgetattr(board.deviceFd(), &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before));
  port.closePort();  // closing a closed port changes nothing
  EXPECT_EQ(port.sendChar('x'), SendResult::kNotOpen);
}

TEST_F(SerialPortTest, ReopeningEmptiesTheRing) {
  ASSERT_TRUE(port.openPort(SerialSettings{}));
  ASSERT_TRUE(board.send("old"));
  ASSERT_TRUE(eventually([&] { return port.held() == 3; }));
  ASSERT_TRUE(port.openPort(SerialSettings{}));
  EXPECT_EQ(port.held(), 0u);
  ASSERT_TRUE(board.send("new"));
  EXPECT_EQ(takeBytes(port, 3), "new");
}

TEST(SerialPortRefusal, MissingLockedAndNonTerminalDevicesGiveFalse) {
  PtyBoard board;
  ASSERT_TRUE(board.ok());
  const std::string plainFile = (std::filesystem::temp_directory_path() / ("vorn-port-" + std::to_string(::getpid()))).string();
  std::ofstream(plainFile) << "x";
  struct Case {
    std::string device;
    const char* reason;
  } cases[] = {
      {"/nonexistent/ttyVORN", "no such device"},
      {plainFile, "not a serial device"},
      {board.devicePath(), "in use by another program (locked)"},
  };
  ASSERT_EQ(::flock(board.deviceFd(), LOCK_EX | LOCK_NB), 0);
  for (const Case& c : cases) {
    const std::string device = c.device;
    SerialPort port([device](const char* name) -> const char* {
      return std::string_view(name) == "VORN_COM1" ? device.c_str() : nullptr;
    });
    EXPECT_FALSE(port.openPort(SerialSettings{})) << c.device;
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.deviceName(), c.device);
    EXPECT_EQ(port.failure(), c.reason);
  }
  std::filesystem::remove(plainFile);
  // Unlocked, the same device opens.
  ASSERT_EQ(::flock(board.deviceFd(), LOCK_UN), 0);
  SerialPort port(board.env());
  EXPECT_TRUE(port.openPort(SerialSettings{})) << port.failure();
}

TEST_F(SerialPortTest, ABoardThatGoesAwayStopsTheReaderAndSendsFail) {
  ASSERT_TRUE(port.openPort(SerialSettings{}));
  ASSERT_TRUE(board.send("last"));
  EXPECT_EQ(takeBytes(port, 4), "last");
  board.hangUp();
  ASSERT_TRUE(eventually([&] { return port.deviceLost(); }));
  EXPECT_FALSE(port.lostReason().empty());
  EXPECT_EQ(port.sendChar('x'), SendResult::kTimedOut);
  // Reopening tries the device again; it stays gone, and the old loss is
  // not reported as a new one.
  EXPECT_FALSE(port.openPort(SerialSettings{}));
  EXPECT_FALSE(port.failure().empty());
  EXPECT_FALSE(port.deviceLost());
  // A new board on another device: closing and reopening tries again.
  PtyBoard next;
  ASSERT_TRUE(next.ok());
  SerialPort again(next.env());
  ASSERT_TRUE(again.openPort(SerialSettings{}));
  EXPECT_FALSE(again.deviceLost());
  ASSERT_TRUE(next.send("back"));
  EXPECT_EQ(takeBytes(again, 4), "back");
}

TEST_F(SerialPortTest, ASendTimesOutWhenTheBoardTakesNothing) {
  ASSERT_TRUE(port.openPort(SerialSettings{}));
  // The board never reads: the device's buffer fills, then a byte waits
  // half a second and is given up.
  SendResult last = SendResult::kSent;
  std::size_t sent = 0;
  while (last == SendResult::kSent && sent < (std::size_t{1} << 22)) {
    last = port.sendChar('x');
    ++sent;
  }
  EXPECT_EQ(last, SendResult::kTimedOut) << sent << " bytes taken";
}

TEST(ComDevices, NamesAndFallBacks) {
  struct Case {
    std::uint16_t port;
    std::map<std::string, std::string> env;
    std::vector<std::string> existing;
    std::string device;
  } cases[] = {
      {1, {}, {}, "/dev/ttyS0"},
      {1, {}, {"/dev/ttyUSB0"}, "/dev/ttyUSB0"},
      {1, {{"VORN_COM1", "/dev/pts/7"}}, {"/dev/ttyUSB0"}, "/dev/pts/7"},
      {1, {{"VORN_COM1", ""}}, {"/dev/ttyUSB0"}, "/dev/ttyUSB0"},  // empty: as unset
      {2, {}, {"/dev/ttyS1"}, "/dev/ttyS1"},
      {2, {}, {"/dev/ttyUSB1", "/dev/ttyS1"}, "/dev/ttyUSB1"},
      {2, {{"VORN_COM2", "/dev/pts/9"}}, {"/dev/pts/9"}, "/dev/pts/9"},
      // A COM2 that does not exist gives COM1.
      {2, {}, {"/dev/ttyUSB0"}, "/dev/ttyUSB0"},
      {2, {{"VORN_COM1", "/dev/pts/7"}, {"VORN_COM2", "/dev/pts/9"}}, {}, "/dev/pts/7"},
      {3, {{"VORN_COM2", "/dev/pts/9"}}, {"/dev/pts/9", "/dev/ttyS0"}, "/dev/ttyS0"},
      {0, {}, {"/dev/ttyS1"}, "/dev/ttyS0"},
  };
  for (const Case& c : cases) {
    auto env = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    auto exists = [&](const std::string& path) {
      return std::find(c.existing.begin(), c.existing.end(), path) != c.existing.end();
    };
    EXPECT_EQ(comDevicePath(c.port, env, exists), c.device) << "COM" << c.port;
  }
}

TEST(BaudTable, EveryRateAndTheFallBack) {
  EXPECT_EQ(std::size(kBaudTable), 8u);
  for (const BaudRow& row : kBaudTable) EXPECT_EQ(speedFor(row.baud), row.speed) << row.baud;
  for (std::uint16_t odd : {0, 100, 19200, 65535}) EXPECT_EQ(speedFor(odd), B9600) << odd;
}

}  // namespace
}  // namespace vorn::link
