// The PC colours where TERM promises fewer than the terminal draws: TERM=xterm, whose terminfo
// says 8 colours, in a terminal that says it is xterm (XTERM_VERSION), shows the F4 screen in the
// VGA colours of the 256; the same TERM without that word shows 8 colours, none of its texts on
// its own ground's colour.
#include <gtest/gtest.h>

#include <string>

#include "tmux_harness.h"

namespace {

constexpr const char* kUnset = "unset COLORTERM XTERM_VERSION VTE_VERSION KONSOLE_VERSION";

// Up to the colour chart of F4, which shows every attribute from row 15 on.
void OpenColourChart(TmuxTerminal& t) {
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu("J"));
  t.Keys("F4");
  ASSERT_TRUE(t.WaitForText("ALLGEMEINE INSTALLATION")) << t.Screen();
  ASSERT_TRUE(t.WaitFor([&] {
    if (t.Row(22).find(" 127") != std::string::npos) return true;
    t.Keys("Enter");
    return false;
  })) << t.Screen();
}

TmuxTerminal::Colour ChartCell(const TmuxTerminal::ColourGrid& grid, int attribute) {
  int row = 15 + attribute / 16;
  int column = 5 * (attribute % 16) + 2;
  return grid[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

TEST(Colours, XtermThatSaysSoGetsTheVgaColoursOfThe256) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal t;
  t.WriteFile("VA004D17.DAT", ParameterFile("A:", ""));
  t.RunBefore(std::string(kUnset) + "; export XTERM_VERSION='XTerm(388)'");
  t.Start("xterm");
  ASSERT_NO_FATAL_FAILURE(OpenColourChart(t));
  constexpr int kNearest[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                240, 63, 83, 87, 203, 207, 227, 231};
  TmuxTerminal::ColourGrid grid = t.Colours();
  for (int attribute = 0; attribute < 128; ++attribute)
    EXPECT_EQ(ChartCell(grid, attribute),
              std::pair(kNearest[attribute % 16], kNearest[attribute / 16]))
        << "attribute " << attribute;
  t.Keys("Escape");
}

TEST(Colours, EightColoursKeepEveryTextOffItsGround) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal t;
  t.WriteFile("VA004D17.DAT", ParameterFile("A:", ""));
  t.RunBefore(kUnset);
  t.Start("xterm");
  ASSERT_NO_FATAL_FAILURE(OpenColourChart(t));
  TmuxTerminal::ColourGrid grid = t.Colours();
  for (int attribute = 0; attribute < 128; ++attribute) {
    auto [foreground, background] = ChartCell(grid, attribute);
    EXPECT_LT(foreground, 8) << "attribute " << attribute;
    EXPECT_LT(background, 8) << "attribute " << attribute;
    if ((attribute & 0x0F) != attribute >> 4) {
      EXPECT_NE(foreground, background) << "attribute " << attribute;
    }
  }
  // Yellow on brown: brown a dark colour (red) under the yellow; a field's white on grey black.
  EXPECT_EQ(ChartCell(grid, 0x6E), std::pair(3, 1));
  EXPECT_EQ(ChartCell(grid, 0x7F), std::pair(0, 7));
  t.Keys("Escape");
}

}  // namespace
