#include "link/comm_window.h"

#include <chrono>

#include "link/download.h"
#include "link/terminal_text.h"
#include "screen/console.h"

namespace vorn::link {
namespace {

namespace scan = screen::scan;
constexpr std::uint8_t kF2 = scan::kF1 + 1;
constexpr std::uint8_t kF6 = scan::kF1 + 5;
constexpr std::uint8_t kF7 = scan::kF1 + 6;
constexpr std::uint8_t kF8 = scan::kF1 + 7;
constexpr std::uint8_t kF9 = scan::kF1 + 8;
constexpr std::uint8_t kF10 = scan::kF1 + 9;

constexpr int kKeyLineColumn = 5;
// Received bytes written between two looks at the keyboard.
constexpr std::size_t kReceiveRun = 256;
// While bytes keep coming the frame is shown at most at this pace, not at
// every pass or every empty ring; a key shows it at once.
constexpr auto kShowEvery = std::chrono::milliseconds(20);

struct LegendPiece {
  const char* key;
  const char* label;
};
constexpr LegendPiece kCommKeyLine[] = {
    {"F1", "-Help  "},      {"F2", "-View  "},        {"F6", "-Download  "},
    {"F7", "-Editor  "},    {"F8,F9", "-Resize  "},   {"F10", "-Close window "},
};

void blankRowKeepingAttributes(screen::Screen& screen, int row) {
  screen.writeStringKeepAttr(row, 1, std::string(screen::kColumns, ' '));
}

}  // namespace

std::string buildCommKeyLine() {
  std::string line;
  for (const LegendPiece& p : kCommKeyLine) {
    line += screen::kPaletteSwitch;
    line += '\x01';
    line += p.key;
    line += screen::kPaletteSwitch;
    line += '\x02';
    line += p.label;
  }
  return line;
}

void CommWindow::drawKeyLine(const CommWindowContext& context) {
  screen::writeColoured(screen_, context.palette, kKeyLineColumn, screen::kRows, buildCommKeyLine());
}

void CommWindow::setUp(const CommWindowContext& context, int& editorBottom) {
  editorBottom = kCommSetUpBottom;
  for (int row = editorBottom + 2; row <= screen::kRows; ++row) blankRowKeepingAttributes(screen_, row);
  screen::WindowSpec spec;
  spec.box = screen::Rect{1, editorBottom + 2, screen::kColumns, screen::kRows};
  spec.framed = true;
  spec.cleared = true;
  spec.saveBeneath = false;
  spec.bodyAttr = spec.frameAttr = spec.titleAttr = context.frameColour;
  spec.title = " COMM WINDOW ";
  window_ = screen::Window::create(screen_, spec);
  if (window_) window_->show();
  lossReported_ = false;
  openFailure_.clear();
  if (!port_.openPort(context.settings))
    openFailure_ = noticeWithName("Cannot open ", port_.deviceName(), " : " + port_.failure());
}

void CommWindow::enter(const CommWindowContext& context, bool& open, int& editorBottom) {
  if (!open) {
    setUp(context, editorBottom);
    open = true;
  }
  drawKeyLine(context);
  if (window_) window_->activate();  // other windows may have been the text window meanwhile
  screen_.placeCursor(screen::kRows - 1, 2);
  screen_.normalCursor();  // the console's cursor, whatever the editor left
  if (!openFailure_.empty()) {
    writeNotice(screen_, openFailure_);
    openFailure_.clear();
  }

  using Clock = std::chrono::steady_clock;
  Clock::time_point shown{};  // long ago: the first wait shows the frame at once
  std::uint8_t run[kReceiveRun];
  Leave leave = Leave::kStay;
  while (leave == Leave::kStay) {
    const std::size_t n = port_.takeReceived(run, kReceiveRun);
    if (n > 0) {
      for (std::size_t i = 0; i < n; ++i) screen::consolePut(screen_, run[i]);
      if (!screen_.keyWaiting()) {
        if (Clock::now() - shown >= kShowEvery) {
          screen_.present();
          shown = Clock::now();
        }
        continue;
      }
    } else {
      reportLostDevice();
      // The wake-up is cleared before the ring is looked at again, so that
      // bytes that came in between are seen now or end the wait.
      port_.clearWake();
      if (port_.held() > 0) continue;
      if (!screen_.keyWaiting()) {
        const auto since = Clock::now() - shown;
        if (since < kShowEvery) {
          // Bytes came a moment ago and more may follow: the frame waits
          // for its turn, so that a fast board does not cost a frame per
          // read (keys still end the wait at once, and readKey shows it).
          const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kShowEvery - since).count() + 1;
          if (screen_.backend().waitForInput(port_.wakeFd(), static_cast<int>(left)) != screen::WaitResult::kKey)
            continue;
        } else {
          const screen::WaitResult woken = screen_.waitForKeyOrWake(port_.wakeFd(), -1);
          shown = Clock::now();
          if (woken != screen::WaitResult::kKey) continue;
        }
      }
    }
    leave = handleKey(context, screen_.readKey(), open, editorBottom);
  }
  if (viewer_.active()) viewer_.discard();
}

CommWindow::Leave CommWindow::handleKey(const CommWindowContext& context, screen::Key key, bool& open,
                                        int& editorBottom) {
  if (!key.extended()) {
    sendToBoard(screen_, port_, key.ch);
    return Leave::kStay;
  }
  switch (key.scan) {
    case scan::kF1:
      if (context.help) {
        const int row = screen_.cursorRow(), column = screen_.cursorColumn();
        context.help();
        if (window_) window_->activate();
        screen_.placeCursor(row, column);
      }
      break;
    case kF2:
      viewer_.view(screen_, FileViewer::Colours{context.frameColour, context.labelColour}, editorBottom);
      break;
    case kF6:
      downloadCommand(screen_, port_, context.frameColour, pacingFromEnvironment(context.env));
      break;
    case kF7:
      return Leave::kToEditor;
    case kF8:
      grow(context, editorBottom);
      break;
    case kF9:
      shrink(context, editorBottom);
      break;
    case kF10:
      close(open, editorBottom);
      return Leave::kClose;
    case scan::kHome:
    case scan::kUp:
    case scan::kPgUp:
    case scan::kDown:
    case scan::kPgDn:
      if (viewer_.active()) viewer_.navigate(screen_, key.scan, editorBottom);
      break;
    default:
      break;
  }
  return Leave::kStay;
}

void CommWindow::grow(const CommWindowContext& context, int& editorBottom) {
  if (editorBottom <= kCommLargestBottom) return;
  --editorBottom;
  blankRowKeepingAttributes(screen_, editorBottom + 2);
  blankRowKeepingAttributes(screen_, screen::kRows);
  if (window_) {
    window_->move(-1, 0);
    window_->resize(1, 0);
  }
  drawKeyLine(context);
}

void CommWindow::shrink(const CommWindowContext& context, int& editorBottom) {
  if (editorBottom >= kCommSetUpBottom) return;
  ++editorBottom;
  blankRowKeepingAttributes(screen_, screen::kRows);
  if (window_) {
    // The text area gives up its bottom row. When that is the row the
    // board is writing, the text scrolls up first, so that this line stays
    // in view and what arrives next continues it.
    if (screen_.cursorRow() >= window_->inside().bottom) {
      window_->activate();
      screen::scrollTextWindowUp(screen_);
      screen_.placeCursor(screen_.cursorRow() - 1, screen_.cursorColumn());
    }
    window_->resize(-1, 0);
    window_->move(1, 0);
  }
  // The row given up (the window saved nothing beneath it) would keep the
  // old top frame line until the editor draws its legend there.
  blankRowKeepingAttributes(screen_, editorBottom + 1);
  drawKeyLine(context);
}

void CommWindow::close(bool& open, int& editorBottom) {
  if (window_) window_->remove();
  window_.reset();
  open = false;
  port_.closePort();
  editorBottom = kEditorFullBottom;
}

void CommWindow::reportLostDevice() {
  if (lossReported_ || !port_.deviceLost()) return;
  lossReported_ = true;
  writeNotice(screen_, noticeWithName("Lost ", port_.deviceName(),
                                      " : " + port_.lostReason() + " (F10, then F7 to try again)"));
}

}  // namespace vorn::link
