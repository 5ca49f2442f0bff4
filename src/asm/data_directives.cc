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

}  // namespace

void orgPass1(RunState& run) {
  evaluateOperand(run, 1);
  run.locationCounter = run.expressionValue;
  if (run.parameterError) run.raise(kFatalOrgParameter);
}

void orgPass2(RunState& run) {
  evaluateOperand(run, 1);
  run.locationCounter = run.expressionValue;
}

void equPass1(RunState& run) {
  SymbolNode* noted = run.currentSymbol;
  evaluateOperand(run, 1);
  run.currentSymbol = noted;
  if (run.parameterError) {
    run.raise(kFatalEquParameter);
    return;
  }
  if (run.fields.hasLabel && noted != nullptr) noted->value = run.expressionValue;
}

void reservePass1(RunState& run) {
  evaluateOperand(run, 1);
  run.extraSize = static_cast<std::int16_t>(run.expressionValue);
  if (run.parameterError) run.raise(kFatalDsParameter);
}

void reservePass2(RunState& run) {
  evaluateOperand(run, 1);
  run.reserveSize = run.expressionValue;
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
