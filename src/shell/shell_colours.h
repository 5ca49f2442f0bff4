#pragma once
// The shell's four colours: copies of the editor's palette entries 1 to 4,
// learnt once at start-up. PC attribute bytes.

#include <cstdint>

namespace vorn::shell {

struct ShellColours {
  std::uint8_t frameColour = 0x0E;      // window frames and titles, message frames
  std::uint8_t labelColour = 0x07;      // the file viewer's title line
  std::uint8_t textColour = 0x03;       // window bodies, message text
  std::uint8_t highlightColour = 0x1E;  // the assembler's error bar
};

}  // namespace vorn::shell
