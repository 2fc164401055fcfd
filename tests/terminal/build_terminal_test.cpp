// The real velkora-setup in tmux at 80x25 on the demo catalogue: F3, J, J, no table, diskette 1,
// and J to the last question, after which the command VELKORA runs once the terminal is back
// and starts the catalogue viewer.
// Skipped where tmux or mtools is missing.
#include <gtest/gtest.h>

#include <string>

#include "diskette_images.h"
#include "demo_catalogue.h"
#include "tmux_harness.h"

namespace {

TEST(BuildTerminal, DemoBuildMakesDisketteOneAndThenRunsTheCommandVelkora) {
  SKIP_WITHOUT_TMUX();
  SKIP_WITHOUT_MTOOLS();
  TmuxTerminal t;
  ASSERT_NO_FATAL_FAILURE(CopyDemo(t.Folder(), "A:"));
  t.Start();
  ASSERT_NO_FATAL_FAILURE(RunDemoBuildToTheLastQuestion(t, {1}));
  std::string diskettePhase = t.Screen();
  for (const char* row : {"  Schreibe Disknummer... 1", "  Kopiere...VELKORA.EXE",
                          "  Kopiere...006.KAT", "  So das war's..."})
    EXPECT_NE(diskettePhase.find(row), std::string::npos) << row << "\n" << diskettePhase;
  t.Keys("j");
  // Without a catalogue command in platform.ini, VELKORA starts the viewer beside the program.
  ASSERT_TRUE(t.WaitForText(" ANGEBOTE  BESTELLUNG  PROGRAMM  INSTALL  FEIERABEND")) << t.Screen();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitForText("Den Katalog verlassen? (J/N)")) << t.Screen();
  t.Keys("j");
  ASSERT_TRUE(t.WaitForText("STATUS=0")) << t.Screen();

  ExpectDemoDisketteOne(t.Folder() / "diskettes" / "a" / "disk01.img");
}

}  // namespace
