/*
 * Steps through the occurrences found in a host's text, optionally asks about and replaces each
 * one, and works out the final cursor. Positions are offsets into a text that replacements change,
 * so the range end and the next position are corrected after each one, and the text is fetched
 * anew for every step. The string host applies replacements in place under a size limit.
 */
#include "editor/search_run.h"

namespace vorn::editor {

SearchOutcome runSearch(const SearchRequest& request, SearchHost& host) {
  const FindOptions& opt = request.options;
  const bool every = opt.everyOccurrence();
  const bool back = opt.backwards;
  const bool emptyFind = request.findText.empty();

  std::size_t length = host.text().size();
  SearchRange range{0, length};
  // A block reaching past the text is cut to its length, and a reversed one becomes empty, so the
  // range stays ordered.
  if (opt.local) {
    range.start = request.block.start < length ? request.block.start : length;
    range.end = request.block.end < length ? request.block.end : length;
    if (range.end < range.start) range.end = range.start;
  }

  std::size_t p = request.cursor < length ? request.cursor : length;
  if (every) p = back ? range.end : range.start;

  SearchOutcome out;
  std::size_t lastTreated = p;  // where the cursor goes when G or L ends
  // Must be at least 1, as parseFindOptions ensures: the decrement comes before the test, so 0
  // would wrap.
  unsigned remaining = opt.count;

  for (;;) {
    const std::size_t stepStart = p;
    auto occ = findNext(host.text(), range, p, request.findText, opt);
    if (!occ) {
      out.end = every ? SearchEnd::kRangeDone : SearchEnd::kNotFound;
      out.cursor = every ? lastTreated : stepStart;
      return out;
    }
    std::size_t after = back ? occ->start : occ->end;
    if (request.replace) {
      ReplaceAnswer answer = opt.noConfirm ? ReplaceAnswer::kReplace : host.confirmReplace(*occ);
      if (answer == ReplaceAnswer::kInterrupt) {
        out.end = SearchEnd::kInterrupted;
        out.cursor = occ->start;
        return out;
      }
      if (answer == ReplaceAnswer::kReplace) {
        if (!host.replace(*occ, request.replaceText)) {
          out.end = SearchEnd::kOutOfSpace;
          out.cursor = occ->start;
          return out;
        }
        ++out.replacements;
        const std::size_t removed = occ->end - occ->start;
        const std::size_t added = request.replaceText.size();
        // Replacing ab by XYZ in the range 3 to 8 gives 8 - 2 + 3 = 9. Subtracting first cannot
        // wrap, since the occurrence lies inside the range.
        range.end = range.end - removed + added;
        if (!every) range = SearchRange{0, host.text().size()};
        // Forwards the search resumes behind the new text, so replacing a by aa does not match its
        // own output.
        if (!back) after = occ->start + added;
      }
    }
    if (every) {
      lastTreated = after;
      if (emptyFind) {
        // An empty occurrence would be found again where it stands: step on.
        if (back) {
          // Stopping here keeps after - 1 from leaving the range, or wrapping at 0.
          if (after == range.start) return SearchOutcome{SearchEnd::kRangeDone, after, out.replacements};
          p = after - 1;
        } else {
          if (after >= range.end) return SearchOutcome{SearchEnd::kRangeDone, after, out.replacements};
          p = after + 1;
        }
      } else {
        p = after;
      }
      continue;
    }
    if (--remaining == 0) {
      out.end = SearchEnd::kFound;
      out.cursor = after;
      return out;
    }
    p = after;
  }
}

bool StringSearchHost::replace(Occurrence occurrence, std::string_view replacement) {
  const std::size_t removed = occurrence.end - occurrence.start;
  if (text_.size() - removed + replacement.size() > limit_) return false;
  text_.replace(occurrence.start, removed, replacement);
  return true;
}

}  // namespace vorn::editor
