#pragma once
// The help viewer: the topics of a help file (help_file.h) behind an index.
//
//   open       reads the file for a topic window and colours: 0 or a
//              HelpStatus
//   pickTopic  shows the index, the topic titles in columns, and lets the
//              user choose: the topic's number, or 0 for Esc
//   showTopic  shows one topic in the topic window, scrolled with the keys
//              below, until Esc; false when there is no such topic
//   close      forgets the file
//
// Both windows are framed, save the screen beneath them and give it back
// when they go, so the caller's screen (and its text window) is as it was
// after every pick and every topic. The cursor is hidden while a window is
// up and put back afterwards, where it was and as visible as it was.
//
// Index keys: Up/^E and Down/^X a row, Left/^S and Right/^D an entry,
// PgUp/^R and PgDn/^C a window full, Home/Ctrl-PgUp and End/Ctrl-PgDn the
// first and last entry, a letter or digit the next title that starts with
// it, Enter chooses, Esc leaves. Topic keys: Up/^E, Down/^X a line, PgUp/^R,
// PgDn/^C a window full, Home/Ctrl-PgUp and End/Ctrl-PgDn the start and
// the end, Esc back. Arrows on the frames show that there is more above
// or below.
//
// The viewer borrows the Screen, which must outlive it.

#include <cstdint>
#include <string>

#include "screen/help_file.h"
#include "screen/rect.h"
#include "screen/screen.h"

namespace vorn::screen {

struct HelpColours {
  std::uint8_t frameAttr = 0x07;     // frames, their hints and arrows
  std::uint8_t titleAttr = 0x07;     // window titles
  std::uint8_t textAttr = 0x07;      // topic text and index entries
  std::uint8_t selectedAttr = 0x70;  // the chosen index entry
};

struct HelpWindowSpec {
  Rect topicWindow;   // outer corners of the topic window, frame included
  int columns = 2;    // index columns
  HelpColours colours;
};

class HelpViewer {
 public:
  explicit HelpViewer(Screen& screen) : screen_(&screen) {}

  // Reads the help file. A topic line may be as wide as the topic window's
  // inside less a blank at either side. Returns kHelpOpened or the
  // HelpStatus that refused the file (kHelpNoWindow when the window does not
  // lie on the screen or has no room inside); a failed open leaves the
  // viewer closed.
  int open(const std::string& path, const HelpWindowSpec& spec);
  // The index window's outer left column and its top and bottom rows; its
  // width fits the titles (clipped at the screen's right edge). 0 when the
  // viewer is closed or the window cannot be shown.
  int pickTopic(int left, int top, int bottom);
  // Topic numbers run from 1 to topicCount().
  bool showTopic(int topic);
  void close();

  bool isOpen() const { return open_; }
  int topicCount() const { return static_cast<int>(document_.topics.size()); }
  const HelpDocument& document() const { return document_; }
  // The line of the file that broke the format after a kHelpDamaged open.
  int errorLine() const { return errorLine_; }

 private:
  Screen* screen_;
  HelpWindowSpec spec_;
  HelpDocument document_;
  bool open_ = false;
  int errorLine_ = 0;
  int lastPicked_ = 0;  // index entry selected when the index comes back
};

}  // namespace vorn::screen
