/*
 * Wraps std::getenv, so a variable is read afresh at each lookup.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace vorn::platform {

EnvLookup processEnvironment() {
  return [](const char* name) -> const char* { return std::getenv(name); };
}

}  // namespace vorn::platform
