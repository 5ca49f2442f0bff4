#include "asm/source_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace vorn::asm_ {
namespace {

constexpr char kEndOfText = 0x1A;
constexpr char kCarriageReturn = 0x0D;
constexpr char kLineFeed = 0x0A;

// The editor text ends at its first ^Z or at the end of the view.
bool atEndOfText(const RunState& run) {
  return run.textIndex >= run.text.size() || run.text[run.textIndex] == kEndOfText;
}

void readFromText(RunState& run) {
  SourceLine& line = run.line;
  const std::string_view text = run.text;
  const std::uint32_t start = run.textIndex;
  // The line ends at the first CR or ^Z, whichever comes first.
  const char* begin = text.data() + start;
  const std::size_t rest = text.size() - std::min<std::size_t>(start, text.size());
  const void* cr = std::memchr(begin, kCarriageReturn, rest);
  std::size_t length = cr == nullptr ? rest : static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
  if (const void* eot = std::memchr(begin, kEndOfText, length)) {
    length = static_cast<std::size_t>(static_cast<const char*>(eot) - begin);
  }
  std::uint32_t i = start + static_cast<std::uint32_t>(length);
  std::size_t n = std::min<std::size_t>(i - start, kRawCapacity);
  std::memcpy(line.rawText.data(), text.data() + start, n);
  line.rawLength = static_cast<std::uint16_t>(n);
  ++run.levels[1].lineCount;
  if (i < text.size() && text[i] == kCarriageReturn) {
    ++i;
    if (i < text.size() && text[i] == kLineFeed) ++i;
  }
  run.textIndex = i;
  run.fromInclude = false;
  if (atEndOfText(run)) run.endOfSource = true;
}

// One line of an include file; returns false when the file has ended with it
// (physical end, a ^Z next, or a read error).
bool readFromFile(RunState& run, std::FILE* file) {
  SourceLine& line = run.line;
  std::size_t n = 0;
  int c;
  bool ended = false;
  while (true) {
    c = getc_unlocked(file);
    if (c == EOF || c == kEndOfText) {
      ended = true;
      break;
    }
    if (c == kLineFeed) break;
    if (n < kRawCapacity) line.rawText[n++] = static_cast<char>(c);
  }
  if (n > 0 && line.rawText[n - 1] == kCarriageReturn && (c == kLineFeed || ended)) --n;
  line.rawLength = static_cast<std::uint16_t>(n);
  if (!ended) {
    int next = getc_unlocked(file);
    if (next == EOF || next == kEndOfText) {
      ended = true;
    } else {
      ungetc(next, file);
    }
  }
  return !ended;
}

void closeTopInclude(RunState& run) {
  SourceLevel& top = run.levels[run.level];
  if (top.file != nullptr) std::fclose(top.file);
  top.file = nullptr;
  --run.level;
}

}  // namespace

void showSourceName(RunState& run) {
  std::string name = run.level == 1 ? std::string("(editor)")
                                    : std::string(run.levels[run.level].name.data());
  name.resize(std::max<std::size_t>(name.size(), 20), ' ');
  run.progress->writeAt(12, 37, name);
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

}  // namespace

void normaliseLine(SourceLine& line) {
  line.normalLength = 0;
  const std::size_t rawLength = std::min<std::size_t>(line.rawLength, kNormalCapacity);
  const char* raw = line.rawText.data();
  if (rawLength > 0 && raw[0] == '*') return;
  // The raw line is read as 150 characters, blank-filled past its end.
  auto rawAt = [&](std::size_t p) { return p < rawLength ? raw[p] : ' '; };
  char* out = line.normalText.data();
  std::size_t n = 0;
  auto put = [&](char c) {
    if (n < kNormalCapacity) out[n++] = c;
  };
  std::size_t p = 0;
  bool comment = false;
  while (p < rawLength && !comment) {
    const char c = raw[p];
    switch (kNormal.kind[static_cast<unsigned char>(c)]) {
      case kOrdinary:
        put(kNormal.upper[static_cast<unsigned char>(c)]);
        ++p;
        break;
      case kBlank:
        if (n == 0 || out[n - 1] != ' ') put(' ');
        ++p;
        break;
      case kQuote: {
        const std::size_t opening = p;
        put('"');
        ++p;
        bool closed = false;
        while (p < kNormalCapacity - 1) {
          const char s = rawAt(p);
          if (s == '\'' || s == '"') {
            closed = true;
            break;
          }
          put(s);
          ++p;
        }
        if (closed) {
          put('\'');
          ++p;
        } else if (opening != kNormalCapacity - 1) {
          put('\'');
        }
        break;
      }
      case kComment:
        comment = true;
        break;
    }
  }
  // The blanks that fill the raw line up to 150 characters.
  if (!comment && p < kNormalCapacity && (n == 0 || out[n - 1] != ' ')) put(' ');
  if (n != 0 && out[n - 1] != ' ' && n < kNormalCapacity) out[n++] = ' ';
  line.normalLength = static_cast<std::uint16_t>(n);
}

void readSourceLine(RunState& run) {
  SourceLine& line = run.line;
  line.normalText.fill(' ');
  line.rawLength = 0;
  if (run.level == 1) {
    readFromText(run);
  } else {
    run.fromInclude = true;
    SourceLevel& top = run.levels[run.level];
    ++top.lineCount;
    if (!readFromFile(run, top.file)) {
      closeTopInclude(run);
      showSourceName(run);
      run.progress->writeAt(16, 45, "     ");
    }
  }
  normaliseLine(line);
}

void fetchLine(RunState& run) {
  ++run.totalLines;
  if (!run.expandingMacro) {
    readSourceLine(run);
    return;
  }
  SourceLine& line = run.line;
  const MacroLine* stored = run.expansionCursor;
  line.normalText.fill(' ');
  std::memcpy(line.rawText.data(), stored->lineText.data(), stored->length);
  std::memcpy(line.normalText.data(), stored->lineText.data(), stored->length);
  line.rawLength = stored->length;
  line.normalLength = stored->length;
  run.expansionCursor = stored->next;
  if (run.expansionCursor->next == nullptr) {
    run.expandingMacro = false;
    run.lastMacroLine = true;
  }
}

void openInclude(RunState& run, std::string_view operand) {
  std::string_view name = operand.size() >= 2 ? operand.substr(1, operand.size() - 2)
                                              : std::string_view{};
  if (run.level >= kMaxLevel) {
    run.raise(kFatalIncludeTooDeep);
    return;
  }
  std::string path(name);
  std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    run.raise(kFatalIncludeNotFound);
    return;
  }
  ++run.level;
  SourceLevel& top = run.levels[run.level];
  top.file = file;
  top.lineCount = 0;
  top.name.fill('\0');
  std::memcpy(top.name.data(), name.data(),
              std::min<std::size_t>(name.size(), kIncludeNameCapacity - 1));
  showSourceName(run);
}

void closeIncludes(RunState& run) {
  while (run.level > 1) closeTopInclude(run);
}

void rewindText(RunState& run) { run.textIndex = 0; }

}  // namespace vorn::asm_
