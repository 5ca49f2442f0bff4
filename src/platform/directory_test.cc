/*
 * Checks the mask matcher against a table of names, then the listing against a scratch directory
 * made under /tmp and against the real root. The scratch directory is removed at the end of the
 * test.
 */
#include "platform/directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace vorn::platform {
namespace {

TEST(Directory, MaskMatchingIsBlindToCase) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
      {"prog.asm", "*.asm", true},   {"PROG.ASM", "*.asm", true},  {"prog.asm", "*.ASM", true},
      {"prog.s19", "*.asm", false},  {"prog", "*.*", true},        {"prog", "*", true},
      {"a.b.asm", "*.asm", true},    {"prog.asm", "p?og.*", true}, {"pog.asm", "p?og.*", false},
      {"prog.asmx", "*.asm", false}, {"x", "", false},             {"abcabd", "*abd", true},
      {".hidden.asm", "*.asm", true},
  };
  for (const auto& c : cases) EXPECT_EQ(matchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST(Directory, ListsDirectoriesFirstThenMatches) {
  char tmpl[] = "/tmp/vorn-dir-XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  for (const char* f : {"b.asm", "A.ASM", "c.txt"}) std::fclose(std::fopen((dir + "/" + f).c_str(), "w"));
  ::mkdir((dir + "/zdir").c_str(), 0755);
  ::mkdir((dir + "/Adir").c_str(), 0755);
  ::symlink("zdir", (dir + "/link").c_str());
  std::vector<DirectoryEntry> entries;
  std::string error;
  ASSERT_TRUE(listDirectory(dir, "*.asm", &entries, &error));
  // "link" leads to zdir and so counts as a directory. The directories stay although none matches
  // "*.asm", while c.txt is dropped.
  std::vector<DirectoryEntry> expected = {
      {"..", true}, {"Adir", true}, {"link", true}, {"zdir", true}, {"A.ASM", false}, {"b.asm", false}};
  EXPECT_EQ(entries, expected);
  ASSERT_TRUE(listDirectory("/", "*.nothing-has-this", &entries, &error));
  // Looking at the first entry is enough, because ".." is put in before all others.
  EXPECT_TRUE(entries.empty() || entries[0].name != "..");
  // A failed call must also give a reason, which the next check looks for.
  EXPECT_FALSE(listDirectory(dir + "/missing", "*", &entries, &error));
  EXPECT_FALSE(error.empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vorn::platform
