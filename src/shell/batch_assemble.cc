#include "shell/batch_assemble.h"

#include <cstdio>

namespace vorn::shell {

int runBatchAssemble(const std::vector<std::string>&) {
  std::fprintf(stderr, "vorn: --assemble is not available yet\n");
  return 2;
}

}  // namespace vorn::shell
