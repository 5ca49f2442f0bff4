#include "screen/help_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace vorn::screen {
namespace {

constexpr int kWidth = 20;
const std::string kSig = std::string(kHelpSignature) + "\n";

struct ParseCase {
  const char* name;
  std::string text;
  int status;
  // Lines count from 1. 0 stands for no line to blame: a good text, an empty one, one without
  // topics or one over a limit.
  int errorLine;
};
// GoogleTest finds this by argument-dependent lookup and prints the name for a failing case;
// without it the struct would be dumped as bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseStatus : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseStatus, RefusesWhatBreaksTheFormat) {
  const ParseCase& c = GetParam();
  HelpDocument document;
  // A topic left from an earlier parse must not survive a refusal, so the document starts out
  // filled.
  document.topics.push_back({"left over", {}});
  // No case expects -1, so the parser has to store a line number even when that is 0.
  int line = -1;
  EXPECT_EQ(parseHelpText(c.text, kWidth, &document, &line), c.status);
  EXPECT_EQ(line, c.errorLine);
  if (c.status != kHelpOpened) {
    EXPECT_TRUE(document.topics.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseStatus,
    ::testing::Values(
        ParseCase{"Minimal", kSig + "@topic A\ntext\n", kHelpOpened, 0},
        ParseCase{"NoNewlineAtTheEnd", kSig + "@topic A\ntext", kHelpOpened, 0},
        ParseCase{"WidestLine", kSig + "@topic A\n" + std::string(kWidth, 'x') + "\n", kHelpOpened, 0},
        ParseCase{"Empty", "", kHelpForeign, 0},
        ParseCase{"OtherSignature", "VORN help file, format 2\n@topic A\n", kHelpForeign, 1},
        ParseCase{"SignatureNotFirst", "\n" + kSig + "@topic A\n", kHelpForeign, 1},
        ParseCase{"Binary", std::string("\x7F" "ELF\x02\x01\x01\0\0", 9), kHelpForeign, 1},
        ParseCase{"SignatureOnly", kSig, kHelpNoTopics, 0},
        ParseCase{"DescriptionOnly", kSig + "what this is\n@topical\n", kHelpNoTopics, 0},
        ParseCase{"TitleMissing", kSig + "@topic A\n@topic   \n", kHelpDamaged, 3},
        ParseCase{"TitleTooWide", kSig + "@topic " + std::string(kHelpTitleWidth + 1, 'T') + "\n", kHelpDamaged,
                  2},
        ParseCase{"LineTooWide", kSig + "@topic A\nok\n" + std::string(kWidth + 1, 'x') + "\n", kHelpDamaged, 4},
        ParseCase{"TabPastTheWidth", kSig + "@topic A\n" + std::string(16, 'x') + "\tx\n", kHelpDamaged, 3},
        ParseCase{"ControlCharacter", kSig + "@topic A\nbe\x07ll\n", kHelpDamaged, 3},
        ParseCase{"NulByte", kSig + "@topic A\n" + std::string("a\0b", 3) + "\n", kHelpDamaged, 3},
        ParseCase{"LoneCarriageReturn", kSig + "@topic A\na\rb\n", kHelpDamaged, 3},
        ParseCase{"BrokenUtf8", kSig + "@topic A\n\xC3(\n", kHelpDamaged, 3},
        ParseCase{"OverlongUtf8", kSig + "@topic A\n\xC0\xAF\n", kHelpDamaged, 3},
        ParseCase{"CutUtf8AtTheEnd", kSig + "@topic A\n\xE2\x94", kHelpDamaged, 3},
        ParseCase{"NotInCodePage437", kSig + "@topic A\nprice \xE2\x82\xAC\n", kHelpDamaged, 3},
        ParseCase{"BrokenTitle", kSig + "@topic \xFF\n", kHelpDamaged, 2},
        ParseCase{"TooManyLines", kSig + "@topic A\n" + std::string(kHelpLineLimit, '\n'), kHelpTooLarge, 0},
        ParseCase{"TooManyBytes", kSig + "@topic A\n" + std::string(kHelpFileLimit, 'x'), kHelpTooLarge, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseHelpText, TopicsWithTheirTextInFileOrder) {
  // The byte order mark and the CR of each line end must not reach a title or a text line.
  const std::string text = "\xEF\xBB\xBF" + std::string(kHelpSignature) +
                           "\r\n"
                           "Not shown \x01 and not checked, however wide it is ....\r\n"
                           "@topic   First topic  \r\n"
                           "\r\n"
                           "  indented   \r\n"
                           "\tX\r\n"
                           "caf\xC3\xA9 \xE2\x94\x80\r\n"
                           "@topics is text\r\n"
                           "\r\n"
                           "\r\n"
                           "@topic\tSecond\r\n"
                           "@topic Third\r\n"
                           "last\r\n"
                           "\r\n";
  HelpDocument document;
  ASSERT_EQ(parseHelpText(text, kWidth, &document), kHelpOpened);
  ASSERT_EQ(document.topics.size(), 3u);
  EXPECT_EQ(document.topics[0].title, "First topic");
  // Leading empty lines and blanks stay; trailing ones go; a tab runs to
  // column 9; e acute and a box line are their code page 437 bytes.
  EXPECT_EQ(document.topics[0].lines,
            (std::vector<std::string>{"", "  indented", "        X", "caf\x82 \xC4", "@topics is text"}));
  EXPECT_EQ(document.topics[1].title, "Second");
  // The next @topic follows at once, which makes a topic without text, not an error.
  EXPECT_TRUE(document.topics[1].lines.empty());
  EXPECT_EQ(document.topics[2].lines, (std::vector<std::string>{"last"}));
}

class HelpFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the directory's name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/vorn-help-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
  }
  // remove_all deletes a symbolic link itself and does not follow it, so the link to /dev/zero
  // goes and the device stays.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  void write(const char* name, const std::string& bytes) const {
    std::FILE* f = std::fopen(path(name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string dir_;
};

TEST_F(HelpFileOnDisk, ReadsARegularFile) {
  write("EDHELP.HLP", kSig + "@topic A\ntext\n");
  HelpDocument document;
  EXPECT_EQ(readHelpFile(path("EDHELP.HLP"), kWidth, &document), kHelpOpened);
  ASSERT_EQ(document.topics.size(), 1u);
  EXPECT_EQ(document.topics[0].lines, (std::vector<std::string>{"text"}));
}

// None of these may block or read for ever: a FIFO without a writer, an
// endless device, a file far larger than the limit.
TEST_F(HelpFileOnDisk, RefusesWhatIsNotAHelpFileWithoutWaiting) {
  ::mkfifo(path("fifo").c_str(), 0644);
  ::mkdir(path("dir").c_str(), 0755);
  ::symlink("/dev/zero", path("zero").c_str());
  write("huge", kSig + "@topic A\n");
  // Growing the file with truncate makes it 64 MiB without writing that much. Were this to fail,
  // the file would be a small one with a single topic, and the case would test nothing.
  ASSERT_EQ(::truncate(path("huge").c_str(), 64 << 20), 0);
  write("empty", "");
  write("damaged", kSig + "@topic A\nfine\n" + std::string(kWidth + 1, 'x') + "\n");
  const struct {
    const char* name;
    int status;
  } cases[] = {{"missing", kHelpMissing}, {"fifo", kHelpUnreadable}, {"dir", kHelpUnreadable},
               {"zero", kHelpUnreadable}, {"huge", kHelpTooLarge},   {"empty", kHelpForeign},
               {"damaged", kHelpDamaged}};
  for (const auto& c : cases) {
    HelpDocument document;
    // Only the damaged file has a line to report, its fourth; the other cases must set this to 0.
    int line = -1;
    EXPECT_EQ(readHelpFile(path(c.name), kWidth, &document, &line), c.status) << c.name;
    EXPECT_TRUE(document.topics.empty()) << c.name;
    EXPECT_EQ(line, c.status == kHelpDamaged ? 4 : 0) << c.name;
  }
}

}  // namespace
}  // namespace vorn::screen
