#include "asm/expression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "asm/assembly_fixture.h"
#include "asm/opcode_table.h"

namespace vorn::asm_ {
namespace {

struct ExpressionCase {
  std::string text;
  std::uint16_t value;
  bool error;
};

class Expression : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = testing::newRunState();
    run_->symbols.insert(makeName("TABLE"), 0x2000);
    run_->symbols.insert(makeName("P00"), 0x0077);
    run_->symbols.insert(makeName("X"), 0x0042);
    run_->symbols.insert(makeName("LOOP:000C"), 0x0C0C);
    run_->locationCounter = 0xC000;
    run_->macroExpansionCount = 12;
    run_->fields.templateIndex = findTemplate(std::string_view("LDAA #^"));
  }
  void check(const ExpressionCase& c) {
    run_->parameterError = false;
    evaluateText(*run_, c.text);
    EXPECT_EQ(run_->parameterError, c.error) << c.text;
    if (!c.error) {
      EXPECT_EQ(run_->expressionValue, c.value) << c.text;
    }
  }
  std::unique_ptr<RunState> run_;
};

TEST_F(Expression, TermsAndBracedArithmetic) {
  const ExpressionCase cases[] = {
      {"{2+3*4}", 14, false},       {"{(2+3)*4}", 20, false},    {"{10-4-2}", 10, false},
      {"{1|2+3}", 6, false},        {"{1<4}", 16, false},        {"{$100>4}", 16, false},
      {"{0-8>1}", 0xFFFC, false},   {"{0-5>1}", 0xFFFE, false},  {"{0-1>1}", 0, false},
      {"{7/2}", 3, false},          {"{0-7/2}", 0xFFFD, false},  {"{(0-7)/2}", 0xFFFD, false},
      {"{0-7%2}", 0xFFFF, false},   {"{(0-7)%2}", 0xFFFF, false}, {"{-5}", 5, false},
      {"{%101}", 0x101, false},     {"{101Q}", 5, false},        {"{$+3}", 0xC003, false},
      {"{\"A'+1}", 66, false},       {"{TABLE+2}", 0x2002, false}, {"{X}", 0x42, false},
      {"{FFFF+2}", 0, true},        {"{0FFFFH+2}", 1, false},    {"{100*$1000}", 0, false},
      {"{1<0}", 1, false},          {"{1<20}", 0, false},        {"{@17}", 15, false},
      {"{}", 0, true},              {"{1+}", 1, false},          {"{1/0}", 0, true},
      {"{1%0}", 0, true},           {"{8000H/(0-1)}", 0, true},  {"{!32767/(0-1)}", 0x8001, false},
      {"$", 0xC000, false},         {"*", 0xC000, false},        {"*+5", 0xC000, false},
      {"$40", 0x40, false},         {"\"A'", 65, false},         {"\"AB'", 65, false},
      {"\"AB", 0, true},            {"TABLE", 0x2000, false},    {"UNDEFINED", 0, true},
      {"LOOP", 0x0C0C, false},      // the local label of the running expansion
      {"R3F", 0x3F, false},         {"P2E", 0x102E, false},      {"R00", 0, false},
      {"P00", 0x77, false},         {"RZZ", 0, true},            {"R", 0, true},
  };
  for (const ExpressionCase& c : cases) {
    check(c);
  }
}

TEST_F(Expression, MisplacedOperatorsFollowTheStackRules) {
  // An unclosed ( at the closing brace drops the value above it; a
  // trailing or leading operator is never applied.
  check({"{1+(2}", 1, false});
  check({"{(1+2}", 3, false});
  check({"{1+}", 1, false});
  check({"{(1)(2)}", 0, true});  // two values left
}

TEST_F(Expression, StackDepthBeyondFortyIsAnError) {
  std::string deep = "{" + std::string(41, '(') + "1}";
  check({deep, 0, true});
  std::string fine = "{" + std::string(39, '(') + "1" + std::string(39, ')') + "}";
  check({fine, 1, false});
}

TEST_F(Expression, StringLengthOnlyUnderDirectives) {
  evaluateText(*run_, "\"HELLO'");
  EXPECT_EQ(run_->stringLength, 0);
  EXPECT_EQ(run_->expressionValue, 'H');
  run_->fields.templateIndex = findTemplate(std::string_view("DB ^"));
  evaluateText(*run_, "\"HE\tLO'");
  EXPECT_EQ(run_->stringLength, 5);
  EXPECT_EQ(run_->stringCodes[2], 127);  // a tab
  evaluateText(*run_, "5");
  EXPECT_EQ(run_->stringLength, 0);
}

// Two terms around one operator are evaluated on a shorter path than longer
// expressions; in parentheses the same pair takes the general one. Both
// must agree on the value, the error and the string length, for every kind
// of term, in every base and under an instruction and a directive.
TEST_F(Expression, TwoTermsAgreeWithTheGeneralScan) {
  const char* terms[] = {"2",     "0FFFFH", "10000H", "$1F",   "$",     "!99",   "@17",   "17O",
                         "12T",   "101Q",   "1Z",     "0",     "TABLE", "X",     "LOOP",  "NONE",
                         "R3F",   "P2E",    "RZZ",    "\"AB'", "\"A'",  "\"",    "!",     "FFFFF"};
  const char operators[] = "+-*/%&|^<>";
  for (const char* pattern : {"LDAA #^", "DB ^"}) {
    run_->fields.templateIndex = findTemplate(std::string_view(pattern));
    for (unsigned base : {16u, 10u, 2u}) {
      run_->numberBase = static_cast<std::uint8_t>(base);
      for (const char* left : terms) {
        for (const char* right : terms) {
          for (const char* op = operators; *op != '\0'; ++op) {
            const std::string pair = std::string(left) + *op + right;
            run_->parameterError = false;
            evaluateText(*run_, "{" + pair + "}");
            const std::uint16_t value = run_->expressionValue;
            const bool error = run_->parameterError;
            const std::uint16_t length = run_->stringLength;
            run_->parameterError = false;
            evaluateText(*run_, "{(" + pair + ")}");
            EXPECT_EQ(run_->parameterError, error) << pair << " base " << base;
            if (!error) {
              EXPECT_EQ(run_->expressionValue, value) << pair << " base " << base;
            }
            EXPECT_EQ(run_->stringLength, length) << pair << " base " << base;
          }
        }
      }
    }
  }
}

// Up to eight terms between operators are evaluated on a shorter path than
// expressions with parentheses; the general scan of the same terms in
// parentheses must agree on the value, the error and the string length:
// every pair of operators over three terms (both precedence classes in
// either order), and longer chains, with errors early and late on the line.
TEST_F(Expression, OperatorChainsAgreeWithTheGeneralScan) {
  const char* terms[] = {"3", "0FFFFH", "10000H", "TABLE", "NONE", "0", "!7", "\"A'"};
  const std::string operators = "+-*/%&|^<>";
  auto agree = [&](const std::string& chain) {
    run_->parameterError = false;
    evaluateText(*run_, "{" + chain + "}");
    const std::uint16_t value = run_->expressionValue;
    const bool error = run_->parameterError;
    const std::uint16_t length = run_->stringLength;
    run_->parameterError = false;
    evaluateText(*run_, "{(" + chain + ")}");
    EXPECT_EQ(run_->parameterError, error) << chain;
    if (!error) {
      EXPECT_EQ(run_->expressionValue, value) << chain;
    }
    EXPECT_EQ(run_->stringLength, length) << chain;
  };
  for (const char* pattern : {"LDAA #^", "DB ^"}) {
    run_->fields.templateIndex = findTemplate(std::string_view(pattern));
    for (const char first : operators) {
      for (const char second : operators) {
        for (const char* a : terms) {
          for (const char* c : terms) {
            agree(std::string(a) + first + "5" + second + c);
            agree(std::string("9") + first + a + second + c);
          }
        }
      }
    }
    testing::TestSequence sequence(7);
    auto next = [&](std::uint64_t n) { return sequence.below(n); };
    for (int i = 0; i < 20000; ++i) {
      std::string chain = terms[next(std::size(terms))];
      const int count = 3 + static_cast<int>(next(7));  // up to nine terms: past the short path
      for (int t = 1; t < count; ++t) {
        chain += operators[next(operators.size())];
        chain += terms[next(std::size(terms))];
      }
      agree(chain);
    }
  }
}

// The mask of the places that end terms, taken 16 characters at a time,
// against the characters one by one: texts of every length up to 64 of
// random bytes (the characters that end terms made common), each at the
// end of a heap block of its own size so that nothing past it is read.
TEST(TermEndMask, AgreesWithTheCharactersOneByOne) {
  const std::string ends = "+-*/%&|^<>()}";
  testing::TestSequence sequence(11);
  auto next = [&] { return sequence.raw(); };
  for (std::size_t n = 0; n <= 64; ++n) {
    for (int round = 0; round < 300; ++round) {
      auto block = std::make_unique<char[]>(n);
      for (std::size_t i = 0; i < n; ++i) {
        const unsigned r = next();
        block[i] = static_cast<char>(r % 3 == 0 ? ends[(r >> 8) % ends.size()] : (r >> 8) & 0xFF);
      }
      std::uint64_t expected = 0;
      for (std::size_t i = 1; i < n; ++i) {
        if (ends.find(block[i]) != std::string::npos) expected |= std::uint64_t{1} << i;
      }
      ASSERT_EQ(termEndMask(std::string_view(block.get(), n)), expected) << n << " " << round;
    }
  }
}

// The short path finds the ends of the terms on a mask of the first 64
// characters; longer texts take the general scan. Chains whose closing
// brace lies on either side of that edge, and malformed ones whose fault
// is on either side of it, come out as the general scan has them.
TEST_F(Expression, ChainsAroundSixtyFourCharactersAgreeWithTheGeneralScan) {
  for (int terms = 2; terms <= 8; ++terms) {
    for (std::size_t length = 50; length <= 80; ++length) {
      // terms - 1 short terms, then one of leading zeros to reach the length.
      std::string chain;
      for (int t = 1; t < terms; ++t) chain += (t % 2 == 0 ? "TABLE" : "3") + std::string(t % 3 == 0 ? "*" : "+");
      const std::size_t used = chain.size() + 2;  // the braces
      if (used + 1 > length) continue;
      chain += std::string(length - used - 1, '0') + "7";
      run_->parameterError = false;
      evaluateText(*run_, "{" + chain + "}");
      const std::uint16_t value = run_->expressionValue;
      const bool error = run_->parameterError;
      run_->parameterError = false;
      evaluateText(*run_, "{(" + chain + ")}");
      EXPECT_EQ(run_->parameterError, error) << chain;
      EXPECT_EQ(run_->expressionValue, value) << chain;
    }
  }
  // Past 64 characters, the scan's own results (a literal counts by its
  // first 16 characters: the padded ones are 0).
  const std::string pad(60, '0');
  check({"{1+" + pad + "1}", 1, false});
  check({"{" + pad + "1++2}", 2, false});  // an empty term
  check({"{1++" + pad + "2}", 1, false});
  check({"{" + pad + "1+(2)}", 2, false});
  check({"{1+" + pad + "2", 0, true});  // no closing brace
  check({"{1+2}" + pad + "+5", 3, false});  // what follows the brace is not looked at
  check({"{1+2+3+4+5+6+7+8+9}", 45, false});  // nine terms
}

// A name of every length, read where the line's split leaves operands: in
// the line's buffers with other characters after it, and anywhere else.
TEST_F(Expression, NamesOfEveryLengthInTheLineAndElsewhere) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRST";
  for (std::size_t length = 1; length <= 18; ++length) {
    const std::string text = letters.substr(0, length);
    run_->symbols.insert(makeName(text), static_cast<std::uint16_t>(0x100 + length));
  }
  for (std::size_t length = 1; length <= 18; ++length) {
    const std::string text = letters.substr(0, length);
    const auto expected = static_cast<std::uint16_t>(0x100 + std::min<std::size_t>(length, 16));
    std::array<char, 64 + 32>& upper = run_->line.upperText;
    upper.fill('Z');
    std::copy(text.begin(), text.end(), upper.begin() + 40);
    std::array<char, kNormalCapacity + 16>& normal = run_->line.normalText;
    normal.fill('Y');
    std::copy(text.begin(), text.end(), normal.begin() + 7);
    const std::string elsewhere = text;
    for (const std::string_view view : {std::string_view(upper.data() + 40, length),
                                        std::string_view(normal.data() + 7, length),
                                        std::string_view(elsewhere)}) {
      run_->parameterError = false;
      evaluateText(*run_, view);
      EXPECT_FALSE(run_->parameterError) << text;
      EXPECT_EQ(run_->expressionValue, expected) << text;
    }
  }
}

// Each operator on values around its edges (signs, shift counts below 1,
// at and past 16, division by 0 and of -32768 by -1), against each
// operator written out plainly: 16-bit wrapping, signed division and
// remainder, a right shift as repeated halving towards zero.
TEST_F(Expression, OperatorsAtTheirEdges) {
  struct Expected {
    std::uint16_t value;
    bool error;
  };
  auto plainly = [](char op, std::uint16_t left, std::uint16_t right) -> Expected {
    const int l = static_cast<std::int16_t>(left);
    const int r = static_cast<std::int16_t>(right);
    switch (op) {
      case '+': return {static_cast<std::uint16_t>(left + right), false};
      case '-': return {static_cast<std::uint16_t>(left - right), false};
      case '*': return {static_cast<std::uint16_t>(std::uint32_t{left} * right), false};
      case '&': return {static_cast<std::uint16_t>(left & right), false};
      case '|': return {static_cast<std::uint16_t>(left | right), false};
      case '^': return {static_cast<std::uint16_t>(left ^ right), false};
      case '<': return {static_cast<std::uint16_t>(r <= 0 ? left : r >= 16 ? 0 : left << r), false};
      case '>': {
        int halved = l;
        for (int i = 0; i < r && i < 16; ++i) halved /= 2;
        return {static_cast<std::uint16_t>(halved), false};
      }
      default:  // / and %
        if (r == 0 || (l == -32768 && r == -1)) return {0, true};
        return {static_cast<std::uint16_t>(op == '/' ? l / r : l % r), false};
    }
  };
  const std::uint16_t values[] = {0,      1,      2,      3,      5,      7,      15,     16,
                                  17,     0x1234, 0x7FFF, 0x8000, 0x8001, 0xFFF8, 0xFFFE, 0xFFFF};
  for (char op : std::string_view("+-*&|^<>/%")) {
    for (std::uint16_t left : values) {
      for (std::uint16_t right : values) {
        char text[24];
        std::snprintf(text, sizeof text, "{0%XH%c0%XH}", left, op, right);
        const Expected e = plainly(op, left, right);
        check({text, e.value, e.error});
      }
    }
  }
}

TEST_F(Expression, PrecedenceClasses) {
  for (char c : std::string("*/%&|^<>")) EXPECT_EQ(precedenceClass(c), 2) << c;
  EXPECT_EQ(precedenceClass('+'), 1);
  EXPECT_EQ(precedenceClass('-'), 1);
  EXPECT_EQ(precedenceClass('('), 0);
  EXPECT_EQ(precedenceClass('A'), 0);
}

}  // namespace
}  // namespace vorn::asm_
