#pragma once
// The search engine of find and replace: option parsing, the comparison at
// one text position (exact, ignoring case, or by sound), the whole-word
// test, and the search for the next occurrence forwards or backwards inside
// a range. Pure functions over a byte range of the text; the editor drives
// them through runSearch (search_run.h).
//
// Positions are byte offsets into the text. A range [start, end) limits both
// the candidates and the characters a comparison may look at.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorn::editor {

// The options of one search, taken from the option text each time a search
// starts: letters in either case and in any order, other characters ignored.
//   B backwards   G global   L local (the block; cancels an earlier G)
//   N replace without asking   U ignore case   W whole words
//   S sound-alike (implies W)  digits: repeat count (0 or none = 1)
struct FindOptions {
  bool backwards = false;
  bool global = false;
  bool local = false;
  bool noConfirm = false;
  bool ignoreCase = false;
  bool wholeWords = false;
  bool soundAlike = false;
  // The repeat count; at least 1, at most kMaxRepeatCount (longer digit
  // strings saturate there).
  unsigned count = 1;

  // G or L: every occurrence in the range is treated.
  bool everyOccurrence() const { return global || local; }
  friend bool operator==(const FindOptions&, const FindOptions&) = default;
};

inline constexpr unsigned kMaxRepeatCount = 65535;

FindOptions parseFindOptions(std::string_view optionText);

// The sound code of a character: B F P V 1; C G J K Q S X Z 2; D T 3; L 4;
// M N 5; R 6; A E H I O U W Y 0 (either case); digits 7; the blank,
// punctuation and 0x7F 8; control characters and bytes from 0x80 on 9.
int soundCode(std::uint8_t c);

struct SearchRange {
  std::size_t start = 0;
  std::size_t end = 0;  // one past the last position
};

struct Occurrence {
  std::size_t start = 0;
  std::size_t end = 0;  // one past its last character
  friend bool operator==(const Occurrence&, const Occurrence&) = default;
};

// Compares findText at position `at` of text (exactly, ignoring case with
// U, by sound with S) without the whole-word test. Returns the end of the
// matched characters, or nullopt. Every compared character lies inside
// range. An empty findText matches at every position of the range, with
// nothing matched.
std::optional<std::size_t> matchAt(std::string_view text, SearchRange range, std::size_t at,
                                   std::string_view findText, const FindOptions& options);

// The whole-word test: the characters just before and just after the
// occurrence, where they lie inside range, are neither letters nor digits.
bool standsAlone(std::string_view text, SearchRange range, Occurrence occurrence);

// The next occurrence from `from`: forwards the candidates are from,
// from + 1, ... ; backwards from − 1, from − 2, ... down to range.start.
// An empty findText is an occurrence at `from` itself in either direction
// (it matches where the search stands). The W test applies with W or S.
// An occurrence never starts or ends between the CR and the LF of a line
// end (a candidate at such an LF is passed over), so replacing it keeps
// every line end whole. `from` is clamped into the range.
std::optional<Occurrence> findNext(std::string_view text, SearchRange range, std::size_t from,
                                   std::string_view findText, const FindOptions& options);

}  // namespace vorn::editor
