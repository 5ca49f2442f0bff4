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

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn::editor {

enum class BlockWriteResult {
  kWritten,
  kCreateFailed,  // the file could not be created
  kDiskFull,      // not every byte was written; the partial file is deleted
};

// Writes `block` (CR LF text) to `path`, replacing any file of that name.
// With lfFile the CR LF pairs are written as LF and no 0x1A follows.
// With CR LF a file that lacks only the final 0x1A is accepted.
BlockWriteResult writeBlockFile(const std::string& path, std::string_view block, bool lfFile);

enum class BlockReadStatus {
  kRead,        // bytes holds what is to be inserted
  kNotFound,    // the file could not be opened
  kReadError,   // a read failed; nothing is to be inserted
  kOutOfSpace,  // the file filled the whole room; nothing is to be inserted
};

struct BlockReadResult {
  BlockReadStatus status = BlockReadStatus::kNotFound;
  std::string bytes;
};

// Reads at most `room` bytes of `path`. When the file fills the whole room
// (or room is 0) the result is kOutOfSpace. Otherwise the bytes up to the
// first 0x1A are kept and LF line ends become CR LF; if that makes them
// reach `room`, the result is kOutOfSpace too.
BlockReadResult readBlockFile(const std::string& path, std::size_t room);

// The line-end conversions used above, exposed for tests.
std::string crLfToLf(std::string_view text);
// LF -> CR LF when text has LF bytes and no CR LF pair; else unchanged.
std::string lfFileToCrLf(std::string_view text);

}  // namespace vorn::editor
