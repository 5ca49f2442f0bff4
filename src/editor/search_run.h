#pragma once
// One find or find-and-replace run: from the cursor (or the range's start,
// its end with B, under G or L), find occurrence after occurrence, confirm
// and replace them, count the repeat count down, and say where the cursor
// ends. The text itself belongs to the caller and is reached through a
// SearchHost, so the same run serves the editor and tests over a string.
//
// Rules of the run:
// - Without G or L: each occurrence found counts the repeat count down; at
//   0 the cursor goes to the occurrence (after it forwards, on its first
//   character backwards; after the replacement when one was made). When one
//   is missing, the cursor goes where the failing step began: NotFound.
// - With G or L: every occurrence in the range is treated, each step
//   continuing from the position after the one before; the run ends
//   silently when no more is found, the cursor at the last occurrence
//   treated, else where the run began (the range's start, its end with B).
// - An empty find text matches where the search stands. Under G or L the
//   run then advances one position after each treated (or skipped)
//   occurrence, so it ends after one pass over the range. Like every
//   occurrence it never stands between the CR and the LF of a line end.

#include <cstddef>
#include <string>
#include <string_view>

#include "editor/search_engine.h"

namespace vorn::editor {

enum class ReplaceAnswer { kReplace, kSkip, kInterrupt };

class SearchHost {
 public:
  virtual ~SearchHost() = default;
  // The whole text as it stands now (valid until the next replace).
  virtual std::string_view text() = 0;
  // The replace question for an occurrence (the host moves the cursor to
  // it and draws first).
  virtual ReplaceAnswer confirmReplace(Occurrence occurrence) = 0;
  // Replaces the occurrence's characters by replacement. Returns false when
  // the text has no room (the host has reported it); the run then ends.
  virtual bool replace(Occurrence occurrence, std::string_view replacement) = 0;
};

struct SearchRequest {
  std::string findText;
  std::string replaceText;
  bool replace = false;  // find and replace, else find
  FindOptions options;
  std::size_t cursor = 0;
  SearchRange block;  // the range under L
};

enum class SearchEnd {
  kFound,        // the repeat count ran out at an occurrence
  kNotFound,     // without G or L an occurrence was missing
  kRangeDone,    // with G or L: no more occurrences (no message)
  kInterrupted,  // Ctrl-U at the replace question
  kOutOfSpace,   // a replacement did not fit
};

struct SearchOutcome {
  SearchEnd end = SearchEnd::kNotFound;
  std::size_t cursor = 0;  // where the cursor goes
  std::size_t replacements = 0;
};

SearchOutcome runSearch(const SearchRequest& request, SearchHost& host);

// A SearchHost over a std::string with a capacity limit, answering every
// question with one fixed answer. For replace-all outside the editor (the
// benchmark) and tests.
class StringSearchHost : public SearchHost {
 public:
  StringSearchHost(std::string& text, std::size_t limit, ReplaceAnswer answer = ReplaceAnswer::kReplace)
      : text_(text), limit_(limit), answer_(answer) {}
  std::string_view text() override { return text_; }
  ReplaceAnswer confirmReplace(Occurrence) override {
    ++questions_;
    return answer_;
  }
  bool replace(Occurrence occurrence, std::string_view replacement) override;
  int questions() const { return questions_; }

 private:
  std::string& text_;
  std::size_t limit_;
  ReplaceAnswer answer_;
  int questions_ = 0;
};

}  // namespace vorn::editor
