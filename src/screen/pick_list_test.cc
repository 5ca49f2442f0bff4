/*
 * Runs both pick lists against scripted keys and checks the returned choice and the last frame
 * presented. PickFileTest builds a small directory tree for each test, while the pickFromList test
 * uses generated names. Keys are queued with type() before a list is opened, because the call
 * returns only once they have led to a choice or an Esc.
 */
#include "screen/pick_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "screen/headless_backend.h"

namespace vorn::screen {
namespace {

class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the X's in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/vorn-pick-XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }
  void file(const std::string& name) const { std::fclose(std::fopen((path_ + "/" + name).c_str(), "w")); }
  void dir(const std::string& name) const { ::mkdir((path_ + "/" + name).c_str(), 0755); }

 private:
  std::string path_;
};

class PickFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One name per rule: lower case, upper case, a wrong extension and a leading dot.
    for (const char* f : {"prog.asm", "LIB.ASM", "notes.txt", ".hidden.asm"}) tmp.file(f);
    tmp.dir("sub");
    // The directory has to exist before a file can be created in it.
    tmp.file("sub/inner.asm");
    screen.clear(0x07);
    look.left = 1;
    look.top = 3;
    look.bottom = 15;
  }
  TempDir tmp;
  HeadlessBackend backend;
  Screen screen{backend};
  PickListSpec look;
};

TEST_F(PickFileTest, ListsDirectoriesThenMatchingFilesBlindToCase) {
  // Look at the list before choosing: the first frame is presented while
  // waiting for the first key.
  backend.type("<Esc>");
  CellGrid before = screen.grid();
  PickFileResult r = pickFile(screen, tmp.path() + "/*.asm", look);
  EXPECT_EQ(r.status, kPickEscaped);
  EXPECT_EQ(screen.grid(), before);  // the screen beneath is back
  // The last frame presented still shows the list, although the grid has already been restored.
  const CellGrid& shown = backend.presented();
  std::vector<std::string> rows;
  for (int row = 4; row <= 14; ++row) {
    std::string text;
    // Column 1 holds the frame and column 2 is already part of the selection bar, so names start
    // at column 3.
    for (int c = 3; c <= 22; ++c) text.push_back(static_cast<char>(shown.at(row, c).ch));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty() && text[0] != '\xB3') rows.push_back(text);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"../", "sub/", ".hidden.asm", "LIB.ASM", "prog.asm"}));
  EXPECT_EQ(shown.at(3, 1).ch, 0xD5);
  EXPECT_EQ(shown.at(15, 1).ch, 0xD4);
  EXPECT_EQ(shown.at(4, 2).attr, look.selectedAttr);  // the first item is selected
}

TEST_F(PickFileTest, ChoosingGivesTheFullName) {
  // The list is ../, sub/, .hidden.asm, LIB.ASM, prog.asm, so four Downs reach prog.asm. Coming
  // back from sub/ selects the first entry again: three Downs then give LIB.ASM.
  struct Case {
    const char* keys;
    std::string chosen;  // relative to the temp dir
  } cases[] = {
      {"<Down><Down><Down><Down><Enter>", "prog.asm"},
      {"<End><Enter>", "prog.asm"},
      {"l<Enter>", "LIB.ASM"},                     // a letter jumps, blind to case
      {"<Down><Enter><Down><Enter>", "sub/inner.asm"},  // into sub/
      {"<Down><Enter><Enter><Down><Down><Down><Enter>", "LIB.ASM"},  // in and out again
  };
  for (const auto& c : cases) {
    backend.type(c.keys);
    PickFileResult r = pickFile(screen, tmp.path() + "/*.ASM", look);
    EXPECT_EQ(r.status, kPickChosen) << c.keys;
    // After going in and out of sub/, the name must hold no "sub/.." part.
    EXPECT_EQ(r.fullName, std::filesystem::path(tmp.path() + "/" + c.chosen).lexically_normal().string()) << c.keys;
    // A leftover key would be read by the next case.
    EXPECT_TRUE(backend.exhausted()) << c.keys;
  }
}

TEST_F(PickFileTest, UnreadableDirectoryIsAStatus) {
  PickFileResult r = pickFile(screen, tmp.path() + "/missing/*.asm", look);
  EXPECT_EQ(r.status, kPickUnreadable);
  // No key is queued here: the failure must be reported before any frame is presented.
  EXPECT_EQ(backend.frames(), 0);
}

// Three rows of two make a page of six: PgDn goes from 0 to 6, and PgUp from 29 to 23. Moves past
// either end stay at 0 or 29.
TEST(PickFromList, RowsColumnsAndPaging) {
  HeadlessBackend backend;
  Screen screen(backend);
  std::vector<std::string> items;
  for (int i = 0; i < 30; ++i) items.push_back("item" + std::to_string(i));
  PickListSpec spec;
  spec.left = 2;
  spec.top = 2;
  spec.bottom = 6;  // three rows of items
  spec.columns = 2;
  struct Case {
    const char* keys;
    int chosen;
  } cases[] = {
      {"<Enter>", 0},           {"<Right><Enter>", 1},     {"<Down><Enter>", 2},
      {"<PgDn><Enter>", 6},     {"<End><PgUp><Enter>", 23}, {"<Up><Left><Enter>", 0},
      {"<Esc>", -1},            {"<End><Right><Down><Enter>", 29},
  };
  for (const auto& c : cases) {
    backend.type(c.keys);
    EXPECT_EQ(pickFromList(screen, items, spec), c.chosen) << c.keys;
  }
  // The selected item stays in view: after End the last row shows it.
  backend.type("<End><Esc>");
  pickFromList(screen, items, spec);
  const CellGrid& shown = backend.presented();
  std::string lastRow;
  // Row 5 is the last item row, just above the bottom frame line at 6.
  for (int c = 3; c <= 30; ++c) lastRow.push_back(static_cast<char>(shown.at(5, c).ch));
  EXPECT_NE(lastRow.find("item29"), std::string::npos);
  EXPECT_EQ(pickFromList(screen, {}, spec), -1);
}

}  // namespace
}  // namespace vorn::screen
