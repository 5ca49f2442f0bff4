#pragma once
// Key sequence lists in the ExitKeyList byte format, shared by the shell's
// exit keys and the editor's primary and secondary command bindings:
//
//   entries of a length byte n (1 or more) and n key bytes, ended by a length
//   byte 0; an extended key is the byte 0 followed by its scan code; in the
//   command lists an entry of the single byte 0xFF binds no key.
//
//   Example: 02 00 3F  01 82  02 0B 04  00  = F5, the byte 0x82, Ctrl-K Ctrl-D.
//
// Matching runs as the keys of a sequence arrive. In every position after the
// first a typed letter of either case matches the control code of that letter
// (Ctrl-K d matches 0B 04), unless the entry's byte before that position is 0
// (a scan code is compared exactly).

#include <cstdint>
#include <string>
#include <string_view>

namespace vorn::editor {

inline constexpr std::uint8_t kUnboundEntry = 0xFF;

enum class ListMatch {
  kNone,    // no entry equals the sequence or begins with it
  kPrefix,  // the first such entry is longer: read another key
  kEqual,   // the first such entry equals the sequence
};

struct ListLookup {
  ListMatch match = ListMatch::kNone;
  int index = -1;  // number of the deciding entry
};

// The first entry of `list` that equals `sequence` or begins with it.
ListLookup lookUpSequence(std::string_view list, std::string_view sequence);

// Does the typed byte match the entry's byte at `position` (0-based)?
bool keyByteMatches(std::uint8_t entryByte, std::uint8_t previousEntryByte, std::uint8_t typed,
                    std::size_t position);

// Builds a list from entries given as byte strings; an empty entry becomes
// the unbound entry 0xFF.
std::string buildKeyList(std::initializer_list<std::string_view> entries);

// The number of entries in the list.
int entryCount(std::string_view list);

}  // namespace vorn::editor
