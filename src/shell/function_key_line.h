#pragma once
// The key legend below the editor window: exactly 80 characters, the
// leading blank and the key names in editor palette entry 1, the labels in
// entry 2. It is a coloured string for writeColoured: the byte pair
// 0xFF n switches to palette entry n and takes no screen cell.

#include <string>

namespace vorn::shell {

inline constexpr int kFunctionKeyLineWidth = 80;

// The coloured string.
std::string buildFunctionKeyLine();
// The same line as it appears on the screen (the switch pairs removed).
std::string plainText(const std::string& coloured);

}  // namespace vorn::shell
