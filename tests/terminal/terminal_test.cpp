// The real velkora-setup in tmux at 80x25: what the terminal shows, which keys arrive, and that the
// terminal is given back sane on every way out. Skipped where tmux is missing.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "screen_texts.h"
#include "tmux_harness.h"

namespace {

using namespace std::chrono_literals;

void ExpectScreen(const std::vector<std::string>& shown, const std::vector<std::string>& expected,
                  const std::string& what) {
  for (std::size_t row = 0; row < 25; ++row)
    EXPECT_EQ(shown[row], expected[row]) << what << ", row " << row + 1;
}

std::vector<std::string> IntroductionRows() {
  return {kIntroductionRows.begin(), kIntroductionRows.end()};
}

TEST(Terminal, IntroductionAndMainMenuReadAsQuotedAndEscapeSavesAndEnds) {
  SKIP_WITHOUT_TMUX();
  for (const char* term : {"tmux-256color", "screen-256color"}) {
    SCOPED_TRACE(term);
    TmuxTerminal t;
    t.Start(term);
    ASSERT_TRUE(t.WaitForText("einrichten ? (J/N)")) << t.Screen();
    ExpectScreen(t.Rows(), IntroductionRows(), "introduction");
    // Blue on cyan, as the nearest colours of the 256: 19 is 0000af, 37 is 00afaf.
    EXPECT_EQ(t.Colours(5, 3), std::pair(19, 37));
    EXPECT_EQ(t.Colours(25, 80), std::pair(19, 37));

    t.Keys("j");
    ASSERT_TRUE(t.WaitForText("(ESC) = A B B R U C H")) << t.Screen();
    ExpectScreen(t.Rows(), MainMenuRowsWith(""), "main menu");
    // Light cyan on blue: 87 is 5fffff.
    EXPECT_EQ(t.Colours(5, 15), std::pair(87, 19));
    EXPECT_EQ(t.Colours(25, 80), std::pair(87, 19));

    // Esc alone arrives at once, not after a terminal library's one-second wait.
    auto pressed = std::chrono::steady_clock::now();
    t.Keys("Escape");
    ASSERT_TRUE(t.WaitForText("DANN ERSTMAL TSCH\xC3\x9CSS...")) << t.Screen();
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, 900ms);
    t.ExpectTerminalGivenBack(0);
    EXPECT_TRUE(t.FileExists("VA004D17.DAT"));
  }
}

TEST(Terminal, FunctionKeysOpenTheirScreensAndUnlistedKeysRedrawTheMenu) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal t;
  t.WriteFile("VA004D17.DAT", ParameterFile("A:", ""));
  t.Start();
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu("J"));
  // Keys the menu does not list, in the forms terminals send them: the menu stays.
  t.Keys("Enter x Up Down Left Right Home End PageUp PageDown IC DC C-Left C-Right F11 Tab BSpace");
  t.Bytes("1b 4f 48 1b 5b 48 1b 5b 31 7e 1b 5b 34 7e 1b 4f 64 1b 5b 35 5e");
  t.Keys("F1");
  ASSERT_TRUE(t.WaitForText("Eine ausf\xC3\xBChrliche Anleitung")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitForText("Alle Eingaben sind")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitForText("(F 1) = Anleitung")) << t.Screen();
  t.Keys("F2");
  ASSERT_TRUE(t.WaitForText("Ziel-Diskettenlaufwerk")) << t.Screen();
  // Yellow on brown: brown is af5f00 (130), not olive; the field is white on light grey.
  EXPECT_EQ(t.Colours(5, 3), std::pair(227, 130));
  EXPECT_EQ(t.Colours(5, 34), std::pair(231, 248));
  t.Keys("Enter Enter");
  ASSERT_TRUE(t.WaitForText("(F 1) = Anleitung")) << t.Screen();

  // F4 shows the colour chart from row 15 once its first fields are passed: every attribute in
  // the nearest 256-colour of its VGA colours, bright backgrounds included.
  t.Keys("F4");
  ASSERT_TRUE(t.WaitForText("ALLGEMEINE INSTALLATION")) << t.Screen();
  ASSERT_TRUE(t.WaitFor([&] {
    if (t.Row(22).find(" 127") != std::string::npos) return true;
    t.Keys("Enter");
    return false;
  })) << t.Screen();
  constexpr int kNearest[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                240, 63, 83, 87, 203, 207, 227, 231};
  TmuxTerminal::ColourGrid grid = t.Colours();
  for (int attribute = 0; attribute < 128; ++attribute) {
    int row = 15 + attribute / 16;
    int column = 5 * (attribute % 16) + 2;
    EXPECT_EQ(grid[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)],
              std::pair(kNearest[attribute % 16], kNearest[attribute / 16]))
        << "attribute " << attribute;
  }
}

TEST(Terminal, CursorKeysOfEveryFormReachTheLineEditor) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal t;
  t.WriteFile("VA004D17.DAT", ParameterFile("A:", "AB CD"));
  t.Start();
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
  t.Keys("F2");
  ASSERT_TRUE(t.WaitForText("Editor f\xC3\xBCr Parameter-Dateien"));
  t.Keys("Enter");  // keeps the drive A
  // The editor field starts at row 7, column 34, the cursor behind "AB CD".
  ASSERT_TRUE(t.WaitForCursor(7, 39)) << t.Screen();
  struct Step {
    std::string keys;  // tmux key names, or "hex:" and raw bytes
    int column;
  };
  const Step kSteps[] = {
      {"C-Left", 37},
      {"C-Left", 34},
      {"C-Right", 37},
      {"hex:1b 4f 64", 34},
      {"hex:1b 4f 63", 37},
      {"hex:1b 5b 35 44", 34},
      {"End", 39},
      {"Home", 34},
      {"hex:1b 4f 46", 39},
      {"hex:1b 4f 48", 34},
      {"hex:1b 5b 46", 39},
      {"hex:1b 5b 48", 34},
      {"hex:1b 5b 34 7e", 39},
      {"hex:1b 5b 31 7e", 34},
      {"hex:1b 5b 38 7e", 39},
      {"hex:1b 5b 37 7e", 34},
      {"Right", 35},
      {"hex:1b 4f 43", 36},
      {"Left", 35},
      {"hex:1b 4f 44", 34},
  };
  for (const Step& step : kSteps) {
    if (step.keys.rfind("hex:", 0) == 0) {
      t.Bytes(step.keys.substr(4));
    } else {
      t.Keys(step.keys);
    }
    EXPECT_TRUE(t.WaitForCursor(7, step.column, 2000ms))
        << step.keys << ": cursor at column " << t.Cursor().second;
  }
  // An umlaut typed as UTF-8 arrives as its code page 437 character.
  t.Keys("End Space");
  t.Literal("\xC3\xA4");
  ASSERT_TRUE(t.WaitForText("AB CD \xC3\xA4")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitForText("Editor: AB CD \xC3\x84")) << t.Screen();
}

TEST(Terminal, HostCommandGetsTheTerminalAndTheMenuComesBack) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal t;
  t.WriteFile("VA004D17.DAT", ParameterFile("A:", "sh"));
  // The command gets a Ctrl+C of its own, as the whole foreground would: the program outlives it.
  t.WriteFile("VELKORA.MEN", "kill -INT $PPID; sleep 0.1; echo done > EDITED.TXT\n");
  t.Start();
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
  t.Keys("F6");
  ASSERT_TRUE(t.WaitFor([&] { return t.FileExists("EDITED.TXT"); })) << t.Screen();
  ASSERT_TRUE(t.WaitForText("/Editor: sh")) << t.Screen();
  ExpectScreen(t.Rows(), MainMenuRowsWith("sh"), "main menu after F6");
  EXPECT_EQ(t.Query("#{alternate_on}"), "1");
  t.Keys("Escape");
  t.ExpectTerminalGivenBack(0);
}

TEST(Terminal, SignalsGiveTheTerminalBackAndSaveNothing) {
  SKIP_WITHOUT_TMUX();
  struct Case {
    int signal;
    int status;
  };
  const Case kCases[] = {
      {SIGTERM, 143}, {SIGHUP, 129}, {SIGINT, 130}, {SIGSEGV, 139}, {SIGABRT, 134},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.signal);
    TmuxTerminal t;
    t.Start();
    ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
    ASSERT_TRUE(t.Signal(test.signal));
    t.ExpectTerminalGivenBack(test.status);
    EXPECT_FALSE(t.FileExists("VA004D17.DAT")) << "a signal must not save the parameter set";
  }
}

TEST(Terminal, SmallWindowShowsTheMessageKeepsKeysAndGrowingBackShowsTheScreen) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal t;
  t.Start();
  ASSERT_TRUE(t.WaitForText("(J/N)"));
  t.Resize(60, 20);
  ASSERT_TRUE(t.WaitForText(std::string(kTerminalTooSmall))) << t.Screen();
  t.Keys("j");  // typed while the screen cannot be shown: kept until it can
  t.Resize(80, 25);
  ASSERT_TRUE(t.WaitForText("(ESC) = A B B R U C H")) << t.Screen();
  ExpectScreen(t.Rows(), MainMenuRowsWith(""), "main menu after growing back");
  t.Keys("Escape");
  t.ExpectTerminalGivenBack(0);
}

}  // namespace
