#include "asm/listing.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "asm/cycle_table.h"
#include "asm/opcode_table.h"
#include "asm/symbols.h"
#include "platform/file_names.h"

namespace vorn::asm_ {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::string_view kFatalBanner = " ***** FATAL ERROR ***** ASSEMBLY ABORTED *****";
// The column (1-based) where a listed line's source text starts without and
// with the cycle column; a full stop there keeps the line out of the listing.
constexpr std::size_t kTextColumn = 23;
constexpr std::size_t kCycleTextColumn = 28;
// Continuation lines of a wrapped line start with this many blanks.
constexpr std::size_t kContinuationIndent = 29;

// The two hex digits of every byte value.
struct HexPairs {
  char pair[256][2];
  constexpr HexPairs() : pair{} {
    for (int v = 0; v < 256; ++v) {
      pair[v][0] = kHexDigits[v >> 4];
      pair[v][1] = kHexDigits[v & 0x0F];
    }
  }
};
constexpr HexPairs kHexPairs;

// Appends to a fixed buffer; the callers size it for their longest line.
struct LineBuilder {
  char* data;
  std::size_t length = 0;

  void put(char c) { data[length++] = c; }
  void blanks(std::size_t n) {
    while (n-- > 0) data[length++] = ' ';  // a few at a time: cheaper than memset
  }
  void text(std::string_view s) {
    if (s.empty()) return;  // an empty view may carry a null pointer
    std::memcpy(data + length, s.data(), s.size());
    length += s.size();
  }
  void hex2(std::uint8_t value) {
    std::memcpy(data + length, kHexPairs.pair[value], 2);
    length += 2;
  }
  void hex4(std::uint16_t value) {
    hex2(static_cast<std::uint8_t>(value >> 8));
    hex2(static_cast<std::uint8_t>(value));
  }
  // Right-aligned in `width` columns; wider numbers take what they need.
  void number(unsigned value, std::size_t width) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto count = static_cast<std::size_t>(end - digits);
    if (count < width) blanks(width - count);
    text({digits, count});
  }
  // The line number as kept in decimal beside it: the field's last
  // `width` characters.
  void number(const char (&field)[5], std::size_t width) {
    if (width == 4) {
      std::memcpy(data + length, field + 1, 4);
    } else {
      std::memcpy(data + length, field, 5);
    }
    length += width;
  }
  std::string_view view() const { return {data, length}; }
};

std::string_view withoutTrailingBlanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// A numbered line with a full stop where the source text starts (with or
// without the cycle column) is left out of the listing.
bool droppedByFullStop(std::string_view line) {
  return (line.size() >= kTextColumn && line[kTextColumn - 1] == '.') ||
         (line.size() >= kCycleTextColumn && line[kCycleTextColumn - 1] == '.');
}

std::string_view withoutQuotes(std::string_view operand) {
  if (operand.size() < 2) return {};
  return operand.substr(1, operand.size() - 2);
}

void appendTwoDigits(std::string& out, int value) {
  out += static_cast<char>('0' + (value / 10) % 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

ListingWriter::~ListingWriter() = default;  // the file drops what was not kept

bool ListingWriter::createListingFile(const std::string& path, std::string_view sourceName,
                                      const platform::DateTime& now, std::string* error) {
  file_.discard();
  finished_ = false;
  platform::SaveFailure failure;
  if (!file_.open(path, &failure)) {
    if (error != nullptr) {
      *error = "Cannot create listing file " + path;
      if (failure.step == platform::SaveStep::kNotRegular)
        *error += ": " + std::string(platform::describeRefusal(failure.kind));
      *error += ".";
    }
    return false;
  }
  // A listing is made again by the next run: not worth a sync (which costs
  // as much as the rest of a large run's writing).
  file_.leaveUnsynced();
  // Lines are collected in buffer_ and written in large blocks.
  if (buffer_ == nullptr) buffer_ = std::make_unique<char[]>(kBufferSize);
  buffered_ = 0;
  writeFailed_ = false;
  pageLength_ = kDefaultPageLength;
  pageWidth_ = kDefaultPageWidth;
  linesOnPage_ = 0;
  pageNumber_ = 2;
  forceNewPage_ = false;
  headerText_.clear();
  subheaderText_.clear();
  setLineNumber(1);

  // "NAME.ASM            " "   Assembled with VORN   " "mm/dd/yyyy" "  " "hh:mm" "  PAGE "
  titlePrefix_.assign(platform::fileNamePart(sourceName));
  if (titlePrefix_.size() < 20) titlePrefix_.append(20 - titlePrefix_.size(), ' ');
  titlePrefix_ += "   Assembled with VORN   ";
  appendTwoDigits(titlePrefix_, now.month);
  titlePrefix_ += '/';
  appendTwoDigits(titlePrefix_, now.day);
  titlePrefix_ += '/';
  appendTwoDigits(titlePrefix_, now.year / 100);
  appendTwoDigits(titlePrefix_, now.year % 100);
  titlePrefix_ += "  ";
  appendTwoDigits(titlePrefix_, now.hour);
  titlePrefix_ += ':';
  appendTwoDigits(titlePrefix_, now.minute);
  titlePrefix_ += "  PAGE ";
  return true;
}

bool ListingWriter::finishListingFile(std::string* error) {
  if (!file_.isOpen()) return true;
  flushBuffer();
  if (writeFailed_ || !file_.finish(nullptr)) {
    file_.discard();
    if (error != nullptr) *error = "Cannot write listing file.";
    return false;
  }
  finished_ = true;
  return true;
}

bool ListingWriter::keepListingFile(std::string* error) {
  if (!finished_) return true;
  finished_ = false;
  if (!file_.commit("", nullptr)) {
    if (error != nullptr) *error = "Cannot write listing file.";
    return false;
  }
  return true;
}

void ListingWriter::discardListingFile() {
  file_.discard();
  finished_ = false;
  buffered_ = 0;
}

bool ListingWriter::closeListingFile(std::string* error) {
  return finishListingFile(error) && keepListingFile(error);
}

void ListingWriter::flushBuffer() {
  if (buffered_ > 0 && !file_.write(buffer_.get(), buffered_)) writeFailed_ = true;
  buffered_ = 0;
}

void ListingWriter::writeRaw(std::string_view text) {
  if (buffered_ + text.size() + 2 > kBufferSize) {
    flushBuffer();
    if (text.size() + 2 > kBufferSize) {  // longer than the whole buffer
      if (!file_.write(text.data(), text.size())) writeFailed_ = true;
      text = {};
    }
  }
  if (!text.empty()) std::memcpy(buffer_.get() + buffered_, text.data(), text.size());
  buffered_ += text.size();
  buffer_[buffered_++] = '\r';
  buffer_[buffered_++] = '\n';
}

char* ListingWriter::lineSpace(std::size_t length) {
  if (length + 2 > kBufferSize) {
    scratch_.resize(length);
    return scratch_.data();
  }
  if (buffered_ + length + 2 > kBufferSize) flushBuffer();
  return buffer_.get() + buffered_;
}

bool ListingWriter::writeBuiltLine(std::string_view line, bool numbered) {
  const bool inPlace = line.data() == buffer_.get() + buffered_;
  // The common case: the line was built where it belongs in the output and
  // needs neither a page header nor wrapping.
  if (inPlace && line.size() <= pageWidth_ && linesOnPage_ + 3 < pageLength_ && !forceNewPage_ &&
      !(numbered && droppedByFullStop(line))) {
    buffered_ += line.size();
    buffer_[buffered_++] = '\r';
    buffer_[buffered_++] = '\n';
    ++linesOnPage_;
    return true;
  }
  // A page header would be written over the line: move it out of the way.
  if (inPlace) {
    scratch_.assign(line);
    line = scratch_;
  }
  return writeListingLine(line, numbered);
}

void ListingWriter::writePageHeader() {
  writeRaw("\f");
  linesOnPage_ = 5;
  writeRaw("");
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, pageNumber_).ptr;
  pageTitle_.assign(titlePrefix_);  // not scratch_: it may hold the line waiting for this page
  pageTitle_.append(digits, end);
  writeRaw(pageTitle_);
  writeRaw(headerText_);
  writeRaw(subheaderText_);
  writeRaw("");
  ++pageNumber_;
  forceNewPage_ = false;
}

bool ListingWriter::writeListingLine(std::string_view text, bool numbered) {
  if (!file_.isOpen()) return true;
  if (numbered && droppedByFullStop(text)) return false;
  // Each continuation is shorter than the line it comes from (the cut is
  // at least pageWidth - 8 >= 30 characters in, the indent 29), so one
  // buffer of the text's size holds them all, each built over the last.
  char local[1024];
  std::unique_ptr<char[]> large;
  char* continuation = local;
  std::string_view current = text;
  for (;;) {
    // `>=` rather than `==`: a PAGELENGTH lowered below the lines already
    // on the page breaks at the next line instead of never again.
    if (linesOnPage_ + 3 >= pageLength_ || forceNewPage_) writePageHeader();
    if (current.size() <= pageWidth_) {
      writeRaw(current);
      ++linesOnPage_;
      return true;
    }
    // Break after the rightmost blank among positions pageWidth down to
    // pageWidth - 8 (1-based), else hard after pageWidth characters.
    std::size_t cut = pageWidth_;
    for (std::size_t position = pageWidth_; position + 8 >= pageWidth_ && position >= 1;
         --position) {
      if (current[position - 1] == ' ') {
        cut = position;
        break;
      }
    }
    writeRaw(current.substr(0, cut));
    ++linesOnPage_;
    // The indent of 29 blanks, the remainder, and blanks in front of a
    // short one so that it ends at the right margin.
    const std::string_view remainder = current.substr(cut);
    const std::size_t length = std::max<std::size_t>(kContinuationIndent + remainder.size(), pageWidth_);
    if (continuation == local && length > sizeof local) {
      large = std::make_unique<char[]>(text.size());
      continuation = large.get();
    }
    const std::size_t lead = length - remainder.size();
    std::memmove(continuation + lead, remainder.data(), remainder.size());
    std::memset(continuation, ' ', lead);
    current = std::string_view(continuation, length);
  }
}

void ListingWriter::setLineNumber(std::uint16_t number) {
  lineNumber_ = number;
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  const auto count = static_cast<std::size_t>(end - digits);
  std::memset(lineNumberField_, ' ', sizeof lineNumberField_);
  std::memcpy(lineNumberField_ + sizeof lineNumberField_ - count, digits, count);
  lineNumberWidth_ = static_cast<std::uint8_t>(std::max<std::size_t>(count, 4));
}

void ListingWriter::nextLineNumber() {
  ++lineNumber_;
  if (lineNumber_ == 0) {  // 16 bits: 65535 is followed by 0
    setLineNumber(0);
    return;
  }
  // Counting up in the decimal field itself.
  int i = sizeof lineNumberField_ - 1;
  while (lineNumberField_[i] == '9') lineNumberField_[i--] = '0';
  if (lineNumberField_[i] == ' ') {
    lineNumberField_[i] = '1';
    if (sizeof lineNumberField_ - i > lineNumberWidth_) ++lineNumberWidth_;
  } else {
    ++lineNumberField_[i];
  }
}

void ListingWriter::writeFirstPageHeader() {
  forceNewPage_ = false;
  if (!file_.isOpen()) return;
  linesOnPage_ = 0;
  writeListingLine("", false);
  writeListingLine(titlePrefix_ + "1", false);
  writeListingLine(headerText_, false);
  writeListingLine(subheaderText_, false);
  writeListingLine("", false);
}

void ListingWriter::listCodeLine(std::uint16_t address, const std::uint8_t* codeBytes,
                                 std::uint16_t codeLength, std::uint8_t kind,
                                 bool cycleCounterOn, std::string_view rawText) {
  if (!file_.isOpen()) return;
  const std::string_view source = withoutTrailingBlanks(rawText);
  LineBuilder out{lineSpace(kCycleTextColumn + 8 + source.size())};
  out.put(' ');
  out.hex4(address);
  out.put(' ');
  if (cycleCounterOn) {
    if (codeLength > 0 && kind < kKindMacro) {
      const std::uint8_t cycles = cycleCount(codeBytes[0]);
      out.put('[');
      out.put(static_cast<char>('0' + cycles / 10 % 10));
      out.put(static_cast<char>('0' + cycles % 10));
      out.put(']');
      out.put(' ');
    } else {
      out.blanks(5);
    }
  }
  for (int i = 0; i < 4; ++i) {
    if (i < codeLength) {
      out.hex2(codeBytes[i]);
    } else {
      out.blanks(2);
    }
  }
  out.blanks(2);
  out.number(lineNumberField_, lineNumberWidth_);
  out.blanks(2);
  out.text(source);
  if (!writeBuiltLine(out.view(), true)) return;  // the full-stop rule
  nextLineNumber();

  // Bytes 5 onward, four to a line, under the byte column of the first.
  char more[32];
  for (std::uint16_t first = 4; first < codeLength; first += 4) {
    LineBuilder group{more};
    group.blanks(cycleCounterOn ? 11 : 6);
    const std::uint16_t end = std::min<std::uint16_t>(codeLength, first + 4);
    for (std::uint16_t i = first; i < end; ++i) group.hex2(codeBytes[i]);
    group.put(' ');
    writeListingLine(group.view(), false);
  }
}

void ListingWriter::listPlainLine(std::uint16_t address, bool macroCall, bool cycleCounterOn,
                                  std::string_view rawText) {
  if (!file_.isOpen()) return;
  const std::string_view source = withoutTrailingBlanks(rawText);
  LineBuilder out{lineSpace(kCycleTextColumn + 8 + source.size())};
  if (macroCall) {
    out.put(' ');
    out.hex4(address);
    out.text(" macro");
    out.blanks(3);
  } else {
    out.blanks(14);
  }
  if (cycleCounterOn) out.blanks(5);
  out.blanks(2);
  out.number(lineNumberField_, lineNumberWidth_);
  out.blanks(2);
  out.text(source);
  if (writeBuiltLine(out.view(), true)) nextLineNumber();
}

void ListingWriter::listSymbolTable(const SymbolTable& symbols) {
  if (!file_.isOpen()) return;
  for (const SymbolNode* node : symbols.inOrder()) {
    LineBuilder out{lineSpace(32)};
    out.text({node->name.data(), node->name.size()});
    out.put(' ');
    out.hex4(node->value);
    writeBuiltLine(out.view(), false);
  }
}

void ListingWriter::writeSymbolSection(const SymbolTable& symbols) {
  if (!file_.isOpen() || symbols.empty()) return;
  writeListingLine("", false);
  writeListingLine(" Symbol Table ", false);
  writeListingLine("", false);
  listSymbolTable(symbols);
}

void ListingWriter::writeFatalSection(std::string_view message) {
  writeListingLine(kFatalBanner, false);
  writeListingLine(message, false);
}

void ListingWriter::pageDirective() {
  if (!file_.isOpen()) return;
  forceNewPage_ = true;
  writeListingLine("", false);
}

bool ListingWriter::setPageLength(std::uint16_t lines) {
  if (lines < kMinimumPageLength) return false;
  pageLength_ = lines;
  return true;
}

bool ListingWriter::setPageWidth(std::uint16_t characters) {
  if (characters < kMinimumPageWidth) return false;
  pageWidth_ = characters;
  return true;
}

void ListingWriter::setHeader(std::string_view operand) { headerText_.assign(withoutQuotes(operand)); }

void ListingWriter::setSubheader(std::string_view operand) {
  subheaderText_.assign(withoutQuotes(operand));
}

}  // namespace vorn::asm_
