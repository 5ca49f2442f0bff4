#include "editor/editor_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "editor/editor_fixture.h"
#include "editor/file_access.h"
#include "editor/key_list.h"

namespace vorn::editor {
namespace {

using testing::EditorFixture;
using testing::TempDir;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeAll(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

TEST(EditorSessionCreate, StandardBufferGivesTextLimit51352) {
  EditorFixture f;
  EXPECT_EQ(f.session.text.textLimit, 51352u);
  EXPECT_EQ(f.session.windowBottom, 23);
  EXPECT_EQ(f.session.modeFlags, kInsertMode | kAutoIndent);
}

TEST(EditorSessionCreate, BufferWithoutRoomForTextFails) {
  screen::HeadlessBackend backend;
  screen::Screen screen(backend);
  EditorSession session;
  EXPECT_EQ(create(session, screen, kWorkAreaSize, 1, 1, 80, 24, true, 3, ".ASM", "\0"), kNoMemory);
  EXPECT_FALSE(session.text.bytes);
}

TEST(EditorSessionCreate, MonochromeScreenTakesMonochromePalette) {
  screen::HeadlessBackend backend;
  backend.setMonochrome(true);
  screen::Screen screen(backend);
  EditorSession session;
  ASSERT_EQ(create(session, screen, kStandardBufferSize, 1, 1, 80, 24, true, 3, ".ASM", std::string(1, '\0')),
            kCreated);
  EXPECT_EQ(session.palette.entry[0], 0x0F);
  EXPECT_EQ(session.palette.entry[3], 0x70);
}

// ---- load --------------------------------------------------------------

struct LoadCase {
  const char* name;
  std::string file;
  int result;
  std::string text;
  LineEnds lineEnds;
};

class LoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTest, LoadsFileIntoText) {
  const LoadCase& c = GetParam();
  TempDir dir;
  writeAll(dir.file("T.ASM"), c.file);
  EditorFixture f;
  EXPECT_EQ(load(f.session, dir.file("T.ASM")), c.result);
  EXPECT_EQ(f.text(), c.text);
  EXPECT_EQ(f.session.text.data()[f.session.text.textLength], 0);
  EXPECT_EQ(f.session.lineEnds, c.lineEnds);
}

std::string repeated(char c, std::size_t n) { return std::string(n, c); }

INSTANTIATE_TEST_SUITE_P(
    Files, LoadTest,
    ::testing::Values(
        LoadCase{"Empty", "", kLoaded, "", LineEnds::kCrLf},
        LoadCase{"CrLfWithEndMark", "A\r\nB\r\n\x1A", kLoaded, "A\r\nB\r\n", LineEnds::kCrLf},
        LoadCase{"EndMarkInsideLast512", "X" + repeated('a', 600) + "\x1A" + repeated('b', 511), kLoaded,
                 "X" + repeated('a', 600), LineEnds::kCrLf},
        LoadCase{"EndMarkBeforeLast512Stays", "X\x1A" + repeated('b', 512), kLoaded, "X\x1A" + repeated('b', 512),
                 LineEnds::kCrLf},
        LoadCase{"ExactlyTextLimit", repeated('z', 51352), kLoaded, repeated('z', 51352), LineEnds::kCrLf},
        LoadCase{"OneMoreIsCut", repeated('z', 51353), kTruncated, repeated('z', 51347), LineEnds::kCrLf},
        LoadCase{"CutFileKeepsEndMarkBytes", repeated('z', 51000) + "\x1A" + repeated('y', 400), kTruncated,
                 repeated('z', 51000) + "\x1A" + repeated('y', 346), LineEnds::kCrLf},
        LoadCase{"LfFileBecomesCrLf", "A\nB\n", kLoaded, "A\r\nB\r\n", LineEnds::kLf},
        LoadCase{"MixedStaysAsItIs", "A\r\nB\n", kLoaded, "A\r\nB\n", LineEnds::kCrLf},
        LoadCase{"LfFileGrowingPastLimitIsCut", repeated('\n', 30000), kTruncated,
                 [] {
                   std::string s;
                   for (int i = 0; i < 30000; ++i) s += "\r\n";
                   return s.substr(0, 51347);
                 }(),
                 LineEnds::kLf}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditorSessionLoad, MissingFileGivesEmptyTextUnderItsName) {
  TempDir dir;
  EditorFixture f("old text");
  EXPECT_EQ(load(f.session, dir.file("NEW.ASM")), kOpenFailed);
  EXPECT_EQ(f.text(), "");
  EXPECT_EQ(fileName(f.session), dir.file("NEW.ASM"));
  EXPECT_EQ(f.session.lineEnds, LineEnds::kLf);
}

// A read that fails part way must not hand over the part read as the whole
// file: saving it would put the cut text in the file's place. The process's
// own memory file opens, then fails its first read.
TEST(EditorSessionLoad, FailedReadIsNotALoadedText) {
  EditorFixture f("old text");
  EXPECT_EQ(loadFullName(f.session, "/proc/self/mem"), kOpenFailed);
  EXPECT_EQ(f.text(), "");
}

// ---- expandFileName ------------------------------------------------------

struct ExpandCase {
  const char* typed;
  const char* expected;  // relative to the current directory when not absolute
  bool cut;
};

TEST(EditorSessionExpand, NamesBecomeFullPathsWithDefaultExtension) {
  TempDir dir;
  ASSERT_EQ(::chdir(dir.path.c_str()), 0);
  EditorFixture f;
  writeAll(dir.file("lower.ASM"), "");
  const ExpandCase cases[] = {
      {"TEST", "TEST.ASM", false},
      {"test", "test.asm", false},
      {"lower", "lower.ASM", false},  // the other spelling exists
      {"PROG.S", "PROG.S", false},
      {"/src/PROG", "/src/PROG.ASM", false},
      {"sub/../X", "X.ASM", false},
      {"NAME WITH", "NAME", true},
      {"A+B", "A", true},
      {"A;B", "A", true},
      {"A|B", "A", true},
  };
  std::string cwd = dir.path;
  char buf[4096];
  if (::getcwd(buf, sizeof buf)) cwd = buf;
  for (const ExpandCase& c : cases) {
    bool cut = false;
    std::string expected = c.expected[0] == '/' ? c.expected : cwd + "/" + c.expected;
    EXPECT_EQ(expandFileName(f.session, c.typed, &cut), expected) << c.typed;
    EXPECT_EQ(cut, c.cut) << c.typed;
  }
  ASSERT_EQ(::chdir("/"), 0);
}

// ---- save ----------------------------------------------------------------

TEST(EditorSessionSave, UnchangedCrLfFileIsReproducedWithOneEndMark) {
  TempDir dir;
  std::string bytes = "LDAA #1\r\n\tSTAA $10\r\n";
  writeAll(dir.file("P.ASM"), bytes + "\x1A\x1A");
  EditorFixture f;
  ASSERT_EQ(load(f.session, dir.file("P.ASM")), kLoaded);
  home(f.session);
  EXPECT_EQ(f.run("<Down><Down><Up><^K>d"), kDoneExitCode);
  EXPECT_EQ(save(f.session, false), kSaved);
  EXPECT_EQ(readAll(dir.file("P.ASM")), bytes + "\x1A");
}

TEST(EditorSessionSave, LfFileRoundTripsUnchanged) {
  TempDir dir;
  std::string bytes = "\tORG $100\nSTART LDAA #1\n\n  ; done\n";
  writeAll(dir.file("p.asm"), bytes);
  EditorFixture f;
  ASSERT_EQ(load(f.session, dir.file("p.asm")), kLoaded);
  home(f.session);
  EXPECT_EQ(f.run("<Down><Down><Down><End><^K>d"), kDoneExitCode);
  EXPECT_EQ(save(f.session, true), kSaved);
  EXPECT_EQ(readAll(dir.file("p.asm")), bytes);
  EXPECT_EQ(readAll(dir.file("p.bak")), bytes);
}

TEST(EditorSessionSave, NewFileIsWrittenWithLfAndWithoutBackup) {
  TempDir dir;
  EditorFixture f;
  ASSERT_EQ(load(f.session, dir.file("NEW.ASM")), kOpenFailed);
  home(f.session);
  EXPECT_EQ(f.run("AB<Enter>C<^K>d"), kDoneExitCode);
  EXPECT_TRUE(isModified(f.session));
  EXPECT_EQ(save(f.session, true), kSaved);
  EXPECT_FALSE(isModified(f.session));
  EXPECT_EQ(readAll(dir.file("NEW.ASM")), "AB\nC");
  EXPECT_FALSE(exists(dir.file("NEW.BAK")));
}

TEST(EditorSessionSave, BackupReplacesOldBackupThenNewFileIsWritten) {
  TempDir dir;
  writeAll(dir.file("TEST.ASM"), "old\r\n");
  writeAll(dir.file("TEST.BAK"), "older\r\n");
  EditorFixture f;
  ASSERT_EQ(load(f.session, dir.file("TEST.ASM")), kLoaded);
  home(f.session);
  f.run("new <^K>d");
  EXPECT_EQ(save(f.session, true), kSaved);
  EXPECT_EQ(readAll(dir.file("TEST.BAK")), "old\r\n");
  EXPECT_EQ(readAll(dir.file("TEST.ASM")), "new old\r\n\x1A");
}

TEST(EditorSessionSave, FileWithTheBackupNameIsSavedWithoutDeletingIt) {
  TempDir dir;
  writeAll(dir.file("OLD.BAK"), "kept\r\n");
  EditorFixture f;
  ASSERT_EQ(load(f.session, dir.file("OLD.BAK")), kLoaded);
  home(f.session);
  f.run("x<^K>d");
  EXPECT_EQ(save(f.session, true), kSaved);
  EXPECT_EQ(readAll(dir.file("OLD.BAK")), "xkept\r\n\x1A");
}

// A file system that records the steps and fails the one it is told to.
class FaultyFiles : public FileAccess {
 public:
  enum Fault { kNone, kRemove, kRename, kCreate, kWrite, kClose };
  explicit FaultyFiles(Fault fault) : fault_(fault) {}
  std::vector<std::string> steps;

  bool readFile(const std::string& name, std::size_t maxBytes, std::string& out, std::uint64_t& size) override {
    return realFileAccess().readFile(name, maxBytes, out, size);
  }
  bool isFile(const std::string& name) override { return realFileAccess().isFile(name); }
  bool remove(const std::string& name) override {
    steps.push_back("remove " + base(name));
    return fault_ != kRemove && realFileAccess().remove(name);
  }
  bool rename(const std::string& from, const std::string& to) override {
    steps.push_back("rename " + base(from) + " " + base(to));
    return fault_ != kRename && realFileAccess().rename(from, to);
  }
  int create(const std::string& name) override {
    steps.push_back("create " + base(name));
    return fault_ == kCreate ? -1 : realFileAccess().create(name);
  }
  std::size_t write(int handle, const void* data, std::size_t count) override {
    steps.push_back("write");
    std::size_t n = realFileAccess().write(handle, data, fault_ == kWrite ? count / 2 : count);
    return n;
  }
  bool close(int handle) override {
    steps.push_back("close");
    bool ok = realFileAccess().close(handle);
    return fault_ != kClose && ok;
  }

 private:
  static std::string base(const std::string& name) { return name.substr(name.rfind('/') + 1); }
  Fault fault_;
};

TEST(EditorSessionSave, BackupSequenceIsDeleteRenameCreate) {
  TempDir dir;
  writeAll(dir.file("TEST.ASM"), "old\r\n");
  writeAll(dir.file("TEST.BAK"), "older\r\n");
  EditorFixture f;
  FaultyFiles files(FaultyFiles::kNone);
  f.session.files = &files;
  ASSERT_EQ(load(f.session, dir.file("TEST.ASM")), kLoaded);
  EXPECT_EQ(save(f.session, true), kSaved);
  EXPECT_EQ(files.steps, (std::vector<std::string>{"remove TEST.BAK", "rename TEST.ASM TEST.BAK",
                                                   "create TEST.ASM", "write", "close"}));
}

struct SaveFaultCase {
  const char* name;
  FaultyFiles::Fault fault;
  int result;
  bool fileUntouched;  // nothing was written: the original is still there
};

class SaveFaultTest : public ::testing::TestWithParam<SaveFaultCase> {};

TEST_P(SaveFaultTest, FailureCodeLeavesModifiedSet) {
  const SaveFaultCase& c = GetParam();
  TempDir dir;
  writeAll(dir.file("TEST.ASM"), "old\r\n");
  writeAll(dir.file("TEST.BAK"), "older\r\n");
  EditorFixture f;
  FaultyFiles files(c.fault);
  f.session.files = &files;
  ASSERT_EQ(load(f.session, dir.file("TEST.ASM")), kLoaded);
  home(f.session);
  f.run("x<^K>d");
  ASSERT_TRUE(isModified(f.session));
  EXPECT_EQ(save(f.session, true), c.result);
  EXPECT_TRUE(isModified(f.session));
  if (c.fileUntouched) {
    EXPECT_EQ(readAll(dir.file("TEST.ASM")), "old\r\n");
    for (const std::string& step : files.steps) EXPECT_NE(step, "write");
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFaultTest,
                         ::testing::Values(SaveFaultCase{"BackupDelete", FaultyFiles::kRemove, kCreateFailed, true},
                                           SaveFaultCase{"BackupRename", FaultyFiles::kRename, kCreateFailed, true},
                                           SaveFaultCase{"Create", FaultyFiles::kCreate, kCreateFailed, false},
                                           SaveFaultCase{"ShortWrite", FaultyFiles::kWrite, kWriteFailed, false},
                                           SaveFaultCase{"Close", FaultyFiles::kClose, kCloseFailed, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EditorSessionSave, RealCreateFailureInMissingDirectory) {
  TempDir dir;
  EditorFixture f("text");
  setFileName(f.session, dir.file("missing/X.ASM"));
  f.session.flags |= kModified;
  f.session.text.data()[4] = 0x1A;
  EXPECT_EQ(save(f.session, true), kCreateFailed);
  EXPECT_TRUE(isModified(f.session));
}

// ---- run -----------------------------------------------------------------

TEST(EditorSessionRun, TextEndsWithEndMarkAfterRunAndCursorIsHandedBack) {
  EditorFixture f("AB\r\nCD");
  EXPECT_EQ(f.run("<Down><Right><F4>"), 1);
  EXPECT_EQ(f.session.text.data()[f.session.text.textLength], 0x1A);
  EXPECT_EQ(f.text(), "AB\r\nCD");
  EXPECT_EQ(f.session.cursorOffset, 5u);
}

TEST(EditorSessionRun, ShellMovesCursorBetweenRuns) {
  EditorFixture f("L1\r\nL2\r\nL3\r\n");
  f.run("<F4>");
  f.session.cursorOffset = 8;  // start of L3
  EXPECT_EQ(f.run("X<F4>"), 1);
  EXPECT_EQ(f.text(), "L1\r\nL2\r\nXL3\r\n");
}

TEST(EditorSessionRun, CursorBeyondLineEndSurvivesARoundTrip) {
  EditorFixture f("AB\r\nCDEFGHIJ");
  f.run("<End><Right><Right><Right><F2>");
  EXPECT_EQ(f.session.cursorOffset, 2u);  // clamped to the end of the line's text
  f.run("x<F2>");
  EXPECT_EQ(f.text(), "AB   x\r\nCDEFGHIJ");
}

TEST(EditorSessionRun, PendingKeysAreTakenBeforeTheKeyboard) {
  EditorFixture f("abc");
  f.backend.type("zz<F4>");
  EXPECT_EQ(run(f.session, "\x82"), 2);
  EXPECT_EQ(f.text(), "abc");
  EXPECT_FALSE(f.backend.exhausted());
  f.session.pendingKeys = "\x83";
  EXPECT_EQ(run(f.session, ""), 11);
}

TEST(EditorSessionRun, TypedCodePage437LettersAreTextEvenWhereTheyAreQueuedExitKeys) {
  EditorFixture f("abc");
  f.backend.type("<x82><x83><x84><xE1><F4>");  // e acute, a circumflex, a umlaut, sharp s
  EXPECT_EQ(run(f.session, ""), 1);
  EXPECT_EQ(f.text(), "\x82\x83\x84\xE1" "abc");
  EXPECT_TRUE(isModified(f.session));
  // The same bytes from the key queue are the exit keys.
  EXPECT_EQ(run(f.session, "\x83"), 11);
  f.backend.type("<x82><F4>");
  f.session.pendingKeys = "\x82";
  EXPECT_EQ(run(f.session, ""), 2);
  EXPECT_FALSE(f.backend.exhausted());
}

TEST(EditorSessionRun, AtAPromptTooTypedHighBytesAreTextAndQueuedOnesExitKeys) {
  EditorFixture f("a\x82" "b");
  f.backend.type("<^Q>f<x82><Enter><Enter><F4>");
  EXPECT_EQ(run(f.session, ""), 1);
  EXPECT_EQ(f.session.cursorOffset, 2u);  // found the e acute
  f.session.pendingKeys = std::string("\x11" "f" "\x82", 3);
  EXPECT_EQ(run(f.session, ""), 2);
}

TEST(EditorSessionRun, IdleHookGetsCursorScreenRowBeforeEachKey) {
  EditorFixture f("a\r\nb\r\nc");
  std::vector<int> rows;
  f.session.idleHook = [&](int row) { rows.push_back(row); };
  f.run("<Down><Down><F5>");
  EXPECT_EQ(rows, (std::vector<int>{2, 3, 4}));
}

struct ExitCase {
  const char* script;
  int code;
};

TEST(EditorSessionRun, ExitKeyListMatching) {
  const ExitCase cases[] = {
      {"<F5>", 0},      {"<F4>", 1},       {"<F10>", 3},     {"<F3>", 4},  {"<F2>", 5},
      {"<Ctrl-F3>", 6}, {"<F1>", 7},       {"<Alt-X>", 8},   {"<F9>", 9},  {"<F7>", 10},
      {"<^K>d", -1},    {"<^K>D", -1},     {"<^K><^D>", -1},
  };
  for (const ExitCase& c : cases) {
    EditorFixture f("text");
    EXPECT_EQ(f.run(c.script), c.code) << c.script;
    EXPECT_EQ(f.text(), "text") << c.script;
  }
}

TEST(KeyList, LetterMatchesControlCodeAfterFirstKeyButScanCodesAreExact) {
  std::string list = buildKeyList({std::string_view("\x0B\x04", 2), std::string_view("\0\x3F", 2),
                                   std::string_view("\0\x04", 2)});
  EXPECT_EQ(lookUpSequence(list, "\x0B" "d").match, ListMatch::kEqual);
  EXPECT_EQ(lookUpSequence(list, "\x0B" "D").index, 0);
  EXPECT_EQ(lookUpSequence(list, "\x0B").match, ListMatch::kPrefix);
  EXPECT_EQ(lookUpSequence(list, std::string_view("\0\x3F", 2)).index, 1);
  // 'd' after a 0 byte is a scan code position: compared exactly.
  EXPECT_EQ(lookUpSequence(list, std::string_view("\0d", 2)).match, ListMatch::kNone);
  EXPECT_EQ(lookUpSequence(list, std::string_view("\0\x04", 2)).index, 2);
  // A letter in the first position is not a control code.
  EXPECT_EQ(lookUpSequence(buildKeyList({"\x04"}), "d").match, ListMatch::kNone);
  EXPECT_EQ(entryCount(list), 3);
}

TEST(EditorSessionWriteColoured, PaletteSwitchesAndZeroEnds) {
  EditorFixture f;
  writeColoured(f.session, 3, 25, std::string("a\xFF\x02" "b\xFF\x04" "c\0d", 9));
  EXPECT_EQ(f.screen.rowText(25, 3, 4), "abc ");
  EXPECT_EQ(f.attr(25, 3), 0x0E);
  EXPECT_EQ(f.attr(25, 4), 0x07);
  EXPECT_EQ(f.attr(25, 5), 0x1E);
}

}  // namespace
}  // namespace vorn::editor
