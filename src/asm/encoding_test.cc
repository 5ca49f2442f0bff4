/*
 * Feeds short assembler sources to assembleLines and checks the code, messages and addresses that
 * come back. A table of EncodingCase values drives one parameterized test, which compares a run's
 * outcome and, on success, its joined bytes. The remaining tests need more than that: one drives
 * AddressChoiceList directly through append, setLast, rewind and next, one looks at single lines
 * to see that both passes agree on sizes, and one runs operands with quoted blanks, each as its
 * own source.
 */
#include "asm/encoding.h"

#include <gtest/gtest.h>

#include "asm/address_choices.h"
#include "asm/assembly_fixture.h"

namespace vorn::asm_ {
namespace {

using testing::assembleLines;
using testing::TempDir;

// Compared as a whole string with the run's message, so a change to its wording or spacing fails
// each error case that names it.
constexpr const char* kParameter = "Parameter : invalid, too large, missing, or out of range";

// Filled by position in the table: source, bytes, message. A source line that starts with a blank
// has no label; one that starts in the first column, as in "LATER EQU $10", defines a name.
struct EncodingCase {
  std::vector<std::string> source;
  std::vector<std::uint8_t> bytes;  // all code of the run
  std::string message;              // "" for success
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EncodingCase. A failing case is then shown by its source lines instead of a dump of the object's
// raw bytes.
void PrintTo(const EncodingCase& c, std::ostream* os) {
  for (const std::string& line : c.source) *os << line << " | ";
}

// The instantiated suite is registered as Table/Encoding, so the plain TEST(Encoding, ...) cases
// further down form a separate suite and do not clash with this fixture.
class Encoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(Encoding, ProducesTheCode) {
  const EncodingCase& c = GetParam();
  TempDir dir;
  testing::Result r = assembleLines(dir, c.source);
  EXPECT_EQ(r.outcome.message, c.message);
  EXPECT_EQ(r.outcome.failed, c.message.empty() ? 0 : 1);
  // Bytes are compared for successful runs only. The B{} of an error case is a filler and does not
  // claim that the run produced no code.
  if (c.message.empty()) {
    EXPECT_EQ(r.bytes(), c.bytes);
  }
}

using B = std::vector<std::uint8_t>;

// Many rows sit on either side of a limit. At $C000 a two-byte BRA counts from $C002, so
// {$+2+!127} gives 7F and {$+2+!128} is out of range; BRCLR 5,Y,$01,LOOP is five bytes long, so
// LOOP lies at -5, or FB. {0-1} is $FFFF: too large for the byte of LDAA #, but a valid word for
// LDX #. Forward names take the extended form even when small, as LATER at $10 gives B6 00 10. JMP
// $40 keeps a word operand because its template offers no direct form.
INSTANTIATE_TEST_SUITE_P(
    Table, Encoding,
    ::testing::Values(
        EncodingCase{{" LDAA $40"}, B{0x96, 0x40}, ""},
        EncodingCase{{" LDAA $140"}, B{0xB6, 0x01, 0x40}, ""},
        EncodingCase{{" LDAA @$40"}, B{0x96, 0x40}, ""},
        EncodingCase{{" LDAA @$140"}, B{}, kParameter},
        EncodingCase{{" LDAA LATER", "LATER EQU $10"}, B{0xB6, 0x00, 0x10}, ""},
        EncodingCase{{" ORG $10", " LDAA LATER", "LATER NOP"}, B{0xB6, 0x00, 0x13, 0x01}, ""},
        EncodingCase{{" ORG $10", "EARLY NOP", " LDAA EARLY"}, B{0x01, 0x96, 0x10}, ""},
        EncodingCase{{" LDY $40"}, B{0x18, 0xDE, 0x40}, ""},
        EncodingCase{{" LDY $1234"}, B{0x18, 0xFE, 0x12, 0x34}, ""},
        EncodingCase{{" LDY #$1234"}, B{0x18, 0xCE, 0x12, 0x34}, ""},
        EncodingCase{{" CPD 0,Y"}, B{0xCD, 0xA3, 0x00}, ""},
        EncodingCase{{" LDX 5,Y"}, B{0xCD, 0xEE, 0x05}, ""},
        EncodingCase{{" LDAA #-1"}, B{}, "Unrecognized operation."},
        EncodingCase{{" LDAA #{0-1}"}, B{}, kParameter},
        EncodingCase{{" LDX #{0-1}"}, B{0xCE, 0xFF, 0xFF}, ""},
        EncodingCase{{" ORG $C000", " BRA *"}, B{0x20, 0xFE}, ""},
        EncodingCase{{" ORG $C000", " BRA {$+2+!127}"}, B{0x20, 0x7F}, ""},
        EncodingCase{{" ORG $C000", " BRA {$+2+!128}"}, B{}, kParameter},
        EncodingCase{{" ORG $C000", " BRA {$+2-!128}"}, B{0x20, 0x80}, ""},
        EncodingCase{{" ORG $C000", " BRA {$+2-!129}"}, B{}, kParameter},
        EncodingCase{{" ORG $C000", "LOOP BRSET $10,$80,LOOP"}, B{0x12, 0x10, 0x80, 0xFC}, ""},
        EncodingCase{{" ORG $C000", "LOOP BRCLR 5,Y,$01,LOOP"},
                     B{0x18, 0x1F, 0x05, 0x01, 0xFB}, ""},
        EncodingCase{{" BSET 3,X,$01"}, B{0x1C, 0x03, 0x01}, ""},
        EncodingCase{{" BCLR 3,Y,$01"}, B{0x18, 0x1D, 0x03, 0x01}, ""},
        EncodingCase{{" BSET @$20,$01", " BSET $20,$01"}, B{0x14, 0x20, 0x01, 0x14, 0x20, 0x01}, ""},
        EncodingCase{{" BSET $120,$01"}, B{}, kParameter},
        EncodingCase{{" LSL $1234"}, B{0x78, 0x12, 0x34}, ""},
        EncodingCase{{" ASL $1234"}, B{0x78, 0x12, 0x34}, ""},
        EncodingCase{{" STS @$40"}, B{0x9F, 0x40}, ""},
        EncodingCase{{" JSR $40"}, B{0x9D, 0x40}, ""},
        EncodingCase{{" JMP $40"}, B{0x7E, 0x00, 0x40}, ""},
        EncodingCase{{" LDAA X"}, B{}, "Unrecognized operation."},
        EncodingCase{{"X EQU 7", " LDAA {X}"}, B{0x96, 0x07}, ""},
        EncodingCase{{" LDAA #'A'"}, B{0x86, 0x41}, ""},
        EncodingCase{{" LDAA #{'A'+1}"}, B{0x86, 0x42}, ""},
        EncodingCase{{" LDAA #$100"}, B{}, kParameter},
        EncodingCase{{" LDD #$1234", " ADDD 4,X"}, B{0xCC, 0x12, 0x34, 0xE3, 0x04}, ""},
        EncodingCase{{" CPD #1", " CPD $10", " CPD $1000"},
                     B{0x1A, 0x83, 0x00, 0x01, 0x1A, 0x93, 0x10, 0x1A, 0xB3, 0x10, 0x00}, ""},
        EncodingCase{{" ABY", " IDIV", " TEST"}, B{0x18, 0x3A, 0x02, 0x00}, ""},
        EncodingCase{{" LDAA {0-1}"}, B{0xB6, 0xFF, 0xFF}, ""},  // negative: long form
        EncodingCase{{" LDAA 5,X", " LDAA $100,X"}, B{}, kParameter},
        EncodingCase{{" LDAA UNKNOWN"}, B{}, kParameter},
        EncodingCase{{" LDAA R3F", " LDAA P2E"}, B{0x96, 0x3F, 0xB6, 0x10, 0x2E}, ""},
        EncodingCase{{" LDY LATER", "LATER EQU $10"}, B{0x18, 0xFE, 0x00, 0x10}, ""},
        EncodingCase{{" CPD $FF", " CPD $100"}, B{0x1A, 0x93, 0xFF, 0x1A, 0xB3, 0x01, 0x00}, ""},
        EncodingCase{{" LDAB #$FF", " LDY #$FFFF", " LDY #0"},
                     B{0xC6, 0xFF, 0x18, 0xCE, 0xFF, 0xFF, 0x18, 0xCE, 0x00, 0x00}, ""},
        EncodingCase{{" ORG $C000", " BRSET $10,$80,{$+4+!127}", " BRCLR 1,X,1,{$+4-!128}"},
                     B{0x12, 0x10, 0x80, 0x7F, 0x1F, 0x01, 0x01, 0x80}, ""},
        EncodingCase{{" ORG $C000", " BRSET $10,$80,{$+4+!128}"}, B{}, kParameter},
        EncodingCase{{" ORG $C000", " BRA {$+2-!128}", " BRA LATER", "LATER BRA *"},
                     B{0x20, 0x80, 0x20, 0x00, 0x20, 0xFE}, ""},
        // A label named like a register address (R20 is $0020) that is
        // defined further down: the direct form chosen for $20 cannot hold
        // the label's own address, so the line is an error, not the low
        // byte of the address.
        EncodingCase{{" ORG $C000", " LDAA R20", "R20 NOP"}, B{}, kParameter},
        EncodingCase{{" ORG $C000", " LDY R20", "R20 NOP"}, B{}, kParameter},
        EncodingCase{{" ORG $C000", " LDAA R20", " ORG $40", "R20 NOP"},
                     B{0x96, 0x40, 0x01}, ""}));

// The list must give back the choices in the order they were appended, since the pass 2 lookup has
// no key to match a choice to its line. Past the end it returns kNone, which directOrExtended
// turns into a parameter error.
TEST(AddressChoices, ReplayInOrderAcrossChunksThenRunOut) {
  std::pmr::monotonic_buffer_resource arena;
  AddressChoiceList list;
  list.reset(&arena);
  EXPECT_EQ(list.next(), AddressChoiceList::kNone);
  const std::uint32_t count = 100000;  // several chunks
  for (std::uint32_t i = 0; i < count; ++i) {
    list.append(AddressChoiceList::kLong);
    // setLast may run twice on one entry and the later call wins: entry 3 ends short, entry 21
    // goes short and then back to long. encodeLinePass1 uses the same append-then-correct order.
    if (i % 3 == 0 || i % 7 == 0) list.setLast(AddressChoiceList::kShort);
    if (i % 21 == 0) list.setLast(AddressChoiceList::kLong);
  }
  EXPECT_EQ(list.size(), count);
  // The second round shows that reading consumes nothing and that rewind also works after the list
  // has run out.
  for (int pass = 0; pass < 2; ++pass) {
    list.rewind();
    // Mismatches are counted so that a broken list reports one failure per round instead of up to
    // 100000.
    std::uint32_t wrong = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      const bool isShort = (i % 3 == 0 || i % 7 == 0) && i % 21 != 0;
      if (list.next() != (isShort ? 1 : 0)) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(list.next(), AddressChoiceList::kNone);
  }
}

// Pass 2 knows every name, so choosing the form again by value would shorten lines that pass 1 had
// already sized and shift the labels after them.
TEST(Encoding, SizesAgreeInBothPassesAcrossForwardReferences) {
  TempDir dir;
  testing::Result r = assembleLines(
      dir, {" ORG $0", " LDAA FWD", " STAA BACK", "BACK NOP", " LDAA BACK", "FWD NOP", " BRA BACK"});
  // These two assertions stop the test early, because the indexing below would run past the end of
  // a shorter result.
  ASSERT_EQ(r.outcome.failed, 0) << r.outcome.message;
  ASSERT_EQ(r.lines.size(), 7u);
  EXPECT_EQ(r.lines[1].bytes, (B{0xB6, 0x00, 0x09}));  // FWD at 9
  // BACK is 6 and would fit one byte, but the line keeps its three bytes at 3 to 5; with two, BACK
  // would move to 5.
  EXPECT_EQ(r.lines[2].bytes, (B{0xB7, 0x00, 0x06}));  // BACK was not yet known
  EXPECT_EQ(r.lines[3].address, 6);
  EXPECT_EQ(r.lines[4].bytes, (B{0x96, 0x06}));
  EXPECT_EQ(r.lines[5].address, 9);
  // The branch sits at 10 and ends at 12, so BACK at 6 is -6, or FA.
  EXPECT_EQ(r.lines[6].bytes, (B{0x20, 0xFA}));
}

// The blanks of a braced operand are dropped before its terms are taken,
// but not the one of a quoted character: {' '+1} is 33, and DB {' '} emits
// what ' ' alone does.
TEST(Encoding, ABlankCharacterInBracesIsThirtyTwo) {
  struct Case {
    std::string line;
    B bytes;
  };
  // A quoted blank counts as 32, so adding 1 gives 21 hex and subtracting 1 gives 1F. Blanks
  // outside the quotes change nothing, and double quotes act like single ones.
  for (const Case& c : {Case{" LDAA #{' '+1}", B{0x86, 0x21}}, Case{" CMPA #{' '-1}", B{0x81, 0x1F}},
                        Case{" DB {' '},' '", B{0x20, 0x20}}, Case{" LDAA #{ ' ' + 1 }", B{0x86, 0x21}},
                        Case{" LDAA #{\" \"+1}", B{0x86, 0x21}}}) {
    TempDir dir;
    testing::Result r = assembleLines(dir, {c.line});
    EXPECT_EQ(r.outcome.failed, 0) << c.line << ": " << r.outcome.message;
    EXPECT_EQ(r.bytes(), c.bytes) << c.line;
  }
}

}  // namespace
}  // namespace vorn::asm_
