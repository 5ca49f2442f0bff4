#include "editor/block_file_commands.h"

#include <string>

#include "editor/block_file.h"
#include "platform/file_names.h"

namespace vorn::editor {
namespace {

enum class Asked { kName, kStop };

// Prompts for the block file name and expands it. kStop when the command
// ends: Ctrl-U, an exit key, an empty name (it names no file; expanded, it
// would name the directory with the default extension), or a name cut at a
// blank or delimiter.
Asked askName(CommandHost& host, std::string_view prompt, std::string& fullName) {
  RememberedInput& input = host.findState().prompts.blockFileName;
  PromptResult r = promptInput(host.statusRow(), prompt, input, host.keys());
  host.invalidateStatus();
  if (r.end == PromptEnd::kExit) host.endRun(r.exitCode);
  if (r.end != PromptEnd::kAccepted) return Asked::kStop;
  if (input.value.empty()) return Asked::kStop;
  bool cut = false;
  fullName = host.expandFileName(input.value, &cut);
  return cut ? Asked::kStop : Asked::kName;
}

// "Overwrite old NAME (Y/N)? ": true for Y, false for N (either case).
bool overwriteAnswer(CommandHost& host, const std::string& fullName) {
  const StatusRow& status = host.statusRow();
  // A long name gives way in its middle; the question stays whole.
  constexpr std::string_view kBefore = "Overwrite old ", kAfter = " (Y/N)? ";
  const int room = status.width - static_cast<int>(kBefore.size() + kAfter.size()) - 1;
  int column = writeStatusText(status, std::string(kBefore) + fitShown(fullName, room) + std::string(kAfter), 2);
  host.invalidateStatus();
  const int last = status.column + status.width - 1;
  status.screen->placeCursor(status.row, column <= last ? column : last);
  for (;;) {
    screen::Key k = host.keys().readKey();
    // A paste is text, not an answer: a pasted Y would overwrite the file.
    if (k.extended() || k.pasted) continue;
    if (k.ch == 'Y' || k.ch == 'y') return true;
    if (k.ch == 'N' || k.ch == 'n') return false;
  }
}

// "Unable to create NAME", with the reason when the name is held by
// something that is no regular file.
std::string unableToCreate(const std::string& fullName, platform::OpenRefusal why) {
  std::string text = "Unable to create " + fullName;
  if (why != platform::OpenRefusal::kNone && why != platform::OpenRefusal::kMissing)
    text += ": " + std::string(platform::describeRefusal(why));
  return text;
}

void tell(CommandHost& host, std::string_view text) {
  confirmMessage(host.statusRow(), text, host.keys());
  host.invalidateStatus();
}

}  // namespace

void writeBlockCommand(CommandHost& host) {
  if (!host.blockShown()) return;
  if (!host.storeCursorLine()) return;
  SearchRange block = host.block();
  if (block.start >= block.end) return;
  for (;;) {
    std::string fullName;
    if (askName(host, "Write block to file", fullName) == Asked::kStop) return;
    // A directory, FIFO or device is never replaced: said before asking.
    if (const platform::OpenRefusal why = blockFileRefusal(fullName); why != platform::OpenRefusal::kNone) {
      tell(host, unableToCreate(fullName, why));
      continue;
    }
    if (platform::fileExists(fullName) && !overwriteAnswer(host, fullName)) continue;
    std::string_view bytes = host.text().substr(block.start, block.end - block.start);
    platform::OpenRefusal why = platform::OpenRefusal::kNone;
    switch (writeBlockFile(fullName, bytes, host.lfFile(), &why)) {
      case BlockWriteResult::kWritten:
        return;
      case BlockWriteResult::kCreateFailed:
        tell(host, unableToCreate(fullName, why));
        continue;
      case BlockWriteResult::kDiskFull:
        tell(host, "Disk full");
        return;
    }
  }
}

void readBlockCommand(CommandHost& host) {
  if (!host.storeCursorLine()) return;
  const std::size_t length = host.text().size();
  const std::size_t free = host.textLimit() > length ? host.textLimit() - length : 0;
  const std::size_t room = free > kReadReserve ? free - kReadReserve : 0;
  for (;;) {
    std::string fullName;
    if (askName(host, "Read block from file", fullName) == Asked::kStop) return;
    BlockReadResult read = readBlockFile(fullName, room);
    if (read.status == BlockReadStatus::kNotFound) {
      tell(host, "File " + fullName + " not found");
      continue;
    }
    if (read.status == BlockReadStatus::kRefused) {
      tell(host, "Cannot read file " + fullName + ": " + std::string(platform::describeRefusal(read.refusal)));
      continue;
    }
    host.markModified();
    if (read.status == BlockReadStatus::kOutOfSpace) {
      tell(host, kOutOfSpaceText);
      return;
    }
    if (read.status == BlockReadStatus::kReadError) {
      tell(host, "Error reading file " + fullName);
      return;
    }
    std::size_t at = 0;
    if (!host.padCursorLine(at)) return;
    if (!host.replaceText(at, 0, read.bytes)) return;
    host.setBlock(SearchRange{at, at + read.bytes.size()});
    host.setCursor(at);
    return;
  }
}

}  // namespace vorn::editor
