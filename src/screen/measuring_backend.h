#pragma once
// A headless backend (scripted keys, no terminal) that also runs every
// frame through the real frame writer and counts the bytes a terminal
// would have been sent: for benchmarks of the output per key, and for
// tests that a redraw stays small. The terminal is an 80-column ANSI one
// in 16 colours (or the palette given), with insert and delete character.

#include <cstddef>
#include <string>

#include "screen/frame_writer.h"
#include "screen/headless_backend.h"

namespace vorn::screen {

class MeasuringBackend : public HeadlessBackend {
 public:
  explicit MeasuringBackend(Palette palette = Palette::kColour16) { style_.palette = palette; }

  void present(const CellGrid& grid, const CursorState& cursor) override {
    HeadlessBackend::present(grid, cursor);
    lastFrame_ = writeFrame(state_, grid, cursor, style_);
    bytesSent_ += lastFrame_.size();
  }
  // After a child program or a resize: the next frame is sent whole.
  void resume() override {
    HeadlessBackend::resume();
    state_ = WriterState{};
  }

  std::size_t bytesSent() const { return bytesSent_; }
  // The bytes of the last frame, as the terminal would have received them.
  const std::string& lastFrame() const { return lastFrame_; }
  void resetCount() { bytesSent_ = 0; }

 private:
  WriterStyle style_;
  WriterState state_;
  std::string lastFrame_;
  std::size_t bytesSent_ = 0;
};

}  // namespace vorn::screen
