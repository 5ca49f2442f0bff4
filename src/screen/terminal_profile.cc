#include "screen/terminfo_reader.h"

namespace vorn::screen {
namespace {

struct KeyCap {
  const char* name;
  std::uint8_t scan;
};

// Named keys of terminfo and the PC scan codes they stand for.
constexpr KeyCap kKeyCaps[] = {
    {"kcuu1", scan::kUp},       {"kcud1", scan::kDown},      {"kcub1", scan::kLeft},
    {"kcuf1", scan::kRight},    {"khome", scan::kHome},      {"kend", scan::kEnd},
    {"kpp", scan::kPgUp},       {"knp", scan::kPgDn},        {"kich1", scan::kIns},
    {"kdch1", scan::kDel},      {"kcbt", 0x0F},
    {"kLFT5", scan::kCtrlLeft}, {"kRIT5", scan::kCtrlRight}, {"kHOM5", scan::kCtrlHome},
    {"kEND5", scan::kCtrlEnd},  {"kPRV5", scan::kCtrlPgUp},  {"kNXT5", scan::kCtrlPgDn},
    {"kUP5", 0x8D},             {"kDN5", 0x91},              {"kIC5", 0x92},
    {"kDC5", 0x93},
    {"kLFT3", 0x9B},            {"kRIT3", 0x9D},             {"kHOM3", 0x97},
    {"kEND3", 0x9F},            {"kPRV3", 0x99},             {"kNXT3", 0xA1},
    {"kUP3", 0x98},             {"kDN3", 0xA0},              {"kIC3", 0xA2},
    {"kDC3", 0xA3},
};

// F1..F12 alone, with Shift, Ctrl, Ctrl-Shift (taken as Ctrl) and Alt:
// terminfo's F1..F60 in groups of twelve.
std::uint8_t functionScan(int n) {
  static constexpr std::uint8_t kPlain[12] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x85, 0x86};
  static constexpr std::uint8_t kShift[12] = {0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x87, 0x88};
  static constexpr std::uint8_t kCtrl[12] = {0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x89, 0x8A};
  static constexpr std::uint8_t kAlt[12] = {0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x8B, 0x8C};
  int group = (n - 1) / 12, index = (n - 1) % 12;
  switch (group) {
    case 0: return kPlain[index];
    case 1: return kShift[index];
    case 2:
    case 3: return kCtrl[index];
    default: return kAlt[index];
  }
}

// A counted sequence from terminfo's one-cell form (ich1) and its
// parameterised form (ich, e.g. "\x1b[%p1%d@"). Only a plain decimal count
// is understood; forms with padding or other parameter codes are left out.
CountedSequence countedFrom(const std::string& one, const std::string& counted) {
  auto plain = [](const std::string& s) {
    return s.find('%') == std::string::npos && s.find("$<") == std::string::npos;
  };
  CountedSequence seq;
  if (plain(one)) seq.one = one;
  std::size_t at = counted.find("%p1%d");
  if (at != std::string::npos) {
    std::string before = counted.substr(0, at), after = counted.substr(at + 5);
    if (!after.empty() && plain(before) && plain(after)) {
      seq.before = before;
      seq.after = after;
    }
  }
  // A control sequence of ECMA-48 counts 1 when its count is left out:
  // "\x1b[@" is "\x1b[1@".
  if (seq.one.empty() && seq.before == "\x1b[" && seq.after.size() == 1) seq.one = seq.before + seq.after;
  return seq;
}

}  // namespace

TerminalProfile profileFromTerminfo(const TerminfoData& data) {
  TerminalProfile p;
  auto get = [&](const char* name) -> std::string {
    auto it = data.strings.find(name);
    return it == data.strings.end() ? std::string() : it->second;
  };
  p.colours = data.colours < 0 ? 0 : data.colours;
  // Only what the terminal has: the Linux console has no alternate screen.
  p.enterAltScreen = get("smcup");
  p.exitAltScreen = get("rmcup");
  p.keypadOn = get("smkx");
  p.keypadOff = get("rmkx");
  if (!get("civis").empty()) p.hideCursor = get("civis");
  if (!get("cnorm").empty()) p.showCursor = get("cnorm");
  p.autoMarginsOff = get("rmam");
  p.autoMarginsOn = p.autoMarginsOff.empty() ? std::string() : get("smam");
  if (!get("bel").empty()) p.bell = get("bel");
  p.addressable = !get("cup").empty();
  p.insertChars = countedFrom(get("ich1"), get("ich"));
  p.deleteChars = countedFrom(get("dch1"), get("dch"));
  std::string kbs = get("kbs");
  p.keys.backspace = kbs == "\b" ? 0x08 : 0x7F;
  auto add = [&](const std::string& bytes, Key key) {
    if (bytes.size() < 2 || bytes[0] != '\x1b') return;
    p.keys.sequences.push_back({bytes, key});
  };
  for (int n = 1; n <= 12; ++n) add(get(("kf" + std::to_string(n)).c_str()), Key::extendedKey(functionScan(n)));
  for (const auto& k : kKeyCaps) add(get(k.name), Key::extendedKey(k.scan));
  for (int n = 13; n <= 60; ++n) {
    std::string bytes = get(("kf" + std::to_string(n)).c_str());
    if (bytes.empty() || decodeKeys(bytes).size() == 1) continue;
    add(bytes, Key::extendedKey(functionScan(n)));
  }
  return p;
}

bool loadTerminalProfile(const char* term, int fd, TerminalProfile* profile, std::string* error) {
  TerminfoData data;
  if (!readTerminfo(term, fd, &data, error)) {
    *profile = TerminalProfile{};
    return false;
  }
  *profile = profileFromTerminfo(data);
  profile->name = term ? term : "";
  return true;
}

bool wantsMonochrome(const TerminalProfile& profile, bool noColor) { return noColor || profile.colours < 8; }

}  // namespace vorn::screen
