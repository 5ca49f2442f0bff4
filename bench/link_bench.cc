// The target link through pseudo-terminals, with the real terminal backend
// drawing into a terminal whose output is read and thrown away:
//  - bytes per second drawn into the communication window from a board
//    that sends a memory dump continuously (counters: bytes dropped, which
//    stays 0 while the window keeps draining the ring: the reader leaves
//    what does not fit in the device, and drops bytes only after the ring
//    has been full for SerialPort::kFullGraceMs with nothing taken).
//    Unpaced, the board is held back by the device instead of outrunning
//    the window. `taskset -c 3` (one CPU) takes cross-CPU wake-ups out of
//    the figure;
//  - the CPU the open, idle window uses (percent of one core, from
//    getrusage over a few seconds of waiting);
//  - a 1 MB S-record download without pacing, in bytes per second as
//    the board receives them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "link/comm_window.h"
#include "link/pty_board.h"
#include "screen/posix_terminal.h"
#include "screen/screen.h"
#include "screen/terminal_backend.h"

namespace {

using namespace vorn;
using Clock = std::chrono::steady_clock;

// A terminal of its own for the program (a pseudo-terminal whose other
// side a thread reads and discards), so that every frame is really
// written, as to a terminal emulator.
class SinkTerminal {
 public:
  SinkTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master_);
    ::unlockpt(master_);
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    drain_ = std::thread([this] {
      char buf[65536];
      while (!stop_) {
        struct pollfd p = {master_, POLLIN, 0};
        if (::poll(&p, 1, 250) > 0) {
          const ssize_t n = ::read(master_, buf, sizeof buf);
          if (n > 0) bytes_ += static_cast<std::size_t>(n);
        }
      }
    });
  }
  ~SinkTerminal() {
    stop_ = true;
    drain_.join();
    ::close(slave_);
    ::close(master_);
  }
  int slave() const { return slave_; }
  // Types bytes at the terminal (keys for the program).
  void type(const std::string& bytes) { (void)!::write(master_, bytes.data(), bytes.size()); }
  std::size_t bytesShown() const { return bytes_; }

 private:
  int master_ = -1, slave_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> bytes_{0};
  std::thread drain_;
};

constexpr char kF6[] = "\x1b[17~";
constexpr char kF10[] = "\x1b[21~";

struct Rig {
  SinkTerminal terminal;
  screen::PosixTerminal io{terminal.slave(), terminal.slave(), nullptr};
  screen::TerminalBackend backend{io, screen::TerminalProfile{}, false};
  screen::Screen screen{backend};
  link::test::PtyBoard board;
  link::SerialPort port{board.env()};
  link::CommWindow window{screen, port};
  bool open = false;
  int bottom = link::kEditorFullBottom;

  Rig() { backend.start(); }
  void enter() {
    link::CommWindowContext context;
    window.enter(context, open, bottom);
  }
};

// Waits until the window has set the line (the device is in raw mode), and
// a little longer for the rest of its set-up: bytes that come before the
// port is ready are discarded by design.
void waitForTheWindow(link::test::PtyBoard& board) {
  termios t;
  while (::tcgetattr(board.deviceFd(), &t) == 0 && (t.c_lflag & ICANON) != 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

double cpuSeconds() {
  struct rusage ru;
  ::getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// A board dumping memory: lines of 78 characters and CR LF, for ever.
std::string dumpLines(std::size_t bytes) {
  std::string s;
  for (std::size_t i = 0; s.size() < bytes; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "%04zX 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF  ................ %06zu\r\n",
                  (i * 16) & 0xFFFF, i);
    s += line;
  }
  s.resize(bytes);
  return s;
}

// Arguments: the bytes the board sends, and its pace in KiB/s (0: as fast
// as the pseudo-terminal takes them). bytes_per_second counts the bytes
// drawn; dropped counts those the full ring could not take.
void BM_ReceivedBytesDrawn(benchmark::State& state) {
  const std::size_t total = static_cast<std::size_t>(state.range(0));
  const double pace = static_cast<double>(state.range(1)) * 1024.0;
  const std::string dump = dumpLines(total);
  constexpr std::size_t kChunk = 256;
  std::uint64_t dropped = 0, drawn = 0;
  for (auto _ : state) {
    Rig rig;
    double seconds = 0;
    bool complete = true;
    std::thread board([&] {
      // Waits for the window to open the port, then sends 256 bytes at a
      // time, as a USB serial adapter delivers them.
      waitForTheWindow(rig.board);
      const Clock::time_point start = Clock::now();
      for (std::size_t at = 0; at < total; at += kChunk) {
        if (pace > 0) std::this_thread::sleep_until(start + std::chrono::duration<double>(static_cast<double>(at) / pace));
        rig.board.send(std::string_view(dump).substr(at, kChunk), 60000);
      }
      const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(30);
      while (rig.port.stored() + rig.port.dropped() < total || rig.port.held() > 0) {
        if (Clock::now() > giveUp) {
          complete = false;
          break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
      rig.terminal.type(kF10);
    });
    rig.enter();
    board.join();
    if (!complete) {
      state.SkipWithError("bytes the board sent never reached the ring");
      break;
    }
    dropped += rig.port.dropped();
    drawn += rig.port.stored();
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(drawn));
  state.counters["dropped"] = static_cast<double>(dropped);
}
BENCHMARK(BM_ReceivedBytesDrawn)
    ->Args({8 << 20, 0})
    ->Args({512 << 10, 100})  // about 921600 baud, the fastest USB serial adapters
    ->Args({4 << 20, 1024})
    ->Args({8 << 20, 4096})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

void BM_IdleWindowCpu(benchmark::State& state) {
  const int waitMs = static_cast<int>(state.range(0));
  double percent = 0;
  for (auto _ : state) {
    Rig rig;
    double cpu0 = 0;
    Clock::time_point t0;
    std::thread user([&] {
      waitForTheWindow(rig.board);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // set-up drawn
      cpu0 = cpuSeconds();
      t0 = Clock::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
      const double cpu = cpuSeconds() - cpu0;
      const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
      percent = 100.0 * cpu / wall;
      rig.terminal.type(kF10);
    });
    rig.enter();
    user.join();
  }
  // The whole process is counted, the sink terminal's drain thread (which
  // polls every 250 ms) included: an upper bound for the window itself.
  state.counters["cpu_percent"] = percent;
}
BENCHMARK(BM_IdleWindowCpu)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond);

std::string sRecords(std::size_t bytes) {
  std::string s = "S00600004844521B\r\n";
  for (unsigned address = 0; s.size() < bytes; address = (address + 16) & 0xFFFF) {
    char record[64];
    unsigned sum = 0x13 + (address >> 8) + (address & 0xFF);
    std::string data;
    for (unsigned i = 0; i < 16; ++i) {
      const unsigned b = (address + i * 7) & 0xFF;
      sum += b;
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", b);
      data += hex;
    }
    std::snprintf(record, sizeof record, "S113%04X%s%02X\r\n", address, data.c_str(), ~sum & 0xFF);
    s += record;
  }
  return s + "S9030000FC\r\n";
}

void BM_DownloadOneMegabyte(benchmark::State& state) {
  const std::string file = sRecords(1 << 20);
  char dir[] = "/tmp/vorn-bench-XXXXXX";
  if (!::mkdtemp(dir)) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string path = std::string(dir) + "/big.s19";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  for (auto _ : state) {
    Rig rig;
    double seconds = 0;
    std::size_t received = 0;
    std::thread board([&] {
      waitForTheWindow(rig.board);
      rig.terminal.type(std::string(kF6) + path + "\r");
      std::string first = rig.board.receive(1, 60000);
      const Clock::time_point start = Clock::now();
      received = first.size() + rig.board.receive(file.size() - first.size(), 60000).size();
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
      rig.terminal.type(kF10);
    });
    rig.enter();
    board.join();
    if (received != file.size()) state.SkipWithError("the board did not receive the whole file");
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  std::remove(path.c_str());
  ::rmdir(dir);
}
BENCHMARK(BM_DownloadOneMegabyte)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
