#pragma once
// The find and replace commands of the editor: find (Ctrl-Q F), find and
// replace (Ctrl-Q A) and their repetition (Ctrl-L). They prompt on the
// status row, run the search (search_run.h), ask the replace question with
// the cursor alternating between the occurrence and the question, and
// report "Search string not found" or "*** INTERRUPTED".

#include "editor/find_host.h"

namespace vorn::editor {

// Prompts "Find" and "Options", then searches.
void findCommand(CommandHost& host);
// Prompts "Find", "Replace with" and "Options", then searches and replaces.
void replaceCommand(CommandHost& host);
// The last search again with the same texts, options and mode; nothing
// when no search was made yet.
void repeatFindCommand(CommandHost& host);

// The replace question's texts and the interval of the alternating cursor.
inline constexpr int kCursorBlinkMilliseconds = 250;
inline constexpr std::string_view kSearchNotFound = "Search string not found";

}  // namespace vorn::editor
