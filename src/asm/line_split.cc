#include "asm/line_split.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(VORN_BYTE_SHUFFLES)
#include <tmmintrin.h>
#endif

#include "asm/byte_chunks.h"
#include "asm/opcode_table.h"
#include "asm/source_reader.h"

namespace vorn::asm_ {
namespace {

// A 16-character name held as two little-endian words.
static_assert(std::endian::native == std::endian::little, "NameWords packs bytes little-endian");
struct NameWords {
  static constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  std::uint64_t low = kBlanks;
  std::uint64_t high = kBlanks;

  // The first `length` (0..16) characters of text, blank-filled.
  void loadCut(const char* text, int length) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, text, 8);
    std::memcpy(&b, text + 8, 8);
    low = keep(a, length);
    high = keep(b, length - 8);
  }
  void storeTo(Name& name) const {
    std::memcpy(name.data(), &low, 8);
    std::memcpy(name.data() + 8, &high, 8);
  }

 private:
  // The first `bytes` bytes of word, blanks after them: a mask from a
  // table, so that names of every length take the same way.
  static std::uint64_t keep(std::uint64_t word, int bytes) {
    static constexpr std::uint64_t kMasks[9] = {
        0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFFFull, 0xFFFFFFFFFFFFull,
        0xFFFFFFFFFFFFFFull, ~std::uint64_t{0}};
    const std::uint64_t mask = kMasks[std::clamp(bytes, 0, 8)];
    return (word & mask) | (kBlanks & ~mask);
  }
};

enum SplitClass : std::uint8_t { kWordCharacter, kSeparator, kBrace, kString };

struct SplitTable {
  std::array<SplitClass, 256> kind{};
  constexpr SplitTable() {
    for (auto& k : kind) k = kWordCharacter;
    for (char c : std::string_view(" ()+,-#@/<>[]")) kind[static_cast<unsigned char>(c)] = kSeparator;
    kind['{'] = kBrace;
    kind['"'] = kString;
  }
};

constexpr SplitTable kSplit;

#if defined(__SSE2__)
// The separators: blank (or whatever `blank` holds) ( ) + , - # @ / < > [ ]
[[gnu::always_inline]] inline __m128i chunkSeparators(__m128i v, __m128i blank) {
  return _mm_or_si128(
      _mm_or_si128(_mm_or_si128(blank, chunkIs(v, '#')),
                   _mm_or_si128(chunkWithin(v, '(', 1), chunkWithin(v, '+', 2))),
      _mm_or_si128(_mm_or_si128(_mm_or_si128(chunkIs(v, '/'), chunkIs(v, '@')),
                                _mm_or_si128(chunkIs(v, '<'), chunkIs(v, '>'))),
                   _mm_or_si128(chunkIs(v, '['), chunkIs(v, ']'))));
}
#endif

// Bits for the first 64 characters of a normal form, one per character.
struct SplitBits {
  std::uint64_t blanks = 0;
  std::uint64_t separators = 0;  // the blank among them
  std::uint64_t openings = 0;    // {
  std::uint64_t closings = 0;    // }
  std::uint64_t quotes = 0;      // " (the opening mark of a string)
  std::uint64_t colons = 0;
};

// The bits of t[0..n], n below 64 (t has 16 bytes of room past n).
SplitBits splitBits(const char* t, int n) {
  SplitBits bits;
#if defined(__SSE2__)
  for (int c = 0; 16 * c <= n; ++c) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 16 * c));
    const __m128i blank = chunkIs(v, ' ');
    const int shift = 16 * c;
    bits.blanks |= chunkBits(blank) << shift;
    bits.separators |= chunkBits(chunkSeparators(v, blank)) << shift;
    bits.openings |= chunkBits(chunkIs(v, '{')) << shift;
    bits.closings |= chunkBits(chunkIs(v, '}')) << shift;
    bits.quotes |= chunkBits(chunkIs(v, '"')) << shift;
    bits.colons |= chunkBits(chunkIs(v, ':')) << shift;
  }
#else
  for (int i = 0; i <= n; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    const auto c = static_cast<unsigned char>(t[i]);
    if (c == ' ') bits.blanks |= bit;
    if (kSplit.kind[c] == kSeparator) bits.separators |= bit;
    if (c == '{') bits.openings |= bit;
    if (c == '}') bits.closings |= bit;
    if (c == '"') bits.quotes |= bit;
    if (c == ':') bits.colons |= bit;
  }
#endif
  const std::uint64_t valid = n == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << n) - 1;
  bits.blanks &= valid;
  bits.separators &= valid;
  bits.openings &= valid;
  bits.closings &= valid;
  bits.quotes &= valid;
  bits.colons &= valid;
  return bits;
}

// Whether t[i..n) holds another word after the last operand the line has
// room for: anything but separators.
bool moreOperands(const char* t, int i, int n) {
  for (; i < n; ++i) {
    if (kSplit.kind[static_cast<unsigned char>(t[i])] != kSeparator) return true;
  }
  return false;
}

// The lowest set bit of `bits` at `from` or above; 64 when there is none.
inline int firstFrom(std::uint64_t bits, int from) {
  if (from >= 64) return 64;
  const std::uint64_t rest = bits & (~std::uint64_t{0} << from);
  return rest == 0 ? 64 : __builtin_ctzll(rest);
}

// splitLine for a normal form shorter than 64 characters without strings
// whose braces close on the line without blanks inside: the same fields,
// found on the bits of splitBits instead of character by character.
// False, with nothing changed, for any other line.
bool splitShortLine(RunState& run) {
  LineFields& f = run.fields;
  const char* const t = run.line.normalText.data();
  const int n = run.line.normalLength;
  if (n >= 64) return false;
  const SplitBits bits = splitBits(t, n);
  if (bits.quotes != 0) return false;

  bool hasLabel = false;
  int count = 0;
  NameWords label;
  NameWords pattern;
  int i = 0;
  if (n > 0 && t[0] >= 'A' && t[0] <= 'Z') {
    hasLabel = true;
    i = std::min(firstFrom(bits.blanks | bits.colons, 0), n);  // t[n] is a blank
    label.loadCut(t, std::min(i, 16));
  }
  ++i;
  if (i < n && t[i] == ' ') ++i;

  int j = 0;  // writing position in the pattern; characters past 16 are dropped
  if (i < n) {
    const int end = firstFrom(bits.blanks, i);  // t[n] is a blank
    j = std::min(end - i, 16);
    pattern.loadCut(t + i, j);
    i += j;
  }
  const int operationLength = j;
  ++i;
  ++j;
  alignas(8) char tail[16];
  pattern.storeTo(*reinterpret_cast<Name*>(tail));
  auto put = [&](char c) {
    if (j < 16) tail[j] = c;
    ++j;
  };
  std::array<std::string_view, kMaxOperands>& operands = f.operandText;
  int start = 0;  // where the operand word being collected starts
  int k = 0;      // its length
  auto closeWord = [&](bool cut) {
    if (k == 0) return;
    if (cut && k == 1 && (t[start] == 'X' || t[start] == 'Y')) {
      put(t[start]);
    } else {
      put('^');
      operands[count++] = std::string_view(t + start, static_cast<std::size_t>(cut && k > 16 ? 16 : k));
    }
    k = 0;
  };

  const std::uint64_t stops = bits.separators | bits.openings;
  while (i < n && count < kMaxOperands) {
    const int stop = firstFrom(stops, i);  // t[n] is a blank, a separator
    if (stop > i) {  // word characters up to the stop, which follows at once
      if (k == 0) start = i;
      k += stop - i;
      i = stop;
      if (i >= n) break;
    }
    if (((bits.openings >> i) & 1) == 0) {
      closeWord(true);
      put(t[i]);
      ++i;
      continue;
    }
    // A braced expression, kept whole with the word it may follow.
    const int close = firstFrom(bits.closings, i + 1);
    if (close >= n || firstFrom(bits.blanks, i + 1) < close) return false;
    if (k == 0) start = i;
    k = close + 1 - start;
    i = close + 1;
    closeWord(false);
  }
  if (count < kMaxOperands) closeWord(true);

  label.storeTo(f.label);
  std::memcpy(f.pattern.data(), tail, 16);
  f.hasLabel = hasLabel;
  f.hasOperation = operationLength > 0;
  f.operandCount = static_cast<std::uint16_t>(count);
  f.operandsCut = count == kMaxOperands && moreOperands(t, i, n);
  return true;
}

// The bits of a raw line's first 16 * chunks characters (chunks 1 to 4),
// up to the chunk with its first ';', and the line upper-cased with tabs
// as blanks into up (room for 64 characters): one read of the characters
// for what the normal form and the cut of it both look at.
struct RawBits {
  std::uint64_t blanks = 0;  // blanks and tabs
  std::uint64_t separators = 0;
  std::uint64_t openings = 0;
  std::uint64_t closings = 0;
  std::uint64_t quotes = 0;  // either kind
  std::uint64_t colons = 0;
  std::uint64_t semicolons = 0;
};

#if defined(__SSE2__)
// One chunk of a raw line: stores it upper-cased with tabs as blanks at up
// and gives its blanks and tabs.
[[gnu::always_inline]] inline __m128i rawChunk(__m128i v, char* up) {
  const __m128i tab = chunkIs(v, '\t');
  // A lower-case letter loses bit 5; a tab (0x09) becomes a blank (0x20).
  const __m128i change = _mm_or_si128(_mm_and_si128(chunkLowerCase(v), _mm_set1_epi8(0x20)),
                                      _mm_and_si128(tab, _mm_set1_epi8(0x29)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(up), _mm_xor_si128(v, change));
  return _mm_or_si128(chunkIs(v, ' '), tab);
}
// Adds the bits of the chunk at `shift` (its separators found by the
// caller); true when the chunk holds a ';', after which none is read.
[[gnu::always_inline]] inline bool addRawChunk(RawBits& bits, __m128i v, __m128i blank,
                                               std::uint64_t separators, int shift) {
  bits.blanks |= chunkBits(blank) << shift;
  bits.separators |= separators << shift;
  bits.openings |= chunkBits(chunkIs(v, '{')) << shift;
  bits.closings |= chunkBits(chunkIs(v, '}')) << shift;
  bits.quotes |= chunkBits(_mm_or_si128(chunkIs(v, '\''), chunkIs(v, '"'))) << shift;
  bits.colons |= chunkBits(chunkIs(v, ':')) << shift;
  bits.semicolons |= chunkBits(chunkIs(v, ';')) << shift;
  return bits.semicolons != 0;
}
#endif

inline RawBits rawBits(const char* in, std::size_t chunks, char* up) {
  RawBits bits;
#if defined(__SSE2__)
  for (std::size_t c = 0; c < chunks; ++c) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * c));
    const __m128i blank = rawChunk(v, up + 16 * c);
    if (addRawChunk(bits, v, blank, chunkBits(chunkSeparators(v, blank)), static_cast<int>(16 * c))) break;
  }
#else
  for (std::size_t c = 0; c < chunks; ++c) {
    for (std::size_t b = 0; b < 16; ++b) {
      const std::size_t i = 16 * c + b;
      const auto ch = static_cast<unsigned char>(in[i]);
      const std::uint64_t bit = std::uint64_t{1} << i;
      const bool blank = ch == ' ' || ch == '\t';
      up[i] = ch == '\t' ? ' ' : (ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : static_cast<char>(ch));
      if (blank) bits.blanks |= bit;
      if (blank || kSplit.kind[ch] == kSeparator) bits.separators |= bit;
      if (ch == '{') bits.openings |= bit;
      if (ch == '}') bits.closings |= bit;
      if (ch == '\'' || ch == '"') bits.quotes |= bit;
      if (ch == ':') bits.colons |= bit;
      if (ch == ';') bits.semicolons |= bit;
    }
    if (bits.semicolons != 0) break;
  }
#endif
  return bits;
}

#if defined(VORN_BYTE_SHUFFLES)
// rawBits with byte shuffles: a separator is found by two table lookups,
// one by each half of the character, instead of a compare for each
// separator. lowHalves[l] has bit h set when the character 16 * h + l is
// a separator (a blank, a tab or one of ( ) + , - # @ / < > [ ]), and
// highHalves[h] is bit h (none from 8 on: characters from 0x80 up are no
// separators).
__attribute__((target("ssse3"))) inline RawBits rawBitsShuffled(const char* in, std::size_t chunks,
                                                                char* up) {
  RawBits bits;
  const __m128i lowHalves = _mm_setr_epi8(0x14, 0, 0, 0x04, 0, 0, 0, 0, 0x04, 0x05, 0, 0x24, 0x0C,
                                          0x24, 0x08, 0x04);
  const __m128i highHalves = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i halfMask = _mm_set1_epi8(0x0F);
  for (std::size_t c = 0; c < chunks; ++c) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * c));
    const __m128i blank = rawChunk(v, up + 16 * c);
    const __m128i low = _mm_shuffle_epi8(lowHalves, _mm_and_si128(v, halfMask));
    const __m128i high = _mm_shuffle_epi8(highHalves, _mm_and_si128(_mm_srli_epi16(v, 4), halfMask));
    const __m128i noSeparator = _mm_cmpeq_epi8(_mm_and_si128(low, high), _mm_setzero_si128());
    if (addRawChunk(bits, v, blank, chunkBits(noSeparator) ^ 0xFFFF, static_cast<int>(16 * c))) break;
  }
  return bits;
}
#endif

// splitShortLine for a line as read, whose normal form is not built: for a
// line whose part before the comment ends within its first 63 characters
// and holds no quote (and does not start with '*' or ';'). Each run of
// blanks and tabs counts as the one blank the normal form has in its place,
// and the part ends with a blank as the normal form does, so the fields
// are the ones normaliseLine and splitShortLine give; the operands are
// views into line.upperText. False, with nothing changed, for other lines.
template <RawBits (*kBits)(const char*, std::size_t, char*)>
[[gnu::always_inline]] inline bool splitRawLineWith(RunState& run) {
  SourceLine& line = run.line;
  const std::size_t rawLength = std::min<std::size_t>(line.rawLength, kNormalCapacity);
  const char* source = line.rawData;
  if (rawLength > 0 && (source[0] == '*' || source[0] == ';')) return false;
  const std::size_t chunks = std::min<std::size_t>((rawLength + 15) / 16, 4);
  alignas(16) char padded[64];
  if (16 * chunks > line.rawReadable) {
    // Near the end of what may be read: a copy, padded with an ordinary
    // character (whatever follows the line is never taken).
    const std::size_t n = std::min<std::size_t>(rawLength, 64);
    std::memcpy(padded, source, n);
    std::memset(padded + n, 'A', 16 * chunks - n);
    source = padded;
  }
  char* const t = line.upperText.data();
  RawBits bits = kBits(source, chunks, t);
  if (rawLength < 64) bits.semicolons &= (std::uint64_t{1} << rawLength) - 1;
  int end;  // where the part before the comment ends
  if (bits.semicolons != 0) {
    end = __builtin_ctzll(bits.semicolons);
  } else if (rawLength <= 64) {
    end = static_cast<int>(rawLength);
  } else {
    return false;
  }
  if (end > 62) return false;
  const std::uint64_t inside = (std::uint64_t{1} << end) - 1;
  if ((bits.quotes & inside) != 0) return false;
  // The normal form's closing blank stands at `end`.
  const std::uint64_t endBit = std::uint64_t{1} << end;
  const std::uint64_t blanks = (bits.blanks & inside) | endBit;
  const std::uint64_t openings = bits.openings & inside;
  const std::uint64_t closings = bits.closings & inside;
  const std::uint64_t stops = (bits.separators & inside) | endBit | openings;
  t[end] = ' ';
  // The normal form ends at the first blank of the last run of blanks; n is
  // one past it. Positions from n on lie beyond the normal form.
  const std::uint64_t filled = ~blanks & inside;
  const int n = filled == 0 ? 1 : 65 - __builtin_clzll(filled);
  // The position of the normal form's next character after the one at i:
  // after a blank, past the rest of its run.
  // Both ways are worked out and one is chosen, without a branch on the
  // character (at is below 64; bit 63 stands in for "none", never taken).
  auto step = [&](int at) {
    const int pastRun = __builtin_ctzll((~blanks & (~std::uint64_t{1} << at)) | std::uint64_t{1} << 63);
    return ((blanks >> at) & 1) != 0 ? pastRun : at + 1;
  };

  LineFields& f = run.fields;
  int count = 0;
  NameWords label;
  NameWords pattern;
  // A label is cut whether or not the line has one, and kept when it has.
  const bool hasLabel = static_cast<unsigned char>(t[0] - 'A') < 26;
  const int labelEnd = __builtin_ctzll(blanks | bits.colons);  // before n: n - 1 is a blank
  label.loadCut(t, hasLabel ? std::min(labelEnd, 16) : 0);
  int i = hasLabel ? labelEnd : 0;
  i = step(i);
  if (i < n && t[i] == ' ') i = step(i);

  int j = 0;  // writing position in the pattern; characters past 16 are dropped
  if (i < n) {
    const int wordEnd = firstFrom(blanks, i);
    j = std::min(wordEnd - i, 16);
    pattern.loadCut(t + i, j);
    i += j;
  }
  const int operationLength = j;
  i = step(i);
  ++j;
  alignas(8) char tail[16];
  pattern.storeTo(*reinterpret_cast<Name*>(tail));
  auto put = [&](char c) {
    if (j < 16) tail[j] = c;
    ++j;
  };
  std::array<std::string_view, kMaxOperands>& operands = f.operandText;
  int start = 0;  // where the operand word being collected starts
  int k = 0;      // its length
  auto closeWord = [&](bool cut) {
    if (k == 0) return;
    if (cut && k == 1 && (t[start] == 'X' || t[start] == 'Y')) {
      put(t[start]);
    } else {
      put('^');
      operands[count++] = std::string_view(t + start, static_cast<std::size_t>(cut && k > 16 ? 16 : k));
    }
    k = 0;
  };

  while (i < n && count < kMaxOperands) {
    const int stop = firstFrom(stops, i);  // at most n - 1, a blank
    if (stop > i) {  // word characters up to the stop, which follows at once
      if (k == 0) start = i;
      k += stop - i;
      i = stop;
    }
    if (((openings >> i) & 1) == 0) {
      closeWord(true);
      put(t[i]);
      i = step(i);
      continue;
    }
    // A braced expression, kept whole with the word it may follow.
    const int close = firstFrom(closings, i + 1);
    if (close >= n || firstFrom(blanks, i + 1) < close) return false;
    if (k == 0) start = i;
    k = close + 1 - start;
    i = close + 1;
    closeWord(false);
  }
  if (count < kMaxOperands) closeWord(true);

  label.storeTo(f.label);
  std::memcpy(f.pattern.data(), tail, 16);
  f.hasLabel = hasLabel;
  f.hasOperation = operationLength > 0;
  f.operandCount = static_cast<std::uint16_t>(count);
  f.templateIndex = 0;
  f.macroCall = false;
  return true;
}

bool splitRawLine(RunState& run) { return splitRawLineWith<rawBits>(run); }

#if defined(VORN_BYTE_SHUFFLES)
__attribute__((target("ssse3"))) bool splitRawLineShuffled(RunState& run) {
  return splitRawLineWith<rawBitsShuffled>(run);
}
#endif

}  // namespace

namespace {

// The scans of the general cut, 16 characters at a time. The normal form
// has 16 bytes of room past any position below 150, and t[n] is a blank.

// The first position from `from` (at most n) that holds no word
// character: a separator, a '{' or a '"'. There is one by n at the latest.
inline int wordEnd(const char* t, int from) {
#if defined(__SSE2__)
  for (;; from += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + from));
    // the separators, '{' and '"'
    const __m128i stop = _mm_or_si128(chunkSeparators(v, chunkIs(v, ' ')),
                                      _mm_or_si128(chunkIs(v, '{'), chunkIs(v, '"')));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(stop));
    if (bits != 0) return from + __builtin_ctz(bits);
  }
#else
  while (kSplit.kind[static_cast<unsigned char>(t[from])] == kWordCharacter) ++from;
  return from;
#endif
}

// The first '}' in t[from..n), or a place from n on when there is none
// (what lies past n may be anything, and counts for nothing either way);
// *blank tells whether a blank stands before the '}' from `from` on.
inline int closingBrace(const char* t, int from, int n, bool* blank) {
#if defined(__SSE2__)
  unsigned blanks = 0;
  for (; from < n; from += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + from));
    const auto closings =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('}'))));
    const auto here = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
    if (closings != 0) {
      blanks |= here & ((closings & -closings) - 1);
      *blank = blanks != 0;
      return from + __builtin_ctz(closings);
    }
    blanks |= here;
  }
  *blank = blanks != 0;
  return n;
#else
  int close = from;
  while (close < n && t[close] != '}') ++close;
  *blank = std::memchr(t + from, ' ', static_cast<std::size_t>(close - from)) != nullptr;
  return close;
#endif
}

// split: kScans cuts short lines on bit masks and scans words and braces
// 16 characters at a time; without it every character is looked at in
// turn, the way the others must agree with.
template <bool kScans>
void split(RunState& run) {
  LineFields& f = run.fields;
  // The flags, the operand count, the label and the pattern are built in
  // locals (the names as two 8-byte words) and stored at the end: the
  // lookups that follow then read whole words that were written whole.
  bool hasLabel = false;
  int count = 0;
  NameWords label;
  NameWords pattern;
  f.templateIndex = 0;
  f.macroCall = false;

  const char* const t = run.line.normalText.data();
  const int n = run.line.normalLength;
  auto store = [&](int j) {
    label.storeTo(f.label);
    pattern.storeTo(f.pattern);  // the operation alone, when the line stops early
    f.hasLabel = hasLabel;
    f.hasOperation = j > 0;
    f.operandCount = static_cast<std::uint16_t>(count);
    f.operandsCut = false;
  };
  if ((run.skipConditional || run.skipMacroBody) && (n == 0 || !isMarkerCharacter(t[0]))) {
    store(0);
    return;
  }
  if (kScans && splitShortLine(run)) return;

  // normalText has 16 bytes of room past any position below 150, so the
  // first 16 characters of a word are loaded whole and cut to its length.
  int i = 0;
  if (n > 0 && t[0] >= 'A' && t[0] <= 'Z') {
    hasLabel = true;
    while (i < n && t[i] != ' ' && t[i] != ':') ++i;
    label.loadCut(t, std::min(i, 16));
  }
  ++i;
  if (i < n && t[i] == ' ') ++i;

  int j = 0;  // writing position in the pattern; characters past 16 are dropped
  if (i < n) {
    int end = i;
    while (t[end] != ' ') ++end;  // t[n] is a blank
    j = std::min(end - i, 16);
    pattern.loadCut(t + i, j);
    i += j;
  }
  const int operationLength = j;
  ++i;
  ++j;
  // The operand punctuation goes into a character buffer after the
  // operation's words (a byte store each, none into a register word).
  alignas(8) char tail[16];
  pattern.storeTo(*reinterpret_cast<Name*>(tail));
  auto put = [&](char c) {
    if (j < 16) tail[j] = c;
    ++j;
  };

  int start = 0;  // where the operand word being collected starts
  int k = 0;      // its length
  auto closeWord = [&](bool cut) {
    if (k == 0) return;
    if (cut && k == 1 && (t[start] == 'X' || t[start] == 'Y')) {
      put(t[start]);
    } else {
      put('^');
      f.operandText[count++] = std::string_view(t + start, static_cast<std::size_t>(cut && k > 16 ? 16 : k));
    }
    k = 0;
  };

  while (i < n && count < kMaxOperands) {
    const char c = t[i];
    switch (kSplit.kind[static_cast<unsigned char>(c)]) {
      case kWordCharacter: {
        if (k == 0) start = i;
        int end = i + 1;
        if (kScans) {
          end = wordEnd(t, end);
        } else {
          while (kSplit.kind[static_cast<unsigned char>(t[end])] == kWordCharacter) ++end;
        }
        k += end - i;  // t[n] is a blank, which ends every run
        i = end;
        break;
      }
      case kSeparator:
        closeWord(true);
        put(c);
        ++i;
        break;
      case kBrace: {
        int close = i + 1;
        bool blankInside = false;
        if (kScans) {
          close = closingBrace(t, close, n, &blankInside);
        } else {
          while (close < n && t[close] != '}') ++close;
          blankInside = std::memchr(t + i, ' ', static_cast<std::size_t>(close - i)) != nullptr;
        }
        if (close >= n) {
          run.raise(kFatalBraceNotFound);
          store(operationLength);
          std::memcpy(f.pattern.data(), tail, 16);
          return;
        }
        if (k == 0) start = i;
        if (!blankInside) {
          k = close + 1 - start;
        } else {
          // Blanks inside braces are dropped: the operand becomes a copy.
          // A quoted character keeps its blank ("' '" in the normal form:
          // the opening quote is '"', the closing one '\'').
          char* copy = f.operandBlock[count];
          std::memcpy(copy, t + start, static_cast<std::size_t>(k));
          bool quoted = false;
          for (int p = i; p <= close; ++p) {
            if (t[p] == '"') {
              quoted = true;
            } else if (t[p] == '\'') {
              quoted = false;
            }
            if (t[p] != ' ' || quoted) copy[k++] = t[p];
          }
          put('^');
          f.operandText[count++] = std::string_view(copy, static_cast<std::size_t>(k));
          k = 0;
          i = close + 1;
          break;
        }
        i = close + 1;
        closeWord(false);
        break;
      }
      case kString: {
        if (k == 0) start = i;
        int p = i + 1;
        while (p < n && t[p] != '\'') ++p;
        if (p < n) ++p;
        k = p - start;
        i = p;
        closeWord(false);
        break;
      }
    }
  }
  // A line cut short (a 150-character normal form, a macro body line cut
  // to 50) has no closing blank; its last word still counts.
  if (count < kMaxOperands) closeWord(true);
  store(operationLength);
  f.operandsCut = count == kMaxOperands && moreOperands(t, i, n);
  std::memcpy(f.pattern.data(), tail, 16);
}

}  // namespace

void splitLine(RunState& run) {
  SourceLine& line = run.line;
  if (line.normalPending) {
    if (!run.skipConditional && !run.skipMacroBody) {
#if defined(VORN_BYTE_SHUFFLES)
      if (run.byteShuffles ? splitRawLineShuffled(run) : splitRawLine(run)) return;
#else
      if (splitRawLine(run)) return;
#endif
      // Not a short line without quotes: nor one for the short normal form.
      normaliseLine(line, false);
    } else {
      normaliseLine(line);
    }
  }
  split<true>(run);
}

void splitLineCharacterByCharacter(RunState& run) {
  if (run.line.normalPending) normaliseLine(run.line);
  split<false>(run);
}

void lookUpTemplate(RunState& run) { useTemplate(run, run.templates.find(run.fields.pattern)); }

void useTemplate(RunState& run, std::uint16_t index) {
  LineFields& f = run.fields;
  if (index == 0) {
    f.hasOperation = false;
  } else {
    f.templateIndex = static_cast<std::uint16_t>(index);
  }
}

void defineLabel(RunState& run, NameKind kind) {
  LineFields& f = run.fields;
  if (run.symbols.full()) {
    run.raise(kFatalTooManyLabels);  // the driver stops the pass at once
    f.hasLabel = false;
    return;
  }
  SymbolNode* node = run.symbols.insert(f.label, run.locationCounter, kind);
  if (node == nullptr) {
    f.hasLabel = false;
  } else {
    ++run.labelCount;
    run.currentSymbol = node;
  }
  if (run.showProgress) run.progress->labelDefined(run.labelCount);
}

}  // namespace vorn::asm_
