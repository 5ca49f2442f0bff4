/*
 * Exercises child programs, the printer command and signal handling with real processes, pipes and
 * signals. Children report through exit statuses or through files in temporary directories, and
 * several of them dump the SigIgn line of /proc, which makes those tests depend on Linux. Changes
 * that would outlast a test, such as a lowered file size limit, are made inside
 * testing::runInChild.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <map>
#include <sstream>

#include "platform/printer.h"
#include "platform/signals.h"
#include "platform/child_process_guard.h"

namespace vorn::platform {
namespace {

// The lambda owns the map, so the pointers it returns live as long as the EnvLookup does; the
// functions under test copy the value into a std::string before the temporary goes away.
EnvLookup fakeEnv(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> const char* {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

TEST(Process, CommandInterpreterChoice) {
  EXPECT_EQ(commandInterpreter(fakeEnv({{"COMSPEC", "/bin/dash"}, {"SHELL", "/bin/bash"}})), "/bin/dash");
  EXPECT_EQ(commandInterpreter(fakeEnv({{"COMSPEC", ""}, {"SHELL", "/bin/bash"}})), "/bin/bash");
  EXPECT_EQ(commandInterpreter(fakeEnv({})), "/bin/sh");
  EXPECT_EQ(printerCommand(fakeEnv({{"VORN_PRINTER", "cat >/dev/null"}})), "cat >/dev/null");
  EXPECT_EQ(printerCommand(fakeEnv({})), "lpr");
}

TEST(Process, RunsAChildAndReportsItsStatus) {
  EXPECT_EQ(runInteractive("true"), 0);
  EXPECT_EQ(runInteractive("/bin/false"), 1);
  int missing = runInteractive("/nonexistent/program");
  EXPECT_TRUE(missing == -1 || missing == 127) << missing;
  EXPECT_EQ(runInteractive(""), -1);
}

TEST(Process, ChildStartsWithDefaultSignalsAndTheParentKeepsItsOwn) {
  SignalMonitor monitor;  // ignores SIGPIPE in this process
  std::string error;
  ASSERT_TRUE(monitor.install(&error)) << error;
  // The printer command reports the child's ignored signals (Linux).
  char tmpl[] = "/tmp/vorn-sig-XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  std::string out = dir + "/status";
  // Ignored signals stay ignored across fork and exec, so the mask that grep finds for itself also
  // shows what the shell was started with.
  ASSERT_TRUE(printBytes("", "grep SigIgn /proc/self/status > " + out));
  std::ifstream in(out);
  std::string label, mask;
  in >> label >> mask;
  ASSERT_EQ(label, "SigIgn:");
  unsigned long long ignored = std::stoull(mask, nullptr, 16);
  // Bit n - 1 of the hexadecimal mask stands for signal n: SIGPIPE is 13 on Linux, so an ignored
  // one would show as 0x1000.
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << mask;
  struct sigaction now;
  sigaction(SIGINT, nullptr, &now);
  EXPECT_NE(now.sa_handler, SIG_IGN);  // put back after the child
  EXPECT_EQ(ignored & (1ull << (SIGINT - 1)), 0u) << mask;
  std::filesystem::remove_all(dir);
}

TEST(Process, TheInterpreterGetsCtrlCWhileTheParentIgnoresIt) {
  char tmpl[] = "/tmp/vorn-shell-XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  std::string script = dir + "/shell.sh";
  {
    std::ofstream s(script);
    // $$ expands to the process id of the script's own shell, so the mask read is that of the
    // interpreter and not that of grep.
    s << "#!/bin/sh\ngrep SigIgn /proc/$$/status > " << dir << "/status\n";
  }
  ::chmod(script.c_str(), 0755);
  ASSERT_EQ(runInteractive(script), 0);
  std::ifstream in(dir + "/status");
  std::string label, mask;
  in >> label >> mask;
  ASSERT_EQ(label, "SigIgn:");
  unsigned long long ignored = std::stoull(mask, nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGINT - 1)), 0u) << mask;
  EXPECT_EQ(ignored & (1ull << (SIGQUIT - 1)), 0u) << mask;
  std::filesystem::remove_all(dir);
}

TEST(Printer, BytesReachTheCommandsInput) {
  char tmpl[] = "/tmp/vorn-print-XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  std::string out = dir + "/printed";
  // The length is given because the data holds a NUL: 8 + 8 bytes for the two lines and 3 for the
  // bytes after them. Without it the string would end after 17 bytes.
  std::string bytes("line 1\r\nline 2\r\n\x1a\x00\xff", 19);
  EXPECT_TRUE(printBytes(bytes, "cat > " + out));
  std::ifstream in(out, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), bytes);
  std::filesystem::remove_all(dir);
}

// The last command exits with 0, so its false has to come from the write: 1 MiB is more than a
// pipe holds by default (64 KiB on Linux), and the closed reading end makes the rest fail.
TEST(Printer, FailuresAreQuietFalse) {
  SignalMonitor monitor;
  std::string error;
  ASSERT_TRUE(monitor.install(&error)) << error;
  EXPECT_FALSE(printBytes("x", "exit 3"));
  // The shell itself starts, so the spawn succeeds; the unknown command shows up as the shell's
  // exit status 127.
  EXPECT_FALSE(printBytes("x", "no-such-printer-command-here"));
  // A command that stops reading early: EPIPE, no SIGPIPE death.
  EXPECT_FALSE(printBytes(std::string(1 << 20, 'x'), "exec 0<&-; exit 0"));
}

TEST(Signals, HandlersOnlyRecordAndThePipeWakes) {
  SignalMonitor monitor;
  std::string error;
  ASSERT_TRUE(monitor.install(&error)) << error;
  // One monitor at a time can be installed; the second is refused until the first is uninstalled,
  // as the end of the test checks.
  SignalMonitor second;
  EXPECT_FALSE(second.install(&error));
  EXPECT_EQ(monitor.take().resized, false);
  ::raise(SIGWINCH);
  char byte;
  EXPECT_EQ(::read(monitor.readFd(), &byte, 1), 1);  // the pipe has a byte to wake a poll
  SignalEvents ev = monitor.take();
  EXPECT_TRUE(ev.resized);
  EXPECT_FALSE(ev.endRequested);
  EXPECT_FALSE(monitor.take().resized);  // reported once
  ::raise(SIGTERM);
  ::raise(SIGHUP);
  EXPECT_TRUE(monitor.endRequested());
  ev = monitor.take();
  EXPECT_TRUE(ev.endRequested);
  // The first signal wins: SIGHUP came later and does not replace SIGTERM.
  EXPECT_EQ(ev.endSignal, SIGTERM);
  EXPECT_TRUE(monitor.take().endRequested);  // stays reported
  monitor.uninstall();
  // Installing again forgets the earlier end request, otherwise SIGTERM would still be reported
  // here instead of SIGINT.
  ASSERT_TRUE(monitor.install(&error));
  ::raise(SIGINT);
  EXPECT_EQ(monitor.take().endSignal, SIGINT);
  monitor.uninstall();
  monitor.uninstall();
  struct sigaction now;
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  EXPECT_TRUE(second.install(&error));  // free again
}

// Every signal that would end the program is an end request, so that each
// such end saves the text and restores the terminal.
TEST(Signals, EverySignalThatWouldEndTheProgramIsAnEndRequest) {
  for (int sig : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU, SIGRTMIN, SIGRTMAX}) {
    // An end request stays reported, so each signal gets its own monitor, destroyed at the end of
    // the loop body before the next one is installed.
    SignalMonitor monitor;
    std::string error;
    ASSERT_TRUE(monitor.install(&error)) << error;
    ::raise(sig);
    const SignalEvents ev = monitor.take();
    EXPECT_TRUE(ev.endRequested) << sig;
    EXPECT_EQ(ev.endSignal, sig);
  }
}

// With SIGXFSZ ignored, a write past the size limit fails with EFBIG
// instead of ending the process.
TEST(Signals, AFileSizeLimitIsAWriteError) {
  const std::string path = std::filesystem::temp_directory_path() / ("vorn-xfsz-" + std::to_string(::getpid()));
  const int result = testing::runInChild([&] {
    ::signal(SIGXFSZ, SIG_DFL);
    ignoreFileSizeLimitSignal();
    // The first write fills the file to exactly 100 bytes and must succeed; the second starts at
    // the limit, where not one byte fits, so it fails instead of being cut short.
    rlimit rl{100, 100};
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) return 1;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string bytes(200, 'x');
    if (::write(fd, bytes.data(), 100) != 100) return 2;
    const ssize_t n = ::write(fd, bytes.data(), 100);
    return n < 0 && errno == EFBIG ? 0 : 3;
  });
  ::unlink(path.c_str());
  EXPECT_EQ(result, 0) << "-1: SIGXFSZ ended the process";
}

// The workbench ignores SIGXFSZ for itself; a program started from it (the
// command interpreter, the printer command) must not inherit that, or a
// run past `ulimit -f` there would go on with failing writes instead of
// ending as it does from a shell.
TEST(Signals, AChildDoesNotInheritTheIgnoredFileSizeSignal) {
  char tmpl[] = "/tmp/vorn-xfsz-child-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  const std::string out = dir + "/status";
  const std::string script = dir + "/shell.sh";
  {
    std::ofstream s(script);
    s << "#!/bin/sh\ngrep SigIgn /proc/$$/status > " << out << "\n";
  }
  ::chmod(script.c_str(), 0755);
  struct Case {
    const char* how;
    std::function<bool()> start;
  } cases[] = {
      {"interpreter", [&] { return runInteractive(script) == 0; }},
      {"printer", [&] { return printBytes("", "grep SigIgn /proc/self/status > " + out); }},
  };
  for (const Case& c : cases) {
    // The signal is ignored inside a child, so the test process keeps its own handling. Results: 1
    // the command failed, 2 no SigIgn line, 3 the bit is set.
    const int result = testing::runInChild([&] {
      ignoreFileSizeLimitSignal();
      if (!c.start()) return 1;
      std::ifstream in(out);
      std::string label, mask;
      in >> label >> mask;
      if (label != "SigIgn:") return 2;
      return (std::stoull(mask, nullptr, 16) & (1ull << (SIGXFSZ - 1))) != 0 ? 3 : 0;
    });
    EXPECT_EQ(result, 0) << c.how << " (3: the child ignores SIGXFSZ)";
    std::filesystem::remove(out);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vorn::platform
