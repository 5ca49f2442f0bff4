#include "asm/listing.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "asm/cycle_table.h"
#include "asm/hex_pairs.h"
#include "asm/opcode_table.h"
#include "asm/symbols.h"
#include "platform/file_names.h"

namespace vorn::asm_ {
namespace {

constexpr std::string_view kFatalBanner = " ***** FATAL ERROR ***** ASSEMBLY ABORTED *****";
// Continuation lines of a wrapped line start with this many blanks.
constexpr std::size_t kContinuationIndent = 29;
constexpr char kBlanks[33] = "                                ";
static_assert(kBlanks[31] == ' ');

// The two decimal digits of 0 to 99.
struct DecimalPairs {
  char pair[100][2];
  constexpr DecimalPairs() : pair{} {
    for (int v = 0; v < 100; ++v) {
      pair[v][0] = static_cast<char>('0' + v / 10);
      pair[v][1] = static_cast<char>('0' + v % 10);
    }
  }
};
constexpr DecimalPairs kDecimalPairs;

// Copies n bytes in a few overlapping moves of 16, 8, 4 or single bytes,
// reading nothing past in[n - 1] (a line's text may end its allocation).
inline void copyText(char* out, const char* in, std::size_t n) {
  if (n >= 16) {
    std::size_t k = 0;
    for (; k + 16 <= n; k += 16) std::memcpy(out + k, in + k, 16);
    if (k < n) std::memcpy(out + n - 16, in + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(out, in, 8);
    std::memcpy(out + n - 8, in + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(out, in, 4);
    std::memcpy(out + n - 4, in + n - 4, 4);
  } else if (n > 0) {
    out[0] = in[0];
    out[n / 2] = in[n / 2];
    out[n - 1] = in[n - 1];
  }
}

// A line's source text is copied as one fixed block of kTextWindow bytes
// when it is no longer and that many bytes may be read from it: no branch
// on its length, which differs from line to line. The bytes past the text
// land where the line's end and the next line are written over them.
constexpr std::size_t kTextWindow = 96;
inline void copySourceText(char* out, const char* in, std::size_t n, std::size_t readable) {
  if (n <= kTextWindow && readable >= kTextWindow) {
    for (std::size_t k = 0; k < kTextWindow; k += 16) std::memcpy(out + k, in + k, 16);
    return;
  }
  copyText(out, in, n);
}

// The code column of a listed line: the hex pairs of the first bytes (at
// most four), blanks after them, written as one word of 8 characters. The
// bytes are read at indices clamped to the last one, and the pairs past
// `length` masked to blanks, so the work is the same for every length.
inline void putCodeField(char* to, const std::uint8_t* bytes, std::uint16_t length) {
  static_assert(std::endian::native == std::endian::little, "pair i is bits 16i of the word");
  static constexpr std::uint8_t kNoCode[1] = {0};
  static constexpr std::uint64_t kShown[5] = {0, 0xFFFF, 0xFFFF'FFFF, 0xFFFF'FFFF'FFFF,
                                              ~std::uint64_t{0}};
  const std::uint8_t* const from = length > 0 ? bytes : kNoCode;
  const std::size_t last = length > 0 ? length - 1u : 0;
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    std::uint16_t pair;
    std::memcpy(&pair, kHexPairs.pair[from[std::min(i, last)]], 2);
    word |= std::uint64_t{pair} << (16 * i);
  }
  const std::uint64_t keep = kShown[std::min<std::size_t>(length, 4)];
  word = (word & keep) | (0x2020'2020'2020'2020ull & ~keep);
  std::memcpy(to, &word, 8);
}

std::string_view withoutTrailingBlanks(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;  // most lines end in a printing character
  return {text.data(), n};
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
  path_ = path;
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
    if (error != nullptr) *error = "Cannot write listing file " + path_ + ".";
    return false;
  }
  finished_ = true;
  return true;
}

bool ListingWriter::keepListingFile(std::string* error) {
  if (!finished_) return true;
  finished_ = false;
  if (!file_.commit("", nullptr)) {
    if (error != nullptr) *error = "Cannot write listing file " + path_ + ".";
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

void ListingWriter::makeRoom(std::size_t length) {
  const std::size_t whole = buffered_ / kWriteBlock * kWriteBlock;
  if (whole > 0) {
    // A listing that fills whole blocks is a large one: disk space is set
    // aside ahead of it, as much again as written so far and at least
    // kReserveStep, which spares the file system a reservation for every
    // block it stores (a third of the time the writes take).
    const std::uint64_t written = file_.bytesWritten();
    if (written + whole > file_.reservedEnd()) file_.reserve(std::max<std::uint64_t>(kReserveStep, written));
    if (!file_.write(buffer_.get(), whole)) writeFailed_ = true;
    std::memmove(buffer_.get(), buffer_.get() + whole, buffered_ - whole);
    buffered_ -= whole;
  }
  if (buffered_ + length > kBufferSize) flushBuffer();
}

void ListingWriter::writeRaw(std::string_view text) {
  if (buffered_ + text.size() + 2 > kBufferSize) {
    makeRoom(text.size() + 2);
    if (buffered_ + text.size() + 2 > kBufferSize) {  // longer than the whole buffer
      if (!file_.write(text.data(), text.size())) writeFailed_ = true;
      text = {};
    }
  }
  if (!text.empty()) std::memcpy(buffer_.get() + buffered_, text.data(), text.size());
  buffered_ += text.size();
  buffer_[buffered_++] = '\r';
  buffer_[buffered_++] = '\n';
}

char* ListingWriter::lineSpaceElsewhere(std::size_t length) {
  if (length + 2 > kBufferSize) {
    scratch_.resize(length);
    return scratch_.data();
  }
  makeRoom(length + 2);
  return buffer_.get() + buffered_;
}

bool ListingWriter::writeMovedLine(std::string_view line, bool numbered) {
  if (line.size() <= kLocalLine && file_.isOpen()) {
    if (numbered && droppedByFullStop(line)) return false;
    writeWrappedLine(line);
    return true;
  }
  // A page header would be written over the line: move it out of the way.
  if (line.data() == buffer_.get() + buffered_) {
    scratch_.assign(line);
    line = scratch_;
  }
  return writeListingLine(line, numbered);
}

void ListingWriter::writeWrappedLine(std::string_view line) {
  // The line may lie where its pieces and a page header will go.
  char text[kLocalLine + 16];
  const std::size_t n = line.size();
  copyText(text, line.data(), n);
  // The piece to write: `indent` blanks, then the text from `from` on. A
  // continuation is the indent of 29 blanks and the rest of the text, or
  // more blanks in front of a short rest, so that it ends at the right
  // margin; the cut is searched for in positions past the indent.
  std::size_t from = 0;
  std::size_t indent = 0;
  for (;;) {
    // `>=` rather than `==`: a PAGELENGTH lowered below the lines already
    // on the page breaks at the next line instead of never again.
    if (linesOnPage_ + 3 >= pageLength_ || forceNewPage_) writePageHeader();
    const std::size_t width = pageWidth_;
    const std::size_t rest = n - from;
    if (buffered_ + width + 2 + 16 > kBufferSize) makeRoom(width + 2 + 16);
    char* const out = buffer_.get() + buffered_;
    if (indent <= 32) {
      std::memcpy(out, kBlanks, 32);  // the text is copied over the rest
    } else {
      std::memset(out, ' ', indent);
    }
    if (indent + rest <= width) {
      copyText(out + indent, text + from, rest);
      out[indent + rest] = '\r';
      out[indent + rest + 1] = '\n';
      buffered_ += indent + rest + 2;
      ++linesOnPage_;
      return;
    }
    // Break after the rightmost blank among positions width down to
    // width - 8 (1-based), else hard after width characters. Those
    // positions lie past the indent (width - 8 >= 30).
    std::size_t cut = width;
#if defined(__SSE2__)
    // The 16 characters up to position width, which all lie in the text
    // (a continuation's cut comes at least width - 8 characters after the
    // start of the text): bit j stands for position width - 15 + j.
    const char* const last16 = text + from + width - 16 - indent;
    const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(last16)),
                            _mm_set1_epi8(' ')))) &
                        0xFF80u;  // positions width - 8 to width
    if (blanks != 0) cut = width - 15 + static_cast<std::size_t>(31 - __builtin_clz(blanks));
#else
    for (std::size_t position = width; position + 8 >= width; --position) {
      if (text[from + position - 1 - indent] == ' ') {
        cut = position;
        break;
      }
    }
#endif
    const std::size_t taken = cut - indent;
    copyText(out + indent, text + from, taken);
    out[cut] = '\r';
    out[cut + 1] = '\n';
    buffered_ += cut + 2;
    ++linesOnPage_;
    from += taken;
    const std::size_t remainder = n - from;
    indent = kContinuationIndent + remainder > width ? kContinuationIndent : width - remainder;
  }
}

void ListingWriter::writePageHeader() {
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, pageNumber_).ptr;
  const auto count = static_cast<std::size_t>(end - digits);
  // Form feed, empty line, title with the page number, header, subheader,
  // empty line.
  const std::size_t total =
      5 + titlePrefix_.size() + count + 2 + headerText_.size() + 2 + subheaderText_.size() + 4;
  if (total <= kBufferSize) {
    // The usual case, in one piece in the buffer.
    if (buffered_ + total > kBufferSize) makeRoom(total);
    char* out = buffer_.get() + buffered_;
    auto put = [&out](const char* text, std::size_t n) {
      std::memcpy(out, text, n);
      out += n;
    };
    put("\f\r\n\r\n", 5);
    put(titlePrefix_.data(), titlePrefix_.size());
    put(digits, count);
    put("\r\n", 2);
    put(headerText_.data(), headerText_.size());
    put("\r\n", 2);
    put(subheaderText_.data(), subheaderText_.size());
    put("\r\n\r\n", 4);
    buffered_ = static_cast<std::size_t>(out - buffer_.get());
  } else {
    writeRaw("\f");
    writeRaw("");
    pageTitle_.assign(titlePrefix_);  // not scratch_: it may hold the line waiting for this page
    pageTitle_.append(digits, end);
    writeRaw(pageTitle_);
    writeRaw(headerText_);
    writeRaw(subheaderText_);
    writeRaw("");
  }
  linesOnPage_ = 5;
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

void ListingWriter::carryLineNumber() {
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
                                 bool cycleCounterOn, std::string_view rawText,
                                 std::size_t readable) {
  if (!file_.isOpen()) return;
  const std::string_view source = withoutTrailingBlanks(rawText);
  // The columns before the text are blanks with the fields written over
  // them: address, cycles, four code bytes, the line number.
  char* const line = lineSpace(kCycleTextColumn + 8 + std::max(source.size(), kTextWindow));
  std::memset(line, ' ', 32);
  std::memcpy(line + 1, kHexPairs.pair[address >> 8], 2);
  std::memcpy(line + 3, kHexPairs.pair[address & 0xFF], 2);
  std::size_t at = 6;
  if (cycleCounterOn) {
    // "[nn]" for an instruction with code, else blanks: both built, one
    // chosen by a mask.
    static constexpr std::uint8_t kNoCode = 0;
    const std::uint8_t cycles = cycleCount(*(codeLength > 0 ? codeBytes : &kNoCode));
    const char* const digits = kDecimalPairs.pair[cycles % 100];
    const char shown[4] = {'[', digits[0], digits[1], ']'};
    std::uint32_t field;
    std::memcpy(&field, shown, 4);
    const std::uint32_t keep = 0u - static_cast<std::uint32_t>((codeLength > 0) & (kind < kKindMacro));
    field = (field & keep) | (0x2020'2020u & ~keep);
    std::memcpy(line + 6, &field, 4);
    at = 11;
  }
  putCodeField(line + at, codeBytes, codeLength);
  at += 10;
  at += putLineNumber(line + at);
  copySourceText(line + at, source.data(), source.size(), readable);
  if (!writeBuiltLine({line, at + source.size()}, true)) return;  // the full-stop rule
  nextLineNumber();

  // Bytes 5 onward, four to a line, under the byte column of the first.
  const std::size_t indent = cycleCounterOn ? 11 : 6;
  for (std::uint16_t first = 4; first < codeLength; first += 4) {
    char* const group = lineSpace(32);
    std::memset(group, ' ', 32);
    const auto count = static_cast<std::uint16_t>(std::min(codeLength - first, 4));
    putCodeField(group + indent, codeBytes + first, count);
    writeBuiltLine({group, indent + 2u * count + 1}, false);
  }
}

void ListingWriter::listPlainLine(std::uint16_t address, bool macroCall, bool cycleCounterOn,
                                  std::string_view rawText, std::size_t readable) {
  if (!file_.isOpen()) return;
  const std::string_view source = withoutTrailingBlanks(rawText);
  char* const line = lineSpace(kCycleTextColumn + 8 + std::max(source.size(), kTextWindow));
  std::memset(line, ' ', 32);
  if (macroCall) {
    std::memcpy(line + 1, kHexPairs.pair[address >> 8], 2);
    std::memcpy(line + 3, kHexPairs.pair[address & 0xFF], 2);
    std::memcpy(line + 5, " macro", 6);
  }
  std::size_t at = cycleCounterOn ? 21 : 16;
  at += putLineNumber(line + at);
  copySourceText(line + at, source.data(), source.size(), readable);
  if (writeBuiltLine({line, at + source.size()}, true)) nextLineNumber();
}

void ListingWriter::listSymbolTable(const SymbolTable& symbols) {
  if (!file_.isOpen()) return;
  for (const SymbolEntry& entry : symbols.sortedEntries()) {
    char* const line = lineSpace(32);
    std::memcpy(line, entry.name.data(), 16);
    line[16] = ' ';
    std::memcpy(line + 17, kHexPairs.pair[entry.value >> 8], 2);
    std::memcpy(line + 19, kHexPairs.pair[entry.value & 0xFF], 2);
    writeBuiltLine({line, 21}, false);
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
