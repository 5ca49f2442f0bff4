#pragma once
// Reading a source file into the editor's text and the bytes it is written
// back as, with the line-end convention of the file:
//
// - A file with LF bytes and no CR LF pair is an LF file. Its LFs become
//   CR LF in the text, and writing turns each CR LF back into LF and adds
//   nothing after the text. An empty file counts as a new file and is an
//   LF file too.
// - Every other file is a CR LF file: read as it is, written as the text
//   followed by one 0x1A byte (the end mark).
//
// Reading cuts the text at the first 0x1A found in the file's last 512 bytes
// (a 0x1A earlier than that stays in the text). A file whose text would be
// longer than the limit is cut to limit - 5 bytes (no 0x1A search then).
// Only the bytes actually read count: a file that is longer than the size
// the file system gave for it is cut all the same, and the text never
// passes the limit.

#include <string>
#include <string_view>

#include "editor/editor_session.h"
#include "editor/file_access.h"

namespace vorn::editor {

struct LoadedText {
  int result = kOpenFailed;  // kLoaded, kOpenFailed, kTruncated
  std::string bytes;         // the text, CR LF separated; at most textLimit bytes
  LineEnds lineEnds = LineEnds::kLf;
  // For kOpenFailed: why the file could not be opened, or that a read
  // failed part way.
  platform::OpenRefusal refusal = platform::OpenRefusal::kMissing;
  bool readFailed = false;
  // The file as it was when opened (for a later changed-on-disk test).
  platform::FileFacts facts;
};

LoadedText readTextFile(FileAccess& files, const std::string& name, std::size_t textLimit);

// The bytes `text` (CR LF separated) is saved as in the given convention.
std::string fileBytes(std::string_view text, LineEnds lineEnds);

// True for bytes with an LF and no CR LF pair.
bool isLfText(std::string_view bytes);

}  // namespace vorn::editor
