/*
 * Checks that the reported directory is absolute, has no trailing '/' and holds an entry named
 * platform_tests, the name expected of the test binary.
 */
#include "platform/executable_path.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vorn::platform {
namespace {

TEST(ExecutableDirectory, IsTheDirectoryOfThisTestProgram) {
  const std::string dir = executableDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.front(), '/');
  EXPECT_NE(dir.back(), '/');
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir) / "platform_tests"));
}

}  // namespace
}  // namespace vorn::platform
