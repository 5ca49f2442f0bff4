/*
 * Steps through length-prefixed key lists entry by entry, numbering entries from 0, and compares
 * each with the keys typed so far. The search leaves the rule for a single byte to keyByteMatches;
 * buildKeyList writes the layout that the search and the count read.
 */
#include "editor/key_list.h"

namespace vorn::editor {

bool keyByteMatches(std::uint8_t entryByte, std::uint8_t previousEntryByte, std::uint8_t typed,
                    std::size_t position) {
  if (typed == entryByte) return true;
  if (position == 0 || previousEntryByte == 0) return false;
  bool letter = (typed >= 'A' && typed <= 'Z') || (typed >= 'a' && typed <= 'z');
  // The mask folds both cases onto the control code: 'D' (0x44) and 'd' (0x64) both give 0x04.
  return letter && (typed & 0x1F) == entryByte;
}

ListLookup lookUpSequence(std::string_view list, std::string_view sequence) {
  std::size_t at = 0;
  int index = 0;
  while (at < list.size()) {
    auto n = static_cast<std::uint8_t>(list[at]);
    if (n == 0) break;
    // Tested before n is used as a length, since 0xFF stands alone. It still takes a number, so
    // the entries behind it keep theirs, which matchSequence turns into command numbers.
    if (n == kUnboundEntry) {
      ++at;
      ++index;
      continue;
    }
    std::string_view entry = list.substr(at + 1, n);
    at += 1 + n;
    if (entry.size() >= sequence.size() && !sequence.empty()) {
      bool same = true;
      for (std::size_t i = 0; i < sequence.size() && same; ++i) {
        auto previous = i == 0 ? std::uint8_t{0} : static_cast<std::uint8_t>(entry[i - 1]);
        same = keyByteMatches(static_cast<std::uint8_t>(entry[i]), previous,
                              static_cast<std::uint8_t>(sequence[i]), i);
      }
      // The first hit decides, so a longer entry hides an equal one further on.
      if (same)
        return {entry.size() == sequence.size() ? ListMatch::kEqual : ListMatch::kPrefix, index};
    }
    ++index;
  }
  return {};
}

std::string buildKeyList(std::initializer_list<std::string_view> entries) {
  std::string list;
  for (std::string_view e : entries) {
    if (e.empty()) {
      list.push_back(static_cast<char>(kUnboundEntry));
      continue;
    }
    list.push_back(static_cast<char>(e.size()));
    list.append(e);
  }
  list.push_back('\0');
  return list;
}

int entryCount(std::string_view list) {
  std::size_t at = 0;
  int count = 0;
  while (at < list.size()) {
    auto n = static_cast<std::uint8_t>(list[at]);
    if (n == 0) break;
    at += n == kUnboundEntry ? 1 : 1 + n;
    ++count;
  }
  return count;
}

}  // namespace vorn::editor
