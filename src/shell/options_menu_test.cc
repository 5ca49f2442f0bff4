// The Options menu: its tree on the screen, the labels and cycles of its
// option items, and the command loop, alone and in the workbench.

#include "shell/options_menu.h"

#include <gtest/gtest.h>

#include "screen/help_file.h"
#include "shell/workbench_fixture.h"

namespace vorn::shell {
namespace {

using testing::rowOf;
using testing::WorkbenchFixture;

// ---- labels and cycles ----

// Chooses `item` again and again from the start settings; the label after
// each choice.
std::vector<std::string> labelsWhileChoosing(int item, int times, OptionSettings o = {}) {
  std::vector<std::string> labels{menuItemLabel(o, item, "as built")};
  for (int i = 0; i < times; ++i) {
    int chosen = item;
    EXPECT_FALSE(optionsMenuChoice(chosen, o, {}));
    EXPECT_EQ(chosen, item) << "an option item keeps the menu open";
    labels.push_back(menuItemLabel(o, item, "as built"));
  }
  return labels;
}

TEST(OptionsMenuLabels, ObjectCyclesOffHexS19Off) {
  OptionSettings o;
  EXPECT_EQ(labelsWhileChoosing(kItemObject, 3, o),
            (std::vector<std::string>{" Object      off   ", " Object     .hex   ",
                                      " Object     .s19   ", " Object      off   "}));
  // Off always comes back on as .hex.
  o.assembly.objectKind = 's';
  int item = kItemObject;
  optionsMenuChoice(item, o, {});
  EXPECT_TRUE(o.assembly.objectOn);
  EXPECT_EQ(o.assembly.objectKind, 'h');
}

TEST(OptionsMenuLabels, BaudEightTimesComesBackTo9600) {
  EXPECT_EQ(labelsWhileChoosing(kItemBaud, 8),
            (std::vector<std::string>{" Baud    9600 ", " Baud     110 ", " Baud     150 ",
                                      " Baud     300 ", " Baud     600 ", " Baud    1200 ",
                                      " Baud    2400 ", " Baud    4800 ", " Baud    9600 "}));
}

struct LabelCase {
  int item;
  std::vector<std::string> labels;  // at the start, then after each choice
};

TEST(OptionsMenuLabels, TogglesAndCycles) {
  const LabelCase cases[] = {
      {kItemListing, {" Listing     off   ", " Listing      on   ", " Listing     off   "}},
      {kItemCycles, {" Cycle cntr  off   ", " Cycle cntr   on   ", " Cycle cntr  off   "}},
      {kItemMacros, {" Macros     hide   ", " Macros     view   ", " Macros     hide   "}},
      {kItemIncludes, {" Includes   hide   ", " Includes   view   ", " Includes   hide   "}},
      {kItemComm, {" Comm      1  ", " Comm      2  ", " Comm      1  "}},
      {kItemParity, {" Parity    N  ", " Parity    E  ", " Parity    O  ", " Parity    N  "}},
      {kItemLength, {" Length    8  ", " Length    7  ", " Length    8  "}},
      {kItemStop, {" Stop      1  ", " Stop      2  ", " Stop      1  "}},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(labelsWhileChoosing(c.item, static_cast<int>(c.labels.size()) - 1), c.labels);
  }
}

TEST(OptionsMenuLabels, EachToggleChangesItsOwnOptionOnly) {
  const struct {
    int item;
    bool asm_::AssemblyOptions::*field;
  } toggles[] = {{kItemListing, &asm_::AssemblyOptions::listingOn},
                 {kItemCycles, &asm_::AssemblyOptions::cycleCounterOn},
                 {kItemMacros, &asm_::AssemblyOptions::macrosView},
                 {kItemIncludes, &asm_::AssemblyOptions::includesView}};
  for (const auto& t : toggles) {
    OptionSettings o;
    int item = t.item;
    optionsMenuChoice(item, o, {});
    asm_::AssemblyOptions expected;
    expected.*(t.field) = true;
    EXPECT_EQ(o.assembly, expected) << t.item;
  }
}

TEST(OptionsMenuLabels, ValuesOutsideTheCyclesStartThemAgain) {
  OptionSettings o;
  o.serial.commPort = 3;
  o.serial.baudRate = 19200;
  o.serial.parity = 'M';
  o.serial.dataBits = 5;
  o.serial.stopBits = 0;
  EXPECT_EQ(menuItemLabel(o, kItemComm, ""), " Comm      2  ");
  EXPECT_EQ(menuItemLabel(o, kItemBaud, "").size(), 14u);
  EXPECT_EQ(menuItemLabel(o, kItemParity, ""), " Parity    N  ");
  EXPECT_EQ(menuItemLabel(o, kItemLength, ""), " Length    7  ");
  EXPECT_EQ(menuItemLabel(o, kItemStop, ""), " Stop      2  ");
  for (int item : {kItemComm, kItemBaud, kItemParity, kItemLength, kItemStop}) {
    int chosen = item;
    optionsMenuChoice(chosen, o, {});
  }
  EXPECT_EQ(o.serial.commPort, 1);
  EXPECT_EQ(o.serial.baudRate, 110);
  EXPECT_EQ(o.serial.parity, 'N');
  EXPECT_EQ(o.serial.dataBits, 7);
  EXPECT_EQ(o.serial.stopBits, 1);
}

TEST(OptionsMenuLabels, OtherItemsShowTheirTextAsBuilt) {
  const OptionSettings o;
  for (int item : {kItemEdit, kItemFile, kItemLoad, kItemQuit, kItemAssemble, kItemHelp})
    EXPECT_EQ(menuItemLabel(o, item, "Load      F3"), "Load      F3");
}

// ---- the command loop, with commands that only count ----

struct LoopCase {
  const char* name;
  const char* script;
  const char* ran;  // the commands run, in order (l s d a h)
  bool ends;
};
void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class OptionsMenuLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(OptionsMenuLoop, ClosesAfterLoadDirectoryAndAssembleOnly) {
  const LoopCase& c = GetParam();
  screen::HeadlessBackend backend;
  screen::Screen screen(backend);
  OptionSettings options;
  screen::Menu menu(screen, buildOptionsMenu(ShellColours{}),
                    [&](int item, std::string_view text) { return menuItemLabel(options, item, text); });
  std::string ran;
  OptionsMenuCommands commands;
  commands.load = [&] { ran += 'l'; };
  commands.save = [&] { ran += 's'; };
  commands.directory = [&] { ran += 'd'; };
  commands.assemble = [&] { ran += 'a'; };
  commands.help = [&] { ran += 'h'; };
  const screen::CellGrid before = screen.grid();
  backend.type(c.script);
  EXPECT_EQ(optionsMenuCommand(menu, options, commands), c.ends);
  EXPECT_TRUE(backend.exhausted()) << "the menu closed early";
  EXPECT_EQ(backend.overrun(), 0) << "the menu stayed open";
  EXPECT_EQ(ran, c.ran);
  EXPECT_EQ(screen.grid(), before) << "the menu is erased";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsMenuLoop,
    ::testing::Values(LoopCase{"Edit", "e", "", false},
                      LoopCase{"Esc", "<Esc>", "", false},
                      LoopCase{"Load", "fl", "l", false},
                      LoopCase{"Directory", "fd", "d", false},
                      LoopCase{"Assemble", "aa", "a", false},
                      LoopCase{"SaveStaysOpen", "fss<Esc>", "ss", false},
                      LoopCase{"HelpStaysOpen", "hh<Esc>", "hh", false},
                      LoopCase{"TogglesStayOpen", "alolmi<Esc>", "", false},
                      LoopCase{"Quit", "fq", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OptionsMenuLoopEnd, ACommandThatEndedTheProgramClosesTheMenu) {
  screen::HeadlessBackend backend;
  screen::Screen screen(backend);
  OptionSettings options;
  screen::Menu menu(screen, buildOptionsMenu(ShellColours{}));
  bool ended = false;
  OptionsMenuCommands commands;
  commands.save = [&] { ended = true; };
  commands.programEnded = [&] { return ended; };
  backend.type("fs");
  EXPECT_TRUE(optionsMenuCommand(menu, options, commands));
  EXPECT_TRUE(backend.exhausted());
}

// ---- in the workbench ----

class OptionsMenuScreen : public WorkbenchFixture {};

struct SubMenuCase {
  const char* keys;  // after F10
  int left, top, right, bottom;
  std::vector<std::string> rows;  // inside the frame
};

// Each sub-menu on the screen: its single-line frame ending on row 24, the
// bar on row 25, the labels inside. The menu appears over the editor's
// screen and goes again with Esc.
TEST_F(OptionsMenuScreen, BarAndSubMenusAtTheirPlaces) {
  const SubMenuCase cases[] = {
      {"f", 16, 19, 29, 24, {"Load      F3", "Save      F2", "Directory   ", "Quit   Alt-X"}},
      {"a", 31, 17, 51, 24,
       {"Assemble     F4    ", " Object      off   ", " Listing     off   ", " Cycle cntr  off   ",
        " Macros     hide   ", " Includes   hide   "}},
      {"c", 48, 18, 63, 24,
       {" Comm      1  ", " Baud    9600 ", " Parity    N  ", " Length    8  ", " Stop      1  "}},
  };
  for (const SubMenuCase& c : cases) {
    SCOPED_TRACE(c.keys);
    backend.snapshots.clear();
    EXPECT_EQ(runWith(std::nullopt, std::string("<F10>") + c.keys + "<Esc><F5>"), 0);
    ASSERT_EQ(backend.snapshots.size(), 4u);
    const screen::CellGrid& g = backend.snapshots[2];  // at the Esc
    for (const auto& [column, text] :
         std::vector<std::pair<int, std::string>>{{4, "Edit"}, {17, "File"}, {32, "Assemble"},
                                                  {52, "Communicate"}, {74, "Help"}})
      EXPECT_EQ(rowOf(g, 25, column, static_cast<int>(text.size())), text);
    EXPECT_EQ(g.at(c.top, c.left).ch, 0xDA);
    EXPECT_EQ(g.at(c.top, c.right).ch, 0xBF);
    EXPECT_EQ(g.at(c.bottom, c.left).ch, 0xC0);
    EXPECT_EQ(g.at(c.bottom, c.right).ch, 0xD9);
    EXPECT_EQ(g.at(c.top, c.left + 1).ch, 0xC4);
    EXPECT_EQ(g.at(c.bottom, c.right - 1).ch, 0xC4);
    for (int r = c.top + 1; r < c.bottom; ++r) {
      EXPECT_EQ(g.at(r, c.left).ch, 0xB3) << r;
      EXPECT_EQ(g.at(r, c.right).ch, 0xB3) << r;
    }
    ASSERT_EQ(static_cast<int>(c.rows.size()), c.bottom - c.top - 1);
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(rowOf(g, c.top + 1 + static_cast<int>(i), c.left + 1, c.right - c.left - 1), c.rows[i]);
    // The frame in the frame colour, the items in the text colour, the
    // first item selected.
    EXPECT_EQ(g.at(c.top, c.left).attr, 0x0E);
    EXPECT_EQ(g.at(c.top + 1, c.left + 2).attr, 0x1E);
    EXPECT_EQ(g.at(c.top + 2, c.left + 5).attr, 0x03);
    // Before the menu and after it: the editor's screen, with the legend.
    EXPECT_EQ(g.at(c.top - 1, c.left).ch, ' ');
    EXPECT_NE(rowOf(backend.snapshots[3], 25).find("F10-Menu"), std::string::npos);
  }
}

// The label on the screen follows each choice; Esc leaves the menu with
// every change in force, and the menu opens again as it was left.
TEST_F(OptionsMenuScreen, LabelsFollowTheChoicesAndEscKeepsThem) {
  runWith(std::nullopt, "<F10>aooolo<Esc><F10>cbp<Esc><F5>", [](Workbench& w) {
    EXPECT_TRUE(w.options().assembly.objectOn);
    EXPECT_EQ(w.options().assembly.objectKind, 'h');
    EXPECT_TRUE(w.options().assembly.listingOn);
    EXPECT_EQ(w.options().serial.baudRate, 110);
    EXPECT_EQ(w.options().serial.parity, 'E');
  });
  const auto objectRow = [&](std::size_t key) { return rowOf(backend.snapshots[key], 19, 32, 19); };
  EXPECT_EQ(objectRow(2), " Object      off   ");
  EXPECT_EQ(objectRow(3), " Object     .hex   ");
  EXPECT_EQ(objectRow(4), " Object     .s19   ");
  EXPECT_EQ(objectRow(5), " Object      off   ");
  EXPECT_EQ(rowOf(backend.snapshots[6], 20, 32, 19), " Listing      on   ");
  EXPECT_EQ(objectRow(7), " Object     .hex   ");
  // The second F10: the bar alone, Assemble still selected.
  EXPECT_EQ(backend.snapshots[9].at(25, 32).attr, 0x1E);
  EXPECT_EQ(backend.snapshots[9].at(17, 31).ch, ' ');
  EXPECT_EQ(rowOf(backend.snapshots[10], 20, 49, 14), " Baud    9600 ");
  EXPECT_EQ(rowOf(backend.snapshots[11], 20, 49, 14), " Baud     110 ");
}

TEST_F(OptionsMenuScreen, FileQuitEndsAtOnceWithoutAskingAboutAModifiedText) {
  write("prog.asm", "old\n");
  EXPECT_EQ(runWith("prog.asm", "x<F10>fq"), 0);
  EXPECT_EQ(framesShowing("File modified"), 0);
  EXPECT_EQ(read("prog.asm"), "old\n");
  EXPECT_EQ(files(), std::vector<std::string>{"prog.asm"});
  // The end of the program clears the screen.
  EXPECT_EQ(rowOf(screen.grid(), 25), std::string(80, ' '));
}

TEST_F(OptionsMenuScreen, FileSaveOnTheUnnamedTextAsksForANameAndTheMenuStaysOpen) {
  EXPECT_EQ(runWith(std::nullopt, "x<F10>fsnew<Enter><Esc><F5>"), 0);
  EXPECT_EQ(read("new.asm"), "x");
  EXPECT_GE(framesShowing(" Save as : "), 1);
  // At the Esc after the save: the File sub-menu is still there, Save selected.
  const screen::CellGrid& g = backend.snapshots[backend.snapshots.size() - 2];
  EXPECT_EQ(g.at(19, 16).ch, 0xDA);
  EXPECT_EQ(rowOf(g, 21, 17, 12), "Save      F2");
  EXPECT_EQ(g.at(21, 17).attr, 0x1E);
  EXPECT_EQ(rowOf(g, 25, 17, 4), "File");
}

// Help shows the help index over the menu; Esc there comes back to the
// open menu, not to the editor.
TEST_F(OptionsMenuScreen, HelpReturnsToTheOpenMenu) {
  write("EDHELP.HLP", std::string(screen::kHelpSignature) + "\n@topic Keys\nF1 help\n");
  EXPECT_EQ(runWith(std::nullopt, "<F10>h<Esc><Esc><F5>"), 0);
  ASSERT_EQ(backend.snapshots.size(), 5u);
  // At the help index: its topic is listed, the bar still below it.
  EXPECT_TRUE(testing::showsText(backend.snapshots[2], "Keys"));
  EXPECT_EQ(rowOf(backend.snapshots[2], 25, 74, 4), "Help");
  // After the Esc at the index: the menu again, Help selected, no index.
  EXPECT_FALSE(testing::showsText(backend.snapshots[3], "Keys"));
  EXPECT_EQ(rowOf(backend.snapshots[3], 25, 74, 4), "Help");
  EXPECT_EQ(backend.snapshots[3].at(25, 74).attr, 0x1E);
}


// Save and Help leave the menu open: what their prompts and messages drew
// over the editor's screen goes again before the menu reads its next key.
// A " Save as : " box left standing would look as if it still took the
// name, while the letters typed go to the menu (q: Quit, the text lost).
struct LeftOpenCase {
  const char* name;
  const char* keys;
  std::size_t chosenAt;  // the key read that chooses the item
  std::size_t backAt;    // the first key read in the menu again
};

TEST_F(OptionsMenuScreen, SaveAndHelpLeaveNothingOverTheEditorScreen) {
  const LeftOpenCase cases[] = {
      {"Esc at the name prompt", "<F10>fs<Esc><Esc><F5>", 2, 4},
      {"a name that is refused", "<F10>fsa b<Enter> <Esc><F5>", 2, 8},
      {"a name that is saved", "<F10>fsnew<Enter><Esc><F5>", 2, 7},
      {"no help file", "<F10>h <Esc><F5>", 1, 3},
  };
  for (const LeftOpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    backend.snapshots.clear();
    EXPECT_EQ(runWith(std::nullopt, c.keys), 0);
    ASSERT_GT(backend.snapshots.size(), c.backAt);
    const screen::CellGrid& before = backend.snapshots[c.chosenAt];
    const screen::CellGrid& back = backend.snapshots[c.backAt];
    // Rows 1 to 16 hold none of the menu; the prompts and messages of the
    // commands stand there.
    for (int row = 1; row <= 16; ++row) EXPECT_EQ(rowOf(back, row), rowOf(before, row)) << "row " << row;
  }
}

}  // namespace
}  // namespace vorn::shell
