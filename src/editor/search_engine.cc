#include "editor/search_engine.h"

namespace vorn::editor {
namespace {

std::uint8_t byteAt(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

bool isLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool isWordCharacter(std::uint8_t c) { return isLetter(c) || isDigit(c); }
std::uint8_t upper(std::uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 0x20) : c; }

// True when position i lies between the CR and the LF of a line end: an
// occurrence starting or ending there would tear the line end apart when
// it is replaced.
bool insideLineEnd(std::string_view s, std::size_t i) {
  return i > 0 && i < s.size() && s[i - 1] == '\r' && s[i] == '\n';
}

bool sameLetterOrEqual(std::uint8_t a, std::uint8_t b) {
  return a == b || (isLetter(a) && isLetter(b) && upper(a) == upper(b));
}

std::optional<std::size_t> matchExact(std::string_view text, SearchRange range, std::size_t at,
                                      std::string_view find, bool ignoreCase) {
  if (range.end - at < find.size()) return std::nullopt;
  for (std::size_t i = 0; i < find.size(); ++i) {
    std::uint8_t t = byteAt(text, at + i), f = byteAt(find, i);
    if (ignoreCase ? !sameLetterOrEqual(t, f) : t != f) return std::nullopt;
  }
  return at + find.size();
}

// Both sides skip characters of code 0 and characters repeating the last
// code matched; what the text skips after the last find character still
// belongs to the occurrence.
std::optional<std::size_t> matchSound(std::string_view text, SearchRange range, std::size_t at,
                                      std::string_view find) {
  if (!sameLetterOrEqual(byteAt(text, at), byteAt(find, 0))) return std::nullopt;
  int last = -1;  // no code matched yet
  std::size_t j = at + 1;
  auto skippable = [&last](int code) { return code == 0 || code == last; };
  for (std::size_t i = 1; i < find.size(); ++i) {
    int want = soundCode(byteAt(find, i));
    if (skippable(want)) continue;
    while (j < range.end && skippable(soundCode(byteAt(text, j)))) ++j;
    if (j == range.end || soundCode(byteAt(text, j)) != want) return std::nullopt;
    last = want;
    ++j;
  }
  while (j < range.end && skippable(soundCode(byteAt(text, j)))) ++j;
  return j;
}

}  // namespace

FindOptions parseFindOptions(std::string_view optionText) {
  FindOptions o;
  unsigned count = 0;
  for (char ch : optionText) {
    std::uint8_t c = upper(static_cast<std::uint8_t>(ch));
    switch (c) {
      case 'B': o.backwards = true; break;
      case 'G': o.global = true; break;
      case 'L': o.local = true; o.global = false; break;
      case 'N': o.noConfirm = true; break;
      case 'U': o.ignoreCase = true; break;
      case 'W': o.wholeWords = true; break;
      case 'S': o.soundAlike = true; o.wholeWords = true; break;
      default:
        if (isDigit(c)) {
          count = count * 10 + (c - '0');
          if (count > kMaxRepeatCount) count = kMaxRepeatCount;
        }
        break;
    }
  }
  o.count = count == 0 ? 1 : count;
  return o;
}

int soundCode(std::uint8_t c) {
  if (c < 0x20 || c >= 0x80) return 9;
  if (isDigit(c)) return 7;
  if (!isLetter(c)) return 8;  // the blank, punctuation and 0x7F
  switch (upper(c)) {
    case 'B': case 'F': case 'P': case 'V': return 1;
    case 'C': case 'G': case 'J': case 'K': case 'Q': case 'S': case 'X': case 'Z': return 2;
    case 'D': case 'T': return 3;
    case 'L': return 4;
    case 'M': case 'N': return 5;
    case 'R': return 6;
    default: return 0;  // A E H I O U W Y
  }
}

std::optional<std::size_t> matchAt(std::string_view text, SearchRange range, std::size_t at,
                                   std::string_view findText, const FindOptions& options) {
  if (range.end > text.size() || at < range.start || at > range.end) return std::nullopt;
  if (findText.empty()) return at;
  if (at == range.end) return std::nullopt;
  // Quick rejection: the first characters must agree in all bits but the
  // case bit.
  if ((byteAt(text, at) ^ byteAt(findText, 0)) & ~0x20u) return std::nullopt;
  if (options.soundAlike) return matchSound(text, range, at, findText);
  return matchExact(text, range, at, findText, options.ignoreCase);
}

bool standsAlone(std::string_view text, SearchRange range, Occurrence occurrence) {
  if (occurrence.start > range.start && isWordCharacter(byteAt(text, occurrence.start - 1))) return false;
  if (occurrence.end < range.end && isWordCharacter(byteAt(text, occurrence.end))) return false;
  return true;
}

std::optional<Occurrence> findNext(std::string_view text, SearchRange range, std::size_t from,
                                   std::string_view findText, const FindOptions& options) {
  if (range.end > text.size()) range.end = text.size();
  if (range.start > range.end) return std::nullopt;
  if (from < range.start) from = range.start;
  if (from > range.end) from = range.end;
  bool wholeWords = options.wholeWords || options.soundAlike;
  auto tryAt = [&](std::size_t at) -> std::optional<Occurrence> {
    auto end = matchAt(text, range, at, findText, options);
    if (!end || insideLineEnd(text, at) || insideLineEnd(text, *end)) return std::nullopt;
    Occurrence o{at, *end};
    if (wholeWords && !standsAlone(text, range, o)) return std::nullopt;
    return o;
  };
  if (!options.backwards) {
    for (std::size_t at = from; at <= range.end; ++at)
      if (auto o = tryAt(at)) return o;
    return std::nullopt;
  }
  // Backwards an empty find text is tried where the search stands first.
  std::size_t at = from;
  if (!findText.empty()) {
    if (at == range.start) return std::nullopt;
    --at;
  }
  for (;; --at) {
    if (auto o = tryAt(at)) return o;
    if (at == range.start) return std::nullopt;
  }
}

}  // namespace vorn::editor
