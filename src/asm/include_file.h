#pragma once
// An include file read one line at a time through a fixed block buffer.
// Lines end with LF or CR LF; a ^Z byte ends the file like its physical end.
// A line is handed out as a view into the buffer, valid until the next read,
// so a file is never held in memory beyond one block.

#include <cstddef>
#include <cstdio>
#include <string_view>

#include "platform/regular_file.h"

namespace vorn::asm_ {

class IncludeFile {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;
  // Bytes of room the buffer needs past kBlockSize: lines are scanned 64
  // bytes at a time.
  static constexpr std::size_t kSlack = 64;

  IncludeFile() = default;
  IncludeFile(const IncludeFile&) = delete;
  IncludeFile& operator=(const IncludeFile&) = delete;
  ~IncludeFile() { close(); }

  // Opens `path` for reading into `buffer` (kBlockSize + kSlack bytes, owned by the
  // caller and kept until the last line read has been used). False when the
  // file cannot be opened or is not a regular file (a directory, a FIFO, a
  // device), with *why (may be null) telling which; nothing but a regular
  // file is ever opened, so nothing blocks.
  bool open(const char* path, char* buffer, platform::OpenRefusal* why = nullptr);
  void close();
  bool isOpen() const { return file_ != nullptr; }

  // What tells one state of a file from another: the file itself, its size
  // and the times of its last change.
  struct Identity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    long long modified = 0;  // nanoseconds
    long long changed = 0;   // nanoseconds (status change)
    bool operator==(const Identity&) const = default;
  };
  // The open file's identity now; false when it cannot be had.
  bool identity(Identity* out) const;
  // A read failed: the file ended early, and the lines handed out are not
  // all of it.
  bool readFailed() const { return readFailed_; }

  // The next line without its line end, cut to `maxLength` characters; the
  // rest of a longer line is passed over. `ended` is set when the file has
  // no line after this one (its end, a ^Z, or a read error). The view points
  // into the block buffer, or into `scratch` (maxLength bytes) when the
  // buffer had to be reused to look past the line.
  std::string_view readLine(std::size_t maxLength, char* scratch, bool* ended);

 private:
  // Moves the unread bytes to the front and reads more; false when nothing
  // more could be read.
  bool refill();
  bool atEnd();
  // Nothing more can be read: the end of the file, or a read error.
  void finish();

  std::FILE* file_ = nullptr;
  char* buffer_ = nullptr;
  std::size_t begin_ = 0;  // first unread byte
  std::size_t end_ = 0;    // end of the bytes read
  bool finished_ = false;  // nothing more to read from the file
  bool readFailed_ = false;
};

}  // namespace vorn::asm_
