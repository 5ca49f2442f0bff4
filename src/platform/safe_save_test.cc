#include "platform/safe_save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process_guard.h"
#include "platform/file_names.h"

namespace vorn::platform {
namespace {

namespace fs = std::filesystem;

class SafeSave : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vorn-safesave-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  static std::string contents(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void put(const std::string& p, const std::string& bytes, mode_t mode = 0644) {
    std::ofstream(p, std::ios::binary) << bytes;
    ::chmod(p.c_str(), mode);
  }
  static mode_t modeOf(const std::string& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
  }
  // Every name in the directory (temporary files included).
  std::set<std::string> names(const std::string& sub = "") const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(sub.empty() ? dir_ : path(sub)))
      out.insert(e.path().filename().string());
    return out;
  }
  std::string dir_;
};

std::string backupOf(std::string_view target) { return backupName(target); }

TEST_F(SafeSave, SavesWithTheBackupHoldingThePreviousVersion) {
  put(path("T.ASM"), "one");
  put(path("T.BAK"), "older");
  SaveFailure failure;
  ASSERT_TRUE(saveFile(realSaveFiles(), path("T.ASM"), "two", backupOf, &failure));
  EXPECT_EQ(contents(path("T.ASM")), "two");
  EXPECT_EQ(contents(path("T.BAK")), "one");
  ASSERT_TRUE(saveFile(realSaveFiles(), path("T.ASM"), "three", backupOf, &failure));
  EXPECT_EQ(contents(path("T.ASM")), "three");
  EXPECT_EQ(contents(path("T.BAK")), "two");
  EXPECT_EQ(names(), (std::set<std::string>{"T.ASM", "T.BAK"}));
}

// The backup's name is already a second name (hard link) of the file: the
// rename of the temporary backup over it then changes nothing, and the
// temporary name must not stay behind.
TEST_F(SafeSave, ABackupThatIsASecondNameOfTheFileLeavesNoTemporaryName) {
  put(path("T.ASM"), "one");
  ASSERT_EQ(::link(path("T.ASM").c_str(), path("T.BAK").c_str()), 0);
  SaveFailure failure;
  ASSERT_TRUE(saveFile(realSaveFiles(), path("T.ASM"), "two", backupOf, &failure));
  EXPECT_EQ(contents(path("T.ASM")), "two");
  EXPECT_EQ(contents(path("T.BAK")), "one");
  EXPECT_EQ(names(), (std::set<std::string>{"T.ASM", "T.BAK"}));
  ASSERT_TRUE(saveFile(realSaveFiles(), path("T.ASM"), "three", backupOf, &failure));
  EXPECT_EQ(contents(path("T.BAK")), "two");
  EXPECT_EQ(names(), (std::set<std::string>{"T.ASM", "T.BAK"}));
}

TEST_F(SafeSave, ANewFileGetsNoBackupAndTheUsualMode) {
  put(path("N.BAK"), "unrelated");
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(saveFile(realSaveFiles(), path("N.ASM"), "new", backupOf, nullptr));
  ::umask(mask);
  EXPECT_EQ(contents(path("N.ASM")), "new");
  EXPECT_EQ(modeOf(path("N.ASM")), 0644u);
  EXPECT_EQ(contents(path("N.BAK")), "unrelated");
}

// An empty file is what a crash of an older kind of save left behind: it
// must not push a good backup out.
TEST_F(SafeSave, AnEmptyFileDoesNotReplaceTheBackup) {
  put(path("E.ASM"), "");
  put(path("E.BAK"), "the good copy");
  ASSERT_TRUE(saveFile(realSaveFiles(), path("E.ASM"), "text", backupOf, nullptr));
  EXPECT_EQ(contents(path("E.ASM")), "text");
  EXPECT_EQ(contents(path("E.BAK")), "the good copy");
}

TEST_F(SafeSave, ModesAreKeptAcrossTwoSavesForFileAndBackup) {
  for (mode_t mode : {mode_t{0600}, mode_t{0755}, mode_t{0640}}) {
    const std::string name = "m" + std::to_string(mode) + ".asm";
    put(path(name), "v1", mode);
    ASSERT_TRUE(saveFile(realSaveFiles(), path(name), "v2", backupOf, nullptr));
    ASSERT_TRUE(saveFile(realSaveFiles(), path(name), "v3", backupOf, nullptr));
    EXPECT_EQ(modeOf(path(name)), mode) << name;
    EXPECT_EQ(modeOf(backupName(path(name))), mode) << name;
    EXPECT_EQ(contents(path(name)), "v3");
    EXPECT_EQ(contents(backupName(path(name))), "v2");
  }
}

TEST_F(SafeSave, ALinkIsSavedThroughToItsTargetWithTheBackupBesideIt) {
  fs::create_directory(path("target"));
  put(path("target/real.asm"), "v1", 0600);
  ::symlink("target/real.asm", path("a.asm").c_str());  // relative to the link's directory
  ::symlink(path("a.asm").c_str(), path("b.asm").c_str());  // a chain
  ASSERT_TRUE(saveFile(realSaveFiles(), path("b.asm"), "v2", backupOf, nullptr));
  ASSERT_TRUE(saveFile(realSaveFiles(), path("a.asm"), "v3", backupOf, nullptr));
  EXPECT_TRUE(fs::is_symlink(path("a.asm")));
  EXPECT_TRUE(fs::is_symlink(path("b.asm")));
  EXPECT_EQ(contents(path("target/real.asm")), "v3");
  EXPECT_EQ(contents(path("target/real.bak")), "v2");
  EXPECT_EQ(modeOf(path("target/real.asm")), 0600u);
  EXPECT_EQ(names(), (std::set<std::string>{"a.asm", "b.asm", "target"}));
  EXPECT_EQ(names("target"), (std::set<std::string>{"real.asm", "real.bak"}));
}

// A name near the longest a directory entry may have (255 bytes) is saved
// like any other: the temporary names beside it must not be longer.
TEST_F(SafeSave, ANameOfTheLongestLengthIsSaved) {
  for (std::size_t length : {std::size_t{243}, std::size_t{251}}) {
    const std::string name = std::string(length, 'n') + ".asm";
    put(path(name), "one");
    SaveFailure failure;
    ASSERT_TRUE(saveFile(realSaveFiles(), path(name), "two", backupOf, &failure))
        << length << ": step " << static_cast<int>(failure.step) << " " << failure.error;
    EXPECT_EQ(contents(path(name)), "two");
    EXPECT_EQ(contents(backupName(path(name))), "one");
    EXPECT_EQ(names(), (std::set<std::string>{name, std::string(backupName(name))}));
    fs::remove(path(name));
    fs::remove(backupName(path(name)));
  }
}

TEST_F(SafeSave, ALinkLoopIsRefused) {
  ::symlink("y.asm", path("x.asm").c_str());
  ::symlink("x.asm", path("y.asm").c_str());
  SaveFailure failure;
  EXPECT_FALSE(saveFile(realSaveFiles(), path("x.asm"), "v", backupOf, &failure));
  EXPECT_EQ(failure.step, SaveStep::kResolve);
  EXPECT_EQ(failure.error, ELOOP);
}

// In a directory where anyone may make names (sticky, writable by all,
// like /tmp) a link made by another user may have been put there to send
// the save elsewhere: it is not followed, unless the directory's owner made
// it. Elsewhere, and for this user's own links, links are followed. A link
// whose file is missing counts as a usable name only where it is followed.
TEST_F(SafeSave, ALinkAnotherUserPutIntoASharedDirectoryIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's link needs root";
  const unsigned me = ::geteuid();
  const unsigned other = 65534;
  struct Case {
    const char* name;
    mode_t dirMode;
    unsigned dirOwner;
    unsigned linkOwner;
    bool followed;
  } cases[] = {
      {"another user's link in a shared directory", 01777, me, other, false},
      {"my own link in a shared directory", 01777, me, me, true},
      {"the directory owner's link", 01777, other, other, true},
      {"another user's link, not sticky", 0777, me, other, true},
      {"another user's link, sticky but not writable by all", 01775, me, other, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(path("victim.asm"), "victim");
    fs::create_directory(path("shared"));
    ASSERT_EQ(::chown(path("shared").c_str(), c.dirOwner, 0), 0);
    ASSERT_EQ(::chmod(path("shared").c_str(), c.dirMode), 0);
    ::symlink(path("victim.asm").c_str(), path("shared/p.asm").c_str());
    ::symlink(path("new.asm").c_str(), path("shared/q.asm").c_str());
    ASSERT_EQ(::lchown(path("shared/p.asm").c_str(), c.linkOwner, 0), 0);
    ASSERT_EQ(::lchown(path("shared/q.asm").c_str(), c.linkOwner, 0), 0);

    SaveFailure failure;
    EXPECT_EQ(saveFile(realSaveFiles(), path("shared/p.asm"), "text", backupOf, &failure),
              c.followed);
    EXPECT_EQ(contents(path("victim.asm")), c.followed ? "text" : "victim");
    if (!c.followed) {
      EXPECT_EQ(failure.step, SaveStep::kResolve);
      EXPECT_EQ(failure.error, EACCES);
    }
    EXPECT_EQ(nameIsUsable(path("shared/q.asm")), c.followed);
    EXPECT_FALSE(fs::exists(path("new.asm")));
    EXPECT_TRUE(fs::is_symlink(path("shared/p.asm")));
    fs::remove_all(path("shared"));
    for (const char* n : {"victim.asm", "victim.bak"}) fs::remove(path(n));
  }
}

TEST_F(SafeSave, OnlyRegularFilesAreReplacedAndNothingElseIsOpened) {
  fs::create_directory(path("dir"));
  ::mkfifo(path("fifo").c_str(), 0644);  // no reader: opening it for writing would hang
  ::symlink("/dev/null", path("null-link").c_str());
  struct Case {
    std::string name;
    OpenRefusal kind;
  } cases[] = {
      {path("dir"), OpenRefusal::kDirectory},
      {path("fifo"), OpenRefusal::kFifo},
      {path("null-link"), OpenRefusal::kDevice},
  };
  for (const Case& c : cases) {
    const int result = testing::runInChild([&] {
      SaveFailure failure;
      if (saveFile(realSaveFiles(), c.name, "x", backupOf, &failure)) return 1;
      if (failure.step != SaveStep::kNotRegular) return 2;
      return failure.kind == c.kind ? 0 : 3;
    });
    EXPECT_EQ(result, 0) << c.name << " (-1: it hung)";
  }
  EXPECT_TRUE(fs::is_fifo(path("fifo")));
  EXPECT_TRUE(fs::is_symlink(path("null-link")));
  EXPECT_EQ(names(), (std::set<std::string>{"dir", "fifo", "null-link"}));
}

// The real file system with the n-th of the calls that can fail made to
// fail (a short write for write), and, when told, without hard links.
class FailingFiles : public SaveFiles {
 public:
  int failAt = 0;  // 1-based; 0: nothing fails
  bool hardLinks = true;
  int calls = 0;
  // The name each failable call was about: its new name, or the file an
  // open descriptor belongs to.
  std::vector<std::string> about;
  std::vector<std::string> kinds;  // the call's name

  FileFacts inspect(const std::string& path, bool followLinks) override {
    return real().inspect(path, followLinks);
  }
  FileFacts inspectOpen(int fd) override { return real().inspectOpen(fd); }
  bool readLink(const std::string& path, std::string& target) override {
    return !failing("readLink", path) && real().readLink(path, target);
  }
  int createNew(const std::string& path, unsigned mode) override {
    if (failing("createNew", path)) return -1;
    const int fd = real().createNew(path, mode);
    if (fd >= 0) names_[fd] = path;
    return fd;
  }
  std::size_t write(int fd, const void* data, std::size_t count) override {
    if (failing("write", names_[fd])) {
      real().write(fd, data, count / 2);
      errno = ENOSPC;
      return count / 2;
    }
    return real().write(fd, data, count);
  }
  bool copyOwnerAndMode(int fd, const FileFacts& of) override {
    return !failing("copyOwnerAndMode", names_[fd]) && real().copyOwnerAndMode(fd, of);
  }
  bool sync(int fd) override { return !failing("sync", names_[fd]) && real().sync(fd); }
  bool close(int fd) override {
    const bool fails = failing("close", names_[fd]);
    const bool closed = real().close(fd);  // closed either way, as close(2) does
    names_.erase(fd);
    return !fails && closed;
  }
  bool link(const std::string& existing, const std::string& newName) override {
    if (failing("link", newName)) return false;
    if (!hardLinks) {
      errno = EPERM;
      return false;
    }
    return real().link(existing, newName);
  }
  bool copyInto(const std::string& from, int to) override {
    return !failing("copyInto", names_[to]) && real().copyInto(from, to);
  }
  bool rename(const std::string& from, const std::string& to) override {
    return !failing("rename", to) && real().rename(from, to);
  }
  bool remove(const std::string& path) override { return real().remove(path); }
  void syncDirectory(const std::string& directory) override { real().syncDirectory(directory); }

 private:
  static SaveFiles& real() { return realSaveFiles(); }
  bool failing(std::string_view call, const std::string& name) {
    kinds.emplace_back(call);
    about.push_back(name);
    if (++calls != failAt) return false;
    errno = EIO;
    return true;
  }
  std::map<int, std::string> names_;
};

// The descriptors this process has open.
std::set<std::string> openDescriptors() {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) out.insert(e.path().filename().string());
  return out;
}

// Every step of a save with a backup fails in turn, with and without hard
// links. After each failure the file and the backup are as they were, no
// temporary file is left, no descriptor stays open, and the failure names
// the file that could not be made. A failing link is the one step that has
// a way round (the copy).
TEST_F(SafeSave, EveryFailingStepLeavesFileAndBackupAsTheyWere) {
  for (bool hardLinks : {true, false}) {
    FailingFiles counting;
    counting.hardLinks = hardLinks;
    put(path("T.ASM"), "the file", 0640);
    put(path("T.BAK"), "the backup");
    ASSERT_TRUE(saveFile(counting, path("T.ASM"), "new text", backupOf, nullptr));
    const int steps = counting.calls;
    ASSERT_GE(steps, hardLinks ? 6 : 10);

    for (int n = 1; n <= steps; ++n) {
      SCOPED_TRACE("hard links " + std::to_string(hardLinks) + ", failing call " + std::to_string(n));
      put(path("T.ASM"), "the file", 0640);
      put(path("T.BAK"), "the backup");
      FailingFiles files;
      files.hardLinks = hardLinks;
      files.failAt = n;
      SaveFailure failure;
      const std::set<std::string> descriptors = openDescriptors();
      const bool saved = saveFile(files, path("T.ASM"), "new text", backupOf, &failure);
      EXPECT_EQ(openDescriptors(), descriptors);
      ASSERT_GE(files.calls, n);
      const std::string failed = files.about[static_cast<std::size_t>(n - 1)];
      const std::string call = files.kinds[static_cast<std::size_t>(n - 1)];
      EXPECT_EQ(names(), (std::set<std::string>{"T.ASM", "T.BAK"}));
      if (saved) {
        // Only a hard link has a way round it.
        EXPECT_EQ(call, "link");
        EXPECT_EQ(contents(path("T.ASM")), "new text");
        EXPECT_EQ(contents(path("T.BAK")), "the file");
        continue;
      }
      EXPECT_EQ(contents(path("T.ASM")), "the file");
      EXPECT_EQ(contents(path("T.BAK")), "the backup");
      EXPECT_EQ(modeOf(path("T.ASM")), 0640u);
      const bool aboutBackup = failed.find(".BAK") != std::string::npos;
      EXPECT_EQ(failure.file, aboutBackup ? path("T.BAK") : path("T.ASM")) << call << " " << failed;
      EXPECT_NE(failure.step, SaveStep::kNone);
    }
  }
}

TEST_F(SafeSave, AReplacementIsPutInPlaceOnlyWhenCommitted) {
  put(path("P.HEX"), "previous");
  {
    ReplacementFile file;
    ASSERT_TRUE(file.open(path("P.HEX"), nullptr));
    file.write("half written");
    EXPECT_EQ(contents(path("P.HEX")), "previous");
  }  // dropped: a failed run
  EXPECT_EQ(contents(path("P.HEX")), "previous");
  EXPECT_EQ(names(), (std::set<std::string>{"P.HEX"}));

  ReplacementFile file;
  ASSERT_TRUE(file.open(path("P.HEX"), nullptr));
  file.write("complete");
  ASSERT_TRUE(file.finish(nullptr));
  EXPECT_EQ(contents(path("P.HEX")), "previous");
  ASSERT_TRUE(file.commit("", nullptr));
  EXPECT_EQ(contents(path("P.HEX")), "complete");
  EXPECT_EQ(names(), (std::set<std::string>{"P.HEX"}));
}

// A replacement left unsynced (the listing) takes the target's name by
// another way than a synced one, with the same outcome: the new bytes under
// the name with the old file's mode, a second link to the old file still
// holding the old bytes, nothing left beside. Both ways: the real file
// system, and one that cannot exchange names (the fallback).
TEST_F(SafeSave, AnUnsyncedReplacementEndsLikeASyncedOne) {
  struct Case {
    bool exchanges;
    bool targetExists;
  } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.exchanges ? "exchange" : "rename") +
                 (c.targetExists ? ", over a file" : ", a new file"));
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    std::set<std::string> expected{"M.LST"};
    if (c.targetExists) {
      put(path("M.LST"), "old listing", 0640);
      ASSERT_EQ(::link(path("M.LST").c_str(), path("OLD.LST").c_str()), 0);
      expected.insert("OLD.LST");
    }
    FailingFiles cannotExchange;  // fails nothing, has no exchange
    ReplacementFile file(c.exchanges ? realSaveFiles() : static_cast<SaveFiles&>(cannotExchange));
    ASSERT_TRUE(file.open(path("M.LST"), nullptr));
    file.leaveUnsynced();
    file.write("new listing");
    ASSERT_TRUE(file.finish(nullptr));
    if (c.targetExists) {
      EXPECT_EQ(contents(path("M.LST")), "old listing");
    }
    ASSERT_TRUE(file.commit("", nullptr));
    EXPECT_EQ(contents(path("M.LST")), "new listing");
    if (c.targetExists) {
      EXPECT_EQ(modeOf(path("M.LST")), 0640u);
      EXPECT_EQ(contents(path("OLD.LST")), "old listing");
    }
    EXPECT_EQ(names(), expected);
  }
}

// Starting the write-back is advice: it is asked for only where a sync
// will follow and every byte was written, and the file comes out the
// same; a failed write still fails the save, the old file kept.
TEST_F(SafeSave, WriteBackIsStartedOnlyForAFileThatWillBeSynced) {
  struct Counting : FailingFiles {
    int started = 0;
    void startWriteBack(int fd) override {
      ++started;
      realSaveFiles().startWriteBack(fd);
    }
  };
  const struct Case {
    bool synced;
    int failAt;  // the write is the second call that can fail
    int started;
  } cases[] = {{true, 0, 1}, {false, 0, 0}, {true, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.synced ? "synced" : "unsynced") + (c.failAt ? ", failed write" : ""));
    put(path("P.S19"), "previous");
    Counting files;
    files.failAt = c.failAt;
    ReplacementFile file(files);
    ASSERT_TRUE(file.open(path("P.S19"), nullptr));
    if (!c.synced) file.leaveUnsynced();
    file.write("new records");
    file.startWriteBack();
    EXPECT_EQ(files.started, c.started);
    if (c.failAt != 0) {
      EXPECT_FALSE(file.finish(nullptr));
      EXPECT_EQ(contents(path("P.S19")), "previous");
      EXPECT_EQ(names(), std::set<std::string>{"P.S19"});
      continue;
    }
    ASSERT_TRUE(file.finish(nullptr));
    ASSERT_TRUE(file.commit("", nullptr));
    EXPECT_EQ(contents(path("P.S19")), "new records");
  }
}

// Space reserved ahead of a file written in pieces (where the file system
// can, else nothing is reserved) is given back when it is finished: the
// file holds exactly the bytes written and no more space than they need.
TEST_F(SafeSave, ReservedSpaceIsGivenBackAndTheBytesStayExact) {
  // Fails nothing; refuses every reservation (as a full disk would, which
  // may have taken some space before it refused).
  struct RefusingFiles : FailingFiles {
    int reserves = 0;
    int truncates = 0;
    bool reserve(int, std::uint64_t, std::uint64_t) override {
      ++reserves;
      errno = ENOSPC;
      return false;
    }
    bool truncate(int fd, std::uint64_t size) override {
      ++truncates;
      return realSaveFiles().truncate(fd, size);
    }
  } refusing;
  for (SaveFiles* files : {&realSaveFiles(), static_cast<SaveFiles*>(&refusing)}) {
    SCOPED_TRACE(files == &realSaveFiles() ? "reserving" : "refused");
    ReplacementFile file(*files);
    ASSERT_TRUE(file.open(path("BIG.LST"), nullptr));
    file.leaveUnsynced();
    std::string expected;
    constexpr std::uint64_t kReserved = 8u << 20;
    file.reserve(kReserved);
    const bool reserved = file.reservedEnd() == kReserved;
    EXPECT_TRUE(reserved || file.reservedEnd() == 0);
    for (int piece = 0; piece < 3; ++piece) {
      const std::string bytes(40000 + piece, static_cast<char>('a' + piece));
      ASSERT_TRUE(file.write(bytes));
      expected += bytes;
      file.reserve(kReserved);
    }
    if (reserved) {
      EXPECT_EQ(file.reservedEnd(), expected.size() + kReserved);  // from the end written
    }
    ASSERT_TRUE(file.finish(nullptr));
    struct stat st {};
    ASSERT_TRUE(file.commit("", nullptr));
    EXPECT_EQ(contents(path("BIG.LST")), expected);
    ASSERT_EQ(::stat(path("BIG.LST").c_str(), &st), 0);
    EXPECT_EQ(static_cast<std::size_t>(st.st_size), expected.size());
    EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512, std::uint64_t{1} << 20);
  }
  EXPECT_EQ(refusing.reserves, 1);   // not asked again after the refusal
  EXPECT_EQ(refusing.truncates, 1);  // what it may have taken goes back
  if (realSaveFiles().reserve(-1, 0, 1)) ADD_FAILURE() << "a closed descriptor took a reservation";
}

// A real size limit: the write fails with EFBIG, nothing is replaced, and
// a failure at the last byte alone may be allowed for.
TEST_F(SafeSave, ASizeLimitFailsTheWriteAndKeepsTheOriginal) {
  put(path("L.ASM"), "original");
  put(path("L.BAK"), "backup");
  const std::string big(5000, 'x');
  struct Case {
    std::uint64_t mayLack;
    rlim_t limit;
    int want;  // 0 saved, 1 refused as a write failure
  } cases[] = {{0, 4000, 1}, {0, 4999, 1}, {1, 4999, 0}, {1, 4000, 1}};
  for (const Case& c : cases) {
    const int result = testing::runInChild(
        [&] {
          SaveFailure failure;
          if (saveFile(realSaveFiles(), path("L.ASM"), big, backupOf, &failure, nullptr, c.mayLack))
            return 0;
          return failure.step == SaveStep::kWrite && failure.error == EFBIG ? 1 : 2;
        },
        {30, c.limit});
    EXPECT_EQ(result, c.want) << c.limit << " " << c.mayLack;
    if (c.want == 1) {
      EXPECT_EQ(contents(path("L.ASM")), "original");
      EXPECT_EQ(contents(path("L.BAK")), "backup");
    } else {
      EXPECT_EQ(contents(path("L.ASM")), big.substr(0, 4999));
      EXPECT_EQ(contents(path("L.BAK")), "original");
      put(path("L.ASM"), "original");
      put(path("L.BAK"), "backup");
    }
    EXPECT_EQ(names(), (std::set<std::string>{"L.ASM", "L.BAK"}));
  }
}

TEST_F(SafeSave, ANewFileIsNeverAnExistingNameOrALink) {
  put(path("victim.txt"), "victim");
  ::symlink("victim.txt", path("s.save").c_str());
  ::symlink("nowhere.txt", path("dangling.save").c_str());
  put(path("taken.save"), "taken");
  for (const char* name : {"s.save", "dangling.save", "taken.save"}) {
    errno = 0;
    EXPECT_FALSE(writeNewFile(realSaveFiles(), path(name), "text")) << name;
    EXPECT_EQ(errno, EEXIST) << name;
  }
  EXPECT_EQ(contents(path("victim.txt")), "victim");
  EXPECT_FALSE(fs::exists(path("nowhere.txt")));
  EXPECT_EQ(contents(path("taken.save")), "taken");

  ASSERT_TRUE(writeNewFile(realSaveFiles(), path("fresh.save"), "text"));
  EXPECT_EQ(contents(path("fresh.save")), "text");
  EXPECT_EQ(modeOf(path("fresh.save")), 0600u);
}

TEST_F(SafeSave, ANewFileThatCannotBeWrittenWholeIsRemoved) {
  const int result = testing::runInChild(
      [&] { return writeNewFile(realSaveFiles(), path("part.save"), std::string(3000, 'x')) ? 0 : 1; },
      {30, 1000});
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(fs::exists(path("part.save")));
}

TEST_F(SafeSave, FileStateTellsAChangedFile) {
  put(path("C.ASM"), "one");
  const FileFacts first = realSaveFiles().inspect(path("C.ASM"), true);
  EXPECT_TRUE(sameFileState(first, realSaveFiles().inspect(path("C.ASM"), true)));
  put(path("C.ASM"), "one more");
  EXPECT_FALSE(sameFileState(first, realSaveFiles().inspect(path("C.ASM"), true)));
  EXPECT_FALSE(sameFileState(first, realSaveFiles().inspect(path("missing"), true)));
  EXPECT_TRUE(sameFileState(FileFacts{}, realSaveFiles().inspect(path("missing"), true)));
}

}  // namespace
}  // namespace vorn::platform
