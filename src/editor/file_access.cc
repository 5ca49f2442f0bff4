#include "editor/file_access.h"

#include <unistd.h>

#include <cerrno>

namespace vorn::editor {

bool PosixFileAccess::readFile(const std::string& name, std::size_t maxBytes, std::string& out,
                               ReadInfo& info) {
  out.clear();
  info = ReadInfo{};
  const int fd = platform::openRegularFile(name, &info.refusal);
  if (fd < 0) return false;
  info.facts = inspectOpen(fd);
  // The size fstat gives is only a hint: the file may grow or shrink while
  // it is read, so the bytes read decide, never more than maxBytes.
  out.resize(maxBytes);
  std::size_t got = 0;
  bool failed = false;
  bool ended = false;
  while (!failed && !ended && got < maxBytes) {
    const ssize_t n = ::read(fd, out.data() + got, maxBytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n == 0) ended = true;
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  if (!failed && !ended) {
    // The room is full: one byte more tells whether that was all of it.
    char probe;
    ssize_t n;
    do {
      n = ::read(fd, &probe, 1);
    } while (n < 0 && errno == EINTR);
    failed = n < 0;
    ended = n == 0;
  }
  ::close(fd);
  if (failed) {  // what was read is not the file
    out.clear();
    info.readFailed = true;
    return false;
  }
  out.resize(got);
  info.complete = ended;
  return true;
}

FileAccess& realFileAccess() {
  static PosixFileAccess files;
  return files;
}

}  // namespace vorn::editor
