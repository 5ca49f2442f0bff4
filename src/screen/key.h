#pragma once
// A key as the PC BIOS delivered it: one non-zero character byte, or the
// byte 0 followed by a scan code (an extended key).

#include <cstdint>

namespace vorn::screen {

// A key of pasted text (bracketed paste) is marked: it is text to insert,
// never a command, so it compares unequal to the same key typed, and key
// tables of commands never match it. Pasted text has character keys only:
// its bytes, Tab 0x09 for a tab and Enter 0x0D for a line break. After its
// last character comes the paste's end: pasteEnd(), so that a reader can
// take a paste whole however its pieces arrive. The end is no character
// and no key of any table (an extended key with scan code 0): wherever
// keys are read one by one it does nothing.
struct Key {
  std::uint8_t ch = 0;    // character byte; 0 for an extended key
  std::uint8_t scan = 0;  // scan code of an extended key, else 0
  bool pasted = false;
  bool extended() const { return ch == 0; }
  bool isPasteEnd() const { return pasted && ch == 0; }
  friend bool operator==(const Key&, const Key&) = default;
  static constexpr Key character(std::uint8_t c) { return Key{c, 0, false}; }
  static constexpr Key extendedKey(std::uint8_t s) { return Key{0, s, false}; }
  static constexpr Key pastedCharacter(std::uint8_t c) { return Key{c, 0, true}; }
  static constexpr Key pasteEnd() { return Key{0, 0, true}; }
};

// Scan codes of the extended keys (the BIOS numbers).
namespace scan {
inline constexpr std::uint8_t kF1 = 0x3B;   // F1..F10 = 0x3B..0x44
inline constexpr std::uint8_t kShiftF1 = 0x54;  // ..0x5D
inline constexpr std::uint8_t kCtrlF1 = 0x5E;   // ..0x67
inline constexpr std::uint8_t kAltF1 = 0x68;    // ..0x71
inline constexpr std::uint8_t kF11 = 0x85;
inline constexpr std::uint8_t kF12 = 0x86;
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPgUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPgDn = 0x51;
inline constexpr std::uint8_t kIns = 0x52;
inline constexpr std::uint8_t kDel = 0x53;
inline constexpr std::uint8_t kCtrlLeft = 0x73;
inline constexpr std::uint8_t kCtrlRight = 0x74;
inline constexpr std::uint8_t kCtrlEnd = 0x75;
inline constexpr std::uint8_t kCtrlPgDn = 0x76;
inline constexpr std::uint8_t kCtrlHome = 0x77;
inline constexpr std::uint8_t kCtrlPgUp = 0x84;
}  // namespace scan

}  // namespace vorn::screen
