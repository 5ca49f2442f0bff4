#include "editor/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vorn::editor {
namespace {

class PosixFileAccess final : public FileAccess {
 public:
  bool readFile(const std::string& name, std::size_t maxBytes, std::string& out,
                std::uint64_t& fileSize) override {
    out.clear();
    fileSize = 0;
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      ::close(fd);
      return false;
    }
    fileSize = static_cast<std::uint64_t>(st.st_size);
    out.resize(maxBytes);
    std::size_t got = 0;
    while (got < maxBytes) {
      ssize_t n = ::read(fd, out.data() + got, maxBytes - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {  // a failed read: what was read is not the file
        out.clear();
        ::close(fd);
        return false;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    ::close(fd);
    return true;
  }

  bool isFile(const std::string& name) override {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  bool remove(const std::string& name) override { return ::unlink(name.c_str()) == 0; }

  bool rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0;
  }

  int create(const std::string& name) override {
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }

  std::size_t write(int handle, const void* data, std::size_t count) override {
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < count) {
      ssize_t n = ::write(handle, p + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  bool close(int handle) override { return ::close(handle) == 0; }
};

}  // namespace

FileAccess& realFileAccess() {
  static PosixFileAccess files;
  return files;
}

}  // namespace vorn::editor
