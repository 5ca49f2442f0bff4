/*
 * Lets the user browse the help file until they leave its index. helpCommand gets the path from
 * findHelpFile, which tries the current directory and then the listed places, such as those
 * programHelpPlaces builds. The viewer has to open before it can offer topics, and it is closed
 * here only after a successful open.
 */
#include "shell/help_command.h"

#include "platform/executable_path.h"
#include "platform/file_names.h"
#include "platform/text_helpers.h"
#include "screen/console.h"
#include "screen/help_viewer.h"
#include "shell/messages.h"

namespace vorn::shell {
namespace {

constexpr screen::Rect kTopicWindow{15, 2, 80, 22};
constexpr int kIndexLeft = 2;
constexpr int kIndexTop = 2;
constexpr int kIndexBottom = 10;
constexpr int kIndexColumns = 2;

constexpr std::string_view kProblem = "problem with help file - EDHELP.HLP  hit any key ...";
constexpr std::string_view kCannotShow = "Unable to display help for topic ";

// An empty directory yields the bare name, and a trailing slash is not doubled: "/a" and "/a/"
// both give "/a/EDHELP.HLP".
std::string joined(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace

HelpFilePlaces programHelpPlaces() {
  HelpFilePlaces places;
  const std::string exe = platform::executableDirectory();
  // Without a known executable directory both entries are left out, since "../share/vorn" would
  // have no base.
  if (!exe.empty()) {
    places.dataDirectories.push_back(platform::fullName("../share/vorn", exe));
    places.dataDirectories.push_back(exe);
  }
#ifdef VORN_INSTALL_DATA_DIR
  places.dataDirectories.push_back(VORN_INSTALL_DATA_DIR);
#endif
  return places;
}

std::string findHelpFile(const HelpFilePlaces& places) {
  const std::string here(kHelpFileName);
  if (platform::fileExists(here) || platform::isDirectory(here)) return here;
  for (const std::string& directory : places.dataDirectories) {
    const std::string path = joined(directory, kHelpFileName);
    if (platform::fileExists(path)) return path;
  }
  return here;
}

void helpCommand(screen::Screen& screen, const ShellColours& colours, const HelpFilePlaces& places) {
  screen::HelpWindowSpec spec;
  spec.topicWindow = kTopicWindow;
  spec.columns = kIndexColumns;
  spec.colours = screen::HelpColours{colours.frameColour, colours.frameColour, colours.textColour,
                                     colours.highlightColour};
  screen::HelpViewer viewer(screen);
  if (viewer.open(findHelpFile(places), spec) != screen::kHelpOpened) {
    showMessage(screen, colours, kProblem);
    waitForAnyKey(screen);
    return;
  }
  for (;;) {
    const int topic = viewer.pickTopic(kIndexLeft, kIndexTop, kIndexBottom);
    // Zero is the only way out of the loop: a topic that cannot be shown is reported with its
    // number, and the index is offered again.
    if (topic == 0) break;
    if (!viewer.showTopic(topic))
      screen::consoleWriteLine(screen, std::string(kCannotShow) + platform::decimal(topic));
  }
  viewer.close();
}

}  // namespace vorn::shell
