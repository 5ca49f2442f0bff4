#pragma once
// The print command (Ctrl-K P): the block's bytes, or the whole text when
// the block is hidden or empty, go unchanged to the printer command
// (platform/printer.h) while "Printing" shows on the status row. Printer
// errors are not reported.

#include "editor/find_host.h"

namespace vorn::editor {

void printCommand(CommandHost& host);

}  // namespace vorn::editor
