#include "screen/terminal_backend.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>

#include "platform/signals.h"
#include "screen/posix_terminal.h"

namespace vorn::screen {
namespace {

WriterStyle styleFor(const TerminalProfile& profile, bool monochrome) {
  WriterStyle s;
  s.palette = monochrome ? Palette::kMonochrome : (profile.colours >= 16 ? Palette::kColour16 : Palette::kColour8);
  s.hideCursor = profile.hideCursor;
  s.showCursor = profile.showCursor;
  s.insertChars = profile.insertChars;
  s.deleteChars = profile.deleteChars;
  return s;
}

long long steadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TerminalBackend::TerminalBackend(TerminalIo& io, TerminalProfile profile, bool monochrome)
    : io_(io),
      profile_(std::move(profile)),
      monochrome_(monochrome),
      style_(styleFor(profile_, monochrome)),
      decoder_(profile_.keys),
      clock_(steadyMilliseconds) {}

TerminalBackend::TerminalBackend(std::unique_ptr<TerminalIo> io, TerminalProfile profile, bool monochrome)
    : ownedIo_(std::move(io)),
      io_(*ownedIo_),
      profile_(std::move(profile)),
      monochrome_(monochrome),
      style_(styleFor(profile_, monochrome)),
      decoder_(profile_.keys),
      clock_(steadyMilliseconds) {}

int TerminalBackend::escapeDelayFrom(const char* value) {
  if (value == nullptr || *value == '\0') return kDefaultEscapeDelayMs;
  long long ms = 0;
  for (const char* p = value; *p; ++p) {
    if (*p < '0' || *p > '9') return kDefaultEscapeDelayMs;
    ms = ms * 10 + (*p - '0');
    if (ms > INT_MAX) return kDefaultEscapeDelayMs;
  }
  return static_cast<int>(ms);
}

TerminalBackend::~TerminalBackend() { restore(); }

std::unique_ptr<TerminalBackend> TerminalBackend::openStandard(platform::SignalMonitor* signals, std::string* error) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    if (error) *error = "standard input and output must be a terminal";
    return nullptr;
  }
  TerminalProfile profile;
  std::string ignored;
  // An unknown terminal type gets the ANSI defaults: nearly every terminal
  // emulator understands them.
  loadTerminalProfile(nullptr, STDOUT_FILENO, &profile, &ignored);
  if (!profile.addressable) {
    const char* term = std::getenv("TERM");
    if (error) *error = std::string("the terminal (TERM=") + (term ? term : "") + ") cannot place its cursor";
    return nullptr;
  }
  const char* noColor = std::getenv("NO_COLOR");
  bool mono = wantsMonochrome(profile, noColor != nullptr && *noColor != '\0');
  auto io = std::make_unique<PosixTerminal>(STDIN_FILENO, STDOUT_FILENO, signals);
  std::unique_ptr<TerminalBackend> backend(new TerminalBackend(std::move(io), std::move(profile), mono));
  backend->setEscapeDelay(escapeDelayFrom(std::getenv("ESCDELAY")));
  return backend;
}

void TerminalBackend::send(const std::string& bytes) {
  if (!bytes.empty()) io_.write(bytes);
}

std::string TerminalBackend::resetSequence() const {
  return profile_.pasteOff + profile_.autoMarginsOn + profile_.keypadOff + "\x1b[0m" +
         profile_.showCursor + profile_.exitAltScreen;
}

bool TerminalBackend::start() {
  if (started_) return true;
  io_.setResetSequence(resetSequence());
  if (!io_.setRaw(true)) return false;
  started_ = true;
  send(profile_.enterAltScreen + profile_.keypadOn + profile_.autoMarginsOff + profile_.pasteOn);
  size_ = io_.size();
  style_.terminalColumns = size_.columns;
  writer_ = WriterState{};
  if (!largeEnough()) showNotice();
  return true;
}

void TerminalBackend::restore() {
  if (!started_) return;
  started_ = false;
  send(resetSequence());
  io_.setRaw(false);
  writer_ = WriterState{};
}

void TerminalBackend::suspend() {
  restore();
  // What was half decoded belongs to nobody now; whole keys typed ahead stay,
  // and a paste cut off here ends here.
  if (decoder_.inPaste() && !droppingPaste_) queue_.push_back(Key::pasteEnd());
  decoder_ = KeyDecoder(profile_.keys);
  droppingPaste_ = false;
  escapeSince_ = -1;
}

void TerminalBackend::resume() { start(); }

void TerminalBackend::writeWhileSuspended(std::string_view text) {
  if (started_) return;
  // The terminal is in its own mode again: line ends as CR LF, whatever
  // its output processing is.
  std::string out = "\x1b[H\x1b[2J";
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  send(out);
}

void TerminalBackend::showNotice() {
  std::string out = "\x1b[0m\x1b[H\x1b[2J";
  std::string_view notice = kTooSmallNotice;
  int width = size_.columns > 0 ? size_.columns : 1;
  for (int row = 1; !notice.empty() && row <= size_.rows; ++row) {
    std::string_view part = notice.substr(0, static_cast<std::size_t>(width));
    out += "\x1b[" + std::to_string(row) + ";1H";
    out += part;
    notice.remove_prefix(part.size());
  }
  send(out);
  writer_ = WriterState{};
}

void TerminalBackend::present(const CellGrid& grid, const CursorState& cursor) {
  model_ = grid;
  cursor_ = cursor;
  haveModel_ = true;
  if (!started_ || !largeEnough()) return;
  send(writeFrame(writer_, model_, cursor_, style_));
}

void TerminalBackend::handleResize() {
  const bool wasTooSmall = !largeEnough();
  size_ = io_.size();
  style_.terminalColumns = size_.columns;
  if (!started_) return;
  if (!largeEnough()) {
    showNotice();
    return;
  }
  if (wasTooSmall) dropUnseenInput();
  if (!largeEnough() || ending_) return;  // shrunk again, or told to end, meanwhile
  writer_ = WriterState{};
  if (haveModel_) {
    send(writeFrame(writer_, model_, cursor_, style_));
  } else {
    send("\x1b[0m\x1b[H\x1b[2J");  // take the notice away until the first frame
  }
}

void TerminalBackend::dropUnseenInput() {
  // The bytes go through the decoder all the same, so that a paste or a
  // sequence they begin or end leaves it in the right state. A paste that
  // began before the terminal shrank goes on whole: its first part is with
  // its reader already.
  bool keepingPaste = decoder_.inPaste();
  std::vector<Key> keys;
  for (;;) {
    const TerminalIo::Event event = io_.wait(0, true);
    if (event == TerminalIo::Event::kInput) {
      const std::string bytes = io_.read();
      if (bytes.empty()) {
        requestEnd();
        return;
      }
      decoder_.feed(bytes, keys);
      for (const Key& key : keys) {
        if (!keepingPaste) continue;
        queue_.push_back(key);
        keepingPaste = !key.isPasteEnd();
      }
      keys.clear();
      continue;
    }
    if (event == TerminalIo::Event::kEnd) requestEnd();
    if (event == TerminalIo::Event::kResize) handleResize();
    break;
  }
  // A paste that began unseen is dropped to its end, also the part still
  // on its way; a lone Esc or the start of a sequence is no key either.
  droppingPaste_ = decoder_.inPaste() && !keepingPaste;
  if (!decoder_.inPaste() && decoder_.pending()) decoder_.flush(keys);
  escapeSince_ = -1;
}

void TerminalBackend::requestEnd() {
  if (ending_) return;
  ending_ = true;
  if (endHandler_) {
    endHandler_();
    return;
  }
  restore();
  std::exit(1);
}

void TerminalBackend::decodeInput(const std::string& bytes) {
  std::vector<Key> keys;
  decoder_.feed(bytes, keys);
  for (const Key& key : keys) {
    if (droppingPaste_) {
      droppingPaste_ = !key.isPasteEnd();
      continue;
    }
    queue_.push_back(key);
  }
  // A lone Esc held after new bytes is the last of them: an Esc held
  // before is decided by now, together with what came after it, so the
  // window is counted afresh from here.
  escapeSince_ = decoder_.holdsLoneEscape() ? clock_() : -1;
}

void TerminalBackend::flushDecoder() {
  std::vector<Key> keys;
  decoder_.flush(keys);
  queue_.insert(queue_.end(), keys.begin(), keys.end());
  escapeSince_ = -1;
}

int TerminalBackend::escapeWindowLeft() {
  const long long left = escapeSince_ + escapeDelayMs_ - clock_();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

bool TerminalBackend::pump(int timeoutMs, bool flush, int wakeFd) {
  bool wantInput = largeEnough();
  const TerminalIo::Event event = wakeFd >= 0 ? io_.waitOrWake(timeoutMs, wantInput, wakeFd)
                                              : io_.wait(timeoutMs, wantInput);
  switch (event) {
    case TerminalIo::Event::kInput: {
      std::string bytes = io_.read();
      if (bytes.empty()) {
        requestEnd();
      } else {
        decodeInput(bytes);
      }
      break;
    }
    case TerminalIo::Event::kTimeout:
      if (flush && wantInput && decoder_.pending()) flushDecoder();
      break;
    case TerminalIo::Event::kResize:
      handleResize();
      break;
    case TerminalIo::Event::kEnd:
      requestEnd();
      break;
    case TerminalIo::Event::kWake:
      return true;
  }
  return false;
}

bool TerminalBackend::keyWaiting() {
  if (ending_) return true;
  // The terminal is looked at also while keys are queued: a long task that
  // only asks whether a key waits (a download) must still meet an end
  // request, or the terminal going away, at once.
  pump(0, false);
  if (!queue_.empty() || ending_) return true;
  // A lone Esc is a key only once its window is over; the rest of a
  // terminal's sequence is on its way.
  if (decoder_.holdsLoneEscape()) {
    if (escapeWindowLeft() > 0) return false;
    flushDecoder();
    return !queue_.empty();
  }
  return decoder_.pending();
}

Key TerminalBackend::readKey() {
  for (;;) {
    if (!queue_.empty()) {
      Key k = queue_.front();
      queue_.pop_front();
      return k;
    }
    if (ending_) return Key::character(0x1B);
    if (!largeEnough()) {
      pump(-1, false);
      continue;
    }
    // Inside a paste its rest is waited for without limit (the decoder
    // decides nothing of it early).
    if (decoder_.holdsLoneEscape())
      pump(escapeWindowLeft(), true);
    else if (decoder_.pending() && !decoder_.inPaste())
      pump(kSequenceDelayMs, true);
    else
      pump(-1, false);
  }
}

WaitResult TerminalBackend::waitForInput(int wakeFd, int timeoutMs) {
  const long long deadline = timeoutMs < 0 ? -1 : clock_() + timeoutMs;
  for (;;) {
    if (keyWaiting()) return WaitResult::kKey;
    int left = -1;
    if (deadline >= 0) {
      const long long rest = deadline - clock_();
      left = rest > 0 ? static_cast<int>(std::min<long long>(rest, INT_MAX)) : 0;
    }
    // What the decoder holds is decided as readKey decides it: a lone Esc
    // at the end of its window, the rest of a sequence after its delay.
    int step = left;
    bool flush = false;
    if (largeEnough() && decoder_.pending() && !decoder_.inPaste()) {
      const int held = decoder_.holdsLoneEscape() ? escapeWindowLeft() : kSequenceDelayMs;
      if (left < 0 || held <= left) {
        step = held;
        flush = true;
      }
    }
    if (pump(step, flush, wakeFd)) return WaitResult::kWake;
    if (!queue_.empty() || ending_) return WaitResult::kKey;
    if (deadline >= 0 && clock_() >= deadline) return keyWaiting() ? WaitResult::kKey : WaitResult::kTimeout;
  }
}

void TerminalBackend::bell() {
  if (started_) send(profile_.bell);
}

}  // namespace vorn::screen
