#pragma once
// Block files: writing the marked block to a file and reading a file in as
// a block. The file side only; the editor commands around them (prompts,
// messages, the text buffer) are in block_file_commands.h.
//
// Line ends: the text in memory separates lines with CR LF. A text that
// came from a CR LF file is written as it is, followed by one 0x1A byte
// (the DOS end mark). A text that came from an LF file is written with LF
// alone and no end mark. A file read in is kept up to its first 0x1A; when
// what is kept has LF bytes and no CR LF pair, each LF becomes CR LF.
//
// Only regular files are read or replaced, looked at without blocking. A
// block file is written as any saved file is (platform/safe_save.h): to a
// temporary file beside it, put in its place only when complete, through a
// symbolic link to the file it names, with the mode of the file it
// replaces; a failed write leaves the old file as it was.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/regular_file.h"

namespace vorn::editor {

enum class BlockWriteResult {
  kWritten,
  kCreateFailed,  // the file could not be created (*why tells when it is no regular file)
  kDiskFull,      // not every byte was written; nothing was replaced
};

// What is at `path` (links followed) when it is something other than a
// regular file that a block write must not replace; kNone for a regular
// file or none at all.
platform::OpenRefusal blockFileRefusal(const std::string& path);

// Writes `block` (CR LF text) to `path`, replacing any regular file of
// that name. With lfFile the CR LF pairs are written as LF and no 0x1A
// follows. With CR LF a file that lacks only the final 0x1A is accepted.
// *why (may be null) is set for a name held by a directory, FIFO, device.
BlockWriteResult writeBlockFile(const std::string& path, std::string_view block, bool lfFile,
                                platform::OpenRefusal* why = nullptr);

enum class BlockReadStatus {
  kRead,        // bytes holds what is to be inserted
  kNotFound,    // no such file (or a directory on the path is missing)
  kRefused,     // it is not a readable regular file: `refusal` says why
  kReadError,   // a read failed; nothing is to be inserted
  kOutOfSpace,  // the file filled the whole room; nothing is to be inserted
};

struct BlockReadResult {
  BlockReadStatus status = BlockReadStatus::kNotFound;
  std::string bytes;
  platform::OpenRefusal refusal = platform::OpenRefusal::kMissing;
};

// Reads at most `room` bytes of the regular file `path`, without ever
// waiting on a FIFO or device. When the file fills the whole room
// (or room is 0) the result is kOutOfSpace. Otherwise the bytes up to the
// first 0x1A are kept and LF line ends become CR LF; if that makes them
// reach `room`, the result is kOutOfSpace too.
BlockReadResult readBlockFile(const std::string& path, std::size_t room);

// The line-end conversions used above, exposed for tests.
std::string crLfToLf(std::string_view text);
// LF -> CR LF when text has LF bytes and no CR LF pair; else unchanged.
std::string lfFileToCrLf(std::string_view text);

}  // namespace vorn::editor
