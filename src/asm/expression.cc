#include "asm/expression.h"

#include <emmintrin.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "asm/byte_chunks.h"
#include "asm/numbers.h"
#include "asm/opcode_table.h"

namespace vorn::asm_ {
namespace {

// What a character is to the braced expression's scan.
enum BraceClass : std::uint8_t { kTermCharacter, kOpening, kClosing, kOperator, kEnd };

struct BraceTable {
  std::array<BraceClass, 256> kind{};
  constexpr BraceTable() {
    for (auto& k : kind) k = kTermCharacter;
    for (char c : std::string_view("+-*/%&|^<>")) kind[static_cast<unsigned char>(c)] = kOperator;
    kind['('] = kOpening;
    kind[')'] = kClosing;
    kind['}'] = kEnd;
  }
};
constexpr BraceTable kBrace;

bool isOperator(char c) { return kBrace.kind[static_cast<unsigned char>(c)] == kOperator; }

bool underDirective(const RunState& run) {
  std::uint16_t index = run.fields.templateIndex;
  return index != 0 && opcodeTemplate(index).kind >= kFirstStringLengthKind;
}

void evaluateString(RunState& run, std::string_view text) {
  if (text.size() < 2 || text.back() != '\'') {
    run.parameterError = true;
    run.expressionValue = 0;
    return;
  }
  std::string_view body = text.substr(1, text.size() - 2);
  for (std::size_t i = 0; i < body.size(); ++i) {
    auto code = static_cast<unsigned char>(body[i]);
    run.stringCodes[i] = (code >= 32 && code <= 126) ? code : 127;
  }
  run.expressionValue = body.empty() ? 0 : run.stringCodes[0];
  if (underDirective(run)) run.stringLength = static_cast<std::uint16_t>(body.size());
}

SymbolNode* lookUp(RunState& run, const Name& key) {
  SymbolNode* node = run.symbols.find(key);
  if (node != nullptr) {
    run.currentSymbol = node;
    run.labelsResolved = true;
    run.expressionValue = node->value;
  }
  return node;
}

// A name the table does not have as it stands (text at most 16
// characters, key its name): a macro-local label, an R/P register name or
// an error. Out of line, so that the common path of a name found carries
// none of its work.
[[gnu::noinline]] void evaluateMissingName(RunState& run, std::string_view text, Name key) {
  // Whatever the name turns out to be here, pass 2 may find it defined.
  run.passDependent = true;
  if (text.size() < 11) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::uint16_t count = run.macroExpansionCount;
    std::size_t p = text.size();
    key[p] = ':';
    key[p + 1] = kHex[(count >> 12) & 0xF];
    key[p + 2] = kHex[(count >> 8) & 0xF];
    key[p + 3] = kHex[(count >> 4) & 0xF];
    key[p + 4] = kHex[count & 0xF];
    if (lookUp(run, key) != nullptr) return;
  }
  if (text.size() > 1 && (text[0] == 'R' || text[0] == 'P')) {
    NumberResult r = convertNumber(text.substr(1), run.numberBase);
    if (r.ok) {
      run.labelsResolved = true;
      std::uint16_t value = run.parameterError ? 0 : r.value;
      if (text[0] == 'P') value = static_cast<std::uint16_t>(value + 0x1000);
      run.expressionValue = value;
      return;
    }
  }
  run.parameterError = true;
  run.expressionValue = 0;
}

void evaluateName(RunState& run, std::string_view text) {
  if (text.size() > 16) text = text.substr(0, 16);
  run.labelsResolved = false;
  run.expressionValue = 0;
  const Name key = makeName(text);
  if (lookUp(run, key) == nullptr) evaluateMissingName(run, text, key);
}

// One term: everything but a braced expression.
void evaluateTerm(RunState& run, std::string_view text) {
  const char first = text.empty() ? ' ' : text[0];
  if (first == '$' && text.size() == 1) {
    run.expressionValue = run.locationCounter;
  } else if (first == '*') {
    run.expressionValue = run.locationCounter;
  } else if ((first >= '0' && first <= '9') || first == '$' || first == '!' || first == '@' ||
             first == '%') {
    std::uint16_t value;
    // An earlier error on the line makes every literal 0 (parseNumber).
    run.expressionValue =
        !run.parameterError && quickNumber(text, run.numberBase, &value) ? value : parseNumber(run, text);
  } else if (first == '"') {
    evaluateString(run, text);
  } else {
    evaluateName(run, text);
  }
}

std::uint16_t applyBinary(RunState& run, char op, std::uint16_t left, std::uint16_t right) {
  const auto l = static_cast<std::int16_t>(left);
  const auto r = static_cast<std::int16_t>(right);
  switch (op) {
    case '+': return static_cast<std::uint16_t>(left + right);
    case '-': return static_cast<std::uint16_t>(left - right);
    case '*': return static_cast<std::uint16_t>(static_cast<std::uint32_t>(left) * right);
    case '/':
    case '%':
      // No defined result: report it instead of trapping.
      if (r == 0 || (l == -32768 && r == -1)) {
        run.parameterError = true;
        return 0;
      }
      return static_cast<std::uint16_t>(op == '/' ? l / r : l % r);
    case '&': return left & right;
    case '|': return left | right;
    case '^': return left ^ right;
    case '<': {
      if (r <= 0) return left;
      return r >= 16 ? 0 : static_cast<std::uint16_t>(left << r);
    }
    case '>': {
      int value = l;
      for (int i = 0; i < r && i < 16; ++i) value /= 2;
      return static_cast<std::uint16_t>(value);
    }
    default: return left;
  }
}

class BracedEvaluator {
 public:
  explicit BracedEvaluator(RunState& run) : run_(run) {}

  void evaluate(std::string_view text) {
    // text[0] is the opening brace.
    std::size_t termStart = 1;
    for (std::size_t i = 1; i < text.size(); ++i) {
      const char c = text[i];
      switch (kBrace.kind[static_cast<unsigned char>(c)]) {
        case kTermCharacter: continue;  // part of the pending term
        case kOpening:
          finishTerm(text, termStart, i);
          pushOperator('(');
          break;
        case kClosing:
          finishTerm(text, termStart, i);
          while (values_ > 1 && operators_ > 0 && operatorStack_[operators_ - 1] != '(') apply();
          if (operators_ > 0) --operators_;
          break;
        case kOperator:
          finishTerm(text, termStart, i);
          while (values_ > 1 && operators_ > 0 &&
                 precedenceClass(operatorStack_[operators_ - 1]) >= precedenceClass(c)) {
            apply();
          }
          pushOperator(c);
          break;
        case kEnd:
          finishTerm(text, termStart, i);
          while (values_ > 1 && operators_ > 0) apply();
          if (values_ == 1) {
            run_.expressionValue = valueStack_[0];
          } else {
            run_.parameterError = true;
          }
          return;
      }
      termStart = i + 1;
    }
    // Only a cut macro argument can lose its closing brace.
    run_.parameterError = true;
  }

 private:
  void finishTerm(std::string_view text, std::size_t start, std::size_t end) {
    if (end <= start) return;
    std::string_view term = text.substr(start, end - start);
    if (term[0] == '{') {  // braces do not nest
      run_.parameterError = true;
      run_.expressionValue = 0;
    } else {
      evaluateTerm(run_, term);
    }
    if (values_ == kStackCapacity) {
      run_.parameterError = true;
      return;
    }
    valueStack_[values_++] = run_.expressionValue;
  }

  void pushOperator(char c) {
    if (operators_ == kStackCapacity) {
      run_.parameterError = true;
      return;
    }
    operatorStack_[operators_++] = c;
  }

  void apply() {
    const char op = operatorStack_[--operators_];
    const std::uint16_t right = valueStack_[--values_];
    if (op == '(' || !isOperator(op)) return;  // the top value is dropped
    const std::uint16_t left = valueStack_[values_ - 1];
    valueStack_[values_ - 1] = applyBinary(run_, op, left, right);
  }

  RunState& run_;
  std::array<std::uint16_t, kStackCapacity> valueStack_{};
  std::array<char, kStackCapacity> operatorStack_{};
  int values_ = 0;
  int operators_ = 0;
};

// The first `n` (1..16) bytes at p, zeros after them, in a few loads
// that read nothing past p + n.
__m128i loadShort(const char* p, std::size_t n) {
  std::uint64_t low;
  std::uint64_t high = 0;
  if (n >= 8) {
    std::uint64_t tail;
    std::memcpy(&low, p, 8);
    std::memcpy(&tail, p + n - 8, 8);  // ends with byte n - 1
    const std::size_t shift = 8 * (16 - n);
    high = shift < 64 ? tail >> shift : 0;
  } else if (n >= 4) {
    std::uint32_t head;
    std::uint32_t tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + n - 4, 4);  // overlaps head with the same bytes
    low = head | (std::uint64_t{tail} << (8 * (n - 4)));
  } else {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    low = std::uint64_t{u[0]} | (std::uint64_t{u[n / 2]} << (8 * (n / 2))) |
          (std::uint64_t{u[n - 1]} << (8 * (n - 1)));
  }
  return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

// A bit for each of 16 characters that is not part of a term: + - * / % &
// | ^ < > ( ) and the closing brace, as kBrace has them. Pairs of them that
// differ in one bit are matched together.
unsigned notTermMask(__m128i v) {
  const __m128i even = _mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xFE)));  // ( ) * + | }
  const __m128i odd = _mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xFD)));   // - / < >
  const __m128i found =
      _mm_or_si128(_mm_or_si128(_mm_or_si128(chunkIs(even, '('), chunkIs(even, '*')),
                                _mm_or_si128(chunkIs(even, '|'), chunkIs(odd, '-'))),
                   _mm_or_si128(_mm_or_si128(chunkIs(odd, '<'), chunkIs(v, '%')),
                                _mm_or_si128(chunkIs(v, '&'), chunkIs(v, '^'))));
  return static_cast<unsigned>(_mm_movemask_epi8(found));
}

}  // namespace

int precedenceClass(char c) {
  switch (c) {
    case '*': case '/': case '%': case '&': case '|': case '^': case '<': case '>':
      return 2;
    case '+': case '-':
      return 1;
    default:
      return 0;
  }
}

// Short texts in one piece, longer ones in pieces of 16, the last one
// ending with the text.
std::uint64_t termEndMask(std::string_view braced) {
  const char* text = braced.data();
  const std::size_t n = braced.size();
  if (n < 2) return 0;
  if (n <= 17) {
    const std::size_t m = n - 1;
    return std::uint64_t{notTermMask(loadShort(text + 1, m)) & ((1u << m) - 1)} << 1;
  }
  std::uint64_t mask = 0;
  std::size_t from = 1;
  for (; from + 16 <= n; from += 16) {
    mask |= std::uint64_t{notTermMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from)))} << from;
  }
  if (from < n) {
    mask |= std::uint64_t{notTermMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + n - 16)))}
            << (n - 16);
  }
  return mask;
}

// {A op B op C ...}: up to eight terms between operators, without
// parentheses, the common braced forms. The same result as the braced scan
// (the class 2 operators of a run of them applied from the left as each
// right-hand term is evaluated, the + and - between such runs from the left
// as the next + or - is reached) and the same order of evaluation, which
// matters where an error earlier on the line makes later literals 0; but
// without the scan's stacks and its dispatch on every character. False,
// having evaluated nothing, for any other text.
bool evaluateFlat(RunState& run, std::string_view text) {
  constexpr int kMostTerms = 8;
  const std::size_t n = text.size();
  if (n < 2 || n > 64) return false;  // no term, or longer than the mask: the scan decides
  // Where the terms end, found without a branch on each character: a bit
  // for every character that is not part of a term. Only those places are
  // then looked at, in order.
  std::uint64_t boundaries = termEndMask(text);
  std::size_t ends[kMostTerms];  // where each term ends: at its operator, the last at '}'
  int terms = 0;
  std::size_t start = 1;
  for (;;) {
    if (boundaries == 0) return false;  // no closing brace
    const auto i = static_cast<std::size_t>(std::countr_zero(boundaries));
    boundaries &= boundaries - 1;
    const BraceClass kind = kBrace.kind[static_cast<unsigned char>(text[i])];
    // A parenthesis, an empty term, a term that opens a brace (which the
    // scan refuses) or one term too many: the scan decides.
    if (kind == kOpening || kind == kClosing || i == start || text[start] == '{' ||
        terms == kMostTerms) {
      return false;
    }
    ends[terms++] = i;
    if (kind == kEnd) break;
    start = i + 1;
  }
  start = 1;
  auto term = [&](int t) {
    evaluateTerm(run, text.substr(start, ends[t] - start));
    start = ends[t] + 1;
    return run.expressionValue;
  };
  std::uint16_t product = term(0);
  if (terms == 2) {  // the most common form: no choice between the classes
    const std::uint16_t right = term(1);
    run.expressionValue = applyBinary(run, text[ends[0]], product, right);
    return true;
  }
  std::uint16_t sum = 0;
  char sumOperator = '\0';  // none yet
  for (int t = 1; t < terms; ++t) {
    const char op = text[ends[t - 1]];
    if (op != '+' && op != '-') {  // class 2
      const std::uint16_t left = product;
      product = applyBinary(run, op, left, term(t));
    } else {
      sum = sumOperator == '\0' ? product : applyBinary(run, sumOperator, sum, product);
      sumOperator = op;
      product = term(t);
    }
  }
  run.expressionValue = sumOperator == '\0' ? product : applyBinary(run, sumOperator, sum, product);
  return true;
}

namespace {

// Out of line, so that a plain term's evaluation keeps no frame for it.
[[gnu::noinline]] void evaluateBraced(RunState& run, std::string_view text) {
  if (!evaluateFlat(run, text)) BracedEvaluator(run).evaluate(text);
}

}  // namespace

void evaluateText(RunState& run, std::string_view text) {
  run.stringLength = 0;
  if (!text.empty() && text[0] == '{') {
    evaluateBraced(run, text);
  } else {
    evaluateTerm(run, text);
  }
}

void evaluateOperand(RunState& run, int n) {
  if (n < 1 || n > run.fields.operandCount) {
    // A template whose operand the line does not have.
    run.parameterError = true;
    run.expressionValue = 0;
    run.stringLength = 0;
    return;
  }
  evaluateText(run, run.fields.operand(n));
}

}  // namespace vorn::asm_
