#include "asm/macros.h"

#include <gtest/gtest.h>

#include "asm/assembly_fixture.h"
#include "asm/line_split.h"

namespace vorn::asm_ {
namespace {

using testing::assembleLines;
using testing::TempDir;
using B = std::vector<std::uint8_t>;

struct MacroCase {
  std::vector<std::string> source;
  B bytes;              // all code of the run
  std::string message;  // "" for success
  std::uint16_t errorLine;
};

MacroCase ok(std::vector<std::string> source, B bytes) {
  return MacroCase{std::move(source), std::move(bytes), "", 0};
}
MacroCase fails(std::vector<std::string> source, std::string message, std::uint16_t line) {
  return MacroCase{std::move(source), B{}, std::move(message), line};
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
B withLast(B bytes, std::uint8_t last) {
  bytes.push_back(last);
  return bytes;
}

void PrintTo(const MacroCase& c, std::ostream* os) {
  for (const std::string& line : c.source) *os << line << " | ";
}

class MacroAndConditional : public ::testing::TestWithParam<MacroCase> {};

TEST_P(MacroAndConditional, Assembles) {
  const MacroCase& c = GetParam();
  TempDir dir;
  dir.writeFile("DEF.ASM", {" MACRO M", " DB 1"});
  dir.writeFile("OPEN.ASM", {" DB 1", " MACRO M"});
  dir.writeFile("CALL.ASM", {" DB 1", " M"});
  testing::Result r = assembleLines(dir, c.source);
  EXPECT_EQ(r.outcome.message, c.message);
  if (c.message.empty()) {
    EXPECT_EQ(r.outcome.failed, 0);
    EXPECT_EQ(r.bytes(), c.bytes);
  } else {
    EXPECT_EQ(r.outcome.failed, 1);
    EXPECT_EQ(r.outcome.errorLine, c.errorLine);
  }
}

const std::vector<std::string> kFiveArguments = {
    " MACRO FIVE A,B,C,D", " DB %1,%2,%3,%4,%5", "$MACROEND", " FIVE 1,2,3,4,5"};

INSTANTIATE_TEST_SUITE_P(
    Macros, MacroAndConditional,
    ::testing::Values(
        ok(kFiveArguments, B{1, 2, 3, 4, 5}),
        // Missing arguments are empty: %2 is then a parameter error in pass 2.
        fails({" MACRO TWO", " DB %1,%2", "$MACROEND", " TWO 7"},
              "Inside macro ... Parameter : invalid, too large, missing, or out of range", 4),
        fails({" MACRO M", " DB %6", "$MACROEND", " M 1"}, "Inside macro ... MACRO parameter error.", 4),
        fails({" MACRO M", " DB %0", "$MACROEND", " M 1"}, "Inside macro ... MACRO parameter error.", 4),
        // Local labels: two expansions define LOOP:0001 and LOOP:0002.
        ok({" ORG $C000", " MACRO WAIT", "LOOP DECA", " BNE LOOP", "$MACROEND", " WAIT", " WAIT",
            "DONE NOP", " DW LOOP:0001,LOOP:0002"},
           B{0x4A, 0x26, 0xFD, 0x4A, 0x26, 0xFD, 0x01, 0xC0, 0x00, 0xC0, 0x03}),
        // A label of the same name outside the macro is found first.
        ok({" ORG $C000", " MACRO WAIT", "LOOP DECA", " BNE LOOP", "$MACROEND", " WAIT",
            "LOOP NOP", " DW LOOP"},
           B{0x4A, 0x26, 0x00, 0x01, 0xC0, 0x03}),
        ok({" MACRO M", "ABCDEFGH NOP", "$MACROEND", " M"}, B{0x01}),
        fails({" MACRO M", "ABCDEFGHI NOP", "$MACROEND", " M"}, "Inside macro ... MACRO label too long.",
              4),
        // The suffix is the expansion count in hex: the tenth expansion gives :000A.
        ok({" MACRO M", "L NOP", "$MACROEND", " M", " M", " M", " M", " M", " M", " M", " M", " M",
            " M", " DW L:000A"},
           B{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0x00, 0x09}),
        // Comment and blank lines are not stored; a body line is cut to 50.
        ok({" MACRO M", "; note", "", " DB 1", "$MACROEND", " M"}, B{1}),
        ok({" MACRO M", " DB " + repeat("1,", 22) + "2345", "$MACROEND", " M"}, withLast(B(22, 1), 0x23)),
        // A closing line without $ does not end the body; the text's end does.
        ok({" MACRO M", " DB 1", " MACROEND", " NOP"}, B{}),
        fails({" M", " MACRO M", " NOP", "$MACROEND"}, "Unrecognized operation.", 1),
        // An empty body expands to nothing.
        ok({" MACRO E", "$MACROEND", " E", " NOP"}, B{0x01}),
        // A call inside an expansion replaces it and passes the argument on.
        ok({" MACRO INNER", " DB %1", "$MACROEND", " MACRO OUTER", " INNER %1", " DB 9",
            "$MACROEND", " OUTER 5"},
           B{5}),
        // Templates win over macros of the same name.
        ok({" MACRO NOP", " DB 7", "$MACROEND", " NOP"}, B{0x01}),
        // The first of two definitions stays in force.
        ok({" MACRO M", " DB 1", "$MACROEND", " MACRO M", " DB 2", "$MACROEND", " M"}, B{1})));

INSTANTIATE_TEST_SUITE_P(
    Conditionals, MacroAndConditional,
    ::testing::Values(
        ok({" SET A", " IF A", " DB 1", "#ELSEIF", " DB 2", "#ENDIF", " DB 3"}, B{1, 3}),
        ok({" SETNOT A", " IF A", " DB 1", "#ELSEIF", " DB 2", "#ENDIF", " DB 3"}, B{2, 3}),
        ok({" SETNOT A", " IFNOT A", " DB 1", "#ENDIF"}, B{1}),
        ok({" SET A", " IFNOT A", " DB 1", ".ENDIF", " DB 2"}, B{2}),
        // An ENDIF after a blank is not seen while skipping.
        ok({" SETNOT A", " IF A", " DB 1", " ENDIF", " DB 2", "/ENDIF", " DB 3"}, B{3}),
        // Skipped lines define no labels and are no unknown operations.
        ok({" SETNOT A", " IF A", "L BOGUS", "#ENDIF", "L DB 4"}, B{4}),
        fails({" IF A", " SET A"}, "Conditional assembly variable not found.", 1),
        fails({" IFNOT B"}, "Conditional assembly variable not found.", 1),
        fails({" SET A", " SET B", " SET C", " SET D", " SET E", " SET F"},
              "Too many conditional assembly variables.", 6),
        fails({" SET A", " SET B", " SET C", " SET D", " SET E", " SETNOT F"},
              "Too many conditional assembly variables.", 6),
        // An IF without ENDIF skips to the end; an ELSEIF alone turns skipping on.
        ok({" SETNOT A", " IF A", " DB 1"}, B{}),
        ok({" ELSEIF", " DB 1", "#ENDIF", " DB 2"}, B{2}),
        ok({" SET A", " IF A", " DB 1", "#ENDIF", " DB 2"}, B{1, 2})));

INSTANTIATE_TEST_SUITE_P(
    BothPassesAgree, MacroAndConditional,
    ::testing::Values(
        // Marker lines of a body are stored by pass 1; pass 2 carries out only
        // the closing MACROEND, so code and labels stay where pass 1 put them.
        ok({" ORG $10", " MACRO N", " DB 7", "$MACROEND", " MACRO M", "#LDAA $40", "/ELSEIF",
            ".DB 9", "#N", "$MACROEND", "L NOP", " DW L", " M"},
           B{0x01, 0x00, 0x10, 0x96, 0x40, 0x09}),
        // A definition read from an include file ends with that file in both passes.
        ok({" INCLUDE 'DEF.ASM'", " DB 2", " M"}, B{0x02, 0x01}),
        // A MACRO on the last line of an include file: the file ends there,
        // so the body is empty, and the lines after the INCLUDE are code.
        ok({" INCLUDE 'OPEN.ASM'", " DB 2", " M", "$MACROEND", " DB 3"}, B{1, 2, 3}),
        // A macro called on the last line of a file included on the last
        // line of the text is expanded.
        ok({" MACRO M", " DB 7", "$MACROEND", " INCLUDE 'CALL.ASM'"}, B{1, 7}),
        // Any line beginning with $ ends the body, in pass 2 as in pass 1:
        // the lines after it are code, however the $ line goes on.
        ok({" MACRO M", " DB 5", "$ENDM", " M", "L NOP", " DW L"}, B{5, 0x01, 0x00, 0x01}),
        ok({" MACRO M", " DB 5", "$MACROEND M", " M", " DB 6"}, B{5, 6}),
        ok({" MACRO M", " DB 5", "$", " M", " DB 6"}, B{5, 6}),
        ok({" MACRO M", " DB 5", "$DB 7", " M", " DB 6"}, B{5, 6})));

TEST(Macros, ArgumentSlotsAndLabelSuffix) {
  auto run = testing::newRunState();
  auto split = [&](std::string_view raw) {
    testing::setLine(*run, raw);
    splitLine(*run);
  };
  void* memory = run->arena.allocate(sizeof(MacroDefinition), alignof(MacroDefinition));
  auto* macro = new (memory) MacroDefinition{};
  macro->name = makeName("M");
  auto* end = new (run->arena.allocate(sizeof(MacroLine), alignof(MacroLine))) MacroLine{};
  auto* line = new (run->arena.allocate(sizeof(MacroLine), alignof(MacroLine))) MacroLine{};
  line->next = end;
  macro->body = line;
  run->firstMacro = macro;
  split(" M ARG1,ABCDEFGHIJKLMNOPQRS");
  ASSERT_NE(run->fields.templateIndex, 1);
  startMacroCall(*run);
  EXPECT_TRUE(run->fields.macroCall);
  EXPECT_TRUE(run->expandingMacro);
  EXPECT_EQ(run->macroExpansionCount, 1);
  run->macroExpansionCount = 10;
  split("LOOP LDAA %2,X");
  substituteArguments(*run);
  EXPECT_EQ(std::string(run->fields.operand(1)), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(std::string(trimmedName(run->fields.label)), "LOOP:000A");
  split(" DB %1,%3");
  substituteArguments(*run);
  EXPECT_EQ(std::string(run->fields.operand(1)), "ARG1");
  EXPECT_EQ(std::string(run->fields.operand(2)), "");
  EXPECT_EQ(run->fatalState, 0);
}

}  // namespace
}  // namespace vorn::asm_
