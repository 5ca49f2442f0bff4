#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "asm/assembly_fixture.h"
#include "platform/child_process_guard.h"

namespace vorn::asm_ {
namespace {

using testing::assembleLines;
using testing::Options;
using testing::TempDir;

Options listingOnly() {
  Options o;
  o.listing = true;
  return o;
}

std::vector<std::string> listingLines(const TempDir& dir) {
  std::vector<std::string> lines;
  std::string text = dir.readFile("T.LST");
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(Driver, EmptyTextSucceedsWithHeaderAndOneNumberedLine) {
  TempDir dir;
  auto r = assembleLines(dir, {""}, listingOnly());
  EXPECT_EQ(r.outcome.failed, 0);
  EXPECT_TRUE(r.outcome.message.empty());
  auto lines = listingLines(dir);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1].substr(0, 5), "T.ASM");
  EXPECT_EQ(lines[5], "                   1  ");
}

TEST(Driver, DuplicateLabelStopsPassOneAtOnce) {
  TempDir dir;
  auto r = assembleLines(dir, {"A NOP", "B NOP", "A NOP", " BOGUS"}, listingOnly());
  EXPECT_EQ(r.outcome.failed, 1);
  EXPECT_EQ(r.errorSource(), "!");
  EXPECT_EQ(r.outcome.errorLine, 3);
  EXPECT_EQ(r.outcome.message, "Duplicate label.");
  EXPECT_EQ(listingLines(dir), (std::vector<std::string>{
                                   " ***** FATAL ERROR ***** ASSEMBLY ABORTED *****",
                                   "Duplicate label."}));
}

// Labels and the names EQU defines are kept apart but are one set of
// names: a name of either kind repeated as either kind is a duplicate, and
// the names of both kinds are used in the operands of either.
TEST(Driver, ALabelAndAnEquNameAreDuplicatesOfEachOther) {
  struct Case {
    std::vector<std::string> lines;
    int errorLine;  // 0: no error
  };
  const std::vector<Case> cases = {
      {{"A NOP", "B EQU 5", "A EQU 6", " NOP"}, 3},
      {{"A EQU 5", "B NOP", "A NOP", " NOP"}, 3},
      {{"A EQU 5", "A EQU 5", " NOP"}, 2},
      {{"L NOP", "C EQU {L+1}", "M LDAA #C", "D EQU {C+M}", " LDX #D"}, 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto r = assembleLines(dir, c.lines, listingOnly());
    EXPECT_EQ(r.outcome.failed, c.errorLine == 0 ? 0 : 1) << c.lines[0] << " " << r.outcome.message;
    if (c.errorLine == 0) {
      const std::vector<std::string> lines = listingLines(dir);
      for (const char* symbol : {"C                0001", "D                0002", "L                0000",
                                 "M                0001"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), symbol), lines.end()) << symbol;
      }
      continue;
    }
    EXPECT_EQ(r.outcome.errorLine, c.errorLine) << c.lines[0];
    EXPECT_EQ(r.outcome.message, "Duplicate label.") << c.lines[0];
  }
}

TEST(Driver, MissingIncludeOnLineSeven) {
  TempDir dir;
  auto r = assembleLines(dir, {" NOP", "", "; c", " NOP", "L1 NOP", " NOP", " INCLUDE 'NONE.ASM'",
                               " NOP"});
  EXPECT_EQ(r.outcome.failed, 1);
  EXPECT_EQ(r.outcome.errorSource[1], '!');
  EXPECT_EQ(r.outcome.errorSource[0], '\0');  // nothing else written
  EXPECT_EQ(r.outcome.errorLine, 7);
  EXPECT_EQ(r.outcome.message, "INCLUDE file not found.");
}

// An include that names a directory, a FIFO or a device is no file to read
// (a device such as /dev/zero never ends, /dev/tty would wait for the
// keyboard, a FIFO without a writer would block the open): each is refused
// with what it is, without blocking (the runs are in a child that would be
// ended were one to hang). One whose reading fails (the process's own memory
// file fails at offset 0) stops the run instead of being taken as ended.
TEST(Driver, IncludesThatCannotBeReadFailTheRun) {
  struct Case {
    std::string name;
    std::string message;
    std::string source;  // "!" for the editor text
    unsigned line;
  };
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "/SUB");
  ASSERT_EQ(::mkfifo((dir.path() + "/PIPE.ASM").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", dir.path() + "/ZERO.ASM");
  for (const Case& c : {Case{"NONE.ASM", "INCLUDE file not found.", "!", 2},
                        Case{dir.path() + "/SUB", "INCLUDE file is a directory.", "!", 2},
                        Case{dir.path() + "/PIPE.ASM", "INCLUDE file is a FIFO.", "!", 2},
                        Case{dir.path() + "/ZERO.ASM", "INCLUDE file is a device.", "!", 2},
                        Case{"/dev/null", "INCLUDE file is a device.", "!", 2},
                        Case{"/proc/self/mem", "INCLUDE file cannot be read.", "/proc/self/mem", 1}}) {
    const int result = platform::testing::runInChild([&] {
      auto r = assembleLines(dir, {" NOP", " INCLUDE '" + c.name + "'", " NOP"});
      if (r.outcome.failed != 1) return 1;
      if (r.errorSource() != c.source) return 2;
      if (r.outcome.errorLine != c.line) return 3;
      return r.outcome.message == c.message ? 0 : 4;
    });
    EXPECT_EQ(result, 0) << c.name << " (-1: it hung)";
  }
}

TEST(Driver, ErrorOnLineThreeOfAnIncludeFile) {
  TempDir dir;
  dir.writeFile("INC.ASM", {" NOP", " NOP", " LDAA #$100", " NOP"}, "\n");
  auto r = assembleLines(dir, {" NOP", " INCLUDE \"INC.ASM\"", " NOP"});
  EXPECT_EQ(r.outcome.failed, 1);
  EXPECT_EQ(r.errorSource(), "INC.ASM");
  EXPECT_EQ(r.outcome.errorLine, 3);
  EXPECT_EQ(r.outcome.message, "Parameter : invalid, too large, missing, or out of range");
}

// The last line of an include file is carried out while its file is still
// the current source: an error there is that file's, with its line number,
// in either pass, with or without a final line end, inside a macro called
// there (named by the call line), and in a file included on a last line.
TEST(Driver, ErrorOnTheLastLineOfAnIncludeIsThatFilesLine) {
  struct Case {
    const char* name;
    std::string include;  // INC.ASM, bytes
    std::vector<std::string> source;
    std::string message;
    std::string errorSource;
    unsigned errorLine;
  };
  const std::string kParameter = "Parameter : invalid, too large, missing, or out of range";
  const Case cases[] = {
      {"pass 1", " NOP\r\n BOGUS\r\n", {" NOP", " INCLUDE 'INC.ASM'", " NOP"},
       "Unrecognized operation.", "INC.ASM", 2},
      {"pass 2, no final line end", " NOP\n LDAA #NONE", {" NOP", " INCLUDE 'INC.ASM'", " NOP"},
       kParameter, "INC.ASM", 2},
      {"macro called there", " NOP\r\n NOP\r\n M $100\r\n",
       {" MACRO M", " NOP", " LDAA #%1", "$MACROEND", " INCLUDE 'INC.ASM'", " NOP"},
       "Inside macro ... " + kParameter, "INC.ASM", 3},
      {"included on a last line", " INCLUDE 'B.ASM'", {" NOP", " INCLUDE 'INC.ASM'"},
       "Unrecognized operation.", "B.ASM", 2},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.writeFile("INC.ASM", {c.include}, "");
    dir.writeFile("B.ASM", {" NOP", " BOGUS"});
    auto r = assembleLines(dir, c.source);
    EXPECT_EQ(r.outcome.failed, 1) << c.name;
    EXPECT_EQ(r.outcome.message, c.message) << c.name;
    EXPECT_EQ(r.errorSource(), c.errorSource) << c.name;
    EXPECT_EQ(r.outcome.errorLine, c.errorLine) << c.name;
  }
}

// The place of an error in an include file is reported by the file's whole
// name as the INCLUDE operand writes it, however long: batch mode prints it
// and the workbench loads it. The error is found in pass 2, on a line that
// uses a later label, after an include file of another name was read at
// the same level; with a listing and without (when pass 2 reads no source).
TEST(Driver, ErrorInAnIncludeWithALongNameNamesThatFile) {
  TempDir dir;
  const std::string folder(90, 'D');
  std::filesystem::create_directory(dir.path() + "/" + folder);
  // " INCLUDE '" and "'" leave 139 characters of the 150 a line holds.
  const std::string longest = folder + "/" + std::string(139 - 91 - 4, 'L') + ".ASM";
  ASSERT_EQ(longest.size(), 139u);
  for (const std::string& name : {folder + "/INC.ASM", longest}) {
    for (const bool listing : {false, true}) {
      SCOPED_TRACE(name + (listing ? " with a listing" : ""));
      dir.writeFile("FIRST.ASM", {" LDAA LATER", " NOP"});
      dir.writeFile(name, {" NOP", " LDAA #LATER"});
      auto r = assembleLines(dir, {" NOP", " INCLUDE 'FIRST.ASM'", " INCLUDE '" + name + "'", " NOP",
                                   "LATER EQU $100"},
                             {.listing = listing});
      EXPECT_EQ(r.outcome.failed, 1);
      EXPECT_EQ(r.outcome.errorLine, 2);
      EXPECT_EQ(r.errorSource(), name);
    }
  }
}

TEST(Driver, ErrorInsideAMacroNamesTheCallLine) {
  TempDir dir;
  auto r = assembleLines(dir, {" MACRO M", " NOP", " LDAA #%1", "$MACROEND", " NOP", " M $100",
                               " NOP"});
  EXPECT_EQ(r.outcome.failed, 1);
  EXPECT_EQ(r.outcome.errorLine, 6);
  EXPECT_EQ(r.outcome.message,
            "Inside macro ... Parameter : invalid, too large, missing, or out of range");
}

TEST(Driver, NolistAtTheEndWritesNeitherFatalLinesNorSymbols) {
  for (bool failing : {false, true}) {
    TempDir dir;
    auto r = assembleLines(dir, {"A NOP", " NOLIST", failing ? " LDAA #$100" : " NOP"},
                           listingOnly());
    EXPECT_EQ(r.outcome.failed, failing ? 1 : 0);
    auto lines = listingLines(dir);
    ASSERT_EQ(lines.size(), 6u) << failing;
    EXPECT_NE(lines[5].find("A NOP"), std::string::npos);
  }
}

TEST(Driver, IncludesNestNineDeepAndNotTen) {
  TempDir dir;
  for (int i = 1; i <= 10; ++i) {
    std::string next = "I" + std::to_string(i + 1) + ".ASM";
    dir.writeFile("I" + std::to_string(i) + ".ASM",
                  {" DB " + std::to_string(i), " INCLUDE '" + next + "'", " NOP"});
  }
  dir.writeFile("I11.ASM", {" DB $11"});
  // Nine files open: I9 includes I10, which is the tenth level: too deep.
  auto r = assembleLines(dir, {" INCLUDE 'I1.ASM'", " NOP"});
  EXPECT_EQ(r.outcome.failed, 1);
  EXPECT_EQ(r.outcome.message, "Include directives nested too deep.");
  EXPECT_EQ(r.errorSource(), "I9.ASM");
  EXPECT_EQ(r.outcome.errorLine, 2);

  dir.writeFile("I9.ASM", {" DB 9", " NOP"});
  r = assembleLines(dir, {" INCLUDE 'I1.ASM'", " DB $AA"});
  EXPECT_EQ(r.outcome.failed, 0) << r.outcome.message;
  EXPECT_EQ(r.bytes(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 1, 1, 1, 1, 1, 1,
                                                  1, 1, 0xAA}));
}

// An INCLUDE on the last line of the editor text (with or without a line
// end after it) or of an include file is carried out: the pass goes on
// into the file, and the listing lists its lines.
TEST(Driver, IncludeOnTheLastLineIsRead) {
  struct Case {
    const char* name;
    std::vector<std::string> source;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"no final line end", {" DB 2", " INCLUDE 'INC.ASM'"}, {2, 1, 3}},
      {"final line end", {" DB 2", " INCLUDE 'INC.ASM'", ""}, {2, 1, 3}},
      {"on the last line of an include", {" INCLUDE 'A.ASM'", " DB 4"}, {5, 1, 3, 4}},
      {"chain at the end", {" INCLUDE 'A.ASM'"}, {5, 1, 3}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.writeFile("INC.ASM", {" DB 1", "X DB 3"});
    dir.writeFile("A.ASM", {" DB 5", " INCLUDE 'INC.ASM'"});
    Options o = listingOnly();
    o.includes = true;
    auto r = assembleLines(dir, c.source, o);
    EXPECT_EQ(r.outcome.failed, 0) << c.name << ": " << r.outcome.message;
    EXPECT_EQ(r.bytes(), c.bytes) << c.name;
    const std::vector<std::string> lines = listingLines(dir);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("X DB 3") != std::string::npos;
    })) << c.name;
  }
}

TEST(Driver, ViewsHideMacroAndIncludeLines) {
  TempDir dir;
  dir.writeFile("INC.ASM", {" DB 1", " M"});
  const std::vector<std::string> source = {" MACRO M", " DB 2", "$MACROEND", " INCLUDE 'INC.ASM'",
                                           " M", " NOP"};
  auto count = [&](bool macros, bool includes) {
    Options o = listingOnly();
    o.macros = macros;
    o.includes = includes;
    auto r = assembleLines(dir, source, o);
    EXPECT_EQ(r.outcome.failed, 0) << r.outcome.message;
    return listingLines(dir).size();
  };
  // 5 header lines, 6 source lines; 2 include lines, 2 macro body lines
  // (one of them from the include file); the symbol section is empty.
  EXPECT_EQ(count(false, false), 5u + 6u);
  EXPECT_EQ(count(true, false), 5u + 6u + 1u);
  EXPECT_EQ(count(false, true), 5u + 6u + 2u);
  EXPECT_EQ(count(true, true), 5u + 6u + 2u + 2u);
}

TEST(Driver, MacroCallLineShowsTheWordMacro) {
  TempDir dir;
  auto r = assembleLines(dir, {" ORG $C000", " MACRO M", " NOP", "$MACROEND", " M"}, listingOnly());
  ASSERT_EQ(r.outcome.failed, 0);
  auto lines = listingLines(dir);
  EXPECT_EQ(lines.back().substr(0, 14), " C000 macro   ");
}

TEST(Driver, SecondRunIsIndependentOfTheFirst) {
  TempDir dir;
  auto first = assembleLines(dir, {"A NOP", " MACRO M", " NOP", "$MACROEND", " SET V"});
  auto second = assembleLines(dir, {"A NOP", " MACRO M", " NOP", "$MACROEND", " SET V"});
  EXPECT_EQ(first.outcome.failed, 0);
  EXPECT_EQ(second.outcome.failed, 0) << second.outcome.message;
}

TEST(Driver, ObjectFileNamesAndOptionOff) {
  TempDir dir;
  Options o;
  o.object = true;
  o.kind = 'h';
  assembleLines(dir, {" NOP"}, o);
  EXPECT_TRUE(dir.exists("T.HEX"));
  o.kind = 's';
  assembleLines(dir, {" NOP"}, o);
  EXPECT_TRUE(dir.exists("T.S19"));
  EXPECT_FALSE(dir.exists("T.LST"));
  TempDir other;
  assembleLines(other, {" NOP"});
  EXPECT_FALSE(other.exists("T.HEX"));
  EXPECT_FALSE(other.exists("T.S19"));
}

// A failed run leaves the object file of the last good run as it was (no
// part of the failed one can pass for a whole), while its listing, which
// documents the failure, takes the listing's name. No temporary file stays.
TEST(Driver, FailedRunLeavesThePreviousObjectFileAndListsTheFailure) {
  TempDir dir;
  Options o;
  o.object = true;
  o.listing = true;
  auto good = assembleLines(dir, {" ORG $C000", " NOP"}, o);
  ASSERT_EQ(good.outcome.failed, 0);
  const std::string goodObject = dir.readFile("T.HEX");
  ASSERT_EQ(goodObject, ":01C00000013E\r\n:00000001FF\r\n");
  auto bad = assembleLines(dir, {" ORG $C000", " NOP", " NOP", " LDAA #$100"}, o);
  EXPECT_EQ(bad.outcome.failed, 1);
  EXPECT_EQ(dir.readFile("T.HEX"), goodObject);
  EXPECT_NE(dir.readFile("T.LST").find("***** FATAL ERROR *****"), std::string::npos);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"T.HEX", "T.LST"}));

  TempDir fresh;
  o.listing = false;
  EXPECT_EQ(assembleLines(fresh, {" NOP", " LDAA #$100"}, o).outcome.failed, 1);
  EXPECT_FALSE(fresh.exists("T.HEX"));
}

// Outputs are written through a symbolic link to the file it names, with
// that file's mode; a FIFO in an output's place is refused without blocking.
TEST(Driver, OutputsGoThroughLinksKeepModesAndRefuseSpecialFiles) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "/out");
  dir.writeFile("out/real.hex", {"old"});
  ::chmod((dir.path() + "/out/real.hex").c_str(), 0600);
  std::filesystem::create_symlink("out/real.hex", dir.path() + "/T.HEX");
  Options o;
  o.object = true;
  ASSERT_EQ(assembleLines(dir, {" ORG $C000", " NOP"}, o).outcome.failed, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/T.HEX"));
  EXPECT_EQ(dir.readFile("out/real.hex"), ":01C00000013E\r\n:00000001FF\r\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() + "/out/real.hex").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  ASSERT_EQ(::mkfifo((dir.path() + "/T.LST").c_str(), 0644), 0);
  const int result = platform::testing::runInChild([&] {
    const auto r = assembleLines(dir, {" NOP"}, listingOnly());
    return r.outcome.failed == 1 && r.outcome.message.find("is a FIFO") != std::string::npos ? 0 : 1;
  });
  EXPECT_EQ(result, 0) << "-1: it hung";
}

TEST(Driver, OutputFileThatCannotBeCreatedFailsTheRun) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir.path() + "/T.LST").c_str(), 0700), 0);  // a directory in the way
  auto r = assembleLines(dir, {" NOP"}, listingOnly());
  EXPECT_EQ(r.outcome.failed, 1);
  EXPECT_FALSE(r.outcome.message.empty());
  EXPECT_EQ(r.outcome.errorSource[1], '!');
}

// A source whose own name is the name of an output (a listing or object
// file loaded into the editor, or an output name that links to the source)
// is never written over: the run fails naming the file, which keeps its
// bytes.
TEST(Driver, AnOutputThatWouldReplaceTheSourceFailsTheRun) {
  struct Case {
    const char* source;  // the file the editor text came from
    const char* link;    // when set: a link of this name to the source
    Options options;
    const char* output;
  };
  Options hex;
  hex.object = true;
  Options s19 = hex;
  s19.kind = 's';
  const Case cases[] = {
      {"P.LST", nullptr, listingOnly(), "P.LST"},
      {"p.hex", nullptr, hex, "p.hex"},
      {"P.S19", nullptr, s19, "P.S19"},
      {"P.ASM", "P.LST", listingOnly(), "P.LST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TempDir dir;
    const std::vector<std::string> lines{" ORG $C000", " NOP"};
    dir.writeFile(c.source, lines);
    if (c.link != nullptr) std::filesystem::create_symlink(c.source, dir.path() + "/" + c.link);
    const std::string before = dir.readFile(c.source);
    const AssemblyOptions run{.listingOn = c.options.listing, .objectOn = c.options.object,
                              .objectKind = c.options.kind};
    AssemblyOutcome outcome;
    assemble(dir.path() + "/" + c.source, testing::editorText(lines), run, outcome);
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(outcome.errorSource[1], '!');
    EXPECT_NE(outcome.message.find(c.output), std::string::npos) << outcome.message;
    EXPECT_EQ(dir.readFile(c.source), before);
  }
}

class RecordingProgress final : public AssemblyProgress {
 public:
  void passStarted(int pass) override { events.push_back("pass " + std::to_string(pass)); }
  void sourceChanged(std::string_view name) override {
    events.push_back("source " + std::string(name.empty() ? "(editor)" : name));
  }
  void lineRead(std::uint16_t total, std::uint16_t line) override {
    events.push_back("line " + std::to_string(total) + " " + std::to_string(line));
  }
  void labelDefined(std::uint16_t count) override {
    events.push_back("labels " + std::to_string(count));
  }
  std::vector<std::string> events;
};

// The events of a run with an include file, in order: pass 2 counts from
// the start again, the include file's last line is counted as its own, and
// leaving the file is reported before the line read after it (whose
// number is then the editor text's).
TEST(Driver, ProgressEvents) {
  TempDir dir;
  RecordingProgress progress;
  AssemblyHooks hooks;
  hooks.progress = &progress;
  AssemblyOutcome outcome;
  dir.writeFile("INC.ASM", {" NOP", " NOP", "C NOP"});
  const std::string text = testing::editorText({"A NOP", " INCLUDE 'INC.ASM'", "B NOP"});
  assemble(dir.path() + "/T.ASM", text, AssemblyOptions{}, outcome, hooks);
  ASSERT_EQ(outcome.failed, 0);
  const std::vector<std::string> expected = {
      "pass 1",   "source (editor)", "line 1 1",       "labels 1", "line 2 2",
      "source INC.ASM", "line 3 1", "line 4 2", "line 5 3", "labels 2",
      "source (editor)", "line 6 3", "labels 3",
      "pass 2",   "line 1 1",        "line 2 2",       "source INC.ASM", "line 3 1",
      "line 4 2", "line 5 3", "source (editor)", "line 6 3"};
  EXPECT_EQ(progress.events, expected);
}

// Without a listing and without progress to show, pass 2 reads no source:
// it works from what pass 1 kept of each line. With a listing it reads the
// sources again. Both must give the same code, object file and outcome,
// including the place of an error found in pass 2.
TEST(Driver, PassTwoGivesTheSameWithAndWithoutTheSources) {
  struct Case {
    const char* name;
    std::vector<std::string> source;
  };
  std::string fortyOneValues = " DB 1";
  for (int i = 0; i < 40; ++i) fortyOneValues += ",1";
  const Case cases[] = {
      {"forward references", {" ORG $C000", " JSR SUB", " LDAA LATER", " BRA AHEAD", "AHEAD NOP",
                              "SUB RTS", "LATER DB 1,NEXT,3", "NEXT EQU $44"}},
      {"error in pass 2 in an include", {" NOP", " INCLUDE 'INC.ASM'", " NOP"}},
      {"error on an include's last line", {" INCLUDE 'LAST.ASM'", " NOP"}},
      {"macro defined in an include", {" INCLUDE 'DEF.ASM'", " DB 2", " M 7", " M 8"}},
      {"error inside a macro", {" MACRO BAD", " NOP", " LDAA #%1", "$MACROEND", " BAD 5", " BAD $100"}},
      {"macro on the last line", {" MACRO M", "L%1 DB %1", " BNE L%1", "$MACROEND", " M 1"}},
      {"macro calling a macro", {" MACRO IN", " DB %1", "$MACROEND", " MACRO OUT", " IN %1",
                                 " DB 9", "$MACROEND", " OUT 5", " OUT 6"}},
      {"conditionals", {" SET A", " SETNOT B", " IF A", " DB 1", "#ELSEIF", " DB 2", "#ENDIF",
                        " IF B", " DB 3", ".ENDIF", " DB {LATE}", "LATE EQU 4"}},
      {"ORG, DS and BASE", {" ORG $10", " DB 1", " DS 3", " DB 2", " BASE !10", " DB 10",
                            " ORG $20", "X1 DW X1"}},
      {"passes that part", {" MACRO M", " NOP", "$ENDM", " NOP", "$MACROEND", "L2 NOP"}},
      {"undefined name", {" NOP", " LDX #NOWHERE"}},
      {"include on the last line", {" ORG $C000", " INCLUDE 'END.ASM'"}},
      {"error on the last line of a last include", {" NOP", " INCLUDE 'LAST.ASM'"}},
      {"macro called on an include's last line",
       {" MACRO M", "L%1 DB %1", " BNE L%1", "$MACROEND", " INCLUDE 'CALL.ASM'"}},
      {"macro defined on an include's last line",
       {" INCLUDE 'OPEN.ASM'", " DB 2", " M", "$MACROEND", " DB 3"}},
      {"too many data operands", {" NOP", fortyOneValues}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.writeFile("INC.ASM", {" DB 1", " LDAA #UNDEFINED", " DB 2"});
    dir.writeFile("LAST.ASM", {" DB 1", " LDAA #NONE"});
    dir.writeFile("DEF.ASM", {" MACRO M", " DB %1,FWD", " BRA FWD", "FWD NOP"});
    dir.writeFile("END.ASM", {" BRA T2", "T2 DB T3", " INCLUDE 'TAIL.ASM'"});
    dir.writeFile("TAIL.ASM", {"T3 DW T2,T3"});
    dir.writeFile("CALL.ASM", {" NOP", " M 3"});
    dir.writeFile("OPEN.ASM", {" DB 1", " MACRO M"});
    Options reading;
    reading.listing = true;
    reading.object = true;
    Options keeping;
    keeping.object = true;
    const testing::Result a = assembleLines(dir, c.source, reading);
    const std::string objectA = dir.readFile("T.HEX");
    const testing::Result b = assembleLines(dir, c.source, keeping);
    const std::string objectB = dir.readFile("T.HEX");
    EXPECT_EQ(a.outcome.failed, b.outcome.failed) << c.name;
    EXPECT_EQ(a.outcome.message, b.outcome.message) << c.name;
    EXPECT_EQ(a.errorSource(), b.errorSource()) << c.name;
    EXPECT_EQ(a.outcome.errorLine, b.outcome.errorLine) << c.name;
    EXPECT_EQ(a.bytes(), b.bytes()) << c.name;
    EXPECT_EQ(objectA, objectB) << c.name;
    // A failed run puts no object file in place.
    EXPECT_EQ(objectA.empty(), a.outcome.failed == 1) << c.name;
  }
}

// Rewrites a file when pass 2 starts, as an editor saving it in between
// would: the progress display is told of pass 2 before its first line.
class RewriteAtPassTwo final : public AssemblyProgress {
 public:
  RewriteAtPassTwo(const TempDir& dir, std::string name, std::vector<std::string> lines)
      : dir_(dir), name_(std::move(name)), lines_(std::move(lines)) {}
  void passStarted(int pass) override {
    if (pass == 2) dir_.writeFile(name_, lines_);
  }
  void sourceChanged(std::string_view) override {}
  void lineRead(std::uint16_t, std::uint16_t) override {}
  void labelDefined(std::uint16_t) override {}

 private:
  const TempDir& dir_;
  std::string name_;
  std::vector<std::string> lines_;
};

// A label that pass 2 meets at another address than pass 1 gave it stops
// the run (the code built on pass 1's value would be wrong), naming the
// label and its line; a file rewritten without moving a label does not.
TEST(Driver, LabelMovedBetweenThePassesIsAPhaseError) {
  struct Case {
    const char* name;
    std::vector<std::string> passTwoInclude;  // INC.ASM as pass 2 reads it
    std::string message;                      // empty: the run succeeds
    std::string source;
    unsigned line;
  };
  const std::vector<std::string> passOneInclude = {" NOP", "L1 NOP", " BRA L1"};
  const Case cases[] = {
      {"lines inserted", {" NOP", " NOP", "L1 NOP", " BRA L1"}, "Phase error at label L1.",
       "INC.ASM", 3},
      {"label renamed", {" NOP", "L2 NOP", " BRA L2"}, "Phase error at label L2.", "INC.ASM", 2},
      {"same lines again", passOneInclude, "", "", 0},
      {"an operation changed", {" INCA", "L1 NOP", " BRA L1"}, "", "", 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.writeFile("INC.ASM", passOneInclude);
    RewriteAtPassTwo rewrite(dir, "INC.ASM", c.passTwoInclude);
    AssemblyHooks hooks;
    hooks.progress = &rewrite;
    AssemblyOutcome outcome;
    const std::string text = testing::editorText({" ORG $C000", " INCLUDE 'INC.ASM'", "L0 NOP"});
    assemble(dir.path() + "/T.ASM", text, AssemblyOptions{}, outcome, hooks);
    if (c.message.empty()) {
      EXPECT_EQ(outcome.failed, 0) << c.name << ": " << outcome.message;
      continue;
    }
    EXPECT_EQ(outcome.failed, 1) << c.name;
    EXPECT_EQ(outcome.message, c.message) << c.name;
    EXPECT_EQ(std::string(outcome.errorSource.data()), c.source) << c.name;
    EXPECT_EQ(outcome.errorLine, c.line) << c.name;
  }
}

// The passes can also read different lines from one unchanged text: a
// macro defined by a line of an expansion reads its body from the source
// below the call in pass 1, while pass 2 passes over the rest of the
// expansion, so the NOP after the inner MACRO line is code in pass 1 only.
// Before, the labels after it silently kept pass 1's values.
TEST(Driver, PassesThatReadDifferentLinesStopAtTheFirstMovedLabel) {
  TempDir dir;
  Options o = listingOnly();
  o.object = true;
  auto r = assembleLines(dir, {" MACRO OUTER", " MACRO INNER", " NOP", "$MACROEND", " OUTER",
                               "$MACROEND", "L2 NOP", "L3 NOP"},
                         o);
  EXPECT_EQ(r.outcome.failed, 1);
  EXPECT_EQ(r.errorSource(), "!");
  EXPECT_EQ(r.outcome.errorLine, 7);
  EXPECT_EQ(r.outcome.message, "Phase error at label L2.");
  const std::vector<std::string> lines = listingLines(dir);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], " ***** FATAL ERROR ***** ASSEMBLY ABORTED *****");
  EXPECT_EQ(lines.back(), "Phase error at label L2.");
}

// Labels inside macro expansions carry the expansion's number; pass 2
// numbers the expansions as pass 1 did, and EQU labels hold values, not
// addresses: neither is a phase error.
TEST(Driver, MacroLocalAndEquLabelsAreNoPhaseError) {
  TempDir dir;
  auto r = assembleLines(dir, {" ORG $C000", "K EQU $40", " MACRO M", "LOOP DECA", " BNE LOOP",
                               "$MACROEND", " M", "A NOP", " M", "B LDAA K"});
  EXPECT_EQ(r.outcome.failed, 0) << r.outcome.message;
  EXPECT_EQ(r.bytes(), (std::vector<std::uint8_t>{0x4A, 0x26, 0xFD, 0x01, 0x4A, 0x26, 0xFD, 0x96,
                                                  0x40}));
}

// A name that pass 1 reads one way and pass 2 another: a macro's local
// name that a name of the same spelling defined further down hides in
// pass 2, or an R/P register name that is a label further down. ORG, DS
// and EQU take pass 1's reading for the addresses and values of the lines
// after them, so a different reading in pass 2 stops the run at that line
// (before, the code after such a DS was placed at pass 2's address with
// pass 1's labels). The same lines without the later name assemble.
TEST(Driver, PlacementOrValueThatThePassesReadDifferentlyIsAPhaseError) {
  struct Case {
    const char* name;
    std::vector<std::string> source;
    std::string message;  // empty: the run succeeds with `bytes`
    unsigned line;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<std::string> reserve = {" ORG $C000", " MACRO BUF", "LEN EQU 4", " DS LEN",
                                            "$MACROEND", " BUF", "AFTER NOP", " DW AFTER"};
  const std::vector<std::string> place = {" MACRO PLACE", "AT EQU $C100", " ORG AT",
                                          "$MACROEND", " PLACE", "L NOP", " DW L"};
  auto with = [](std::vector<std::string> lines, const std::string& last) {
    lines.push_back(last);
    return lines;
  };
  const Case cases[] = {
      {"DS of a local name", with(reserve, "LEN EQU 10"), "Inside macro ... Phase error at label LEN.",
       6, {}},
      {"DS of a local name alone", reserve, "", 0, {0x01, 0xC0, 0x04}},
      {"ORG of a local name", with(place, "AT EQU $D000"), "Inside macro ... Phase error at label AT.",
       5, {}},
      {"ORG of a local name alone", place, "", 0, {0x01, 0xC1, 0x00}},
      {"EQU of a register name", {" ORG $C000", "V EQU R10", " LDX #V", "R10 NOP"},
       "Phase error at label V.", 2, {}},
      {"EQU of a register name alone", {" ORG $C000", "V EQU R10", " LDX #V"}, "", 0,
       {0xCE, 0x00, 0x10}},
      {"ORG of a register name it defines", {" ORG R10", "R10 NOP", " DW R10"}, "", 0,
       {0x01, 0x00, 0x10}},
  };
  for (bool listing : {false, true}) {
    for (const Case& c : cases) {
      TempDir dir;
      Options o;
      o.listing = listing;
      o.object = true;
      auto r = assembleLines(dir, c.source, o);
      if (c.message.empty()) {
        EXPECT_EQ(r.outcome.failed, 0) << c.name << ": " << r.outcome.message;
        EXPECT_EQ(r.bytes(), c.bytes) << c.name;
        continue;
      }
      EXPECT_EQ(r.outcome.failed, 1) << c.name << " listing " << listing;
      EXPECT_EQ(r.outcome.message, c.message) << c.name << " listing " << listing;
      EXPECT_EQ(r.errorSource(), "!") << c.name;
      EXPECT_EQ(r.outcome.errorLine, c.line) << c.name << " listing " << listing;
    }
  }
}

}  // namespace
}  // namespace vorn::asm_
