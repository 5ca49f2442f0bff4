#pragma once
// Data and placement directives: ORG, EQU, DS/RMB, DB/FCB, DW/FDB, BASE.
// Pass 1 fixes sizes and values (ORG, EQU and DS raise their own fatal
// states on an operand error); pass 2 produces the bytes of DB and DW:
//   DB 'HELLO',0   -> 48 45 4C 4C 4F 00
//   DW $1234,'AB'  -> 12 34 41 42      DW 'ABC' -> 41 42 43 00
// The object writer's part of ORG and DS (closing the record, moving the
// object address) is done by the driver after the pass-2 step.

#include "asm/run_state.h"

namespace vorn::asm_ {

void orgPass1(RunState& run);
void orgPass2(RunState& run);
void equPass1(RunState& run);
// Pass 2: nothing, unless pass 1 took a value that pass 2 may read
// otherwise; then a different value is a phase error.
void equPass2(RunState& run);
void reservePass1(RunState& run);
void reservePass2(RunState& run);
// Pass 1 sizes DB and DW lines; each operand is evaluated once, and the
// bytes pass 2 would emit are collected into run.code on the way. True when
// they are final (no error, run.passDependent clear). Errors are left to
// pass 2, except more operands than a line holds (fields.operandsCut):
// then parameterError is set, for the driver to stop pass 1 at the line.
bool byteDataPass1(RunState& run);
void byteDataPass2(RunState& run);
bool wordDataPass1(RunState& run);
void wordDataPass2(RunState& run);
// Both passes: numberBase := 2, 8, 10 or 16, else parameterError.
void baseDirective(RunState& run);

}  // namespace vorn::asm_
