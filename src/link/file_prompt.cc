/*
 * Turns a typed name into an open descriptor or -1, so callers need to test only the sign; a
 * refusal has already been reported on the console by then.
 */
#include "link/file_prompt.h"

#include "link/terminal_text.h"
#include "platform/regular_file.h"
#include "screen/console.h"
#include "screen/line_input.h"

namespace vorn::link {

int askForFile(screen::Screen& screen, std::string_view prompt, std::uint8_t colour, std::string* name) {
  screen::LineInputSpec spec;
  spec.row = 24;
  spec.column = 2;
  spec.maxLength = kFileNameLength;
  spec.prompt = std::string(prompt);
  spec.promptAttr = colour;
  spec.textAttr = colour;
  const screen::LineInputResult typed = screen::lineInput(screen, spec);
  screen::consoleWriteLine(screen);
  // An escape leaves *name untouched, while a refused open does not: the name is set first, so it
  // then holds the one that failed.
  if (typed.escaped) return -1;
  *name = typed.text;
  platform::OpenRefusal why = platform::OpenRefusal::kNone;
  const int fd = platform::openRegularFile(typed.text, &why);
  if (fd >= 0) return fd;
  if (why == platform::OpenRefusal::kMissing) {
    screen::consoleWriteLine(screen, std::string(kFileNotFound) + typed.text + std::string(18, ' '));
  } else {
    writeNotice(screen, noticeWithName("Cannot read ", typed.text,
                                       " : " + std::string(platform::describeRefusal(why))));
  }
  return -1;
}

}  // namespace vorn::link
