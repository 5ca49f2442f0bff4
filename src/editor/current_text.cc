#include "editor/current_text.h"

#include <algorithm>
#include <string_view>

#include "editor/editor_state.h"

namespace vorn::editor {

std::string currentText(const EditorSession& session, bool* modified) {
  const std::string_view text = session.text.view();
  bool changed = (session.flags & kModified) != 0;
  std::string out(text);
  // Only a line that was edited counts: a cursor line whose trailing blanks
  // the LineBuffer does not keep is no change (storing it marks nothing
  // modified either), and a line held only in part and not edited is all
  // in the text already.
  if (const EditorState* s = session.state.get(); s && s->lineChanged && s->lineStart <= text.size()) {
    const std::size_t oldLength = std::min(s->loadedBytes, text.size() - s->lineStart);
    const std::string line = s->line.content();
    if (std::string_view(line) != text.substr(s->lineStart, oldLength)) {
      out = std::string(text.substr(0, s->lineStart));
      out += line;
      out += text.substr(s->lineStart + oldLength);
      changed = true;
    }
  }
  if (modified) *modified = changed;
  return out;
}

}  // namespace vorn::editor
