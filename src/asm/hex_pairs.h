#pragma once
// The two upper-case hex digits of every byte value, for the listing and
// the object files.

namespace vorn::asm_ {

struct HexPairs {
  char pair[256][2];
  constexpr HexPairs() : pair{} {
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (int v = 0; v < 256; ++v) {
      pair[v][0] = kDigits[v >> 4];
      pair[v][1] = kDigits[v & 0x0F];
    }
  }
};
inline constexpr HexPairs kHexPairs;

}  // namespace vorn::asm_
