#pragma once
// The editor's block file commands: write the block to a file (Ctrl-K W)
// and read a file into the text as the block (Ctrl-K R), with their
// prompts, the overwrite question and their messages. The file side is
// block_file.h.

#include <string_view>

#include "editor/find_host.h"

namespace vorn::editor {

// Nothing when the block is hidden or empty. Prompts "Write block to file"
// until the block is written, the name is empty or cut, or the disk is full.
void writeBlockCommand(CommandHost& host);

// Prompts "Read block from file" until the file opens, then inserts what it
// holds at the cursor as the shown block (the cursor at its start).
void readBlockCommand(CommandHost& host);

// Bytes the text keeps free beyond a block read.
inline constexpr std::size_t kReadReserve = 500;

inline constexpr std::string_view kOutOfSpaceText = "ERROR: Out of space";

}  // namespace vorn::editor
