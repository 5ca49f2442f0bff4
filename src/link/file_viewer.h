#pragma once
// The file viewer (F2 in the communication window): a text file, read-only,
// in the rows above the window - row 1 its title line, rows 2 to B + 1 the
// file, where B is the editor window's bottom row at the moment - while the
// terminal keeps running below. Home, Up, Down, PgUp and PgDn page through
// it. The file is read into memory once, as a list of lines, and is
// discarded when the user leaves the communication window.
//
// Reading: LF ends a line and a CR just before it is dropped (CR LF and LF
// files alike); a Ctrl-Z (0x1A) or the physical end ends the file, and
// text before a Ctrl-Z or the end is the last line. Of a line longer than
// 255 characters the first 255 are kept and the rest is skipped. The
// lines held are bounded (kMemoryLimit bytes with their bookkeeping):
// reading stops there as it would when memory ran out, with " Out of
// memory ... file truncated". A read error stops reading too, with
// " Read error ... file truncated"; the lines read so far can be viewed.
//
// Paging. viewPosition is the line the next repaint starts from; after a
// repaint it is the line after the last one shown, or the last line itself
// when the page reached it. A key moves viewPosition back by n lines
// (stopping at the first line) and repaints: PgDn 0, Down B - 1, Up B + 1,
// PgUp 2B; Home goes to the first line. An empty file shows an empty page
// and the keys do nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "screen/screen.h"

namespace vorn::link {

// One line of the file, stored with exactly its own length (at most 255).
struct ViewerLine {
  std::string text;
};

enum class ViewerLoad { kDone, kOutOfMemory, kReadError };

class FileViewer {
 public:
  static constexpr std::size_t kLineLimit = 255;
  static constexpr std::size_t kMemoryLimit = 32u << 20;

  struct Colours {
    std::uint8_t frameColour;  // the prompt, and the page's cells
    std::uint8_t labelColour;  // the title line
  };

  // memoryLimit bounds what the lines may take (tests give a small one).
  explicit FileViewer(std::size_t memoryLimit = kMemoryLimit) : memoryLimit_(memoryLimit) {}

  bool active() const { return active_; }
  // F2: the "File to view : " question, "Loading ....", the title line, the
  // lines read, " Done" (or why reading stopped), the first page. Nothing
  // while the viewer is active.
  void view(screen::Screen& screen, const Colours& colours, int editorBottom);
  // Home, Up, Down, PgUp, PgDn (their scan codes) on the lines held; other
  // keys do nothing.
  void navigate(screen::Screen& screen, std::uint8_t scan, int editorBottom);
  // Frees the lines; the viewer becomes inactive. The rows keep what they
  // show until the editor draws them.
  void discard();

  // Reads the lines of an open file (the descriptor stays open), replacing
  // those held. Public for tests.
  ViewerLoad load(int fd);
  const std::vector<ViewerLine>& lines() const { return lines_; }
  std::size_t viewPosition() const { return viewPosition_; }
  void repaint(screen::Screen& screen, int editorBottom);

 private:
  void show(screen::Screen& screen, int row, const ViewerLine* line) const;

  std::size_t memoryLimit_;
  bool active_ = false;
  std::vector<ViewerLine> lines_;
  std::size_t viewPosition_ = 0;  // firstLine is lines_[0]
  int readErrno_ = 0;
};

// The title line, 80 characters.
std::string viewerTitle();

}  // namespace vorn::link
