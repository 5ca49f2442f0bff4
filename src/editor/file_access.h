#pragma once
// The file operations the editor session needs, behind an interface so that
// tests can make each step fail (a failing close cannot be provoked on a real
// file system): reading a source file, and the steps of a safe save
// (platform/safe_save.h). PosixFileAccess is the real file system; a fake
// derives from it and overrides the steps it makes fail.

#include <cstddef>
#include <string>

#include "platform/regular_file.h"
#include "platform/safe_save.h"

namespace vorn::editor {

// What a read found besides the bytes.
struct ReadInfo {
  // The end of the file was reached: the bytes read are the whole file.
  bool complete = false;
  // Why the file could not be opened (kNone when it was).
  platform::OpenRefusal refusal = platform::OpenRefusal::kNone;
  // The file opened but a read failed.
  bool readFailed = false;
  // The file as it was when opened, for the changed-on-disk test.
  platform::FileFacts facts;
};

class FileAccess : public platform::SaveFiles {
 public:
  // Reads at most maxBytes of the regular file `name` into out; anything
  // else (a directory, FIFO, device) is refused without being opened or
  // waited for. False when the file could not be opened (info.refusal) or
  // a read failed part way (info.readFailed; out is then empty).
  virtual bool readFile(const std::string& name, std::size_t maxBytes, std::string& out,
                        ReadInfo& info) = 0;
};

// The real file system.
class PosixFileAccess : public FileAccess {
 public:
  bool readFile(const std::string& name, std::size_t maxBytes, std::string& out,
                ReadInfo& info) override;
  platform::FileFacts inspect(const std::string& path, bool followLinks) override {
    return real().inspect(path, followLinks);
  }
  platform::FileFacts inspectOpen(int fd) override { return real().inspectOpen(fd); }
  bool readLink(const std::string& path, std::string& target) override {
    return real().readLink(path, target);
  }
  int createNew(const std::string& path, unsigned mode) override { return real().createNew(path, mode); }
  std::size_t write(int fd, const void* data, std::size_t count) override {
    return real().write(fd, data, count);
  }
  bool copyOwnerAndMode(int fd, const platform::FileFacts& of) override {
    return real().copyOwnerAndMode(fd, of);
  }
  bool sync(int fd) override { return real().sync(fd); }
  bool close(int fd) override { return real().close(fd); }
  bool link(const std::string& existing, const std::string& newName) override {
    return real().link(existing, newName);
  }
  bool copyInto(const std::string& from, int to) override { return real().copyInto(from, to); }
  bool rename(const std::string& from, const std::string& to) override { return real().rename(from, to); }
  bool remove(const std::string& path) override { return real().remove(path); }
  void syncDirectory(const std::string& directory) override { real().syncDirectory(directory); }

 private:
  static platform::SaveFiles& real() { return platform::realSaveFiles(); }
};

// The real file system. Stateless; shared by every session.
FileAccess& realFileAccess();

}  // namespace vorn::editor
