#pragma once
// The " ASSEMBLE " window of the assemble command, from column 20, row 10
// to column 60, row 20, and the progress of a run laid out in it (screen
// rows and columns):
//
//   row 12  "Assembling : " from column 24, the source being read from
//           column 37: "(editor)" or the include file's name
//   row 14  "    Labels :  " from column 24, the labels defined from column 38
//   row 15  "     Lines :  Total  Current" from column 24
//   row 16  the lines read in this pass from column 38, the number of the
//           line within its source from column 45
//   row 18  the pass from column 24: "         Pass 1 : reading",
//           "         Pass 2 : assembling"
//   row 19  the success line from column 24, blinking
//
// The screen reaches the terminal only when it is presented. While a run
// goes on the window presents itself at most once every kPresentInterval
// milliseconds, and looks at the clock only every kLinesPerClockCheck
// lines: a line costs the assembler a call, two stores and a count. The
// Screen and the Clock are borrowed and must outlive the window.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "asm/assembler.h"
#include "platform/clock.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "shell/shell_colours.h"

namespace vorn::shell {

class AssembleWindow final : public asm_::AssemblyProgress {
 public:
  static constexpr std::int64_t kPresentInterval = 50;  // milliseconds: 20 frames a second
  static constexpr unsigned kLinesPerClockCheck = 256;

  AssembleWindow(screen::Screen& screen, const ShellColours& colours, const platform::Clock& clock);
  ~AssembleWindow() override { close(); }
  AssembleWindow(const AssembleWindow&) = delete;
  AssembleWindow& operator=(const AssembleWindow&) = delete;

  // Shows the window (saving the screen beneath) with its fixed texts,
  // hides the cursor and presents the screen, so that the window is seen
  // before the run begins.
  void open();
  // Writes the progress as it stands into the window.
  void draw();
  // The progress, then "      Success  :  Hit any key      " in the text
  // colour with the blink bit.
  void showSuccess();
  // Takes the window off the screen, restoring what was beneath, and puts
  // the normal cursor back. Nothing happens when it is not shown.
  void close();

  // Progress of the run.
  void passStarted(int pass) override;
  void sourceChanged(std::string_view name) override;
  void lineRead(std::uint16_t totalLines, std::uint16_t sourceLine) override;
  void labelDefined(std::uint16_t labelCount) override { labels_ = labelCount; }

 private:
  void put(int row, int column, std::string_view text);

  screen::Screen& screen_;
  const ShellColours& colours_;
  const platform::Clock& clock_;
  std::optional<screen::Window> window_;
  int pass_ = 0;
  std::string source_;
  std::uint16_t labels_ = 0;
  std::uint16_t totalLines_ = 0;
  std::uint16_t sourceLine_ = 0;
  unsigned linesUntilCheck_ = kLinesPerClockCheck;
  std::int64_t lastPresent_ = 0;
};

}  // namespace vorn::shell
