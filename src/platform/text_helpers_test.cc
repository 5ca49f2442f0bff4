/*
 * Compares the text helpers with literal results, mostly through tables of input and expected
 * output, and ends with the date and time texts of the clock. The table loops stream the input
 * into the failure message, which shows the row that went wrong. EXPECT checks do not stop a test,
 * so the remaining rows still run.
 */
#include "platform/text_helpers.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace vorn::platform {
namespace {

TEST(TextHelpers, PaddingAndTabs) {
  EXPECT_EQ(padRight("ab", 5), "ab   ");
  EXPECT_EQ(padRight("abcdef", 3), "abcdef");
  EXPECT_EQ(padLeft("7", 3, '0'), "007");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\tx", "        x"},
      {"abc\tx", "abc     x"},
      {"abcdefgh\tx", "abcdefgh        x"},
      {"a\t\tb", "a               b"},
      {"no tabs", "no tabs"},
  };
  // The eight-letter row already stands at a stop, so its tab must add eight blanks and not none.
  for (const auto& c : cases) EXPECT_EQ(expandTabs(c.in), c.out) << c.in;
  EXPECT_EQ(expandTabs("a\tb", 4), "a   b");
}

TEST(TextHelpers, CaseAndShortening) {
  // The byte 0x82 is outside ASCII and has to come through unchanged.
  EXPECT_EQ(upperCase("prog.asm \x82"), "PROG.ASM \x82");
  EXPECT_EQ(lowerCase("PROG.Asm"), "prog.asm");
  // Of 12 columns the dots take 3; the other 9 split into "/ver" and "e.asm".
  EXPECT_EQ(shortenMiddle("/very/long/path/name.asm", 12), "/ver...e.asm");
  EXPECT_EQ(shortenMiddle("abcdef", 3), "abc");
  EXPECT_EQ(shortenMiddle("short", 12), "short");
}

// A name that came from a file reaches the terminal's standard error in
// the batch diagnostics: nothing in it may act as a terminal command.
TEST(TextHelpers, TerminalSafeTextCarriesNoControlCharacters) {
  // Both fields are std::string so that a zero byte inside the text survives; that row passes its
  // length, 5, explicitly. Literals are split after some \x escapes because a following
  // hexadecimal digit would be read as part of the escape.
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain name.asm", "plain name.asm"},
      {"", ""},
      {"a\x1b]0;title\x07" "b", "a\\x1B]0;title\\x07b"},
      {"\x1b[2J", "\\x1B[2J"},
      {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
      {"del\x7f", "del\\x7F"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      // UTF-8 letters stay; C1 controls, raw or encoded, do not.
      {"caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x98\x80"},
      {"\x9b" "31m", "\\x9B31m"},
      {"\xc2\x9b" "31m", "\\xC2\\x9B31m"},
      {"\xc2\xa0", "\xc2\xa0"},
      // No UTF-8: a code page 437 letter, a cut sequence, an overlong
      // ESC, a surrogate.
      {"\x82t\xc3", "\\x82t\\xC3"},
      {"\xc0\x9b", "\\xC0\\x9B"},
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(terminalSafe(c.in), c.out) << c.in;
}

TEST(TextHelpers, NumbersBothWays) {
  EXPECT_EQ(decimal(0), "0");
  EXPECT_EQ(decimal(-12), "-12");
  EXPECT_EQ(decimal(42, 5), "   42");
  EXPECT_EQ(hex4(0x00AF), "00AF");
  EXPECT_EQ(hex4(0xFFFF), "FFFF");
  EXPECT_EQ(hex2(0x0A), "0A");
  struct Hex {
    const char* text;
    std::optional<std::uint16_t> value;
  } hexes[] = {{"00AF", 0xAF}, {"ffff", 0xFFFF}, {"7", 7}, {"", std::nullopt}, {"12345", std::nullopt},
               {"12G4", std::nullopt}, {" 12", std::nullopt}};
  for (const auto& h : hexes) EXPECT_EQ(parseHex4(h.text), h.value) << h.text;
  struct Dec {
    const char* text;
    std::optional<long> value;
  } decs[] = {{"0", 0}, {"65535", 65535}, {"-3", -3}, {"", std::nullopt}, {"-", std::nullopt},
              {"1a", std::nullopt}, {"+1", std::nullopt}, {"99999999999999999999999", std::nullopt}};
  // The last row has too many digits for a long and tests the range check, while "-" tests a sign
  // without digits.
  for (const auto& d : decs) EXPECT_EQ(parseDecimal(d.text), d.value) << d.text;
}

TEST(Clock, DateAndTimeAsText) {
  // Single-digit month, day, hour, minute and second show that each is padded with a zero.
  FixedClock clock(DateTime{2026, 3, 7, 9, 5, 4});
  EXPECT_EQ(dateText(clock.now()), "03/07/2026");
  EXPECT_EQ(timeText(clock.now()), "09:05");
  EXPECT_EQ(timeTextWithSeconds(clock.now()), "09:05:04");
  // The real time differs from run to run, so only its plausibility is tested.
  DateTime now = SystemClock().now();
  EXPECT_GE(now.year, 2024);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
}

}  // namespace
}  // namespace vorn::platform
