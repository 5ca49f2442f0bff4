/*
 * Plays a scripted keyboard to a program and keeps the last frame it draws. Parsing is all or
 * nothing, and parsed keys join the same queue as the gates, so the order of the calls that add
 * them is the order of play. Waiting and reading both go through openGates, which removes ready
 * gates from the front, so a key is at the front whenever it returns true. The queue has no lock:
 * typing and reading belong on one thread, and a gate's condition runs on the thread that asks for
 * input.
 */
#include "screen/headless_backend.h"

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace vorn::screen {
namespace {

struct NamedKey {
  std::string_view name;
  Key key;
};

// Names match exactly, case included. F11 and F12 stand here because functionNumber stops at 10,
// which also leaves them without Shift, Ctrl or Alt forms.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", Key::character(0x0D)},     {"Esc", Key::character(0x1B)},
    {"Tab", Key::character(0x09)},       {"BS", Key::character(0x08)},
    {"lt", Key::character('<')},         {"Del", Key::extendedKey(scan::kDel)},
    {"Ins", Key::extendedKey(scan::kIns)},   {"Home", Key::extendedKey(scan::kHome)},
    {"End", Key::extendedKey(scan::kEnd)},   {"PgUp", Key::extendedKey(scan::kPgUp)},
    {"PgDn", Key::extendedKey(scan::kPgDn)}, {"Up", Key::extendedKey(scan::kUp)},
    {"Down", Key::extendedKey(scan::kDown)}, {"Left", Key::extendedKey(scan::kLeft)},
    {"Right", Key::extendedKey(scan::kRight)},
    {"Ctrl-Left", Key::extendedKey(scan::kCtrlLeft)},
    {"Ctrl-Right", Key::extendedKey(scan::kCtrlRight)},
    {"Ctrl-Home", Key::extendedKey(scan::kCtrlHome)},
    {"Ctrl-End", Key::extendedKey(scan::kCtrlEnd)},
    {"Ctrl-PgUp", Key::extendedKey(scan::kCtrlPgUp)},
    {"Ctrl-PgDn", Key::extendedKey(scan::kCtrlPgDn)},
    {"F11", Key::extendedKey(scan::kF11)},   {"F12", Key::extendedKey(scan::kF12)},
};

// Scan codes of the letters A..Z for Alt-letter.
constexpr std::uint8_t kAltLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Reads F1 to F10: "F10" goes through n = 1, then 10, while F0 and F11 fall outside the range.
std::optional<int> functionNumber(std::string_view s) {
  if (s.size() < 2 || s[0] != 'F') return std::nullopt;
  int n = 0;
  for (char c : s.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 10) return std::nullopt;
  return n;
}

std::optional<Key> namedKey(std::string_view name) {
  for (const auto& k : kNamedKeys)
    if (k.name == name) return k.key;
  if (name.size() == 2 && name[0] == '^') {
    char c = name[1];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Taking away 0x40 gives the control code: ^K is 0x4B - 0x40 = 0x0B. The range also admits ^@
    // as 0 and ^[ as 0x1B.
    if (c >= '@' && c <= '_') return Key::character(static_cast<std::uint8_t>(c - '@'));
    return std::nullopt;
  }
  if (name.size() == 3 && name[0] == 'x') {
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    int hi = hex(name[1]), lo = hex(name[2]);
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return std::nullopt;
    return Key::character(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  if (auto n = functionNumber(name)) return Key::extendedKey(static_cast<std::uint8_t>(scan::kF1 + *n - 1));
  struct Prefix {
    std::string_view text;
    std::uint8_t base;
  };
  constexpr Prefix kPrefixes[] = {{"Shift-", scan::kShiftF1}, {"Ctrl-", scan::kCtrlF1}, {"Alt-", scan::kAltF1}};
  for (const auto& p : kPrefixes) {
    if (name.substr(0, p.text.size()) != p.text) continue;
    std::string_view rest = name.substr(p.text.size());
    // The codes of F1 to F10 run on from each base, so Ctrl-F3 is kCtrlF1 + 2 = 0x60.
    if (auto n = functionNumber(rest)) return Key::extendedKey(static_cast<std::uint8_t>(p.base + *n - 1));
    if (p.text == "Alt-" && rest.size() == 1) {
      char c = rest[0];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c >= 'A' && c <= 'Z') return Key::extendedKey(kAltLetterScan[c - 'A']);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<Key>> parseKeyScript(std::string_view script) {
  std::vector<Key> keys;
  bool pasted = false;
  for (std::size_t i = 0; i < script.size(); ++i) {
    char c = script[i];
    if (c != '<') {
      if (c == 0) return std::nullopt;
      keys.push_back(Key::character(static_cast<std::uint8_t>(c)));
      keys.back().pasted = pasted;
      continue;
    }
    std::size_t end = script.find('>', i + 1);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view name = script.substr(i + 1, end - i - 1);
    i = end;
    if (name == "Paste" || name == "/Paste") {
      // Refuses an opening tag inside a paste and a closing tag outside one: in both cases
      // `pasted` already has the value the tag would set.
      if (pasted == (name == "Paste")) return std::nullopt;
      pasted = name == "Paste";
      if (!pasted) keys.push_back(Key::pasteEnd());
      continue;
    }
    auto key = namedKey(name);
    if (!key || (pasted && key->extended())) return std::nullopt;
    keys.push_back(*key);
    keys.back().pasted = pasted;
  }
  if (pasted) return std::nullopt;
  return keys;
}

void HeadlessBackend::type(std::string_view script) {
  auto keys = parseKeyScript(script);
  if (!keys) {
    std::fprintf(stderr, "malformed key script: %.*s\n", static_cast<int>(script.size()), script.data());
    std::abort();
  }
  for (Key k : *keys) keys_.push_back(Entry{k, {}});
}

// Stops at the first shut gate, so a later condition is not asked before the earlier ones have
// held. False means a shut gate or an empty queue; callers tell them apart with keys_.empty().
bool HeadlessBackend::openGates() {
  while (!keys_.empty() && keys_.front().gate) {
    if (!keys_.front().gate()) {
      checkGateAge();
      return false;
    }
    keys_.pop_front();
    // The next gate gets 20 seconds of its own.
    gateSince_.reset();
  }
  return !keys_.empty();
}

// The clock starts when a gate is first found shut, not when it was queued. It is looked at only
// when the program asks for input.
void HeadlessBackend::checkGateAge() {
  const auto now = std::chrono::steady_clock::now();
  if (!gateSince_) gateSince_ = now;
  if (now - *gateSince_ > std::chrono::seconds(20)) {
    std::fprintf(stderr, "headless key script: a gate stayed shut for 20 seconds\n");
    std::abort();
  }
}

bool HeadlessBackend::keyWaiting() { return openGates(); }

WaitResult HeadlessBackend::waitForInput(int wakeFd, int timeoutMs) {
  if (keys_.empty() || openGates()) return WaitResult::kKey;
  // Waits at most 5 ms so that the gate is soon asked again: -1 and 100 become 5, 3 stays 3, and 0
  // does not wait.
  const int step = (timeoutMs < 0 || timeoutMs > 5) ? 5 : timeoutMs;
  if (wakeFd >= 0) {
    struct pollfd p = {wakeFd, POLLIN, 0};
    if (::poll(&p, 1, step) > 0) return WaitResult::kWake;
  } else if (step > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(step));
  }
  return WaitResult::kTimeout;
}

void HeadlessBackend::present(const CellGrid& grid, const CursorState&) {
  presented_ = grid;
  ++frames_;
}

void HeadlessBackend::writeWhileSuspended(std::string_view text) {
  // Counts nest where a flag would not: after two suspends, text is kept until the second resume.
  if (suspends_ > resumes_) suspendedText_.append(text);
}

Key HeadlessBackend::readKey() {
  while (!keys_.empty() && !openGates()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Also reached when the last entry was a gate: opening it empties the queue and ends the loop
  // above.
  if (keys_.empty()) {
    if (++overrun_ > 10000) {
      std::fprintf(stderr, "headless key script exhausted: the program keeps reading keys\n");
      std::abort();
    }
    return Key::character(0x1B);
  }
  Key k = keys_.front().key;
  keys_.pop_front();
  return k;
}

}  // namespace vorn::screen
