// Batch mode, end to end: the real executable with a command line, its exit
// code, its two output streams and the files it leaves.

#include "shell/batch_assemble.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vorn::shell {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

class BatchAssembleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vorn_batch_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  void writeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(dir_ + "/" + name, std::ios::binary);
    out << bytes;
  }
  std::string readFile(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& name) const {
    struct stat st;
    return stat((dir_ + "/" + name).c_str(), &st) == 0;
  }

  // Runs `vorn --assemble ARGS` with the scratch directory as the current
  // directory.
  // With hangGuard, a run still busy after a generous time is killed (and
  // counts as ended by a signal).
  Outcome run(const std::string& args, bool hangGuard = false) const {
    const std::string command = "cd '" + dir_ + "' && " + (hangGuard ? "timeout -s KILL 60 " : "") +
                                "'" VORN_EXECUTABLE "' --assemble " + args + " >'" + dir_ +
                                "/.out' 2>'" + dir_ + "/.err'";
    const int status = std::system(command.c_str());
    Outcome outcome;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = readFile(".out");
    outcome.err = readFile(".err");
    return outcome;
  }

  std::string dir_;
};

TEST_F(BatchAssembleTest, SuccessIsSilentAndWritesTheOutputsBesideTheSource) {
  ASSERT_EQ(std::system(("mkdir '" + dir_ + "/src'").c_str()), 0);
  writeFile("src/prog.asm", " ORG $C000\r\nSTART LDAA #1\r\n BRA START\r\n\x1A");
  const Outcome o = run("src/prog.asm --listing --object=s19 --cycles --macros --includes");
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  EXPECT_THAT(readFile("src/prog.s19"), HasSubstr("S107C000860120FC"));
  EXPECT_THAT(readFile("src/prog.lst"), HasSubstr(" C000 [02] 8601         2  START LDAA #1"));
  EXPECT_FALSE(exists("src/prog.hex"));
}

TEST_F(BatchAssembleTest, OptionsSelectTheOutputs) {
  writeFile("a.asm", " NOP\n");
  EXPECT_EQ(run("a.asm").exitCode, 0);
  EXPECT_FALSE(exists("a.lst"));
  EXPECT_FALSE(exists("a.hex"));
  EXPECT_EQ(run("a.asm --object=hex").exitCode, 0);
  EXPECT_EQ(readFile("a.hex"), ":0100000001FE\r\n:00000001FF\r\n");
  EXPECT_FALSE(exists("a.lst"));
}

TEST_F(BatchAssembleTest, FileIsFoundWithTheDefaultExtension) {
  writeFile("prog.asm", " NOP\r\n");
  writeFile("UPPER.ASM", " NOP\r\n");
  EXPECT_EQ(run("prog --object=hex").exitCode, 0);
  EXPECT_TRUE(exists("prog.hex"));
  EXPECT_EQ(run("UPPER --listing").exitCode, 0);
  EXPECT_TRUE(exists("UPPER.LST"));
}

TEST_F(BatchAssembleTest, FailuresNameSourceAndLine) {
  struct Case {
    const char* file;
    const char* args;
    const char* expected;
  } cases[] = {
      {"bad.asm", "bad.asm", "bad.asm:3: Unrecognized operation.\n"},
      {"bad.asm", "bad", "bad.asm:3: Unrecognized operation.\n"},
      {"inc.asm", "inc.asm", "INC.ASM:2: Parameter : invalid, too large, missing, or out of range\n"},
      {"mac.asm", "mac.asm", "mac.asm:5: Inside macro ... Parameter : invalid, too large, missing, "
                             "or out of range\n"},
      // The last line of an include file is that file's line; an include
      // on the text's last line is read; a file that includes itself nests.
      {"tail.asm", "tail.asm", "TAIL.ASM:3: Unrecognized operation.\n"},
      {"end.asm", "end.asm", "INC.ASM:2: Parameter : invalid, too large, missing, or out of range\n"},
      {"self.asm", "self.asm", "self.asm:1: Include directives nested too deep.\n"},
  };
  writeFile("bad.asm", " NOP\r\n NOP\r\n FOO\r\n NOP\r\n");
  // LF line ends.
  writeFile("INC.ASM", " NOP\n LDAA #$100\n NOP\n");
  writeFile("inc.asm", " NOP\r\n INCLUDE 'INC.ASM'\r\n NOP\r\n");
  writeFile("TAIL.ASM", " NOP\n NOP\n BOGUS");
  writeFile("tail.asm", " NOP\r\n NOP\r\n INCLUDE 'TAIL.ASM'\r\n NOP\r\n");
  writeFile("end.asm", " ORG $C000\r\n NOP\r\n INCLUDE 'INC.ASM'");
  writeFile("self.asm", " INCLUDE 'self.asm'\r\n");
  writeFile("mac.asm", " MACRO M\r\n LDAA #$100\r\n$MACROEND\r\n NOP\r\n M\r\n");
  for (const Case& c : cases) {
    const Outcome o = run(c.args);
    EXPECT_EQ(o.exitCode, 1) << c.args;
    EXPECT_EQ(o.err, c.expected) << c.args;
    EXPECT_EQ(o.out, "") << c.args;
  }
}

// The error line names the include file by the whole name its INCLUDE
// writes, however long: an editor must be able to open it.
TEST_F(BatchAssembleTest, AnErrorInAnIncludeFileWithALongNameNamesThatFile) {
  const std::string longName = std::string(90, 'l') + ".inc";
  writeFile(longName, " NOP\n BAD\n");
  writeFile("main.asm", " NOP\n INCLUDE '" + longName + "'\n NOP\n");
  const Outcome o = run("main.asm");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.err, longName + ":2: Unrecognized operation.\n");
}

// A source can name an include file whose name holds terminal commands
// (set the title, clear the screen); the error line on the terminal must
// show them, not carry them out.
TEST_F(BatchAssembleTest, AnIncludeNameWithControlCharactersReachesStderrEscaped) {
  const std::string name = "a\x1b]0;OWNED\x07\x1b[2J\xc2\x9b" "b.inc";
  writeFile(name, " NOP\n BAD\n");
  writeFile("main.asm", " NOP\n INCLUDE '" + name + "'\n");
  const Outcome o = run("main.asm");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.err, "a\\x1B]0;OWNED\\x07\\x1B[2J\\xC2\\x9Bb.inc:2: Unrecognized operation.\n");
}

TEST_F(BatchAssembleTest, LfFilesAndTheEndMarkAreReadAsTheEditorReadsThem) {
  // LF line ends; the second line is the error. Bytes after the end mark
  // are not part of the text.
  writeFile("lf.asm", " NOP\n FOO\n");
  EXPECT_EQ(run("lf.asm").err, "lf.asm:2: Unrecognized operation.\n");
  writeFile("z.asm", " NOP\r\n\x1A FOO\r\n");
  EXPECT_EQ(run("z.asm").exitCode, 0);
}

TEST_F(BatchAssembleTest, UnreadableOrTooLongFilesFail) {
  Outcome o = run("missing.asm");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.err, "vorn: missing.asm: No such file or directory\n");
  ASSERT_EQ(std::system(("mkdir '" + dir_ + "/d.asm'").c_str()), 0);
  o = run("d.asm");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.err, "vorn: d.asm: is a directory\n");
  // Special files are refused without blocking: a FIFO without a writer,
  // a device behind a link (the run is ended should it hang).
  ASSERT_EQ(::mkfifo((dir_ + "/pipe.asm").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", (dir_ + "/zero.asm").c_str()), 0);
  for (const char* name : {"pipe.asm", "zero.asm"}) {
    o = run(name, true);
    EXPECT_EQ(o.exitCode, 1) << name << " (137: it hung)";
    EXPECT_EQ(o.err, std::string("vorn: ") + name +
                         (name[0] == 'p' ? ": is a FIFO\n" : ": is a device\n"));
  }
  std::string big;
  while (big.size() <= 51352) big += " NOP ; a line of padding text\r\n";
  writeFile("big.asm", big);
  o = run("big.asm");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_THAT(o.err, HasSubstr("big.asm: too long for the editor text"));
}

// A make rule takes an object file newer than its source as up to date: a
// failing run must leave the last good one exactly as it was, never a
// partial one in its place.
TEST_F(BatchAssembleTest, AFailingRunLeavesThePreviousObjectFileUnchanged) {
  for (const char* kind : {"hex", "s19"}) {
    writeFile("prog.asm", " ORG $C000\r\n LDAA #1\r\n");
    ASSERT_EQ(run(std::string("prog.asm --object=") + kind).exitCode, 0) << kind;
    const std::string good = readFile(std::string("prog.") + kind);
    ASSERT_FALSE(good.empty());
    struct stat before {};
    ASSERT_EQ(::stat((dir_ + "/prog." + kind).c_str(), &before), 0);
    writeFile("prog.asm", " ORG $C000\r\n LDAA #2\r\n NOP\r\n FOO\r\n");
    const Outcome o = run(std::string("prog.asm --object=") + kind);
    EXPECT_EQ(o.exitCode, 1) << kind;
    EXPECT_EQ(o.err, "prog.asm:4: Unrecognized operation.\n") << kind;
    EXPECT_EQ(readFile(std::string("prog.") + kind), good) << kind;
    struct stat after {};
    ASSERT_EQ(::stat((dir_ + "/prog." + kind).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << kind;
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << kind;
  }
}

TEST_F(BatchAssembleTest, AnOutputThatCannotBeCreatedFailsTheRun) {
  writeFile("a.asm", " NOP\r\n");
  ASSERT_EQ(std::system(("mkdir '" + dir_ + "/a.lst'").c_str()), 0);  // in the way
  const Outcome o = run("a.asm --listing");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_THAT(o.err, StartsWith("a.asm:0: Cannot create listing file "));
  EXPECT_THAT(o.err, HasSubstr("a.lst"));
}

TEST_F(BatchAssembleTest, UsageErrorsExitWithTwo) {
  writeFile("a.asm", " NOP\r\n");
  for (const char* args : {"", "--listing", "a.asm --object", "a.asm --object=bin",
                           "a.asm --list", "a.asm b.asm", "a.asm -x", "a.asm --object=hex --object=s19",
                           "a.asm --object hex --object hex", "a.asm --cycles", "a.asm --macros --object=hex",
                           "a.asm --includes", "a.asm --listing=yes"}) {
    const Outcome o = run(args);
    EXPECT_EQ(o.exitCode, 2) << args;
    EXPECT_THAT(o.err, StartsWith("vorn: ")) << args;
    EXPECT_THAT(o.err, HasSubstr("usage: vorn")) << args;
    EXPECT_EQ(o.out, "") << args;
  }
}

TEST(BatchRequest, ParsesTheSixOptions) {
  BatchRequest r;
  std::string error;
  ASSERT_TRUE(parseBatchRequest({"--cycles", "x", "--object=s19", "--macros", "--listing"}, r, error)) << error;
  EXPECT_EQ(r.fileName, "x");
  EXPECT_TRUE(r.object);
  EXPECT_EQ(r.objectKind, 's');
  EXPECT_TRUE(r.cycles);
  EXPECT_TRUE(r.macros);
  EXPECT_TRUE(r.listing);
  EXPECT_FALSE(r.includes);
  // The option's argument as the next argument; "--" before a file named
  // like an option.
  ASSERT_TRUE(parseBatchRequest({"--object", "hex", "--listing", "--includes", "--", "-odd.asm"}, r, error))
      << error;
  EXPECT_EQ(r.fileName, "-odd.asm");
  EXPECT_EQ(r.objectKind, 'h');
  EXPECT_TRUE(r.listing);
  EXPECT_TRUE(r.includes);
  EXPECT_FALSE(r.cycles);
}

TEST(BatchRequest, UsageErrorsSayWhy) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"a.asm", "--object=hex", "--object", "s19"}, "--object given twice"},
      {{"a.asm", "--object=bin"}, "unknown object kind bin (hex or s19)"},
      {{"a.asm", "--object"}, "--object needs an argument"},
      {{"a.asm", "--cycles"}, "--cycles needs --listing: the cycle counts are a column of the listing"},
      {{"--macros", "a.asm"}, "--macros needs --listing: it lists the lines of macro expansions"},
      {{"a.asm", "--includes", "--object=s19"}, "--includes needs --listing: it lists the lines of include files"},
      {{"a.asm", "--list"}, "unknown option --list"},  // an abbreviation is no option
      {{"a.asm", "--listing=yes"}, "--listing takes no argument"},
      {{"a.asm", "-l"}, "unknown option -l"},
      {{"a.asm", "b.asm"}, "more than one file: a.asm, b.asm"},
      {{"--listing"}, "--assemble needs a file"},
  };
  for (const auto& c : cases) {
    BatchRequest r;
    std::string error;
    EXPECT_FALSE(parseBatchRequest(c.args, r, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace vorn::shell
