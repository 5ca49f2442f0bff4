// The assemble command in the workbench: the window and its progress, the
// success line, the outputs beside the source, and the ways to a failing
// line in the text or in an include file; the error display.

#include "shell/assemble_command.h"

#include <gtest/gtest.h>

#include "shell/assemble_window.h"
#include "shell/batch_assemble.h"
#include "shell/messages.h"
#include "shell/workbench_fixture.h"

namespace vorn::shell {
namespace {

namespace fs = std::filesystem;
using testing::rowOf;
using testing::showsText;

constexpr std::string_view kSuccess = "      Success  :  Hit any key      ";

class AssembleTest : public testing::WorkbenchFixture {
 protected:
  // A workbench started on `file`; the caller runs commands, then ends it
  // with end().
  Workbench& startOn(std::optional<std::string> file) {
    workbench_.emplace(screen, clock, std::move(file));
    EXPECT_TRUE(workbench_->start());
    return *workbench_;
  }
  // The main loop with `script`, which must end the program.
  void end(std::string_view script) {
    backend.type(script);
    EXPECT_EQ(workbench_->mainLoop(), 0);
    EXPECT_TRUE(backend.exhausted());
    EXPECT_EQ(backend.overrun(), 0);
  }
  // The frame at the first key read from `from` on that shows `text`; null
  // when none does.
  const screen::CellGrid* frameShowing(std::string_view text, std::size_t from = 0) {
    for (std::size_t i = from; i < backend.snapshots.size(); ++i)
      if (showsText(backend.snapshots[i], text)) return &backend.snapshots[i];
    return nullptr;
  }

  std::optional<Workbench> workbench_;
};

// ---- success ----

struct OutputCase {
  const char* name;
  asm_::AssemblyOptions options;
  std::vector<std::string> batchFlags;
  std::vector<std::string> files;  // in the directory afterwards
};
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class AssembleOutputs : public AssembleTest, public ::testing::WithParamInterface<OutputCase> {};

// The window with its texts, the blinking success line, the text, cursor
// and name unchanged, and the chosen outputs beside the source, as batch
// mode writes them from the same file.
TEST_P(AssembleOutputs, SuccessWritesTheChosenFilesBesideTheSource) {
  const OutputCase& c = GetParam();
  const std::string program = "START LDAA #$12\n STAA $40\n BRA START\n";
  fs::create_directory(dir_ / "batch");
  write("prog.asm", program);
  write("batch/prog.asm", program);
  std::vector<std::string> batchArgs = {full("batch/prog.asm")};
  batchArgs.insert(batchArgs.end(), c.batchFlags.begin(), c.batchFlags.end());
  ASSERT_EQ(runBatchAssemble(batchArgs), 0);

  Workbench& w = startOn("prog.asm");
  w.options().assembly = c.options;
  w.session().cursorOffset = 7;
  const std::string textBefore(editor::text(w.session()));
  backend.type("x");  // the key after the success line
  w.assemble();
  EXPECT_TRUE(backend.exhausted());
  EXPECT_EQ(editor::text(w.session()), textBefore);
  EXPECT_EQ(w.session().cursorOffset, 7u);
  EXPECT_EQ(editor::fileName(w.session()), full("prog.asm"));
  EXPECT_FALSE(editor::isModified(w.session()));

  ASSERT_FALSE(backend.snapshots.empty());
  const screen::CellGrid& g = backend.snapshots.back();
  EXPECT_EQ(g.at(10, 20).ch, 0xD5);
  EXPECT_EQ(g.at(20, 60).ch, 0xBE);
  EXPECT_EQ(rowOf(g, 10, 35, 10), " ASSEMBLE ");
  EXPECT_EQ(g.at(10, 35).attr, 0x0E);
  EXPECT_EQ(rowOf(g, 12, 24, 33), "Assembling : (editor)            ");
  EXPECT_EQ(rowOf(g, 14, 24, 15), "    Labels :  1");
  EXPECT_EQ(rowOf(g, 15, 24, 28), "     Lines :  Total  Current");
  EXPECT_EQ(rowOf(g, 16, 38, 8), "3      3");
  EXPECT_EQ(rowOf(g, 18, 24, 28), "         Pass 2 : assembling");
  EXPECT_EQ(rowOf(g, 19, 24, 35), kSuccess);
  EXPECT_EQ(g.at(19, 24).attr, 0x03 | 0x80);
  EXPECT_EQ(g.at(19, 58).attr, 0x03 | 0x80);
  EXPECT_EQ(g.at(12, 24).attr, 0x03);
  EXPECT_FALSE(backend.cursors.back().visible);
  // The window is gone, the normal cursor back.
  EXPECT_NE(screen.charAt(10, 20), 0xD5);
  EXPECT_TRUE(screen.cursorVisible());

  std::vector<std::string> expected = c.files;
  expected.insert(expected.begin(), {"batch", "prog.asm"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files(), expected);
  for (const char* object : {"prog.hex", "prog.s19"}) {
    if (exists(object)) {
      EXPECT_EQ(read(object), read(std::string("batch/") + object));
    }
  }
  if (exists("prog.lst")) {
    const std::string listing = read("prog.lst");
    EXPECT_NE(listing.find("8612"), std::string::npos) << listing;
    EXPECT_NE(listing.find("START LDAA #$12"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("[02]") != std::string::npos, c.options.cycleCounterOn) << listing;
    EXPECT_NE(listing.find(" Symbol Table "), std::string::npos) << listing;
  }
  end("<F5>");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AssembleOutputs,
    ::testing::Values(
        OutputCase{"Nothing", {}, {}, {}},
        OutputCase{"ListingAndS19", {.listingOn = true, .objectOn = true, .objectKind = 's'},
                   {"--listing", "--object=s19"}, {"prog.lst", "prog.s19"}},
        OutputCase{"Hex", {.objectOn = true, .objectKind = 'h'}, {"--object=hex"}, {"prog.hex"}},
        OutputCase{"ListingWithCycles", {.listingOn = true, .cycleCounterOn = true}, {"--listing", "--cycles"},
                   {"prog.lst"}}),
    [](const auto& info) { return std::string(info.param.name); });

// From the menu: the window over the open Assemble sub-menu, which closes
// after the run.
TEST_F(AssembleTest, FromTheMenuTheMenuClosesAfterTheRun) {
  write("prog.asm", " NOP\n");
  EXPECT_EQ(runWith("prog.asm", "<F10>aax<F5>"), 0);
  ASSERT_EQ(backend.snapshots.size(), 5u);
  const screen::CellGrid& atSuccess = backend.snapshots[3];
  EXPECT_EQ(rowOf(atSuccess, 19, 24, 35), kSuccess);
  EXPECT_EQ(atSuccess.at(24, 31).ch, 0xC0);  // the sub-menu's bottom left, below the window
  const screen::CellGrid& after = backend.snapshots[4];  // at F5: the editor
  EXPECT_EQ(rowOf(after, 2, 1, 4), " NOP");
  EXPECT_NE(rowOf(after, 25).find("F10-Menu"), std::string::npos);
  EXPECT_EQ(after.at(24, 31).ch, ' ');
}

// The window is on the terminal while a long run goes on: presented when
// it opens and then, paced by the clock, at least 50 ms of clock time
// apart. This clock moves 10 ms at every reading.
class TickingClock final : public platform::Clock {
 public:
  platform::DateTime now() const override { return {}; }
  std::int64_t milliseconds() const override { return ms_ += 10; }
  std::int64_t current() const { return ms_; }

 private:
  mutable std::int64_t ms_ = 0;
};

class PresentRecorder final : public screen::HeadlessBackend {
 public:
  explicit PresentRecorder(const TickingClock& clock) : clock_(clock) {}
  void present(const screen::CellGrid& grid, const screen::CursorState& cursor) override {
    HeadlessBackend::present(grid, cursor);
    frames.push_back({grid, clock_.current()});
  }
  struct Frame {
    screen::CellGrid grid;
    std::int64_t at;
  };
  std::vector<Frame> frames;

 private:
  const TickingClock& clock_;
};

TEST_F(AssembleTest, TheWindowIsPresentedAtABoundedRateWhileTheRunGoesOn) {
  std::string program;
  for (int i = 0; i < 4000; ++i) program += " NOP\n";
  write("long.asm", program);
  editor::EditorSession session;
  TickingClock ticking;
  PresentRecorder recorder(ticking);
  screen::Screen own(recorder);
  ASSERT_EQ(editor::create(session, own, editor::kStandardBufferSize, 1, 1, 80, 24, true, 0, ".ASM",
                           std::string_view("\x00", 1)),
            editor::kCreated);
  ASSERT_EQ(editor::load(session, "long.asm"), editor::kLoaded);
  recorder.type("x");
  const ShellColours colours;
  const AssembleCommandResult result =
      assembleCommand({own, colours, ticking, session, {}, [] { return 0; },
                       [](std::string_view) { return true; }});
  EXPECT_FALSE(result.failed);
  ASSERT_GE(recorder.frames.size(), 4u);
  // The first frame: the window before the run, no pass yet.
  EXPECT_EQ(rowOf(recorder.frames[0].grid, 12, 24, 21), "Assembling : (editor)");
  EXPECT_EQ(rowOf(recorder.frames[0].grid, 18, 24, 10), std::string(10, ' '));
  // Frames in the middle of the run, with the counts as they stood; the
  // last one with the success line.
  std::size_t during = 0;
  for (std::size_t i = 1; i + 1 < recorder.frames.size(); ++i) {
    const screen::CellGrid& g = recorder.frames[i].grid;
    EXPECT_NE(rowOf(g, 18, 24, 15), std::string(15, ' ')) << i;
    EXPECT_NE(rowOf(g, 19, 24, 35), kSuccess) << i;
    EXPECT_GE(recorder.frames[i].at - recorder.frames[i - 1].at, AssembleWindow::kPresentInterval);
    ++during;
  }
  EXPECT_GE(during, 2u);
  // 8000 lines in the two passes: a clock reading every 256 lines.
  EXPECT_LE(ticking.current(), 10 * (8000 / 256 + 1));
  EXPECT_EQ(rowOf(recorder.frames.back().grid, 19, 24, 35), kSuccess);
  editor::release(session);
}

// ---- an error in the editor text ----

TEST_F(AssembleTest, ErrorInTheTextPutsTheBarOnTheFailingLine) {
  write("prog.asm", "; start\n NOP\n FOO\n NOP\n");
  Workbench& w = startOn("prog.asm");
  backend.type(";");
  end("<F4>q<F4><Esc><F5>n");  // typed into the text, F4, keys during the error display
  EXPECT_EQ(framesShowing("save current file"), 0);
  EXPECT_EQ(framesShowing(" ERROR in "), 0);
  EXPECT_EQ(w.assemblyMessage(), "Unrecognized operation.");
  // The error display: at each key it read, the bar over the failing line
  // (row 4 below the status row) and the message on row 1.
  const std::string top = std::string("Unrecognized operation.  Hit <ESC>") + std::string(46, ' ');
  int shown = 0;
  for (std::size_t i = 0; i < backend.snapshots.size(); ++i) {
    const screen::CellGrid& g = backend.snapshots[i];
    if (rowOf(g, 1) != top) continue;
    ++shown;
    EXPECT_EQ(rowOf(g, 4, 1, 4), " FOO");
    for (int c = 1; c <= 80; ++c) {
      EXPECT_EQ(g.at(4, c).attr, 0x1E) << c;
      EXPECT_EQ(g.at(1, c).attr, 0x1E) << c;
    }
    EXPECT_FALSE(backend.cursors[i].visible);
  }
  EXPECT_EQ(shown, 3);  // q and F4 did not end it, Esc did
  // Back in the editor: the text as typed, the cursor on line 3.
  const screen::CellGrid& last = backend.snapshots.back();
  EXPECT_EQ(rowOf(last, 2, 1, 8), ";; start");
  EXPECT_EQ(last.at(4, 10).attr, 0x0E);
  EXPECT_EQ(backend.cursors.back().row, 4);
  EXPECT_EQ(read("prog.asm"), "; start\n NOP\n FOO\n NOP\n");
}

// ---- an error in an include file ----

struct IncludeCase {
  const char* name;
  bool modified;
  bool backupBlocked;  // main.bak is a directory that is not empty
  const char* answer;  // to "save current file?"
  bool includeLoaded;
  const char* mainOnDisk;
};
void PrintTo(const IncludeCase& c, std::ostream* os) { *os << c.name; }

class AssembleInclude : public AssembleTest, public ::testing::WithParamInterface<IncludeCase> {};

constexpr const char* kMain = " NOP\n INCLUDE 'inc.asm'\n NOP\n";
constexpr const char* kInclude = " NOP\n NOP\n BAD\n NOP\n";

TEST_P(AssembleInclude, LoadsTheIncludeFileWithTheCursorOnTheFailingLine) {
  const IncludeCase& c = GetParam();
  write("main.asm", kMain);
  write("inc.asm", kInclude);
  if (c.backupBlocked) fs::create_directories(dir_ / "main.bak" / "inside");
  Workbench& w = startOn("main.asm");
  // An editor run as the main loop makes it, ended by F4.
  backend.type(c.modified ? ";<F4>" : "<F4>");
  ASSERT_EQ(editor::run(w.session(), ""), kExitF4);
  const std::size_t before = backend.snapshots.size();
  backend.type("x");  // the key after " ERROR in "
  if (c.modified) backend.type(c.answer);
  if (c.backupBlocked) backend.type("x");  // the key after the save's failure
  w.assemble();
  EXPECT_TRUE(backend.exhausted());

  const screen::CellGrid* box = frameShowing(" ERROR in inc.asm... hit any key ", before);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->at(10, 20).ch, 0xD5) << "shown over the window";
  EXPECT_EQ(framesShowing("Error in inc.asm, save current file? (Y/N) "), c.modified ? 1 : 0);
  EXPECT_EQ(w.assemblyMessage(), "Unrecognized operation.");
  EXPECT_EQ(read("main.asm"), c.mainOnDisk);
  EXPECT_EQ(fs::is_regular_file(dir_ / "main.bak"), std::string(c.mainOnDisk) != kMain);
  if (c.includeLoaded) {
    EXPECT_EQ(editor::fileName(w.session()), full("inc.asm"));
    EXPECT_EQ(w.session().cursorOffset, 12u);  // line 3 of " NOP\r\n NOP\r\n BAD..."
    EXPECT_FALSE(editor::isModified(w.session()));
    // F4 now assembles the include file itself: an error in the editor
    // text, without a box, and its own listing.
    w.options().assembly.listingOn = true;
    end("<Esc><F4><Esc><F5>");
    EXPECT_EQ(framesShowing(" ERROR in "), 1);
    EXPECT_TRUE(exists("inc.lst"));
    EXPECT_FALSE(exists("main.lst"));
  } else {
    // The text stays, with the edit, and no error display follows.
    EXPECT_EQ(editor::fileName(w.session()), full("main.asm"));
    EXPECT_EQ(editor::text(w.session()).substr(0, 5), "; NOP");
    EXPECT_TRUE(editor::isModified(w.session()));
    EXPECT_EQ(framesShowing("Unable to create output file "), 1);
    end("<F5>n");
    EXPECT_EQ(framesShowing("Hit <ESC>"), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AssembleInclude,
    ::testing::Values(
        // The edits are lost, as answered.
        IncludeCase{"ModifiedNo", true, false, "n", true, kMain},
        // Saved with a backup first.
        IncludeCase{"ModifiedYes", true, false, "y", true, "; NOP\n INCLUDE 'inc.asm'\n NOP\n"},
        // The save fails: the text stays in the editor rather than being
        // lost under the include file.
        IncludeCase{"ModifiedYesSaveFails", true, true, "y", false, kMain},
        IncludeCase{"Unmodified", false, false, "", true, kMain}),
    [](const auto& info) { return std::string(info.param.name); });

// An include file named without an extension is loaded as the file the
// assembler read, not the name with ".ASM" added.
TEST_F(AssembleTest, AnIncludeFileIsLoadedByTheNameItWasReadUnder) {
  write("main.asm", " INCLUDE 'defs'\n NOP\n");
  write("defs", " NOP\n FOO\n NOP\n");
  Workbench& w = startOn("main.asm");
  backend.type("x");
  w.assemble();
  EXPECT_EQ(editor::fileName(w.session()), full("defs"));
  EXPECT_EQ(editor::text(w.session()), " NOP\r\n FOO\r\n NOP\r\n");
  EXPECT_EQ(w.session().cursorOffset, 6u);
  end("<Esc><F5>");
}

// An include file named by a long path is the file that is loaded and
// named in the box, by its whole name: a shortened name would be an empty
// new text or, cut just after a '/', the end of the program.
TEST_F(AssembleTest, AnIncludeFileWithALongNameIsLoadedByItsWholeName) {
  // The first is cut inside its file name, the second just after a '/'.
  for (const std::string& include :
       {std::string(60, 'd') + "/" + std::string(30, 'i') + ".asm", std::string(78, 'e') + "/inc.asm"}) {
    fs::create_directories(dir_ / fs::path(include).parent_path());
    write(include, " NOP\n BAD\n NOP\n");
    write("main.asm", " NOP\n INCLUDE '" + include + "'\n NOP\n");
    backend.snapshots.clear();
    Workbench& w = startOn("main.asm");
    backend.type("x");  // the key after " ERROR in "
    w.assemble();
    // Too long for the screen: the box shows its start and its end.
    EXPECT_EQ(framesShowing(fitMessage(" ERROR in " + include + "... hit any key ")), 1) << include;
    ASSERT_TRUE(w.running()) << w.fatalMessage();
    EXPECT_EQ(editor::fileName(w.session()), full(include));
    EXPECT_EQ(editor::text(w.session()), " NOP\r\n BAD\r\n NOP\r\n");
    EXPECT_EQ(w.session().cursorOffset, 6u);
    end("<Esc><F5>");
  }
}

// An error on the last line of an include file, or in a file included on
// the last line of the text, is no success: the include file is loaded
// with the bar on the failing line, its last one in the first case.
TEST_F(AssembleTest, AnErrorAtTheEndOfAnIncludeLoadsTheIncludeFile) {
  const struct {
    const char* name;
    const char* main;
    const char* include;
    std::size_t cursorOffset;
    const char* barLine;
  } cases[] = {
      {"last line of the include", " NOP\n INCLUDE 'inc.asm'\n NOP\n", " NOP\n NOP\n BAD", 12, " BAD"},
      {"include on the text's last line", " NOP\n INCLUDE 'inc.asm'", " NOP\n BAD\n NOP\n", 6, " BAD"},
  };
  for (const auto& c : cases) {
    write("main.asm", c.main);
    write("inc.asm", c.include);
    Workbench& w = startOn("main.asm");
    backend.type("x");  // the key after " ERROR in "
    w.assemble();
    EXPECT_EQ(framesShowing(kSuccess), 0) << c.name;
    EXPECT_EQ(framesShowing(" ERROR in inc.asm... hit any key "), 1) << c.name;
    EXPECT_EQ(editor::fileName(w.session()), full("inc.asm")) << c.name;
    EXPECT_EQ(w.session().cursorOffset, c.cursorOffset) << c.name;
    const std::size_t before = backend.snapshots.size();
    end("<Esc><F5>");
    const std::string top = std::string("Unrecognized operation.  Hit <ESC>") + std::string(46, ' ');
    bool barShown = false;
    for (std::size_t i = before; i < backend.snapshots.size(); ++i) {
      const screen::CellGrid& g = backend.snapshots[i];
      if (rowOf(g, 1) != top) continue;
      for (int row = 2; row <= 24; ++row)
        if (g.at(row, 1).attr == 0x1E) barShown = rowOf(g, row, 1, 4) == c.barLine;
    }
    EXPECT_TRUE(barShown) << c.name;
    backend.snapshots.clear();
    backend.cursors.clear();
  }
}

// ---- moveCursorToLine and showErrorLine ----

TEST_F(AssembleTest, MoveCursorToLine) {
  write("lines.asm", "a\nbb\n\nc");  // in memory: a CR LF bb CR LF CR LF c
  Workbench& w = startOn("lines.asm");
  const struct {
    unsigned line;
    std::size_t offset;
  } cases[] = {{0, 0}, {1, 0}, {2, 3}, {3, 7}, {4, 9}, {5, 10}, {100, 10}};
  for (const auto& c : cases) {
    moveCursorToLine(w.session(), c.line);
    EXPECT_EQ(w.session().cursorOffset, c.offset) << c.line;
  }
  end("<F5>");
}

TEST(ShowErrorLine, BarOnTheCursorRowMessageOnRowOneUntilEsc) {
  screen::HeadlessBackend backend;
  screen::Screen screen(backend);
  screen.writeString(7, 1, "  LDAA  #1", 0x0E);
  screen.normalCursor();
  const ShellColours colours;
  backend.type("a<F4><Enter><Esc>b");
  showErrorLine(screen, colours, 7, std::string(75, 'm'));
  EXPECT_EQ(backend.frames(), 4);  // one frame per key read: a, F4, Enter, Esc
  EXPECT_EQ(screen.rowText(7, 1, 10), "  LDAA  #1");
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(screen.attributeAt(7, c), 0x1E) << c;
    EXPECT_EQ(screen.attributeAt(1, c), 0x1E) << c;
  }
  // A long message gives way in its middle, so that "  Hit <ESC>" shows whole.
  EXPECT_EQ(screen.rowText(1), std::string(24, 'm') + "..." + std::string(42, 'm') + "  Hit <ESC>");
  EXPECT_EQ(screen.attributeAt(6, 1), 0x07);
  EXPECT_TRUE(screen.cursorVisible());
  backend.type("");
  EXPECT_FALSE(backend.exhausted());  // the b after Esc was left for the editor
}

// Row 1 always ends its text with the whole "  Hit <ESC>": messages up to
// 69 characters stand whole, longer ones lose their middle.
TEST(ShowErrorLine, HitEscShowsWholeAfterAnyMessage) {
  const struct {
    std::string message;
    const char* row;  // row 1, trailing blanks dropped
  } cases[] = {
      {"Inside macro ... Parameter : invalid, too large, missing, or out of range",
       "Inside macro ... Paramet...valid, too large, missing, or out of range  Hit <ESC>"},
      {std::string(69, 'x'), nullptr},
      {"Cannot create listing file /home/user/a/rather/long/directory/name/PROG.lst: is a directory.",
       "Cannot create listing fi...g/directory/name/PROG.lst: is a directory.  Hit <ESC>"},
  };
  for (const auto& c : cases) {
    screen::HeadlessBackend backend;
    screen::Screen screen(backend);
    backend.type("<Esc>");
    showErrorLine(screen, ShellColours{}, 7, c.message);
    std::string row = screen.rowText(1);
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, c.row ? std::string(c.row) : c.message + "  Hit <ESC>");
  }
}

}  // namespace
}  // namespace vorn::shell
