#include "editor/text_file.h"

#include <algorithm>

namespace vorn::editor {
namespace {

constexpr char kEndMark = 0x1A;
constexpr std::size_t kEndMarkWindow = 512;
constexpr std::size_t kTruncationSlack = 5;

// The Ctrl-Z cut: the first 0x1A at or after max(0, size - 512) ends the text.
void cutAtEndMark(std::string& bytes) {
  std::size_t from = bytes.size() > kEndMarkWindow ? bytes.size() - kEndMarkWindow : 0;
  std::size_t at = bytes.find(kEndMark, from);
  if (at != std::string::npos) bytes.resize(at);
}

std::string lfToCrLf(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (char c : bytes) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

void truncate(LoadedText& loaded, std::size_t textLimit) {
  const std::size_t keep = textLimit > kTruncationSlack ? textLimit - kTruncationSlack : 0;
  loaded.bytes.resize(std::min(loaded.bytes.size(), keep));
  loaded.result = kTruncated;
}

}  // namespace

bool isLfText(std::string_view bytes) {
  return bytes.find('\n') != std::string_view::npos && bytes.find("\r\n") == std::string_view::npos;
}

LoadedText readTextFile(FileAccess& files, const std::string& name, std::size_t textLimit) {
  LoadedText loaded;
  ReadInfo info;
  // Enough to tell the convention and to fill the text from an LF file
  // (whose text grows by one byte per line).
  const std::size_t window = 2 * textLimit + 16;
  if (!files.readFile(name, window, loaded.bytes, info)) {
    loaded.bytes.clear();
    loaded.lineEnds = LineEnds::kLf;  // a new file takes LF
    loaded.refusal = info.refusal;
    loaded.readFailed = info.readFailed;
    return loaded;
  }
  loaded.refusal = platform::OpenRefusal::kNone;
  loaded.facts = info.facts;
  bool whole = info.complete;
  if (loaded.bytes.size() > window) {  // more than was asked for: never trusted
    loaded.bytes.resize(window);
    whole = false;
  }
  const bool lf = loaded.bytes.empty() || isLfText(loaded.bytes);
  loaded.lineEnds = lf ? LineEnds::kLf : LineEnds::kCrLf;
  if (!lf) {
    // A full text is saved as textLimit bytes and its end mark: that file
    // is whole, not too long.
    if (whole && loaded.bytes.size() == textLimit + 1 && loaded.bytes.back() == kEndMark) loaded.bytes.pop_back();
    if (!whole || loaded.bytes.size() > textLimit) {
      truncate(loaded, textLimit);
      return loaded;
    }
    cutAtEndMark(loaded.bytes);
    loaded.result = kLoaded;
    return loaded;
  }
  if (whole) cutAtEndMark(loaded.bytes);
  loaded.bytes = lfToCrLf(loaded.bytes);
  if (!whole || loaded.bytes.size() > textLimit) {
    truncate(loaded, textLimit);
    return loaded;
  }
  loaded.result = kLoaded;
  return loaded;
}

std::string fileBytes(std::string_view text, LineEnds lineEnds) {
  std::string out;
  if (lineEnds == LineEnds::kLf) {
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      out.push_back(text[i]);
    }
  } else {
    out.reserve(text.size() + 1);
    out.append(text);
    out.push_back(kEndMark);
  }
  return out;
}

}  // namespace vorn::editor
