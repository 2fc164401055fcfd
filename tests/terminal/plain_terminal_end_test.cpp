// The real velkora-setup in tmux on terminal types without an alternate screen (vt100, linux),
// whose terminfo strings may carry padding ("$<50>"): every way out leaves a clean screen, with
// no padding shown as text and no row of the program's picture under the shell's prompt.
// Skipped where tmux is missing.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tmux_harness.h"

namespace {

void ExpectNothingLeftOver(const std::string& screen) {
  EXPECT_EQ(screen.find("$<"), std::string::npos) << "padding shown as text:\n" << screen;
  EXPECT_EQ(screen.find("(F 7)"), std::string::npos) << "a row of the menu left:\n" << screen;
  EXPECT_EQ(screen.find("Nordwind Software"), std::string::npos) << screen;
}

TEST(PlainTerminalEnd, ANormalEndAndASignalLeaveACleanScreenWithoutPadding) {
  SKIP_WITHOUT_TMUX();
  for (const char* term : {"vt100", "linux"}) {
    for (bool bySignal : {false, true}) {
      SCOPED_TRACE(std::string(term) + (bySignal ? ", SIGTERM" : ", Esc"));
      TmuxTerminal t;
      t.Start(term);
      ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
      if (bySignal) {
        ASSERT_TRUE(t.Signal(SIGTERM));
        t.ExpectTerminalGivenBack(143);
      } else {
        t.Keys("Escape");
        ASSERT_TRUE(t.WaitForText("DANN ERSTMAL TSCH\xC3\x9CSS...")) << t.Screen();
        t.ExpectTerminalGivenBack(0);
      }
      std::string screen = t.Screen();
      if (!bySignal) {
        // The farewell's own heading is the program's; only the menu must be gone.
        EXPECT_EQ(screen.find("$<"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("(F 7)"), std::string::npos) << screen;
      } else {
        ExpectNothingLeftOver(screen);
      }
    }
  }
}

}  // namespace
