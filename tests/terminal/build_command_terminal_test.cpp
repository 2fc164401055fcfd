// velkora-setup --build on a real terminal in tmux: the phases count up in place on one line each,
// the summary and the table follow, the status is 0 and the terminal is as it was. A device drive
// asks for its diskette on the terminal, where ESC gives up; a signal there ends the line and
// leaves no temporary folder.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "demo_catalogue.h"
#include "diskette_images.h"
#include "tmux_harness.h"

namespace {

TEST(BuildCommandTerminal, CountsEachPhaseOnOneLineThenTheSummaryAndTheTable) {
  SKIP_WITHOUT_TMUX();
  SKIP_WITHOUT_MTOOLS();
  TmuxTerminal t;
  ASSERT_NO_FATAL_FAILURE(CopyDemo(t.Folder(), "A:"));
  t.Start({PaneProgram{"velkora-setup", {"--build"}}});
  ASSERT_TRUE(t.WaitForText("STATUS=0")) << t.Screen();
  const std::string screen = t.Screen();
  for (const char* line : {"Texte umgeformt: 6 von 6\n", "Steuerdatei VELKORA.ASS geschrieben\n",
                           "Diskette 1 im Laufwerk A: (SONNBERG-01)\n",
                           "Fertig: der Diskettensatz hat 1 Diskette im Laufwerk A:.",
                           " (TOOLS   .TXT   3556) = (006.KAT   2193)"})
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  // The count is written over in place: one line per phase, no earlier count left standing.
  EXPECT_EQ(screen.find("von 6\nTexte"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Texte umgeformt: 5 von 6"), std::string::npos) << screen;
  t.ExpectTerminalGivenBack(0);
  ExpectDemoDisketteOne(t.Folder() / "diskettes" / "a" / "disk01.img");
}

TEST(BuildCommandTerminal, ADeviceDriveAsksOnTheTerminalAndEscapeStopsBeforeTheDiskette) {
  SKIP_WITHOUT_TMUX();
  SKIP_WITHOUT_MTOOLS();
  TmuxTerminal t;
  ASSERT_NO_FATAL_FAILURE(CopyDemo(t.Folder(), "A:"));
  t.WriteFile("platform.ini", "[drive A]\ntype = device\npath = /dev/fd7\n");
  t.Start({PaneProgram{"velkora-setup", {"--build"}}});
  ASSERT_TRUE(t.WaitForText("Bitte die  1. Diskette ins Laufwerk (A:) einlegen "
                            "(RETURN/ESC=Abbruch):"))
      << t.Screen();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitForText("STATUS=1")) << t.Screen();
  EXPECT_NE(t.Screen().find("Abgebrochen: die 1. Diskette wurde nicht eingelegt."),
            std::string::npos)
      << t.Screen();
  t.ExpectTerminalGivenBack(1);
}

// A signal while the command waits for a diskette gives the terminal back and leaves no temporary
// folder behind (a CD drive beside the device keeps one while the program runs).
TEST(BuildCommandTerminal, ASignalAtTheDisketteQuestionGivesTheTerminalBackAndLeavesNoTemporaries) {
  SKIP_WITHOUT_TMUX();
  SKIP_WITHOUT_MTOOLS();
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    TmuxTerminal t;
    ASSERT_NO_FATAL_FAILURE(CopyDemo(t.Folder(), "A:"));
    t.WriteFile("platform.ini", "[drive A]\ntype = device\npath = /dev/fd7\n[drive B]\ntype = cd\n");
    const std::filesystem::path temporaries = t.Folder() / "tmp";
    std::filesystem::create_directories(temporaries);
    t.RunBefore("export TMPDIR=" + temporaries.string());
    t.Start({PaneProgram{"velkora-setup", {"--build"}}});
    ASSERT_TRUE(t.WaitForText("(RETURN/ESC=Abbruch):")) << t.Screen();
    EXPECT_FALSE(std::filesystem::is_empty(temporaries)) << "the CD drive has no folder";
    kill(std::stoi(t.ReadFile("program.pid")), signal);
    t.ExpectTerminalGivenBack(128 + signal);
    EXPECT_TRUE(std::filesystem::is_empty(temporaries)) << "a temporary folder was left";
  }
}

}  // namespace
