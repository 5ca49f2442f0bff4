// Fuzzes find and replace runs: the input is split at its first two 0x00
// bytes into options, find text and text (the replacement is the find text
// reversed). Every run must end, keep the cursor inside the text and the
// text inside its limit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/search_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::size_t a = in.find('\0');
  if (a == std::string_view::npos) return 0;
  std::size_t b = in.find('\0', a + 1);
  if (b == std::string_view::npos) return 0;
  std::string_view options = in.substr(0, a).substr(0, 10);
  std::string find(in.substr(a + 1, b - a - 1).substr(0, 30));
  std::string text(in.substr(b + 1));
  constexpr std::size_t kLimit = 4096;
  if (text.size() > kLimit) return 0;

  using namespace vorn::editor;
  for (bool replace : {false, true}) {
    std::string work = text;
    StringSearchHost host(work, kLimit, ReplaceAnswer::kReplace);
    SearchRequest req;
    req.findText = find;
    req.replaceText = std::string(find.rbegin(), find.rend());
    req.replace = replace;
    req.options = parseFindOptions(options);
    if (req.options.count > 8) req.options.count = 8;
    req.cursor = work.size() / 2;
    req.block = SearchRange{work.size() / 4, work.size() / 2};
    SearchOutcome out = runSearch(req, host);
    if (out.cursor > work.size() || work.size() > kLimit) std::abort();
    if (!replace && work != text) std::abort();
  }
  return 0;
}
