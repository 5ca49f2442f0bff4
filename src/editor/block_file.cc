#include "editor/block_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vorn::editor {
namespace {

constexpr char kEndMark = 0x1A;

// Writes as much of data as the file takes; returns the count written.
std::size_t writeAll(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace

std::string crLfToLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

std::string lfFileToCrLf(std::string_view text) {
  if (text.find('\n') == std::string_view::npos || text.find("\r\n") != std::string_view::npos)
    return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

BlockWriteResult writeBlockFile(const std::string& path, std::string_view block, bool lfFile) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return BlockWriteResult::kCreateFailed;
  std::string data = lfFile ? crLfToLf(block) : std::string(block);
  if (!lfFile) data.push_back(kEndMark);
  std::size_t written = writeAll(fd, data);
  bool closed = ::close(fd) == 0;
  // Without the end mark a CR LF block file is still whole.
  std::size_t needed = lfFile ? data.size() : data.size() - 1;
  if (written < needed || !closed) {
    ::unlink(path.c_str());
    return BlockWriteResult::kDiskFull;
  }
  return BlockWriteResult::kWritten;
}

BlockReadResult readBlockFile(const std::string& path, std::size_t room) {
  BlockReadResult result;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return result;  // kNotFound
  std::string bytes(room, '\0');
  std::size_t got = 0;
  bool failed = false;
  while (got < room) {
    ssize_t n = ::read(fd, bytes.data() + got, room - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failed = true;
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (failed) {
    result.status = BlockReadStatus::kReadError;
    return result;
  }
  if (got == room) {
    result.status = BlockReadStatus::kOutOfSpace;
    return result;
  }
  bytes.resize(got);
  if (auto mark = bytes.find(kEndMark); mark != std::string::npos) bytes.resize(mark);
  bytes = lfFileToCrLf(bytes);
  if (bytes.size() >= room) {
    result.status = BlockReadStatus::kOutOfSpace;
    return result;
  }
  result.status = BlockReadStatus::kRead;
  result.bytes = std::move(bytes);
  return result;
}

}  // namespace vorn::editor
