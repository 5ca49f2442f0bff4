#include "editor/editor_session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "editor/editor_fixture.h"
#include "editor/file_access.h"
#include "editor/key_list.h"
#include "platform/child_process_guard.h"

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
  EXPECT_EQ(truncatedAtLoad(f.session), c.result == kTruncated);
}

std::string repeated(char c, std::size_t n) { return std::string(n, c); }

// The cut text keeps the long file's name until another name is given or
// another file loaded; a save under it does not make the text whole.
TEST(EditorSessionLoad, ATruncatedTextIsToldUntilItHasAnotherName) {
  TempDir dir;
  writeAll(dir.file("BIG.ASM"), repeated('z', kStandardTextLimit + 1));
  writeAll(dir.file("SMALL.ASM"), "small\r\n");
  EditorFixture f;
  ASSERT_EQ(load(f.session, dir.file("BIG.ASM")), kTruncated);
  ASSERT_EQ(load(f.session, dir.file("SMALL.ASM")), kLoaded);
  EXPECT_FALSE(truncatedAtLoad(f.session));
  ASSERT_EQ(load(f.session, dir.file("BIG.ASM")), kTruncated);
  ASSERT_EQ(save(f.session, true), kSaved);
  EXPECT_TRUE(truncatedAtLoad(f.session));
  setFileName(f.session, dir.file("BIG.ASM"));
  EXPECT_TRUE(truncatedAtLoad(f.session));
  setFileName(f.session, dir.file("OTHER.ASM"));
  EXPECT_FALSE(truncatedAtLoad(f.session));
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadTest,
    ::testing::Values(
        LoadCase{"EmptyIsANewFileWithLf", "", kLoaded, "", LineEnds::kLf},
        LoadCase{"CrLfWithEndMark", "A\r\nB\r\n\x1A", kLoaded, "A\r\nB\r\n", LineEnds::kCrLf},
        LoadCase{"EndMarkInsideLast512", "X" + repeated('a', 600) + "\x1A" + repeated('b', 511), kLoaded,
                 "X" + repeated('a', 600), LineEnds::kCrLf},
        LoadCase{"EndMarkBeforeLast512Stays", "X\x1A" + repeated('b', 512), kLoaded, "X\x1A" + repeated('b', 512),
                 LineEnds::kCrLf},
        LoadCase{"ExactlyTextLimit", repeated('z', 51352), kLoaded, repeated('z', 51352), LineEnds::kCrLf},
        LoadCase{"OneMoreIsCut", repeated('z', 51353), kTruncated, repeated('z', 51347), LineEnds::kCrLf},
        LoadCase{"FullTextWithItsEndMarkIsWhole", repeated('z', 51352) + "\x1A", kLoaded, repeated('z', 51352),
                 LineEnds::kCrLf},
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

// Only regular files are read, and nothing blocks on the way: a FIFO with
// no writer, a directory, and /dev/zero behind a symbolic link (which
// would give bytes for ever) are refused with their reason.
TEST(EditorSessionLoad, SpecialFilesAreRefusedWithoutBlocking) {
  TempDir dir;
  ::mkfifo(dir.file("FIFO.ASM").c_str(), 0644);
  std::filesystem::create_directory(dir.file("DIR.ASM"));
  ::symlink("/dev/zero", dir.file("Z.ASM").c_str());
  struct Case {
    const char* name;
    platform::OpenRefusal why;
  } cases[] = {{"FIFO.ASM", platform::OpenRefusal::kFifo},
               {"DIR.ASM", platform::OpenRefusal::kDirectory},
               {"Z.ASM", platform::OpenRefusal::kDevice}};
  for (const Case& c : cases) {
    const int result = platform::testing::runInChild([&] {
      EditorFixture f("old text");
      if (loadFullName(f.session, dir.file(c.name)) != kOpenFailed) return 1;
      if (f.session.loadRefusal != c.why) return 2;
      return f.text().empty() ? 0 : 3;
    });
    EXPECT_EQ(result, 0) << c.name << " (-1: it hung)";
  }
}

// A file system that hands over more than the size it gave, or more than
// was asked for: the text still stops at its room and is cut.
class OversizedFiles : public PosixFileAccess {
 public:
  explicit OversizedFiles(std::size_t bytes) : bytes_(bytes) {}
  bool readFile(const std::string&, std::size_t, std::string& out, ReadInfo& info) override {
    out.assign(bytes_, 'a');
    info = ReadInfo{};
    info.complete = true;
    info.facts.exists = info.facts.regular = true;
    info.facts.size = 100;  // what fstat claimed when the file was opened
    return true;
  }

 private:
  std::size_t bytes_;
};

TEST(EditorSessionLoad, MoreBytesThanTheFileClaimedNeverPassTheRoom) {
  for (std::size_t bytes : {kStandardTextLimit + 1, 3 * kStandardTextLimit}) {
    EditorFixture f;
    OversizedFiles files(bytes);
    f.session.files = &files;
    EXPECT_EQ(loadFullName(f.session, "/any/FILE.ASM"), kTruncated) << bytes;
    EXPECT_EQ(f.session.text.textLength, kStandardTextLimit - 5) << bytes;
    EXPECT_EQ(f.text(), std::string(kStandardTextLimit - 5, 'a'));
  }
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

// An empty file is a new file: it takes LF, and no end mark is added.
TEST(EditorSessionSave, EmptyExistingFileIsSavedAsAnLfFile) {
  TempDir dir;
  writeAll(dir.file("E.ASM"), "");
  EditorFixture f;
  ASSERT_EQ(load(f.session, dir.file("E.ASM")), kLoaded);
  home(f.session);
  f.run("A<Enter>B<^K>d");
  EXPECT_EQ(save(f.session, true), kSaved);
  EXPECT_EQ(readAll(dir.file("E.ASM")), "A\nB");
  EXPECT_FALSE(exists(dir.file("E.BAK")));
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

// The real file system with the n-th of the calls that can fail made to
// fail (a write is cut short), recording each call and the name it was
// about (its new name, or the file an open descriptor belongs to).
class FaultyFiles : public PosixFileAccess {
 public:
  explicit FaultyFiles(int failAt = 0) : failAt_(failAt) {}
  std::vector<std::string> calls;  // "call NAME", NAME without its directory

  int createNew(const std::string& path, unsigned mode) override {
    if (failing("createNew", path)) return -1;
    const int fd = PosixFileAccess::createNew(path, mode);
    if (fd >= 0) names_[fd] = path;
    return fd;
  }
  std::size_t write(int fd, const void* data, std::size_t count) override {
    if (!failing("write", names_[fd])) return PosixFileAccess::write(fd, data, count);
    PosixFileAccess::write(fd, data, count / 2);
    errno = ENOSPC;
    return count / 2;
  }
  bool copyOwnerAndMode(int fd, const platform::FileFacts& of) override {
    return !failing("copyOwnerAndMode", names_[fd]) && PosixFileAccess::copyOwnerAndMode(fd, of);
  }
  bool sync(int fd) override { return !failing("sync", names_[fd]) && PosixFileAccess::sync(fd); }
  bool close(int fd) override {
    const bool fails = failing("close", names_[fd]);
    const bool closed = PosixFileAccess::close(fd);
    return !fails && closed;
  }
  bool link(const std::string& existing, const std::string& newName) override {
    return !failing("link", newName) && PosixFileAccess::link(existing, newName);
  }
  bool copyInto(const std::string& from, int to) override {
    return !failing("copyInto", names_[to]) && PosixFileAccess::copyInto(from, to);
  }
  bool rename(const std::string& from, const std::string& to) override {
    return !failing("rename", to) && PosixFileAccess::rename(from, to);
  }

 private:
  bool failing(const char* call, const std::string& name) {
    calls.push_back(std::string(call) + " " + name.substr(name.rfind('/') + 1));
    if (static_cast<int>(calls.size()) != failAt_) return false;
    errno = EIO;
    return true;
  }
  int failAt_;
  std::map<int, std::string> names_;
};

std::set<std::string> namesIn(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// The new text is on disk before the file or its backup is touched.
TEST(EditorSessionSave, BackupIsReplacedOnlyAfterTheNewTextIsOnDisk) {
  TempDir dir;
  writeAll(dir.file("TEST.ASM"), "old\r\n");
  writeAll(dir.file("TEST.BAK"), "older\r\n");
  EditorFixture f;
  FaultyFiles files;
  f.session.files = &files;
  ASSERT_EQ(load(f.session, dir.file("TEST.ASM")), kLoaded);
  EXPECT_EQ(save(f.session, true), kSaved);
  ASSERT_EQ(files.calls.size(), 8u);
  const std::string temp = files.calls[0].substr(std::string("createNew ").size());
  EXPECT_EQ(files.calls, (std::vector<std::string>{
                             "createNew " + temp, "write " + temp, "copyOwnerAndMode " + temp,
                             "sync " + temp, "close " + temp, files.calls[5], "rename TEST.ASM",
                             "rename TEST.BAK"}));
  EXPECT_EQ(files.calls[5].rfind("link .TEST.BAK.", 0), 0u) << files.calls[5];
  EXPECT_EQ(readAll(dir.file("TEST.ASM")), "old\r\n\x1A");
  EXPECT_EQ(readAll(dir.file("TEST.BAK")), "old\r\n");
  EXPECT_EQ(namesIn(dir.path), (std::set<std::string>{"TEST.ASM", "TEST.BAK"}));
}

// Every step of the save fails in turn. After each failure the file and
// its backup are byte for byte as before, no temporary file is left, the
// text is still modified, the result code is the step's and the failed
// file is the one that could not be made. A failing hard link is the one
// step with a way round it (the backup is copied).
TEST(EditorSessionSave, EveryFailingStepKeepsFileBackupAndText) {
  TempDir dir;
  auto prepare = [&](EditorFixture& f) {
    writeAll(dir.file("TEST.ASM"), "old\r\n");
    writeAll(dir.file("TEST.BAK"), "older\r\n");
    if (load(f.session, dir.file("TEST.ASM")) != kLoaded) return false;
    home(f.session);
    f.run("x<^K>d");
    return isModified(f.session);
  };
  std::size_t steps = 0;
  {
    EditorFixture f;
    FaultyFiles counting;
    f.session.files = &counting;
    ASSERT_TRUE(prepare(f));
    ASSERT_EQ(save(f.session, true), kSaved);
    steps = counting.calls.size();
  }
  for (std::size_t n = 1; n <= steps; ++n) {
    EditorFixture f;
    FaultyFiles files(static_cast<int>(n));
    ASSERT_TRUE(prepare(f));
    f.session.files = &files;
    std::string failed;
    const int result = save(f.session, true, &failed);
    const std::string call = files.calls[n - 1];
    SCOPED_TRACE(call);
    EXPECT_EQ(namesIn(dir.path), (std::set<std::string>{"TEST.ASM", "TEST.BAK"}));
    if (call.rfind("link ", 0) == 0) {
      EXPECT_EQ(result, kSaved);
      EXPECT_EQ(readAll(dir.file("TEST.ASM")), "xold\r\n\x1A");
      EXPECT_EQ(readAll(dir.file("TEST.BAK")), "old\r\n");
      continue;
    }
    EXPECT_EQ(readAll(dir.file("TEST.ASM")), "old\r\n");
    EXPECT_EQ(readAll(dir.file("TEST.BAK")), "older\r\n");
    EXPECT_TRUE(isModified(f.session));
    const bool aboutBackup = call.find(".BAK") != std::string::npos;
    EXPECT_EQ(failed, dir.file(aboutBackup ? "TEST.BAK" : "TEST.ASM"));
    const bool tempFile = !aboutBackup && call.find(".tmp") != std::string::npos;
    const int expected = tempFile && (call.rfind("write ", 0) == 0 || call.rfind("sync ", 0) == 0)
                             ? kWriteFailed
                         : tempFile && call.rfind("close ", 0) == 0 ? kCloseFailed
                                                                     : kCreateFailed;
    EXPECT_EQ(result, expected);
  }
}

// A real limit on the file size (a full disk does the same): the failing
// save keeps the file whole; a later save keeps it as the backup.
TEST(EditorSessionSave, ASizeLimitKeepsTheOriginalAndALaterSaveBacksItUp) {
  TempDir dir;
  const std::string original = "ORIGINAL\r\n";
  writeAll(dir.file("BIG.ASM"), original);
  writeAll(dir.file("BIG.BAK"), "older\r\n");
  EditorFixture f;
  ASSERT_EQ(load(f.session, dir.file("BIG.ASM")), kLoaded);
  home(f.session);
  f.run("<^K>d");
  const std::string big = std::string(20000, 'x');
  std::memcpy(f.session.text.data(), big.data(), big.size());
  f.session.text.textLength = big.size();
  f.session.flags |= kModified;
  const int result = platform::testing::runInChild([&] { return save(f.session, true); }, {30, 8192});
  EXPECT_EQ(result, kWriteFailed);
  EXPECT_EQ(readAll(dir.file("BIG.ASM")), original);
  EXPECT_EQ(readAll(dir.file("BIG.BAK")), "older\r\n");
  EXPECT_EQ(namesIn(dir.path), (std::set<std::string>{"BIG.ASM", "BIG.BAK"}));

  EXPECT_EQ(save(f.session, true), kSaved);
  EXPECT_EQ(readAll(dir.file("BIG.ASM")), big + "\x1A");
  EXPECT_EQ(readAll(dir.file("BIG.BAK")), original);
}

TEST(EditorSessionSave, LinkAndModeAreKeptAcrossTwoSaves) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("target"));
  writeAll(dir.file("target/real.asm"), "v1\n");
  ::chmod(dir.file("target/real.asm").c_str(), 0600);
  ::symlink("target/real.asm", dir.file("a.asm").c_str());
  EditorFixture f;
  ASSERT_EQ(load(f.session, dir.file("a.asm")), kLoaded);
  home(f.session);
  f.run("2<^K>d");
  ASSERT_EQ(save(f.session, true), kSaved);
  f.run("3<^K>d");
  ASSERT_EQ(save(f.session, true), kSaved);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("a.asm")));
  EXPECT_EQ(readAll(dir.file("a.asm")), "23v1\n");
  EXPECT_EQ(readAll(dir.file("target/real.bak")), "2v1\n");
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("target/real.asm").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat(dir.file("target/real.bak").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(namesIn(dir.path), (std::set<std::string>{"a.asm", "target"}));
}

TEST(EditorSessionSave, ANameHeldByASpecialFileIsRefusedWithoutBlocking) {
  TempDir dir;
  ::mkfifo(dir.file("F.ASM").c_str(), 0644);
  std::filesystem::create_directory(dir.file("D.ASM"));
  for (const char* name : {"F.ASM", "D.ASM"}) {
    EditorFixture f("text");
    setFileName(f.session, dir.file(name));
    f.session.flags |= kModified;
    const int result = platform::testing::runInChild([&] { return save(f.session, true); });
    EXPECT_EQ(result, kCreateFailed) << name << " (-1: it hung)";
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir.file("F.ASM")));
}

TEST(EditorSessionSave, AFileChangedOnDiskIsToldUntilSaved) {
  TempDir dir;
  writeAll(dir.file("C.ASM"), "mine\r\n");
  EditorFixture f;
  ASSERT_EQ(load(f.session, dir.file("C.ASM")), kLoaded);
  EXPECT_FALSE(changedOnDisk(f.session));
  writeAll(dir.file("C.ASM"), "theirs, longer\r\n");
  EXPECT_TRUE(changedOnDisk(f.session));
  ASSERT_EQ(save(f.session, true), kSaved);
  EXPECT_FALSE(changedOnDisk(f.session));

  // A name without a file: one that appears meanwhile is a change too.
  ASSERT_EQ(load(f.session, dir.file("NEW.ASM")), kOpenFailed);
  EXPECT_FALSE(changedOnDisk(f.session));
  writeAll(dir.file("NEW.ASM"), "theirs\r\n");
  EXPECT_TRUE(changedOnDisk(f.session));
  ::unlink(dir.file("NEW.ASM").c_str());
  EXPECT_FALSE(changedOnDisk(f.session));
}

// Status change time of a file in nanoseconds.
std::int64_t changeTime(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

// Time stamps come from a coarse clock: changes within one of its ticks
// share a stamp. Writes a scratch file until its stamp is later than
// `since`, so that the next change gets a stamp of its own.
void waitForLaterTimestamp(const std::string& scratch, std::int64_t since) {
  for (int i = 0; i < 1000000; ++i) {
    writeAll(scratch, "t");
    if (changeTime(scratch) > since) return;
  }
  ADD_FAILURE() << "the file system's clock stands still";
}

// Another program rewrote the file with the same size and then put its
// modification time back (touch -r): the status change time tells.
TEST(EditorSessionSave, AChangeThatKeepsSizeAndModificationTimeIsTold) {
  TempDir dir;
  const std::string path = dir.file("C.ASM");
  writeAll(path, "mine\r\n");
  EditorFixture f;
  ASSERT_EQ(load(f.session, path), kLoaded);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  waitForLaterTimestamp(dir.file("tick"), changeTime(path));
  writeAll(path, "MINE\r\n");
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);
  ASSERT_EQ(after.st_size, before.st_size);
  ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_TRUE(changedOnDisk(f.session));
}

// The rename that puts a saved file in place gives it a new status change
// time: the state recorded after a save is the file's under its name, or
// the next save would ask about our own file. Here each rename waits for
// a later time stamp, as a slow disk would.
class LateRenames : public PosixFileAccess {
 public:
  explicit LateRenames(std::string scratch) : scratch_(std::move(scratch)) {}
  bool rename(const std::string& from, const std::string& to) override {
    waitForLaterTimestamp(scratch_, changeTime(from));
    return PosixFileAccess::rename(from, to);
  }

 private:
  std::string scratch_;
};

TEST(EditorSessionSave, OurOwnSaveIsNoChangeOnDisk) {
  TempDir dir;
  writeAll(dir.file("C.ASM"), "mine\r\n");
  LateRenames files(dir.file("tick"));
  EditorFixture f;
  f.session.files = &files;
  ASSERT_EQ(load(f.session, dir.file("C.ASM")), kLoaded);
  for (int i = 0; i < 2; ++i) {
    f.session.flags |= kModified;
    ASSERT_EQ(save(f.session, true), kSaved);
    EXPECT_FALSE(changedOnDisk(f.session)) << "save " << i;
  }
}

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
