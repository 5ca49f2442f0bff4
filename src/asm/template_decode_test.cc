// Every instruction template, assembled and read back by an independent
// decoder: GNU objdump for the 68HC11 (binutils-m68hc1x), after srecord has
// turned the Intel HEX file into a plain binary.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/opcode_table.h"
#include "asm/tool_runner.h"

namespace vorn::asm_ {
namespace {

constexpr unsigned kOrigin = 0x1000;

// One source line and what the decoder must show for it.
struct Probe {
  std::uint16_t index;  // the template
  std::string source;   // e.g. " LDAA $21,X"
  unsigned address;
  unsigned size;
  std::string mnemonic;  // objdump's spelling
  std::string operands;  // objdump's spelling
};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string hex(unsigned value) {
  std::ostringstream s;
  s << std::hex << value;
  return s.str();
}

// objdump names a few opcodes by their other mnemonic; $00 (TEST, a
// factory-test instruction) it shows as bgnd.
std::string decoderName(const std::string& mnemonic) {
  static const std::map<std::string, std::string> aliases = {
      {"LSL", "asl"}, {"LSLA", "asla"}, {"LSLB", "aslb"}, {"LSLD", "asld"},
      {"BHS", "bcc"}, {"BLO", "bcs"},   {"TEST", "bgnd"},
  };
  const auto it = aliases.find(mnemonic);
  return it != aliases.end() ? it->second : lower(mnemonic);
}

// The operands of an addressing form, as source text and as objdump shows
// them. Distinct values per role make a swapped operand visible:
// immediate $5A or $1234, direct address $44, extended $1234, X offset $21,
// Y offset $22, bit mask $81, branch target 16 bytes past the instruction.
struct Form {
  std::string source;
  std::string decoded;
  unsigned size;
};

std::vector<Form> formsOf(const OpcodeTemplate& entry, unsigned address) {
  std::string_view pattern = entry.pattern();
  pattern = pattern.substr(0, pattern.find_last_not_of(' ') + 1);
  const std::size_t blank = pattern.find(' ');
  const std::string operands(blank == std::string_view::npos ? "" : pattern.substr(blank + 1));
  const unsigned size = entry.size;
  const std::string target = hex(address + size + 0x10);
  const std::string targetSource = "$" + target;
  if (operands.empty()) return {{"", "", size}};
  if (operands == "#^") {
    if (size == 2) return {{"#$5A", "#0x5a", size}};
    return {{"#$1234", "#0x1234", size}};
  }
  if (operands == "@^") return {{"@$44", "*0x44", size}};
  if (operands == "^,X") return {{"$21,X", "0x21,x", size}};
  if (operands == "^,Y") return {{"$22,Y", "0x22,y", size}};
  if (operands == "^") {
    switch (entry.kind) {
      case kKindDirectOrExtended:
      case kKindPrebyteDirectOrExtended:
        return {{"$44", "*0x44", size - 1u}, {"$1234", "0x1234", size}};
      case kKindWord:
        return {{"$1234", "0x1234", size}};
      case kKindRelative:
        return {{targetSource, "0x" + target, size}};
      default:
        break;
    }
  }
  if (operands == "@^,^") return {{"@$44,$81", "*0x44, #0x81", size}};
  if (operands == "^,^") return {{"$44,$81", "*0x44, #0x81", size}};
  if (operands == "^,X,^") return {{"$21,X,$81", "0x21,x, #0x81", size}};
  if (operands == "^,Y,^") return {{"$22,Y,$81", "0x22,y, #0x81", size}};
  if (operands == "@^,^,^") return {{"@$44,$81," + targetSource, "*0x44, #0x81, 0x" + target, size}};
  if (operands == "^,^,^") return {{"$44,$81," + targetSource, "*0x44, #0x81, 0x" + target, size}};
  if (operands == "^,X,^,^") {
    return {{"$21,X,$81," + targetSource, "0x21,x, #0x81, 0x" + target, size}};
  }
  if (operands == "^,Y,^,^") {
    return {{"$22,Y,$81," + targetSource, "0x22,y, #0x81, 0x" + target, size}};
  }
  ADD_FAILURE() << "no probe for pattern " << pattern;
  return {};
}

std::vector<Probe> probesForEveryInstruction() {
  std::vector<Probe> probes;
  unsigned address = kOrigin;
  for (std::uint16_t i = 1; i <= kTemplateCount; ++i) {
    const OpcodeTemplate& entry = opcodeTemplate(i);
    if (entry.kind >= kKindMacro) continue;
    const std::string_view pattern = entry.pattern();
    const std::string mnemonic(pattern.substr(0, pattern.find(' ')));
    // Only branches (a single form each) depend on the address.
    for (const Form& form : formsOf(entry, address)) {
      probes.push_back({i, " " + mnemonic + (form.source.empty() ? "" : " " + form.source),
                        address, form.size, decoderName(mnemonic), form.decoded});
      address += form.size;
    }
  }
  return probes;
}

struct Decoded {
  std::string mnemonic;
  std::string operands;
  unsigned size = 0;
};

// Reads objdump's lines "    1000:\t86 5a       \tldaa\t#0x5a"; a line with
// bytes only continues the instruction before it.
std::map<unsigned, Decoded> parseDisassembly(const std::string& text) {
  std::map<unsigned, Decoded> result;
  static const std::regex line(R"(^\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*(?:\t(\S+)(?:\t(.*))?)?$)");
  std::istringstream in(text);
  std::string row;
  unsigned last = 0;
  while (std::getline(in, row)) {
    std::smatch m;
    if (!std::regex_match(row, m, line)) continue;
    const unsigned address = static_cast<unsigned>(std::stoul(m[1], nullptr, 16));
    const unsigned bytes = static_cast<unsigned>(m[2].length() / 3);
    if (!m[3].matched) {
      result[last].size += bytes;
      continue;
    }
    std::string operands = m[4];
    while (!operands.empty() && std::isspace(static_cast<unsigned char>(operands.back()))) {
      operands.pop_back();
    }
    // Branch targets come out as "0x0x1234".
    for (std::size_t at; (at = operands.find("0x0x")) != std::string::npos;) operands.erase(at, 2);
    result[address] = {m[3], operands, bytes};
    last = address;
  }
  return result;
}

TEST(TemplateDecode, EveryInstructionTemplateReadsBackThroughObjdump) {
  const std::vector<Probe> probes = probesForEveryInstruction();
  std::string text = " ORG $" + hex(kOrigin) + "\r\n";
  for (const Probe& probe : probes) text += probe.source + "\r\n";
  text += '\x1A';

  tools::ScratchDirectory dir;
  AssemblyOutcome outcome;
  assemble(dir.file("all.asm"), text, AssemblyOptions{.objectOn = true}, outcome);
  ASSERT_EQ(outcome.failed, 0) << "line " << outcome.errorLine << ": " << outcome.message;

  const std::string hexFile = dir.file("all.hex");
  const std::string binFile = dir.file("all.bin");
  const tools::CommandResult convert = tools::runCommand(
      "srec_cat " + tools::shellQuoted(hexFile) + " -intel -offset -0x" + hex(kOrigin) + " -o " +
      tools::shellQuoted(binFile) + " -binary");
  ASSERT_EQ(convert.status, 0) << convert.output;
  const tools::CommandResult dump = tools::runCommand(
      "m68hc11-objdump -b binary -m m68hc11 -D --adjust-vma=0x" + hex(kOrigin) + " " +
      tools::shellQuoted(binFile));
  ASSERT_EQ(dump.status, 0) << dump.output;
  const std::map<unsigned, Decoded> decoded = parseDisassembly(dump.output);

  std::size_t instructionTemplates = 0;
  std::uint16_t lastIndex = 0;
  for (const Probe& probe : probes) {
    if (probe.index != lastIndex) ++instructionTemplates;
    lastIndex = probe.index;
    const auto it = decoded.find(probe.address);
    ASSERT_NE(it, decoded.end()) << probe.source << ": nothing decoded at " << hex(probe.address);
    EXPECT_EQ(it->second.mnemonic, probe.mnemonic) << probe.source;
    EXPECT_EQ(it->second.operands, probe.operands) << probe.source;
    EXPECT_EQ(it->second.size, probe.size) << probe.source;
  }
  EXPECT_EQ(instructionTemplates, kTemplateCount - 55u);
  // Nothing beyond the probes was emitted.
  const unsigned end = probes.back().address + probes.back().size;
  EXPECT_EQ(tools::readWholeFile(binFile).size(), end - kOrigin);
}

}  // namespace
}  // namespace vorn::asm_
