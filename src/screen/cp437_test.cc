/*
 * Checks the code page 437 tables against chosen glyphs, then over the whole range for duplicates
 * and for the way back, and last the UTF-8 encoder.
 */
#include "screen/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace vorn::screen {
namespace {

TEST(Cp437, GlyphsOfTheSpecialRanges) {
  struct Case {
    std::uint8_t code;
    char32_t glyph;
  } cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0D, U'\u266A'}, {0x1A, U'\u2192'},
      {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x41, U'A'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'},
      {0x82, U'\u00E9'}, {0xB3, U'\u2502'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'},
      {0xD5, U'\u2552'}, {0xB8, U'\u2555'}, {0xD4, U'\u2558'}, {0xBE, U'\u255B'}, {0xDB, U'\u2588'},
      {0xE1, U'\u00DF'}, {0xE3, U'\u03C0'}, {0xF8, U'\u00B0'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437ToUnicode(c.code), c.glyph) << std::hex << int(c.code);
}

TEST(Cp437, EveryCodeHasItsOwnGlyphAndTheUpperHalfMapsBack) {
  std::set<char32_t> seen;
  // Code 0 is left out because it shows the same blank as 0x20 and would count as a duplicate.
  for (int code = 1; code < 256; ++code) {
    char32_t g = cp437ToUnicode(static_cast<std::uint8_t>(code));
    // insert() returns false in second when an earlier code already had this glyph.
    EXPECT_TRUE(seen.insert(g).second) << "code " << code << " shares its glyph";
    EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << "code " << code << " would reach the terminal raw";
  }
  // The round trip covers only the upper half, as codes 0x01 to 0x1F have glyphs that do not map
  // back.
  for (int code = 0x80; code <= 0xFF; ++code)
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<std::uint8_t>(code))), code);
  EXPECT_EQ(unicodeToCp437(U'a'), 'a');
  EXPECT_EQ(unicodeToCp437(U'\u263A'), std::nullopt);  // control-code glyphs are not typed
  EXPECT_EQ(unicodeToCp437(U'\u20AC'), std::nullopt);
  EXPECT_EQ(unicodeToCp437(U'\n'), std::nullopt);
}

TEST(Cp437, Utf8Encoding) {
  std::string s;
  appendUtf8(s, U'A');
  appendUtf8(s, U'\u00E9');
  appendUtf8(s, U'\u2550');
  appendUtf8(s, U'\U0001F600');
  // The four code points need one, two, three and four bytes, so each encoded length occurs once.
  EXPECT_EQ(s, "A\xc3\xa9\xe2\x95\x90\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace vorn::screen
