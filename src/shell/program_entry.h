#pragma once
// The program's entry: reads the command line, then prints help or the
// version, runs a batch assembly, or starts the workbench on the real
// terminal. Returns the process exit code: 0 normal end, 1 failure (or the
// program was told to stop), 2 usage error.

#include <string>
#include <vector>

namespace vorn::shell {

int runProgram(const std::vector<std::string>& args, const std::string& version);

}  // namespace vorn::shell
