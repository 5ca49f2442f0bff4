#include "editor/print_block.h"

#include "platform/printer.h"

namespace vorn::editor {

void printCommand(CommandHost& host) {
  if (!host.storeCursorLine()) return;
  const StatusRow& status = host.statusRow();
  writeStatusText(status, "Printing", 2);
  host.invalidateStatus();
  status.screen->present();
  std::string_view text = host.text();
  SearchRange block = host.block();
  std::string_view bytes = text;
  if (host.blockShown() && block.start < block.end && block.end <= text.size())
    bytes = text.substr(block.start, block.end - block.start);
  // The command takes the bytes at once (a spooler, as a rule), so there is
  // nothing for a key to interrupt; keys typed meanwhile stay queued.
  (void)platform::printBytes(bytes, host.printerCommand());
}

}  // namespace vorn::editor
