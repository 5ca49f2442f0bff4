#pragma once
// Where the running program lives, to find the data installed with it.

#include <string>

namespace vorn::platform {

// The directory of the running executable, symbolic links resolved, as an
// absolute path without a trailing '/'; empty when the system cannot tell.
std::string executableDirectory();

}  // namespace vorn::platform
