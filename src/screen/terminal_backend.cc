#include "screen/terminal_backend.h"

#include <unistd.h>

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

}  // namespace

TerminalBackend::TerminalBackend(TerminalIo& io, TerminalProfile profile, bool monochrome)
    : io_(io),
      profile_(std::move(profile)),
      monochrome_(monochrome),
      style_(styleFor(profile_, monochrome)),
      decoder_(profile_.keys) {}

TerminalBackend::TerminalBackend(std::unique_ptr<TerminalIo> io, TerminalProfile profile, bool monochrome)
    : ownedIo_(std::move(io)),
      io_(*ownedIo_),
      profile_(std::move(profile)),
      monochrome_(monochrome),
      style_(styleFor(profile_, monochrome)),
      decoder_(profile_.keys) {}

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
  return std::unique_ptr<TerminalBackend>(new TerminalBackend(std::move(io), std::move(profile), mono));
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
  // What was half decoded belongs to nobody now; whole keys typed ahead stay.
  decoder_ = KeyDecoder(profile_.keys);
}

void TerminalBackend::resume() { start(); }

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
  size_ = io_.size();
  style_.terminalColumns = size_.columns;
  if (!started_) return;
  if (!largeEnough()) {
    showNotice();
    return;
  }
  writer_ = WriterState{};
  if (haveModel_) {
    send(writeFrame(writer_, model_, cursor_, style_));
  } else {
    send("\x1b[0m\x1b[H\x1b[2J");  // take the notice away until the first frame
  }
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
  queue_.insert(queue_.end(), keys.begin(), keys.end());
}

void TerminalBackend::pump(int timeoutMs) {
  bool wantInput = largeEnough();
  switch (io_.wait(timeoutMs, wantInput)) {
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
      if (wantInput && decoder_.pending() && timeoutMs != 0) {
        std::vector<Key> keys;
        decoder_.flush(keys);
        queue_.insert(queue_.end(), keys.begin(), keys.end());
      }
      break;
    case TerminalIo::Event::kResize:
      handleResize();
      break;
    case TerminalIo::Event::kEnd:
      requestEnd();
      break;
  }
}

bool TerminalBackend::keyWaiting() {
  if (!queue_.empty() || decoder_.pending()) return true;
  if (ending_) return true;
  pump(0);
  return !queue_.empty() || decoder_.pending() || ending_;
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
      pump(-1);
      continue;
    }
    pump(decoder_.pending() ? kEscapeDelayMs : -1);
  }
}

void TerminalBackend::bell() {
  if (started_) send(profile_.bell);
}

}  // namespace vorn::screen
