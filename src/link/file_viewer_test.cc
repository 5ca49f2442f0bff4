// The file viewer: reading a file into lines, the pages the keys show, and
// the F2 command in the communication window.

#include "link/file_viewer.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "link/comm_window_fixture.h"
#include "screen/key.h"

namespace vorn::link {
namespace {

namespace fs = std::filesystem;
namespace scan = screen::scan;
using test::shown;

// A file in a temporary directory, removed afterwards.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes) {
    // mkstemp replaces the X's in this buffer, so path_ is copied from it only after the call.
    std::string pattern = (fs::temp_directory_path() / "vorn-viewer-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    path_ = pattern;
    if (fd >= 0) {
      if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) path_.clear();
      ::close(fd);
    }
  }
  ~TempFile() {
    // With an error code, remove reports failure without throwing, which a destructor must not do.
    std::error_code ec;
    fs::remove(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs bytes through a real file and a viewer with the default memory limit. The texts are copied
// out because the viewer ends with this call; result may be null when only the lines matter.
std::vector<std::string> loadLines(const std::string& bytes, ViewerLoad* result = nullptr) {
  TempFile file(bytes);
  const int fd = ::open(file.path().c_str(), O_RDONLY);
  FileViewer viewer;
  const ViewerLoad r = viewer.load(fd);
  ::close(fd);
  if (result) *result = r;
  std::vector<std::string> out;
  for (const ViewerLine& l : viewer.lines()) out.push_back(l.text);
  return out;
}

TEST(ViewerLoad, LinesAsStored) {
  const std::string x255(255, 'x');
  // Literals are split after \x1A because a hex escape takes every hex digit that follows: an
  // unsplit "\x1Acd" would be read as one escape, not as Ctrl-Z and two letters.
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\n\n\r\nb\n", {"a", "", "", "b"}},
      {"ab\x1A" "cd\n", {"ab"}},  // the line before a Ctrl-Z is the last one
      {"a\r\n\x1A" "b\r\n", {"a"}},
      {"a\rb\n", {"a\rb"}},  // a CR alone is a character
      {"a\r", {"a\r"}},
      {std::string(300, 'x') + "\r\nnext", {x255, "next"}},  // the 256th and later never stored
      {x255 + "\r\n", {x255}},
      {"\t1\t2\r\n", {"\t1\t2"}},  // tabs kept; they are expanded when shown
  };
  for (const Case& c : cases) {
    // Filled by loadLines within the first expectation, so it can be checked only after that one.
    ViewerLoad r;
    EXPECT_EQ(loadLines(c.bytes, &r), c.lines) << testing::PrintToString(c.bytes);
    EXPECT_EQ(r, ViewerLoad::kDone);
  }
}

TEST(ViewerLoad, TheMemoryBoundStopsReadingWithTheLinesSoFar) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += "0123456789\r\n";
  TempFile file(bytes);
  const int fd = ::open(file.path().c_str(), O_RDONLY);
  // Each line costs its 10 characters plus kLineOverhead. Where a ViewerLine takes 32 bytes that
  // is 58, so 70 lines fit into 4096. The size of a string varies between libraries, hence the
  // wide limits below.
  FileViewer viewer(4096);
  EXPECT_EQ(viewer.load(fd), ViewerLoad::kOutOfMemory);
  ::close(fd);
  EXPECT_GT(viewer.lines().size(), 10u);
  EXPECT_LT(viewer.lines().size(), 1000u);
  // The refused line leaves no partial entry: the last one held is complete.
  EXPECT_EQ(viewer.lines().back().text, "0123456789");
}

TEST(ViewerLoad, AReadErrorStopsReading) {
  // A regular file of the process's own memory: reading at offset 0 fails.
  const int fd = ::open("/proc/self/mem", O_RDONLY);
  if (fd < 0) GTEST_SKIP() << "no /proc/self/mem";
  FileViewer viewer;
  EXPECT_EQ(viewer.load(fd), ViewerLoad::kReadError);
  ::close(fd);
}

// The page as line numbers: file lines are "L1", "L2", ...
struct PagingCase {
  const char* name;
  int lines;
  int bottom;  // B
  // Pressed in order after the first page has been drawn; an empty list checks that first page.
  std::vector<std::uint8_t> keys;
  // A last below first means a blank page, as in the empty file's 1 and 0.
  int first, last;  // the lines shown from row 2 on, the rest blank
};

class ViewerPaging : public ::testing::TestWithParam<PagingCase> {};

TEST_P(ViewerPaging, ShowsThePage) {
  const PagingCase& c = GetParam();
  std::string bytes;
  for (int i = 1; i <= c.lines; ++i) bytes += "L" + std::to_string(i) + "\r\n";
  TempFile file(bytes);
  const int fd = ::open(file.path().c_str(), O_RDONLY);
  FileViewer viewer;
  ASSERT_EQ(viewer.load(fd), ViewerLoad::kDone);
  ::close(fd);
  screen::HeadlessBackend backend;
  screen::Screen screen(backend);
  // Navigation counts from where a repaint stopped, so the first page has to be drawn before any
  // key is sent.
  viewer.repaint(screen, c.bottom);
  for (std::uint8_t key : c.keys) viewer.navigate(screen, key, c.bottom);
  // All B rows are checked, including those after the file's end, so text left over from an
  // earlier page would be noticed.
  for (int row = 2; row <= c.bottom + 1; ++row) {
    const int line = c.first + row - 2;
    const std::string expected = line <= c.last ? "L" + std::to_string(line) : "";
    EXPECT_EQ(screen.rowText(row), expected + std::string(80 - expected.size(), ' ')) << "row " << row;
  }
}

constexpr int B = 18;
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerPaging,
    ::testing::Values(
        PagingCase{"ExactlyBLines", B, B, {}, 1, B},
        PagingCase{"ExactlyBLinesPgDnLastLineAlone", B, B, {scan::kPgDn}, B, B},
        PagingCase{"ExactlyBLinesPgDnDownAllOfThem", B, B, {scan::kPgDn, scan::kDown}, 1, B},
        PagingCase{"ThreeBPgDnTwice", 3 * B, B, {scan::kPgDn, scan::kPgDn}, 2 * B + 1, 3 * B},
        PagingCase{"ThreeBPgDnTwicePgUp", 3 * B, B, {scan::kPgDn, scan::kPgDn, scan::kPgUp}, B, 2 * B - 1},
        PagingCase{"ThreeBThenHome", 3 * B, B, {scan::kPgDn, scan::kPgDn, scan::kPgUp, scan::kHome}, 1, B},
        PagingCase{"LongDown", 100, B, {scan::kDown}, 2, B + 1},
        PagingCase{"LongDownUp", 100, B, {scan::kDown, scan::kUp}, 1, B},
        PagingCase{"LongUpAtTheStart", 100, B, {scan::kUp}, 1, B},
        PagingCase{"ShortFileDown", 5, B, {scan::kDown}, 1, 5},
        PagingCase{"LargestWindowThreePages", 33, 11, {scan::kPgDn, scan::kPgDn}, 23, 33},
        PagingCase{"EmptyFile", 0, B, {scan::kPgDn, scan::kDown, scan::kHome}, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewerShow, TabsLongLinesAndCodePageBytes) {
  TempFile file("abc\tX\r\n" + std::string(300, 'y') + "\r\n\x01\xB3\r\n");
  const int fd = ::open(file.path().c_str(), O_RDONLY);
  FileViewer viewer;
  ASSERT_EQ(viewer.load(fd), ViewerLoad::kDone);
  ::close(fd);
  screen::HeadlessBackend backend;
  screen::Screen screen(backend);
  // Dots and an unusual attribute mark every cell beforehand, so the checks can tell rows that
  // were blanked from rows that were never touched, and a kept attribute from a rewritten one.
  for (int r = 1; r <= 25; ++r) screen.fill(r, 1, 80, '.', 0x1E);
  viewer.repaint(screen, 18);
  EXPECT_EQ(screen.rowText(2, 1, 10), "abc     X ");  // the X in column 9
  // Of the 300 characters load() keeps 255 and show() writes the first 80; nothing wraps into the
  // next row.
  EXPECT_EQ(screen.rowText(3), std::string(80, 'y'));
  EXPECT_EQ(screen.rowText(4, 1, 3), "\x01\xB3 ");
  // The file has three lines, so row 5 is the first one past its end and is blanked over the dots.
  EXPECT_EQ(screen.rowText(5), std::string(80, ' '));
  EXPECT_EQ(screen.attributeAt(2, 1), 0x1E);  // the attributes on the screen are kept
  EXPECT_EQ(screen.rowText(20), std::string(80, '.'));  // rows 2 to B + 1 only
}

TEST(ViewerTitle, EightyCharactersWithTheArrows) {
  const std::string title = viewerTitle();
  EXPECT_EQ(title.size(), 80u);
  EXPECT_EQ(title.substr(13, 11), "File Viewer");
  // The pieces before this end at 13 + 11 = 24; the 31 characters here reach 55, and 25 blanks
  // complete the 80.
  EXPECT_EQ(title.substr(24, 31), "   -    Use  \x18 \x19 PgUp PgDn Home");
  EXPECT_EQ(title.substr(55), std::string(25, ' '));
}

// ---- F2 in the communication window ----

class ViewCommand : public test::CommWindowFixture {
 protected:
  // The text area's rows, bottom up from row 24.
  std::string fromBottom(int i) { return textRow(5 - i); }
};

TEST_F(ViewCommand, LoadsShowsAndPagesTheFile) {
  std::string bytes;
  for (int i = 1; i <= 40; ++i) bytes += "line " + std::to_string(i) + "\n";
  writeFile("prog.lst", bytes);
  enter("<F2>prog.lst<Enter><F7>");
  ASSERT_TRUE(window.viewer().active() == false);  // discarded on leaving
  // The window's text area tells what happened.
  EXPECT_EQ(textRow(2), shown("File to view : prog.lst"));
  EXPECT_EQ(textRow(3), shown("Loading .... Done"));
  EXPECT_EQ(textRow(4), shown(""));
  EXPECT_EQ(rowText(1), viewerTitle());
  EXPECT_EQ(screen.attributeAt(1, 20), 0x07);  // labelColour
  EXPECT_EQ(screen.rowText(2, 1, 6), "line 1");
  EXPECT_EQ(screen.rowText(19, 1, 7), "line 18");
  EXPECT_EQ(screen.attributeAt(2, 1), 0x0E);  // the page in frameColour
}

TEST_F(ViewCommand, KeysPageWhileTheTerminalGoesOn) {
  std::string bytes;
  for (int i = 1; i <= 40; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  writeFile("prog.lst", bytes);
  backend.type("<F2>prog.lst<Enter><PgDn>");
  waitUntil([&] { return board.send("echo"); });
  // Seen before more keys are typed, so the echo is known to have arrived while the file was being
  // shown.
  waitForText(24, "echo");
  // F2 while a file is shown asks nothing; F8 changes B for the next page.
  backend.type("<F2><F8><PgDn>x");
  std::string got;
  // The x is typed last, so its arrival at the board shows that the keys before it have been dealt
  // with and that ordinary keys still reach the line while a file is shown.
  waitUntil([&] {
    got += board.receive(1, 0);
    return got == "x";
  });
  enter("<F7>");
  EXPECT_EQ(screen.rowText(2, 1, 7), "line 37");  // 19, 37: the second page had 18 lines
  EXPECT_EQ(screen.rowText(5, 1, 7), "line 40");
  // Only four lines were left for the third page; the row after them is cleared of the second
  // page's text.
  EXPECT_EQ(rowText(6), std::string(80, ' '));
  EXPECT_EQ(bottom, 17);
  EXPECT_EQ(fromBottom(1), shown("echo"));
  EXPECT_EQ(fromBottom(2), shown("Loading .... Done"));
}

TEST_F(ViewCommand, AnotherFileAfterLeavingAndComingBack) {
  writeFile("a.txt", "first file\n");
  writeFile("b.txt", "second file\n");
  enter("<F2>a.txt<Enter><F7>");
  EXPECT_EQ(screen.rowText(2, 1, 10), "first file");
  // This question appears only because leaving discarded the first file: view() returns at once
  // while the viewer is active.
  enter("<F2>b.txt<Enter><F7>");
  EXPECT_EQ(screen.rowText(2, 1, 11), "second file");
}

TEST_F(ViewCommand, EscMissingEmptyUnreadableAndDirectory) {
  writeFile("empty.txt", "");
  std::filesystem::create_directory(dir_ / "sub");
  struct Case {
    const char* keys;
    const char* said;  // the row above the cursor afterwards
    // True once a file has been opened, even if it gave no lines or could not be read; false when
    // the question ended without a descriptor.
    bool active;
  } cases[] = {
      {"<F2>typed<Esc>", "File to view : typed", false},  // the question stays, nothing else
      {"<F2>nosuch.lst<Enter>", "File not found : nosuch.lst                  ", false},
      {"<F2>empty.txt<Enter>", "Loading .... Done", true},
      {"<F2>sub<Enter>", "Cannot read sub : is a directory", false},
      {"<F2>/proc/self/mem<Enter>", "Loading .... Read error (Input/output error) ... file truncated", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Taken while the window is still open, because leaving it discards the viewer and active()
    // would then be false in every case.
    bool active = false;
    std::string above, last;
    backend.type(c.keys);
    waitUntil([&] {
      active = window.viewer().active();
      above = textRow(3);
      last = textRow(4);
      return true;
    });
    enter("<F10>");
    EXPECT_EQ(active, c.active);
    EXPECT_EQ(above, shown(c.said));
    EXPECT_EQ(last, shown(""));
  }
}

}  // namespace
}  // namespace vorn::link
