/*
 * Checks the name functions, mostly through tables of inputs and expected results. The purely
 * textual rules need no files. The tests of default extensions, existence and usability work in a
 * TempDir, which makes a fresh directory and removes it at the end of the scope. One test changes
 * the current directory of the whole process and has to put it back.
 */
#include "platform/file_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace vorn::platform {
namespace {

// Owns a scratch directory for one scope. The '/' operator turns a name into a full path inside
// it, and file() creates an empty file there.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/vorn-names-XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  // A test may have taken away write permission, without which the contents could not be removed;
  // it is restored first.
  ~TempDir() {
    ::chmod(path_.c_str(), 0700);
    std::filesystem::remove_all(path_);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  void file(const std::string& name) const { std::fclose(std::fopen((*this / name).c_str(), "w")); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(FileNames, FullNameResolvesDotsLexically) {
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"prog.asm", "/home/u/src/prog.asm"},
      {"./prog.asm", "/home/u/src/prog.asm"},
      {"../lib/x.asm", "/home/u/lib/x.asm"},
      {"a//b/./c/../d", "/home/u/src/a/b/d"},
      {"/etc/../tmp/T.ASM", "/tmp/T.ASM"},
      {"/../../x", "/x"},
      {"", "/home/u/src"},
      {"..", "/home/u"},
      {"Mixed.Case", "/home/u/src/Mixed.Case"},  // case kept
  };
  for (const auto& c : cases) EXPECT_EQ(fullName(c.name, "/home/u/src"), c.expected) << c.name;
  // Joining to "/" gives "//x" at first, and the doubled slash must collapse.
  EXPECT_EQ(fullName("x", "/"), "/x");
  EXPECT_EQ(fullName("x"), fullName("x", currentDirectory()));
}

// A current directory that cannot be named (removed under the program)
// must not make relative names names at the root: a save would write there.
TEST(FileNames, WithoutAKnownDirectoryANameStaysRelative) {
  // The same kinds of name as above, now with no directory to join: a ".." that finds nothing to
  // remove is kept, and only a name that is absolute by itself stays so.
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"prog.asm", "prog.asm"},      {"./prog.asm", "prog.asm"}, {"a//b/./c/../d", "a/b/d"},
      {"a/../../x", "../x"},         {"../../x", "../../x"},     {"", "."},
      {"/etc/../tmp/T.ASM", "/tmp/T.ASM"},
  };
  for (const auto& c : cases) EXPECT_EQ(fullName(c.name, ""), c.expected) << c.name;

  // Taken while the current directory can still be named, for the way back.
  const std::filesystem::path before = std::filesystem::current_path();
  {
    TempDir dir;
    // Entering the directory and then removing it leaves the process in a place that getcwd cannot
    // name.
    ASSERT_EQ(::mkdir((dir / "gone").c_str(), 0700), 0);
    ASSERT_EQ(::chdir((dir / "gone").c_str()), 0);
    ASSERT_EQ(::rmdir((dir / "gone").c_str()), 0);
    const std::string name = fullName("PROG.ASM");
    const std::string here = currentDirectory();
    // Both results are collected first and the old directory is restored before they are checked,
    // so later tests start from a directory that exists.
    std::filesystem::current_path(before);
    EXPECT_EQ(name, "PROG.ASM");
    EXPECT_EQ(here, "");
  }
}

TEST(FileNames, PartsAndExtensions) {
  // The stem keeps the directory, so "/a/b/PROG.ASM" gives "/a/b/PROG"; only the last dot splits,
  // so "a.tar.gz" gives "a.tar".
  struct Case {
    const char* name;
    const char* file;
    const char* ext;
    const char* stem;
  } cases[] = {
      {"/a/b/PROG.ASM", "PROG.ASM", "ASM", "/a/b/PROG"},
      {"prog", "prog", "", "prog"},
      {"dir.d/prog", "prog", "", "dir.d/prog"},  // a dot in the directory is no extension
      {".profile", ".profile", "", ".profile"},
      {"a.tar.gz", "a.tar.gz", "gz", "a.tar"},
      {"prog.", "prog.", "", "prog"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fileNamePart(c.name), c.file) << c.name;
    EXPECT_EQ(extensionOf(c.name), c.ext) << c.name;
    EXPECT_EQ(withoutExtension(c.name), c.stem) << c.name;
  }
  // A trailing dot counts as having an extension, though an empty one, so no default is added to
  // "prog.".
  EXPECT_TRUE(hasExtension("prog."));
  EXPECT_FALSE(hasExtension("dir.d/prog"));
  EXPECT_EQ(directoryPart("/a/b/PROG.ASM"), "/a/b/");
  EXPECT_EQ(directoryPart("PROG.ASM"), "");
  EXPECT_EQ(replaceExtension("a/prog.asm", "lst"), "a/prog.lst");
  EXPECT_EQ(replaceExtension("a/prog", "lst"), "a/prog.lst");
}

TEST(FileNames, DerivedNamesFollowTheCaseOfTheName) {
  // The directories are often in the opposite case to the name, as in "/lower/PROG", to show that
  // they have no say in the spelling.
  struct Case {
    const char* name;
    const char* backup;
    const char* listing;
    const char* s19;
  } cases[] = {
      {"/x/PROG.ASM", "/x/PROG.BAK", "/x/PROG.LST", "/x/PROG.S19"},
      {"/x/prog.asm", "/x/prog.bak", "/x/prog.lst", "/x/prog.s19"},
      {"/x/Prog.Asm", "/x/Prog.bak", "/x/Prog.lst", "/x/Prog.s19"},
      {"/x/prog.ASM", "/x/prog.BAK", "/x/prog.LST", "/x/prog.S19"},  // the extension decides
      {"/lower/PROG", "/lower/PROG.BAK", "/lower/PROG.LST", "/lower/PROG.S19"},
      {"/X/prog", "/X/prog.bak", "/X/prog.lst", "/X/prog.s19"},
      {"/X/prog.", "/X/prog.bak", "/X/prog.lst", "/X/prog.s19"},  // an empty extension: the name
      {"/x/PROG.", "/x/PROG.BAK", "/x/PROG.LST", "/x/PROG.S19"},
      {"/x/v1.2/prog.", "/x/v1.2/prog.bak", "/x/v1.2/prog.lst", "/x/v1.2/prog.s19"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(backupName(c.name), c.backup) << c.name;
    // The extension is passed in lower case, so an upper-case result such as "PROG.LST" shows that
    // it was spelled anew.
    EXPECT_EQ(companionName(c.name, "lst"), c.listing) << c.name;
    EXPECT_EQ(companionName(c.name, "s19"), c.s19) << c.name;
  }
}

TEST(FileNames, DefaultExtensionTakesAnExistingOtherSpelling) {
  TempDir t;
  t.file("old.ASM");  // lower-case name, upper-case extension on disk
  // BOTH.ASM and BOTH.asm are two files only where the file system tells case apart, which this
  // test relies on.
  t.file("BOTH.ASM");
  t.file("BOTH.asm");
  t.file("NEW.asm");
  // Names are relative to the scratch directory. For "NEW" the rule prefers NEW.ASM, which is
  // missing, so the existing NEW.asm wins; for "prog" neither spelling exists and the rule's own
  // stands.
  struct Case {
    std::string name;
    std::string expected;
  } cases[] = {
      {"prog", "prog.asm"},
      {"PROG", "PROG.ASM"},
      {"old", "old.ASM"},     // the other spelling exists: taken
      {"BOTH", "BOTH.ASM"},   // both exist: the rule's spelling
      {"NEW", "NEW.asm"},
      {"x.lst", "x.lst"},     // has an extension: unchanged
      {"", ".ASM"},
  };
  for (const auto& c : cases) {
    // The empty name is passed bare, because joining it would give the directory's path with a
    // final '/'.
    std::string name = c.name.empty() ? "" : t / c.name;
    std::string expected = c.name.empty() ? ".ASM" : t / c.expected;
    EXPECT_EQ(withDefaultExtension(name), expected) << c.name;
  }
}

TEST(FileNames, TypedNameEndsAtTheDosSeparators) {
  // The loop variable is unsigned char, the type the function takes, and failures print the number
  // because several of these characters are not printable.
  for (unsigned char c : std::string(" \"+,;<=>[]|\t\x01\x1f\x7f")) EXPECT_TRUE(endsTypedName(c)) << int(c);
  // Path separators, wildcards and the dot must remain part of a typed name.
  for (unsigned char c : std::string("aZ09._-/~*?:\\")) EXPECT_FALSE(endsTypedName(c)) << c;
  EXPECT_EQ(typedNamePart("prog.asm junk"), "prog.asm");
  EXPECT_EQ(typedNamePart("dir/a+b"), "dir/a");
  EXPECT_EQ(typedNamePart("plain"), "plain");
}

TEST(FileNames, CaseBlindComparison) {
  EXPECT_TRUE(equalsIgnoringCase("NONAME.ASM", "noname.asm"));
  EXPECT_TRUE(equalsIgnoringCase("Noname.Asm", "NONAME.ASM"));
  // The shorter name is a prefix of the longer, so only the length check tells them apart.
  EXPECT_FALSE(equalsIgnoringCase("NONAME.ASM", "NONAME.AS"));
  EXPECT_FALSE(equalsIgnoringCase("\x82", "\x90"));  // only ASCII letters fold
}

TEST(FileNames, ExistenceSizeAndUsableNames) {
  TempDir t;
  // Five bytes are written, the size expected below, and still expected after the usability test
  // has looked at the file.
  std::FILE* f = std::fopen((t / "data.bin").c_str(), "w");
  std::fputs("12345", f);
  std::fclose(f);
  EXPECT_TRUE(fileExists(t / "data.bin"));
  EXPECT_FALSE(fileExists(t / "none"));
  EXPECT_FALSE(fileExists(t.path()));  // a directory is no file
  EXPECT_TRUE(isDirectory(t.path()));
  EXPECT_EQ(fileSize(t / "data.bin"), 5u);
  EXPECT_EQ(fileSize(t / "none"), std::nullopt);

  EXPECT_TRUE(nameIsUsable(t / "data.bin"));  // exists: untouched
  EXPECT_EQ(fileSize(t / "data.bin"), 5u);
  EXPECT_TRUE(nameIsUsable(t / "fresh.asm"));
  // The test creates the file to find out whether it can, and must have deleted it again.
  EXPECT_FALSE(fileExists(t / "fresh.asm"));  // nothing left behind
  EXPECT_FALSE(nameIsUsable(t / "missing/x.asm"));
  // 300 characters are more than the 255 bytes that common Linux file systems allow for one name.
  EXPECT_FALSE(nameIsUsable(t / std::string(300, 'n')));
  EXPECT_FALSE(nameIsUsable(t.path()));
  EXPECT_FALSE(nameIsUsable(""));
  // The scratch directory loses its write permission here, so no new file can be created in it;
  // the destructor gives it back.
  if (::geteuid() != 0) {  // root writes anywhere
    ::chmod(t.path().c_str(), 0500);
    EXPECT_FALSE(nameIsUsable(t / "denied.asm"));
  }
}

// A symbolic link whose file does not exist yet names a file that a save
// creates (through the link): such a name is usable, and testing it leaves
// neither the file nor a changed link behind.
TEST(FileNames, ADanglingLinkIsUsableWhereItsFileCouldBeCreated) {
  TempDir t;
  std::filesystem::create_directory(t / "sub");
  ::symlink("sub/new.asm", (t / "near.asm").c_str());
  ::symlink((t / "near.asm").c_str(), (t / "chain.asm").c_str());
  ::symlink("nowhere/new.asm", (t / "lost.asm").c_str());
  // near.asm leads into sub, which exists. chain.asm leads to near.asm, so two links must be
  // followed to reach the same missing file.
  struct Case {
    std::string link;
    bool usable;
  } cases[] = {
      {"near.asm", true},
      {"chain.asm", true},
      {"lost.asm", false},  // the directory the link points into is missing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nameIsUsable(t / c.link), c.usable) << c.link;
    // The link must still be a link afterwards, not replaced by a file or deleted with the trial
    // file.
    EXPECT_TRUE(std::filesystem::is_symlink(t / c.link)) << c.link;
  }
  // The trial file is created where the links lead, so that is where a leftover would be.
  EXPECT_FALSE(std::filesystem::exists(t / "sub/new.asm"));
  EXPECT_TRUE(std::filesystem::is_empty(t / "sub"));
}

}  // namespace
}  // namespace vorn::platform
