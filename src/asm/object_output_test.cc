// Object files as a whole run writes them: records broken at ORG and DS,
// the end records, the files of a failed run, checked against hand-worked
// records and read back by srecord.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/tool_runner.h"

namespace vorn::asm_ {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct ObjectRun {
  AssemblyOutcome outcome;
  std::vector<std::string> records;
  std::string path;
};

// Assembles CR LF lines as the editor text "prog.asm" in `dir`.
ObjectRun assembleObject(const tools::ScratchDirectory& dir, const std::vector<std::string>& lines,
                   char kind, bool objectOn = true, bool listingOn = false) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  text += '\x1A';
  ObjectRun run;
  assemble(dir.file("prog.asm"), text,
           AssemblyOptions{.listingOn = listingOn, .objectOn = objectOn, .objectKind = kind},
           run.outcome);
  run.path = dir.file(kind == 'h' ? "prog.hex" : "prog.s19");
  bool allEnded = false;
  run.records = tools::crLfLines(tools::readWholeFile(run.path), &allEnded);
  EXPECT_TRUE(allEnded) << "every record ends in CR LF";
  return run;
}

TEST(ObjectOutput, EachOrgStartsItsOwnRecords) {
  tools::ScratchDirectory dir;
  const std::vector<std::string> source = {" ORG $C000", " LDAA #1", " RTS", " ORG $D000",
                                           " DB 1,2"};
  const ObjectRun hex = assembleObject(dir, source, 'h');
  ASSERT_EQ(hex.outcome.failed, 0) << hex.outcome.message;
  EXPECT_THAT(hex.records, ElementsAre(":03C000008601397D", ":02D0000001022B", ":00000001FF"));
  const tools::CommandResult info = tools::runCommand("srec_info " + tools::shellQuoted(hex.path) +
                                                      " -intel");
  EXPECT_EQ(info.status, 0) << info.output;
  EXPECT_THAT(info.output, HasSubstr("C000 - C002"));
  EXPECT_THAT(info.output, HasSubstr("D000 - D001"));

  const ObjectRun s19 = assembleObject(dir, source, 's');
  EXPECT_THAT(s19.records, ElementsAre("S00B000070726F672E73313931",  // "prog.s19"
                                       "S106C00086013979", "S105D000010227", "S9030000FC"));
  // srecord reads both files as the same memory image.
  const tools::CommandResult compare = tools::runCommand(
      "srec_cmp " + tools::shellQuoted(hex.path) + " -intel " + tools::shellQuoted(s19.path) +
      " -motorola");
  EXPECT_EQ(compare.status, 0) << compare.output;
}

TEST(ObjectOutput, ReservedSpaceIsAGapBetweenRecords) {
  tools::ScratchDirectory dir;
  const ObjectRun run = assembleObject(dir, {" ORG $0100", " NOP", "BUF DS 4", " NOP"}, 'h');
  ASSERT_EQ(run.outcome.failed, 0) << run.outcome.message;
  EXPECT_THAT(run.records, ElementsAre(":0101000001FD", ":0101050001F8", ":00000001FF"));
}

TEST(ObjectOutput, LongCodeRunsFillSixteenByteRecords) {
  tools::ScratchDirectory dir;
  std::vector<std::string> source = {" ORG $E000"};
  for (int i = 0; i < 5; ++i) source.push_back(" DB 1,2,3,4,5,6,7,8");  // 40 bytes
  const ObjectRun run = assembleObject(dir, source, 's');
  ASSERT_EQ(run.outcome.failed, 0) << run.outcome.message;
  ASSERT_EQ(run.records.size(), 5u);
  EXPECT_THAT(run.records[1], ::testing::StartsWith("S113E000"));
  EXPECT_THAT(run.records[2], ::testing::StartsWith("S113E010"));
  EXPECT_THAT(run.records[3], ::testing::StartsWith("S10BE020"));
  const tools::CommandResult dump = tools::runCommand(
      "srec_cat " + tools::shellQuoted(run.path) +
      " -motorola -offset -0xE000 -o - -binary | od -An -v -tx1 | tr -d ' \\n'");
  std::string expected;
  for (int i = 0; i < 5; ++i) expected += "0102030405060708";
  EXPECT_EQ(dump.output, expected);
}

TEST(ObjectOutput, NoCodeGivesOnlyTheEndRecordAndOptionOffNoFile) {
  tools::ScratchDirectory dir;
  EXPECT_THAT(assembleObject(dir, {"X EQU 5", " ORG $C000"}, 'h').records,
              ElementsAre(":00000001FF"));
  tools::ScratchDirectory other;
  const ObjectRun off = assembleObject(other, {" NOP"}, 'h', false);
  EXPECT_EQ(off.outcome.failed, 0);
  EXPECT_EQ(tools::runCommand("ls -A " + tools::shellQuoted(other.path())).output, "");
}

// A run with the listing ends the object file before the symbol section
// and closes it after: the file is the one a run without it writes.
TEST(ObjectOutput, TheListingLeavesTheObjectFileAsItIs) {
  const std::vector<std::vector<std::string>> sources = {
      {" ORG $C000", "START LDAA #1", " DB 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17", " RTS",
       "BUF DS 4", " JMP START"},
      {"X EQU 5", " ORG $C000"},  // no code
      {" ORG $FFFE", " DW $1234,$5678"},  // across the top of memory
  };
  for (const std::vector<std::string>& source : sources) {
    for (const char kind : {'h', 's'}) {
      tools::ScratchDirectory plain;
      tools::ScratchDirectory listed;
      const ObjectRun without = assembleObject(plain, source, kind);
      const ObjectRun with = assembleObject(listed, source, kind, true, true);
      ASSERT_EQ(with.outcome.failed, 0) << with.outcome.message;
      EXPECT_FALSE(without.records.empty());
      EXPECT_EQ(with.records, without.records) << source[1] << " " << kind;
    }
  }
}

// Programs as a board needs them, against GNU as: a reset vector table
// apart from the code, and a SCI echo loop whose table points at labels
// defined further down. GNU's image (linked at the first ORG, gaps filled)
// is cut to the ranges VORN wrote; the ranges themselves are the
// program's pieces.
TEST(ObjectOutput, BoardProgramsLoadAsGnuAssemblesThem) {
  struct Program {
    std::vector<std::string> vorn;
    std::string gnu;       // the same program for m68hc11-as, at offset 0
    const char* base;      // where GNU's text is linked: the first ORG
    std::vector<const char*> ranges;  // as srec_info shows them
  };
  const std::vector<Program> programs = {
      {{" ORG $E000", "START LDS #$00FF", " LDAA #$30", " STAA $1039", "LOOP BRA LOOP",
        "IRQ RTI", " ORG $FFD6", " DW IRQ,IRQ,IRQ,IRQ,IRQ,IRQ,IRQ,IRQ",
        " DW IRQ,IRQ,IRQ,IRQ,IRQ,IRQ,IRQ,IRQ", " DW IRQ,IRQ,IRQ,IRQ", " DW START", " END"},
       "START: lds #0x00FF\n ldaa #0x30\n staa 0x1039\nLOOP: bra LOOP\nIRQ: rti\n"
       " .org 0xFFD6-0xE000\n"
       " .word IRQ,IRQ,IRQ,IRQ,IRQ,IRQ,IRQ,IRQ,IRQ,IRQ,IRQ,IRQ,IRQ,IRQ,IRQ,IRQ\n"
       " .word IRQ,IRQ,IRQ,IRQ,START\n",
       "0xE000", {"E000 - E00A", "FFD6 - FFFF"}},
      {{"REGS EQU $1000", "SCSR EQU $2E", "SCDR EQU $2F", " ORG $B600", "START LDX #REGS",
        " LDAA #$30", " STAA $2B,X", "WAIT BRCLR SCSR,X,$20,WAIT", " LDAB SCDR,X",
        "TX BRCLR SCSR,X,$80,TX", " STAB SCDR,X", " CMPB #$0D", " BNE WAIT", " JSR PUT",
        " BRA WAIT", "PUT BRCLR SCSR,X,$80,PUT", " STAA SCDR,X", " RTS",
        "TABLE DW MSG1,MSG2,ENDT", " FDB *", "BUF RMB 3", "MSG1 DB 'HI',0",
        "MSG2 DW 'ABC'", "ENDT DB $0D,$0A", " ORG $BFFE", " DW START"},
       "REGS = 0x1000\nSCSR = 0x2E\nSCDR = 0x2F\n"
       "START: ldx #REGS\n ldaa #0x30\n staa 0x2B,x\nWAIT: brclr SCSR,x #0x20 WAIT\n"
       " ldab SCDR,x\nTX: brclr SCSR,x #0x80 TX\n stab SCDR,x\n cmpb #0x0D\n bne WAIT\n"
       " jsr PUT\n bra WAIT\nPUT: brclr SCSR,x #0x80 PUT\n staa SCDR,x\n rts\n"
       "TABLE: .word MSG1,MSG2,ENDT\n .word .\nBUF: .skip 3\nMSG1: .ascii \"HI\"\n .byte 0\n"
       "MSG2: .ascii \"ABC\"\n .byte 0\nENDT: .byte 0x0D,0x0A\n .org 0xBFFE-0xB600\n"
       " .word START\n",
       "0xB600", {"B600 - B62A", "B62E - B636", "BFFE - BFFF"}},
  };
  for (const Program& program : programs) {
    tools::ScratchDirectory dir;
    std::ofstream(dir.file("gnu.s")) << program.gnu;
    const tools::CommandResult gnu = tools::runCommand(
        "cd " + tools::shellQuoted(dir.path()) +
        " && m68hc11-as -o gnu.o gnu.s && m68hc11-ld -Ttext=" + program.base +
        " -e 0 -o gnu.elf gnu.o && m68hc11-objcopy -O srec gnu.elf gnu.srec");
    ASSERT_EQ(gnu.status, 0) << gnu.output;
    for (const char kind : {'h', 's'}) {
      const ObjectRun run = assembleObject(dir, program.vorn, kind);
      ASSERT_EQ(run.outcome.failed, 0) << run.outcome.message;
      const std::string format = kind == 'h' ? " -intel" : " -motorola";
      const std::string ours = tools::shellQuoted(run.path) + format;
      const tools::CommandResult info = tools::runCommand("srec_info " + ours);
      EXPECT_EQ(info.status, 0) << info.output;
      for (const char* range : program.ranges) EXPECT_THAT(info.output, HasSubstr(range));
      const tools::CommandResult mine = tools::runCommand("srec_cat " + ours + " -o - -hex-dump");
      const tools::CommandResult theirs = tools::runCommand(
          "srec_cat " + tools::shellQuoted(dir.file("gnu.srec")) + " -crop -within " + ours +
          " -o - -hex-dump");
      ASSERT_EQ(theirs.status, 0) << theirs.output;
      EXPECT_FALSE(mine.output.empty());
      EXPECT_EQ(mine.output, theirs.output) << program.vorn[1] << " " << kind;
    }
  }
}

// A failed run writes no object file: a make rule must not take the code
// of the lines before the failing one for the program.
TEST(ObjectOutput, FailedRunWritesNoObjectFile) {
  tools::ScratchDirectory dir;
  const ObjectRun run = assembleObject(dir, {" ORG $C000", " NOP", " INCA", " LDAA #$100", " NOP"}, 'h');
  EXPECT_EQ(run.outcome.failed, 1);
  EXPECT_EQ(run.outcome.errorLine, 4);
  EXPECT_TRUE(run.records.empty());
  EXPECT_EQ(tools::runCommand("ls -A " + tools::shellQuoted(dir.path())).output, "");
}

}  // namespace
}  // namespace vorn::asm_
