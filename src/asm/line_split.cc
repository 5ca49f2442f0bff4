#include "asm/line_split.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <string_view>

#include "asm/opcode_table.h"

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
  // Each half is assigned by name (no reference to "the word holding j"),
  // so both stay in registers: a byte store into a spilled word followed by
  // the 16-byte store of storeTo stalls store forwarding.
  void set(int j, char c) {
    const int shift = 8 * (j & 7);
    const std::uint64_t clear = ~(std::uint64_t{0xFF} << shift);
    const std::uint64_t bits = std::uint64_t{static_cast<unsigned char>(c)} << shift;
    if (j < 8) {
      low = (low & clear) | bits;
    } else {
      high = (high & clear) | bits;
    }
  }
  void storeTo(Name& name) const {
    std::memcpy(name.data(), &low, 8);
    std::memcpy(name.data() + 8, &high, 8);
  }

 private:
  // The first `bytes` bytes of word, blanks after them.
  static std::uint64_t keep(std::uint64_t word, int bytes) {
    if (bytes <= 0) return kBlanks;
    if (bytes >= 8) return word;
    const std::uint64_t mask = (std::uint64_t{1} << (8 * bytes)) - 1;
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

}  // namespace

void splitLine(RunState& run) {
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
  };
  if ((run.skipConditional || run.skipMacroBody) && (n == 0 || !isMarkerCharacter(t[0]))) {
    store(0);
    return;
  }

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
        while (kSplit.kind[static_cast<unsigned char>(t[end])] == kWordCharacter) ++end;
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
        while (close < n && t[close] != '}') ++close;
        if (close >= n) {
          run.raise(kFatalBraceNotFound);
          store(operationLength);
          std::memcpy(f.pattern.data(), tail, 16);
          return;
        }
        if (k == 0) start = i;
        if (std::memchr(t + i, ' ', static_cast<std::size_t>(close - i)) == nullptr) {
          k = close + 1 - start;
        } else {
          // Blanks inside braces are dropped: the operand becomes a copy.
          char* copy = f.operandBlock[count];
          std::memcpy(copy, t + start, static_cast<std::size_t>(k));
          for (int p = i; p <= close; ++p) {
            if (t[p] != ' ') copy[k++] = t[p];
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
  std::memcpy(f.pattern.data(), tail, 16);
}

void lookUpTemplate(RunState& run) {
  LineFields& f = run.fields;
  const std::uint16_t index = run.templates.find(f.pattern);
  if (index == 0) {
    f.hasOperation = false;
  } else {
    f.templateIndex = static_cast<std::uint16_t>(index);
  }
}

void defineLabel(RunState& run) {
  LineFields& f = run.fields;
  if (run.symbols.full()) {
    run.raise(kFatalTooManyLabels);  // the driver stops the pass at once
    f.hasLabel = false;
    return;
  }
  SymbolNode* node = run.symbols.insert(f.label, run.locationCounter);
  if (node == nullptr) {
    f.hasLabel = false;
  } else {
    ++run.labelCount;
    run.currentSymbol = node;
  }
  if (run.showProgress) {
    char digits[8];
    const char* end = std::to_chars(digits, digits + sizeof digits, run.labelCount).ptr;
    run.progress->writeAt(14, 38, std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
}

}  // namespace vorn::asm_
