#pragma once
// Macros and conditional assembly.
//
// A macro is defined in pass 1 by MACRO NAME and its body lines up to a line
// beginning with $ (written $MACROEND, so that pass 2 ends its skipping
// there). A call substitutes %1..%5 by the call's operands and makes the
// body's labels local: LOOP becomes LOOP:000C in the twelfth expansion of
// the pass. Conditional variables (at most 5) are set by SET/SETNOT in pass
// 1; IF, IFNOT, ELSEIF and ENDIF steer one skip flag in both passes. While
// lines are skipped only lines beginning with # $ . or / are looked at.

#include <cstdint>

#include "asm/run_state.h"

namespace vorn::asm_ {

// The operation word names a macro: starts its expansion (an empty body
// expands to nothing), marks the line as a macro call and sets hasOperation.
// Otherwise changes nothing.
void startMacroCall(RunState& run);

// For a line from an expansion: %n operands become argument n (fatal state
// 15 unless n is 1..5); a label gets the expansion's suffix (fatal state 16
// for a label longer than 8 characters).
void substituteArguments(RunState& run);

// Pass 1 MACRO: appends a definition and reads its body from the current
// source. The body ends at a line beginning with $, or at the end of the
// source it is read from.
void defineMacro(RunState& run);

// Pass 1 SET (value true) or SETNOT (false); fatal state 1 or 2 when five
// variables exist.
void setConditional(RunState& run, bool value);

// IF, IFNOT, ELSEIF, ENDIF by template kind; IF and IFNOT raise 3 or 4 for
// an unknown variable.
void testConditional(RunState& run, std::uint8_t kind);

}  // namespace vorn::asm_
