// The EDHELP.HLP that ships with the program: it opens in the help
// command's window, every topic is reached from the index, and it
// describes what the program has - every editor command with its keys,
// every directive, every error message, every workbench key - read from
// the program's own tables, so that a command added there and not here
// fails this test. The README's key tables are held to the same lists,
// and its examples of source to what the assembler makes of them.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asm/assembler.h"
#include "asm/opcode_table.h"
#include "asm/run_state.h"
#include "editor/editor_state.h"
#include "editor/key_list.h"
#include "link/download.h"
#include "link/terminal_text.h"
#include "platform/child_process_guard.h"
#include "screen/headless_backend.h"
#include "screen/help_file.h"
#include "shell/batch_assemble.h"
#include "shell/help_command.h"
#include "shell/workbench.h"

namespace vorn::shell {
namespace {

const std::string kShipped = std::string(VORN_SOURCE_DIR) + "/EDHELP.HLP";
constexpr int kTextWidth = 62;  // the help command's topic window

std::string readShipped() {
  std::ifstream in(kShipped, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

screen::HelpDocument shippedDocument() {
  screen::HelpDocument document;
  int line = 0;
  EXPECT_EQ(screen::parseHelpText(readShipped(), kTextWidth, &document, &line), screen::kHelpOpened)
      << "EDHELP.HLP line " << line;
  return document;
}

// Every line of every topic, with the topic's title, for the searches.
struct HelpLine {
  std::string topic;
  std::string text;
};
std::vector<HelpLine> allLines(const screen::HelpDocument& document) {
  std::vector<HelpLine> lines;
  for (const auto& t : document.topics)
    for (const auto& l : t.lines) lines.push_back({t.title, l});
  return lines;
}

// `name` stands in `text` as a word of its own: after the start, a blank
// or a bracket, before the end, a blank, a bracket or punctuation.
bool hasWord(std::string_view text, std::string_view name) {
  for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
    const char before = at == 0 ? ' ' : text[at - 1];
    const std::size_t end = at + name.size();
    const char after = end == text.size() ? ' ' : text[end];
    if (std::string_view(" (").find(before) != std::string_view::npos &&
        std::string_view(" ),.;:").find(after) != std::string_view::npos)
      return true;
  }
  return false;
}

// The names the help gives the keys of the editor's and the shell's lists.
std::string scanName(std::uint8_t scan) {
  static const std::pair<std::uint8_t, const char*> kNames[] = {
      {0x4B, "Left"},      {0x4D, "Right"},    {0x73, "Ctrl-Left"}, {0x74, "Ctrl-Right"}, {0x48, "Up"},
      {0x50, "Down"},      {0x49, "PgUp"},     {0x51, "PgDn"},      {0x47, "Home"},       {0x4F, "End"},
      {0x77, "Ctrl-Home"}, {0x75, "Ctrl-End"}, {0x84, "Ctrl-PgUp"}, {0x76, "Ctrl-PgDn"},  {0x12, "Alt-E"},
      {0x2D, "Alt-X"},     {0x52, "Ins"},      {0x53, "Del"},       {0x60, "Ctrl-F3"},
  };
  if (scan >= 0x3B && scan <= 0x44) return "F" + std::to_string(scan - 0x3B + 1);
  for (const auto& [code, name] : kNames)
    if (code == scan) return name;
  ADD_FAILURE() << "no name for the scan code " << int(scan);
  return "?";
}

std::string controlName(std::uint8_t c) { return std::string("Ctrl-") + static_cast<char>(c + 0x40); }

std::string keyName(std::string_view keys, bool primary) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(keys[i]); };
  if (keys.size() == 2 && byte(0) == 0) return scanName(byte(1));
  if (keys.size() == 1) {
    if (primary && byte(0) == 0x0D) return "Enter";
    if (primary && byte(0) == 0x08) return "Backspace";
    if (byte(0) == 0x7F) return "Ctrl-Backspace";
    return controlName(byte(0));
  }
  if (keys.size() == 2) {
    const std::uint8_t second = byte(1);
    return controlName(byte(0)) + " " + (second < 0x20 ? std::string(1, static_cast<char>(second + 0x40))
                                                       : std::string(1, static_cast<char>(second)));
  }
  ADD_FAILURE() << "no name for a key sequence of " << keys.size() << " bytes";
  return "?";
}

// The entries of a list in the ExitKeyList format; an unbound entry is "".
std::vector<std::string> entries(std::string_view list) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < list.size() && list[i] != '\0') {
    const auto n = static_cast<std::uint8_t>(list[i]);
    if (n == editor::kUnboundEntry) {
      out.emplace_back();
      ++i;
      continue;
    }
    out.emplace_back(list.substr(i + 1, n));
    i += 1 + n;
  }
  return out;
}

TEST(ShippedHelp, EveryTopicIsReachedFromTheIndex) {
  const screen::HelpDocument document = shippedDocument();
  ASSERT_GE(document.topics.size(), 20u);
  for (std::size_t i = 0; i < document.topics.size(); ++i) {
    const screen::HelpTopic& topic = document.topics[i];
    // The shipped file from another directory than the current one.
    HelpFilePlaces places{{VORN_SOURCE_DIR}};
    class Recording : public screen::HeadlessBackend {
     public:
      screen::Key readKey() override {
        shots.push_back(presented());
        return HeadlessBackend::readKey();
      }
      std::vector<screen::CellGrid> shots;
    } backend;
    screen::Screen screen(backend);
    std::string keys;
    for (std::size_t k = 0; k < i; ++k) keys += "<Right>";
    backend.type(keys + "<Enter><Esc><Esc>");
    helpCommand(screen, ShellColours{}, places);
    ASSERT_EQ(backend.shots.size(), i + 3) << topic.title;
    EXPECT_TRUE(backend.exhausted());
    // The topic window: its title in the top frame, its first line.
    const screen::CellGrid& shown = backend.shots[i + 1];
    std::string top, first;
    for (int c = 1; c <= 80; ++c) top += static_cast<char>(shown.at(2, c).ch);
    for (int c = 17; c <= 78; ++c) first += static_cast<char>(shown.at(3, c).ch);
    while (!first.empty() && first.back() == ' ') first.pop_back();
    EXPECT_NE(top.find(" " + topic.title + " "), std::string::npos) << top;
    EXPECT_EQ(first, topic.lines.empty() ? "" : topic.lines[0]) << topic.title;
  }
}

TEST(ShippedHelp, NamesEveryEditorCommandWithBothItsKeys) {
  const std::vector<HelpLine> lines = allLines(shippedDocument());
  const editor::CommandTable& table = editor::standardCommandTable();
  const std::vector<std::string> primary = entries(table.primary);
  const std::vector<std::string> secondary = entries(table.secondary);
  ASSERT_EQ(primary.size(), static_cast<std::size_t>(editor::kCommandCount));
  ASSERT_EQ(secondary.size(), static_cast<std::size_t>(editor::kCommandCount));
  for (std::size_t i = 0; i < primary.size(); ++i) {
    if (primary[i].empty() && secondary[i].empty()) continue;
    std::vector<std::string> names;
    if (!primary[i].empty()) names.push_back(keyName(primary[i], true));
    if (!secondary[i].empty()) names.push_back(keyName(secondary[i], false));
    bool found = false;
    for (const HelpLine& l : lines) {
      if (l.topic.rfind("Editor", 0) != 0) continue;
      bool all = true;
      for (const std::string& n : names) all = all && hasWord(l.text, n);
      found = found || all;
    }
    EXPECT_TRUE(found) << "command " << i + 1 << ": no line of the editor's topics names "
                       << names.front() << (names.size() > 1 ? " and " + names.back() : "");
  }
}

// The other way round: every row of the editor's key tables names keys
// the editor has, and the key of the cursor pad and the WordStar key of
// one row are bindings of the same command.
TEST(ShippedHelp, EveryKeyRowOfTheEditorTopicsIsOneCommand) {
  const editor::CommandTable& table = editor::standardCommandTable();
  const std::vector<std::string> primary = entries(table.primary);
  const std::vector<std::string> secondary = entries(table.secondary);
  std::map<std::string, std::size_t> command;  // key name -> command index
  for (std::size_t i = 0; i < primary.size(); ++i) {
    if (!primary[i].empty()) command.emplace(keyName(primary[i], true), i);
    if (i < secondary.size() && !secondary[i].empty()) command.emplace(keyName(secondary[i], false), i);
  }
  ASSERT_GE(command.size(), 60u);  // the lists were read
  int rows = 0;
  for (const auto& t : shippedDocument().topics) {
    if (t.title.rfind("Editor", 0) != 0) continue;
    for (const std::string& l : t.lines) {
      // A row: two blanks, then fields apart by two blanks or more.
      if (l.size() < 3 || l.compare(0, 2, "  ") != 0 || l[2] == ' ') continue;
      std::vector<std::string> fields;
      for (std::size_t at = 2; at < l.size();) {
        std::size_t end = l.find("  ", at);
        if (end == std::string::npos) end = l.size();
        fields.push_back(l.substr(at, end - at));
        at = l.find_first_not_of(' ', end);
        if (at == std::string::npos) break;
      }
      if (fields.size() < 3 || fields[0] == "Key") continue;
      ++rows;
      std::vector<std::size_t> found;
      for (std::size_t f = 0; f < 2; ++f) {
        const std::string& name = fields[f];
        if (name == "-" || name.front() == '(') continue;  // none, or a key the workbench takes
        const auto it = command.find(name);
        EXPECT_NE(it, command.end()) << t.title << ": the editor has no key " << name << " (" << l << ")";
        if (it != command.end()) found.push_back(it->second);
      }
      if (found.size() == 2) {
        EXPECT_EQ(found[0], found[1]) << t.title << ": " << l;
      }
    }
  }
  EXPECT_GE(rows, 50);
}

// The README's tables of keys name only keys the program has: those of
// the editor's table under "In the editor", those of the editor or the
// workbench under "Keys".
std::string readmeSection(const std::string& heading) {
  std::ifstream in(std::string(VORN_SOURCE_DIR) + "/README.md");
  std::string line, section;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("#", 0) == 0) {
      if (inside) break;
      inside = line == heading;
      continue;
    }
    if (inside) section += line + "\n";
  }
  return section;
}

TEST(ShippedReadme, KeyTablesNameKeysTheProgramHas) {
  const editor::CommandTable& table = editor::standardCommandTable();
  std::set<std::string> editorKeys, workbenchKeys;
  for (const std::string_view list : {table.primary, table.secondary}) {
    const bool primary = list == table.primary;
    for (const std::string& e : entries(list))
      if (!e.empty()) editorKeys.insert(keyName(e, primary));
  }
  for (const std::string& e : entries(shellExitKeys()))
    if (e.size() == 2) workbenchKeys.insert(scanName(static_cast<std::uint8_t>(e[1])));
  ASSERT_GE(editorKeys.size(), 60u);
  ASSERT_GE(workbenchKeys.size(), 9u);
  // A key as the README writes it: Ctrl-Q S (Ctrl-K Ctrl-D for Ctrl-K D),
  // F1, Alt-X, Ctrl-F3, or a pad key in brackets after its WordStar key.
  const std::regex key(R"(Ctrl-[A-Z](?: (?:Ctrl-)?[A-Z0-9](?![A-Za-z0-9]))?|Ctrl-F[0-9]+|Alt-[A-Z]|\bF[0-9]+\b|\((Ins|Del)\))");
  const struct {
    const char* heading;
    bool workbenchToo;
  } sections[] = {{"### In the editor", false}, {"## Keys", true}};
  for (const auto& section : sections) {
    const std::string text = readmeSection(section.heading);
    int named = 0;
    std::istringstream rows(text);
    for (std::string row; std::getline(rows, row);) {
      if (row.rfind("| ", 0) != 0 || row.rfind("| Key", 0) == 0) continue;
      const std::string cell = row.substr(2, row.find(" |", 1) - 2);
      for (std::sregex_iterator m(cell.begin(), cell.end(), key), end; m != end; ++m) {
        std::string name = (*m)[1].matched ? (*m)[1].str() : m->str();
        if (name.size() == 13 && name.compare(7, 5, "Ctrl-") == 0) name.erase(7, 5);
        ++named;
        const bool known = editorKeys.count(name) || (section.workbenchToo && workbenchKeys.count(name));
        EXPECT_TRUE(known) << section.heading << ": the program has no key " << name << " (" << row << ")";
      }
    }
    EXPECT_GE(named, 10) << section.heading;
  }
}

// The bytes an assembly of `text` puts into its S-record file, by address;
// `failed` and `message` as the run reports them.
struct Assembled {
  int failed = 0;
  std::string message;
  std::map<unsigned, unsigned> bytes;
};
Assembled assembleText(const std::string& text) {
  Assembled result;
  char pattern[] = "/tmp/vorn-readme-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    ADD_FAILURE() << "mkdtemp";
    return result;
  }
  const std::string dir = pattern;
  asm_::AssemblyOptions options;
  options.objectOn = true;
  options.objectKind = 's';
  asm_::AssemblyOutcome outcome;
  asm_::assemble(dir + "/NAME.asm", text + "\x1A", options, outcome);
  result.failed = outcome.failed;
  result.message = outcome.message;
  std::ifstream in(dir + "/NAME.s19");
  for (std::string record; std::getline(in, record);) {
    if (record.rfind("S1", 0) != 0) continue;
    const unsigned count = std::stoul(record.substr(2, 2), nullptr, 16);
    const unsigned address = std::stoul(record.substr(4, 4), nullptr, 16);
    for (unsigned i = 0; i + 3 < count; ++i)
      result.bytes[address + i] = std::stoul(record.substr(8 + 2 * i, 2), nullptr, 16);
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return result;
}

// What the README's "Source format" says a piece of source does, it does:
// the macro example assembles to its body with the call's operands, every
// "`{...}` is $NN" has that value, and every line it calls an unrecognized
// or unknown operation is refused as one.
TEST(ShippedReadme, SourceFormatExamplesDoWhatTheTextSays) {
  const std::string section = readmeSection("## Source format");
  ASSERT_FALSE(section.empty());
  const std::string unrecognized(asm_::fatalStateText(asm_::kFatalUnrecognized));

  // The indented block, its four blanks taken off.
  std::string block;
  std::istringstream lines(section);
  for (std::string l; std::getline(lines, l);)
    if (l.rfind("    ", 0) == 0) block += l.substr(4) + "\r\n";
  ASSERT_NE(block.find("MACRO"), std::string::npos) << block;
  const Assembled macro = assembleText(block);
  EXPECT_EQ(macro.failed, 0) << macro.message;
  const std::map<unsigned, unsigned> expanded = {{0, 0x86}, {1, 0x01}, {2, 0x8B}, {3, 0x02}};  // LDAA #1, ADDA #2
  EXPECT_EQ(macro.bytes, expanded);

  // The text flows over lines: read it as one.
  std::string prose = section;
  std::replace(prose.begin(), prose.end(), '\n', ' ');
  prose = std::regex_replace(prose, std::regex(" +"), " ");
  std::string definitions;
  const std::regex equ("`([A-Z]+ EQU [^`]+)`");
  for (std::sregex_iterator m(prose.begin(), prose.end(), equ), end; m != end; ++m)
    definitions += (*m)[1].str() + "\r\n";
  int values = 0;
  const std::regex value("`(\\{[^`]+\\})` is \\$([0-9A-F]+)");
  for (std::sregex_iterator m(prose.begin(), prose.end(), value), end; m != end; ++m) {
    ++values;
    const Assembled a = assembleText(definitions + " DW " + (*m)[1].str() + "\r\n");
    EXPECT_EQ(a.failed, 0) << (*m)[1] << ": " << a.message;
    const unsigned want = std::stoul((*m)[2].str(), nullptr, 16);
    const unsigned got = a.bytes.count(0) && a.bytes.count(1) ? a.bytes.at(0) << 8 | a.bytes.at(1) : 0x10000;
    EXPECT_EQ(got, want) << (*m)[1];
  }
  EXPECT_GE(values, 2);
  int refused = 0;
  const std::regex operation(
      "`([^`]+)`(?: written in column 1 is the label `[^`]+`)?[^`.]* (?:an unrecognized|an unknown) operation");
  for (std::sregex_iterator m(prose.begin(), prose.end(), operation), end; m != end; ++m) {
    ++refused;
    const bool column1 = m->str().find("written in column 1") != std::string::npos;
    const Assembled a = assembleText("TABLE DB 1\r\n" + std::string(column1 ? "" : " ") + (*m)[1].str() + "\r\n");
    EXPECT_EQ(a.failed, 1) << (*m)[1];
    EXPECT_EQ(a.message, unrecognized) << (*m)[1];
  }
  EXPECT_GE(refused, 3);
}

// Every value the help gives for a term ("{2+3*4} is 14", "R3F is $003F",
// "DB !300 gives $2C") is the one the assembler makes of it.
TEST(ShippedHelp, ValuesItGivesAreTheAssemblers) {
  std::string text;
  for (const auto& t : shippedDocument().topics)
    for (const std::string& l : t.lines) text += l + " ";
  text = std::regex_replace(text, std::regex(" +"), " ");
  const struct {
    const char* pattern;  // group 1 the line's operation and operand, 2 the value
    bool byte;
  } forms[] = {
      {R"(((?:\{[^ ]+\}|\b[RP][0-9A-F]{2}\b|'A'|"A")) (?:is|are) (-?[0-9]+\b|\$[0-9A-F]+))", false},
      {R"(\b(DB [^ ]+) gives (\$[0-9A-F]+))", true},
  };
  int values = 0;
  for (const auto& form : forms) {
    const std::regex r(form.pattern);
    for (std::sregex_iterator m(text.begin(), text.end(), r), end; m != end; ++m) {
      ++values;
      const std::string term = (*m)[1].str(), given = (*m)[2].str();
      const long number = given[0] == '$' ? std::stol(given.substr(1), nullptr, 16) : std::stol(given);
      const unsigned want = static_cast<unsigned>(number) & (form.byte ? 0xFFu : 0xFFFFu);
      // A term as the 16-bit operand of LDX # (CE, high, low): there a
      // quoted character is its code, not a text of bytes as under DW.
      const Assembled a = assembleText((form.byte ? " " : " LDX #") + term + "\r\n");
      EXPECT_EQ(a.failed, 0) << term << ": " << a.message;
      unsigned got = 0x10000;
      if (form.byte && a.bytes.count(0)) got = a.bytes.at(0);
      if (!form.byte && a.bytes.count(1) && a.bytes.count(2)) got = a.bytes.at(1) << 8 | a.bytes.at(2);
      EXPECT_EQ(got, want) << term << " is " << given;
    }
  }
  EXPECT_GE(values, 8);
}

TEST(ShippedHelp, ShowsEveryDirective) {
  const std::vector<HelpLine> lines = allLines(shippedDocument());
  std::set<std::string> directives;
  for (const asm_::OpcodeTemplate& t : asm_::kOpcodeTemplateTable) {
    if (t.kind < asm_::kFirstDirectiveKind) continue;
    const std::string_view pattern = t.pattern();
    directives.insert(std::string(pattern.substr(0, pattern.find(' '))));
  }
  ASSERT_GE(directives.size(), 20u);  // the table was read
  // Each at the start of a line of its own (its heading, or an example),
  // after blanks and a marker character at most.
  for (const std::string& d : directives) {
    bool found = false;
    for (const HelpLine& l : lines) {
      std::string_view text = l.text;
      text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
      if (!text.empty() && std::string_view("#$./").find(text[0]) != std::string_view::npos)
        text.remove_prefix(1);
      found = found || (text.rfind(d, 0) == 0 && (text.size() == d.size() || text[d.size()] == ' '));
    }
    EXPECT_TRUE(found) << d;
  }
}

TEST(ShippedHelp, ExplainsEveryErrorMessageOfTheAssembler) {
  const std::vector<HelpLine> lines = allLines(shippedDocument());
  // Codes kept in the message table that no check raises; 23 and 24 only
  // stand in for an output file's failure without a text of its own, which
  // never happens (the files' own messages are the next test's).
  const std::set<int> reserved = {9, 10, 11, 12, 13, 14, 18, 23, 24};
  int messages = 0;
  for (int code = 1; code < 100; ++code) {
    const std::string_view text = asm_::fatalStateText(static_cast<std::uint16_t>(code));
    if (text.empty() || reserved.count(code)) continue;
    ++messages;
    bool found = false;
    // A message that goes on with a name ("Phase error at label NAME.")
    // stands with the name's place held by a word.
    const std::string continued = std::string(text) + " ";
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      found = found || ((lines[i].text == text || lines[i].text.rfind(continued, 0) == 0) &&
                        lines[i + 1].topic == lines[i].topic);
    EXPECT_TRUE(found) << "code " << code << ": " << text;
  }
  EXPECT_GE(messages, 15);
}

// The data directives' topic gives the number of values and of bytes a
// line holds and the error a line with more stops at, as the assembler has
// them.
TEST(ShippedHelp, GivesTheValuesADataLineHolds) {
  std::string topic;
  for (const auto& t : shippedDocument().topics)
    if (t.title == "DB, FCB, DW and FDB")
      for (const std::string& l : t.lines) topic += l + " ";
  ASSERT_FALSE(topic.empty());
  const std::string message(asm_::fatalStateText(asm_::kFatalParameter));
  EXPECT_NE(topic.find("up to " + std::to_string(asm_::kMaxOperands) + " values"), std::string::npos);
  EXPECT_NE(topic.find("\"" + message + "\""), std::string::npos);
  for (const int values : {asm_::kMaxOperands, asm_::kMaxOperands + 1}) {
    std::string line = " DB 1";
    for (int i = 1; i < values; ++i) line += ",1";
    asm_::AssemblyOutcome outcome;
    asm_::assemble("/nowhere/NAME.asm", line + "\x1A", asm_::AssemblyOptions{}, outcome);
    EXPECT_EQ(outcome.failed, values > asm_::kMaxOperands ? 1 : 0) << values;
    EXPECT_EQ(outcome.message, values > asm_::kMaxOperands ? message : "") << values;
  }
  // The bytes a line gives, which a long text reaches before the values.
  EXPECT_NE(topic.find("up to " + std::to_string(asm_::kLineCodeCapacity) + " bytes"), std::string::npos);
  const struct {
    const char* directive;
    int characters;  // of the quoted text
    int bytes;       // it gives: DW ends an odd number with a 0
  } texts[] = {
      {"DB", asm_::kLineCodeCapacity, asm_::kLineCodeCapacity},
      {"DB", asm_::kLineCodeCapacity + 1, asm_::kLineCodeCapacity + 1},
      {"DW", asm_::kLineCodeCapacity - 1, asm_::kLineCodeCapacity},
      {"DW", asm_::kLineCodeCapacity + 1, asm_::kLineCodeCapacity + 2},
  };
  for (const auto& t : texts) {
    const std::string line = std::string(" ") + t.directive + " '" + std::string(t.characters, 'A') + "'";
    asm_::AssemblyOutcome outcome;
    asm_::assemble("/nowhere/NAME.asm", line + "\x1A", asm_::AssemblyOptions{}, outcome);
    const bool tooMany = t.bytes > asm_::kLineCodeCapacity;
    EXPECT_EQ(outcome.failed, tooMany ? 1 : 0) << t.directive << " " << t.characters;
    EXPECT_EQ(outcome.message, tooMany ? message : "") << t.directive << " " << t.characters;
  }
}

// The messages of the listing and object files as an assembly gives them,
// with the source's directory left out: "Cannot create listing file
// /dir/NAME.lst." stands in the help as "Cannot create listing file
// NAME.lst.", followed by what to do.
class OutputFileMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vorn-help-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    for (const auto& t : shippedDocument().topics)
      if (t.title == "Assembler error messages") topic_ = t.lines;
    ASSERT_FALSE(topic_.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // The message of an assembly of `text` as NAME.asm in `dir`, the
  // directory's part taken out.
  std::string messageOf(const std::string& dir, const std::string& text, asm_::AssemblyOptions options) {
    asm_::AssemblyOutcome outcome;
    asm_::assemble(dir + "/NAME.asm", text + "\x1A", options, outcome);
    std::string message = outcome.message;
    for (std::size_t at; (at = message.find(dir + "/")) != std::string::npos;) message.erase(at, dir.size() + 1);
    return message;
  }
  // The message is a line of the topic, and an explanation follows it.
  bool explained(const std::string& message) const {
    for (std::size_t i = 0; i + 1 < topic_.size(); ++i)
      if (topic_[i] == message) return true;
    return false;
  }
  static asm_::AssemblyOptions listing() {
    asm_::AssemblyOptions o;
    o.listingOn = true;
    return o;
  }
  static asm_::AssemblyOptions object(char kind) {
    asm_::AssemblyOptions o;
    o.objectOn = true;
    o.objectKind = kind;
    return o;
  }

  std::string dir_;
  std::vector<std::string> topic_;
};

TEST_F(OutputFileMessages, AreExplainedAsTheyAreShown) {
  const std::string missing = dir_ + "/missing";
  std::filesystem::create_directory(dir_ + "/NAME.lst");
  ASSERT_EQ(::mkfifo((dir_ + "/NAME.hex").c_str(), 0644), 0);
  const struct {
    std::string dir;
    asm_::AssemblyOptions options;
  } cases[] = {
      {missing, listing()},  {missing, object('h')}, {missing, object('s')},
      {dir_, listing()},     {dir_, object('h')},
  };
  for (const auto& c : cases) {
    const std::string message = messageOf(c.dir, " NOP", c.options);
    EXPECT_EQ(message.rfind("Cannot create ", 0), 0u) << message;
    EXPECT_TRUE(explained(message)) << message;
  }
  // An output whose name is a link to the source.
  const std::string linked = dir_ + "/linked";
  std::filesystem::create_directory(linked);
  std::ofstream(linked + "/NAME.asm") << " NOP\n";
  for (const char* output : {"NAME.lst", "NAME.s19"})
    std::filesystem::create_symlink("NAME.asm", linked + "/" + output);
  for (const asm_::AssemblyOptions& options : {listing(), object('s')}) {
    const std::string message = messageOf(linked, " NOP", options);
    EXPECT_NE(message.find("it is the source file"), std::string::npos) << message;
    EXPECT_TRUE(explained(message)) << message;
  }
  // A write that fails part way: a file size limit. Each in a child.
  std::string longText;
  for (int i = 0; i < 400; ++i) longText += " FCB 1,2,3,4,5,6,7,8\r\n";
  const std::string full = dir_ + "/full";
  std::filesystem::create_directory(full);
  for (const asm_::AssemblyOptions& options : {listing(), object('h'), object('s')}) {
    const int result = platform::testing::runInChild(
        [&] {
          const std::string message = messageOf(full, longText, options);
          if (message.rfind("Cannot write ", 0) != 0) return 1;
          return explained(message) ? 0 : 2;
        },
        {30, 4096});
    EXPECT_EQ(result, 0) << "1: no write failure, 2: not in the help";
  }
}

// The listing line the help shows as an example is the line the assembler
// writes for it, with the cycle column on: the source line and its number
// are taken from the example, the address from its first field.
TEST(ShippedHelp, ShowsAListingLineAsTheAssemblerWritesIt) {
  std::vector<std::string> topic;
  for (const auto& t : shippedDocument().topics)
    if (t.title == "Listing and object files") topic = t.lines;
  std::string example;
  for (std::size_t i = 1; i < topic.size(); ++i)
    if (topic[i].rfind("   address, cycles", 0) == 0) example = topic[i - 1].substr(2);  // the help's indent
  ASSERT_FALSE(example.empty());
  std::istringstream fields(example);
  std::string address, cycles, code;
  int number = 0;
  fields >> address >> cycles >> code >> number;
  std::string source;
  std::getline(fields, source);
  ASSERT_EQ(source.rfind("  ", 0), 0u) << example;  // two blanks after the line number
  source.erase(0, 2);
  ASSERT_GT(number, 2) << example;
  // COUNT, the operand, gets the value that makes the example's code.
  std::string text = "COUNT EQU $" + code.substr(2) + "\r\n ORG $" + address + "\r\n";
  for (int line = 3; line < number; ++line) text += "*\r\n";
  text += source + "\r\n";

  char pattern[] = "/tmp/vorn-help-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  asm_::AssemblyOptions options;
  options.listingOn = true;
  options.cycleCounterOn = true;
  asm_::AssemblyOutcome outcome;
  asm_::assemble(dir + "/NAME.asm", text + "\x1A", options, outcome);
  EXPECT_EQ(outcome.failed, 0) << outcome.message;
  std::ifstream in(dir + "/NAME.lst", std::ios::binary);
  std::string listed;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.size() >= source.size() && l.compare(l.size() - source.size(), source.size(), source) == 0 &&
        l.find(address) != std::string::npos)
      listed = l;
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  EXPECT_EQ(example, listed);
}

// The batch mode's command line as the help writes it, read with either
// side of each "|" and every bracket filled in, is one the program takes.
TEST(ShippedHelp, GivesTheBatchCommandLineTheProgramTakes) {
  std::vector<std::string> topic;
  for (const auto& t : shippedDocument().topics)
    if (t.title == "Assembling (F4)") topic = t.lines;
  std::string synopsis;
  for (std::size_t i = 0; i < topic.size(); ++i) {
    if (topic[i].rfind("  vorn --assemble ", 0) != 0) continue;
    for (std::size_t j = i; j < topic.size() && topic[j].rfind("  ", 0) == 0; ++j) synopsis += topic[j] + " ";
  }
  ASSERT_FALSE(synopsis.empty());
  std::replace(synopsis.begin(), synopsis.end(), '[', ' ');
  std::replace(synopsis.begin(), synopsis.end(), ']', ' ');
  std::vector<std::string> words;
  std::istringstream in(synopsis);
  for (std::string w; in >> w;) words.push_back(w);
  ASSERT_GE(words.size(), 3u);
  ASSERT_EQ(words[0], "vorn");
  ASSERT_EQ(words[1], "--assemble");
  for (const bool left : {true, false}) {
    std::vector<std::string> args;
    for (std::size_t i = 2; i < words.size(); ++i) {
      if (i + 1 < words.size() && words[i + 1] == "|") {
        args.push_back(left ? words[i] : words[i + 2]);
        i += 2;
        continue;
      }
      args.push_back(words[i] == "FILE" ? "NAME.asm" : words[i]);
    }
    BatchRequest request;
    std::string error;
    EXPECT_TRUE(parseBatchRequest(args, request, error)) << synopsis << ": " << error;
    EXPECT_TRUE(request.listing && request.cycles && request.macros && request.includes && request.object)
        << synopsis;
  }
}

// The lines the communication window writes of its own stand quoted in
// its topic, with what they mean.
TEST(ShippedHelp, ExplainsTheCommunicationWindowsOwnLines) {
  const screen::HelpDocument document = shippedDocument();
  const screen::HelpTopic* window = nullptr;
  for (const auto& t : document.topics)
    if (t.title == "Communication window (F7)") window = &t;
  ASSERT_NE(window, nullptr);
  for (const std::string_view line : {link::kTimeoutText, std::string_view(link::kDownloadStopped)}) {
    const std::string quoted = "\"" + std::string(line) + "\"";
    bool found = false;
    for (std::size_t i = 0; i + 1 < window->lines.size(); ++i)
      found = found || (window->lines[i].rfind(quoted, 0) == 0 && !window->lines[i + 1].empty());
    EXPECT_TRUE(found) << line;
  }
}

TEST(ShippedHelp, NamesEveryKeyOfTheWorkbench) {
  const screen::HelpDocument document = shippedDocument();
  const screen::HelpTopic* keys = nullptr;
  for (const auto& t : document.topics)
    if (t.title == "Keys of the workbench") keys = &t;
  ASSERT_NE(keys, nullptr);
  for (const std::string& entry : entries(shellExitKeys())) {
    if (entry.size() != 2) continue;  // the queued bytes 0x82 and 0x83 are no keys
    const std::string name = scanName(static_cast<std::uint8_t>(entry[1]));
    bool found = false;
    for (const std::string& l : keys->lines) found = found || l.rfind("  " + name + " ", 0) == 0;
    EXPECT_TRUE(found) << name;
  }
}

}  // namespace
}  // namespace vorn::shell
