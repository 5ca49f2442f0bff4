#pragma once
// Small string helpers of the kit: padding, tab expansion, case, and
// numbers as decimal or hexadecimal text and back. Text is bytes (code page
// 437); only ASCII letters change case.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::platform {

// `text` followed by blanks (or `fill`) up to `width`; a longer text is
// returned whole, not cut.
std::string padRight(std::string_view text, std::size_t width, char fill = ' ');
// Blanks (or `fill`) before `text` up to `width`.
std::string padLeft(std::string_view text, std::size_t width, char fill = ' ');
// Tabs replaced by blanks up to the next stop; stops every `stop` columns
// (8), counted from the start of `text`.
std::string expandTabs(std::string_view text, int stop = 8);
std::string upperCase(std::string_view text);
std::string lowerCase(std::string_view text);
// Shortens `text` to at most `width` characters by putting "..." in place
// of its middle (path names in fixed-size boxes); shorter texts unchanged.
std::string shortenMiddle(std::string_view text, std::size_t width);
// Decodes the UTF-8 sequence at text[*i] and moves *i past it. Nullopt for
// a malformed sequence (stray continuation byte, overlong form, surrogate,
// beyond U+10FFFF, cut short), *i then unchanged.
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t* i);
// `text` made fit for a terminal's standard output or error: well-formed
// UTF-8 stays as it is; control characters (C0, DEL and C1, raw or as
// UTF-8) and bytes that are no UTF-8 become "\xHH", so that a name read
// from a file cannot send the terminal a command.
std::string terminalSafe(std::string_view text);

// Decimal text without leading zeros or blanks: -12 -> "-12".
std::string decimal(long value);
// Decimal right-aligned in `width` columns.
std::string decimal(long value, std::size_t width);
// Exactly four upper-case hexadecimal digits: 0x00AF -> "00AF".
std::string hex4(std::uint16_t value);
// Two upper-case hexadecimal digits.
std::string hex2(std::uint8_t value);

// The inverse conversions accept exactly the digits (no blanks or signs,
// except a leading '-' for decimal); nullopt for anything else or an
// out-of-range value.
std::optional<long> parseDecimal(std::string_view text);
// One to four hexadecimal digits, either case.
std::optional<std::uint16_t> parseHex4(std::string_view text);

}  // namespace vorn::platform
