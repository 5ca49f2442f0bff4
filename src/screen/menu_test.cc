#include "screen/menu.h"

#include <gtest/gtest.h>

#include "screen/headless_backend.h"

namespace vorn::screen {
namespace {

// A small menu: a bar of Alpha (no sub-menu), Beta and Gamma, each of the
// last two with a sub-menu that ends above the bar.
MenuSpec smallMenu() {
  MenuSpec spec;
  spec.items = {
      {1, "Alpha", 0, 3},  {2, "Beta", 0, 12}, {3, "Gamma", 0, 25},
      {11, "Bone", 2, 1},  {12, "Cart", 2, 2}, {13, "Dusk", 2, 3},
      {21, "Echo", 3, 1},
  };
  spec.subMenus = {{2, 11, 20, 0}, {3, 24, 22, 12}};
  spec.colours = MenuColours{0x0E, 0x03, 0x0F, 0x1E};
  return spec;
}

std::string rowText(const Screen& s, int row, int column, int count) {
  return s.rowText(row, column, count);
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int r = 1; r <= kRows; ++r) screen.fill(r, 1, kColumns, 'x', 0x07);
    before = screen.grid();
  }
  HeadlessBackend backend;
  Screen screen{backend};
  CellGrid before;
};

TEST_F(MenuTest, BarAndSubMenuAtTheirPlacesWithSingleLineFrame) {
  Menu menu(screen, smallMenu());
  backend.type("bc");
  EXPECT_EQ(menu.choose(), 12);
  EXPECT_TRUE(backend.exhausted());
  // The bar: the whole row, items at their columns, the selected one with
  // a blank either side in the selected colour.
  EXPECT_EQ(rowText(screen, 25, 1, 30), "  Alpha    Beta         Gamma ");
  EXPECT_EQ(screen.attributeAt(25, 1), 0x03);
  EXPECT_EQ(screen.attributeAt(25, 3), 0x0F);  // hot letter A
  EXPECT_EQ(screen.attributeAt(25, 4), 0x03);
  for (int c = 11; c <= 16; ++c) EXPECT_EQ(screen.attributeAt(25, c), 0x1E) << c;
  EXPECT_EQ(screen.attributeAt(25, 17), 0x03);
  EXPECT_EQ(screen.attributeAt(25, 80), 0x03);
  // Beta's sub-menu: as wide as its longest label and the frame, one item
  // per row, ending on row 24.
  EXPECT_EQ(screen.charAt(20, 11), 0xDA);
  EXPECT_EQ(screen.charAt(20, 16), 0xBF);
  EXPECT_EQ(screen.charAt(24, 11), 0xC0);
  EXPECT_EQ(screen.charAt(24, 16), 0xD9);
  for (int c = 12; c <= 15; ++c) {
    EXPECT_EQ(screen.charAt(20, c), 0xC4);
    EXPECT_EQ(screen.charAt(24, c), 0xC4);
  }
  for (int r = 21; r <= 23; ++r) {
    EXPECT_EQ(screen.charAt(r, 11), 0xB3);
    EXPECT_EQ(screen.charAt(r, 16), 0xB3);
  }
  EXPECT_EQ(screen.attributeAt(20, 11), 0x0E);
  EXPECT_EQ(rowText(screen, 21, 12, 4), "Bone");
  EXPECT_EQ(rowText(screen, 22, 12, 4), "Cart");
  EXPECT_EQ(rowText(screen, 23, 12, 4), "Dusk");
  EXPECT_EQ(screen.attributeAt(21, 12), 0x0F);
  EXPECT_EQ(screen.attributeAt(21, 13), 0x03);
  for (int c = 12; c <= 15; ++c) EXPECT_EQ(screen.attributeAt(22, c), 0x1E) << c;  // chosen: selected
  EXPECT_EQ(screen.charAt(19, 11), 'x');
  EXPECT_EQ(screen.charAt(21, 17), 'x');
  EXPECT_EQ(menu.pulledDown(), 2);
  menu.erase();
  EXPECT_FALSE(menu.shown());
  EXPECT_EQ(screen.grid(), before);
}

TEST_F(MenuTest, GivenWidthAndLabelsDrawnThroughTheLabelFunction) {
  int calls = 0;
  std::string value = "off";
  Menu menu(screen, smallMenu(), [&](int number, std::string_view text) {
    ++calls;
    return number == 21 ? std::string(text) + " " + value : std::string(text);
  });
  backend.type("ge");
  EXPECT_EQ(menu.choose(), 21);
  EXPECT_GT(calls, 0);
  // Width 12 given: columns 24 to 35, the label padded to the inside.
  EXPECT_EQ(screen.charAt(22, 24), 0xDA);
  EXPECT_EQ(screen.charAt(22, 35), 0xBF);
  EXPECT_EQ(rowText(screen, 23, 25, 10), "Echo off  ");
  // The item is drawn afresh from its label on the next choice.
  value = "on";
  backend.type("<Esc>");
  EXPECT_EQ(menu.choose(), kMenuEscaped);
  EXPECT_EQ(rowText(screen, 23, 25, 10), "Echo on   ");
  menu.erase();
  EXPECT_EQ(screen.grid(), before);
}

struct KeyCase {
  const char* script;
  int chosen;
  int pulledDown;  // afterwards
};

TEST_F(MenuTest, KeysChooseItems) {
  const KeyCase cases[] = {
      {"<Enter>", 1, 0},                                // the first bar item, no sub-menu
      {"a", 1, 0},                                      // its hot letter
      {"A", 1, 0},                                      // blind to case
      {"<Right><Enter><Enter>", 11, 2},                 // Enter pulls down, Enter chooses
      {"<Right><Down><Down><Down><Enter>", 13, 2},      // Down pulls down, then moves
      {"<^D><^X><^X><Enter>", 12, 2},                   // the control-key moves
      {"b<Up><Enter>", 13, 2},                          // round the sub-menu
      {"b<End><Home><Down><Enter>", 12, 2},
      {"b<Right><Enter>", 21, 3},                       // the sub-menu follows the bar
      {"b<Left><Enter>", 1, 0},                         // to a bar item without one
      {"b<Left><Left><Enter>", 21, 3},                  // round the bar
      {"ge", 21, 3},
      {"bge", 21, 3},                                   // a letter not in the sub-menu: the bar's
      {"gge", 21, 3},                                   // its own bar item's: pulled down again
      {"ba", 1, 0},
      {"bq<F4><Esc>", kMenuEscaped, 2},                 // other keys are ignored
      {"<Esc>", kMenuEscaped, 0},
      // Pasted text is no key of the menu: its letters choose nothing.
      {"<Paste>a</Paste><Esc>", kMenuEscaped, 0},
      {"<Paste>gE</Paste><Esc>", kMenuEscaped, 0},
      {"b<Paste>d<Enter></Paste><Enter>", 11, 2},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.script);
    Menu menu(screen, smallMenu());
    backend.type(c.script);
    EXPECT_EQ(menu.choose(), c.chosen);
    EXPECT_EQ(menu.pulledDown(), c.pulledDown);
    EXPECT_TRUE(backend.exhausted());
    menu.erase();
    EXPECT_EQ(screen.grid(), before);
  }
}

// The sub-menu stays pulled down until the menu is erased; the selections
// stay after that too.
TEST_F(MenuTest, KeepsItsStateFromOneChoiceToTheNext) {
  Menu menu(screen, smallMenu());
  backend.type("b<Down><Enter>");
  EXPECT_EQ(menu.choose(), 12);
  backend.type("<Enter>");
  EXPECT_EQ(menu.choose(), 12);
  menu.erase();
  EXPECT_EQ(menu.pulledDown(), 0);
  EXPECT_EQ(menu.selectedBarItem(), 2);
  backend.type("<Enter><Down><Enter>");
  EXPECT_EQ(menu.choose(), 13);
  menu.erase();
  EXPECT_EQ(screen.grid(), before);
}

// Moving from one sub-menu to the next gives back what was under the
// first; the cursor comes back as it was.
TEST_F(MenuTest, SwitchingSubMenusRestoresTheCellsBeneath) {
  screen.normalCursor();
  Menu menu(screen, smallMenu());
  backend.type("b<Right><Esc>");
  EXPECT_EQ(menu.choose(), kMenuEscaped);
  EXPECT_TRUE(screen.cursorVisible());
  for (int r = 20; r <= 24; ++r)
    for (int c = 11; c <= 16; ++c) EXPECT_EQ(screen.grid().at(r, c), before.at(r, c)) << r << "," << c;
  EXPECT_EQ(screen.charAt(22, 24), 0xDA);
  menu.erase();
  EXPECT_EQ(screen.grid(), before);
}

}  // namespace
}  // namespace vorn::screen
