// The ways a run ends besides ESC, in a real terminal: every signal whose default ends the
// process gives the terminal back; those that end a session from outside leave the unsaved edits
// in VA004D17.SAV, which the next start offers to take over; a file-size limit makes the exit
// save fail with a message instead of killing the program; a second window on the same folder
// says so and ends. The parameter file is checked byte for byte after each.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tmux_harness.h"

namespace {

// A parameter file whose every value is long enough that the file is several KB.
std::string LongParameterFile(const std::string& editor) {
  std::string text = "A:\r\n" + editor + "\r\n";
  for (int line = 3; line <= 190; ++line)
    text += (line > 170 ? "FARBE " : "Wert ") + std::to_string(line) + " ....................\r\n";
  return text + "***ENDE***\r\n";
}

// F2, drive A kept, the editor command typed over with "vi": an unsaved change in memory.
void ChangeTheEditorCommand(TmuxTerminal& t) {
  t.Keys("F2");
  ASSERT_TRUE(t.WaitForText("Ziel-Diskettenlaufwerk")) << t.Screen();
  t.Keys("a Enter End BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace");
  t.Literal("vi");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitForText("/Editor: VI")) << t.Screen();
}

TEST(SessionEnd, EverySignalThatEndsTheProcessGivesTheTerminalBack) {
  SKIP_WITHOUT_TMUX();
  struct Case {
    int signal;
    bool endsSession;  // false: a fault of the program, whose memory is not trusted
  };
  const Case kCases[] = {
      {SIGTERM, true},  {SIGHUP, true},  {SIGINT, true},  {SIGQUIT, true},  {SIGPIPE, true},
      {SIGUSR1, true},  {SIGUSR2, true}, {SIGALRM, true}, {SIGXCPU, true},  {SIGVTALRM, true},
      {SIGPROF, true},  {SIGIO, true},   {SIGPWR, true},  {SIGRTMIN, true}, {SIGSEGV, false},
      {SIGABRT, false}, {SIGBUS, false}, {SIGFPE, false}, {SIGILL, false},  {SIGSYS, false},
      {SIGTRAP, false},
  };
  const std::string before = LongParameterFile("NANO");
  for (const Case& test : kCases) {
    SCOPED_TRACE(strsignal(test.signal));
    TmuxTerminal t;
    t.WriteFile("VA004D17.DAT", before);
    t.Start();
    ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
    ASSERT_NO_FATAL_FAILURE(ChangeTheEditorCommand(t));
    ASSERT_TRUE(t.Signal(test.signal));
    t.ExpectTerminalGivenBack(128 + test.signal);
    EXPECT_EQ(t.ReadFile("VA004D17.DAT"), before) << "a signal never writes the parameter file";
    EXPECT_FALSE(t.FileExists("VA004D17.SA$"));
    EXPECT_FALSE(t.FileExists("VA004D17.$$$"));
    if (test.endsSession) {
      EXPECT_EQ(t.ReadFile("VA004D17.SAV"), LongParameterFile("VI"));
    } else {
      EXPECT_FALSE(t.FileExists("VA004D17.SAV"));
    }
  }
}

// The window closed for good (the session killed, or the whole tmux server): the terminal's side
// of the pty is gone, and the edits are in VA004D17.SAV, which the next start offers.
TEST(SessionEnd, AWindowClosedForGoodLeavesTheEditsInTheRecoveryFile) {
  SKIP_WITHOUT_TMUX();
  const std::string before = LongParameterFile("NANO");
  for (bool wholeServer : {false, true}) {
    SCOPED_TRACE(wholeServer ? "kill-server" : "kill-session");
    TmuxTerminal t;
    t.WriteFile("VA004D17.DAT", before);
    t.Start();
    ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
    ASSERT_NO_FATAL_FAILURE(ChangeTheEditorCommand(t));
    ASSERT_TRUE(t.CloseWindow(wholeServer)) << "the program outlived its window";
    EXPECT_EQ(t.ReadFile("VA004D17.DAT"), before);
    EXPECT_EQ(t.ReadFile("VA004D17.SAV"), LongParameterFile("VI"));
    EXPECT_FALSE(t.FileExists("VA004D17.SA$"));
    // The next start offers it.
    TmuxTerminal next;
    next.WriteFile("VA004D17.DAT", before);
    next.WriteFile("VA004D17.SAV", t.ReadFile("VA004D17.SAV"));
    next.Start();
    ASSERT_TRUE(next.WaitForText("VA004D17.SAV")) << next.Screen();
  }
}

TEST(SessionEnd, AWindowClosedWhileTheEditorRunsKeepsTheEditsToo) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal t;
  const std::string before = LongParameterFile("SH");
  t.WriteFile("VA004D17.DAT", before);
  // The "editor" runs the menu source as a script: it says it has started and waits.
  t.WriteFile("VELKORA.MEN", "echo > STARTED.TXT; sleep 30\n");
  t.Start();
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
  t.Keys("F2");
  ASSERT_TRUE(t.WaitForText("Ziel-Diskettenlaufwerk")) << t.Screen();
  t.Keys("b Enter Enter");
  ASSERT_TRUE(t.WaitForText("(F 1) = Anleitung")) << t.Screen();
  t.Keys("F6");
  ASSERT_TRUE(t.WaitFor([&] { return t.FileExists("STARTED.TXT"); })) << t.Screen();
  ASSERT_TRUE(t.Signal(SIGHUP));
  t.ExpectTerminalGivenBack(128 + SIGHUP);
  EXPECT_EQ(t.ReadFile("VA004D17.DAT"), before);
  std::string expected = before;
  expected[0] = 'B';
  EXPECT_EQ(t.ReadFile("VA004D17.SAV"), expected);
}

TEST(SessionEnd, ASignalWithoutChangesLeavesNoRecoveryFile) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal t;
  t.WriteFile("VA004D17.DAT", LongParameterFile("NANO"));
  t.Start();
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
  ASSERT_TRUE(t.Signal(SIGHUP));
  t.ExpectTerminalGivenBack(128 + SIGHUP);
  EXPECT_FALSE(t.FileExists("VA004D17.SAV"));
  EXPECT_EQ(t.ReadFile("VA004D17.DAT"), LongParameterFile("NANO"));
}

TEST(SessionEnd, AClosedWindowsEditsAreOfferedAtTheNextStartAndSaved) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal t;
  t.WriteFile("VA004D17.DAT", LongParameterFile("NANO"));
  t.WriteFile("VA004D17.SAV", LongParameterFile("VI"));
  t.Start();
  ASSERT_TRUE(
      t.WaitForText("Sollen die ungesicherten Parameter \xC3\xBC"
                    "bernommen werden ? (J/N)"))
      << t.Screen();
  EXPECT_EQ(t.Row(8), "  Die ungesicherten Parameter stehen in der Datei VA004D17.SAV.");
  t.Keys("j");
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
  ASSERT_TRUE(t.WaitForText("/Editor: VI")) << t.Screen();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitForText("DANN ERSTMAL TSCH\xC3\x9CSS...")) << t.Screen();
  t.ExpectTerminalGivenBack(0);
  EXPECT_EQ(t.ReadFile("VA004D17.DAT"), LongParameterFile("VI"));
  EXPECT_FALSE(t.FileExists("VA004D17.SAV"));
}

TEST(SessionEnd, AFileSizeLimitMakesTheExitSaveFailWithAMessage) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal t;
  const std::string before = LongParameterFile("NANO");
  t.WriteFile("VA004D17.DAT", before);
  t.RunBefore("ulimit -f 1");  // 512 bytes: the parameter file is larger
  t.Start();
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
  ASSERT_NO_FATAL_FAILURE(ChangeTheEditorCommand(t));
  t.Keys("Escape");
  ASSERT_TRUE(
      t.WaitForText("Ursache: Dateigr\xC3\xB6\xC3\x9F"
                    "en-Grenze \xC3\xBC"
                    "berschritten"))
      << t.Screen();
  EXPECT_EQ(t.Row(5),
            "  FEHLER: Die Parameter konnten nicht in C:\\VA004D17.DAT gespeichert werden!");
  EXPECT_EQ(t.Screen().find("TSCH\xC3\x9CSS"), std::string::npos);
  EXPECT_EQ(t.Query("#{alternate_on}"), "1") << "the program still runs";
  t.Keys("o");
  ASSERT_TRUE(t.WaitForText("Wirklich ohne Speichern beenden ?")) << t.Screen();
  t.Keys("j");
  t.ExpectTerminalGivenBack(1);
  EXPECT_NE(t.Screen().find("Die Parameter wurden nicht gespeichert."), std::string::npos)
      << t.Screen();
  EXPECT_EQ(t.ReadFile("VA004D17.DAT"), before);
  EXPECT_FALSE(t.FileExists("VA004D17.$$$"));
}

TEST(SessionEnd, ASecondWindowOnTheSameCatalogueSaysSoAndEndsWithoutWriting) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal first;
  const std::string before = LongParameterFile("NANO");
  first.WriteFile("VA004D17.DAT", before);
  first.Start();
  ASSERT_NO_FATAL_FAILURE(first.OpenMainMenu());
  ASSERT_NO_FATAL_FAILURE(ChangeTheEditorCommand(first));

  TmuxTerminal second;
  second.RunBefore("cd '" + first.Folder().string() + "'");
  second.Start();
  second.ExpectTerminalGivenBack(1);
  EXPECT_NE(second.Screen().find("Dieser Katalog ist schon in einem anderen Fenster ge\xC3\xB6"
                                 "ffnet."),
            std::string::npos)
      << second.Screen();
  EXPECT_EQ(first.ReadFile("VA004D17.DAT"), before);
  EXPECT_FALSE(first.FileExists("VA004D17.SAV"));

  // The first window goes on and saves; then the folder is free again.
  first.Keys("Escape");
  first.ExpectTerminalGivenBack(0);
  EXPECT_EQ(first.ReadFile("VA004D17.DAT"), LongParameterFile("VI"));
}

}  // namespace
