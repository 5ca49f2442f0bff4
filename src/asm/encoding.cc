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

// How the operands of an instruction kind become its code.
enum OperandForm : std::uint8_t {
  kNoOperand,     // inherent (and any kind without operands)
  kOneValue,      // one value: a byte, a word, a displacement or an address
  kBitOperands,   // bit mask, bit branch: two or three operands
};

struct KindPlan {
  std::uint8_t form = kNoOperand;
  bool byte = false;      // the value must fit a byte
  bool word = false;      // the value takes two bytes
  bool relative = false;  // the value is a branch target
  bool chooses = false;   // direct or extended form, as the choice says
  std::uint8_t offset = 0;  // of the direct opcode: 1 after a prebyte
};

struct KindPlans {
  KindPlan plan[kFirstDirectiveKind];
  constexpr KindPlans() : plan{} {
    plan[kKindByte] = {kOneValue, true, false, false, false, 0};
    plan[kKindPrebyteByte] = {kOneValue, true, false, false, false, 0};
    plan[kKindWord] = {kOneValue, false, true, false, false, 0};
    plan[kKindPrebyteWord] = {kOneValue, false, true, false, false, 0};
    plan[kKindRelative] = {kOneValue, false, false, true, false, 0};
    plan[kKindDirectOrExtended] = {kOneValue, false, false, false, true, 0};
    plan[kKindPrebyteDirectOrExtended] = {kOneValue, false, false, false, true, 1};
    plan[kKindBitMask] = {kBitOperands, false, false, false, false, 0};
    plan[kKindBitBranch] = {kBitOperands, false, false, false, false, 0};
  }
};
constexpr KindPlans kPlans;

// A place in the line's code past every instruction's bytes, where a byte
// that the line does not have goes.
constexpr int kUnusedByte = 2 * kTemplateByteCount;
static_assert(kUnusedByte < kLineCodeCapacity);

[[gnu::noinline]] void bitOperandsCode(RunState& run, const OpcodeTemplate& entry) {
  LineCode& code = run.code;
  const int last = code.codeLength - 1;
  if (entry.kind == kKindBitMask) {
    code.codeBytes[last - 1] = byteOperand(run, 1);
    code.codeBytes[last] = byteOperand(run, 2);
  } else {
    code.codeBytes[last - 2] = byteOperand(run, 1);
    code.codeBytes[last - 1] = byteOperand(run, 2);
    code.codeBytes[last] = displacement(run, 3);
  }
}

// The code of an instruction line. `choose` gives the form of a direct or
// extended address for the operand's value (AddressChoiceList::kShort or
// kLong, or kNone). The kinds of one operand share one path, in which the
// kind selects places and checks instead of taking branches of its own:
// which kind a line has is as good as random.
template <typename Choose>
void instructionCode(RunState& run, const OpcodeTemplate& entry, Choose choose) {
  LineCode& code = run.code;
  code.codeLength = entry.size;
  // All the entry's bytes: one move of a fixed size (those past its size
  // are no part of the code).
  std::memcpy(code.codeBytes.data(), entry.bytes, kTemplateByteCount);
  const KindPlan plan = kPlans.plan[entry.kind < kFirstDirectiveKind ? entry.kind : std::uint8_t{kKindInherent}];
  if (plan.form == kNoOperand) return;
  if (plan.form == kBitOperands) {
    bitOperandsCode(run, entry);
    return;
  }
  evaluateOperand(run, 1);
  const std::uint16_t v = run.expressionValue;
  bool direct = false;
  if (plan.chooses) {
    const int choice = choose();
    if (choice == AddressChoiceList::kNone) {
      // Pass 2 met a line that pass 1 did not size: the sizes no longer agree.
      run.parameterError = true;
      return;
    }
    direct = choice == AddressChoiceList::kShort;
  }
  const int last = entry.size - 1 - direct;
  const bool extended = plan.chooses & !direct;
  // The displacement from the end of the instruction.
  const auto next = static_cast<std::uint16_t>(run.locationCounter + entry.size);
  const auto d = static_cast<std::int16_t>(static_cast<std::uint16_t>(v - next));
  const bool far = static_cast<std::uint16_t>(d + 128) > 255;
  const bool wrong = (plan.byte & (v > 0xFF)) | (plan.relative & far);
  const std::uint8_t low = plan.relative ? static_cast<std::uint8_t>(far ? 0 : d) : static_cast<std::uint8_t>(v);
  // The extended opcode follows the direct one in the entry.
  code.codeBytes[plan.offset] = entry.bytes[plan.offset + extended];
  code.codeBytes[(plan.word | extended) ? last - 1 : kUnusedByte] = static_cast<std::uint8_t>(v >> 8);
  code.codeBytes[last] = low;
  code.codeLength = static_cast<std::uint16_t>(last + 1);
  run.extraSize = static_cast<std::int16_t>(-int{direct});  // the direct form is a byte shorter
  run.parameterError = run.parameterError | wrong;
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
    case kKindByteData: byteDataPass2(run); break;
    case kKindWordData: wordDataPass2(run); break;
    case kKindOrg: orgPass2(run); break;
    case kKindPageLength:
    case kKindPageWidth: evaluateOperand(run, 1); break;
    default: break;  // SET, SETNOT, EQU; the other listing directives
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
    const bool direct = !run.parameterError & (run.expressionValue <= 0xFF);
    const std::uint8_t choice = direct ? AddressChoiceList::kShort : AddressChoiceList::kLong;
    run.choices.append(choice);
    return int{choice};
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
