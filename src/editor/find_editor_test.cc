// Find, replace and the block file commands through the whole editor: key
// scripts in the PC key model against a loaded text, checked on the text,
// the cursor and the screen.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/editor_session.h"
#include "screen/headless_backend.h"
#include "screen/screen.h"

namespace vorn::editor {
namespace {

// A headless backend that notes the status row each time a key is taken.
class RecordingBackend : public screen::HeadlessBackend {
 public:
  screen::Key readKey() override {
    if (screen) rows.push_back(screen->rowText(1));
    return HeadlessBackend::readKey();
  }
  bool seen(std::string_view start) const {
    for (const auto& r : rows)
      if (r.compare(0, start.size(), start) == 0) return true;
    return false;
  }
  screen::Screen* screen = nullptr;
  std::vector<std::string> rows;
};

// F10 is the only exit key (entry 0).
const std::string kExitKeys("\x02\x00\x44\x00", 4);

class EditorFindTest : public ::testing::Test {
 protected:
  EditorFindTest() : screen_(backend_) { backend_.screen = &screen_; }
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "editorfindXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    release(session_);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  static void put(const std::string& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  static std::string contents(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Loads `text` (a CR LF file) and runs the script, which must end the run.
  void start(const std::string& text) {
    ASSERT_EQ(create(session_, screen_, kStandardBufferSize, 1, 1, 80, 24, false, 3, ".ASM", kExitKeys),
              kCreated);
    put(path("T.ASM"), text);
    ASSERT_EQ(load(session_, path("T.ASM")), kLoaded);
    home(session_);
  }
  int runScript(const std::string& script) {
    backend_.type(script);
    int code = run(session_, "");
    EXPECT_TRUE(backend_.exhausted()) << script;
    return code;
  }
  std::string textNow() const { return std::string(text(session_)); }

  RecordingBackend backend_;
  screen::Screen screen_;
  EditorSession session_;
  std::string dir_;
};

TEST_F(EditorFindTest, SearchTable) {
  struct Case {
    const char* name;
    const char* text;
    const char* script;
    const char* wantText;
    std::size_t wantCursor;
  } cases[] = {
      {"Ctrl-Q F with U", " ldx #1\r\n LDAA #2\r\n", "<^Q>fldaa<Enter>u<Enter><F10>", " ldx #1\r\n LDAA #2\r\n", 14},
      {"Ctrl-Q Ctrl-F, count 2", "x\r\nx\r\nx\r\n", "<^Q><^F>x<Enter>2<Enter><F10>", "x\r\nx\r\nx\r\n", 4},
      {"Ctrl-L repeats", "ab ab ab", "<^Q>fab<Enter><Enter><^L><F10>", "ab ab ab", 5},
      {"not found", "abc", "<Right><^Q>fzz<Enter><Enter><Esc><F10>", "abc", 1},
      {"GN replace all", "LDAA X\r\nLDAA Y\r\n", "<^Q>aLDAA<Enter>LDAB<Enter>gn<Enter><F10>", "LDAB X\r\nLDAB Y\r\n", 12},
      {"GN then Ctrl-L repeats the whole replacement", "a a\r\n", "<^Q>aa<Enter>aa<Enter>GN<Enter><^L><F10>",
       "aaaa aaaa\r\n", 9},
      {"empty replacement deletes", "a;b;c\r\n", "<^Q>a;<Enter><^A><Enter>GN<Enter><F10>", "abc\r\n", 2},
      {"empty find text, GN: once at every position, line ends kept whole", "L\r\n$\r\n",
       "<^Q>a<Enter>-<Enter>GN<Enter><F10>", "-L-\r\n-$-\r\n-", 11},
      {"find text Ctrl-P Ctrl-J (LF), GN: the LF of a line end is not found", "a\r\nb\r\n",
       "<^Q>a<^P><^J><Enter>x<Enter>GN<Enter><F10>", "a\r\nb\r\n", 0},
      {"the question: y, n, Ctrl-Y", "x x x\r\n", "<^Q>ax<Enter>y<Enter>g<Enter>yn<^Y><F10>", "y x y\r\n", 5},
      {"Ctrl-U at Options", "abc", "<^Q>ab<Enter>G<^U><Esc><F10>", "abc", 0},
      {"a pasted find text: its line break does not accept it", " ldx #1\r\n LDAA #2\r\n",
       "<^Q>f<Paste>LDAA<Enter></Paste><Enter><Enter><F10>", " ldx #1\r\n LDAA #2\r\n", 14},
      {"Ctrl-U at the question", "x x", "<^Q>ax<Enter>y<Enter>G<Enter>y<^U><Esc><F10>", "y x", 2},
      {"LB in the block, from its end", "ab ab ab ab",
       "<Right><Right><Right><^K>b<Right><Right><Right><Right><Right><^K>k<^Q>fab<Enter>LB<Enter><F10>",
       "ab ab ab ab", 3},
      {"L while the block is hidden", "ab ab ab ab",
       "<Right><Right><Right><^K>b<Right><Right><Right><Right><Right><^K>k<^K>h<^Q>aab<Enter>X<Enter>LN<Enter><F10>",
       "ab X X ab", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.text);
    EXPECT_EQ(runScript(c.script), 0);
    EXPECT_EQ(textNow(), c.wantText);
    EXPECT_EQ(session_.cursorOffset, c.wantCursor);
    EXPECT_EQ(isModified(session_), std::string(c.text) != c.wantText);
    release(session_);
  }
}

TEST_F(EditorFindTest, PromptsQuestionAndMessagesOnTheStatusRow) {
  start("one\r\ntwo x\r\n");
  EXPECT_EQ(runScript("<^Q>ax<Enter>yy<Enter><Enter>Y<^Q>fq<Enter><Enter><Esc><F10>"), 0);
  EXPECT_EQ(textNow(), "one\r\ntwo yy\r\n");
  EXPECT_TRUE(backend_.seen("Find: "));
  EXPECT_TRUE(backend_.seen("Replace with: yy"));
  EXPECT_TRUE(backend_.seen("Options: "));
  EXPECT_TRUE(backend_.seen("Replace (Y/N): "));
  EXPECT_TRUE(backend_.seen("Find: x"));  // the find text offered again
  EXPECT_TRUE(backend_.seen("Search string not found. Press <ESC>"));
  // The status row is back after the messages.
  EXPECT_EQ(screen_.rowText(1, 7, 5), "Line ");
}

TEST_F(EditorFindTest, ExitKeyAtAPromptEndsTheRun) {
  start("abc");
  EXPECT_EQ(runScript("<^Q>fb<F10>"), 0);
  EXPECT_EQ(session_.cursorOffset, 0u);
}

TEST_F(EditorFindTest, WriteAndReadBlock) {
  start("AAA\r\nBBB\r\nCCC\r\n");
  const std::string out = path("OUT.ASM");
  put(out, "old");
  // Mark line 2 as the block, write it (N first, then the offered name
  // again and Y), then read it back at the start of the text.
  EXPECT_EQ(runScript("<Down><^K>b<Down><^K>k<^K>w" + out + "<Enter>N<Enter>Y<Ctrl-PgUp><^K>r<Enter><F10>"), 0);
  EXPECT_EQ(contents(out), "BBB\r\n\x1A");
  EXPECT_EQ(textNow(), "BBB\r\nAAA\r\nBBB\r\nCCC\r\n");
  EXPECT_EQ(session_.blockStart, 0u);
  EXPECT_EQ(session_.blockEnd, 5u);
  EXPECT_EQ(session_.cursorOffset, 0u);
}

TEST_F(EditorFindTest, ReadBlockBeyondTheLineEndPadsWithBlanks) {
  start("AB\r\nCD\r\n");
  put(path("IN.ASM"), "xy\x1A" "junk");
  EXPECT_EQ(runScript("<End><Right><Right><^K>r" + path("IN") + "<Enter><F10>"), 0);
  EXPECT_EQ(textNow(), "AB  xy\r\nCD\r\n");
  EXPECT_EQ(session_.blockStart, 4u);
  EXPECT_EQ(session_.blockEnd, 6u);
}

// The line grows past 249 cells and is split: the block is still the text
// read, and deleting it leaves the text as it was (split).
TEST_F(EditorFindTest, ReadBlockIntoALongLineKeepsTheBlockOnTheBytesRead) {
  const std::string q248(248, 'q');
  start(q248 + "\r\nB\r\nC");
  put(path("IN.ASM"), "one\r\ntwo\r\nthr\r\n");
  EXPECT_EQ(runScript("<End><^K>r" + path("IN") + "<Enter><Esc><F10>"), 0);
  const std::string split = q248.substr(0, 242) + "\r\n" + q248.substr(242);
  EXPECT_EQ(textNow(), split + "one\r\ntwo\r\nthr\r\n\r\nB\r\nC");
  EXPECT_EQ(session_.blockStart, 250u);
  EXPECT_EQ(session_.blockEnd, 265u);
  EXPECT_EQ(session_.cursorOffset, 250u);
  EXPECT_EQ(runScript("<^K>y<F10>"), 0);
  EXPECT_EQ(textNow(), split + "\r\nB\r\nC");
}

// The replace question takes the cursor onto a long line that was never
// visited: the occurrence itself is replaced, the split comes afterwards.
TEST_F(EditorFindTest, ReplaceOnALongLineReplacesTheOccurrence) {
  const std::string y10(10, 'y');
  start("A\r\n" + std::string(245, 'x') + "ZZ" + y10 + "\r\n");
  EXPECT_EQ(runScript("<^Q>aZZ<Enter>Y<Enter><Enter>y<Esc><F10>"), 0);
  EXPECT_EQ(textNow(), "A\r\n" + std::string(242, 'x') + "\r\nxxxY" + y10 + "\r\n");
  EXPECT_EQ(session_.cursorOffset, 251u);
  EXPECT_TRUE(backend_.seen("Line too long - CR inserted. Press <ESC>"));
}

TEST_F(EditorFindTest, PrintTheBlock) {
  start("ABC\r\nDEF\r\n");
  const std::string out = path("printed");
  setenv("VORN_PRINTER", ("cat > '" + out + "'").c_str(), 1);
  EXPECT_EQ(runScript("<Right><^K>b<Right><Right><^K>k<^K>p<F10>"), 0);
  unsetenv("VORN_PRINTER");
  EXPECT_EQ(contents(out), "BC");
}

}  // namespace
}  // namespace vorn::editor
