#include "asm/include_file.h"

#include <algorithm>
#include <cstring>

namespace vorn::asm_ {
namespace {

constexpr char kEndOfText = 0x1A;
constexpr char kCarriageReturn = 0x0D;
constexpr char kLineFeed = 0x0A;

}  // namespace

bool IncludeFile::open(const char* path, char* buffer) {
  close();
  file_ = std::fopen(path, "rb");
  if (file_ == nullptr) return false;
  std::setvbuf(file_, nullptr, _IONBF, 0);  // the block buffer is ours
  buffer_ = buffer;
  begin_ = 0;
  end_ = 0;
  finished_ = false;
  return true;
}

void IncludeFile::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

bool IncludeFile::refill() {
  if (finished_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == kBlockSize) return false;
  const std::size_t got = std::fread(buffer_ + end_, 1, kBlockSize - end_, file_);
  if (got == 0) {
    finished_ = true;  // the end, or a read error: both end the file
    return false;
  }
  end_ += got;
  return true;
}

bool IncludeFile::atEnd() {
  if (begin_ == end_ && !refill()) return true;
  return buffer_[begin_] == kEndOfText;
}

std::string_view IncludeFile::readLine(std::size_t maxLength, char* scratch, bool* ended) {
  *ended = false;
  // Find the line's end within the buffer, reading more while it is not there.
  std::size_t scanned = begin_;
  const char* stop = nullptr;
  while (true) {
    const std::size_t from = std::max(scanned, begin_);
    stop = static_cast<const char*>(std::memchr(buffer_ + from, kLineFeed, end_ - from));
    if (stop != nullptr) break;
    scanned = end_;
    const std::size_t offset = scanned - begin_;
    if (!refill()) break;
    scanned = begin_ + offset;
  }
  const char* const first = buffer_ + begin_;
  std::size_t length;
  bool longLine = false;
  if (stop != nullptr) {
    length = static_cast<std::size_t>(stop - first);
    begin_ += length + 1;
  } else {
    length = end_ - begin_;  // the last line, or a line longer than the buffer
    begin_ = end_;
    longLine = !finished_;
  }
  // A ^Z ends the file where it stands.
  if (const void* eot = std::memchr(first, kEndOfText, length)) {
    length = static_cast<std::size_t>(static_cast<const char*>(eot) - first);
    *ended = true;
    finished_ = true;
    begin_ = end_;
  }
  if (length > 0 && first[length - 1] == kCarriageReturn && (stop != nullptr || *ended || finished_)) {
    --length;
  }
  if (longLine && !*ended) {
    // Pass over the rest of a line longer than the whole buffer. Its start
    // stays in the buffer's first bytes, which the reads below keep.
    const std::size_t kept = std::min(length, maxLength);
    begin_ = end_ = kept;
    while (true) {
      const std::size_t got = std::fread(buffer_ + kept, 1, kBlockSize - kept, file_);
      if (got == 0) {
        finished_ = true;
        begin_ = end_ = kept;
        break;
      }
      const void* lf = std::memchr(buffer_ + kept, kLineFeed, got);
      if (lf != nullptr) {
        begin_ = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_) + 1;
        end_ = kept + got;
        break;
      }
    }
    length = kept;
  }
  std::string_view line(first, std::min(length, maxLength));
  if (!*ended) {
    if (begin_ == end_) {
      // Looking past the line reads into the buffer the line is in.
      std::memcpy(scratch, line.data(), line.size());
      line = std::string_view(scratch, line.size());
    }
    *ended = atEnd();
  }
  return line;
}

}  // namespace vorn::asm_
