#pragma once
// promptInput: the one-line input on the editor's status row that find,
// replace and the block file commands use, with the remembered inputs that
// offer their last value as the default.
//
// Keys arrive through a PromptKeyReader that runs the editor's key
// dispatch, so a two-key sequence such as Ctrl-K B is one key here, and an
// exit key of the shell ends the editor run as it does anywhere else.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/key.h"
#include "screen/screen.h"

namespace vorn::editor {

// An input that keeps its value for the session. maxLength counts bytes.
struct RememberedInput {
  std::size_t maxLength = 0;
  std::string value;
};

// The four remembered inputs of find, replace and the block file commands.
struct PromptMemory {
  RememberedInput findText{30, {}};
  RememberedInput replaceText{30, {}};
  RememberedInput optionText{10, {}};
  RememberedInput blockFileName{64, {}};  // shared by block read and write
};

// What one key sequence read at a prompt is.
struct PromptKey {
  enum class Kind {
    kCharacter,  // a character to type (`character`)
    kCommand,    // a command of the CommandTable (`command`, 1 to 63)
    kExit,       // an entry of the shell's exit key list (`exitCode`)
    kOther,      // a sequence that no list binds
  };
  Kind kind = Kind::kOther;
  std::uint8_t character = 0;
  int command = 0;
  int exitCode = 0;
  screen::Key firstKey;  // the sequence's first key
};

class PromptKeyReader {
 public:
  virtual ~PromptKeyReader() = default;
  // Reads one key sequence through the key dispatch.
  virtual PromptKey readSequence() = 0;
  // Reads one key as it is (after Ctrl-P; while waiting for Esc).
  virtual screen::Key readKey() = 0;
};

// Where the status row is and the editor's four palette entries
// (1 text, 2 status row and prompts, 3 block, 4 errors).
struct StatusRow {
  screen::Screen* screen = nullptr;
  int row = 1;     // 1-based screen row
  int column = 1;  // first column of the window
  int width = screen::kColumns;
  std::uint8_t palette[4] = {0x0E, 0x07, 0x03, 0x1E};
  std::uint8_t entry(int n) const { return palette[n - 1]; }
};

enum class PromptEnd {
  kAccepted,     // the input is in RememberedInput::value
  kInterrupted,  // Ctrl-U: the command is abandoned ("*** INTERRUPTED" shown)
  kExit,         // an exit key: the editor run ends with PromptResult::exitCode
};

struct PromptResult {
  PromptEnd end = PromptEnd::kAccepted;
  int exitCode = 0;
};

inline constexpr std::uint8_t kCtrlU = 0x15;
inline constexpr std::uint8_t kCtrlR = 0x12;
inline constexpr std::uint8_t kEsc = 0x1B;

// Shows `prompt` and ": " on the status row, then the input's value as the
// default, and edits it until Enter. On Enter the input keeps what was
// typed; on Ctrl-U or an exit key it keeps its old value.
PromptResult promptInput(const StatusRow& status, std::string_view prompt, RememberedInput& input,
                         PromptKeyReader& keys);

// Clears the status row and writes `text` from its first column in
// palette entry `entry`; control bytes (below 0x20) show as ^ and their
// letter. Returns the column after the text (clipped to the row).
int writeStatusText(const StatusRow& status, std::string_view text, int entry);

// A message that needs confirmation: `text` and ". Press <ESC>" in the
// error colour, then keys are read and dropped until Esc. A text too long
// for the row loses characters from its middle (fitShown), so that its
// end and ". Press <ESC>" stay in view.
void confirmMessage(const StatusRow& status, std::string_view text, PromptKeyReader& keys);

// `text` shortened to at most `cells` cells as writeStatusText shows it (a
// control byte takes two): characters from its middle give way to "...",
// so that its beginning and its end stay. Texts that fit are unchanged.
std::string fitShown(std::string_view text, int cells);

inline constexpr std::string_view kInterruptedText = "*** INTERRUPTED";

}  // namespace vorn::editor
