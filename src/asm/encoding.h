#pragma once
// Instruction encoding and the per-line step of each pass.
//
// Pass 1 fixes every line's size: a direct-or-extended operand (kinds 30
// and 36) that can be evaluated and lies in 0..255 takes the direct form,
// and the choice is recorded in the AddressChoiceList. Pass 2 replays the
// choices in the same order and produces the line's code, e.g.
//   LDAA $40     -> 96 40        LDAA $140   -> B6 01 40
//   BRA *        -> 20 FE        BSET 3,X,$01 -> 1C 03 01
// Directive kinds go to the data, macro and conditional steps; the listing
// directives and the object writer's part of ORG and DS are the driver's.

#include "asm/run_state.h"

namespace vorn::asm_ {

// Pass 1 step of the line at fields.templateIndex: sets extraSize, runs the
// pass-1 part of a directive. Clears parameterError first. For an
// instruction or DB/DW line it also builds the line's code as pass 2 would
// and returns true when that code is final: no error, and no name that
// pass 2 might find otherwise (run.passDependent). Then pass 2 can take it
// as it is.
bool encodeLinePass1(RunState& run);

// Pass 2 step: fills run.code and sets extraSize/reserveSize; an operand out
// of range or in error sets parameterError.
void encodeLinePass2(RunState& run);

}  // namespace vorn::asm_
