#include <gtest/gtest.h>

#include "asm/assembly_fixture.h"

namespace vorn::asm_ {
namespace {

using testing::assembleLines;
using testing::Options;
using testing::TempDir;

TEST(Driver, SmallProgramAssembles) {
  TempDir dir;
  auto r = assembleLines(dir, {" ORG $C000", "START LDAA #1", " STAA $40", " BRA START", " DB 'HI',0"},
                         Options{true, true});
  EXPECT_EQ(r.outcome.failed, 0) << r.outcome.message;
  std::vector<std::uint8_t> expected{0x86, 0x01, 0x97, 0x40, 0x20, 0xFA, 0x48, 0x49, 0x00};
  EXPECT_EQ(r.bytes(), expected);
  std::cout << dir.readFile("T.LST") << dir.readFile("T.HEX");
}

}  // namespace
}  // namespace vorn::asm_
