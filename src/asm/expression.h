#pragma once
// The expression evaluator: turns one operand text of the current line into
// a 16-bit value. A term is a number, a name (with the macro-local retry and
// the R/P register names), a character or string constant, or $ and * for
// the location counter; arithmetic is written in braces:
//   {TABLE+2}   {(2+3)*4}   {$+3}   {'A'+1}   {0-8>1}
// Class 2 operators * / % & | ^ < > bind tighter than + and -, equal classes
// apply from left to right, and all arithmetic wraps modulo 65536.

#include <cstdint>
#include <string_view>

#include "asm/run_state.h"

namespace vorn::asm_ {

// 2 for * / % & | ^ < >, 1 for + and -, 0 for every other character.
int precedenceClass(char c);

// Evaluates operand n (1-based) of run.fields into run.expressionValue.
// Sets stringLength/stringCodes for a string under a directive template,
// labelsResolved and currentSymbol on a name hit, and parameterError on any
// failure; never raises a fatal state.
void evaluateOperand(RunState& run, int n);

// For a braced text of at most 64 characters, bit i set where text[i]
// (i >= 1) is not part of a term: an operator, a parenthesis or the closing
// brace. Reads nothing past the text.
std::uint64_t termEndMask(std::string_view braced);

// Evaluates a single operand text (as evaluateOperand does for its slot).
void evaluateText(RunState& run, std::string_view text);

}  // namespace vorn::asm_
