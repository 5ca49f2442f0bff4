#pragma once
// A generated program for the assembler benchmarks that looks more like
// hand-written sources than the ten-line block of asm_bench.cc: many number
// forms ($ ! @ % prefixes, H O T Q suffixes, leading-zero hex), braced
// expressions on about a third of the operands, DB/DW lines of 3 to 8
// operands mixing names and numbers, mixed-case mnemonics and names,
// comments after many lines and lines that are only a comment, labels on
// their own lines and before instructions (about one per 4 lines), an EQU
// every 30 lines, indexed ,X/,Y and bit instructions with masks, 30 include
// files nested two deep, CR LF line ends.
//
// The same program is written twice: for VORN (MAIN.ASM and its include
// files) and for GNU as (main.s and its .include files), so that the two
// assemblers can be timed on it and their object bytes compared. The GNU
// side names the forced direct page with '*', where VORN decides by the
// value, and writes every braced expression fully parenthesised in VORN's
// order of evaluation. Code labels only serve as branch targets (which GNU
// resolves itself), so GNU's object needs no link step: its .text section,
// placed at ORG $C000, holds VORN's bytes.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace vorn::bench {

class VariedProgram {
 public:
  // The address VORN's program starts at (GNU's .text starts at 0).
  static constexpr std::uint16_t kOrigin = 0xC000;
  static constexpr int kGroups = 6;         // include files in MAIN.ASM
  static constexpr int kPartsPerGroup = 4;  // include files in each group
  static constexpr int kEquEvery = 30;

  // Writes the program of about `lines` lines into dir; false when a file
  // cannot be written.
  bool generate(const std::string& dir, long lines) {
    const long overhead = 8 + kGroups * (kPartsPerGroup + 6);
    const long perPart =
        std::max<long>(1, (lines - overhead) / (kGroups * kPartsPerGroup));
    Files main(dir, "MAIN.ASM", "main.s");
    main.both("* generated: " + std::to_string(lines) + " lines, varied forms",
              "; generated: " + std::to_string(lines) + " lines, varied forms");
    main.both(" ORG $C000", "; at 0xc000");
    for (int i = 0; i < 4; ++i) equLine(main);
    for (int g = 0; g < kGroups; ++g) {
      char vornName[16], gnuName[16];
      std::snprintf(vornName, sizeof vornName, "G%d.ASM", g);
      std::snprintf(gnuName, sizeof gnuName, "g%d.s", g);
      main.both(std::string(" INCLUDE '") + vornName + "'",
                std::string(" .include \"") + gnuName + "\"");
      Files group(dir, vornName, gnuName);
      group.both("; group " + std::to_string(g), "; group " + std::to_string(g));
      equLine(group);
      for (int i = 0; i < 2; ++i) line(group);
      for (int p = 0; p < kPartsPerGroup; ++p) {
        std::snprintf(vornName, sizeof vornName, "P%d%d.ASM", g, p);
        std::snprintf(gnuName, sizeof gnuName, "p%d%d.s", g, p);
        group.both(std::string("\tinclude \"") + vornName + "\"",
                   std::string("\t.include \"") + gnuName + "\"");
        Files part(dir, vornName, gnuName);
        for (long l = 0; l < perPart; ++l) line(part);
        if (!part.good()) return false;
      }
      line(group);
      if (!group.good()) return false;
    }
    main.both(" END", "; end");
    return main.good();
  }

 private:
  // One file in both syntaxes.
  struct Files {
    Files(const std::string& dir, const std::string& vornName, const std::string& gnuName)
        : vorn(dir + "/" + vornName, std::ios::binary), gnu(dir + "/" + gnuName, std::ios::binary) {}
    void both(const std::string& v, const std::string& g) {
      vorn << v << "\r\n";
      gnu << g << "\n";
      ++lines;
    }
    bool good() const { return vorn.good() && gnu.good(); }
    std::ofstream vorn;
    std::ofstream gnu;
    long lines = 0;  // in this file
  };

  // An operand in both syntaxes and its value.
  struct Operand {
    std::string vorn;
    std::string gnu;
    std::uint16_t value = 0;
  };

  struct Constant {
    std::string name;  // upper case
    std::uint16_t value;
  };

  struct Label {
    std::string name;
    std::uint32_t offset;  // bytes from the start of the code
  };

  // splitmix64: the same program on every machine.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(static_cast<int>(N))];
  }

  // The name as written in VORN's source: names are not case-sensitive
  // there, so their case varies; GNU's keep theirs.
  std::string anyCase(const std::string& word) {
    std::string out = word;
    switch (below(4)) {
      case 0: break;
      case 1:
        for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        break;
      case 2:
        for (std::size_t i = 1; i < out.size(); ++i) {
          if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 32);
        }
        break;
      default:
        for (char& c : out) {
          if (c >= 'A' && c <= 'Z' && chance(50)) c = static_cast<char>(c + 32);
        }
        break;
    }
    return out;
  }

  static std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
  }

  static std::string inBase(unsigned value, unsigned base) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    do {
      s.insert(s.begin(), kDigits[value % base]);
      value /= base;
    } while (value != 0);
    return s;
  }

  // A number in one of VORN's forms and the matching GNU form. Inside
  // braces '%' is an operator and '@' the octal prefix; outside them '@'
  // forces the direct page, so the forms differ a little.
  Operand number(std::uint16_t value, bool braced) {
    Operand o;
    o.value = value;
    const std::string hex = inBase(value, 16);
    const bool binaryFits = value < 0x1000;  // terms are cut at 16 characters
    int form = below(9);
    if (!binaryFits && (form == 2 || form == 6)) form = 0;
    switch (form) {
      case 0:
        o.vorn = "$" + (chance(30) ? lower(hex) : hex);
        o.gnu = "0x" + lower(hex);
        break;
      case 1:
        o.vorn = "!" + std::to_string(value);
        o.gnu = std::to_string(value);
        break;
      case 2:
        o.vorn = (braced ? "" : "%") + inBase(value, 2) + (braced ? "Q" : "");
        o.gnu = "0b" + inBase(value, 2);
        break;
      case 3:  // leading-zero hex with its suffix
        o.vorn = (hex[0] > '9' || chance(30) ? "0" : "") + hex + (chance(20) ? "h" : "H");
        o.gnu = "0x" + lower(hex);
        break;
      case 4:
        if (braced && chance(50)) {
          o.vorn = "@" + inBase(value, 8);
        } else {
          o.vorn = inBase(value, 8) + "O";
        }
        o.gnu = "0" + inBase(value, 8);
        break;
      case 5:
        o.vorn = std::to_string(value) + "T";
        o.gnu = std::to_string(value);
        break;
      case 6:
        o.vorn = inBase(value, 2) + "Q";
        o.gnu = "0b" + inBase(value, 2);
        break;
      default:  // the default base, 16: plain hex, a leading zero before a letter
        o.vorn = (hex[0] > '9' || chance(25) ? "0" : "") + hex;
        o.gnu = "0x" + lower(hex);
        break;
    }
    return o;
  }

  // A defined constant in [low, high], mostly one of the recent ones.
  const Constant* constant(std::uint16_t low, std::uint16_t high) {
    const std::vector<std::size_t>& pool = high <= 0xFF ? small_ : large_;
    for (int tries = 0; tries < 8 && !pool.empty(); ++tries) {
      const std::size_t n = pool.size();
      const std::size_t i = chance(75) ? pool[n - 1 - static_cast<std::size_t>(below(
                                                            static_cast<int>(std::min<std::size_t>(n, 12))))]
                                       : pool[static_cast<std::size_t>(below(static_cast<int>(n)))];
      const Constant& c = constants_[i];
      if (c.value >= low && c.value <= high) return &c;
    }
    return nullptr;
  }

  Operand name(const Constant& c) { return Operand{anyCase(c.name), c.name, c.value}; }

  // A term: a constant or a number, in [low, high].
  Operand term(std::uint16_t low, std::uint16_t high, bool braced) {
    if (chance(45)) {
      if (const Constant* c = constant(low, high)) return name(*c);
    }
    const unsigned span = static_cast<unsigned>(high - low) + 1;
    return number(static_cast<std::uint16_t>(low + next() % span), braced);
  }

  // A braced expression of two or three terms whose value, and every
  // intermediate value, stays in [low, high] (no wrap-around and no
  // negative halving, where the two assemblers' arithmetic would differ).
  Operand braced(std::uint16_t low, std::uint16_t high) {
    Operand left = term(low, high, true);
    Operand result = left;
    const int terms = chance(25) ? 3 : 2;
    for (int t = 1; t < terms; ++t) {
      const std::uint16_t v = result.value;
      Operand right;
      char op;
      switch (below(6)) {
        case 0:
          if (v < high) {
            op = '+';
            right = term(0, static_cast<std::uint16_t>(std::min<unsigned>(high - v, 0x3F)), true);
            result.value = static_cast<std::uint16_t>(v + right.value);
            break;
          }
          [[fallthrough]];
        case 1:
          op = '-';
          right = term(0, static_cast<std::uint16_t>(std::min<unsigned>(v - low, 0x3F)), true);
          result.value = static_cast<std::uint16_t>(v - right.value);
          break;
        case 2:
          op = '&';
          right = term(0, 0xFF, true);
          if ((v & right.value) < low) {
            op = '|';
            if ((v | right.value) > high) right = number(0, true);
            result.value = static_cast<std::uint16_t>(v | right.value);
          } else {
            result.value = static_cast<std::uint16_t>(v & right.value);
          }
          break;
        case 3:
          op = '|';
          right = term(0, 0x0F, true);
          if ((v | right.value) > high) right = number(0, true);
          result.value = static_cast<std::uint16_t>(v | right.value);
          break;
        case 4:
          if (v <= high / 2 && v < 0x4000) {
            op = '*';
            right = number(2, true);
            result.value = static_cast<std::uint16_t>(v * 2);
            break;
          }
          [[fallthrough]];
        default:
          if (v < 0x8000 && (v >> 1) >= low) {
            op = '>';
            right = number(1, true);
            result.value = static_cast<std::uint16_t>(v >> 1);
          } else {
            op = '+';
            right = number(0, true);
          }
          break;
      }
      // Left to right, as both terms of a pair are applied at once here.
      result.vorn = result.vorn + op + right.vorn;
      const char* gnuOp = op == '>' ? ">>" : op == '<' ? "<<" : nullptr;
      result.gnu = "(" + result.gnu + (gnuOp != nullptr ? gnuOp : std::string(1, op)) + right.gnu + ")";
      if (t + 1 < terms && precedenceClass(op) == 1) {
        // A following class-2 operator would bind to the right term first;
        // keep the chain left to right with operators of one class.
        break;
      }
    }
    result.vorn = "{" + result.vorn + "}";
    return result;
  }

  static int precedenceClass(char op) { return op == '+' || op == '-' ? 1 : 2; }

  // An operand in [low, high]: a third braced, else a name or a number.
  Operand value(std::uint16_t low, std::uint16_t high) {
    if (chance(33)) return braced(low, high);
    return term(low, high, false);
  }

  std::string spaceBefore() {
    static const char* const kLeads[] = {" ", " ", "\t", "  ", "\t\t", "    ", " \t"};
    return pick(kLeads);
  }
  std::string gap() {
    static const char* const kGaps[] = {" ", " ", "\t", "  ", "   "};
    return pick(kGaps);
  }
  std::string commentText() {
    static const char* const kWords[] = {"load", "the", "next", "value", "into", "A", "count",
                                         "down", "port", "bit", "set", "mask", "wait", "for",
                                         "ready", "table", "entry", "step", "X", "pointer"};
    std::string s;
    const int words = 2 + below(5);
    for (int i = 0; i < words; ++i) {
      if (i > 0) s += ' ';
      s += pick(kWords);
    }
    return s;
  }

  std::string newLabelName() {
    static const char* const kStems[] = {"LOOP", "NEXT", "DONE", "SKIP", "WAIT",
                                         "AGAIN", "TOP", "CHK", "SEND", "GET"};
    const long n = labelCount_++;
    return std::string(kStems[n % 10]) + std::to_string(n);
  }

  std::string newConstantName() {
    static const char* const kStems[] = {"PORT", "REG", "CNT", "MASK", "BUF",
                                         "VAL", "TMP", "SIZE", "ADDR", "FLAG"};
    const long n = constantCount_++;
    return std::string(kStems[n % 10]) + std::to_string(n);
  }

  // The label a branch from here can reach (d >= -100 from the end of an
  // instruction of `size` bytes), if any.
  const Label* reachable(int size) const {
    if (labels_.empty()) return nullptr;
    const Label& last = labels_.back();
    return offset_ + static_cast<std::uint32_t>(size) - last.offset <= 100 ? &last : nullptr;
  }

  // Writes one line: label (its own or given), operation, operands and a
  // comment. `size` advances the code offset.
  void instruction(Files& f, std::string label, const std::string& mnemonic,
                   const std::string& vornOperands, const std::string& gnuOperands, int size) {
    std::string v;
    std::string g;
    if (label.empty() && chance(20)) label = newLabelName();
    if (!label.empty()) {
      static const char* const kAfterLabel[] = {" ", "\t", ": ", ":", " "};
      v = anyCase(label) + pick(kAfterLabel);
      g = label + ": ";
      labels_.push_back(Label{label, offset_});
    } else {
      v = spaceBefore();
      g = " ";
    }
    v += anyCase(mnemonic);
    g += lower(mnemonic);
    if (!vornOperands.empty()) {
      v += gap() + vornOperands;
      g += " " + gnuOperands;
    }
    if (chance(40)) {
      const std::string text = commentText();
      v += gap() + "; " + text;
      g += " ; " + text;
    }
    f.both(v, g);
    offset_ += static_cast<std::uint32_t>(size);
  }

  void equLine(Files& f) {
    const std::string n = newConstantName();
    // Half of them page-zero addresses, byte values and masks; half words.
    const bool small = chance(50);
    const Operand o = small ? value(0, 0xFF) : value(0x100, 0xFFFF);
    static const char* const kAfterName[] = {" ", "\t", ": ", " "};
    f.both(anyCase(n) + pick(kAfterName) + anyCase("EQU") + gap() + o.vorn,
           " .equ " + n + ", " + o.gnu);
    constants_.push_back(Constant{n, o.value});
    (o.value <= 0xFF ? small_ : large_).push_back(constants_.size() - 1);
  }

  struct Mnemonic {
    const char* name;
    int prebyte;  // 1 when the form takes a prebyte
  };

  void line(Files& f) {
    ++lineNumber_;
    if (lineNumber_ % kEquEvery == 0) {
      equLine(f);
      return;
    }
    const int roll = below(100);
    if (roll < 6) {  // a comment line
      const std::string text = commentText();
      static const char* const kStarts[] = {"; ", "* ", ";", " ; ", "\t; "};
      const std::string start = pick(kStarts);
      f.both(start + text, "; " + text);
      return;
    }
    if (roll < 8) {
      f.both(chance(50) ? "" : "   ", "");
      return;
    }
    if (roll < 15) {  // a label of its own
      const std::string label = newLabelName();
      labels_.push_back(Label{label, offset_});
      f.both(anyCase(label) + (chance(50) ? ":" : ""), label + ":");
      return;
    }
    if (roll < 27) {  // 8-bit immediate
      static const char* const kOps[] = {"LDAA", "LDAB", "ADDA", "ADDB", "ADCA", "SUBA",
                                         "SUBB", "ANDA", "ANDB", "ORAA", "ORAB", "EORA",
                                         "EORB", "CMPA", "CMPB", "BITA", "BITB", "SBCA"};
      const Operand o = value(0, 0xFF);
      instruction(f, "", pick(kOps), "#" + o.vorn, "#" + o.gnu, 2);
      return;
    }
    if (roll < 33) {  // 16-bit immediate
      static const Mnemonic kOps[] = {{"LDX", 0}, {"LDY", 1}, {"LDD", 0}, {"LDS", 0}, {"CPX", 0},
                                      {"CPY", 1}, {"CPD", 1}, {"ADDD", 0}, {"SUBD", 0}};
      const Mnemonic& m = pick(kOps);
      const Operand o = value(0, 0xFFFF);
      instruction(f, "", m.name, "#" + o.vorn, "#" + o.gnu, 3 + m.prebyte);
      return;
    }
    static const Mnemonic kMemory[] = {{"LDAA", 0}, {"STAA", 0}, {"LDAB", 0}, {"STAB", 0},
                                       {"LDD", 0},  {"STD", 0},  {"LDX", 0},  {"STX", 0},
                                       {"LDY", 1},  {"STY", 1},  {"ADDA", 0}, {"CMPA", 0},
                                       {"ANDB", 0}, {"ORAA", 0}, {"SUBD", 0}, {"CPX", 0}};
    if (roll < 43) {  // direct page, chosen by the value (or forced with @)
      const Mnemonic& m = pick(kMemory);
      const Operand o = value(0, 0xFF);
      const bool forced = chance(8);
      instruction(f, "", m.name, (forced ? "@" : "") + o.vorn, "*" + o.gnu, 2 + m.prebyte);
      return;
    }
    if (roll < 50) {  // extended
      if (chance(25)) {
        static const char* const kOps[] = {"JMP", "JSR", "INC", "DEC", "CLR", "TST", "COM", "ASL", "LSR"};
        const Operand o = value(0x100, 0xFFFF);
        instruction(f, "", pick(kOps), o.vorn, o.gnu, 3);
        return;
      }
      const Mnemonic& m = pick(kMemory);
      const Operand o = value(0x100, 0xFFFF);
      instruction(f, "", m.name, o.vorn, o.gnu, 3 + m.prebyte);
      return;
    }
    if (roll < 63) {  // indexed
      static const Mnemonic kOps[] = {{"LDAA", 0}, {"STAA", 0}, {"LDAB", 0}, {"STAB", 0},
                                      {"LDD", 0},  {"STD", 0},  {"LDX", 0},  {"LDY", 1},
                                      {"ADDA", 0}, {"SUBB", 0}, {"CMPA", 0}, {"INC", 0},
                                      {"CLR", 0},  {"TST", 0},  {"JSR", 0},  {"CPD", 1}};
      const Mnemonic& m = pick(kOps);
      const Operand o = value(0, 0xFF);
      const bool y = chance(40);
      const std::string reg = y ? (chance(70) ? "Y" : "y") : (chance(70) ? "X" : "x");
      instruction(f, "", m.name, o.vorn + "," + reg, o.gnu + "," + lower(reg),
                  y ? 3 : 2 + m.prebyte);
      return;
    }
    if (roll < 71) {  // bit instructions with masks
      const bool branch = chance(40);
      const int form = below(3);  // direct, ,X, ,Y
      const Operand address = value(0, 0xFF);
      const Operand mask = value(0, 0xFF);
      int size = (branch ? 4 : 3) + (form == 2 ? 1 : 0);
      std::string v = address.vorn;
      std::string g = (form == 0 ? "*" : "") + address.gnu;
      if (form == 1) {
        v += ",X";
        g += ",x";
      } else if (form == 2) {
        v += ",Y";
        g += ",y";
      }
      v += "," + mask.vorn;
      g += ", #" + mask.gnu;
      std::string label;
      if (branch) {
        const Label* target = reachable(size);
        std::string name;
        if (target != nullptr) {
          name = target->name;
        } else {
          label = newLabelName();
          name = label;
        }
        v += "," + anyCase(name);
        g += ", " + name;
      }
      static const char* const kMaskOps[] = {"BSET", "BCLR"};
      static const char* const kBranchOps[] = {"BRSET", "BRCLR"};
      instruction(f, label, branch ? pick(kBranchOps) : pick(kMaskOps), v, g, size);
      return;
    }
    if (roll < 79) {  // relative branches
      static const char* const kOps[] = {"BRA", "BNE", "BEQ", "BCC", "BCS", "BPL", "BMI", "BGE",
                                         "BLT", "BGT", "BLE", "BHI", "BLS", "BVC", "BSR", "BRN"};
      const Label* target = reachable(2);
      std::string label;
      std::string name;
      if (target != nullptr) {
        name = target->name;
      } else {
        label = newLabelName();
        name = label;
      }
      instruction(f, label, pick(kOps), anyCase(name), name, 2);
      return;
    }
    if (roll < 87) {  // inherent
      static const Mnemonic kOps[] = {{"NOP", 0},  {"INCA", 0}, {"INCB", 0}, {"DECA", 0},
                                      {"DECB", 0}, {"CLRA", 0}, {"CLRB", 0}, {"TAB", 0},
                                      {"TBA", 0},  {"ABX", 0},  {"ABY", 1},  {"ASLD", 0},
                                      {"LSRD", 0}, {"PSHA", 0}, {"PULA", 0}, {"PSHX", 0},
                                      {"PULX", 0}, {"PSHY", 1}, {"PULY", 1}, {"INX", 0},
                                      {"INY", 1},  {"DEX", 0},  {"DEY", 1},  {"MUL", 0},
                                      {"XGDX", 0}, {"XGDY", 1}, {"TSX", 0},  {"CLC", 0},
                                      {"SEC", 0},  {"RTS", 0}};
      const Mnemonic& m = pick(kOps);
      instruction(f, "", m.name, "", "", 1 + m.prebyte);
      return;
    }
    // DB / DW of 3 to 8 operands
    const bool words = chance(45);
    const int count = 3 + below(6);
    std::string v;
    std::string g;
    for (int i = 0; i < count; ++i) {
      const Operand o = words ? value(0, 0xFFFF) : value(0, 0xFF);
      if (i > 0) {
        v += ',';
        g += ',';
      }
      v += o.vorn;
      g += o.gnu;
    }
    static const char* const kByteOps[] = {"DB", "FCB"};
    static const char* const kWordOps[] = {"DW", "FDB"};
    std::string vornOp = words ? pick(kWordOps) : pick(kByteOps);
    // The GNU directive replaces the mnemonic in instruction() below.
    std::string gnuLine;
    std::string vornLine;
    std::string label;
    if (chance(20)) label = newLabelName();
    if (!label.empty()) {
      vornLine = anyCase(label) + " ";
      gnuLine = label + ": ";
      labels_.push_back(Label{label, offset_});
    } else {
      vornLine = spaceBefore();
      gnuLine = " ";
    }
    vornLine += anyCase(vornOp) + gap() + v;
    gnuLine += std::string(words ? ".word " : ".byte ") + g;
    if (chance(40)) {
      const std::string text = commentText();
      vornLine += gap() + "; " + text;
      gnuLine += " ; " + text;
    }
    f.both(vornLine, gnuLine);
    offset_ += static_cast<std::uint32_t>(words ? 2 * count : count);
  }

  std::uint64_t state_ = 0x5EED0F68C11ull;
  std::uint32_t offset_ = 0;  // bytes of code so far
  long lineNumber_ = 0;
  long labelCount_ = 0;
  long constantCount_ = 0;
  std::vector<Constant> constants_;
  std::vector<std::size_t> small_;  // constants of 0..255
  std::vector<std::size_t> large_;  // constants of 256..65535
  std::vector<Label> labels_;
};

}  // namespace vorn::bench
