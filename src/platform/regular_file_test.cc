/*
 * Checks the opening of regular files against real file system objects: plain files, links, a
 * directory, a FIFO, devices and a socket. Each test works in its own temporary directory, and a
 * refusal is compared by its code and by its text. An open that blocked would show up as a hanging
 * test, not as a failed expectation.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace vorn::platform {
namespace {

// Gives each test a fresh directory and removes it afterwards; remove_all deletes symbolic links
// themselves, so the link to /dev/zero does not lead it out of the directory.
class RegularFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vorn-regular-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  std::string dir_;
};

TEST_F(RegularFile, OpensARegularFileForBlockingReads) {
  std::FILE* f = std::fopen(path("a.asm").c_str(), "w");
  std::fputs("abc", f);
  std::fclose(f);
  ::symlink("a.asm", path("link.asm").c_str());
  for (const char* name : {"a.asm", "link.asm"}) {
    // Starts from a wrong value, so that kNone below proves that success writes it.
    OpenRefusal why = OpenRefusal::kOther;
    const int fd = openRegularFile(path(name), &why);
    ASSERT_GE(fd, 0) << name;
    EXPECT_EQ(why, OpenRefusal::kNone);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "reads must block again";
    char buf[8];
    EXPECT_EQ(::read(fd, buf, sizeof buf), 3);
    ::close(fd);
  }
}

TEST_F(RegularFile, RefusesEverythingElseWithoutBlocking) {
  ::mkdir(path("dir").c_str(), 0755);
  ::mkfifo(path("fifo").c_str(), 0644);  // no writer: a blocking open would hang
  ::symlink("fifo", path("fifo-link").c_str());
  ::symlink("/dev/zero", path("zero-link").c_str());
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = path("sock");
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sockPath.c_str());
  // bind() creates the socket's name in the file system; the path has to fit into sun_path, since
  // a cut one would be bound under another name than the case below looks up.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  struct Case {
    std::string name;
    OpenRefusal why;
    std::string_view text;
  } cases[] = {
      {path("missing.asm"), OpenRefusal::kMissing, "no such file"},
      {path("missing/x.asm"), OpenRefusal::kMissing, "no such file"},
      {path("dir"), OpenRefusal::kDirectory, "is a directory"},
      {path("fifo"), OpenRefusal::kFifo, "is a FIFO"},
      {path("fifo-link"), OpenRefusal::kFifo, "is a FIFO"},
      {path("zero-link"), OpenRefusal::kDevice, "is a device"},
      {"/dev/null", OpenRefusal::kDevice, "is a device"},
      {sockPath, OpenRefusal::kSocket, "is a socket"},
  };
  for (const auto& c : cases) {
    OpenRefusal why = OpenRefusal::kNone;
    EXPECT_EQ(openRegularFile(c.name, &why), -1) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
    EXPECT_EQ(describeRefusal(why), c.text) << c.name;
    EXPECT_FALSE(isRegularFile(c.name)) << c.name;
  }
  ::close(sock);
}

TEST_F(RegularFile, AnUnreadableFileIsAPermissionRefusal) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  std::fclose(std::fopen(path("secret.asm").c_str(), "w"));
  ::chmod(path("secret.asm").c_str(), 0);
  OpenRefusal why = OpenRefusal::kNone;
  // stat() needs no read permission on the file itself, so the look before opening passes and the
  // refusal comes from open() with EACCES.
  EXPECT_EQ(openRegularFile(path("secret.asm"), &why), -1);
  EXPECT_EQ(why, OpenRefusal::kPermission);
  EXPECT_EQ(describeRefusal(why), "permission denied");
}

}  // namespace
}  // namespace vorn::platform
