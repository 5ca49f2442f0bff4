/*
 * Carries a block of text between memory and a file, converting line ends and the 0x1A end mark on
 * the way. Writing builds the complete file contents first and hands them to the platform's save
 * routine. Reading fills a buffer bounded by the caller's room, cuts it at the end mark and only
 * then converts line ends. Failures come back as status values, and no state is kept between
 * calls.
 */
#include "editor/block_file.h"

#include <unistd.h>

#include <cerrno>

#include "platform/safe_save.h"

namespace vorn::editor {
namespace {

constexpr char kEndMark = 0x1A;

}  // namespace

// Only a CR directly before an LF is dropped, so "a\r\nb\r" becomes "a\nb\r".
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
  // A single CR LF anywhere leaves the whole text as it is, so mixed line ends stay mixed.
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

platform::OpenRefusal blockFileRefusal(const std::string& path) {
  const platform::FileFacts facts = platform::realSaveFiles().inspect(path, true);
  return facts.exists && !facts.regular ? facts.kind : platform::OpenRefusal::kNone;
}

BlockWriteResult writeBlockFile(const std::string& path, std::string_view block, bool lfFile,
                                platform::OpenRefusal* why) {
  if (why) *why = platform::OpenRefusal::kNone;
  std::string data = lfFile ? crLfToLf(block) : std::string(block);
  if (!lfFile) data.push_back(kEndMark);
  platform::SaveFailure failure;
  // Without the end mark a CR LF block file is still whole.
  if (platform::saveFile(platform::realSaveFiles(), path, data, nullptr, &failure, nullptr,
                         lfFile ? 0 : 1))
    return BlockWriteResult::kWritten;
  // Failures while the data goes out count as a full disk and leave `why` at kNone; other steps
  // pass on the refusal kind.
  switch (failure.step) {
    case platform::SaveStep::kWrite:
    case platform::SaveStep::kSync:
    case platform::SaveStep::kClose:
      return BlockWriteResult::kDiskFull;
    default:
      if (why) *why = failure.kind;
      return BlockWriteResult::kCreateFailed;
  }
}

BlockReadResult readBlockFile(const std::string& path, std::size_t room) {
  BlockReadResult result;
  const int fd = platform::openRegularFile(path, &result.refusal);
  if (fd < 0) {
    result.status = result.refusal == platform::OpenRefusal::kMissing ? BlockReadStatus::kNotFound
                                                                        : BlockReadStatus::kRefused;
    return result;
  }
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
  // A full buffer means the file has at least `room` bytes, end mark included, so a `room` of 0
  // always ends here.
  if (got == room) {
    result.status = BlockReadStatus::kOutOfSpace;
    return result;
  }
  bytes.resize(got);
  if (auto mark = bytes.find(kEndMark); mark != std::string::npos) bytes.resize(mark);
  bytes = lfFileToCrLf(bytes);
  // Added CRs can outgrow the limit: with room 10, nine bytes holding one bare LF become ten and
  // are refused.
  if (bytes.size() >= room) {
    result.status = BlockReadStatus::kOutOfSpace;
    return result;
  }
  result.status = BlockReadStatus::kRead;
  result.bytes = std::move(bytes);
  return result;
}

}  // namespace vorn::editor
