/*
 * Reads a text file into a list of lines and pages through it in the rows above a terminal window.
 * view() asks for the file, has load() fill the list and paints the first page; navigate() then
 * moves viewPosition_ and repaints from there. As repaint() leaves viewPosition_ at the end of
 * what it drew, key distances count from there, not from the top of the page. After a file has
 * been opened, discard() must run before view() takes another.
 */
#include "link/file_viewer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "link/file_prompt.h"
#include "platform/text_helpers.h"
#include "screen/console.h"
#include "screen/frame.h"
#include "screen/key.h"

namespace vorn::link {
namespace {

constexpr char kCtrlZ = 0x1A;
// What a held line costs beyond its text (the record and the string).
constexpr std::size_t kLineOverhead = sizeof(ViewerLine) + 16;

}  // namespace

std::string viewerTitle() {
  return std::string(13, ' ') + "File Viewer" + std::string(3, ' ') + "-" + std::string(4, ' ') + "Use" +
         std::string(2, ' ') + "\x18 \x19 " + "PgUp PgDn Home" + std::string(25, ' ');
}

ViewerLoad FileViewer::load(int fd) {
  lines_.clear();
  viewPosition_ = 0;
  std::size_t held = 0;
  std::string line;
  bool inLine = false;     // the line has bytes not yet stored
  bool pendingCr = false;  // a CR that is dropped if an LF follows
  auto append = [&](char c) {
    if (line.size() < kLineLimit) line += c;  // the rest of a long line is skipped
  };
  // The overhead is charged for empty lines too, so a file of bare LFs also meets the bound. A
  // line that does not fit is not held at all.
  auto store = [&]() -> bool {
    const std::size_t cost = line.size() + kLineOverhead;
    if (held + cost > memoryLimit_) return false;
    try {
      lines_.push_back(ViewerLine{line});
    } catch (const std::bad_alloc&) {
      return false;
    }
    held += cost;
    line.clear();
    inLine = false;
    return true;
  };
  // A CR still pending here has no LF after it, so it is text. inLine keeps "a\n" from gaining a
  // second, empty line.
  auto finish = [&]() {
    if (pendingCr) append('\r');
    return !inLine || store() ? ViewerLoad::kDone : ViewerLoad::kOutOfMemory;
  };
  static constexpr std::size_t kChunk = 64 * 1024;
  std::string buffer(kChunk, '\0');
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), kChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved at once, because view() closes the descriptor before it turns the number into text,
      // and close() may change errno.
      readErrno_ = errno;
      return ViewerLoad::kReadError;
    }
    if (n == 0) return finish();
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[static_cast<std::size_t>(i)];
      if (c == kCtrlZ) return finish();
      if (c == '\n') {
        pendingCr = false;
        if (!store()) return ViewerLoad::kOutOfMemory;
        continue;
      }
      inLine = true;
      // The CR held back was not followed by an LF, so it goes in ahead of c: "\r\r\n" stores one
      // CR and drops the other.
      if (pendingCr) append('\r');
      pendingCr = c == '\r';
      if (!pendingCr) append(c);
    }
  }
}

void FileViewer::view(screen::Screen& screen, const Colours& colours, int editorBottom) {
  if (active_) return;
  std::string name;
  const int fd = askForFile(screen, "File to view : ", colours.frameColour, &name);
  if (fd < 0) return;
  // Set before reading, so an empty file or a read error also leaves the viewer active.
  active_ = true;
  screen::consoleWrite(screen, "Loading ....");
  screen.writeString(1, 1, viewerTitle(), colours.labelColour);
  // Gives the page its colour: show() writes characters only and keeps these attributes.
  screen::fillRect(screen, screen::Rect{1, 2, screen::kColumns, editorBottom + 1}, ' ', colours.frameColour);
  screen.present();  // "Loading ...." stays in view while a long file is read
  const ViewerLoad result = load(fd);
  ::close(fd);
  switch (result) {
    case ViewerLoad::kDone:
      screen::consoleWriteLine(screen, " Done");
      break;
    case ViewerLoad::kOutOfMemory:
      screen::consoleWriteLine(screen, " Out of memory ... file truncated");
      break;
    case ViewerLoad::kReadError:
      screen::consoleWriteLine(screen, std::string(" Read error (") + std::strerror(readErrno_) + ") ... file truncated");
      break;
  }
  viewPosition_ = 0;
  repaint(screen, editorBottom);
}

void FileViewer::show(screen::Screen& screen, int row, const ViewerLine* line) const {
  std::string text = line ? platform::expandTabs(line->text) : std::string();
  if (text.size() > kLineLimit) text.resize(kLineLimit);
  text.resize(screen::kColumns, ' ');
  screen.writeStringKeepAttr(row, 1, text);
}

void FileViewer::repaint(screen::Screen& screen, int editorBottom) {
  const int last = editorBottom + 1;
  int row = 2;
  if (!lines_.empty()) {
    std::size_t p = viewPosition_;
    while (row <= last && p + 1 < lines_.size()) show(screen, row++, &lines_[p++]);
    if (p + 1 == lines_.size() && row <= last) show(screen, row++, &lines_[p]);
    viewPosition_ = p;
  }
  while (row <= last) show(screen, row++, nullptr);
}

void FileViewer::navigate(screen::Screen& screen, std::uint8_t scan, int editorBottom) {
  if (lines_.empty()) return;
  const std::size_t b = static_cast<std::size_t>(editorBottom);
  std::size_t back = 0;
  switch (scan) {
    case screen::scan::kHome:
      viewPosition_ = 0;
      repaint(screen, editorBottom);
      return;
    case screen::scan::kPgDn:
      back = 0;
      break;
    case screen::scan::kDown:
      back = b - 1;
      break;
    case screen::scan::kUp:
      back = b + 1;
      break;
    case screen::scan::kPgUp:
      back = 2 * b;
      break;
    default:
      return;
  }
  // The indexes are unsigned, so the test stops a wrap below zero. With B = 18 the first page of a
  // long file ends at 18; Down goes back 17 to index 1, the second line.
  viewPosition_ = viewPosition_ > back ? viewPosition_ - back : 0;
  repaint(screen, editorBottom);
}

void FileViewer::discard() {
  // Swapping with an empty vector gives the storage back; clear() would keep the capacity.
  std::vector<ViewerLine>().swap(lines_);
  viewPosition_ = 0;
  active_ = false;
}

}  // namespace vorn::link
