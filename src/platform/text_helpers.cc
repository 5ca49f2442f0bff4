/*
 * Turns byte strings and numbers into padded, case-changed, shortened, escaped or hexadecimal
 * text, and reads numbers back. The functions keep no state between calls; decodeUtf8 alone also
 * moves an index that belongs to the caller. terminalSafe leans on decodeUtf8 to tell whole
 * sequences from stray bytes, and the two-argument decimal goes through padLeft. Input that cannot
 * be decoded or parsed comes back as nullopt.
 */
#include "platform/text_helpers.h"

#include <charconv>
#include <climits>

namespace vorn::platform {

std::string padRight(std::string_view text, std::size_t width, char fill) {
  std::string out(text);
  // The size test must come first: the subtraction is unsigned, so width 3 with six bytes would
  // wrap round to a huge count.
  if (out.size() < width) out.append(width - out.size(), fill);
  return out;
}

std::string padLeft(std::string_view text, std::size_t width, char fill) {
  std::string out;
  if (text.size() < width) out.assign(width - text.size(), fill);
  out += text;
  return out;
}

std::string expandTabs(std::string_view text, int stop) {
  // A stop below 1 becomes 8, which also keeps the remainder below from dividing by zero.
  if (stop < 1) stop = 8;
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\t') {
      // out.size() serves as the current column. After "abc" the tab adds 8 - 3 = 5 blanks, and at
      // a stop it adds a full 8. A line feed counts as a column and does not restart the stops.
      out.append(static_cast<std::size_t>(stop) - out.size() % static_cast<std::size_t>(stop), ' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string shortenMiddle(std::string_view text, std::size_t width) {
  if (text.size() <= width) return std::string(text);
  // With three columns or fewer the dots would leave no room for text, so the start is shown
  // alone.
  if (width <= 3) return std::string(text.substr(0, width));
  std::size_t keep = width - 3;
  // An odd remainder goes to the tail: width 12 keeps 9 characters, 4 in front and 5 behind.
  std::size_t head = keep / 2;
  std::size_t tail = keep - head;
  std::string out(text.substr(0, head));
  out += "...";
  out += text.substr(text.size() - tail);
  return out;
}

namespace {

bool isContinuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

}  // namespace

// The lead byte fixes the length and the first payload bits, and the bytes after it add six bits
// each. *i must be below text.size(), because the lead byte is read before the length check.
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t* i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(*i);
  if (lead < 0x80) {
    ++*i;
    return lead;
  }
  int length;
  char32_t cp;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    // The narrower second byte shuts out overlong forms after 0xE0 and surrogates after 0xED.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    // Likewise, below 0x90 after 0xF0 is overlong, and above 0x8F after 0xF4 lies past U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return std::nullopt;
  }
  if (*i + static_cast<std::size_t>(length) > text.size()) return std::nullopt;
  const unsigned char second = byte(*i + 1);
  if (second < low || second > high) return std::nullopt;
  for (int k = 1; k < length; ++k) {
    const unsigned char b = byte(*i + static_cast<std::size_t>(k));
    if (!isContinuation(b)) return std::nullopt;
    // For C3 A9 the lead gives 3, and 3 * 64 + 0x29 makes 0xE9.
    cp = (cp << 6) | (b & 0x3F);
  }
  *i += static_cast<std::size_t>(length);
  return cp;
}

std::string terminalSafe(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  const auto escape = [&](unsigned char b) {
    out += "\\x";
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  };
  while (!text.empty()) {
    const unsigned char b = static_cast<unsigned char>(text.front());
    if (b >= 0x20 && b < 0x7F) {
      out += text.front();
      text.remove_prefix(1);
      continue;
    }
    std::size_t next = 0;
    const std::optional<char32_t> codePoint = decodeUtf8(text, &next);
    // A malformed sequence gives up one byte only, so decoding starts afresh at the byte after it.
    // A decoded control such as C2 9B has both of its bytes escaped.
    if (!codePoint || *codePoint < 0xA0) {
      // A byte that is no UTF-8, or a control character (C0, DEL, C1).
      const std::size_t taken = codePoint ? next : 1;
      for (std::size_t i = 0; i < taken; ++i) escape(static_cast<unsigned char>(text[i]));
      text.remove_prefix(taken);
      continue;
    }
    out += text.substr(0, next);
    text.remove_prefix(next);
  }
  return out;
}

std::string decimal(long value) { return std::to_string(value); }

std::string decimal(long value, std::size_t width) { return padLeft(std::to_string(value), width); }

std::string hex4(std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(4, '0');
  // The lowest nibble goes into the last place first, and places not reached by a set bit still
  // receive '0'.
  for (int i = 3; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    value = static_cast<std::uint16_t>(value >> 4);
  }
  return out;
}

std::string hex2(std::uint8_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[value >> 4], kDigits[value & 0xF]};
}

std::optional<long> parseDecimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view digits = text[0] == '-' ? text.substr(1) : text;
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  long value = 0;
  // The loop above has settled the syntax, so what from_chars adds is the range check: too many
  // digits for a long set ec.
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint16_t> parseHex4(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    // Four digits at most keep value within 0xFFFF, so the cast below loses nothing.
    value = value * 16 + static_cast<unsigned>(d);
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace vorn::platform
