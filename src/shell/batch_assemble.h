#pragma once
// Batch mode: `vorn --assemble FILE [options]`, for make files and editors.

#include <string>
#include <vector>

namespace vorn::shell {

// Runs a batch assembly with the arguments that follow --assemble and
// returns the process exit code: 0 success (nothing on stdout), 1 failure
// ("SOURCE:LINE: MESSAGE" on stderr) or unreadable file, 2 usage error.
int runBatchAssemble(const std::vector<std::string>& args);

}  // namespace vorn::shell
