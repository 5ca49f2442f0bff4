// F1 (help) and F9 (DOS shell) through the headless backend: the
// workbench with key scripts, and the two commands on their own.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "screen/console.h"
#include "screen/headless_backend.h"
#include "screen/help_file.h"
#include "shell/dos_shell_command.h"
#include "shell/function_key_line.h"
#include "shell/help_command.h"
#include "shell/workbench.h"

namespace vorn::shell {
namespace {

namespace fs = std::filesystem;

// Keeps the frame shown at every key wait, and the one in the model when
// the terminal was handed to a child program. It types like a person who
// waits for the screen: no key is reported waiting, so the editor draws
// everything before it reads the next key.
class RecordingBackend : public screen::HeadlessBackend {
 public:
  bool keyWaiting() override { return false; }
  screen::Key readKey() override {
    shots.push_back(presented());
    return HeadlessBackend::readKey();
  }
  void suspend() override {
    if (screen) atSuspend = screen->grid();
    HeadlessBackend::suspend();
  }
  std::vector<screen::CellGrid> shots;
  screen::CellGrid atSuspend;
  const screen::Screen* screen = nullptr;
};

std::string rowOf(const screen::CellGrid& g, int row, int column = 1, int count = 80) {
  std::string s;
  for (int c = column; c < column + count && c <= 80; ++c) s += static_cast<char>(g.at(row, c).ch);
  return s;
}

bool showsText(const screen::CellGrid& g, std::string_view text) {
  for (int r = 1; r <= 25; ++r)
    if (rowOf(g, r).find(text) != std::string::npos) return true;
  return false;
}

constexpr std::string_view kProblem = "problem with help file - EDHELP.HLP  hit any key ...";
constexpr std::string_view kBanner = " *** Type EXIT to return to VORN ***";

class HelpAndShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vorn-help-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    oldCwd_ = fs::current_path();
    fs::create_directory(dir_ / "work");
    fs::create_directory(dir_ / "data");
    fs::current_path(dir_ / "work");
    backend.screen = &screen;
  }
  void TearDown() override {
    fs::current_path(oldCwd_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A help file of three topics; the second is long enough to scroll.
  std::string helpText() {
    std::string text = std::string(screen::kHelpSignature) + "\n@topic First\nfirst text\n@topic Second\n";
    for (int i = 1; i <= 30; ++i) text += "second " + std::to_string(i) + "\n";
    return text + "@topic Third\nthird text\n";
  }
  std::function<const char*(const char*)> comspec(std::string program) {
    comspec_ = std::move(program);
    return [this](const char* name) -> const char* {
      return std::string_view(name) == "COMSPEC" ? comspec_.c_str() : nullptr;
    };
  }
  // Runs the workbench on NONAME.ASM with the data directory given.
  int run(std::string_view script, const std::string& program = "true") {
    backend.type(script);
    Workbench workbench(screen, clock, std::nullopt);
    workbench.setHelpPlaces(HelpFilePlaces{{(dir_ / "data").string()}});
    workbench.setEnvironment(comspec(program));
    const int code = workbench.run();
    EXPECT_TRUE(backend.exhausted()) << "keys left over";
    EXPECT_EQ(backend.overrun(), 0) << "the workbench read past the script";
    return code;
  }

  RecordingBackend backend;
  screen::Screen screen{backend};
  platform::FixedClock clock{platform::DateTime{}};
  fs::path dir_;
  fs::path oldCwd_;
  std::string comspec_;
};

// ---- help ----

TEST_F(HelpAndShellTest, F1ShowsTheIndexAndTopicsAndEscapeReturnsToTheEditor) {
  write(dir_ / "data" / "EDHELP.HLP", helpText());
  // Shots: a b <F1> | index: <Right> <Enter> | topic: <Down> <Esc> | index: <Esc> | c ^K ^D
  EXPECT_EQ(run("ab<F1><Right><Enter><Down><Esc><Esc>c<^K><^D>"), 0);
  EXPECT_EQ(read(dir_ / "work" / "NONAME.ASM"), "abc");
  ASSERT_EQ(backend.shots.size(), 11u);

  // The index: at column 2, rows 2 to 10, the titles in two columns.
  const screen::CellGrid& index = backend.shots[3];
  EXPECT_EQ(index.at(2, 2).ch, 0xD5);
  EXPECT_EQ(index.at(10, 2).ch, 0xD4);
  EXPECT_EQ(rowOf(index, 3, 3, 16), " First   Second ");
  EXPECT_EQ(rowOf(index, 4, 3, 8), " Third  ");
  EXPECT_EQ(index.at(3, 4).attr, 0x1E);  // the selection, in the highlight colour
  // The topic: at column 15, rows 2 to 22, titled, and it scrolls.
  const screen::CellGrid& topic = backend.shots[5];
  EXPECT_EQ(topic.at(2, 15).ch, 0xD5);
  EXPECT_EQ(topic.at(22, 80).ch, 0xBE);
  EXPECT_NE(rowOf(topic, 2).find(" Second "), std::string::npos);
  EXPECT_EQ(rowOf(topic, 3, 17, 8), "second 1");
  EXPECT_EQ(rowOf(backend.shots[6], 3, 17, 8), "second 2");
  // Esc: the index again, still on the topic just read; Esc again: the
  // editor with its text, no help on the screen.
  const screen::CellGrid& again = backend.shots[7];
  EXPECT_EQ(rowOf(again, 3, 3, 16), " First   Second ");
  EXPECT_EQ(again.at(3, 13).attr, 0x1E);
  const screen::CellGrid& editing = backend.shots[8];
  EXPECT_EQ(rowOf(editing, 2, 1, 3), "ab ");
  EXPECT_FALSE(showsText(editing, "First"));
  EXPECT_EQ(rowOf(editing, 25), plainText(buildFunctionKeyLine()));
}

TEST_F(HelpAndShellTest, EscapeAtTheFirstIndexReturnsAtOnce) {
  write(dir_ / "work" / "EDHELP.HLP", helpText());
  EXPECT_EQ(run("<F1><Esc>x<^K><^D>"), 0);
  EXPECT_EQ(read(dir_ / "work" / "NONAME.ASM"), "x");
  ASSERT_EQ(backend.shots.size(), 5u);
  EXPECT_TRUE(showsText(backend.shots[1], " First "));
  EXPECT_FALSE(showsText(backend.shots[2], " First "));
}

// A help file that cannot be used: the message, a key, and the editor
// goes on with its text. None of these may block or take long: a FIFO
// has no writer, /dev/zero never ends.
TEST_F(HelpAndShellTest, AHelpFileThatCannotBeUsedGivesTheMessage) {
  const fs::path here = dir_ / "work" / "EDHELP.HLP";
  const std::string tooWide = std::string(screen::kHelpSignature) + "\n@topic A\n" + std::string(63, 'x') + "\n";
  const struct {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"missing", [] {}},
      {"empty", [&] { write(here, ""); }},
      {"damaged", [&] { write(here, tooWide); }},
      {"foreign", [&] { write(here, "* an assembly source\n NOP\n"); }},
      {"no topics", [&] { write(here, std::string(screen::kHelpSignature) + "\nonly a description\n"); }},
      {"directory", [&] { fs::create_directory(here); }},
      {"fifo", [&] { ::mkfifo(here.c_str(), 0644); }},
      {"device", [&] { fs::create_symlink("/dev/zero", here); }},
      // One in the current directory is taken even when the data
      // directory has a good one.
      {"damaged here", [&] {
         write(here, tooWide);
         write(dir_ / "data" / "EDHELP.HLP", helpText());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove_all(here, ec);
    fs::remove_all(dir_ / "data" / "EDHELP.HLP", ec);
    fs::remove_all(dir_ / "work" / "NONAME.ASM", ec);
    backend.shots.clear();
    c.make();
    // The key after the message is the one it waits for; it is not typed.
    EXPECT_EQ(run("ab<F1>zc<^K><^D>"), 0);
    EXPECT_EQ(read(dir_ / "work" / "NONAME.ASM"), "abc");
    ASSERT_EQ(backend.shots.size(), 7u);
    EXPECT_NE(rowOf(backend.shots[3], 12).find(kProblem), std::string::npos) << rowOf(backend.shots[3], 12);
    EXPECT_EQ(rowOf(backend.shots[4], 2, 1, 3), "ab ");
  }
}

TEST_F(HelpAndShellTest, HelpFileIsLookedForHereThenInTheDataDirectories) {
  const fs::path a = dir_ / "a", b = dir_ / "b";
  fs::create_directory(a);
  fs::create_directory(b);
  const HelpFilePlaces places{{a.string(), b.string()}};
  EXPECT_EQ(findHelpFile(places), "EDHELP.HLP");  // nowhere: opens as missing
  write(b / "EDHELP.HLP", helpText());
  EXPECT_EQ(findHelpFile(places), (b / "EDHELP.HLP").string());
  write(a / "EDHELP.HLP", helpText());
  EXPECT_EQ(findHelpFile(places), (a / "EDHELP.HLP").string());
  write(dir_ / "work" / "EDHELP.HLP", helpText());
  EXPECT_EQ(findHelpFile(places), "EDHELP.HLP");
  EXPECT_EQ(findHelpFile(HelpFilePlaces{}), "EDHELP.HLP");
}

// The program's own places: beside an installed bin/vorn, then beside the
// executable (here the test program, whose directory has no help file).
TEST(ProgramHelpPlaces, ShareVornThenTheExecutablesDirectory) {
  const HelpFilePlaces places = programHelpPlaces();
  ASSERT_GE(places.dataDirectories.size(), 2u);
  const fs::path exe = fs::canonical("/proc/self/exe").parent_path();
  EXPECT_EQ(places.dataDirectories[0], (exe.parent_path() / "share" / "vorn").string());
  EXPECT_EQ(places.dataDirectories[1], exe.string());
}

// ---- the DOS shell ----

TEST_F(HelpAndShellTest, DosShellShowsTheBannerRunsTheInterpreterAndClears) {
  const fs::path script = dir_ / "shell.sh";
  write(script, "#!/bin/sh\necho \"$#:$(pwd -P)\" > ran.txt\n");
  fs::permissions(script, fs::perms::owner_all);
  screen.writeString(5, 5, "editor text", 0x07);
  EXPECT_FALSE(dosShellCommand(screen, comspec(script.string()), false));

  // No arguments, in the current directory.
  EXPECT_EQ(read(dir_ / "work" / "ran.txt"), "0:" + fs::canonical(dir_ / "work").string() + "\n");
  EXPECT_EQ(backend.suspends(), 1);
  EXPECT_EQ(backend.resumes(), 1);
  EXPECT_EQ(backend.suspendedText(), "\n" + std::string(kBanner) + "\n\n");
  // In the model when the terminal was handed over: the banner on row 2
  // of a cleared screen.
  EXPECT_EQ(rowOf(backend.atSuspend, 1), std::string(80, ' '));
  EXPECT_EQ(rowOf(backend.atSuspend, 2, 1, static_cast<int>(kBanner.size())), kBanner);
  EXPECT_EQ(rowOf(backend.atSuspend, 5), std::string(80, ' '));
  // Afterwards the screen is blank for the editor to redraw.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(rowOf(screen.grid(), r), std::string(80, ' ')) << r;
}

TEST_F(HelpAndShellTest, DosShellWithTheCommunicationWindowOpenUsesTheWholeScreen) {
  screen::setTextWindow(screen, screen::Rect{2, 21, 79, 24}, 0x0E);
  EXPECT_TRUE(dosShellCommand(screen, comspec("true"), true));
  EXPECT_EQ(rowOf(backend.atSuspend, 2, 1, static_cast<int>(kBanner.size())), kBanner);
  EXPECT_EQ(screen.textWindow().area, (screen::Rect{1, 1, 80, 25}));
  // Without the window open, a text window of its own is left as it is.
  screen::setTextWindow(screen, screen::Rect{2, 21, 79, 24}, 0x0E);
  EXPECT_FALSE(dosShellCommand(screen, comspec("true"), false));
  EXPECT_EQ(screen.textWindow().area, (screen::Rect{2, 21, 79, 24}));
}

TEST_F(HelpAndShellTest, F9ReturnsToTheEditorWithTheTextIntact) {
  const fs::path script = dir_ / "shell.sh";
  write(script, "#!/bin/sh\ntouch ran.txt\n");
  fs::permissions(script, fs::perms::owner_all);
  EXPECT_EQ(run("one<Enter>two<F9>!<^K><^D>", script.string()), 0);
  EXPECT_TRUE(fs::exists(dir_ / "work" / "ran.txt"));
  EXPECT_EQ(read(dir_ / "work" / "NONAME.ASM"), "one\ntwo!");
  EXPECT_EQ(backend.suspends(), 1);
  EXPECT_EQ(backend.resumes(), 1);
  // The editor redrew everything as it was before F9, the cursor too.
  ASSERT_EQ(backend.shots.size(), 11u);
  const screen::CellGrid& before = backend.shots[7];
  const screen::CellGrid& after = backend.shots[8];
  EXPECT_TRUE(showsText(before, "two"));
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(rowOf(after, r), rowOf(before, r)) << r;
  EXPECT_EQ(rowOf(after, 25), plainText(buildFunctionKeyLine()));
  EXPECT_NE(rowOf(after, 1).find("Col 4"), std::string::npos) << rowOf(after, 1);
}

TEST_F(HelpAndShellTest, AnInterpreterThatCannotBeRunReturnsWithoutAMessage) {
  EXPECT_EQ(run("ab<F9>c<^K><^D>", (dir_ / "no-such-shell").string()), 0);
  EXPECT_EQ(read(dir_ / "work" / "NONAME.ASM"), "abc");
  EXPECT_EQ(backend.resumes(), backend.suspends());
  ASSERT_EQ(backend.shots.size(), 6u);
  // The next frame is the editor's: no message box, no banner.
  const screen::CellGrid& after = backend.shots[3];
  EXPECT_EQ(rowOf(after, 2, 1, 3), "ab ");
  for (int r = 3; r <= 24; ++r) EXPECT_EQ(rowOf(after, r), std::string(80, ' ')) << r;
}

}  // namespace
}  // namespace vorn::shell
