/*
 * Runs short sources through the whole assembler and checks the code bytes or the fatal message
 * that the data and placement directives lead to. A table of cases drives one parameterised test,
 * which assembles each source in its own temporary directory and compares what the pass-2 observer
 * collected. ORG, EQU and DS emit no bytes themselves, so their cases add a DW of a name to make
 * its value visible. A separate test writes an S19 file as well, to check that DS moves the object
 * address together with the line address.
 */
#include "asm/data_directives.h"

#include <gtest/gtest.h>

#include "asm/assembly_fixture.h"

namespace vorn::asm_ {
namespace {

using testing::assembleLines;
using testing::TempDir;
using B = std::vector<std::uint8_t>;

constexpr const char* kParameter = "Parameter : invalid, too large, missing, or out of range";

// n operands: 1,2,...,9,0,1,...
std::string values(int n) {
  std::string text = "1";
  // i % 10 keeps each operand to one decimal digit, which reads the same in base 16, the base a
  // run starts in. Operand 10 is therefore 0, as in valueBytes().
  for (int i = 2; i <= n; ++i) text += "," + std::to_string(i % 10);
  return text;
}
B valueBytes(int n) {
  B bytes;
  for (int i = 1; i <= n; ++i) bytes.push_back(static_cast<std::uint8_t>(i % 10));
  return bytes;
}

struct DirectiveCase {
  std::vector<std::string> source;
  B bytes;              // all code of the run; DW of a name shows its value
  std::string message;  // "" for success
  // Counts from 1 and is compared only when a message is expected.
  std::uint16_t errorLine = 0;
};

DirectiveCase ok(std::vector<std::string> source, B bytes) {
  return DirectiveCase{std::move(source), std::move(bytes), "", 0};
}
// The bytes stay empty because they are not compared: a run that stops in pass 2 may already have
// reported earlier lines to the observer.
DirectiveCase fails(std::vector<std::string> source, std::string message, std::uint16_t line) {
  return DirectiveCase{std::move(source), B{}, std::move(message), line};
}

// GoogleTest calls this to show the parameter, so a failing case is named by its source lines.
void PrintTo(const DirectiveCase& c, std::ostream* os) {
  for (const std::string& line : c.source) *os << line << " | ";
}

class Directive : public ::testing::TestWithParam<DirectiveCase> {};

TEST_P(Directive, Assembles) {
  const DirectiveCase& c = GetParam();
  TempDir dir;
  // The default options write no listing and no object file, so pass 2 can work from pass 1's
  // records instead of reading the text again.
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

// Bare numbers are hexadecimal until BASE changes that, and ! marks decimal: DS 10 at $0100 puts
// NEXT at $0110, RMB !10 at $010A. DB keeps the low byte, so !300 ($012C) gives 2C. A label takes
// its line's address before ORG moves it, hence 0010 for START in the first case.
INSTANTIATE_TEST_SUITE_P(
    Table, Directive,
    ::testing::Values(
        ok({" ORG $10", "START ORG $C000", " DW START"}, B{0x00, 0x10}),
        ok({" ORG $C000", "START NOP", " DW START"}, B{0x01, 0xC0, 0x00}),
        ok({"COUNT EQU 10", " DW COUNT"}, B{0x00, 0x10}),
        ok({"COUNT EQU !10", " DW COUNT"}, B{0x00, 0x0A}),
        ok({" EQU 5", " DB 1"}, B{0x01}),
        fails({"X EQU LATER", "LATER NOP"}, "EQU parameter error.", 1),
        fails({" ORG LATER", "LATER NOP"}, "ORG parameter error.", 1),
        fails({" DS LATER", "LATER NOP"}, "DS parameter error.", 1),
        ok({" ORG $100", "BUF DS 10", "NEXT NOP", " DW BUF,NEXT"}, B{0x01, 0x01, 0x00, 0x01, 0x10}),
        ok({" ORG $100", "BUF RMB !10", "NEXT DW NEXT"}, B{0x01, 0x0A}),
        ok({" DB 'HELLO',0"}, B{0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x00}),
        ok({" DB 1,2,3,4,5,6,7,8,9"}, B{1, 2, 3, 4, 5, 6, 7, 8, 9}),
        // Braced operands are evaluated on lines with ten or more operands too.
        ok({" DB 1,2,3,4,5,6,7,8,9,{1+1}"}, B{1, 2, 3, 4, 5, 6, 7, 8, 9, 2}),
        ok({" FCB 1,2,3,4,5,6"}, B{1, 2, 3, 4, 5, 6}),
        ok({" DW $1234,'AB'"}, B{0x12, 0x34, 0x41, 0x42}),
        ok({" DW 'ABC'"}, B{0x41, 0x42, 0x43, 0x00}),
        ok({" FDB 1,2,3,4,5,6,7,8"}, B{0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8}),
        ok({" DB !300"}, B{0x2C}),
        ok({" DB 300"}, B{0x00}),
        ok({" DB {0-1}"}, B{0xFF}),
        ok({" DB ''", " DW ''"}, B{0x00, 0x00, 0x00}),  // empty string: the value 0
        ok({" DB LATER", "LATER DB 7"}, B{0x01, 0x07}),  // pass 1 only sizes
        fails({" DB UNKNOWN"}, kParameter, 1),
        fails({" NOP", " BASE 3"}, kParameter, 2),
        ok({" BASE 10", " DB 10"}, B{0x10}),  // BASE 10 is base 16 again
        ok({" BASE !10", " DB 10,0FH"}, B{0x0A, 0x0F}),
        ok({" BASE 0AH", " DB 10"}, B{0x0A}),
        fails({" BASE !10", " DB 0F"}, kParameter, 2),
        ok({" BASE %10", " DB 101"}, B{0x05}),
        ok({" BASE 2", " DB 12H"}, B{0x12}),
        // Pass 2 starts in base 16 again, as pass 1 did.
        ok({" DB 10", " BASE !10", " DB 10"}, B{0x10, 0x0A}),
        // More than the 80 bytes of a line's code is a parameter error.
        ok({" DB '" + std::string(80, 'A') + "'"}, B(80, 0x41)),
        fails({" DB '" + std::string(80, 'A') + "',1"}, kParameter, 1),
        fails({" DW '" + std::string(81, 'A') + "'"}, kParameter, 1),
        // A line holds 40 operands; more is a parameter error in pass 1
        // (before the undefined name of line 1, which pass 2 would report).
        ok({" DB " + values(40)}, valueBytes(40)),
        fails({" DB " + values(41)}, kParameter, 1),
        fails({" LDAA #NOWHERE", " FCB " + values(40) + ",'A'"}, kParameter, 2),
        fails({" LDAA #NOWHERE", " DW " + values(41)}, kParameter, 2),
        fails({" FDB " + values(40) + ",{1+1}"}, kParameter, 1)));

// The ORG line counts as an observed line without bytes, so lines[3] is DB 4, at C000 + 2 + 3 =
// C005. DS closes the open record, which gives two S1 records. Their count bytes cover address,
// data and checksum: 2 + 2 + 1 = 05, then 2 + 1 + 1 = 04. The searched text stops before the
// checksum.
TEST(Directive, DsAdvancesBothPassesAndTheObjectAddress) {
  TempDir dir;
  testing::Options options;
  options.object = true;
  options.kind = 's';
  testing::Result r = assembleLines(dir, {" ORG $C000", " DB 1,2", " DS 3", " DB 4"}, options);
  ASSERT_EQ(r.outcome.failed, 0) << r.outcome.message;
  ASSERT_EQ(r.lines.size(), 4u);
  EXPECT_EQ(r.lines[3].address, 0xC005);
  const std::string object = dir.readFile("T.S19");
  EXPECT_NE(object.find("S105C0000102"), std::string::npos) << object;
  EXPECT_NE(object.find("S104C00504"), std::string::npos) << object;
}

}  // namespace
}  // namespace vorn::asm_
