#include "platform/safe_save.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <random>

#include "platform/file_names.h"

namespace vorn::platform {
namespace {

// The longest chain of symbolic links followed (the kernel's own limit).
constexpr int kMaxLinks = 40;
// Attempts at a free temporary name before giving up.
constexpr int kNameAttempts = 64;

FileFacts factsOf(const struct stat& st) {
  FileFacts f;
  f.exists = true;
  f.isLink = S_ISLNK(st.st_mode);
  f.regular = S_ISREG(st.st_mode);
  if (S_ISDIR(st.st_mode)) {
    f.kind = OpenRefusal::kDirectory;
  } else if (S_ISFIFO(st.st_mode)) {
    f.kind = OpenRefusal::kFifo;
  } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    f.kind = OpenRefusal::kDevice;
  } else if (S_ISSOCK(st.st_mode)) {
    f.kind = OpenRefusal::kSocket;
  } else {
    f.kind = f.regular ? OpenRefusal::kNone : OpenRefusal::kOther;
  }
  f.mode = static_cast<unsigned>(st.st_mode & 07777);
  f.uid = static_cast<unsigned>(st.st_uid);
  f.gid = static_cast<unsigned>(st.st_gid);
  f.device = static_cast<std::uint64_t>(st.st_dev);
  f.inode = static_cast<std::uint64_t>(st.st_ino);
  f.size = static_cast<std::uint64_t>(st.st_size);
  f.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  f.changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return f;
}

class PosixSaveFiles final : public SaveFiles {
 public:
  FileFacts inspect(const std::string& path, bool followLinks) override {
    struct stat st {};
    const int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    return rc == 0 ? factsOf(st) : FileFacts{};
  }

  FileFacts inspectOpen(int fd) override {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? factsOf(st) : FileFacts{};
  }

  bool readLink(const std::string& path, std::string& target) override {
    std::string buffer(256, '\0');
    for (;;) {
      const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
      if (n < 0) return false;
      if (static_cast<std::size_t>(n) < buffer.size()) {
        buffer.resize(static_cast<std::size_t>(n));
        target = std::move(buffer);
        return true;
      }
      buffer.resize(buffer.size() * 2);  // it may have been cut: try a larger buffer
    }
  }

  int createNew(const std::string& path, unsigned mode) override {
    int fd;
    do {
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    return fd;
  }

  std::size_t write(int fd, const void* data, std::size_t count) override {
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::write(fd, p + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  bool copyOwnerAndMode(int fd, const FileFacts& of) override {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    if (now.st_uid != of.uid || now.st_gid != of.gid) {
      // Only root may give a file away; anyone may keep a group they are in.
      if (::fchown(fd, of.uid, of.gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), of.gid);
      ::fstat(fd, &now);
    }
    mode_t mode = static_cast<mode_t>(of.mode);
    // A set-id bit is kept only together with the owner it stands for.
    if (now.st_uid != of.uid) mode &= static_cast<mode_t>(~S_ISUID);
    if (now.st_gid != of.gid) mode &= static_cast<mode_t>(~S_ISGID);
    return ::fchmod(fd, mode) == 0;
  }

  bool reserve(int fd, std::uint64_t offset, std::uint64_t length) override {
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
    return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                       static_cast<off_t>(length)) == 0;
#else
    return SaveFiles::reserve(fd, offset, length);
#endif
  }

  bool truncate(int fd, std::uint64_t size) override {
    int rc;
    do {
      rc = ::ftruncate(fd, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
  }

  bool sync(int fd) override {
    int rc;
    do {
      rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
  }

  void startWriteBack(int fd) override {
#if defined(__linux__) && defined(SYNC_FILE_RANGE_WRITE)
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
  }

  bool close(int fd) override { return ::close(fd) == 0; }

  bool link(const std::string& existing, const std::string& newName) override {
    return ::link(existing.c_str(), newName.c_str()) == 0;
  }

  bool copyInto(const std::string& from, int to) override {
    const int in = openRegularFile(from, nullptr);
    if (in < 0) return false;
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
      const ssize_t n = ::read(in, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ok = false;
        break;
      }
      if (n == 0) break;
      if (write(to, buffer, static_cast<std::size_t>(n)) != static_cast<std::size_t>(n)) {
        ok = false;
        break;
      }
    }
    const int saved = errno;
    ::close(in);
    errno = saved;
    return ok;
  }

  bool rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0;
  }

  bool exchange(const std::string& a, const std::string& b) override {
#if defined(RENAME_EXCHANGE)
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
#else
    return SaveFiles::exchange(a, b);
#endif
  }

  bool remove(const std::string& path) override { return ::unlink(path.c_str()) == 0; }

  void syncDirectory(const std::string& directory) override {
    const int fd = ::open(directory.empty() ? "." : directory.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
  }
};

// "DIR/.NAME.abc123.tmp" for "DIR/NAME": hidden, beside the file, and
// plainly a leftover should a killed process leave it. NAME is cut where
// the whole would be longer than a directory entry may be.
std::string temporaryNameFor(const std::string& path) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static constexpr std::size_t kAdded = 1 + 1 + 6 + 4;  // ".", ".", the letters, ".tmp"
  std::random_device random;
  std::string suffix(6, 'x');
  for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
  const std::string_view name = fileNamePart(path).substr(0, NAME_MAX - kAdded);
  return std::string(directoryPart(path)) + "." + std::string(name) + "." + suffix + ".tmp";
}

// Creates a new temporary file beside `path`; -1 with errno when that
// cannot be done. *name receives the name used.
int createTemporary(SaveFiles& files, const std::string& path, unsigned mode, std::string* name) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    *name = temporaryNameFor(path);
    const int fd = files.createNew(*name, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  name->clear();
  return -1;
}

}  // namespace

bool sameFileState(const FileFacts& a, const FileFacts& b) {
  if (!a.exists || !b.exists) return a.exists == b.exists;
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modifiedNs == b.modifiedNs && a.changedNs == b.changedNs;
}

SaveFiles& realSaveFiles() {
  static PosixSaveFiles files;
  return files;
}

namespace {

// A link that someone else put into a directory where anyone may make
// names (sticky and writable by all, like /tmp) is not followed, unless
// the directory's owner made it: the rule the kernel's protected_symlinks
// applies to open(), which a save does not use to reach the file.
bool plantedLink(SaveFiles& files, const std::string& link, const FileFacts& facts) {
  if (facts.uid == static_cast<unsigned>(::geteuid())) return false;
  const std::string_view directory = directoryPart(link);
  const FileFacts dir = files.inspect(directory.empty() ? "." : std::string(directory), true);
  return dir.exists && (dir.mode & S_ISVTX) != 0 && (dir.mode & S_IWOTH) != 0 &&
         facts.uid != dir.uid;
}

}  // namespace

bool resolveLinks(SaveFiles& files, const std::string& path, std::string& target) {
  std::string current = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    const FileFacts facts = files.inspect(current, false);
    if (!facts.exists || !facts.isLink) {
      target = current;
      return true;
    }
    if (plantedLink(files, current, facts)) {
      errno = EACCES;
      return false;
    }
    std::string text;
    if (!files.readLink(current, text)) return false;
    // A relative link names a file in the link's own directory; the path is
    // joined, not tidied, so that ".." goes where the kernel would take it.
    current = !text.empty() && text.front() == '/' ? text : std::string(directoryPart(current)) + text;
  }
  errno = ELOOP;
  return false;
}

bool ReplacementFile::fail(SaveFailure* failure, SaveStep step, const std::string& file, int error,
                           OpenRefusal kind) {
  if (failure != nullptr) {
    failure->step = step;
    failure->file = file;
    failure->error = error;
    failure->kind = kind;
  }
  return false;
}

bool ReplacementFile::open(const std::string& path, SaveFailure* failure) {
  discard();
  target_.clear();
  if (!resolveLinks(files_, path, target_)) return fail(failure, SaveStep::kResolve, path, errno);
  old_ = files_.inspect(target_, true);
  if (old_.exists && !old_.regular) return fail(failure, SaveStep::kNotRegular, target_, 0, old_.kind);
  // A new file gets the mode any new file gets (the umask decides); a
  // replacement starts private and takes the old file's mode in finish().
  fd_ = createTemporary(files_, target_, old_.exists ? 0600 : 0666, &temp_);
  if (fd_ < 0) return fail(failure, SaveStep::kCreate, target_, errno);
  written_ = 0;
  reservedEnd_ = 0;
  reserveAsked_ = false;
  reserveRefused_ = false;
  missing_ = 0;
  writeError_ = 0;
  synced_ = true;
  writeFailed_ = false;
  finishedOk_ = false;
  return true;
}

bool ReplacementFile::write(const void* data, std::size_t count) {
  if (fd_ < 0 || count == 0) return !writeFailed_;
  if (writeFailed_) {
    missing_ += count;
    return false;
  }
  const std::size_t n = files_.write(fd_, data, count);
  written_ += n;
  if (n != count) {
    writeFailed_ = true;
    writeError_ = errno;
    missing_ += count - n;
  }
  return !writeFailed_;
}

void ReplacementFile::reserve(std::uint64_t bytes) {
  if (fd_ < 0 || writeFailed_ || bytes == 0 || reserveRefused_) return;
  reserveAsked_ = true;
  if (files_.reserve(fd_, written_, bytes)) {
    reservedEnd_ = std::max(reservedEnd_, written_ + bytes);
  } else {
    reserveRefused_ = true;
  }
}

void ReplacementFile::startWriteBack() {
  if (fd_ >= 0 && synced_ && !writeFailed_) files_.startWriteBack(fd_);
}

bool ReplacementFile::finish(SaveFailure* failure, std::uint64_t mayLack) {
  if (fd_ < 0) return fail(failure, SaveStep::kCreate, target_, 0);
  // The space reserved past the end goes back (the size never changed, so
  // the bytes are right whether or not this works).
  if (reserveAsked_) (void)files_.truncate(fd_, written_);
  reservedEnd_ = 0;
  reserveAsked_ = false;
  SaveStep step = SaveStep::kNone;
  int error = 0;
  if (writeFailed_ && missing_ > mayLack) {
    step = SaveStep::kWrite;
    error = writeError_;
  } else if (old_.exists && !files_.copyOwnerAndMode(fd_, old_)) {
    step = SaveStep::kMode;
    error = errno;
  } else if (synced_ && !files_.sync(fd_)) {
    step = SaveStep::kSync;
    error = errno;
  }
  if (step == SaveStep::kNone) finished_ = files_.inspectOpen(fd_);
  const bool closed = files_.close(fd_);
  fd_ = -1;
  if (step == SaveStep::kNone && !closed) {
    step = SaveStep::kClose;
    error = errno;
  }
  if (step != SaveStep::kNone) {
    discard();
    return fail(failure, step, target_, error);
  }
  finishedOk_ = true;
  return true;
}

bool ReplacementFile::makeBackupCopy(const std::string& backupTemp) {
  const FileFacts current = files_.inspect(target_, true);
  const int fd = files_.createNew(backupTemp, 0600);
  if (fd < 0) return false;
  const bool copied = files_.copyInto(target_, fd) && files_.copyOwnerAndMode(fd, current) &&
                      files_.sync(fd);
  int error = errno;
  const bool closed = files_.close(fd);
  if (copied && closed) return true;
  if (copied) error = errno;
  files_.remove(backupTemp);
  errno = error;
  return false;
}

bool ReplacementFile::commit(const std::string& backupName, SaveFailure* failure) {
  if (!finishedOk_ || temp_.empty()) return fail(failure, SaveStep::kReplace, target_, 0);
  const FileFacts current = files_.inspect(target_, true);
  // An empty file is kept as no backup: it is what a crash of an older
  // save could leave, and must not replace a good backup.
  const bool backup = !backupName.empty() && backupName != target_ && current.exists &&
                      current.regular && current.size > 0;
  std::string backupTemp;
  if (backup && files_.inspect(backupName, false).kind == OpenRefusal::kDirectory) {
    // Nothing could be renamed over it: fail before anything is touched.
    discard();
    return fail(failure, SaveStep::kBackup, backupName, EISDIR);
  }
  if (backup) {
    bool made = false;
    int error = 0;
    for (int attempt = 0; attempt < kNameAttempts && !made; ++attempt) {
      backupTemp = temporaryNameFor(backupName);
      made = files_.link(target_, backupTemp);
      error = errno;
      if (!made && error != EEXIST) {
        // No hard links on this file system (or not for this file): a copy.
        made = makeBackupCopy(backupTemp);
        error = errno;
        if (!made && error != EEXIST) break;
      }
    }
    if (!made) {
      discard();
      return fail(failure, SaveStep::kBackup, backupName, error);
    }
  }
  // Renaming over the old file makes ext4 (auto_da_alloc) write the new
  // one out at once, so that a crash soon after leaves either version: a
  // synced file is written already, and an unsynced one does not want the
  // wait. The names are exchanged instead, and the old file, now under the
  // temporary name, removed (where that fails it stays there, a leftover
  // like that of a killed save).
  if (!synced_ && !backup && current.exists && current.regular &&
      files_.exchange(temp_, target_)) {
    files_.remove(temp_);
  } else if (!files_.rename(temp_, target_)) {
    const int error = errno;
    if (backup) files_.remove(backupTemp);
    discard();
    return fail(failure, SaveStep::kReplace, target_, error);
  }
  temp_.clear();
  finishedOk_ = false;
  if (backup && !files_.rename(backupTemp, backupName)) {
    const int error = errno;
    // Put the previous file back, so that the file and the backup are as
    // they were. Should even that fail, the temporary backup is kept: it is
    // then the only copy of the previous version.
    files_.rename(backupTemp, target_);
    return fail(failure, SaveStep::kBackup, backupName, error);
  }
  // A backup name that was already another name of the same file makes
  // that rename do nothing: the temporary name is then still there.
  if (backup) {
    const FileFacts left = files_.inspect(backupTemp, false);
    if (left.exists) {
      const FileFacts kept = files_.inspect(backupName, false);
      if (kept.exists && left.device == kept.device && left.inode == kept.inode) files_.remove(backupTemp);
    }
  }
  files_.syncDirectory(std::string(directoryPart(target_)));
  return true;
}

void ReplacementFile::discard() {
  if (fd_ >= 0) files_.close(fd_);
  fd_ = -1;
  if (!temp_.empty()) files_.remove(temp_);
  temp_.clear();
  finishedOk_ = false;
}

bool saveFile(SaveFiles& files, const std::string& path, std::string_view bytes,
              BackupNamer backupNamer, SaveFailure* failure, FileFacts* state,
              std::uint64_t mayLack) {
  ReplacementFile file(files);
  if (!file.open(path, failure)) return false;
  file.write(bytes);
  if (!file.finish(failure, mayLack)) return false;
  const FileFacts written = file.finished();
  const std::string backup = backupNamer != nullptr ? backupNamer(file.target()) : std::string();
  if (!file.commit(backup, failure)) return false;
  if (state != nullptr) {
    const FileFacts now = files.inspect(file.target(), true);
    const bool same = now.exists && now.device == written.device && now.inode == written.inode;
    *state = same ? now : written;
  }
  return true;
}

bool writeNewFile(SaveFiles& files, const std::string& path, std::string_view bytes) {
  const int fd = files.createNew(path, 0600);
  if (fd < 0) return false;
  const bool written = files.write(fd, bytes.data(), bytes.size()) == bytes.size() && files.sync(fd);
  int error = errno;
  const bool closed = files.close(fd);
  if (written && closed) return true;
  if (written) error = errno;
  files.remove(path);
  errno = error;
  return false;
}

}  // namespace vorn::platform
