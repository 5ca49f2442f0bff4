/*
 * Turns the bytes of a help file into topics of code page 437 text, or into a status and an empty
 * document. The reader loads the file into memory within a size limit and hands it to the parser,
 * which makes one pass, line by line. Lines are added to the last topic in the document, so a
 * topic must be pushed before its text, and its trailing empty lines can be dropped only once the
 * next topic line or the end of input is reached.
 */
#include "screen/help_file.h"

#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/regular_file.h"
#include "platform/text_helpers.h"
#include "screen/cp437.h"

namespace vorn::screen {
namespace {

constexpr int kTabStop = 8;

// One line of the file as code page 437 cells, tabs expanded and trailing
// blanks dropped. False when it holds a character the format refuses.
bool toCells(std::string_view line, std::string* cells) {
  cells->clear();
  std::size_t i = 0;
  while (i < line.size()) {
    const std::optional<char32_t> cp = platform::decodeUtf8(line, &i);
    if (!cp) return false;
    if (*cp == '\t') {
      // A tab adds at least one blank, hence the do loop: from 3 cells it fills to 8, and from 8
      // to 16.
      do cells->push_back(' ');
      while (cells->size() % kTabStop != 0);
      continue;
    }
    const std::optional<std::uint8_t> code = unicodeToCp437(*cp);
    if (!code) return false;  // a control character, or none of code page 437
    cells->push_back(static_cast<char>(*code));
  }
  while (!cells->empty() && cells->back() == ' ') cells->pop_back();
  return true;
}

// The marker must end the line or be followed by a blank, so "@topics" is ordinary text.
bool isTopicLine(std::string_view line) {
  if (line.substr(0, kHelpTopicMarker.size()) != kHelpTopicMarker) return false;
  return line.size() == kHelpTopicMarker.size() || line[kHelpTopicMarker.size()] == ' ' ||
         line[kHelpTopicMarker.size()] == '\t';
}

void dropTrailingEmptyLines(HelpTopic& topic) {
  while (!topic.lines.empty() && topic.lines.back().empty()) topic.lines.pop_back();
}

// Clears the topics gathered so far, so a fault late in the file leaves none of them behind.
int fail(int status, int line, HelpDocument* document, int* errorLine) {
  document->topics.clear();
  if (errorLine) *errorLine = line;
  return status;
}

}  // namespace

int parseHelpText(std::string_view bytes, int textWidth, HelpDocument* document, int* errorLine) {
  document->topics.clear();
  if (errorLine) *errorLine = 0;
  if (bytes.size() > kHelpFileLimit) return fail(kHelpTooLarge, 0, document, errorLine);
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);

  int lineNumber = 0;
  std::string cells;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    // A line feed that ends the file leaves nothing over, so it does not count as one more empty
    // line.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (++lineNumber > kHelpLineLimit) return fail(kHelpTooLarge, 0, document, errorLine);

    if (lineNumber == 1) {
      if (line != kHelpSignature) return fail(kHelpForeign, 1, document, errorLine);
      continue;
    }
    if (isTopicLine(line)) {
      // Must come before the push below, while back() is still the topic that ends here.
      if (!document->topics.empty()) dropTrailingEmptyLines(document->topics.back());
      if (!toCells(line.substr(kHelpTopicMarker.size()), &cells))
        return fail(kHelpDamaged, lineNumber, document, errorLine);
      // Tabs in a title are expanded counting from just after the marker. The width is measured
      // without the leading blanks, and a title of blanks alone is refused.
      const std::size_t first = cells.find_first_not_of(' ');
      if (first == std::string::npos || cells.size() - first > static_cast<std::size_t>(kHelpTitleWidth))
        return fail(kHelpDamaged, lineNumber, document, errorLine);
      document->topics.push_back(HelpTopic{cells.substr(first), {}});
      continue;
    }
    // Skipped before conversion, so characters outside code page 437 do no harm here, though the
    // line still counts towards kHelpLineLimit.
    if (document->topics.empty()) continue;  // the description
    // A negative width counts as 0, since the cast would turn it into a huge limit; only lines
    // left empty then pass.
    if (!toCells(line, &cells) || cells.size() > static_cast<std::size_t>(textWidth < 0 ? 0 : textWidth))
      return fail(kHelpDamaged, lineNumber, document, errorLine);
    document->topics.back().lines.push_back(cells);
  }
  // Reached with no line read when the input is empty or holds just a byte order mark.
  if (lineNumber == 0) return fail(kHelpForeign, 0, document, errorLine);
  if (document->topics.empty()) return fail(kHelpNoTopics, 0, document, errorLine);
  dropTrailingEmptyLines(document->topics.back());
  return kHelpOpened;
}

int readHelpFile(const std::string& path, int textWidth, HelpDocument* document, int* errorLine) {
  document->topics.clear();
  if (errorLine) *errorLine = 0;
  platform::OpenRefusal why = platform::OpenRefusal::kNone;
  const int fd = platform::openRegularFile(path, &why);
  if (fd < 0) return why == platform::OpenRefusal::kMissing ? kHelpMissing : kHelpUnreadable;

  // One byte more than the limit tells a file that is too large.
  std::string bytes(kHelpFileLimit + 1, '\0');
  std::size_t got = 0;
  bool failed = false;
  // One read may return less than asked, so this goes on until end of file, an error or a full
  // buffer; an interrupted read is tried again.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (failed) return kHelpUnreadable;
  if (got > kHelpFileLimit) return kHelpTooLarge;
  // Cuts off the unused zero bytes, which the parser would otherwise take as part of the text.
  bytes.resize(got);
  return parseHelpText(bytes, textWidth, document, errorLine);
}

}  // namespace vorn::screen
