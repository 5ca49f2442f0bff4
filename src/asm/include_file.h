#pragma once
// An include file read one line at a time through a fixed block buffer.
// Lines end with LF or CR LF; a ^Z byte ends the file like its physical end.
// A line is handed out as a view into the buffer, valid until the next read,
// so a file is never held in memory beyond one block. The line ends of the
// block are marked in a bit map beside it, a piece at a time ahead of the
// lines taken, so that taking a line is a look at the map.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/regular_file.h"

namespace vorn::asm_ {

class IncludeFile {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;
  // Bytes of room the buffer needs past kBlockSize: lines are scanned 64
  // bytes at a time.
  static constexpr std::size_t kSlack = 64;
  // The buffer a file is read through: the block, its slack, and the map
  // of its line ends (one bit a byte, and two words to spare).
  static constexpr std::size_t kMapOffset = kBlockSize + kSlack;
  static constexpr std::size_t kBufferSize = kMapOffset + kBlockSize / 8 + 16;

  IncludeFile() = default;
  IncludeFile(const IncludeFile&) = delete;
  IncludeFile& operator=(const IncludeFile&) = delete;
  ~IncludeFile() { close(); }

  // Opens `path` for reading into `buffer` (kBufferSize bytes, owned by the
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
  std::string_view readLine(std::size_t maxLength, char* scratch, bool* ended) {
    std::string_view line;
    if (takeLine(maxLength, &line)) {
      *ended = false;
      return line;
    }
    return readLineAtEdge(maxLength, scratch, ended);
  }

  // readLine for the common line: one that ends with an LF in the buffer,
  // followed by a byte of the next line there (no ^Z). False, with nothing
  // taken, for any other; readLine takes that one.
  bool takeLine(std::size_t maxLength, std::string_view* line) {
    // The map's bits from begin_ on: 57 or more in one word, then the next.
    while (begin_ + 2 * 64 + 8 > mapped_ && !mappedAll_) mapLineEnds();
    std::uint64_t window;
    std::memcpy(&window, map() + begin_ / 8, 8);
    window >>= begin_ % 8;
    std::size_t stop;
    if (window != 0) {
      stop = begin_ + static_cast<std::size_t>(__builtin_ctzll(window));
    } else {
      const std::size_t next = begin_ / 8 + 8;
      std::memcpy(&window, map() + next, 8);
      if (window == 0) return false;
      stop = 8 * next + static_cast<std::size_t>(__builtin_ctzll(window));
    }
    // Bits stand for bytes below end_ only.
    if (stop + 1 >= end_ || buffer_[stop] != kLineFeed || buffer_[stop + 1] == kEndOfText) return false;
    std::size_t length = stop - begin_;
    length -= length > 0 && buffer_[stop - 1] == kCarriageReturn;
    *line = std::string_view(buffer_ + begin_, std::min(length, maxLength));
    begin_ = stop + 1;
    return true;
  }

 private:
  static constexpr char kEndOfText = 0x1A;
  static constexpr char kCarriageReturn = 0x0D;
  static constexpr char kLineFeed = 0x0A;

  unsigned char* map() const { return reinterpret_cast<unsigned char*>(buffer_ + kMapOffset); }
  // The map is made a piece at a time, just ahead of the lines taken, so
  // that the bytes it looks at are still at hand when the lines are split.
  // mapLineEnds adds the next piece: a bit for each LF and ^Z below end_,
  // none from end_ on (nor in the two words after the last).
  void mapLineEnds();
  // Forgets the map: the bytes in the buffer have changed.
  void unmap() {
    mapped_ = 0;
    mappedAll_ = false;
  }
  std::string_view readLineAtEdge(std::size_t maxLength, char* scratch, bool* ended);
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
  std::size_t mapped_ = 0;  // the map stands for the bytes below
  bool mappedAll_ = false;  // mapped_ covers end_
  bool finished_ = false;  // nothing more to read from the file
  bool readFailed_ = false;
};

}  // namespace vorn::asm_
