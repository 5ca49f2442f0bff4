#pragma once
// Reading environment variables through a function, so that tests can pass
// their own environment.

#include <functional>

namespace vorn::platform {

// Looks a variable up; nullptr when it is unset.
using EnvLookup = std::function<const char*(const char*)>;

// The process's environment (getenv).
EnvLookup processEnvironment();

}  // namespace vorn::platform
