/*
 * Builds the legend from a table, switching palette entry before each key and label, and strips
 * those switches again to give the bare text.
 */
#include "shell/function_key_line.h"

namespace vorn::shell {
namespace {

struct LegendEntry {
  const char* key;
  const char* label;
};

// Each label ends in the blanks that make the line fill 80 columns.
constexpr LegendEntry kLegend[] = {
    {"F1", "-Help  "},     {"F2", "-Save  "}, {"F3", "-Load  "},
    {"F4", "-Assemble "},  {"F5", "-Exit  "}, {"F7", "-Comm  "},
    {"F9", "-DOS shell "}, {"F10", "-Menu "},
};

constexpr char kSwitch = '\xFF';

}  // namespace

std::string buildFunctionKeyLine() {
  std::string line;
  line += kSwitch;
  line += '\x01';
  line += ' ';
  for (const auto& e : kLegend) {
    line += kSwitch;
    line += '\x01';
    line += e.key;
    line += kSwitch;
    line += '\x02';
    line += e.label;
  }
  return line;
}

std::string plainText(const std::string& coloured) {
  std::string out;
  for (std::size_t i = 0; i < coloured.size(); ++i) {
    // A switch byte that ends the string has no entry byte to skip, so it stays as a character.
    if (coloured[i] == kSwitch && i + 1 < coloured.size()) {
      ++i;
      continue;
    }
    // Reached only outside a pair, so FF 00 'A' gives "A".
    if (coloured[i] == '\0') break;
    out += coloured[i];
  }
  return out;
}

}  // namespace vorn::shell
