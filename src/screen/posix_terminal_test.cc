#include "screen/posix_terminal.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/signals.h"
#include "screen/screen.h"
#include "screen/terminal_backend.h"

namespace vorn::screen {
namespace {

// A pseudo-terminal pair: the program side (slave) and the test's side.
class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    setSize(25, 80);
  }
  ~Pty() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int slave() const { return slave_; }
  void setSize(int rows, int cols) {
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(master_, TIOCSWINSZ, &ws);
  }
  void type(const std::string& bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  // Everything the program wrote so far.
  std::string drain() {
    std::string out;
    char buf[4096];
    for (;;) {
      struct pollfd p = {master_, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) break;
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// A pipe that stands for a second source of events (a serial line).
class WakePipe {
 public:
  WakePipe() { ok_ = ::pipe(fds_) == 0; }
  ~WakePipe() {
    if (!ok_) return;
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  bool ok() const { return ok_; }
  int readFd() const { return fds_[0]; }
  void signal() { ASSERT_EQ(::write(fds_[1], "!", 1), 1); }
  void drain() {
    char c;
    ASSERT_EQ(::read(fds_[0], &c, 1), 1);
  }

 private:
  int fds_[2] = {-1, -1};
  bool ok_ = false;
};

bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag;
}

TEST(PosixTerminal, RawModeIsSetAndPutBackExactly) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  termios before;
  ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
  PosixTerminal term(pty.slave(), pty.slave(), nullptr);
  ASSERT_TRUE(term.setRaw(true));
  termios raw;
  ::tcgetattr(pty.slave(), &raw);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  ASSERT_TRUE(term.setRaw(false));
  termios after;
  ::tcgetattr(pty.slave(), &after);
  EXPECT_TRUE(sameModes(before, after));
  EXPECT_EQ(term.size(), (TerminalSize{25, 80}));
}

// The terminal handed back for a while (the command shell) may be left in
// other modes by what ran there; the program still ends with the modes it
// found, and hands those back the next time.
TEST(PosixTerminal, ModesChangedWhileHandedBackAreNotKept) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  termios before;
  ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
  PosixTerminal term(pty.slave(), pty.slave(), nullptr);
  ASSERT_TRUE(term.setRaw(true));
  ASSERT_TRUE(term.setRaw(false));
  termios changed = before;
  changed.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  changed.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  changed.c_cc[VINTR] = 2;
  ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &changed), 0);
  ASSERT_TRUE(term.setRaw(true));
  termios raw;
  ::tcgetattr(pty.slave(), &raw);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  ASSERT_TRUE(term.setRaw(false));
  termios after;
  ::tcgetattr(pty.slave(), &after);
  EXPECT_TRUE(sameModes(before, after));
  EXPECT_EQ(after.c_cc[VINTR], before.c_cc[VINTR]);
}

TEST(PosixTerminal, InputAndResizeWakeTheWait) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  platform::SignalMonitor signals;
  std::string error;
  ASSERT_TRUE(signals.install(&error)) << error;
  PosixTerminal term(pty.slave(), pty.slave(), &signals);
  term.setRaw(true);
  EXPECT_EQ(term.wait(0, true), TerminalIo::Event::kTimeout);
  pty.type("\x1b[A");
  EXPECT_EQ(term.wait(1000, true), TerminalIo::Event::kInput);
  EXPECT_EQ(term.read(), "\x1b[A");
  pty.setSize(30, 100);
  ::raise(SIGWINCH);
  EXPECT_EQ(term.wait(1000, true), TerminalIo::Event::kResize);
  EXPECT_EQ(term.size(), (TerminalSize{30, 100}));
  ::raise(SIGHUP);
  EXPECT_EQ(term.wait(1000, true), TerminalIo::Event::kEnd);
  term.setRaw(false);
}

TEST(PosixTerminal, AWakeDescriptorEndsTheWait) {
  Pty pty;
  WakePipe wake;
  ASSERT_TRUE(pty.ok() && wake.ok());
  PosixTerminal term(pty.slave(), pty.slave(), nullptr);
  term.setRaw(true);
  EXPECT_EQ(term.waitOrWake(0, true, wake.readFd()), TerminalIo::Event::kTimeout);
  wake.signal();
  EXPECT_EQ(term.waitOrWake(1000, true, wake.readFd()), TerminalIo::Event::kWake);
  // Also while input is not wanted, and it is left for its owner to read.
  EXPECT_EQ(term.waitOrWake(-1, false, wake.readFd()), TerminalIo::Event::kWake);
  pty.type("x");
  EXPECT_EQ(term.waitOrWake(1000, true, wake.readFd()), TerminalIo::Event::kInput);
  EXPECT_EQ(term.read(), "x");
  wake.drain();
  EXPECT_EQ(term.waitOrWake(0, true, wake.readFd()), TerminalIo::Event::kTimeout);
  term.setRaw(false);
}

// The backend's wait for a key or a wake-up, as a loop that serves the
// keyboard and a serial line uses it. The long time-outs only guard
// against a hang; every wait here ends early when the code is right.
TEST(PosixTerminal, BackendWaitsForAKeyOrAWakeUp) {
  Pty pty;
  WakePipe wake;
  ASSERT_TRUE(pty.ok() && wake.ok());
  PosixTerminal term(pty.slave(), pty.slave(), nullptr);
  TerminalBackend backend(term, TerminalProfile{}, false);
  ASSERT_TRUE(backend.start());
  Screen screen(backend);

  EXPECT_EQ(screen.waitForKeyOrWake(wake.readFd(), 0), WaitResult::kTimeout);
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    wake.signal();
  });
  EXPECT_EQ(screen.waitForKeyOrWake(wake.readFd(), 10000), WaitResult::kWake);
  other.join();
  wake.drain();

  pty.type("a");
  EXPECT_EQ(screen.waitForKeyOrWake(wake.readFd(), 10000), WaitResult::kKey);
  EXPECT_TRUE(screen.keyWaiting());
  EXPECT_EQ(screen.readKey(), Key::character('a'));
  // A lone Esc is a key once the escape delay has passed.
  pty.type("\x1b");
  EXPECT_EQ(screen.waitForKeyOrWake(wake.readFd(), 10000), WaitResult::kKey);
  EXPECT_EQ(screen.readKey(), Key::character(0x1B));
  // The frame was presented before the wait.
  screen.writeString(2, 1, "shown", 0x07);
  pty.drain();
  EXPECT_EQ(screen.waitForKeyOrWake(wake.readFd(), 0), WaitResult::kTimeout);
  EXPECT_NE(pty.drain().find("shown"), std::string::npos);
}

TEST(PosixTerminal, BackendOverAPtyLeavesTheTerminalAsFound) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  termios before;
  ::tcgetattr(pty.slave(), &before);
  PosixTerminal term(pty.slave(), pty.slave(), nullptr);
  TerminalProfile profile;
  profile.colours = 16;
  {
    TerminalBackend backend(term, profile, false);
    ASSERT_TRUE(backend.start());
    Screen screen(backend);
    screen.writeString(1, 1, "\xC9\xCD VORN", 0x1E);
    pty.type("q");
    EXPECT_EQ(screen.readKey(), Key::character('q'));
    std::string shown = pty.drain();
    EXPECT_NE(shown.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(shown.find("\xe2\x95\x94\xe2\x95\x90 VORN"), std::string::npos);
    // The destructor restores what start() changed.
  }
  termios after;
  ::tcgetattr(pty.slave(), &after);
  EXPECT_TRUE(sameModes(before, after));
  std::string tail = pty.drain();
  EXPECT_NE(tail.find("\x1b[?2004l"), std::string::npos);
  EXPECT_EQ(tail.size() - tail.rfind("\x1b[?1049l"), std::string("\x1b[?1049l").size());
}

// A fatal signal while the backend runs leaves no program to restore the
// terminal: the handler puts the modes back and sends the reset sequence,
// and the process still dies of the signal.
TEST(PosixTerminal, AFatalSignalStillLeavesTheTerminalAsFound) {
  for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    termios before;
    ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      PosixTerminal term(pty.slave(), pty.slave(), nullptr);
      TerminalBackend backend(term, TerminalProfile{}, false);
      if (!backend.start()) ::_exit(3);
      ::raise(sig);
      ::_exit(4);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status)) << sig;
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), sig);
    }
    termios after;
    ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
    EXPECT_TRUE(sameModes(before, after)) << sig;
    const std::string shown = pty.drain();
    EXPECT_NE(shown.find("\x1b[?1049h"), std::string::npos) << sig;
    EXPECT_EQ(shown.size() - shown.rfind("\x1b[?1049l"), std::string("\x1b[?1049l").size()) << sig;
  }
}

}  // namespace
}  // namespace vorn::screen
