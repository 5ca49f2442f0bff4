#pragma once
// The help file: numbered topics, each a title for the index and lines of
// text, read from a plain text file of the program's own format:
//
//   VORN help file, format 1             the first line, exactly
//   Anything up to the first topic line  a description, never shown
//   @topic Keys of the workbench         topic 1 starts; its title follows
//   Text of topic 1, shown as it stands
//   @topic The editor                    topic 2 ...
//
// - A line is a topic line when it begins with "@topic" followed by a blank
//   or by nothing; its title is the rest, without surrounding blanks, 1 to
//   kHelpTitleWidth cells. Topics are numbered from 1 in file order.
// - Every other line after the first topic line is text of the topic above
//   it. Tabs stop every 8 columns; trailing blanks and the empty lines that
//   end a topic are dropped. A line may be at most `textWidth` cells wide
//   (the viewer passes the width of its window).
// - The text is UTF-8 (ASCII is a part of it) with LF or CR LF line ends.
//   Every character is held as its code page 437 byte, so only characters
//   that code page 437 has may appear; control characters other than the
//   tab may not. A UTF-8 byte order mark at the start is passed over.
//
// The parser is a pure function over the bytes; a file that breaks any of
// these rules is refused with a status, never half read.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::screen {

// Results of reading a help file; 0 is success.
enum HelpStatus : int {
  kHelpOpened = 0,
  kHelpMissing = 1,      // no file of that name
  kHelpUnreadable = 2,   // not a regular file, no permission, or a read failed
  kHelpTooLarge = 3,     // more than kHelpFileLimit bytes or kHelpLineLimit lines
  kHelpForeign = 4,      // the first line is not kHelpSignature
  kHelpDamaged = 5,      // a line breaks the format (the line number is reported)
  kHelpNoTopics = 6,     // not one topic line
  kHelpNoWindow = 7,     // the viewer's window does not fit the screen
};

inline constexpr std::string_view kHelpSignature = "VORN help file, format 1";
inline constexpr std::string_view kHelpTopicMarker = "@topic";
inline constexpr int kHelpTitleWidth = 36;
// Bounds on what is read, so that no file can make the viewer wait or run
// out of memory: bytes of the file, and lines of text in all topics.
inline constexpr std::size_t kHelpFileLimit = std::size_t{1} << 20;
inline constexpr int kHelpLineLimit = 20000;

struct HelpTopic {
  std::string title;               // code page 437
  std::vector<std::string> lines;  // code page 437, tabs expanded
};

struct HelpDocument {
  std::vector<HelpTopic> topics;  // topic n is topics[n - 1]
};

// Parses the bytes of a help file. Returns kHelpOpened with *document
// filled, or kHelpTooLarge, kHelpForeign, kHelpDamaged or kHelpNoTopics
// with *document empty; *errorLine (when given) is then the 1-based line
// that broke the format, 0 when no single line did.
int parseHelpText(std::string_view bytes, int textWidth, HelpDocument* document, int* errorLine = nullptr);

// Opens `path` as a regular file (a FIFO or a device is refused without
// blocking), reads at most kHelpFileLimit + 1 bytes and parses them.
// kHelpMissing and kHelpUnreadable come from here, the others from the
// parser.
int readHelpFile(const std::string& path, int textWidth, HelpDocument* document, int* errorLine = nullptr);

}  // namespace vorn::screen
