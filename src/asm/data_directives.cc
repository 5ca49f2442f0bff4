#include "asm/data_directives.h"

#include "asm/expression.h"

namespace vorn::asm_ {
namespace {

// Appends a byte to the line's code; a line never holds more than
// kLineCodeCapacity bytes, more is a parameter error.
void appendByte(RunState& run, std::uint8_t byte) {
  LineCode& code = run.code;
  if (code.codeLength >= kLineCodeCapacity) {
    run.parameterError = true;
    return;
  }
  code.codeBytes[code.codeLength++] = byte;
}

// A string constant with at least one character counts by its characters;
// everything else (the empty string included) is a value.
bool isString(const RunState& run) { return run.stringLength > 0; }

// Pass 1's verdict on a DB or DW line: its size only, errors being pass
// 2's to report, except operands past the kMaxOperands a line holds,
// which would be dropped without a word.
bool finishDataPass1(RunState& run, std::uint32_t size) {
  run.extraSize = static_cast<std::int16_t>(size);
  const bool finished = !run.parameterError && !run.passDependent && run.code.codeLength == size;
  run.parameterError = run.fields.operandsCut;
  return finished;
}

// Pass 1, after an ORG, DS or EQU operand: its value is kept when pass 2
// may read the operand otherwise (a name that was not in the table as it
// stands: a macro's local name, or an R/P register name).
void notePassOneValue(RunState& run) {
  ++run.valueLines;
  if (run.passDependent && !run.parameterError) {
    run.passOneValues.push_back({run.valueLines, run.expressionValue});
  }
}

// Pass 2, at the same line: whether pass 1 kept a value for it.
bool passOneValueKept(const RunState& run) {
  return run.passOneValueCursor < run.passOneValues.size() &&
         run.passOneValues[run.passOneValueCursor].line == run.valueLines;
}

// Pass 2, after the operand of a line that passOneValueKept: a value
// other than pass 1's is a phase error, named by `name`.
void comparePassOneValue(RunState& run, const Name& name) {
  const std::uint16_t kept = run.passOneValues[run.passOneValueCursor++].value;
  if (!run.parameterError && run.expressionValue != kept) {
    run.phaseLabel = name;
    run.raise(kFatalPhase);
  }
}

// Pass 2, after the operand of an ORG or DS line: a value other than the
// one pass 1 kept for the line is a phase error, named by the operand.
void checkPassOneValue(RunState& run) {
  ++run.valueLines;
  if (!passOneValueKept(run)) return;
  comparePassOneValue(run, run.fields.operandCount >= 1 ? makeName(run.fields.operand(1)) : kBlankName);
}

}  // namespace

void orgPass1(RunState& run) {
  evaluateOperand(run, 1);
  run.locationCounter = run.expressionValue;
  notePassOneValue(run);
  if (run.parameterError) run.raise(kFatalOrgParameter);
}

void orgPass2(RunState& run) {
  evaluateOperand(run, 1);
  run.locationCounter = run.expressionValue;
  checkPassOneValue(run);
}

void equPass1(RunState& run) {
  SymbolNode* noted = run.currentSymbol;
  evaluateOperand(run, 1);
  run.currentSymbol = noted;
  notePassOneValue(run);
  if (run.parameterError) {
    run.raise(kFatalEquParameter);
    return;
  }
  if (run.fields.hasLabel && noted != nullptr) noted->value = run.expressionValue;
}

void equPass2(RunState& run) {
  // Otherwise nothing: the label's value is pass 1's.
  ++run.valueLines;
  if (!passOneValueKept(run)) return;
  evaluateOperand(run, 1);
  if (run.fields.hasLabel) {
    comparePassOneValue(run, run.fields.label);
  } else {
    ++run.passOneValueCursor;  // a value given to no name
  }
}

void reservePass1(RunState& run) {
  evaluateOperand(run, 1);
  run.extraSize = static_cast<std::int16_t>(run.expressionValue);
  notePassOneValue(run);
  if (run.parameterError) run.raise(kFatalDsParameter);
}

void reservePass2(RunState& run) {
  evaluateOperand(run, 1);
  run.reserveSize = run.expressionValue;
  checkPassOneValue(run);
}

// One DB operand's bytes, as pass 2 emits them.
void appendByteData(RunState& run) {
  if (isString(run)) {
    for (int i = 0; i < run.stringLength; ++i) appendByte(run, run.stringCodes[i]);
  } else {
    appendByte(run, static_cast<std::uint8_t>(run.expressionValue));
  }
}

// One DW operand's bytes.
void appendWordData(RunState& run) {
  if (isString(run)) {
    for (int i = 0; i < run.stringLength; ++i) appendByte(run, run.stringCodes[i]);
    if (run.stringLength % 2 != 0) appendByte(run, 0);
  } else {
    appendByte(run, static_cast<std::uint8_t>(run.expressionValue >> 8));
    appendByte(run, static_cast<std::uint8_t>(run.expressionValue));
  }
}

bool byteDataPass1(RunState& run) {
  std::uint32_t size = 0;
  run.code.codeLength = 0;
  for (int n = 1; n <= run.fields.operandCount; ++n) {
    evaluateOperand(run, n);
    size += isString(run) ? run.stringLength : 1;
    appendByteData(run);
  }
  return finishDataPass1(run, size);
}

void byteDataPass2(RunState& run) {
  for (int n = 1; n <= run.fields.operandCount; ++n) {
    evaluateOperand(run, n);
    appendByteData(run);
  }
  run.extraSize = static_cast<std::int16_t>(run.code.codeLength);
}

bool wordDataPass1(RunState& run) {
  std::uint32_t size = 0;
  run.code.codeLength = 0;
  for (int n = 1; n <= run.fields.operandCount; ++n) {
    evaluateOperand(run, n);
    size += isString(run) ? (run.stringLength + 1u) & ~1u : 2;
    appendWordData(run);
  }
  return finishDataPass1(run, size);
}

void wordDataPass2(RunState& run) {
  for (int n = 1; n <= run.fields.operandCount; ++n) {
    evaluateOperand(run, n);
    appendWordData(run);
  }
  run.extraSize = static_cast<std::int16_t>(run.code.codeLength);
}

void baseDirective(RunState& run) {
  evaluateOperand(run, 1);
  const auto base = static_cast<std::uint8_t>(run.expressionValue);
  if (run.parameterError) return;
  if (base == 2 || base == 8 || base == 10 || base == 16) {
    run.numberBase = base;
  } else {
    run.parameterError = true;
  }
}

}  // namespace vorn::asm_
