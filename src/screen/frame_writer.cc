#include "screen/frame_writer.h"

namespace vorn::screen {

std::string attributeSgr(std::uint8_t, Palette) { return "\x1b[0m"; }

std::string writeFrame(WriterState& state, const CellGrid& next, const CursorState&, const WriterStyle&) {
  state.shown = next;
  state.valid = true;
  return {};
}

}  // namespace vorn::screen
