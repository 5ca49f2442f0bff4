#include "asm/include_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "asm/byte_chunks.h"

namespace vorn::asm_ {
namespace {

constexpr char kEndOfText = 0x1A;
constexpr char kLineFeed = 0x0A;

#if defined(__SSE2__)
// Bit i set when p[i] (i below 64) is an LF or a ^Z.
inline std::uint64_t lineEndBits(const char* p) {
  auto ends = [&](std::size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    return chunkBits(_mm_or_si128(chunkIs(v, kLineFeed), chunkIs(v, kEndOfText)));
  };
  return ends(0) | ends(16) << 16 | ends(32) << 32 | ends(48) << 48;
}
#else
inline std::uint64_t lineEndBits(const char* p) {
  std::uint64_t hits = 0;
  for (std::size_t b = 0; b < 64; ++b) {
    if (p[b] == kLineFeed || p[b] == kEndOfText) hits |= std::uint64_t{1} << b;
  }
  return hits;
}
#endif

// The first LF or ^Z in [p, p + n), or null. Reads whole 64-byte blocks,
// up to 63 bytes past p + n: the block buffer has kSlack bytes of room.
// Most lines end within the first block, so its test decides at once.
const char* findLineEnd(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; i += 64) {
    const std::uint64_t hits = lineEndBits(p + i);
    if (hits != 0) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctzll(hits));
      return at < n ? p + at : nullptr;
    }
  }
  return nullptr;
}

}  // namespace

// Out of line: taking a line stays short enough to be inlined.
[[gnu::noinline]] void IncludeFile::mapLineEnds() {
  constexpr std::size_t kPiece = 2048;
  unsigned char* const bits = map();
  const char* const text = buffer_;  // the map's stores do not move it
  const std::size_t last = (end_ + 63) / 64;  // words that hold bytes
  const std::size_t from = mapped_ / 64;
  const std::size_t to = std::min(last, from + kPiece / 64);
  for (std::size_t w = from; w < to; ++w) {
    const std::uint64_t hits = lineEndBits(text + 64 * w);
    std::memcpy(bits + 8 * w, &hits, 8);
  }
  mapped_ = 64 * to;
  if (to < last) return;
  // The bytes from end_ on (slack, or what an earlier read left) count
  // for nothing, and the two words after the last are read as well.
  if (end_ % 64 != 0) {
    std::uint64_t word;
    std::memcpy(&word, bits + 8 * (last - 1), 8);
    word &= (std::uint64_t{1} << (end_ % 64)) - 1;
    std::memcpy(bits + 8 * (last - 1), &word, 8);
  }
  std::memset(bits + 8 * last, 0, 16);
  mappedAll_ = true;
}

bool IncludeFile::open(const char* path, char* buffer, platform::OpenRefusal* why) {
  close();
  const int fd = platform::openRegularFile(path, why);
  if (fd < 0) return false;
  file_ = ::fdopen(fd, "rb");
  if (file_ == nullptr) {
    ::close(fd);
    if (why != nullptr) *why = platform::OpenRefusal::kOther;
    return false;
  }
  std::setvbuf(file_, nullptr, _IONBF, 0);  // the block buffer is ours
  buffer_ = buffer;
  begin_ = 0;
  end_ = 0;
  finished_ = false;
  readFailed_ = false;
  unmap();
  return true;
}

bool IncludeFile::identity(Identity* out) const {
  struct stat status {};
  if (file_ == nullptr || fstat(fileno(file_), &status) != 0) return false;
  out->device = status.st_dev;
  out->inode = status.st_ino;
  out->size = status.st_size;
  out->modified = static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec;
  out->changed = static_cast<long long>(status.st_ctim.tv_sec) * 1000000000LL + status.st_ctim.tv_nsec;
  return true;
}

void IncludeFile::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

void IncludeFile::finish() {
  finished_ = true;
  readFailed_ = std::ferror(file_) != 0;
}

bool IncludeFile::refill() {
  if (finished_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  bool more = false;
  if (end_ < kBlockSize) {
    const std::size_t got = std::fread(buffer_ + end_, 1, kBlockSize - end_, file_);
    if (got == 0) {
      finish();
    } else {
      end_ += got;
      more = true;
    }
  }
  unmap();
  return more;
}

bool IncludeFile::atEnd() {
  if (begin_ == end_ && !refill()) return true;
  return buffer_[begin_] == kEndOfText;
}

std::string_view IncludeFile::readLineAtEdge(std::size_t maxLength, char* scratch, bool* ended) {
  *ended = false;
  // Find the line's end within the buffer, reading more while it is not there.
  std::size_t scanned = begin_;
  const char* stop = nullptr;
  while (true) {
    const std::size_t from = std::max(scanned, begin_);
    stop = findLineEnd(buffer_ + from, end_ - from);
    if (stop != nullptr) break;
    scanned = end_;
    const std::size_t offset = scanned - begin_;
    if (!refill()) break;
    scanned = begin_ + offset;
  }
  const char* const first = buffer_ + begin_;
  std::size_t length;
  bool longLine = false;
  if (stop != nullptr && *stop == kEndOfText) {
    // A ^Z ends the file where it stands.
    length = static_cast<std::size_t>(stop - first);
    *ended = true;
    finished_ = true;
    begin_ = end_;
  } else if (stop != nullptr) {
    length = static_cast<std::size_t>(stop - first);
    begin_ += length + 1;
  } else {
    length = end_ - begin_;  // the last line, or a line longer than the buffer
    begin_ = end_;
    longLine = !finished_;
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
        finish();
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
    unmap();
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
