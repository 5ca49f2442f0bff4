#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vorn::platform {
namespace {

OpenRefusal refusalForErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return OpenRefusal::kMissing;
    case EACCES:
    case EPERM:
      return OpenRefusal::kPermission;
    case EISDIR:
      return OpenRefusal::kDirectory;
    default:
      return OpenRefusal::kOther;
  }
}

OpenRefusal refusalForMode(mode_t mode) {
  if (S_ISDIR(mode)) return OpenRefusal::kDirectory;
  if (S_ISFIFO(mode)) return OpenRefusal::kFifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return OpenRefusal::kDevice;
  if (S_ISSOCK(mode)) return OpenRefusal::kSocket;
  return OpenRefusal::kOther;
}

}  // namespace

int openRegularFile(const std::string& path, OpenRefusal* why) {
  OpenRefusal dummy;
  if (why == nullptr) why = &dummy;
  *why = OpenRefusal::kNone;
  // Look before opening: opening a device can act on it (a serial line
  // raises its modem lines, a tape rewinds), so only what stat() calls a
  // regular file is opened at all. The fstat() below still decides, for a
  // name that changed in between.
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) {
    *why = refusalForErrno(errno);
    return -1;
  }
  if (!S_ISREG(before.st_mode)) {
    *why = refusalForMode(before.st_mode);
    return -1;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A socket cannot be opened at all (ENXIO); say what it is.
    struct stat st {};
    if (errno == ENXIO && ::stat(path.c_str(), &st) == 0) {
      *why = refusalForMode(st.st_mode);
    } else {
      *why = refusalForErrno(errno);
    }
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    *why = OpenRefusal::kOther;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    *why = refusalForMode(st.st_mode);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::string_view describeRefusal(OpenRefusal why) {
  switch (why) {
    case OpenRefusal::kNone:
      return "opened";
    case OpenRefusal::kMissing:
      return "no such file";
    case OpenRefusal::kDirectory:
      return "is a directory";
    case OpenRefusal::kFifo:
      return "is a FIFO";
    case OpenRefusal::kDevice:
      return "is a device";
    case OpenRefusal::kSocket:
      return "is a socket";
    case OpenRefusal::kPermission:
      return "permission denied";
    case OpenRefusal::kOther:
      break;
  }
  return "cannot be opened";
}

OpenRefusal checkReadable(const std::string& path) {
  OpenRefusal why = OpenRefusal::kNone;
  const int fd = openRegularFile(path, &why);
  if (fd >= 0) ::close(fd);
  return why;
}

bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace vorn::platform
