// Mistakes in platform.ini are shown at start inside the program, in German, until a key.
#include <gtest/gtest.h>

#include <string>

#include "tmux_harness.h"

namespace {

TEST(PlatformProblemsInTerminal, MistakesAreShownAtStartUntilAKey) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal program;
  program.WriteFile("platform.ini", "[drive A]\ntyp = folder\nformat = 999\n[drucker]\nfile = X\n");
  program.Start();
  ASSERT_TRUE(program.WaitForText("Fehler in platform.ini")) << program.Screen();
  EXPECT_EQ(program.Row(7), "  platform.ini Zeile 2: unbekannte oder ungültige Einstellung 'typ'");
  EXPECT_EQ(program.Row(8), "  platform.ini Zeile 3: unbekannte oder ungültige Einstellung 'format'");
  EXPECT_EQ(program.Row(9), "  platform.ini Zeile 4: unbekannter Abschnitt [drucker]");
  // The introduction waits behind the notice.
  EXPECT_EQ(program.Screen().find("(J/N)"), std::string::npos);
  program.Keys("Space");
  ASSERT_TRUE(program.WaitFor([&] { return program.Row(22).find("(J/N)") != std::string::npos; }));
  program.Keys("n");
  ASSERT_TRUE(program.WaitForEnd());
  program.ExpectTerminalGivenBack(0);
}

}  // namespace
