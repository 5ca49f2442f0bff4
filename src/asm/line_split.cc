#include "asm/line_split.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "asm/opcode_table.h"

namespace vorn::asm_ {
namespace {

bool isSeparator(char c) {
  switch (c) {
    case ' ': case '(': case ')': case '+': case ',': case '-': case '#':
    case '@': case '/': case '<': case '>': case '[': case ']':
      return true;
    default:
      return false;
  }
}

// Writes into the pattern; characters past the 16th are dropped.
struct PatternWriter {
  Name& pattern;
  int j = 0;
  void put(char c) {
    if (j < 16) pattern[j] = c;
    ++j;
  }
};

}  // namespace

void splitLine(RunState& run) {
  LineFields& f = run.fields;
  f.label.fill(' ');
  f.pattern.fill(' ');
  f.hasLabel = false;
  f.hasOperation = false;
  f.operandCount = 0;
  f.templateIndex = 0;
  f.macroCall = false;

  const char* t = run.line.normalText.data();
  const int n = run.line.normalLength;
  if ((run.skipConditional || run.skipMacroBody) && (n == 0 || !isMarkerCharacter(t[0]))) {
    return;
  }

  int i = 0;
  if (n > 0 && t[0] >= 'A' && t[0] <= 'Z') {
    f.hasLabel = true;
    while (i < n && t[i] != ' ' && t[i] != ':') {
      if (i < 16) f.label[i] = t[i];
      ++i;
    }
  }
  ++i;
  if (i < n && t[i] == ' ') ++i;

  PatternWriter pattern{f.pattern};
  while (i < n && t[i] != ' ' && pattern.j < 16) pattern.put(t[i++]);
  f.hasOperation = pattern.j > 0;
  ++i;
  ++pattern.j;

  int k = 0;  // length of the operand word being collected
  char* word = f.operands[0];
  auto closeWord = [&](bool cut) {
    if (k == 0) return;
    if (cut && k == 1 && (word[0] == 'X' || word[0] == 'Y')) {
      pattern.put(word[0]);
    } else {
      pattern.put('^');
      f.operandLength[f.operandCount] = static_cast<std::uint16_t>(cut && k > 16 ? 16 : k);
      ++f.operandCount;
      word = f.operands[f.operandCount];
    }
    k = 0;
  };

  while (i < n && f.operandCount < kMaxOperands) {
    const char c = t[i];
    if (isSeparator(c)) {
      closeWord(true);
      pattern.put(c);
      ++i;
    } else if (c == '{') {
      int close = i + 1;
      while (close < n && t[close] != '}') ++close;
      if (close >= n) {
        run.raise(kFatalBraceNotFound);
        return;
      }
      for (int p = i; p <= close; ++p) {
        if (t[p] != ' ' && k < kOperandCapacity) word[k++] = t[p];
      }
      i = close + 1;
      closeWord(false);
    } else if (c == '"') {
      int p = i;
      if (k < kOperandCapacity) word[k++] = t[p];
      ++p;
      while (p < n && t[p] != '\'') {
        if (k < kOperandCapacity) word[k++] = t[p];
        ++p;
      }
      if (p < n) {
        if (k < kOperandCapacity) word[k++] = t[p];
        ++p;
      }
      i = p;
      closeWord(false);
    } else {
      if (k < kOperandCapacity) word[k++] = c;
      ++i;
    }
  }
  // A line cut short (a 150-character normal form, a macro body line cut
  // to 50) has no closing blank; its last word still counts.
  if (f.operandCount < kMaxOperands) closeWord(true);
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
