#pragma once
// Line classification: cuts the normal form of the current line into a
// label, an operation pattern and operand texts, finds the pattern among the
// instruction templates, and defines labels in pass 1.

#include "asm/run_state.h"

namespace vorn::asm_ {

// True for the characters that make a line visible while lines are skipped.
inline bool isMarkerCharacter(char c) { return c == '#' || c == '$' || c == '.' || c == '/'; }

// Fills run.fields from run.line. While a skip flag is set only lines that
// begin with a marker character are split. May raise fatal state 22.
// Most lines (shorter than 64 characters, without strings) are cut on bit
// masks of their separators.
void splitLine(RunState& run);

// The same, character by character for every line: what the bit masks must
// agree with (the tests compare the two).
void splitLineCharacterByCharacter(RunState& run);

// Finds fields.pattern among the templates (the run's index of them): sets
// templateIndex, or clears hasOperation when the pattern is not there.
void lookUpTemplate(RunState& run);
// The same with the index that templates.find gave for fields.pattern.
void useTemplate(RunState& run, std::uint16_t index);

// Pass 1: enters fields.label with the location counter as its value.
// Clears hasLabel when the name is already defined (as either kind).
void defineLabel(RunState& run, NameKind kind = NameKind::kLabel);

}  // namespace vorn::asm_
