#include "asm/source_reader.h"

#include <algorithm>
#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <string>

#include "asm/byte_chunks.h"

namespace vorn::asm_ {
namespace {

constexpr char kEndOfText = 0x1A;
constexpr char kCarriageReturn = 0x0D;
constexpr char kLineFeed = 0x0A;

// run.text ends before the editor text's first ^Z (assemble cuts it there).
bool atEndOfText(const RunState& run) { return run.textIndex >= run.text.size(); }

void readFromText(RunState& run) {
  SourceLine& line = run.line;
  const std::string_view text = run.text;
  const std::size_t start = std::min<std::size_t>(run.textIndex, text.size());
  const char* begin = text.data() + start;
  const std::size_t rest = text.size() - start;
  const void* cr = std::memchr(begin, kCarriageReturn, rest);
  const std::size_t length =
      cr == nullptr ? rest : static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
  std::size_t i = start + length;
  line.rawData = begin;
  line.rawReadable = static_cast<std::size_t>(run.textLimit - begin);
  line.rawLength = static_cast<std::uint16_t>(std::min<std::size_t>(length, kRawCapacity));
  ++run.levels[1].lineCount;
  if (i < text.size()) {  // past the CR, and the LF after it
    ++i;
    if (i < text.size() && text[i] == kLineFeed) ++i;
  }
  run.textIndex = static_cast<std::uint32_t>(i);
  run.fromInclude = false;
  if (atEndOfText(run)) run.endOfSource = true;
}

void closeTopInclude(RunState& run) {
  run.levels[run.level].file.close();
  --run.level;
}

// Closes the include files whose last line was read before this read:
// the reader goes on in the source below them.
void closeEndedIncludes(RunState& run) {
  if (run.level == 1 || !run.levels[run.level].ended) return;
  while (run.level > 1 && run.levels[run.level].ended) closeTopInclude(run);
  showSourceName(run);
}

}  // namespace

void showSourceName(RunState& run) {
  run.progress->sourceChanged(run.level == 1 ? std::string_view()
                                             : std::string_view(run.levels[run.level].name.data()));
}

namespace {

enum CharacterClass : std::uint8_t { kOrdinary, kBlank, kQuote, kComment };

struct NormalTables {
  std::array<CharacterClass, 256> kind{};
  std::array<char, 256> upper{};
  constexpr NormalTables() {
    for (int c = 0; c < 256; ++c) {
      kind[c] = kOrdinary;
      upper[c] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    kind[' '] = kBlank;
    kind['\t'] = kBlank;
    kind['\''] = kQuote;
    kind['"'] = kQuote;
    kind[';'] = kComment;
  }
};

constexpr NormalTables kNormal;

// Upper-cases the 16-byte chunks of `in` into `up` and sets one bit per
// byte in `specials` for every blank, tab, quote of either kind and ';'.
void classifyChunks(const char* in, std::size_t chunks, char* up, std::uint64_t* specials) {
#if defined(__SSE2__)
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i apostrophe = _mm_set1_epi8('\'');
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i semicolon = _mm_set1_epi8(';');
  for (std::size_t c = 0; c < chunks; ++c) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * c));
    const __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, tab)),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, apostrophe), _mm_cmpeq_epi8(v, quote)),
                     _mm_cmpeq_epi8(v, semicolon)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(up + 16 * c), chunkUpperCased(v));
    specials[c / 4] |= chunkBits(special) << (16 * (c % 4));
  }
#else
  for (std::size_t i = 0; i < 16 * chunks; ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    up[i] = kNormal.upper[c];
    if (kNormal.kind[c] != kOrdinary) specials[i / 64] |= std::uint64_t{1} << (i % 64);
  }
#endif
}

// Upper-cases 16-byte chunk c of `in` into `up` (a tab becomes a blank) and
// sets one bit per byte for the blanks and tabs, the quotes of either kind
// and the semicolons of the chunk, at bit 16 * c on (c below 4).
inline void classifyChunk(const char* in, std::size_t c, char* up, std::uint64_t& blanks,
                          std::uint64_t& quotes, std::uint64_t& semicolons) {
  const int shift = static_cast<int>(16 * c);
#if defined(__SSE2__)
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * c));
  const __m128i isTab = _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'));
  const __m128i isBlank = _mm_or_si128(_mm_cmpeq_epi8(v, blank), isTab);
  const __m128i isQuote = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\'')),
                                       _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
  const __m128i isSemicolon = _mm_cmpeq_epi8(v, _mm_set1_epi8(';'));
  const __m128i upper = chunkUpperCased(v);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(up + 16 * c),
                   _mm_or_si128(_mm_andnot_si128(isTab, upper), _mm_and_si128(isTab, blank)));
  blanks |= chunkBits(isBlank) << shift;
  quotes |= chunkBits(isQuote) << shift;
  semicolons |= chunkBits(isSemicolon) << shift;
#else
  for (std::size_t i = 0; i < 16; ++i) {
    const auto ch = static_cast<unsigned char>(in[16 * c + i]);
    up[16 * c + i] = ch == '\t' ? ' ' : kNormal.upper[ch];
    const std::uint64_t bit = std::uint64_t{1} << (shift + static_cast<int>(i));
    if (kNormal.kind[ch] == kBlank) blanks |= bit;
    if (kNormal.kind[ch] == kQuote) quotes |= bit;
    if (kNormal.kind[ch] == kComment) semicolons |= bit;
  }
#endif
}

// Copies `length` characters of a run without blanks, tabs or quotes,
// upper-cased, in whole 16-byte blocks (both sides have room for the
// overshoot). It reads the line itself rather than its upper-cased copy
// just stored: a load that spans two recent stores waits for both.
inline void copyUpper(char* out, const char* in, std::size_t length) {
#if defined(__SSE2__)
  for (std::size_t k = 0; k < length; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), chunkUpperCased(v));
  }
#else
  for (std::size_t k = 0; k < length; ++k) out[k] = kNormal.upper[static_cast<unsigned char>(in[k])];
#endif
}

// The normal form of a line whose part before the comment (or the whole
// line) lies in its first 64 characters and holds no quote: the part
// upper-cased, each run of blanks and tabs one blank, then a closing blank.
// Found on one 64-bit mask per kind of character; false for other lines.
bool normaliseShortLine(SourceLine& line, const char* source, std::size_t rawLength,
                        std::size_t chunks) {
  alignas(16) char up[64 + 16];
  std::uint64_t blanks = 0;
  std::uint64_t quotes = 0;
  std::uint64_t semicolons = 0;
  const std::size_t first = std::min<std::size_t>(chunks, 4);
  for (std::size_t c = 0; c < first; ++c) {
    classifyChunk(source, c, up, blanks, quotes, semicolons);
    if (semicolons != 0) break;
  }
  if (rawLength < 64) {  // bytes past the line's end
    const std::uint64_t keep = (std::uint64_t{1} << rawLength) - 1;
    blanks &= keep;
    quotes &= keep;
    semicolons &= keep;
  }
  std::size_t end;
  const bool comment = semicolons != 0;
  if (comment) {
    end = static_cast<std::size_t>(__builtin_ctzll(semicolons));
  } else if (rawLength <= 64) {
    end = rawLength;
  } else {
    return false;
  }
  const std::uint64_t inside = end == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << end) - 1;
  if ((quotes & inside) != 0) return false;
  // A blank that follows a blank is dropped; the runs between dropped ones
  // are copied in whole 16-byte blocks (both buffers have room past them).
  char* const out = line.normalText.data();
  auto copy = [&](std::size_t from, std::size_t to, std::size_t at) {
    for (std::size_t k = 0; k < to - from; k += 16) std::memcpy(out + at + k, up + from + k, 16);
  };
  std::uint64_t dropped = blanks & (blanks << 1) & inside;
  std::size_t n = 0;
  std::size_t from = 0;
  while (dropped != 0) {
    const auto at = static_cast<std::size_t>(__builtin_ctzll(dropped));
    copy(from, at, n);
    n += at - from;
    const std::uint64_t kept = ~dropped & (~std::uint64_t{0} << at);
    from = kept == 0 ? 64 : static_cast<std::size_t>(__builtin_ctzll(kept));
    dropped = from == 64 ? 0 : dropped & (~std::uint64_t{0} << from);
  }
  if (from < end) {
    copy(from, end, n);
    n += end - from;
  }
  const bool lastBlank = n > 0 && out[n - 1] == ' ';
  if (comment ? n != 0 && !lastBlank : !lastBlank) out[n++] = ' ';
  out[n] = ' ';
  line.normalLength = static_cast<std::uint16_t>(n);
  return true;
}

}  // namespace

void normaliseLine(SourceLine& line, bool tryShort) {
  line.normalPending = false;
  line.normalLength = 0;
  line.normalText[0] = ' ';
  const std::size_t rawLength = std::min<std::size_t>(line.rawLength, kNormalCapacity);
  const char* const raw = line.rawData;
  // A '*' line, and a line that is all comment, have an empty normal form.
  if (rawLength > 0 && (raw[0] == '*' || raw[0] == ';')) return;
  char* const out = line.normalText.data();

  // The line upper-cased and its special characters found 16 bytes at a
  // time; the runs of ordinary characters between them are copied whole.
  constexpr std::size_t kPadded = kNormalCapacity + 26;  // whole chunks, and a block to spare
  static_assert(kPadded >= 160 + 16 && sizeof(SourceLine::normalText) >= kNormalCapacity + 16);
  alignas(16) char in[kPadded];
  alignas(16) char up[kPadded];
  std::uint64_t specials[3] = {0, 0, 0};
  const std::size_t chunks = (rawLength + 15) / 16;
  // Read in place when the bytes are there; what follows the line is never
  // taken (its bits are cleared, nextSpecial stops at rawLength). An empty
  // line reads nothing (and its text may be no place at all).
  const char* source = raw;
  if (rawLength != 0 && 16 * chunks + 16 > line.rawReadable) {
    std::memcpy(in, raw, rawLength);
    std::memset(in + rawLength, 'A', 16 * chunks + 16 - rawLength);  // ordinary padding
    source = in;
  }
  if (tryShort && normaliseShortLine(line, source, rawLength, chunks)) return;
  classifyChunks(source, chunks, up, specials);
  auto nextSpecial = [&](std::size_t from) {
    std::size_t word = from / 64;
    std::uint64_t bits = specials[word] & (~std::uint64_t{0} << (from % 64));
    while (bits == 0) {
      if (++word == 3) return rawLength;
      bits = specials[word];
    }
    return std::min(word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)), rawLength);
  };

  // While no string has run unclosed, n <= p: the normal form never gets
  // ahead of the raw line, so the common cases write without a bound check.
  std::size_t n = 0;
  std::size_t p = 0;
  bool lastBlank = false;
  bool comment = false;
  while (p < rawLength) {
    const std::size_t stop = nextSpecial(p);
    if (stop > p) {
      // Whole 16-byte blocks: both buffers have room for the overshoot.
      copyUpper(out + n, source + p, stop - p);
      n += stop - p;
      p = stop;
      lastBlank = false;
      if (p >= rawLength) break;
    }
    const auto c = static_cast<unsigned char>(raw[p]);
    const CharacterClass kind = kNormal.kind[c];
    if (kind == kOrdinary) {
      out[n++] = kNormal.upper[c];
      lastBlank = false;
      ++p;
      continue;
    }
    if (kind == kBlank) {
      if (!lastBlank) out[n++] = ' ';
      lastBlank = true;
      ++p;
      continue;
    }
    if (kind == kComment) {
      comment = true;
      break;
    }
    // A quoted string: taken unchanged up to the next quote of either kind,
    // or until position 149 of the raw line (blank-filled past its end).
    const std::size_t opening = p;
    out[n++] = '"';
    ++p;
    std::size_t q = p;
    const std::size_t limit = kNormalCapacity - 1;
    while (q < rawLength && q < limit && raw[q] != '\'' && raw[q] != '"') ++q;
    std::memcpy(out + n, raw + p, q - p);
    n += q - p;
    if (q < rawLength && q < limit) {  // closed
      out[n++] = '\'';
      p = q + 1;
      lastBlank = false;
      continue;
    }
    // Unclosed: the blanks past the raw end up to position 149 belong to it.
    while (q < limit) {
      out[n++] = ' ';
      ++q;
    }
    if (opening != kNormalCapacity - 1) out[n++] = '\'';
    p = q;
    // At most position 150 is left, and n may now be p + 1: checked from here.
    lastBlank = false;
    if (p < kNormalCapacity) {
      const char last = p < rawLength ? raw[p] : ' ';
      const CharacterClass lastKind = kNormal.kind[static_cast<unsigned char>(last)];
      if (n < kNormalCapacity) {
        if (lastKind == kOrdinary) {
          out[n++] = kNormal.upper[static_cast<unsigned char>(last)];
        } else if (lastKind == kBlank) {
          out[n++] = ' ';
          lastBlank = true;
        } else if (lastKind == kQuote) {
          out[n++] = '"';  // opened at position 150: no closing mark
        }
      }
      comment = lastKind == kComment;
      p = kNormalCapacity;
    }
    break;
  }
  // The blanks that fill the raw line up to 150 characters.
  if (!comment && p < kNormalCapacity && !lastBlank) {
    out[n++] = ' ';
    lastBlank = true;
  }
  if (n != 0 && !lastBlank && n < kNormalCapacity) out[n++] = ' ';
  out[n] = ' ';
  line.normalLength = static_cast<std::uint16_t>(n);
}

namespace {

// readSourceLine without the normal form.
void readRawLine(RunState& run) {
  SourceLine& line = run.line;
  line.rawLength = 0;
  line.normalPending = true;
  ++run.readerLines;
  closeEndedIncludes(run);
  if (run.level == 1) {
    readFromText(run);
  } else {
    run.fromInclude = true;
    SourceLevel& top = run.levels[run.level];
    ++top.lineCount;
    bool ended = false;
    const std::string_view raw = top.file.readLine(kRawCapacity, line.rawText.data(), &ended);
    line.rawData = raw.data();
    line.rawLength = static_cast<std::uint16_t>(raw.size());
    line.rawReadable = raw.data() == line.rawText.data()
                           ? line.rawText.size()
                           : static_cast<std::size_t>(top.buffer + IncludeFile::kMapOffset - raw.data());
    // The line count points at the line read last, the one the file
    // broke off after (or in).
    if (top.file.readFailed()) run.raise(kFatalIncludeRead);
    top.ended = ended;
  }
}

}  // namespace

void readSourceLine(RunState& run) {
  readRawLine(run);
  normaliseLine(run.line);
}

void fetchOtherLine(RunState& run, bool normalForm) {
  ++run.totalLines;
  if (!run.expandingMacro) {
    readRawLine(run);
    if (normalForm) normaliseLine(run.line);
    return;
  }
  ++run.readerLines;
  SourceLine& line = run.line;
  line.normalPending = false;
  const MacroLine* stored = run.expansionCursor;
  std::memcpy(line.rawText.data(), stored->lineText.data(), stored->length);
  line.rawData = line.rawText.data();
  line.rawReadable = line.rawText.size();
  std::memcpy(line.normalText.data(), stored->lineText.data(), stored->length);
  line.rawLength = stored->length;
  line.normalLength = stored->length;
  line.normalText[stored->length] = ' ';
  run.expansionCursor = stored->next;
  if (run.expansionCursor->next == nullptr) {
    run.expandingMacro = false;
    run.lastMacroLine = true;
  }
}

namespace {

// The fatal state for an include file that could not be opened: "not
// found" only when there is no such file.
FatalCode includeRefusalState(platform::OpenRefusal why) {
  switch (why) {
    case platform::OpenRefusal::kDirectory: return kFatalIncludeDirectory;
    case platform::OpenRefusal::kFifo: return kFatalIncludeFifo;
    case platform::OpenRefusal::kDevice: return kFatalIncludeDevice;
    case platform::OpenRefusal::kSocket: return kFatalIncludeNotRegular;
    case platform::OpenRefusal::kPermission: return kFatalIncludePermission;
    case platform::OpenRefusal::kOther: return kFatalIncludeNotOpened;
    case platform::OpenRefusal::kMissing:
    case platform::OpenRefusal::kNone: break;
  }
  return kFatalIncludeNotFound;
}

}  // namespace

void openInclude(RunState& run, std::string_view operand) {
  std::string_view name = operand.size() >= 2 ? operand.substr(1, operand.size() - 2)
                                              : std::string_view{};
  // An include file stays open while its last line is carried out, so a
  // file whose last line includes itself nests like any other.
  if (run.level >= kMaxLevel) {
    run.raise(kFatalIncludeTooDeep);
    return;
  }
  const std::string path(name);
  SourceLevel& next = run.levels[run.level + 1];
  if (next.buffer == nullptr) {
    next.buffer = static_cast<char*>(run.arena.allocate(IncludeFile::kBufferSize, 16));
  }
  platform::OpenRefusal why = platform::OpenRefusal::kMissing;
  if (path.empty() || !next.file.open(path.c_str(), next.buffer, &why)) {
    run.raise(includeRefusalState(why));
    return;
  }
  // Pass 2 takes pass 1's records of the file's lines only when it reads
  // the file pass 1 read, unchanged.
  IncludeFile::Identity identity;
  const bool known = next.file.identity(&identity);
  if (run.pass == 1) {
    if (!known) identity = IncludeFile::Identity{};
    run.includeIdentities.push_back(identity);
  } else if (!known || run.includesOpened >= run.includeIdentities.size() ||
             !(run.includeIdentities[run.includesOpened] == identity) ||
             identity == IncludeFile::Identity{}) {
    run.useRecords = false;
  }
  ++run.includesOpened;
  ++run.level;
  SourceLevel& top = run.levels[run.level];
  top.lineCount = 0;
  top.ended = false;
  top.name.fill('\0');
  std::memcpy(top.name.data(), name.data(),
              std::min<std::size_t>(name.size(), kIncludeNameCapacity - 1));
  if (run.pass == 1 && run.recordsCarryLines) {
    top.nameNumber = static_cast<std::uint32_t>(run.includeNames.size());
    run.includeNames.push_back(top.name);
  }
  showSourceName(run);
}

void closeIncludes(RunState& run) {
  while (run.level > 1) closeTopInclude(run);
}

void rewindText(RunState& run) { run.textIndex = 0; }

void setEditorText(RunState& run, std::string_view text) {
  const std::size_t end = text.find(kEndOfText);
  run.text = end == std::string_view::npos ? text : text.substr(0, end);
  run.textLimit = text.data() + text.size();
  run.textIndex = 0;
  run.endOfSource = false;
}

}  // namespace vorn::asm_
