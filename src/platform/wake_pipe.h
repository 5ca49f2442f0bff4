#pragma once
// A self-pipe that lets one thread end another's poll(2): signal() makes
// readFd() readable until drain(). Both ends are non-blocking and
// close-on-exec, so a child program never inherits them. signal() may be
// called from any thread; a pipe that is already full is already
// signalled, so nothing is lost when its write fails.

namespace vorn::platform {

class WakePipe {
 public:
  WakePipe();
  ~WakePipe();
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  // False when the pipe could not be made (then readFd() is -1 and
  // signal() does nothing).
  bool ok() const { return fds_[0] >= 0; }
  int readFd() const { return fds_[0]; }
  void signal();
  // Empties the pipe: readFd() is not readable until the next signal().
  void drain();

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace vorn::platform
