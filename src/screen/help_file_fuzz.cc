// Any input bytes: the help-file parser neither crashes nor accepts a
// document that breaks its own rules (a title or a line too wide, a
// control character held, a topic ending in an empty line).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "screen/help_file.h"

namespace {

constexpr int kWidth = 62;

bool holdsControl(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorn::screen;
  // The signature first, so that the fuzzer reaches the topic rules.
  std::string bytes(kHelpSignature);
  bytes += '\n';
  bytes.append(reinterpret_cast<const char*>(data), size);
  for (const std::string_view text : {std::string_view(bytes), std::string_view(bytes).substr(bytes.size() - size)}) {
    HelpDocument document;
    int line = -1;
    const int status = parseHelpText(text, kWidth, &document, &line);
    if (status != kHelpOpened) {
      if (!document.topics.empty() || line < 0) std::abort();
      continue;
    }
    if (document.topics.empty()) std::abort();
    for (const HelpTopic& topic : document.topics) {
      if (topic.title.empty() || topic.title.size() > static_cast<std::size_t>(kHelpTitleWidth)) std::abort();
      if (topic.title.front() == ' ' || topic.title.back() == ' ' || holdsControl(topic.title)) std::abort();
      if (!topic.lines.empty() && topic.lines.back().empty()) std::abort();
      for (const std::string& l : topic.lines)
        if (l.size() > static_cast<std::size_t>(kWidth) || holdsControl(l) || (!l.empty() && l.back() == ' '))
          std::abort();
    }
  }
  return 0;
}
