#include "asm/encoding.h"

#include <cstring>
#include <new>

#include "asm/data_directives.h"
#include "asm/expression.h"
#include "asm/macros.h"
#include "asm/opcode_table.h"
#include "asm/source_reader.h"

namespace vorn::asm_ {
namespace {

std::uint8_t byteOperand(RunState& run, int n) {
  evaluateOperand(run, n);
  if (run.expressionValue > 0xFF) run.parameterError = true;
  return static_cast<std::uint8_t>(run.expressionValue);
}

// The displacement from the end of the instruction to operand n.
std::uint8_t displacement(RunState& run, int n) {
  evaluateOperand(run, n);
  const auto next = static_cast<std::uint16_t>(run.locationCounter + run.code.codeLength);
  auto d = static_cast<std::int16_t>(static_cast<std::uint16_t>(run.expressionValue - next));
  if (d < -128 || d > 127) {
    run.parameterError = true;
    d = 0;
  }
  return static_cast<std::uint8_t>(d);
}

void putWord(LineCode& code, int at, std::uint16_t value) {
  code.codeBytes[at] = static_cast<std::uint8_t>(value >> 8);
  code.codeBytes[at + 1] = static_cast<std::uint8_t>(value);
}

// Kinds 30 and 36; `offset` is 1 with a prebyte. `choose` gives the form
// for the operand's value (AddressChoiceList::kShort or kLong, or kNone).
template <typename Choose>
void directOrExtended(RunState& run, const OpcodeTemplate& entry, int offset, Choose choose) {
  evaluateOperand(run, 1);
  const std::uint16_t v = run.expressionValue;
  const int choice = choose();
  if (choice == AddressChoiceList::kNone) {
    // Pass 2 met a line that pass 1 did not size: the sizes no longer agree.
    run.parameterError = true;
    return;
  }
  LineCode& code = run.code;
  if (choice == AddressChoiceList::kShort) {
    // Pass 1 chose it for a value in 0..255; a value that pass 2 finds
    // otherwise (a name that pass 1 read as another) does not fit it.
    if (v > 0xFF) run.parameterError = true;
    code.codeLength = static_cast<std::uint16_t>(2 + offset);
    run.extraSize = -1;
    code.codeBytes[1 + offset] = static_cast<std::uint8_t>(v);
  } else {
    code.codeBytes[offset] = entry.bytes[1 + offset];
    putWord(code, 1 + offset, v);
  }
}

// The code of an instruction line; `choose` as for directOrExtended.
template <typename Choose>
void instructionCode(RunState& run, const OpcodeTemplate& entry, Choose choose) {
  LineCode& code = run.code;
  code.codeLength = entry.size;
  // All the entry's bytes: one move of a fixed size (those past its size
  // are no part of the code).
  std::memcpy(code.codeBytes.data(), entry.bytes, kTemplateByteCount);
  const int last = code.codeLength - 1;
  switch (entry.kind) {
    case kKindInherent: break;
    case kKindByte: code.codeBytes[1] = byteOperand(run, 1); break;
    case kKindPrebyteByte: code.codeBytes[2] = byteOperand(run, 1); break;
    case kKindWord:
    case kKindPrebyteWord:
      evaluateOperand(run, 1);
      putWord(code, last - 1, run.expressionValue);
      break;
    case kKindRelative: code.codeBytes[last] = displacement(run, 1); break;
    case kKindBitMask:
      code.codeBytes[last - 1] = byteOperand(run, 1);
      code.codeBytes[last] = byteOperand(run, 2);
      break;
    case kKindBitBranch:
      code.codeBytes[last - 2] = byteOperand(run, 1);
      code.codeBytes[last - 1] = byteOperand(run, 2);
      code.codeBytes[last] = displacement(run, 3);
      break;
    case kKindDirectOrExtended: directOrExtended(run, entry, 0, choose); break;
    case kKindPrebyteDirectOrExtended: directOrExtended(run, entry, 1, choose); break;
    default: break;
  }
}

void directivePass1(RunState& run, std::uint8_t kind) {
  switch (kind) {
    case kKindMacro: defineMacro(run); break;
    case kKindSet: setConditional(run, true); break;
    case kKindSetNot: setConditional(run, false); break;
    case kKindIf:
    case kKindIfNot:
    case kKindElseIf:
    case kKindEndIf: testConditional(run, kind); break;
    case kKindInclude: openInclude(run, run.fields.operand(1)); break;
    case kKindBase: baseDirective(run); break;
    case kKindReserve: reservePass1(run); break;
    case kKindEqu: equPass1(run); break;
    case kKindOrg: orgPass1(run); break;
    default: break;  // MACROEND, listing directives; DB and DW: encodeLinePass1
  }
}

void directivePass2(RunState& run, std::uint8_t kind) {
  switch (kind) {
    case kKindMacro:
      // Without the sources the body's lines are not there to pass over.
      if (run.readsSources) {
        run.skipMacroBody = true;
        run.macroBodyLevel = run.level;
      }
      break;
    case kKindMacroEnd: run.skipMacroBody = false; break;
    case kKindIf:
    case kKindIfNot:
    case kKindElseIf:
    case kKindEndIf: testConditional(run, kind); break;
    case kKindInclude:
      if (run.readsSources) openInclude(run, run.fields.operand(1));
      break;
    case kKindBase: baseDirective(run); break;
    case kKindReserve: reservePass2(run); break;
    case kKindEqu: equPass2(run); break;
    case kKindByteData: byteDataPass2(run); break;
    case kKindWordData: wordDataPass2(run); break;
    case kKindOrg: orgPass2(run); break;
    case kKindPageLength:
    case kKindPageWidth: evaluateOperand(run, 1); break;
    default: break;  // SET, SETNOT; the other listing directives
  }
}

}  // namespace

bool encodeLinePass1(RunState& run) {
  run.parameterError = false;
  run.extraSize = 0;
  run.passDependent = false;
  const OpcodeTemplate& entry = opcodeTemplate(run.fields.templateIndex);
  if (entry.kind == kKindByteData || entry.kind == kKindWordData) {
    return entry.kind == kKindByteData ? byteDataPass1(run) : wordDataPass1(run);
  }
  if (entry.kind >= kFirstDirectiveKind) {
    directivePass1(run, entry.kind);
    return false;
  }
  // The code as pass 2 would build it, with the form chosen here: an
  // operand that can be evaluated now and lies in 0..255 takes the direct
  // form, anything else (a forward reference, an error) the extended one.
  instructionCode(run, entry, [&run] {
    run.choices.append(AddressChoiceList::kLong);
    if (run.parameterError || run.expressionValue > 0xFF) return int{AddressChoiceList::kLong};
    run.extraSize = -1;
    run.choices.setLast(AddressChoiceList::kShort);
    return int{AddressChoiceList::kShort};
  });
  // Errors are pass 2's to report; that code then is not final either.
  const bool finished = !run.parameterError && !run.passDependent;
  run.parameterError = false;
  return finished;
}

void encodeLinePass2(RunState& run) {
  run.parameterError = false;
  run.reserveSize = 0;
  run.extraSize = 0;
  const OpcodeTemplate& entry = opcodeTemplate(run.fields.templateIndex);
  if (entry.kind >= kFirstDirectiveKind) {
    run.code.codeLength = 0;
    directivePass2(run, entry.kind);
    return;
  }
  instructionCode(run, entry, [&run] { return run.choices.next(); });
}

}  // namespace vorn::asm_
