/*
 * Turns the bytes a terminal sends into PC keys, however the reads cut them up. New bytes are
 * added to held_, and run takes keys off its front until it is empty or its rest is undecided.
 * Each decoder answers with a Step: used 0 means that more bytes could change the meaning, so run
 * stops and keeps them, while used without keys drops them. The final flag says that no more bytes
 * are to be waited for, and it forces a decision. After a paste start, run hands the bytes to
 * pasteStep, which takes them as text until the end marker.
 */
#include "screen/key_decoder.h"

#include <algorithm>

#include "screen/cp437.h"

namespace vorn::screen {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::size_t kLongestSequence = 64;  // longer escape sequences are noise
constexpr std::size_t kLongestCommand = 4096;  // the same for a terminal's ESC ] answer
constexpr std::string_view kPasteEnd = "\x1b[201~";

// Modifier bits of the xterm encoding (parameter - 1).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

// A named key and its scan codes alone and with Shift, Ctrl and Alt.
struct NamedScan {
  std::uint8_t plain, shift, ctrl, alt;
};

// kNamed is indexed by these values, so its rows must stay in this order.
enum Name {
  kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12, kNameCount
};

// Cursor keys with Shift give the plain code, as on the PC; the Ctrl and
// Alt codes beyond the documented table are those of the enhanced BIOS.
constexpr NamedScan kNamed[kNameCount] = {
    {0x47, 0x47, 0x77, 0x97}, {0x48, 0x48, 0x8D, 0x98}, {0x49, 0x49, 0x84, 0x99},
    {0x4B, 0x4B, 0x73, 0x9B}, {0x4D, 0x4D, 0x74, 0x9D}, {0x4F, 0x4F, 0x75, 0x9F},
    {0x50, 0x50, 0x91, 0xA0}, {0x51, 0x51, 0x76, 0xA1}, {0x52, 0x52, 0x92, 0xA2},
    {0x53, 0x53, 0x93, 0xA3},
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
};

// A key has one scan code, so with several modifiers Alt or Meta wins over Ctrl, and Ctrl over
// Shift: Ctrl-Shift-Home gives 0x77. The name must be valid, so callers sort out the -1 of
// letterName first.
Key named(int name, int mods) {
  const NamedScan& n = kNamed[name];
  if (mods & (kAlt | kMeta)) return Key::extendedKey(n.alt);
  if (mods & kCtrl) return Key::extendedKey(n.ctrl);
  if (mods & kShift) return Key::extendedKey(n.shift);
  return Key::extendedKey(n.plain);
}

// The n of "CSI n ~" (VT220, xterm, Linux console, rxvt, screen, tmux).
// 25..34 are the Shift-F3..Shift-F10 of the Linux console and rxvt.
struct TildeCode {
  int code;
  int name;
  // Modifiers that the number itself implies; those given in the sequence are added to them.
  int mods;
};
constexpr TildeCode kTildeCodes[] = {
    {1, kHome, 0},  {2, kIns, 0},    {3, kDel, 0},    {4, kEnd, 0},    {5, kPgUp, 0},
    {6, kPgDn, 0},  {7, kHome, 0},   {8, kEnd, 0},    {11, kF1, 0},    {12, kF2, 0},
    {13, kF3, 0},   {14, kF4, 0},    {15, kF5, 0},    {17, kF6, 0},    {18, kF7, 0},
    {19, kF8, 0},   {20, kF9, 0},    {21, kF10, 0},   {23, kF11, 0},   {24, kF12, 0},
    {25, kF3, kShift}, {26, kF4, kShift}, {28, kF5, kShift}, {29, kF6, kShift},
    {31, kF7, kShift}, {32, kF8, kShift}, {33, kF9, kShift}, {34, kF10, kShift},
};

// Final letters of "CSI 1;mod X" and "SS3 X".
int letterName(char c) {
  switch (c) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF2;
    case 'R': return kF3;
    case 'S': return kF4;
    default: return -1;
  }
}

// Stands for Alt with a digit: 1 gives F1 (0x3B) and 0 counts as 10, F10 (0x44). The argument must
// be a digit.
Key fKeyForDigit(char digit) {
  int n = digit == '0' ? 10 : digit - '0';
  return Key::extendedKey(static_cast<std::uint8_t>(0x3B + n - 1));
}

// These take an int, so a char that is negative, as a byte from 0x80 up may be, is simply no
// letter and no digit.
bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Parameters of a CSI or SS3 sequence: "1;5" -> {1, 5}; empty -> default.
std::vector<int> parameters(std::string_view text) {
  // An empty parameter is stored as -1, so "1;;5" gives {1, -1, 5}. Even an empty text gives one
  // entry, which is why callers may read p[0] unchecked.
  std::vector<int> out;
  int value = -1;
  for (char c : text) {
    if (c == ';') {
      out.push_back(value);
      value = -1;
    } else if (isDigit(c)) {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      // The cap keeps a long run of digits from overflowing the int.
      if (value > 1000000) value = 1000000;
    }
  }
  out.push_back(value);
  return out;
}

int modifiers(const std::vector<int>& p, std::size_t index) {
  // A missing, empty or zero parameter means no modifiers. Otherwise 5, for example, gives 4,
  // which is kCtrl; the mask drops bits above kMeta.
  if (index >= p.size() || p[index] < 1) return 0;
  return (p[index] - 1) & 0xF;
}

std::size_t utf8Length(unsigned char lead) {
  // 0xC0 and 0xC1 could only begin overlong forms, and bytes above 0xF4 would pass U+10FFFF. They
  // give 0, as continuation bytes do.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

char32_t utf8Value(std::string_view s, std::size_t len) {
  // The shift leaves the lead byte's own bits: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4. C3 A9
  // becomes 3 * 64 + 0x29 = 0xE9. The caller has checked that all len bytes are there.
  char32_t cp = static_cast<unsigned char>(s[0]) & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

}  // namespace

std::uint8_t altLetterScan(char letter) {
  // Indexed by letter, from A = 0x1E to Z = 0x2C. Scan codes follow the places of the keys, not
  // the alphabet, so they cannot be computed.
  static constexpr std::uint8_t kScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                             0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                             0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (letter >= 'a' && letter <= 'z') return kScan[letter - 'a'];
  if (letter >= 'A' && letter <= 'Z') return kScan[letter - 'A'];
  return 0;
}

namespace {

// A single byte below 0x80 as a key.
Key plainKey(unsigned char c, std::uint8_t backspace) {
  if (c == 0x00) return Key::extendedKey(0x03);  // Ctrl-@ / Ctrl-Space
  if (c == 0x0A) return Key::character(0x0D);
  // The byte that this terminal sends for Backspace becomes 0x08 and the other one 0x7F. With a
  // backspace of 0x7F the two therefore change places.
  if (c == 0x08 || c == 0x7F) return Key::character(c == backspace ? 0x08 : 0x7F);
  return Key::character(c);
}

// A character typed with modifiers, as CSI u and xterm's modifyOtherKeys
// report it (code is a Unicode code point).
bool modifiedCharacter(int code, int mods, std::uint8_t backspace, Key* key) {
  // These keys come before the modifier tests, so Enter and Esc stay the same key under any
  // modifier.
  if (code == 13) return *key = Key::character(0x0D), true;
  if (code == 9) return *key = (mods & kShift) ? Key::extendedKey(0x0F) : Key::character(0x09), true;
  if (code == 27) return *key = Key::character(0x1B), true;
  // Both numbers mean the Backspace key. Calling plainKey with the table's own backspace byte for
  // both arguments gives 0x08 when that byte is 0x08 or 0x7F.
  if (code == 127 || code == 8)
    return *key = Key::character((mods & kCtrl) ? 0x7F : plainKey(backspace, backspace).ch), true;
  if (mods & (kAlt | kMeta)) {
    if (isLetter(code)) return *key = Key::extendedKey(altLetterScan(static_cast<char>(code))), true;
    if (isDigit(code)) return *key = fKeyForDigit(static_cast<char>(code)), true;
    return false;
  }
  if (mods & kCtrl) {
    if (code >= 0x40 && code < 0x80) {
      // Ctrl keeps the low five bits: c (0x63) gives 0x03. A result of 0 cannot be a character
      // key, since a ch of 0 marks an extended one, so Ctrl-@ gets its scan code.
      int c = code & 0x1F;
      return *key = c == 0 ? Key::extendedKey(0x03) : Key::character(static_cast<std::uint8_t>(c)), true;
    }
    if (code == ' ') return *key = Key::extendedKey(0x03), true;
    return false;
  }
  if (code >= 0x20 && code < 0x7F) return *key = Key::character(static_cast<std::uint8_t>(code)), true;
  if (auto b = unicodeToCp437(static_cast<char32_t>(code))) return *key = Key::character(*b), true;
  return false;
}

}  // namespace

KeyDecoder::Step KeyDecoder::decodeOne(std::string_view s, bool final) const {
  unsigned char c = static_cast<unsigned char>(s[0]);
  if (c == kEsc) return decodeEscape(s, final);
  if (c >= 0x80) return decodeUtf8(s, final);
  Step st{1, 1, {plainKey(c, table_.backspace), {}}};
  return st;
}

KeyDecoder::Step KeyDecoder::decodeEscape(std::string_view s, bool final) const {
  // The terminal's own table first: the longest entry that starts s.
  const KeySequence* best = nullptr;
  bool longerPossible = false;
  for (const auto& e : table_.sequences) {
    if (e.bytes.size() <= s.size()) {
      if (s.substr(0, e.bytes.size()) == e.bytes && (!best || e.bytes.size() > best->bytes.size())) best = &e;
    } else if (std::string_view(e.bytes).substr(0, s.size()) == s) {
      longerPossible = true;
    }
  }
  // Waits even when a shorter entry already matches, since the next byte may complete a longer
  // one. With final set the shorter one is taken.
  if (longerPossible && !final) return {};
  if (best) return Step{best->bytes.size(), 1, {best->key, {}}};

  if (s.size() == 1) {
    // A lone Esc may be the start of a sequence, so it becomes the Esc key only when flush says
    // that nothing follows.
    if (!final) return {};
    return Step{1, 1, {Key::character(kEsc), {}}};
  }
  unsigned char next = static_cast<unsigned char>(s[1]);
  if (next == '[') return decodeCsi(s, final);
  if (next == 'O') return decodeSs3(s, final);
  if (next == ']') return decodeOsc(s, final);
  if (isDigit(next)) return Step{2, 1, {fKeyForDigit(static_cast<char>(next)), {}}};
  if (isLetter(next)) return Step{2, 1, {Key::extendedKey(altLetterScan(static_cast<char>(next))), {}}};
  // Only the Esc is used up. The next byte is decoded afresh, as it may begin a sequence or a
  // UTF-8 character of its own.
  if (next == kEsc || next >= 0x80) return Step{1, 1, {Key::character(kEsc), {}}};
  // Esc and some other character close together: both as typed.
  return Step{2, 2, {Key::character(kEsc), plainKey(next, table_.backspace)}};
}

KeyDecoder::Step KeyDecoder::decodeCsi(std::string_view s, bool final) const {
  // s = ESC [ ...
  if (s.size() == 2) {
    if (!final) return {};
    return Step{2, 2, {Key::character(kEsc), Key::character('[')}};
  }
  if (s[2] == '[') {  // Linux console F1..F5: ESC [ [ A
    if (s.size() < 4) return final ? Step{3, 0, {}} : Step{};
    char f = s[3];
    if (f >= 'A' && f <= 'E') return Step{4, 1, {Key::extendedKey(static_cast<std::uint8_t>(0x3B + (f - 'A'))), {}}};
    return Step{4, 0, {}};
  }
  std::size_t i = 2;
  // 0 means not found yet; a real position is at least 2.
  std::size_t paramEnd = 0;
  for (;; ++i) {
    if (i >= s.size()) {
      if (final || s.size() > kLongestSequence) return Step{s.size(), 0, {}};
      return {};
    }
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x30 && c <= 0x3F) continue;
    if (paramEnd == 0) paramEnd = i;
    if (c == '$' && i == paramEnd) break;  // rxvt: ESC [ 2 $ is Shift-Ins
    if (c >= 0x20 && c <= 0x2F) continue;
    if (c >= 0x40 && c <= 0x7E) break;
    // The byte at i is left for the next step, because it may be an Esc that begins a new
    // sequence.
    return Step{i, 0, {}};  // not a sequence after all: drop what came so far
  }
  std::size_t used = i + 1;
  std::string_view params = s.substr(2, paramEnd - 2);
  char finalByte = s[i];
  Step none{used, 0, {}};
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return none;  // private: ESC [ < .. M, ESC [ ? ..
  if (paramEnd != i) return none;  // intermediate bytes: no key sends those
  std::vector<int> p = parameters(params);
  auto one = [&](Key k) { return Step{used, 1, {k, {}}}; };

  if (finalByte == '~' || finalByte == '^' || finalByte == '@' || finalByte == '$') {
    int code = p[0];
    // Start of a paste: no key comes of it, but run switches to pasteStep for the bytes that
    // follow.
    if (code == 200) {
      Step st = none;
      st.pasteStart = true;
      return st;
    }
    int mods = modifiers(p, 1);
    // In rxvt the last byte carries the modifier: ESC [ 5 ^ is Ctrl-PgUp, 0x84.
    if (finalByte == '^') mods |= kCtrl;
    if (finalByte == '@') mods |= kCtrl | kShift;
    if (finalByte == '$') mods |= kShift;
    if (code == 27 && p.size() >= 3) {  // xterm modifyOtherKeys: CSI 27 ; mod ; code ~
      Key k;
      return modifiedCharacter(p[2], modifiers(p, 1), table_.backspace, &k) ? one(k) : none;
    }
    for (const auto& t : kTildeCodes)
      if (t.code == code) return one(named(t.name, mods | t.mods));
    return none;
  }
  // The first parameter is the character and the second its modifiers: ESC [ 97 ; 5 u is Ctrl-A,
  // 0x01.
  if (finalByte == 'u') {
    Key k;
    return modifiedCharacter(p[0], modifiers(p, 1), table_.backspace, &k) ? one(k) : none;
  }
  if (finalByte == 'Z') return one(Key::extendedKey(0x0F));  // Shift-Tab
  if (finalByte >= 'a' && finalByte <= 'd') {                // rxvt Shift-arrows
    static constexpr int kArrows[] = {kUp, kDown, kRight, kLeft};
    return one(named(kArrows[finalByte - 'a'], 0));
  }
  int name = letterName(finalByte);
  if (name >= 0) return one(named(name, modifiers(p, 1)));
  return none;
}

KeyDecoder::Step KeyDecoder::decodeOsc(std::string_view s, bool final) const {
  // s = ESC ] ...: a terminal's answer to a query (ESC ] 11 ; rgb:.. BEL,
  // ended by BEL or ESC \), which may come late, after a program run from
  // the shell asked for it. Only a number after ESC ] begins one.
  const Step typed{2, 2, {Key::character(kEsc), Key::character(']')}};
  if (s.size() == 2) return final ? typed : Step{};
  if (!isDigit(static_cast<unsigned char>(s[2]))) return typed;
  for (std::size_t i = 3; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == 0x07) return Step{i + 1, 0, {}};
    if (c == kEsc) {
      // This Esc may be the first half of ESC \, so the answer is not yet complete.
      if (i + 1 >= s.size()) break;
      // An Esc without the backslash also ends the answer, but stays in place to start the next
      // sequence.
      return Step{s[i + 1] == '\\' ? i + 2 : i, 0, {}};
    }
  }
  // Cut off, or too long to be an answer: what came is dropped.
  if (final || s.size() > kLongestCommand) return Step{s.size(), 0, {}};
  return {};
}

KeyDecoder::Step KeyDecoder::decodeSs3(std::string_view s, bool final) const {
  // s = ESC O ...
  if (s.size() == 2) {
    if (!final) return {};
    // Nothing followed, so this was Alt-O and not the start of a key sequence.
    return Step{2, 1, {Key::extendedKey(altLetterScan('O')), {}}};
  }
  std::size_t i = 2;
  while (i < s.size() && (isDigit(s[i]) || s[i] == ';')) ++i;
  if (i >= s.size()) return (final || s.size() > kLongestSequence) ? Step{s.size(), 0, {}} : Step{};
  std::size_t used = i + 1;
  std::vector<int> p = parameters(s.substr(2, i - 2));
  // The modifier is the last parameter here, however many there are: ESC O 5 P and ESC O 1 ; 5 P
  // are both Ctrl-F1, 0x5E.
  int mods = p.empty() || p.back() < 1 ? 0 : ((p.back() - 1) & 0xF);
  char f = s[i];
  auto one = [&](Key k) { return Step{used, 1, {k, {}}}; };
  int name = letterName(f);
  if (name >= 0) return one(named(name, mods));
  if (f == 'M') return one(Key::character(0x0D));  // keypad Enter
  if (f == 'X') return one(Key::character('='));
  if (f >= 'j' && f <= 'y') {                      // keypad in application mode
    // One character for each letter from j to y, so p gives 0 and y gives 9.
    static constexpr char kKeypad[] = "*+,-./0123456789";
    return one(Key::character(static_cast<std::uint8_t>(kKeypad[f - 'j'])));
  }
  if (f >= 'a' && f <= 'd') {  // rxvt Ctrl-arrows
    static constexpr int kArrows[] = {kUp, kDown, kRight, kLeft};
    return one(named(kArrows[f - 'a'], kCtrl));
  }
  // A control byte or one from 0x7F up cannot end the sequence, so it is left for the next step.
  if (static_cast<unsigned char>(f) < 0x20 || static_cast<unsigned char>(f) >= 0x7F) return Step{i, 0, {}};
  return Step{used, 0, {}};
}

KeyDecoder::Step KeyDecoder::decodeUtf8(std::string_view s, bool final) const {
  unsigned char lead = static_cast<unsigned char>(s[0]);
  std::size_t len = utf8Length(lead);
  auto meta = [&]() -> Step {
    // Not UTF-8: the meta bit set on an ASCII key, as some terminals send Alt.
    int c = lead & 0x7F;
    // 0xE1 is 0x61 with the top bit set and gives Alt-A. One byte is used, and those after it are
    // decoded on their own.
    if (isLetter(c)) return Step{1, 1, {Key::extendedKey(altLetterScan(static_cast<char>(c))), {}}};
    if (isDigit(c)) return Step{1, 1, {fKeyForDigit(static_cast<char>(c)), {}}};
    return Step{1, 0, {}};
  };
  if (len == 0) return meta();
  for (std::size_t i = 1; i < len; ++i) {
    // 0xE1 could also begin a character of 3 bytes, so it is held until more bytes or a flush
    // decide.
    if (i >= s.size()) return final ? meta() : Step{};
    if (!continuation(static_cast<unsigned char>(s[i]))) return meta();
  }
  char32_t cp = utf8Value(s, len);
  if (auto b = unicodeToCp437(cp)) return Step{len, 1, {Key::character(*b), {}}};
  // A character that code page 437 lacks is taken whole and gives no key.
  return Step{len, 0, {}};
}

void KeyDecoder::run(std::vector<Key>& out, bool final) {
  std::size_t pos = 0;
  while (pos < held_.size()) {
    std::string_view rest = std::string_view(held_).substr(pos);
    if (paste_) {
      std::size_t used = pasteStep(rest, final, out);
      if (used == 0) break;
      pos += used;
      continue;
    }
    Step st = decodeOne(rest, final);
    if (st.used == 0) break;
    pos += st.used;
    for (int k = 0; k < st.count; ++k) out.push_back(st.keys[k]);
    if (st.pasteStart) {
      paste_ = true;
      // A CR at the end of an earlier paste must not swallow a line feed that opens this one.
      pasteCr_ = false;
    }
  }
  // Erased only now, because rest is a view into held_ throughout the loop.
  held_.erase(0, pos);
}

std::size_t KeyDecoder::pasteStep(std::string_view s, bool final, std::vector<Key>& out) {
  unsigned char c = static_cast<unsigned char>(s[0]);
  bool wasCr = pasteCr_;
  // The flag holds for just the byte after a CR, so it is cleared here. Where 0 is returned it is
  // put back, because the same byte will be seen again.
  pasteCr_ = false;
  if (c == kEsc) {
    if (s.substr(0, kPasteEnd.size()) == kPasteEnd) {
      paste_ = false;
      out.push_back(Key::pasteEnd());
      return kPasteEnd.size();
    }
    // These bytes may be the beginning of the end marker, cut by the read, so they wait.
    if (!final && s.size() < kPasteEnd.size() && kPasteEnd.substr(0, s.size()) == s) {
      pasteCr_ = wasCr;
      return 0;
    }
    return 1;  // an Esc inside pasted text is dropped
  }
  if (c == 0x0D || c == 0x0A) {
    if (c == 0x0A && wasCr) return 1;  // CR LF is one line break
    out.push_back(Key::pastedCharacter(0x0D));
    pasteCr_ = c == 0x0D;
    return 1;
  }
  if (c == 0x09) {
    out.push_back(Key::pastedCharacter(0x09));
    return 1;
  }
  if (c < 0x20 || c == 0x7F) return 1;
  if (c < 0x80) {
    out.push_back(Key::pastedCharacter(c));
    return 1;
  }
  std::size_t len = utf8Length(c);
  // Only the stray byte is dropped; the text after it goes on.
  if (len == 0) return 1;
  for (std::size_t i = 1; i < len; ++i) {
    if (i >= s.size()) {
      if (final) return 1;
      pasteCr_ = wasCr;
      return 0;
    }
    if (!continuation(static_cast<unsigned char>(s[i]))) return 1;
  }
  if (auto b = unicodeToCp437(utf8Value(s, len))) out.push_back(Key::pastedCharacter(*b));
  return len;
}

void KeyDecoder::feed(std::string_view bytes, std::vector<Key>& out) {
  held_.append(bytes);
  run(out, false);
}

void KeyDecoder::flush(std::vector<Key>& out) {
  // A pause does not end a paste: an unfinished character or end marker stays in held_ until the
  // rest arrives.
  if (paste_) return;
  run(out, true);
  // Nothing may stay behind to be joined to the next key.
  held_.clear();
}

std::vector<Key> decodeKeys(std::string_view bytes, const KeyTable& table) {
  KeyDecoder d(table);
  std::vector<Key> out;
  d.feed(bytes, out);
  // Settles a lone Esc or a sequence cut off at the end. A paste without its end marker still
  // gives its characters, but no pasteEnd.
  d.flush(out);
  return out;
}

}  // namespace vorn::screen
