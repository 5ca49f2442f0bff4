#include "screen/terminal_backend.h"

namespace vorn::screen {

bool loadTerminalProfile(const char*, int, TerminalProfile* profile, std::string*) {
  *profile = TerminalProfile{};
  return true;
}

bool wantsMonochrome(const TerminalProfile& profile, bool noColor) { return noColor || profile.colours < 8; }

TerminalBackend::TerminalBackend(TerminalIo& io, TerminalProfile profile, bool monochrome)
    : io_(io), profile_(std::move(profile)), monochrome_(monochrome), decoder_(profile_.keys) {}

TerminalBackend::~TerminalBackend() { restore(); }

std::unique_ptr<TerminalBackend> TerminalBackend::openStandard(platform::SignalMonitor*, std::string* error) {
  if (error) *error = "not yet available";
  return nullptr;
}

bool TerminalBackend::start() { return false; }
void TerminalBackend::restore() {}
void TerminalBackend::present(const CellGrid& grid, const CursorState& cursor) {
  model_ = grid;
  cursor_ = cursor;
}
bool TerminalBackend::keyWaiting() { return false; }
Key TerminalBackend::readKey() { return Key::character(0x1B); }
void TerminalBackend::bell() {}
void TerminalBackend::suspend() {}
void TerminalBackend::resume() {}
void TerminalBackend::pump(int) {}
void TerminalBackend::handleResize() {}
void TerminalBackend::requestEnd() {}
void TerminalBackend::redrawAll() {}

}  // namespace vorn::screen
