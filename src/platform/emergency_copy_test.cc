/*
 * Runs writeEmergencyCopy against real files in a scratch tree with work, home and tmp
 * directories. The fixture supplies an environment whose HOME and TMPDIR point into that tree, so
 * a test can tell from the copy's path which directory was chosen. The tests go through the
 * fallbacks in order: a free name beside the file, then home, the temporary directory and at last
 * /tmp itself.
 */
#include "platform/emergency_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "platform/child_process_guard.h"

namespace vorn::platform {
namespace {

namespace fs = std::filesystem;

class EmergencyCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in this array, so root_ is read from it only after the call.
    char tmpl[] = "/tmp/vorn-emergency-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    for (const char* d : {"work", "home", "tmp"}) fs::create_directory(root_ + "/" + d);
    home_ = path("home");
    tmp_ = path("tmp");
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string path(const std::string& name) const { return root_ + "/" + name; }
  static std::string contents(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void put(const std::string& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  std::set<std::string> names(const std::string& dir) const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(path(dir))) out.insert(e.path().filename().string());
    return out;
  }
  // The returned function hands out pointers into home_ and tmp_, so it must not outlive the
  // fixture. With withHome false, HOME looks unset, which takes that directory off the list.
  EnvLookup environment(bool withHome = true) const {
    return [this, withHome](const char* name) -> const char* {
      if (std::string(name) == "HOME" && withHome) return home_.c_str();
      if (std::string(name) == "TMPDIR") return tmp_.c_str();
      return nullptr;
    };
  }
  std::string root_, home_, tmp_;
};

// The cases share one directory, and each sets up the names it needs and clears them afterwards.
// victim.txt stays throughout as the file a followed link would overwrite.
TEST_F(EmergencyCopyTest, TakesTheFirstFreeNameAndNeverFollowsALink) {
  put(path("work/victim.txt"), "victim");
  struct Case {
    const char* name;
    std::map<std::string, std::string> before;  // files, or "-> target" for a link
    const char* copy;
  } cases[] = {
      {"free", {}, "p.asm.save"},
      {"taken", {{"p.asm.save", "older copy"}}, "p.asm.save.1"},
      {"two taken", {{"p.asm.save", "a"}, {"p.asm.save.1", "b"}}, "p.asm.save.2"},
      {"link", {{"p.asm.save", "-> victim.txt"}}, "p.asm.save.1"},
      {"dangling link", {{"p.asm.save", "-> nowhere.txt"}}, "p.asm.save.1"},
  };
  for (const Case& c : cases) {
    for (const auto& [name, bytes] : c.before) {
      // Dropping the three characters of "-> " leaves the link's target, which is relative to the
      // work directory: "-> victim.txt" makes a link to the victim beside it.
      if (bytes.rfind("-> ", 0) == 0)
        ::symlink(bytes.substr(3).c_str(), path("work/" + name).c_str());
      else
        put(path("work/" + name), bytes);
    }
    const EmergencyCopy copy = writeEmergencyCopy(realSaveFiles(), path("work/p.asm"), "text", environment());
    ASSERT_TRUE(copy.saved) << c.name << ": " << copy.error;
    EXPECT_FALSE(copy.elsewhere) << c.name;
    EXPECT_EQ(copy.path, path(std::string("work/") + c.copy)) << c.name;
    EXPECT_EQ(contents(copy.path), "text") << c.name;
    // lstat describes the name itself and not what it leads to, so a copy that was really a link
    // would fail the regular-file check.
    struct stat st {};
    ::lstat(copy.path.c_str(), &st);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << c.name;
    // Files that were there before must keep their bytes. Links are left out here, since the two
    // checks after the loop cover their targets.
    for (const auto& [name, bytes] : c.before)
      if (bytes.rfind("-> ", 0) != 0) {
        EXPECT_EQ(contents(path("work/" + name)), bytes) << c.name;
      }
    EXPECT_EQ(contents(path("work/victim.txt")), "victim") << c.name;
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(fs::exists(path("work/nowhere.txt"))) << c.name;
    for (const auto& e : fs::directory_iterator(path("work")))
      if (e.path().filename() != "victim.txt") fs::remove(e.path());
  }
}

TEST_F(EmergencyCopyTest, ADirectoryThatCannotTakeItSendsTheCopyHomeOrToTheTemporaryDirectory) {
  // The file's directory has gone since the file was loaded.
  const std::string gone = path("work/gone/p.asm");
  // work/gone was never made, so the first directory fails and HOME is next in the list.
  EmergencyCopy copy = writeEmergencyCopy(realSaveFiles(), gone, "text", environment(true));
  ASSERT_TRUE(copy.saved) << copy.error;
  EXPECT_TRUE(copy.elsewhere);
  EXPECT_EQ(copy.path, path("home/p.asm.save"));
  EXPECT_EQ(contents(copy.path), "text");

  // Without HOME the list goes straight from the file's directory to TMPDIR.
  copy = writeEmergencyCopy(realSaveFiles(), gone, "text", environment(false));
  ASSERT_TRUE(copy.saved) << copy.error;
  EXPECT_TRUE(copy.elsewhere);
  EXPECT_EQ(copy.path, path("tmp/p.asm.save"));
}

// A full disk everywhere: no copy, and no partial copy left anywhere.
TEST_F(EmergencyCopyTest, NoPartialCopyIsLeftBehind) {
  // The result tells the outcomes apart: 0 when no copy was made and the error names the file
  // tried, 1 when a copy was saved after all, 2 when the error lacks the name.
  const int result = testing::runInChild(
      [&] {
        const EmergencyCopy copy = writeEmergencyCopy(realSaveFiles(), path("work/p.asm"),
                                                      std::string(5000, 'x'), environment());
        return copy.saved ? 1 : copy.error.find("p.asm.save") != std::string::npos ? 0 : 2;
      },
      {30, 1000});
  EXPECT_EQ(result, 0);
  // All three directories were candidates, so each is searched for a leftover.
  EXPECT_TRUE(names("work").empty());
  EXPECT_TRUE(names("home").empty());
  EXPECT_TRUE(names("tmp").empty());
}

// With the file's directory gone, no usable $HOME and a $TMPDIR that names
// no directory, /tmp is the last place the text can go.
TEST_F(EmergencyCopyTest, ATemporaryDirectoryThatIsNoDirectoryFallsBackToTmp) {
  put(path("not-a-dir"), "a file");
  // The copy lands in the shared /tmp, so its name is taken from the unique scratch directory.
  // Otherwise a file already there could push the copy on to a numbered name and fail the path
  // check.
  const std::string base = fs::path(root_).filename().string() + ".asm";
  const std::string gone = path("work/gone/" + base);
  struct Case {
    const char* name;
    std::string home;  // "": unset
    std::string tmpdir;
  } cases[] = {
      {"missing", "", path("no-such-dir")},
      {"a file", path("not-a-dir"), path("not-a-dir")},
  };
  for (const Case& c : cases) {
    // An empty home in the table becomes nullptr, the answer for an unset variable. The pointers
    // lead into the current case, which outlives the call.
    const EnvLookup env = [&](const char* name) -> const char* {
      if (std::string(name) == "HOME") return c.home.empty() ? nullptr : c.home.c_str();
      if (std::string(name) == "TMPDIR") return c.tmpdir.c_str();
      return nullptr;
    };
    const EmergencyCopy copy = writeEmergencyCopy(realSaveFiles(), gone, "text", env);
    ASSERT_TRUE(copy.saved) << c.name << ": " << copy.error;
    EXPECT_TRUE(copy.elsewhere) << c.name;
    EXPECT_EQ(copy.path, "/tmp/" + base + ".save") << c.name;
    EXPECT_EQ(contents(copy.path), "text") << c.name;
    // This copy lies outside root_, so TearDown would not remove it.
    fs::remove(copy.path);
  }
}

}  // namespace
}  // namespace vorn::platform
