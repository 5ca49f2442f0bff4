#pragma once
// Code page 437, the PC's character set, and Unicode.
//
// Every one of the 256 codes has a glyph: 0x00 is shown as a blank, 0x01 -
// 0x1F and 0x7F as the PC's symbols (smiley, card suits, arrows, house),
// 0x80 - 0xFE as the accented letters, box drawing and mathematical signs,
// 0xFF as a no-break space.

#include <cstdint>
#include <optional>
#include <string>

namespace vorn::screen {

// The Unicode code point shown for a code page 437 byte.
char32_t cp437ToUnicode(std::uint8_t code);
// The code page 437 byte for a code point: ASCII 0x20..0x7E as itself, and
// the codes 0x80..0xFF by their glyph; nullopt for everything else (the
// control-code glyphs are not typed into the text).
std::optional<std::uint8_t> unicodeToCp437(char32_t cp);
// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace vorn::screen
