#pragma once
// Writing files without ever risking the last good copy.
//
// A file is never opened over its old contents. The new bytes go to a
// temporary file beside the target (in the same directory, so that the
// final rename cannot cross file systems), which gets the mode and, where
// permitted, the owner of the file it replaces and is synced to disk. Only
// then is the target replaced:
//
//   1. with a backup: the current file is linked to a temporary backup name
//      (copied there, with its mode, where the file system has no hard
//      links);
//   2. the temporary file is renamed over the target;
//   3. the temporary backup is renamed over the old backup.
//
// So the target's name holds the old or the new bytes at every moment, and
// a process killed between two steps leaves at worst a temporary file
// ("." NAME "." six characters ".tmp" beside the target). On any failure the
// target and its backup are as they were, the temporary files are removed,
// and the failure names the file that could not be made: the backup when
// steps 1 or 3 failed, the target otherwise.
//
// A symbolic link is saved through to the file it names (the backup beside
// that file); the link itself stays. Only regular files are replaced: a
// directory, FIFO, device or socket at the name is refused after a stat(),
// without opening it.
//
// The file system is reached through SaveFiles, so that tests can make any
// step fail; realSaveFiles() is the POSIX one.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/regular_file.h"

namespace vorn::platform {

// What stat() or lstat() says of a name.
struct FileFacts {
  bool exists = false;
  bool isLink = false;  // only when links were not followed
  bool regular = false;
  OpenRefusal kind = OpenRefusal::kMissing;  // what it is when not regular
  unsigned mode = 0;                         // the permission bits (07777)
  unsigned uid = 0;
  unsigned gid = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;  // modification time in nanoseconds
  // Status change time in nanoseconds. Every write, rename, link or change
  // of the times moves it to the present, and no program can set it back.
  std::int64_t changedNs = 0;
};

// Whether two looks at a file saw the same file with the same contents, as
// far as the file system tells: both missing, or the same file (device and
// inode) with the same size, modification time and status change time. The
// last one catches a change whose writer put size and modification time
// back as they were (touch -d, touch -r).
bool sameFileState(const FileFacts& a, const FileFacts& b);

// The file system operations a safe save is made of. Each returns false
// (or -1) with errno set on failure.
class SaveFiles {
 public:
  virtual ~SaveFiles() = default;
  // stat() (followLinks) or lstat() of the name; exists is false when there
  // is nothing of that name (or it cannot be looked at).
  virtual FileFacts inspect(const std::string& path, bool followLinks) = 0;
  // fstat() of an open file.
  virtual FileFacts inspectOpen(int fd) = 0;
  // The text of a symbolic link.
  virtual bool readLink(const std::string& path, std::string& target) = 0;
  // Creates a new file for writing: never an existing name, never through a
  // link (O_CREAT | O_EXCL | O_NOFOLLOW). `mode` is subject to the umask.
  virtual int createNew(const std::string& path, unsigned mode) = 0;
  // Writes all the bytes; returns how many were written (fewer on error).
  virtual std::size_t write(int fd, const void* data, std::size_t count) = 0;
  // Gives the open file the owner (where permitted) and then the mode of
  // `of`. False when the mode could not be set.
  virtual bool copyOwnerAndMode(int fd, const FileFacts& of) = 0;
  // Sets aside disk space for `length` bytes from `offset` on without
  // changing the file's size, so that the writes which fill it do less
  // work for each block. Only advice: false (the default) where the file
  // system cannot.
  virtual bool reserve(int fd, std::uint64_t offset, std::uint64_t length) {
    (void)fd;
    (void)offset;
    (void)length;
    errno = ENOSYS;
    return false;
  }
  // Cuts the file to `size` bytes, giving back the space reserved past it.
  virtual bool truncate(int fd, std::uint64_t size) {
    (void)fd;
    (void)size;
    errno = ENOSYS;
    return false;
  }
  virtual bool sync(int fd) = 0;
  // Advice: starts writing the file's bytes out to disk without waiting
  // for them, so that a later sync has less to wait for. Nothing by
  // default.
  virtual void startWriteBack(int fd) { (void)fd; }
  virtual bool close(int fd) = 0;
  // A second name for an existing file (a hard link).
  virtual bool link(const std::string& existing, const std::string& newName) = 0;
  // Copies the bytes of the regular file `from` into the open file `to`.
  virtual bool copyInto(const std::string& from, int to) = 0;
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  // Swaps the names of two existing files in one step. False, with errno
  // set and nothing changed, where the file system cannot (the default).
  virtual bool exchange(const std::string& a, const std::string& b) {
    (void)a;
    (void)b;
    errno = ENOSYS;
    return false;
  }
  virtual bool remove(const std::string& path) = 0;
  // Makes a directory's entries durable (after a rename); failures are
  // of no consequence and are not reported.
  virtual void syncDirectory(const std::string& directory) = 0;
};

// The POSIX file system. Stateless; shared.
SaveFiles& realSaveFiles();

// Which step of a save failed.
enum class SaveStep {
  kNone,
  kResolve,     // the name's symbolic links could not be followed
  kNotRegular,  // something other than a regular file has the name
  kCreate,      // the temporary file could not be created
  kWrite,       // not every byte was written
  kMode,        // the replaced file's mode could not be given
  kSync,        // the bytes could not be synced to disk
  kClose,       // closing the temporary file failed
  kBackup,      // the backup could not be made or put in place
  kReplace,     // the temporary file could not be renamed over the target
};

struct SaveFailure {
  SaveStep step = SaveStep::kNone;
  std::string file;  // the file that could not be made: the target or its backup
  int error = 0;     // errno of the failing call, when there was one
  OpenRefusal kind = OpenRefusal::kNone;  // for kNotRegular
};

// Where the links of `path` lead: the name itself when it is no symbolic
// link, else the file the chain of links ends at (relative link texts are
// taken from the link's directory). False when the chain is too long
// (ELOOP), a link cannot be read, or a link in a sticky directory that
// anyone may write to belongs neither to this user nor to the directory's
// owner (EACCES: it may have been put there to redirect the save).
bool resolveLinks(SaveFiles& files, const std::string& path, std::string& target);

// A file being written to its temporary name, until commit() puts it in
// place of the target or discard() (or the destructor) drops it.
class ReplacementFile {
 public:
  explicit ReplacementFile(SaveFiles& files = realSaveFiles()) : files_(files) {}
  ~ReplacementFile() { discard(); }
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Follows `path`'s links, refuses a target that is not a regular file
  // and creates the temporary file beside the target. False with *failure
  // filled when nothing could be started.
  bool open(const std::string& path, SaveFailure* failure);
  bool isOpen() const { return fd_ >= 0; }
  // The file that will be replaced (links followed).
  const std::string& target() const { return target_; }

  // Appends bytes. A short write is remembered; later writes do nothing,
  // and finish() reports it. Returns false once a write has failed.
  bool write(const void* data, std::size_t count);
  bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
  std::uint64_t bytesWritten() const { return written_; }
  // A write has failed (finish() will tell whether that matters).
  bool writeFailed() const { return writeFailed_; }
  // Advice for a large file written in pieces: disk space for `bytes` more
  // after what was written so far. finish() gives back what was not used
  // (also what a refused reservation may have taken). After a refusal no
  // more is asked for.
  void reserve(std::uint64_t bytes);
  // Where the space reserved so far ends (0: none).
  std::uint64_t reservedEnd() const { return reservedEnd_; }
  // Advice once the last byte is written: the system starts writing the
  // file out now, so that finish()'s sync, some work later, finds much of
  // it done. Nothing for a file left unsynced.
  void startWriteBack();

  // Completes the temporary file: the old file's owner and mode, sync,
  // close. `mayLack` bytes at the end of what was written may be missing
  // after a short write without it counting as a failure. Nothing is
  // replaced yet; on failure the temporary file is removed.
  bool finish(SaveFailure* failure, std::uint64_t mayLack = 0);
  // For a file that is made again from its sources at will (the listing):
  // finish() leaves out the sync, which costs more than such a file is
  // worth after a crash, and commit() replaces an existing target by
  // exchanging the two names and removing the old file, not by renaming
  // over it (which some file systems answer by writing the file out then
  // and there, as costly as the sync). The target's name holds the old or
  // the new file at every moment either way.
  void leaveUnsynced() { synced_ = false; }
  // The file as finish() left it (for a later changed-on-disk test).
  const FileFacts& finished() const { return finished_; }
  // After finish(): puts the file in place of the target, with a backup of
  // the current file under `backupName` when that is not empty, the target
  // exists, is not empty and is not itself named `backupName`. On failure
  // the target and the backup are as they were and the temporary files
  // are gone.
  bool commit(const std::string& backupName, SaveFailure* failure);
  // Removes the temporary file (nothing happens to the target); idempotent.
  void discard();

 private:
  bool fail(SaveFailure* failure, SaveStep step, const std::string& file, int error,
            OpenRefusal kind = OpenRefusal::kNone);
  bool makeBackupCopy(const std::string& backupTemp);

  SaveFiles& files_;
  std::string target_;
  std::string temp_;
  FileFacts old_;       // the target as found by open()
  FileFacts finished_;  // the temporary file after finish()
  int fd_ = -1;
  std::uint64_t written_ = 0;
  std::uint64_t reservedEnd_ = 0;
  bool reserveAsked_ = false;
  bool reserveRefused_ = false;
  std::uint64_t missing_ = 0;  // bytes a failed write did not take
  int writeError_ = 0;         // errno of the failed write
  bool writeFailed_ = false;
  bool finishedOk_ = false;
  bool synced_ = true;
};

// Backup naming for saveFile: the backup's name for a target (links
// followed), or "" for none.
using BackupNamer = std::string (*)(std::string_view target);

// The whole save in one call: open, write `bytes`, finish, commit. With a
// backupNamer the current file is kept as its backup. *state (may be null)
// receives the saved file's facts as the file stands under its name after
// the commit (the rename gave it a new status change time); should another
// file have taken the name meanwhile, the facts of the one written, so that
// the other counts as a change.
bool saveFile(SaveFiles& files, const std::string& path, std::string_view bytes,
              BackupNamer backupNamer, SaveFailure* failure, FileFacts* state = nullptr,
              std::uint64_t mayLack = 0);

// Writes `bytes` to a file that does not exist yet, created with
// O_CREAT | O_EXCL | O_NOFOLLOW and mode 0600 (it may hold a private
// text), synced and closed. A file that could not be written whole is
// removed again. errno tells why on failure (EEXIST: the name is taken).
bool writeNewFile(SaveFiles& files, const std::string& path, std::string_view bytes);

}  // namespace vorn::platform
