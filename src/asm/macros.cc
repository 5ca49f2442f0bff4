#include "asm/macros.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "asm/line_split.h"
#include "asm/opcode_table.h"
#include "asm/source_reader.h"

namespace vorn::asm_ {
namespace {

MacroLine* newMacroLine(RunState& run) {
  void* memory = run.arena.allocate(sizeof(MacroLine), alignof(MacroLine));
  return new (memory) MacroLine{};
}

Name operationName(const Name& pattern) {
  Name name;
  name.fill(' ');
  for (std::size_t i = 0; i < name.size() && pattern[i] != ' '; ++i) name[i] = pattern[i];
  return name;
}

const ConditionalVariable* findConditional(const RunState& run, const Name& name) {
  for (int i = 0; i < run.conditionalCount; ++i) {
    if (compareNames(run.conditionals[i].name, name) == 0) return &run.conditionals[i];
  }
  return nullptr;
}

// Whether pass 2, skipping a macro body, splits this normal form to the
// MACROEND template alone: $MACROEND, maybe with one blank after the $, and
// nothing but a blank after it.
bool endsSkippedBody(std::string_view normal) {
  std::string_view rest = normal.substr(1);
  if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
  constexpr std::string_view kMacroEnd = "MACROEND";
  if (rest.substr(0, kMacroEnd.size()) != kMacroEnd) return false;
  rest.remove_prefix(kMacroEnd.size());
  return rest.empty() || rest == " ";
}

}  // namespace

void startMacroCall(RunState& run) {
  LineFields& f = run.fields;
  const Name candidate = operationName(f.pattern);
  const MacroDefinition* macro = run.firstMacro;
  while (macro != nullptr && compareNames(macro->name, candidate) != 0) macro = macro->next;
  if (macro == nullptr) return;

  // Each call replaces a running expansion, so a body that calls its own
  // macro would expand forever; the count also names the local labels.
  if (run.macroExpansionCount == 0xFFFF) {
    run.raise(kFatalTooManyExpansions);
    f.hasOperation = true;
    f.macroCall = true;
    return;
  }
  ++run.macroExpansionCount;
  f.hasOperation = true;
  f.macroCall = true;
  // An empty body has only its terminator: nothing to expand.
  run.expandingMacro = macro->body->next != nullptr;
  run.expansionCursor = macro->body;
  // The operands may be views into the slots they replace.
  std::array<Name, kMacroArguments> arguments;
  for (Name& slot : arguments) slot.fill(' ');
  const int count = std::min<int>(f.operandCount, kMacroArguments);
  for (int n = 1; n <= count; ++n) arguments[n - 1] = makeName(f.operand(n));
  run.macroArguments = arguments;
}

void substituteArguments(RunState& run) {
  LineFields& f = run.fields;
  for (int n = 1; n <= f.operandCount; ++n) {
    std::string_view text = f.operand(n);
    if (text.empty() || text[0] != '%') continue;
    std::string_view digits = text.substr(1);
    while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
    int number = 0;
    bool valid = !digits.empty();
    for (char c : digits) {
      if (c < '0' || c > '9') {
        valid = false;
        break;
      }
      number = std::min(number * 10 + (c - '0'), 100);
    }
    if (!valid || number < 1 || number > kMacroArguments) {
      run.raise(kFatalMacroParameter);
      return;
    }
    f.operandText[n - 1] = trimmedName(run.macroArguments[number - 1]);
  }
  if (f.hasLabel) {
    const std::size_t length = trimmedName(f.label).size();
    if (length > 8) {
      run.raise(kFatalMacroLabelTooLong);
      return;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::uint16_t count = run.macroExpansionCount;
    f.label[length] = ':';
    f.label[length + 1] = kHex[(count >> 12) & 0xF];
    f.label[length + 2] = kHex[(count >> 8) & 0xF];
    f.label[length + 3] = kHex[(count >> 4) & 0xF];
    f.label[length + 4] = kHex[count & 0xF];
  }
}

void defineMacro(RunState& run) {
  void* memory = run.arena.allocate(sizeof(MacroDefinition), alignof(MacroDefinition));
  auto* macro = new (memory) MacroDefinition{};
  macro->name = makeName(run.fields.operand(1));
  if (run.lastMacro == nullptr) {
    run.firstMacro = macro;
  } else {
    run.lastMacro->next = macro;
  }
  run.lastMacro = macro;

  MacroLine* last = nullptr;
  // Pass 2 passes over the body from the source, as lines skipped up to
  // the $MACROEND; a definition read from inside an expansion reads the
  // source under the expansion, which pass 2 skips instead.
  if (run.expandingMacro || run.lastMacroLine) run.passesMayPart = true;
  // The body ends at a $ line, or with the source it is read from: the
  // editor text's end, or the end of the include file it started in.
  while (!sourceEnded(run)) {
    readSourceLine(run);
    const SourceLine& line = run.line;
    if (line.normalLength >= 1 && line.normalText[0] == '$') {
      // Pass 2 ends its skipping at this line only when it reads as
      // MACROEND; other marker lines would be looked at in the body.
      if (!endsSkippedBody(line.normal())) run.passesMayPart = true;
      break;
    }
    if (line.normalLength >= 1 && isMarkerCharacter(line.normalText[0])) run.passesMayPart = true;
    if (line.normalLength >= 2) {
      MacroLine* stored = newMacroLine(run);
      std::size_t n = std::min<std::size_t>(line.normalLength, kMacroLineCapacity);
      std::memcpy(stored->lineText.data(), line.normalText.data(), n);
      if (stored->lineText[n - 1] != ' ' && n < kMacroLineCapacity) stored->lineText[n++] = ' ';
      stored->length = static_cast<std::uint8_t>(n);
      if (last == nullptr) {
        macro->body = stored;
      } else {
        last->next = stored;
      }
      last = stored;
    }
  }
  MacroLine* terminator = newMacroLine(run);
  if (last == nullptr) {
    macro->body = terminator;
  } else {
    last->next = terminator;
  }
}

void setConditional(RunState& run, bool value) {
  if (run.conditionalCount >= kMaxConditionals) {
    run.raise(value ? kFatalTooManySet : kFatalTooManySetNot);
    return;
  }
  ConditionalVariable& variable = run.conditionals[run.conditionalCount++];
  variable.name = makeName(run.fields.operand(1));
  variable.value = value;
}

void testConditional(RunState& run, std::uint8_t kind) {
  switch (kind) {
    case kKindIf:
    case kKindIfNot: {
      const ConditionalVariable* variable = findConditional(run, makeName(run.fields.operand(1)));
      if (variable == nullptr) {
        run.raise(kind == kKindIf ? kFatalIfNotFound : kFatalIfNotNotFound);
        return;
      }
      run.skipConditional = kind == kKindIf ? !variable->value : variable->value;
      break;
    }
    case kKindElseIf: run.skipConditional = !run.skipConditional; break;
    case kKindEndIf: run.skipConditional = false; break;
    default: break;
  }
}

}  // namespace vorn::asm_
