#pragma once
// Reading a source file into the editor's text and writing it back, with the
// line-end convention of the file:
//
// - A file with LF bytes and no CR LF pair is an LF file. Its LFs become
//   CR LF in the text, and writing turns each CR LF back into LF and adds
//   nothing after the text.
// - Every other file is a CR LF file: read as it is, written as the text
//   followed by one 0x1A byte (the end mark).
//
// Reading cuts the text at the first 0x1A found in the file's last 512 bytes
// (a 0x1A earlier than that stays in the text). A file whose text would be
// longer than the limit is cut to limit - 5 bytes (no 0x1A search then).

#include <string>
#include <string_view>

#include "editor/editor_session.h"
#include "editor/file_access.h"

namespace vorn::editor {

struct LoadedText {
  int result = kOpenFailed;  // kLoaded, kOpenFailed, kTruncated
  std::string bytes;         // the text, CR LF separated
  LineEnds lineEnds = LineEnds::kLf;
};

LoadedText readTextFile(FileAccess& files, const std::string& name, std::size_t textLimit);

// Creates `name` and writes `text` in the given convention. Returns kSaved,
// kCreateFailed, kWriteFailed (the file is closed and stays) or kCloseFailed.
int writeTextFile(FileAccess& files, const std::string& name, std::string_view text, LineEnds lineEnds);

// True for bytes with an LF and no CR LF pair.
bool isLfText(std::string_view bytes);

}  // namespace vorn::editor
