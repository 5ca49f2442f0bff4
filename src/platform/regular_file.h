#pragma once
// Opening files that are to be read as text: only regular files, and
// without ever blocking. A FIFO, a device or a directory named by the user
// (or by an INCLUDE line) is refused with a reason instead of hanging the
// program in open() or reading for ever.

#include <string>
#include <string_view>

namespace vorn::platform {

// Why a file could not be opened for reading.
enum class OpenRefusal {
  kNone,          // opened
  kMissing,       // no such file (or a component of the path is missing)
  kDirectory,
  kFifo,
  kDevice,        // character or block device
  kSocket,
  kPermission,    // EACCES / EPERM
  kOther,         // any other error of open(2) or fstat(2)
};

// Opens `path` read-only when stat() says it is a regular file (anything
// else is never opened), with O_NONBLOCK (so that a FIFO put in its place
// meanwhile cannot block the open), checks with fstat that it is a regular
// file, then clears
// O_NONBLOCK again. Returns the descriptor (close-on-exec), or -1 with
// *why set (why may be null). Symbolic links are followed.
int openRegularFile(const std::string& path, OpenRefusal* why);

// The reason in a few words for a message: "no such file", "is a
// directory", "is a FIFO", "is a device", "is a socket", "permission
// denied", or the system's text for anything else (errno kept from the
// failing call when the refusal is kOther).
std::string_view describeRefusal(OpenRefusal why);

// Whether openRegularFile would open the path: kNone when it would (the
// file is opened and closed again), else the refusal. Never blocks.
OpenRefusal checkReadable(const std::string& path);

// stat() of the path (links followed) says it is a regular file. Does not
// open it, so it never blocks.
bool isRegularFile(const std::string& path);

}  // namespace vorn::platform
