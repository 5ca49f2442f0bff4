#pragma once
// The file-name question of the download and the file viewer, on the
// bottom text row of the communication window (row 24, column 2): at most
// 30 characters, starting empty, prompt and text in one colour. A line end
// follows on the console whether or not the user escaped. The name is
// used as typed, relative to the current directory, without a default
// extension.
//
// Only regular files are opened (platform/regular_file.h), without
// blocking: a missing file gives "File not found : " with the name, 18
// blanks and a line end; a directory, FIFO, device or unreadable file says
// which in one line.

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/screen.h"

namespace vorn::link {

inline constexpr int kFileNameLength = 30;
inline constexpr std::string_view kFileNotFound = "File not found : ";

// Returns the open descriptor (the caller closes it) and the name typed,
// or -1 when the user escaped or the file cannot be read (the window has
// said why).
int askForFile(screen::Screen& screen, std::string_view prompt, std::uint8_t colour, std::string* name);

}  // namespace vorn::link
