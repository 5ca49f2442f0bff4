#pragma once
// A real terminal for end-to-end tests: a private tmux server (its own
// socket, no user configuration) with one 80 x 25 window running a command.
// Tests type with send-keys and read the screen with capture-pane. Needs
// neither a terminal of its own nor a user session, so it works in CI.
//
// Header only; used by the tests alone.

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vorn::shell::e2e {

// Single-quotes s for /bin/sh.
inline std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  out += "'";
  return out;
}

// Runs a shell command line and returns its standard output.
inline std::string runCapture(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

inline bool tmuxAvailable() {
  int status = 0;
  runCapture("command -v tmux >/dev/null 2>&1", &status);
  return status == 0;
}

class TmuxTerminal {
 public:
  // dir holds the socket and the configuration file.
  explicit TmuxTerminal(std::string dir) : dir_(std::move(dir)) {
    socket_ = dir_ + "/tmux.sock";
    std::string conf = dir_ + "/tmux.conf";
    if (FILE* f = std::fopen(conf.c_str(), "w")) {
      std::fputs(
          "set -g remain-on-exit on\n"
          "set -g default-terminal tmux-256color\n"
          "set -g status off\n"
          "set -g history-limit 0\n",
          f);
      std::fclose(f);
    }
    conf_ = conf;
  }
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;
  ~TmuxTerminal() { tmux("kill-server"); }

  // Starts command (a /bin/sh command line) in a detached 80 x 25 session
  // with cwd as its directory. env entries are NAME=VALUE.
  bool start(const std::string& command, const std::string& cwd,
             const std::vector<std::string>& env = {}) {
    std::string line = "env -u TMUX tmux -S " + shellQuote(socket_) + " -f " + shellQuote(conf_) +
                       " new-session -d -x 80 -y 25 -c " + shellQuote(cwd);
    for (const auto& e : env) line += " -e " + shellQuote(e);
    line += " " + shellQuote(command) + " 2>&1";
    int status = 0;
    startError_ = runCapture(line, &status);
    return status == 0;
  }
  const std::string& startError() const { return startError_; }

  // tmux send-keys with key names (F2, Enter, Escape, C-k ...).
  void keys(const std::vector<std::string>& names) {
    std::string args = "send-keys -t 0";
    for (const auto& k : names) args += " " + shellQuote(k);
    tmux(args);
  }
  // Types text literally.
  void type(const std::string& text) { tmux("send-keys -t 0 -l " + shellQuote(text)); }

  // The 25 rows of the pane as text (trailing blanks removed by tmux).
  std::vector<std::string> screen() {
    std::string text = tmux("capture-pane -p -t 0");
    std::vector<std::string> rows;
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) {
        if (start < text.size()) rows.push_back(text.substr(start));
        break;
      }
      rows.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    rows.resize(25);
    return rows;
  }
  // Row r (1-based) of the pane.
  std::string row(int r) { return screen()[r - 1]; }

  // A tmux format of the pane, e.g. "#{pane_dead}".
  std::string format(const std::string& f) {
    std::string s = tmux("display-message -p -t 0 " + shellQuote(f));
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  // The command has ended and its exit status is known (tmux marks the
  // pane dead when the terminal closes, and learns the status a moment later).
  bool dead() { return format("#{pane_dead}") == "1" && !format("#{pane_dead_status}").empty(); }
  int exitStatus() { return std::atoi(format("#{pane_dead_status}").c_str()); }
  pid_t pid() { return static_cast<pid_t>(std::atol(format("#{pane_pid}").c_str())); }

  // Polls until pred holds or about timeoutSeconds pass; returns pred's
  // last value. Waiting is for the program under test to get there, not a
  // measure of its speed.
  bool waitUntil(const std::function<bool()>& pred, int timeoutSeconds = 15) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pred();
  }
  // Waits until some row contains text.
  bool waitForText(const std::string& text, int timeoutSeconds = 15) {
    return waitUntil(
        [&] {
          for (const auto& r : screen())
            if (r.find(text) != std::string::npos) return true;
          return false;
        },
        timeoutSeconds);
  }

  std::string tmux(const std::string& args) {
    return runCapture("env -u TMUX tmux -S " + shellQuote(socket_) + " " + args + " 2>/dev/null");
  }

 private:
  std::string dir_;
  std::string socket_;
  std::string conf_;
  std::string startError_;
};

}  // namespace vorn::shell::e2e
