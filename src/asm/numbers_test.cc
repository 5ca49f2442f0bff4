#include "asm/numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "asm/assembly_fixture.h"

namespace vorn::asm_ {
namespace {

struct NumberCase {
  std::string text;
  std::uint8_t base;
  std::uint16_t value;
  bool ok;
};

TEST(Numbers, PrefixesSuffixesAndBases) {
  const NumberCase cases[] = {
      {"10", 16, 16, true},     {"!10", 16, 10, true},    {"10T", 16, 10, true},
      {"%101", 16, 5, true},    {"101Q", 16, 5, true},    {"17O", 16, 15, true},
      {"$10", 16, 16, true},    {"10H", 16, 16, true},    {"$1F", 16, 31, true},
      {"1FH", 16, 31, true},    {"0FFFFH", 16, 65535, true}, {"10000H", 16, 0, false},
      {"10", 10, 10, true},     {"0FH", 10, 15, true},    {"0F", 10, 0, false},
      {"12H", 2, 18, true},     {"!", 16, 0, true},       {"$", 16, 0, true},
      {"@17", 16, 15, true},    {"$12T", 16, 12, true},   // a suffix overrides a prefix
      {"!65535", 16, 65535, true}, {"!65536", 16, 0, false}, {"%2", 16, 0, false},
      {"1G", 16, 0, false},     {"99999999999999999", 10, 0, false},
  };
  for (const NumberCase& c : cases) {
    NumberResult r = convertNumber(c.text, c.base);
    EXPECT_EQ(r.ok, c.ok) << c.text;
    EXPECT_EQ(r.value, c.value) << c.text;
  }
}

// The short literal path answers only where it agrees with the full
// conversion: every literal of up to six characters over the digits, the
// prefixes and the suffixes, in every base.
TEST(Numbers, QuickLiteralsAgreeWithTheFullConversion) {
  const std::string alphabet = "0179AFGHOQTZ$!@%";
  int answered = 0;
  for (unsigned base : {2u, 8u, 10u, 16u}) {
    std::string text;
    std::function<void(std::size_t)> each = [&](std::size_t length) {
      if (text.size() == length) {
        std::uint16_t quick = 0;
        if (quickNumber(text, static_cast<std::uint8_t>(base), &quick)) {
          ++answered;
          const NumberResult full = convertNumber(text, static_cast<std::uint8_t>(base));
          EXPECT_TRUE(full.ok) << text << " base " << base;
          EXPECT_EQ(quick, full.value) << text << " base " << base;
        }
        return;
      }
      for (char c : alphabet) {
        text.push_back(c);
        each(length);
        text.pop_back();
      }
    };
    for (std::size_t length = 0; length <= 5; ++length) each(length);
  }
  EXPECT_GT(answered, 10000);  // the path is taken, not only refused
}

// Longer literals, four to nine digits with or without a prefix and a
// suffix (some of them no marks at all), drawn at random: where the short path answers, the full
// conversion agrees and accepts; binary bytes and 16-bit values in every
// base are answered.
TEST(Numbers, LongerQuickLiteralsAgreeWithTheFullConversion) {
  const std::string alphabet = "0011179AFG";
  const char* const prefixes[] = {"", "", "$", "!", "@", "%", "Z"};
  const char* const suffixes[] = {"", "", "H", "T", "O", "Q", "$"};
  testing::TestSequence sequence(99);
  auto next = [&](std::uint64_t n) { return sequence.below(n); };
  int answered = 0;
  for (int i = 0; i < 400000; ++i) {
    const auto base = static_cast<std::uint8_t>(std::array{2, 8, 10, 16}[next(4)]);
    std::string text = prefixes[next(std::size(prefixes))];
    const std::size_t digits = 4 + next(6);
    for (std::size_t d = 0; d < digits; ++d) text += alphabet[next(alphabet.size())];
    text += suffixes[next(std::size(suffixes))];
    std::uint16_t quick = 0;
    if (quickNumber(text, base, &quick)) {
      ++answered;
      const NumberResult full = convertNumber(text, base);
      ASSERT_TRUE(full.ok) << text << " base " << int{base};
      ASSERT_EQ(quick, full.value) << text << " base " << int{base};
    }
  }
  EXPECT_GT(answered, 1000);
  for (const auto& [text, value] : std::vector<std::pair<std::string, int>>{
           {"%10011011", 0x9B}, {"11001111Q", 0xCF}, {"!65535", 65535}, {"177777O", 65535},
           {"0FFFFH", 65535}, {"$0000FFFF", 65535}, {"1111111111111111Q", 65535}}) {
    std::uint16_t quick = 0;
    const bool answers = quickNumber(text, 16, &quick);
    EXPECT_EQ(answers, text.size() <= 10) << text;
    if (answers) {
      EXPECT_EQ(quick, value) << text;
    }
  }
}

// Every byte value in every place of literals of one to eight characters,
// in every base, each literal at the end of a heap block of its own size
// (so that a read past it is caught): the short path answers exactly the
// literals the full conversion accepts, with the same value.
TEST(Numbers, QuickLiteralsTakeEveryCharacterInEveryPlaceLikeTheFullConversion) {
  const std::string fillers[] = {"11111111", "FFFFFFFF", "00000000", "9A7F0E13"};
  int answered = 0;
  for (unsigned base : {2u, 8u, 10u, 16u}) {
    for (const std::string& filler : fillers) {
      for (std::size_t length = 1; length <= 8; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
          for (int c = 0; c < 256; ++c) {
            std::string text = filler.substr(0, length);
            text[at] = static_cast<char>(c);
            auto block = std::make_unique<char[]>(length);
            std::memcpy(block.get(), text.data(), length);
            const std::string_view view(block.get(), length);
            std::uint16_t quick = 0;
            const bool answers = quickNumber(view, static_cast<std::uint8_t>(base), &quick);
            const NumberResult full = convertNumber(view, static_cast<std::uint8_t>(base));
            // A literal of marks alone ("$", "H") has no digits: the full
            // conversion decides it.
            const bool digitsLeft = !(length == 1 && (std::string_view("$!@%HTOQ").find(text[0]) != std::string_view::npos));
            if (digitsLeft) {
              ASSERT_EQ(answers, full.ok) << text << " base " << base;
            }
            if (answers) {
              ++answered;
              ASSERT_TRUE(full.ok) << text << " base " << base;
              ASSERT_EQ(quick, full.value) << text << " base " << base;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(answered, 2000);  // the path is taken
}

TEST(Numbers, AnEarlierErrorOnTheLineGivesZero) {
  auto run = testing::newRunState();
  EXPECT_EQ(parseNumber(*run, "12"), 0x12);
  EXPECT_FALSE(run->parameterError);
  EXPECT_EQ(parseNumber(*run, "1Z"), 0);
  EXPECT_TRUE(run->parameterError);
  EXPECT_EQ(parseNumber(*run, "12"), 0);
}

// Every length: the text's characters, then blanks to 16; nothing past the
// text is read (the text ends a heap block of its own size).
TEST(Symbols, NamesOfEveryLength) {
  constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTU";
  for (std::size_t n = 0; n <= letters.size(); ++n) {
    auto block = std::make_unique<char[]>(n + 1);
    std::copy_n(letters.begin(), n, block.get() + 1);
    const Name name = makeName(std::string_view(block.get() + 1, n));
    std::string expected(letters.substr(0, std::min<std::size_t>(n, 16)));
    expected.resize(16, ' ');
    EXPECT_EQ(std::string(name.data(), 16), expected) << n;
  }
}

// New names wait a while before they reach the table's slots, and the table
// grows: at every point each name defined so far is found and is a
// duplicate, and a name never defined is neither.
TEST(Symbols, EveryNameIsFoundFromTheMomentItIsDefined) {
  auto run = testing::newRunState();
  SymbolTable& table = run->symbols;
  for (int i = 0; i < 5000; ++i) {
    const Name name = makeName("N" + std::to_string(i * 7919 % 100003));
    ASSERT_NE(table.insert(name, static_cast<std::uint16_t>(i)), nullptr) << i;
    for (int back : {0, 1, 63, 64, 65, 1000}) {
      if (back > i) continue;
      const Name earlier = makeName("N" + std::to_string((i - back) * 7919 % 100003));
      const SymbolNode* node = table.find(earlier);
      ASSERT_NE(node, nullptr) << i << " " << back;
      EXPECT_EQ(node->value, i - back);
      EXPECT_EQ(table.insert(earlier, 0), nullptr) << i << " " << back;
    }
    EXPECT_EQ(table.find(makeName("M" + std::to_string(i))), nullptr);
  }
  EXPECT_EQ(table.size(), 5000u);
}

// Constants and labels are kept in two tables that make one set of names.
// A table filled with both kinds, in several mixes (none of one kind, one
// in thirty, every other one, all), is compared at every point with one
// that holds the same names all as labels: the same names are found with
// the same values, both refuse every name defined so far as either kind,
// neither finds a name never defined, and both give the same entries in
// the same order. Both kinds grow past their first sizes.
TEST(Symbols, ConstantsAndLabelsAreOneSetOfNames) {
  for (const int every : {0, 30, 2, 1}) {  // every `every`th name a constant; 0: none
    auto mixedRun = testing::newRunState();
    auto plainRun = testing::newRunState();
    SymbolTable& mixed = mixedRun->symbols;
    SymbolTable& plain = plainRun->symbols;
    auto nameOf = [](int i) { return makeName("K" + std::to_string(i * 7919 % 100003)); };
    constexpr int kNames = 12000;
    for (int i = 0; i < kNames; ++i) {
      const NameKind kind = every != 0 && i % every == 0 ? NameKind::kConstant : NameKind::kLabel;
      const auto value = static_cast<std::uint16_t>(i * 13);
      ASSERT_NE(mixed.insert(nameOf(i), value, kind), nullptr) << every << " " << i;
      ASSERT_NE(plain.insert(nameOf(i), value), nullptr) << every << " " << i;
      for (int back : {0, 1, 2, 30, 64, 65, 999}) {
        if (back > i) continue;
        const Name earlier = nameOf(i - back);
        const SymbolNode* node = mixed.find(earlier);
        ASSERT_NE(node, nullptr) << every << " " << i << " " << back;
        EXPECT_EQ(node->value, plain.find(earlier)->value);
        EXPECT_EQ(mixed.insert(earlier, 0, NameKind::kConstant), nullptr) << every << " " << i << " " << back;
        EXPECT_EQ(mixed.insert(earlier, 0, NameKind::kLabel), nullptr) << every << " " << i << " " << back;
      }
      EXPECT_EQ(mixed.find(makeName("J" + std::to_string(i))), nullptr);
    }
    EXPECT_EQ(mixed.size(), plain.size());
    std::vector<std::pair<Name, std::uint16_t>> fromMixed;
    std::vector<std::pair<Name, std::uint16_t>> fromPlain;
    for (const SymbolEntry& e : mixed.sortedEntries()) fromMixed.emplace_back(e.name, e.value);
    for (const SymbolEntry& e : plain.sortedEntries()) fromPlain.emplace_back(e.name, e.value);
    EXPECT_EQ(fromMixed, fromPlain) << every;
    std::vector<std::pair<Name, std::uint16_t>> walked;
    mixed.forEachInOrder([&](const SymbolNode& node) { walked.emplace_back(node.name, node.value); });
    EXPECT_EQ(walked, fromPlain) << every;
  }
}

// Names that differ only in their last character take neighbouring slots:
// in a table of the first size (256 slots, no growth below 192 names), two
// runs of 95 such names each overlap, so that the second run's names go
// past the first's, often across the end of the slots to their start.
// In each of many such tables every name is found and refused as a
// duplicate, and names never defined are not found.
TEST(Symbols, NamesInOverlappingRunsOfNeighbouringSlotsAreAllFound) {
  for (int t = 0; t < 300; ++t) {
    auto run = testing::newRunState();
    SymbolTable& table = run->symbols;
    std::vector<std::string> defined;
    for (const std::string& stem : {"S" + std::to_string(t), std::string(1 + t % 12, 'T') + std::to_string(t)}) {
      for (int c = 0x21; c < 0x21 + 95; ++c) {
        defined.push_back(stem + static_cast<char>(c));
        ASSERT_NE(table.insert(makeName(defined.back()), static_cast<std::uint16_t>(defined.size() - 1)), nullptr)
            << defined.back();
      }
    }
    for (std::size_t at = 0; at < defined.size(); ++at) {
      const SymbolNode* node = table.find(makeName(defined[at]));
      ASSERT_NE(node, nullptr) << t << " " << defined[at];
      EXPECT_EQ(node->value, at);
      EXPECT_EQ(table.insert(makeName(defined[at]), 0), nullptr) << defined[at];
      EXPECT_EQ(table.find(makeName("?" + defined[at])), nullptr) << defined[at];
    }
  }
}

// A table past the size at which its memory comes from the region on large
// pages: the names from before and after the move are found, are
// duplicates, and come out in order with their values.
TEST(Symbols, ALargeTableKeepsEveryName) {
  auto run = testing::newRunState();
  SymbolTable& table = run->symbols;
  constexpr int kNames = 120000;
  auto nameOf = [](int i) { return makeName("L" + std::to_string(i * 7919 % 1000003)); };
  for (int i = 0; i < kNames; ++i) ASSERT_NE(table.insert(nameOf(i), static_cast<std::uint16_t>(i)), nullptr) << i;
  // Every name: the node blocks made after the table grew lie in the
  // memory of the slots it grew out of, and a block over memory still in
  // use would change other names' values.
  for (int i = 0; i < kNames; ++i) {
    const SymbolNode* node = table.find(nameOf(i));
    ASSERT_NE(node, nullptr) << i;
    ASSERT_EQ(node->value, static_cast<std::uint16_t>(i)) << i;
    if (i % 7 == 0) {
      EXPECT_EQ(table.insert(nameOf(i), 0), nullptr) << i;
    }
  }
  EXPECT_EQ(table.find(makeName("M1")), nullptr);
  const SortedEntries entries = table.sortedEntries();
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(kNames));
  for (std::size_t i = 1; i < entries.size(); ++i) {
    ASSERT_LT(compareNames(entries[i - 1].name, entries[i].name), 0) << i;
  }
  // A run after this one starts from an empty table.
  table.reset(&run->arena);
  EXPECT_EQ(table.find(nameOf(0)), nullptr);
  ASSERT_NE(table.insert(nameOf(0), 5), nullptr);
  EXPECT_EQ(table.find(nameOf(0))->value, 5);
}

TEST(Symbols, InOrderWalkAndLookups) {
  auto run = testing::newRunState();
  SymbolTable& table = run->symbols;
  EXPECT_EQ(table.find(makeName("X")), nullptr);  // empty table
  const char* names[] = {"MID", "B", "ABC", "AB", "ZZ", "LOOP1", "LOOP"};
  std::uint16_t v = 1;
  for (const char* n : names) EXPECT_NE(table.insert(makeName(n), v++), nullptr);
  EXPECT_EQ(table.insert(makeName("AB"), 99), nullptr);
  for (int i = 0; i < 2000; ++i) table.insert(makeName("L" + std::to_string(i)), 0);
  ASSERT_NE(table.find(makeName("LOOP")), nullptr);
  EXPECT_EQ(table.find(makeName("LOOP"))->value, 7);
  EXPECT_EQ(table.find(makeName("AB"))->value, 4);
  std::vector<std::string> order;
  table.forEachInOrder([&](const SymbolNode& node) {
    if (node.name[0] != 'L' || node.name[1] == 'O') order.emplace_back(trimmedName(node.name));
  });
  EXPECT_EQ(order, (std::vector<std::string>{"AB", "ABC", "B", "LOOP", "LOOP1", "MID", "ZZ"}));
}

// The walk against a comparison sort, on names that share long prefixes,
// differ only in a late or the 16th character, hold bytes from 0x80 up, or
// are a prefix of one another.
TEST(Symbols, InOrderIsTheByteOrderOfTheNames) {
  const std::vector<std::string> stems = {"LOOP", "LOOP1", "A", "Z", "\xC4X", "X\x80",
                                          "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMN", "MID:", "R.2"};
  for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{3000}}) {
    auto run = testing::newRunState();
    SymbolTable& table = run->symbols;
    std::vector<std::pair<Name, std::uint16_t>> symbols;
    for (std::size_t i = 0; symbols.size() < count; ++i) {
      std::string text = stems[i % stems.size()] + std::to_string(i * 7919 % 4099);
      if (i % 7 == 3) text.resize(std::min<std::size_t>(text.size(), 2));
      const Name name = makeName(text);
      const auto value = static_cast<std::uint16_t>(i * 31);
      if (table.insert(name, value) != nullptr) symbols.emplace_back(name, value);
    }
    std::sort(symbols.begin(), symbols.end(),
              [](const auto& a, const auto& b) { return compareNames(a.first, b.first) < 0; });
    std::vector<std::pair<Name, std::uint16_t>> walked;
    table.forEachInOrder([&](const SymbolNode& node) { walked.emplace_back(node.name, node.value); });
    EXPECT_EQ(walked, symbols) << count;
    std::vector<std::pair<Name, std::uint16_t>> entries;
    for (const SymbolEntry& e : table.sortedEntries()) entries.emplace_back(e.name, e.value);
    EXPECT_EQ(entries, symbols) << count;
  }
}

// The sorted entries against a comparison sort where the names fall into
// groups by their first differing byte: groups of every size from 1 to
// past the size that takes counts instead of comparisons, all names with
// a common stem (the groups formed by a later byte), bytes from 0x80 up
// as that byte, and names that differ only in the 16th character.
TEST(Symbols, SortedEntriesInGroupsOfEverySize) {
  struct Case {
    std::string stem;
    int groups;
  };
  for (const Case& c : std::vector<Case>{{"", 90}, {"COMMONSTEM", 40}, {"ABCDEFGHIJKLMNO", 3}}) {
    auto run = testing::newRunState();
    SymbolTable& table = run->symbols;
    std::vector<std::pair<Name, std::uint16_t>> symbols;
    for (int g = 0; g < c.groups; ++g) {
      // Group g holds 1 + 3g names (up to 268), led by byte 0x30 + 2g.
      for (int i = 0; i <= 3 * g; ++i) {
        std::string text = c.stem;
        text += static_cast<char>(0x30 + 2 * g);
        text += std::to_string(i * 7919 % 1009);
        if (i % 5 == 2) text += static_cast<char>(0x80 + i % 100);
        const Name name = makeName(text);
        const auto value = static_cast<std::uint16_t>(g * 1000 + i);
        if (table.insert(name, value) != nullptr) symbols.emplace_back(name, value);
      }
    }
    std::sort(symbols.begin(), symbols.end(),
              [](const auto& a, const auto& b) { return compareNames(a.first, b.first) < 0; });
    std::vector<std::pair<Name, std::uint16_t>> entries;
    for (const SymbolEntry& e : table.sortedEntries()) entries.emplace_back(e.name, e.value);
    EXPECT_EQ(entries, symbols) << c.stem;
  }
}

// The sort in memory lent to the table (filled with other bytes before)
// gives what the sort in its own memory gives, and takes the lent memory;
// lent memory too small for the entries is left alone.
TEST(Symbols, SortedEntriesInLentMemory) {
  auto run = testing::newRunState();
  SymbolTable& table = run->symbols;
  testing::TestSequence sequence(17);
  const char* const words[] = {"SEND", "SKIP", "S", "LOOP", "AGAIN", "NEXT", "ABCDEFGHIJKLM"};
  for (int i = 0; i < 5000; ++i) {
    const std::string text = std::string(words[sequence.below(7)]) + std::to_string(sequence.below(100000));
    table.insert(makeName(text), static_cast<std::uint16_t>(i), i % 9 == 0 ? NameKind::kConstant : NameKind::kLabel);
  }
  std::vector<std::pair<Name, std::uint16_t>> own;
  for (const SymbolEntry& e : table.sortedEntries()) own.emplace_back(e.name, e.value);
  ASSERT_EQ(own.size(), table.size());
  for (std::size_t i = 1; i < own.size(); ++i) ASSERT_LT(compareNames(own[i - 1].first, own[i].first), 0) << i;
  for (const std::size_t bytes : {table.sortMemoryBytes(), table.size() * sizeof(SymbolEntry), std::size_t{64}}) {
    std::vector<unsigned char> memory(bytes + 16, 0xC3);
    table.lendSortMemory(memory.data(), bytes);
    const SortedEntries sorted = table.sortedEntries();
    std::vector<std::pair<Name, std::uint16_t>> lent;
    for (const SymbolEntry& e : sorted) lent.emplace_back(e.name, e.value);
    EXPECT_EQ(lent, own) << bytes;
    const auto* at = reinterpret_cast<const unsigned char*>(sorted.begin());
    const bool inLent = at >= memory.data() && at < memory.data() + bytes;
    EXPECT_EQ(inLent, bytes >= table.size() * sizeof(SymbolEntry)) << bytes;
  }
}

}  // namespace
}  // namespace vorn::asm_
