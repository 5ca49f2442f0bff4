// The workbench through the headless backend: key scripts in, the screen
// as it stood at every key wait and the files on disk out.

#include "shell/workbench.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "editor/file_access.h"
#include "editor/key_list.h"
#include "platform/child_process_guard.h"
#include "platform/file_names.h"
#include "screen/headless_backend.h"
#include "shell/function_key_line.h"
#include "shell/messages.h"
#include "shell/workbench_fixture.h"

namespace vorn::shell {
namespace {

namespace fs = std::filesystem;

using testing::rowOf;
using testing::showsText;

class WorkbenchTest : public testing::WorkbenchFixture {};

constexpr std::string_view kSaveOnExit = "File modified. Save it? ( Y / N / <ESC> ) ";
constexpr std::string_view kSaveFirst = "File modified. Save it? (Y/N) ";

// ---- the exit keys ----

TEST(ShellExitKeys, EntriesInCodeOrder) {
  struct Row {
    std::string keys;
    int code;
  };
  const Row rows[] = {
      {std::string("\x00\x3F", 2), kExitF5},      {std::string("\x00\x3E", 2), kExitF4},
      {"\x82", kExitErrorBar},                       {std::string("\x00\x44", 2), kExitF10},
      {std::string("\x00\x3D", 2), kExitF3},      {std::string("\x00\x3C", 2), kExitF2},
      {std::string("\x00\x60", 2), kExitCtrlF3},  {std::string("\x00\x3B", 2), kExitF1},
      {std::string("\x00\x2D", 2), kExitAltX},    {std::string("\x00\x43", 2), kExitF9},
      {std::string("\x00\x41", 2), kExitF7},      {"\x83", kExitReopenComm},
  };
  const std::string_view list = shellExitKeys();
  EXPECT_EQ(editor::entryCount(list), 12);
  EXPECT_EQ(list.back(), '\0');
  for (const Row& r : rows) {
    const editor::ListLookup found = editor::lookUpSequence(list, r.keys);
    EXPECT_EQ(found.match, editor::ListMatch::kEqual) << r.code;
    EXPECT_EQ(found.index, r.code);
  }
  // Scan codes are compared exactly: Shift-F5 is no exit key.
  EXPECT_EQ(editor::lookUpSequence(list, std::string("\x00\x58", 2)).match, editor::ListMatch::kNone);
}

// ---- the first screen ----

TEST_F(WorkbenchTest, FirstScreenShowsLegendStatusRowAndBlackRows) {
  write("prog.asm", "one\ntwo\n");
  EXPECT_EQ(runWith("prog.asm", "<F5>"), 0);
  ASSERT_EQ(backend.snapshots.size(), 1u);
  const screen::CellGrid& g = backend.snapshots[0];
  const std::string legend = plainText(buildFunctionKeyLine());
  EXPECT_EQ(rowOf(g, 25), legend);
  // Leading blank and key names in palette entry 1 (0x0E), labels in 2 (0x07).
  EXPECT_EQ(g.at(25, 1).attr, 0x0E);   // the leading blank
  EXPECT_EQ(g.at(25, 2).attr, 0x0E);   // F of F1
  EXPECT_EQ(g.at(25, 3).attr, 0x0E);   // 1
  EXPECT_EQ(g.at(25, 4).attr, 0x07);   // -Help
  EXPECT_EQ(g.at(25, 72).attr, 0x0E);  // F of F10
  EXPECT_EQ(g.at(25, 74).attr, 0x0E);  // 0
  EXPECT_EQ(g.at(25, 75).attr, 0x07);  // -Menu
  // The editor's status row names the file; its text rows follow.
  EXPECT_NE(rowOf(g, 1).find("prog.asm"), std::string::npos) << rowOf(g, 1);
  EXPECT_EQ(rowOf(g, 2, 1, 3), "one");
  EXPECT_EQ(rowOf(g, 3, 1, 3), "two");
  // Rows below the text are blank on black.
  for (int r = 5; r <= 24; ++r) {
    EXPECT_EQ(rowOf(g, r), std::string(80, ' ')) << "row " << r;
    EXPECT_EQ(g.at(r, 1).attr & 0x70, 0) << "row " << r;
  }
  // The end clears the whole screen.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(rowOf(screen.grid(), r), std::string(80, ' ')) << "row " << r;
}

TEST_F(WorkbenchTest, StartUpLearnsTheEditorColoursAndBlanksTheScreen) {
  backend.type("<F5>");
  Workbench workbench(screen, clock, std::nullopt);
  ASSERT_TRUE(workbench.start());
  EXPECT_EQ(workbench.colours().frameColour, 0x0E);
  EXPECT_EQ(workbench.colours().labelColour, 0x07);
  EXPECT_EQ(workbench.colours().textColour, 0x03);
  EXPECT_EQ(workbench.colours().highlightColour, 0x1E);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(screen.grid().at(r, c), (screen::Cell{' ', 0x00}));
  EXPECT_EQ(workbench.startupFileName(), "NONAME.ASM");
  EXPECT_EQ(editor::fileName(workbench.session()), full("NONAME.ASM"));
  EXPECT_EQ(workbench.mainLoop(), 0);
}

TEST(WorkbenchMonochrome, ColoursComeFromTheMonochromePalette) {
  screen::HeadlessBackend backend;
  backend.setMonochrome(true);
  screen::Screen screen(backend);
  platform::FixedClock clock{platform::DateTime{}};
  Workbench workbench(screen, clock, std::string("/nonexistent-dir-for-vorn/x.asm"));
  // The load fails on the illegal name, but only after the session exists.
  EXPECT_FALSE(workbench.start());
  EXPECT_EQ(workbench.colours().frameColour, 0x0F);
  EXPECT_EQ(workbench.colours().textColour, 0x07);
}

TEST_F(WorkbenchTest, IllegalStartupNameEndsWithCodeOneWithoutAKey) {
  EXPECT_EQ(runWith("nodir/x", ""), 1);
  ASSERT_FALSE(backend.snapshots.size() > 0);
  const std::string message = "Illegal file name " + full("nodir/x.asm");
  EXPECT_NE(rowOf(screen.grid(), 12).find(message), std::string::npos) << rowOf(screen.grid(), 12);
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_TRUE(files().empty());
}

// A file that is there but cannot be read (the process's own memory file
// opens, then fails its first read) is not taken as a new, empty file of
// that name, which saving would put in its place.
TEST_F(WorkbenchTest, UnreadableStartupFileEndsWithCodeOneWithoutTakingItsName) {
  fs::create_symlink("/proc/self/mem", full("mem.asm"));
  EXPECT_EQ(runWith("mem", ""), 1);
  const std::string message = "Cannot read file " + full("mem.asm");
  EXPECT_NE(rowOf(screen.grid(), 12).find(message), std::string::npos) << rowOf(screen.grid(), 12);
  EXPECT_EQ(files(), std::vector<std::string>{"mem.asm"});
}

TEST_F(WorkbenchTest, IdleHookRecordsTheCursorRow) {
  write("prog.asm", "a\nb\nc\n");
  backend.type("<Down><Down><F9><F5>");
  Workbench workbench(screen, clock, std::string("prog.asm"));
  quiet(workbench);
  ASSERT_TRUE(workbench.start());
  EXPECT_EQ(workbench.mainLoop(), 0);
  // The last key wait was with the cursor on the third text line (row 4).
  EXPECT_EQ(workbench.cursorRow(), 4);
}

// The bytes 0x82 and 0x83 are exit keys when a command queues them for the
// next run; 0x82's command (the error display) returns to the editor, 0x83
// opens the communication window (comm_command_test.cc). Were the queued
// byte not matched, it would be typed into the text.
class QueuedExitKey : public WorkbenchTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(QueuedExitKey, EndsTheRunAndReturnsToTheEditor) {
  // The error display of 0x82 waits for Esc.
  if (std::string_view(GetParam()) == "\x82") backend.type("<Esc>");
  backend.type("x<^K><^D>");
  Workbench workbench(screen, clock, std::nullopt);
  ASSERT_TRUE(workbench.start());
  workbench.queueKeys(GetParam());
  EXPECT_EQ(workbench.mainLoop(), 0);
  EXPECT_TRUE(backend.exhausted());
  EXPECT_EQ(read("NONAME.ASM"), "x");
  for (const auto& g : backend.snapshots) EXPECT_EQ(rowOf(g, 25), plainText(buildFunctionKeyLine()));
}

INSTANTIATE_TEST_SUITE_P(Bytes, QueuedExitKey, ::testing::Values("\x82"));

// Typed at the keyboard the same bytes are the letters e acute and a
// circumflex of code page 437: text, not the end of the run.
TEST_F(WorkbenchTest, TypedHighBytesAreTextEvenWhereTheyAreQueuedExitKeys) {
  EXPECT_EQ(runWith(std::nullopt, "<x82>t<x83><^K><^D>"), 0);
  EXPECT_EQ(read("NONAME.ASM"), "\x82t\x83");
}

// ---- ending: F5, Alt-X, Ctrl-K Ctrl-D ----

struct EndCase {
  const char* name;
  const char* script;   // typed into prog.asm ("old\n")
  int prompts;          // how many key waits showed the F5 question
  const char* onDisk;   // prog.asm afterwards
  bool backup;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class F5Ending : public WorkbenchTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(F5Ending, AsksOnlyForAModifiedText) {
  const EndCase& c = GetParam();
  write("prog.asm", "old\n");
  EXPECT_EQ(runWith("prog.asm", c.script), 0);
  EXPECT_EQ(framesShowing(kSaveOnExit), c.prompts);
  EXPECT_EQ(read("prog.asm"), c.onDisk);
  EXPECT_EQ(exists("prog.bak"), c.backup);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, F5Ending,
    ::testing::Values(EndCase{"Unmodified", "<F5>", 0, "old\n", false},
                      EndCase{"Yes", "x<F5>y", 1, "xold\n", true},
                      EndCase{"YesAfterOtherKeys", "x<F5>q<Enter>Y", 3, "xold\n", true},
                      EndCase{"No", "x<F5>n", 1, "old\n", false},
                      // Esc goes back to the editor with the text as it was.
                      EndCase{"EscThenSave", "x<F5><Esc>y<F5>y", 2, "xyold\n", true},
                      // Pasted text answers no question: only a typed key
                      // decides whether the text is saved or discarded.
                      EndCase{"PastedNoIsNoAnswer", "x<F5><Paste>no</Paste>y", 4, "xold\n", true},
                      EndCase{"PastedYesIsNoAnswer", "x<F5><Paste>yes</Paste>n", 5, "old\n", false},
                      EndCase{"PastedEscIsNoAnswer", "x<F5><Paste><Esc></Paste>y", 3, "xold\n", true},
                      EndCase{"AltXPastedNoIsNoAnswer", "x<Alt-X><Paste>n</Paste>y", 0, "xold\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkbenchTest, AltXAnsweredNoEndsWithoutSaving) {
  EXPECT_EQ(runWith(std::nullopt, "x<Alt-X>n"), 0);
  EXPECT_EQ(framesShowing(kSaveFirst), 1);
  EXPECT_TRUE(files().empty());
}

// The Save-as prompt that follows the question of an ending key shows one
// frame: the question's box, wider than the prompt for F5, is gone.
TEST_F(WorkbenchTest, SaveAsAfterTheEndingQuestionShowsOneFrame) {
  for (const char* script : {"x<F5>y<Esc><F5>n", "x<Alt-X>y<Esc><F5>n"}) {
    SCOPED_TRACE(script);
    backend.snapshots.clear();
    EXPECT_EQ(runWith(std::nullopt, script), 0);
    ASSERT_EQ(framesShowing(" Save as : "), 1);
    const screen::CellGrid& g = *std::find_if(backend.snapshots.begin(), backend.snapshots.end(),
                                              [](const screen::CellGrid& f) { return showsText(f, " Save as : "); });
    const struct {
      int row;
      std::uint8_t left, right;
    } edges[] = {{11, 0xD5, 0xB8}, {12, 0xB3, 0xB3}, {13, 0xD4, 0xBE}};
    for (const auto& e : edges) {
      std::vector<int> frameColumns;
      for (int c = 1; c <= 80; ++c) {
        const std::uint8_t ch = g.at(e.row, c).ch;
        if (ch == 0xD5 || ch == 0xB8 || ch == 0xB3 || ch == 0xD4 || ch == 0xBE) frameColumns.push_back(c);
      }
      EXPECT_EQ(frameColumns, (std::vector<int>{10, 60})) << "row " << e.row;
      EXPECT_EQ(g.at(e.row, 10).ch, e.left) << "row " << e.row;
      EXPECT_EQ(g.at(e.row, 60).ch, e.right) << "row " << e.row;
    }
    EXPECT_TRUE(files().empty());
  }
}

// An illegal name at the Save-as prompt of an ending key is not an answer
// to discard the text: the program goes back to the editor with it.
TEST_F(WorkbenchTest, EndingKeyWithAnIllegalSaveAsNameKeepsEditing) {
  for (const char* script : {"x<Alt-X>ynodir/x<Enter><F9>", "x<F5>ynodir/x<Enter><F9>"}) {
    SCOPED_TRACE(script);
    EXPECT_EQ(runWith(std::nullopt, std::string(script) + "<F2>kept<Enter><F5>"), 0);
    EXPECT_EQ(read("kept.asm"), "x");
    fs::remove(dir_ / "kept.asm");
  }
}

// Start-up puts the six assembler options to their start values; the
// serial-line settings keep theirs.
TEST_F(WorkbenchTest, StartUpSetsTheAssemblerOptionDefaults) {
  Workbench workbench(screen, clock, std::nullopt);
  OptionSettings& o = workbench.options();
  asm_::AssemblyOptions& a = o.assembly;
  a.listingOn = a.objectOn = a.cycleCounterOn = a.macrosView = a.includesView = true;
  a.objectKind = 's';
  o.serial.baudRate = 1200;
  ASSERT_TRUE(workbench.start());
  EXPECT_FALSE(a.listingOn || a.objectOn || a.cycleCounterOn || a.macrosView || a.includesView);
  EXPECT_EQ(a.objectKind, 'h');
  EXPECT_EQ(o.serial.baudRate, 1200);
  backend.type("<F5>");
  EXPECT_EQ(workbench.mainLoop(), 0);
}

TEST_F(WorkbenchTest, AltXOnAnUnmodifiedTextEndsAtOnce) {
  write("prog.asm", "old\n");
  EXPECT_EQ(runWith("prog.asm", "<Alt-X>"), 0);
  EXPECT_EQ(framesShowing(kSaveFirst), 0);
}

TEST_F(WorkbenchTest, DoneCommandSavesTheUnnamedTextWithoutAsking) {
  EXPECT_EQ(runWith(std::nullopt, "x<^K><^D>"), 0);
  EXPECT_EQ(framesShowing(" Save as : "), 0);
  EXPECT_EQ(files(), (std::vector<std::string>{"NONAME.ASM"}));
  EXPECT_EQ(read("NONAME.ASM"), "x");
}

TEST_F(WorkbenchTest, DoneCommandAcceptsALetterAfterCtrlK) {
  write("prog.asm", "old\n");
  EXPECT_EQ(runWith("prog.asm", "x<^K>d"), 0);
  EXPECT_EQ(read("prog.asm"), "xold\n");
  EXPECT_EQ(read("prog.bak"), "old\n");
}

// ---- F2 ----

TEST_F(WorkbenchTest, F2OnANamedFileSavesWithABackup) {
  write("prog.asm", "old\r\n");
  EXPECT_EQ(runWith("prog.asm", "x<F2><F5>"), 0);
  EXPECT_EQ(read("prog.asm"), "xold\r\n\x1A");
  EXPECT_EQ(read("prog.bak"), "old\r\n");
  // Saved: F5 found nothing to ask about.
  EXPECT_EQ(framesShowing(kSaveOnExit), 0);
}

TEST_F(WorkbenchTest, F2OnTheUnnamedTextAsksForANameThatThenStays) {
  EXPECT_EQ(runWith(std::nullopt, "x<F2>new<Enter>y<F2><F5>"), 0);
  EXPECT_EQ(framesShowing(" Save as : "), 4);  // while "new" was typed and at Enter
  EXPECT_EQ(read("new.asm"), "xy");
  EXPECT_EQ(read("new.bak"), "x");
  EXPECT_FALSE(exists("NONAME.ASM"));
}

TEST_F(WorkbenchTest, SaveAsPromptIsTheFramedBox) {
  backend.type("<F2><Esc><F5>");
  EXPECT_EQ(runWith(std::nullopt, ""), 0);
  ASSERT_GE(backend.snapshots.size(), 2u);
  const screen::CellGrid& g = backend.snapshots[1];  // at the Esc
  EXPECT_EQ(g.at(11, 10).ch, 0xD5);
  EXPECT_EQ(g.at(13, 60).ch, 0xBE);
  EXPECT_EQ(g.at(11, 10).attr, 0x0E);
  EXPECT_NE(rowOf(g, 11, 10, 51).find(" Save as : "), std::string::npos);
  // The input field starts empty at row 12, column 11, with the cursor there.
  EXPECT_EQ(backend.cursors[1].row, 12);
  EXPECT_EQ(backend.cursors[1].column, 11);
  EXPECT_TRUE(files().empty());
}

// A save that cannot make its backup (the backup name is a directory that
// is not empty) fails with code 1: the message names the backup and waits
// for a key, the file is untouched, the text stays modified, and an ending
// key whose save failed goes back to the editor instead of ending the
// program with the text lost.
struct SaveFailureCase {
  const char* name;
  const char* script;
  int prompts;  // F5 questions afterwards
};
void PrintTo(const SaveFailureCase& c, std::ostream* os) { *os << c.name; }

class SaveFailure : public WorkbenchTest, public ::testing::WithParamInterface<SaveFailureCase> {};

TEST_P(SaveFailure, IsReportedAndTheTextStaysModified) {
  const SaveFailureCase& c = GetParam();
  write("prog.asm", "old\n");
  fs::create_directories(dir_ / "prog.bak" / "inside");
  EXPECT_EQ(runWith("prog.asm", c.script), 0);
  const std::string message = "Unable to create output file " + full("prog.bak") + " Hit any key ...";
  EXPECT_EQ(framesShowing(fitMessage(message)), 1);
  EXPECT_EQ(framesShowing(kSaveOnExit), c.prompts);
  EXPECT_EQ(read("prog.asm"), "old\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"prog.asm", "prog.bak"}));
  EXPECT_TRUE(fs::exists(dir_ / "prog.bak" / "inside"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFailure,
    ::testing::Values(SaveFailureCase{"F2", "x<F2><F9><F5>n", 1},
                      SaveFailureCase{"F5Yes", "x<F5>y<F9><F5>n", 2},
                      SaveFailureCase{"AltXYes", "x<Alt-X>y<F9><F5>n", 1},
                      SaveFailureCase{"DoneCommand", "x<^K><^D><F9><F5>n", 1},
                      // Ctrl-F3 does not reload over a text it failed to save.
                      SaveFailureCase{"CtrlF3Yes", "x<Ctrl-F3>y<F9><F5>n", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A save never writes into a FIFO, a device or a directory: the message
// says what holds the name. A name typed at Save as that could not be
// saved to does not become the text's name, so the next F2 asks again and
// the text can still be saved elsewhere.
struct SpecialNameCase {
  const char* name;
  const char* startup;  // nullptr: the unnamed text
  const char* script;
  const char* shownName;  // in the message (relative to the directory)
  const char* reason;
  const char* savedAs;  // where the text ends up
  const char* saved;    // and its bytes
};
void PrintTo(const SpecialNameCase& c, std::ostream* os) { *os << c.name; }

class SaveToSpecialName : public WorkbenchTest, public ::testing::WithParamInterface<SpecialNameCase> {};

TEST_P(SaveToSpecialName, IsRefusedSayingWhy) {
  const SpecialNameCase& c = GetParam();
  write("prog.asm", "old\n");
  ASSERT_EQ(::mkfifo(full("pipe.asm").c_str(), 0644), 0);
  fs::create_symlink("/dev/null", dir_ / "null.asm");
  const std::string message =
      "Unable to create output file " + (c.shownName[0] == '/' ? std::string(c.shownName) : full(c.shownName)) +
      ": " + c.reason + " Hit any key ...";
  const int result = platform::testing::runInChild([&] {
    backend.beforeKey = [&](int index) {
      if (index != 1 || !c.startup) return;  // after the x: the file becomes a FIFO
      fs::remove(dir_ / c.startup);
      ::mkfifo(full(c.startup).c_str(), 0644);
    };
    const int code = c.startup ? runWith(std::string(c.startup), c.script) : runWith(std::nullopt, c.script);
    if (code != 0 || !backend.exhausted()) return 1;
    if (framesShowing(fitMessage(message)) != 1) return 2;
    return read(c.savedAs) == c.saved ? 0 : 3;
  });
  EXPECT_EQ(result, 0) << "-1: it hung or aborted";
  EXPECT_TRUE(fs::is_fifo(dir_ / "pipe.asm"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveToSpecialName,
    ::testing::Values(
        // Asked first: the file changed on disk. The text goes out as a block.
        SpecialNameCase{"FileBecameAFifo", "prog.asm",
                        "x<F2>yq<Ctrl-PgUp><^K>b<Ctrl-PgDn><^K>k<^K>wother.asm<Enter><F5>n", "prog.asm",
                        "is a FIFO", "other.asm", "xold\n"},
        SpecialNameCase{"SaveAsFifo", nullptr, "x<F2>pipe<Enter>q<F2>new<Enter><F5>", "pipe.asm", "is a FIFO",
                        "new.asm", "x"},
        // Named through its link: the file that could not be replaced.
        SpecialNameCase{"SaveAsDevice", nullptr, "x<F2>null<Enter>q<F2>new<Enter><F5>", "/dev/null", "is a device",
                        "new.asm", "x"}),
    [](const auto& info) { return std::string(info.param.name); });

// Another program changed the file since it was loaded: saving over it
// asks first. N keeps the text in the editor (still modified: F5 asks
// again), Y saves, and the other change is the backup.
struct ChangedOnDiskCase {
  const char* name;
  const char* script;  // 'x' typed, then the file is changed on disk
  const char* file;    // prog.asm afterwards
  const char* backup;  // prog.bak afterwards, nullptr for none
  int exitPrompts;     // F5 questions
};
void PrintTo(const ChangedOnDiskCase& c, std::ostream* os) { *os << c.name; }

class ChangedOnDisk : public WorkbenchTest, public ::testing::WithParamInterface<ChangedOnDiskCase> {};

TEST_P(ChangedOnDisk, IsAskedBeforeSaving) {
  const ChangedOnDiskCase& c = GetParam();
  write("prog.asm", "mine\n");
  backend.beforeKey = [&](int index) {
    if (index == 1) write("prog.asm", "theirs, longer\n");
  };
  EXPECT_EQ(runWith("prog.asm", c.script), 0);
  EXPECT_EQ(framesShowing("File changed on disk since it was loaded. Save anyway? (Y/N) "), 1);
  EXPECT_EQ(read("prog.asm"), c.file);
  if (c.backup) {
    EXPECT_EQ(read("prog.bak"), c.backup);
  } else {
    EXPECT_FALSE(exists("prog.bak"));
  }
  EXPECT_EQ(framesShowing(kSaveOnExit), c.exitPrompts);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedOnDisk,
    ::testing::Values(ChangedOnDiskCase{"F2No", "x<F2>n<F5>n", "theirs, longer\n", nullptr, 1},
                      ChangedOnDiskCase{"F2Yes", "x<F2>y<F5>", "xmine\n", "theirs, longer\n", 0},
                      // The done command does not end the program over a no.
                      ChangedOnDiskCase{"DoneNo", "x<^K><^D>n<F5>n", "theirs, longer\n", nullptr, 1},
                      ChangedOnDiskCase{"F5YesThenNo", "x<F5>yn<F5>n", "theirs, longer\n", nullptr, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- F3 and Ctrl-F3 ----

TEST_F(WorkbenchTest, F3WithANewNameGivesAnEmptyTextUnderThatName) {
  write("prog.asm", "old\n");
  EXPECT_EQ(runWith("prog.asm", "<F3>fresh<Enter>z<^K><^D>"), 0);
  EXPECT_EQ(read("fresh.asm"), "z");
  EXPECT_FALSE(exists("fresh.bak"));
  EXPECT_EQ(read("prog.asm"), "old\n");
  EXPECT_EQ(framesShowing(" File to Load : "), 6);  // f r e s h Enter
}

TEST_F(WorkbenchTest, F3OnAModifiedTextOffersToSaveFirst) {
  write("prog.asm", "old\n");
  write("other.asm", "other\n");
  EXPECT_EQ(runWith("prog.asm", "x<F3>y<Esc><F3>other<Enter><F5>"), 0);
  EXPECT_EQ(framesShowing(kSaveFirst), 1);
  EXPECT_EQ(read("prog.asm"), "xold\n");
  // The second F3 found the text saved and asked nothing.
}

// The typed name gets the default extension in the spelling of the
// platform's rule; the file loaded is then saved by Ctrl-K Ctrl-D.
struct TypedNameCase {
  const char* name;
  const char* existing;  // the one file there before
  const char* typed;
  const char* saved;     // the file that got the typed 'z'
};
void PrintTo(const TypedNameCase& c, std::ostream* os) { *os << c.name; }

class TypedName : public WorkbenchTest, public ::testing::WithParamInterface<TypedNameCase> {};

TEST_P(TypedName, LoadsTheFileItNames) {
  const TypedNameCase& c = GetParam();
  write(c.existing, "text\n");
  EXPECT_EQ(runWith(std::nullopt, std::string("<F3>") + c.typed + "<Enter>z<^K><^D>"), 0);
  EXPECT_EQ(read(c.saved), c.saved == std::string(c.existing) ? "ztext\n" : "z");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypedName,
    ::testing::Values(TypedNameCase{"LowerCase", "prog.asm", "prog", "prog.asm"},
                      TypedNameCase{"UpperCase", "PROG.ASM", "PROG", "PROG.ASM"},
                      TypedNameCase{"OtherSpellingExists", "prog.ASM", "prog", "prog.ASM"},
                      TypedNameCase{"OwnExtension", "notes.txt", "notes.txt", "notes.txt"},
                      TypedNameCase{"NewFileTakesTheRule", "other.asm", "Fresh", "Fresh.asm"}),
    [](const auto& info) { return std::string(info.param.name); });

struct IllegalNameCase {
  const char* name;
  bool named;            // started on prog.asm, else on the unnamed text
  const char* script;
  const char* shownName; // as typed, with the extension added
};
void PrintTo(const IllegalNameCase& c, std::ostream* os) { *os << c.name; }

class IllegalName : public WorkbenchTest, public ::testing::WithParamInterface<IllegalNameCase> {};

TEST_P(IllegalName, IsReportedAndNothingIsLoadedOrSaved) {
  const IllegalNameCase& c = GetParam();
  write("prog.asm", "old\n");
  fs::create_directory(dir_ / "sub.asm");
  write("prog;1.asm", "other\n");
  const std::vector<std::string> before = files();
  EXPECT_EQ(runWith(c.named ? std::optional<std::string>("prog.asm") : std::nullopt, c.script), 0);
  const std::string message = std::string("Illegal file name ") + c.shownName + " hit any key ...";
  EXPECT_EQ(framesShowing(message), 1);
  EXPECT_EQ(read("prog.asm"), "old\n");
  EXPECT_EQ(files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IllegalName,
    ::testing::Values(
        // The key after the message is taken whole; the text stays, so F5 ends at once.
        IllegalNameCase{"LoadIntoAMissingDirectory", true, "<F3>nodir/x<Enter><F10><F5>",
                        "nodir/x.asm"},
        // Save as refuses the name, the text stays unnamed and modified.
        IllegalNameCase{"SaveAsIntoAMissingDirectory", false, "x<F2>nodir/x<Enter><F9><Alt-X>n",
                        "nodir/x.asm"},
        // Names that loading would cut at a blank or a delimiter name
        // another file: refused at the prompt like names that cannot be made.
        IllegalNameCase{"LoadANameWithABlank", true, "<F3>my prog<Enter><F10><F5>", "my prog.asm"},
        IllegalNameCase{"LoadANameWithALeadingBlank", true, "<F3> prog<Enter><F10><F5>", " prog.asm"},
        IllegalNameCase{"LoadAnExistingNameWithADelimiter", true, "<F3>prog;1<Enter><F10><F5>",
                        "prog;1.asm"},
        IllegalNameCase{"SaveAsWithADelimiter", false, "x<F2>new+1<Enter><F9><Alt-X>n", "new+1.asm"}),
    [](const auto& info) { return std::string(info.param.name); });

// Something that exists but cannot be read is not loaded, at start-up or
// later, and nothing waits on it: a FIFO without a writer, a directory, a
// device behind a link. At start-up the program ends with code 1 and the
// reason; F3, Ctrl-F3 and Directory say the reason, wait for a key and
// keep the text. Each case runs in a child process that would be ended
// were it to hang.
struct UnreadableCase {
  const char* name;
  const char* script;  // from the start on first.asm, "" for the start-up case
  const char* startup;
  const char* shownName;  // in the message: full for a name that reached a load, else as typed
  const char* reason;
};
void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class Unreadable : public WorkbenchTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(Unreadable, IsRefusedWithItsReasonWithoutBlocking) {
  const UnreadableCase& c = GetParam();
  write("first.asm", "first\n");
  ASSERT_EQ(::mkfifo(full("pipe.asm").c_str(), 0644), 0);
  fs::create_directory(dir_ / "sub.asm");
  fs::create_symlink("/dev/null", dir_ / "null.asm");
  // Opens as a regular file, then fails its first read.
  fs::create_symlink("/proc/self/mem", dir_ / "mem.asm");
  const bool atStartUp = std::string(c.script).empty();
  const std::string shown = atStartUp ? full(c.shownName) : c.shownName;
  const std::string message = "Cannot read file " + shown + ": " + c.reason;
  const int result = platform::testing::runInChild([&] {
    backend.type(c.script);
    Workbench workbench(screen, clock, std::string(c.startup));
    const int code = workbench.run();
    if (atStartUp) {
      if (code != 1) return 1;
      if (workbench.fatalMessage() != message) return 2;
      return rowOf(screen.grid(), 12).find(message) != std::string::npos ? 0 : 3;
    }
    if (code != 0 || !backend.exhausted()) return 4;
    if (framesShowing(fitMessage(message + " hit any key ...")) != 1) return 5;
    return read("first.asm") == "xfirst\n" ? 0 : 6;  // the text stayed and was saved
  });
  EXPECT_EQ(result, 0) << "-1: it hung or aborted";
  EXPECT_TRUE(fs::is_fifo(dir_ / "pipe.asm"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Unreadable,
    ::testing::Values(
        UnreadableCase{"StartUpFifo", "", "pipe.asm", "pipe.asm", "is a FIFO"},
        UnreadableCase{"StartUpDirectory", "", "sub.asm", "sub.asm", "is a directory"},
        UnreadableCase{"StartUpDevice", "", "null.asm", "null.asm", "is a device"},
        // The modified text is not saved first (n), and stays.
        UnreadableCase{"F3Fifo", "x<F3>npipe<Enter>q<^K><^D>", "first.asm", "pipe.asm", "is a FIFO"},
        UnreadableCase{"F3Directory", "x<F3>nsub.asm<Enter>q<^K><^D>", "first.asm", "sub.asm",
                       "is a directory"},
        UnreadableCase{"F3Device", "x<F3>nnull<Enter>q<^K><^D>", "first.asm", "null.asm", "is a device"},
        // Found before the text is given up for it: the program goes on.
        UnreadableCase{"F3ReadFails", "x<F3>nmem<Enter>q<^K><^D>", "first.asm", "mem.asm", "a read failed"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl-F3 and Directory look before they offer to save or load: here the
// start-up file has turned into a FIFO meanwhile, and a FIFO is chosen in
// the list. Each runs in a child that would be ended were it to hang.
TEST_F(WorkbenchTest, CtrlF3RefusesAStartupFileThatBecameAFifo) {
  write("first.asm", "first\n");
  write("other.asm", "other\n");
  const std::string message = "Cannot read file " + full("first.asm") + ": is a FIFO hit any key ...";
  const int result = platform::testing::runInChild([&] {
    backend.beforeKey = [&](int index) {
      if (index != 7) return;  // the key after <F3>other<Enter>: Ctrl-F3
      fs::remove(dir_ / "first.asm");
      ::mkfifo(full("first.asm").c_str(), 0644);
    };
    if (runWith("first.asm", "<F3>other<Enter><Ctrl-F3>qx<^K><^D>") != 0) return 1;
    if (framesShowing(fitMessage(message)) != 1) return 2;
    return read("other.asm") == "xother\n" ? 0 : 3;
  });
  EXPECT_EQ(result, 0) << "-1: it hung or aborted";
}

TEST_F(WorkbenchTest, DirectoryRefusesAFifoBeforeOfferingToSave) {
  write("other.asm", "other\n");
  ASSERT_EQ(::mkfifo(full("pipe.asm").c_str(), 0644), 0);
  const std::string message = "Cannot read file " + full("pipe.asm") + ": is a FIFO hit any key ...";
  const int result = platform::testing::runInChild([&] {
    Workbench workbench(screen, clock, std::string("other.asm"));
    if (!workbench.start()) return 1;
    workbench.session().flags |= editor::kModified;
    backend.type("<Enter>p<Enter>q");  // mask *.asm, then "p" moves to pipe.asm
    workbench.directoryCommand();
    if (editor::fileName(workbench.session()) != full("other.asm")) return 2;
    if (framesShowing(fitMessage(message)) != 1) return 3;
    if (framesShowing(kSaveFirst) != 0) return 4;
    return backend.exhausted() ? 0 : 5;
  });
  EXPECT_EQ(result, 0) << "-1: it hung or aborted";
}

// An empty entry at a file-name prompt is a cancel: nothing is loaded or
// written (no hidden ".ASM" file), and the user is back in the editor with
// the text, also after an ending key's Save as - where Esc is a cancel
// too, not an answer to end without the text.
struct EmptyNameCase {
  const char* name;
  bool named;          // started on prog.asm, else on the unnamed text
  const char* script;  // ends the program
  const char* prog;    // prog.asm afterwards
  const char* kept;    // kept.asm afterwards, or nullptr for none
  bool backup = false;  // prog.bak holds the old prog.asm
};
void PrintTo(const EmptyNameCase& c, std::ostream* os) { *os << c.name; }

class EmptyName : public WorkbenchTest, public ::testing::WithParamInterface<EmptyNameCase> {};

TEST_P(EmptyName, IsACancel) {
  const EmptyNameCase& c = GetParam();
  write("prog.asm", "old\n");
  EXPECT_EQ(runWith(c.named ? std::optional<std::string>("prog.asm") : std::nullopt, c.script), 0);
  EXPECT_TRUE(backend.exhausted());
  EXPECT_EQ(framesShowing("Illegal file name"), 0);
  EXPECT_EQ(read("prog.asm"), c.prog);
  std::vector<std::string> expected{"prog.asm"};
  if (c.kept) {
    expected.push_back("kept.asm");
    EXPECT_EQ(read("kept.asm"), c.kept);
  }
  if (c.backup) {
    expected.push_back("prog.bak");
    EXPECT_EQ(read("prog.bak"), "old\n");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmptyName,
    ::testing::Values(EmptyNameCase{"LoadKeepsTheText", true, "<F3><Enter>z<^K><^D>", "zold\n", nullptr, true},
                      EmptyNameCase{"LoadOfBlanksKeepsTheText", true, "<F3>   <Enter>z<^K><^D>", "zold\n", nullptr,
                                    true},
                      EmptyNameCase{"SaveAsSavesNothing", false, "x<F2><Enter><F2>kept<Enter><F5>", "old\n", "x"},
                      EmptyNameCase{"SaveAsOfF5GoesBackToTheEditor", false, "x<F5>y<Enter>y<F2>kept<Enter><F5>",
                                    "old\n", "xy"},
                      EmptyNameCase{"SaveAsOfAltXGoesBackToTheEditor", false, "x<Alt-X>y<Enter><F2>kept<Enter><F5>",
                                    "old\n", "x"},
                      EmptyNameCase{"EscAtSaveAsOfF5GoesBackToTheEditor", false, "x<F5>y<Esc>y<F2>kept<Enter><F5>",
                                    "old\n", "xy"},
                      EmptyNameCase{"EscAtSaveAsOfAltXGoesBackToTheEditor", false,
                                    "x<Alt-X>y<Esc>y<Alt-X>ykept<Enter>", "old\n", "xy"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkbenchTest, CtrlF3ReopensTheStartupFileAfterAnotherLoad) {
  write("first.asm", "first\n");
  write("second.asm", "second\n");
  EXPECT_EQ(runWith("first.asm", "<F3>second<Enter><Ctrl-F3>x<^K><^D>"), 0);
  EXPECT_EQ(read("first.asm"), "xfirst\n");
  EXPECT_EQ(read("second.asm"), "second\n");
}

// A name on the command line is one argument, blanks and delimiters
// included: the workbench edits that file, and Ctrl-F3 reopens it, as
// batch mode assembles it. Nothing is made under a shorter name.
struct CommandLineNameCase {
  const char* name;
  const char* argument;
  const char* file;  // the file it names
};
void PrintTo(const CommandLineNameCase& c, std::ostream* os) { *os << c.name; }

class CommandLineName : public WorkbenchTest,
                        public ::testing::WithParamInterface<CommandLineNameCase> {};

TEST_P(CommandLineName, IsTheFileNamedWhole) {
  const CommandLineNameCase& c = GetParam();
  write(c.file, "text\n");
  write("other.asm", "other\n");
  EXPECT_EQ(runWith(c.argument, "<F3>other<Enter><Ctrl-F3>z<^K><^D>"), 0);
  EXPECT_EQ(read(c.file), "ztext\n");
  EXPECT_EQ(read("other.asm"), "other\n");
  std::vector<std::string> expected = {c.file, "other.asm"};
  const std::string backup = platform::backupName(c.file);
  expected.push_back(backup);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files(), expected);
  EXPECT_EQ(read(backup), "text\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineName,
    ::testing::Values(CommandLineNameCase{"Blank", "my prog.asm", "my prog.asm"},
                      CommandLineNameCase{"BlankWithoutExtension", "my prog", "my prog.asm"},
                      CommandLineNameCase{"Comma", "v1,2.asm", "v1,2.asm"},
                      CommandLineNameCase{"PlusAndEquals", "a+b=c", "a+b=c.asm"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkbenchTest, CtrlF3OnAModifiedTextOffersToSave) {
  write("first.asm", "first\n");
  write("second.asm", "second\n");
  EXPECT_EQ(runWith("first.asm", "<F3>second<Enter>x<Ctrl-F3>y<F5>"), 0);
  EXPECT_EQ(read("second.asm"), "xsecond\n");
  EXPECT_EQ(read("second.bak"), "second\n");
}

TEST_F(WorkbenchTest, CtrlF3OnAStartupFileWhoseDirectoryVanishedEndsWithCodeOne) {
  fs::create_directory(dir_ / "sub");
  write("sub/first.asm", "first\n");
  write("other.asm", "other\n");
  const std::string script = "<F3>other<Enter><Ctrl-F3>";
  // The directory goes away while the editor waits for Ctrl-F3.
  backend.beforeKey = [&](int index) {
    if (index == 7) fs::remove_all(dir_ / "sub");
  };
  backend.type(script);
  Workbench workbench(screen, clock, std::string("sub/first.asm"));
  EXPECT_EQ(workbench.run(), 1);
  EXPECT_TRUE(backend.exhausted());
  const std::string message = "Illegal file name " + full("sub/first.asm");
  EXPECT_EQ(workbench.fatalMessage(), message);
  EXPECT_NE(rowOf(screen.grid(), 12).find(message), std::string::npos);
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_FALSE(exists("sub"));
}

// ---- truncated load ----

TEST_F(WorkbenchTest, TruncatedLoadWarnsRingsAndKeepsTheFirstPart) {
  std::string big;
  while (big.size() <= editor::kStandardTextLimit) big += std::string(63, 'a') + "\n";
  write("big.asm", big);
  const std::string warning = "File TRUNCATED (Do not save) ... hit any key";
  // At start-up and again through F3; the key after each warning is taken
  // whole (F9 is an extended key) and nothing reaches the editor.
  EXPECT_EQ(runWith("big.asm", "<F9><F3>big<Enter><F9><F5>"), 0);
  EXPECT_EQ(framesShowing(warning), 2);
  EXPECT_EQ(backend.bells(), 2);
  EXPECT_EQ(read("big.asm"), big);
}

// Saving the cut text under the file's own name would replace the long
// file (and at the next save its backup): every such save asks first. N
// keeps the text in the editor; a Save as to another name asks nothing.
struct TruncatedSaveCase {
  const char* name;
  const char* startup;  // big.asm, or NONAME.ASM for the Save-as case
  const char* script;   // after the truncation warning's key
  int questions;
  bool fileKept;        // the start-up file still holds the whole text
  bool backupWhole;     // its backup holds the whole text
  const char* other;    // other.asm afterwards holds the cut text, or nullptr
};
void PrintTo(const TruncatedSaveCase& c, std::ostream* os) { *os << c.name; }

class TruncatedSave : public WorkbenchTest, public ::testing::WithParamInterface<TruncatedSaveCase> {};

TEST_P(TruncatedSave, AsksBeforeTheShorterTextReplacesTheFile) {
  const TruncatedSaveCase& c = GetParam();
  std::string big;
  while (big.size() <= editor::kStandardTextLimit) big += std::string(63, 'a') + "\n";
  write(c.startup, big);
  // The first part of the file, shorter than the file.
  const auto isCut = [&](const std::string& bytes) {
    return !bytes.empty() && bytes.size() < big.size() && big.compare(0, bytes.size(), bytes) == 0;
  };
  EXPECT_EQ(runWith(c.startup, std::string("<F9>") + c.script), 0);
  EXPECT_EQ(framesShowing("File was truncated at load. Save the shorter text anyway? (Y/N) "), c.questions);
  const std::string stem = fs::path(c.startup).stem().string();
  const std::string backup = stem + (stem == "big" ? ".bak" : ".BAK");
  EXPECT_EQ(read(c.startup) == big, c.fileKept);
  EXPECT_EQ(isCut(read(c.startup)), !c.fileKept);
  EXPECT_EQ(exists(backup) && read(backup) == big, c.backupWhole);
  if (c.other) {
    EXPECT_TRUE(isCut(read("other.asm")));
  } else {
    EXPECT_FALSE(exists("other.asm"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TruncatedSave,
    ::testing::Values(TruncatedSaveCase{"F2No", "big.asm", "<F2>n<F5>", 1, true, false, nullptr},
                      TruncatedSaveCase{"F2Yes", "big.asm", "<F2>y<F5>", 1, false, true, nullptr},
                      // The second save would replace the backup, the last whole copy.
                      TruncatedSaveCase{"SecondSaveAsksAgain", "big.asm", "<F2>y<F2>n<F5>", 2, false, true,
                                        nullptr},
                      // The ending keys go back to the editor with the text over a no.
                      TruncatedSaveCase{"DoneCommandNo", "big.asm", "x<^K><^D>n<F5>n", 1, true, false, nullptr},
                      TruncatedSaveCase{"F5YesThenNo", "big.asm", "x<F5>yn<F5>n", 1, true, false, nullptr},
                      TruncatedSaveCase{"SaveAsToAnotherName", "NONAME.ASM", "<F2>other<Enter><F5>", 0, true,
                                        false, "other.asm"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that gives more bytes than the size the file system claimed for
// it (it grew while being read) is cut at the text's room all the same,
// with the warning: the room is never passed.
class GrowingFiles : public editor::PosixFileAccess {
 public:
  bool readFile(const std::string&, std::size_t maxBytes, std::string& out,
                editor::ReadInfo& info) override {
    out.clear();
    while (out.size() < maxBytes + 4096) out += std::string(62, 'g') + "\r\n";  // more than asked for
    info = editor::ReadInfo{};
    info.complete = true;
    info.facts.exists = info.facts.regular = true;
    info.facts.size = 10;
    return true;
  }
};

TEST_F(WorkbenchTest, AFileLongerThanItClaimedIsCutWithTheWarning) {
  write("grow.asm", "small\n");
  GrowingFiles files;
  Workbench workbench(screen, clock, std::string("grow.asm"));
  workbench.session().files = &files;
  backend.type("<F9><F5>");
  ASSERT_TRUE(workbench.start());
  EXPECT_EQ(framesShowing("File TRUNCATED (Do not save) ... hit any key"), 1);
  EXPECT_EQ(backend.bells(), 1);
  EXPECT_EQ(editor::textLength(workbench.session()), editor::kStandardTextLimit - 5);
  workbench.session().files = &editor::realFileAccess();
  EXPECT_EQ(workbench.mainLoop(), 0);
}

// ---- Directory ----

struct DirectoryCase {
  const char* name;
  const char* script;    // mask input, then the pick list
  const char* loaded;    // the text's file afterwards
};
void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.name; }

class Directory : public WorkbenchTest, public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(Directory, PicksAFileToLoad) {
  const DirectoryCase& c = GetParam();
  write("alpha.asm", "alpha\n");
  write("beta.asm", "beta\n");
  write("bnotes.txt", "notes\n");
  write("my prog.asm", "mine\n");
  Workbench workbench(screen, clock, std::string("alpha.asm"));
  ASSERT_TRUE(workbench.start());
  backend.type(c.script);
  workbench.directoryCommand();
  EXPECT_TRUE(backend.exhausted());
  EXPECT_EQ(editor::fileName(workbench.session()), full(c.loaded));
  // The file's one line, as the editor holds it.
  std::string line = read(c.loaded);
  line.insert(line.size() - 1, "\r");
  EXPECT_EQ(editor::text(workbench.session()), line);
  EXPECT_TRUE(workbench.running());
  backend.type("<F5>");
  EXPECT_EQ(workbench.mainLoop(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Directory,
    ::testing::Values(
        // Accept the mask *.asm; "b" moves to the first item starting with it.
        DirectoryCase{"ChooseByLetter", "<Enter>b<Enter>", "beta.asm"},
        // The first typed character replaces the default mask.
        DirectoryCase{"OwnMask", "*.txt<Enter>b<Enter>", "bnotes.txt"},
        // A chosen name is a whole name, blanks and all: it is never cut
        // the way a typed name is.
        DirectoryCase{"NameWithABlank", "<Enter>m<Enter>", "my prog.asm"},
        DirectoryCase{"EscAtTheMask", "<Esc>", "alpha.asm"},
        DirectoryCase{"EmptyMaskIsACancel", "<^Y><Enter>", "alpha.asm"},
        DirectoryCase{"EscInTheList", "<Enter>b<Esc>", "alpha.asm"}),
    [](const auto& info) { return std::string(info.param.name); });

// Choosing a file replaces the text, so a modified text is offered for
// saving first, as Load does; a save that fails keeps the text.
struct DirectorySaveCase {
  const char* name;
  bool backupBlocked;  // alpha.bak is a directory that is not empty
  const char* answer;
  const char* loaded;
  bool saved;
};
void PrintTo(const DirectorySaveCase& c, std::ostream* os) { *os << c.name; }

class DirectorySave : public WorkbenchTest, public ::testing::WithParamInterface<DirectorySaveCase> {};

TEST_P(DirectorySave, OffersToSaveAModifiedTextFirst) {
  const DirectorySaveCase& c = GetParam();
  write("alpha.asm", "alpha\n");
  write("beta.asm", "beta\n");
  if (c.backupBlocked) fs::create_directories(dir_ / "alpha.bak" / "inside");
  Workbench workbench(screen, clock, std::string("alpha.asm"));
  ASSERT_TRUE(workbench.start());
  workbench.session().flags |= editor::kModified;
  backend.type(std::string("<Enter>b<Enter>") + c.answer);
  workbench.directoryCommand();
  EXPECT_EQ(framesShowing(kSaveFirst), 1);
  EXPECT_EQ(editor::fileName(workbench.session()), full(c.loaded));
  EXPECT_EQ(fs::is_regular_file(dir_ / "alpha.bak"), c.saved);
  backend.type(std::string(c.loaded) == "alpha.asm" ? "<F5>n" : "<F5>");
  EXPECT_EQ(workbench.mainLoop(), 0);
  EXPECT_TRUE(backend.exhausted());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirectorySave,
    ::testing::Values(DirectorySaveCase{"Yes", false, "y", "beta.asm", true},
                      DirectorySaveCase{"No", false, "n", "beta.asm", false},
                      DirectorySaveCase{"SaveFails", true, "y<F9>", "alpha.asm", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkbenchTest, DirectoryWindowAndMaskField) {
  Workbench workbench(screen, clock, std::nullopt);
  ASSERT_TRUE(workbench.start());
  backend.type("<Esc>");
  workbench.directoryCommand();
  ASSERT_EQ(backend.snapshots.size(), 1u);
  const screen::CellGrid& g = backend.snapshots[0];
  EXPECT_EQ(g.at(10, 20).ch, 0xD5);
  EXPECT_EQ(g.at(12, 40).ch, 0xBE);
  EXPECT_NE(rowOf(g, 10, 20, 21).find(" Directory "), std::string::npos);
  EXPECT_EQ(rowOf(g, 11, 21, 5), "*.asm");
  EXPECT_EQ(g.at(11, 21).attr, 0x1F);
  // The window is gone again afterwards.
  EXPECT_NE(screen.charAt(10, 20), 0xD5);
  backend.type("<F5>");
  EXPECT_EQ(workbench.mainLoop(), 0);
}

// ---- the copy written when the program is told to end ----

struct EmergencyCase {
  const char* name;
  const char* file;      // prog.asm before
  const char* script;
  int at;                // the copy is made when this key (from 0) is about to be read
  const char* copy;      // prog.asm.save, or nullptr for none
};
void PrintTo(const EmergencyCase& c, std::ostream* os) { *os << c.name; }

class EmergencyCopy : public WorkbenchTest, public ::testing::WithParamInterface<EmergencyCase> {};

TEST_P(EmergencyCopy, HoldsTheTextAsTyped) {
  const EmergencyCase& c = GetParam();
  write("prog.asm", c.file);
  Workbench* target = nullptr;
  bool ok = false;
  std::string savedAs = "unset";
  backend.beforeKey = [&](int index) {
    if (index == c.at) ok = target->saveEmergencyCopy(&savedAs, nullptr);
  };
  backend.type(c.script);
  Workbench workbench(screen, clock, std::string("prog.asm"));
  target = &workbench;
  workbench.run();
  EXPECT_TRUE(ok);
  EXPECT_EQ(read("prog.asm"), c.file);
  if (c.copy) {
    EXPECT_EQ(savedAs, full("prog.asm.save"));
    EXPECT_EQ(read("prog.asm.save"), c.copy);
  } else {
    EXPECT_EQ(savedAs, "unset");
    EXPECT_FALSE(exists("prog.asm.save"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmergencyCopy,
    ::testing::Values(
        // The cursor line's change is not stored in the text yet.
        EmergencyCase{"UnstoredCursorLine", "first line\n", "new <F5>n", 4, "new first line\n"},
        EmergencyCase{"StoredLines", "a\nb\n", "x<Down>y<F5>n", 3, "xa\nby\n"},
        EmergencyCase{"CrLfFileKeepsItsConvention", "a\r\nb\r\n", "x<F5>n", 1,
                      "xa\r\nb\r\n\x1A"},
        EmergencyCase{"UnmodifiedWritesNothing", "a\n", "<Down><F5>", 1, nullptr},
        // The cursor line's trailing blanks are not kept by the line
        // buffer; that is no change, as F5 finds too.
        EmergencyCase{"TrailingBlanksOfTheCursorLineAreNoChange", "a  \nb\n", "<End><F5>", 1, nullptr},
        // Between runs: the F5 question is on the screen.
        EmergencyCase{"AtTheShellsQuestion", "a\n", "z<F5>n", 2, "za\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The copy is always a new file: an existing copy is kept, and a link put
// under the name is not followed.
TEST_F(WorkbenchTest, EmergencyCopyNeverReplacesAFileOrFollowsALink) {
  write("prog.asm", "a\n");
  write("victim.txt", "victim\n");
  ASSERT_EQ(::symlink("victim.txt", "prog.asm.save"), 0);
  write("prog.asm.save.1", "an older copy\n");
  Workbench workbench(screen, clock, std::string("prog.asm"));
  ASSERT_TRUE(workbench.start());
  backend.type("x<F5>n");
  std::vector<std::string> copies;
  backend.beforeKey = [&](int index) {
    std::string savedAs;
    if (index == 1 && workbench.saveEmergencyCopy(&savedAs, nullptr)) copies.push_back(savedAs);
    if (index == 1 && workbench.saveEmergencyCopy(&savedAs, nullptr)) copies.push_back(savedAs);
  };
  workbench.mainLoop();
  EXPECT_EQ(copies, (std::vector<std::string>{full("prog.asm.save.2"), full("prog.asm.save.3")}));
  EXPECT_EQ(read("prog.asm.save.2"), "xa\n");
  EXPECT_EQ(read("victim.txt"), "victim\n");
  EXPECT_EQ(read("prog.asm.save.1"), "an older copy\n");
  EXPECT_TRUE(fs::is_symlink("prog.asm.save"));
}

}  // namespace
}  // namespace vorn::shell
