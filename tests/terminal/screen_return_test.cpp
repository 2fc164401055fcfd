// The real velkora-setup in tmux where the dealer could lose sight of the screen: Alt keys and the
// strings a terminal sends, a window too small for the screen, a stopped process or editor that
// goes on again, and the farewell on a terminal without an alternate screen. Each case asserts
// the screen and the parameter file afterwards. Skipped where tmux is missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "screen_texts.h"
#include "tmux_harness.h"

namespace {

using namespace std::chrono_literals;

const std::string kTooSmall{kTerminalTooSmall};
const std::string kMenuTop = "(F 1) = Anleitung";

// The second line of the parameter file: EditorCommand.
std::string EditorLine(const std::string& parameters) {
  auto first = parameters.find("\r\n");
  auto second = parameters.find("\r\n", first + 2);
  return parameters.substr(first + 2, second - first - 2);
}

void ExpectMainMenu(TmuxTerminal& t, const std::string& editor) {
  std::vector<std::string> expected = MainMenuRowsWith(editor);
  std::vector<std::string> shown = t.Rows();
  for (std::size_t row = 0; row < 25; ++row)
    EXPECT_EQ(shown[row], expected[row]) << "row " << row + 1;
}

// The screen stays as it is for a while (nothing acted on a key).
bool StaysFor(TmuxTerminal& t, std::chrono::milliseconds time) {
  std::string before = t.Screen();
  auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) {
    if (t.Screen() != before) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST(ScreenReturn, AltKeysAndTerminalStringsNeitherEndTheMenuNorLeaveAField) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal t;
  t.WriteFile("VA004D17.DAT", ParameterFile("A:", "ED"));
  t.Start();
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
  // Alt+a, Alt+x, Alt+Q in one burst each, a window title (OSC), a status report (DCS), APC, PM.
  for (const char* bytes : {"1b 61", "1b 78", "1b 51", "1b 5d 30 3b 74 07",
                            "1b 50 31 24 72 30 6d 1b 5c", "1b 5f 47 1b 5c", "1b 5e 78 1b 5c"}) {
    SCOPED_TRACE(bytes);
    t.Bytes(bytes);
    EXPECT_TRUE(StaysFor(t, 150ms)) << t.Screen();
    ExpectMainMenu(t, "ED");
  }
  EXPECT_FALSE(t.Ended());

  t.Keys("F2");
  ASSERT_TRUE(t.WaitForCursor(5, 34)) << t.Screen();
  t.Bytes("1b 61");
  t.Bytes("1b 5d 32 3b 78 07");
  EXPECT_TRUE(StaysFor(t, 150ms));
  EXPECT_EQ(t.Cursor(), std::pair(5, 34)) << "Alt+a left the drive field";
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitForCursor(7, 36)) << t.Screen();
  t.Literal("vi");
  t.Bytes("1b 6d");
  EXPECT_TRUE(StaysFor(t, 150ms));
  EXPECT_EQ(t.Cursor().first, 7) << "Alt+m left the editor field";
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitForText("Editor: VI")) << t.Screen();

  // A lone Esc still answers at once.
  auto pressed = std::chrono::steady_clock::now();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitForText("DANN ERSTMAL TSCH\xC3\x9CSS...")) << t.Screen();
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, 500ms);
  t.ExpectTerminalGivenBack(0);
  EXPECT_EQ(EditorLine(t.ReadFile("VA004D17.DAT")), "VI");
}

TEST(ScreenReturn, StartedTooSmallTheQuestionWaitsUnseenAndTypedKeysWaitWithIt) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal t;
  t.WriteFile("VA004D17.DAT", ParameterFile("A:", "ED"));
  const std::string parameters = t.ReadFile("VA004D17.DAT");
  t.Start();
  t.Resize(80, 24);
  ASSERT_TRUE(t.WaitForText(kTooSmall + "ern. (jetzt 80x24)")) << t.Screen();
  // Typed while only the notice shows: nothing is answered, nothing ends.
  t.Keys("n");
  EXPECT_TRUE(StaysFor(t, 400ms)) << t.Screen();
  EXPECT_FALSE(t.Ended());
  EXPECT_EQ(t.ReadFile("VA004D17.DAT"), parameters);
  // Seen again, the waiting key is acted on: N ends the program and saves.
  t.Resize(80, 25);
  t.ExpectTerminalGivenBack(0);
  EXPECT_TRUE(t.FileExists("VA004D17.DAT"));
}

TEST(ScreenReturn, KeysTypedBehindTheNoticeActOnlyOnceTheScreenShowsAgain) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal t;
  t.WriteFile("VA004D17.DAT", ParameterFile("A:", "ED"));
  t.Start();
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
  t.Keys("F8");
  ASSERT_TRUE(t.WaitForText("MUSTERADRESSE")) << t.Screen();
  ASSERT_TRUE(t.WaitForCursor(7, 15)) << t.Screen();

  t.Resize(70, 20);
  ASSERT_TRUE(t.WaitForText(kTooSmall)) << t.Screen();
  // The notice breaks between words: "70x20" stands whole.
  EXPECT_EQ(t.Row(1),
            "Bitte das Terminal auf mindestens 80x25 Zeichen vergr\xC3\xB6\xC3\x9F"
            "ern. (jetzt");
  EXPECT_EQ(t.Row(2), "70x20)");
  t.Literal("y");
  t.Keys("Enter");
  t.Keys("Escape");
  EXPECT_TRUE(StaysFor(t, 400ms)) << "a key acted while the screen was hidden";

  // Large again: the screen as it was, and then the waiting keys act on it.
  t.Resize(80, 25);
  ASSERT_TRUE(t.WaitForText("MUSTERADRESSE")) << t.Screen();
  ASSERT_TRUE(t.WaitForRow(8, "  Name       >                              <")) << t.Screen();
  EXPECT_EQ(t.Row(7), "  Nunner     >y       <");
  ASSERT_TRUE(t.WaitForCursor(9, 15)) << t.Screen();
}

TEST(ScreenReturn, AWindowClosedBehindTheNoticeKeepsWhatWasEnteredInTheRecoveryFile) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal t;
  t.WriteFile("VA004D17.DAT", ParameterFile("A:", "ED"));
  const std::string parameters = t.ReadFile("VA004D17.DAT");
  t.Start();
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
  t.Keys("F8");
  ASSERT_TRUE(t.WaitForCursor(7, 15)) << t.Screen();
  t.Literal("K-77");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitForCursor(8, 15)) << t.Screen();
  t.Resize(70, 20);
  ASSERT_TRUE(t.WaitForText(kTooSmall)) << t.Screen();
  t.Literal("Erika");
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(t.Signal(SIGHUP));
  ASSERT_TRUE(t.WaitForEnd()) << t.Screen();
  EXPECT_EQ(t.ExitStatus(), 129);
  EXPECT_EQ(t.ReadFile("VA004D17.DAT"), parameters);
  std::string recovered = t.ReadFile("VA004D17.SAV");
  EXPECT_NE(recovered.find("\r\nK-77\r\n"), std::string::npos) << "the value entered is kept";
  EXPECT_EQ(recovered.find("Erika"), std::string::npos) << "keys never acted on are not";
}

// An editor that behaves like vim on Ctrl+Z: its own screen, SIGTSTP to its whole process group,
// then back on, and on the way out it leaves the alternate screen.
const char* const kStoppingEditor =
    "#!/bin/sh\n"
    "printf '\\033[?1049h\\033[H\\033[2JEDITOR SCREEN\\n'\n"
    "kill -TSTP 0\n"
    "sleep 0.3\n"
    "printf 'EDITOR BACK\\n'\n"
    "printf '\\033[?1049l'\n"
    "exit 0\n";

TEST(ScreenReturn, AfterAStoppedEditorTheMenuIsRepaintedOnTheAlternateScreen) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal t;
  t.WriteFile("VA004D17.DAT", ParameterFile("A:", "./STOP"));
  t.WriteFile("STOP", kStoppingEditor);
  chmod((t.Folder() / "STOP").c_str(), 0755);
  t.WriteFile("VELKORA.MEN", "x\r\n");
  t.Start();
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
  t.Keys("F6");
  ASSERT_TRUE(t.WaitForText("EDITOR SCREEN")) << t.Screen();
  ASSERT_TRUE(t.WaitForText(kMenuTop)) << t.Screen();
  EXPECT_TRUE(StaysFor(t, 300ms));
  EXPECT_EQ(t.Query("#{alternate_on}"), "1") << "the menu is drawn on the normal screen";
  ExpectMainMenu(t, "./STOP");

  t.Keys("Escape");
  t.ExpectTerminalGivenBack(0);
  EXPECT_EQ(t.Screen().find(kMenuTop), std::string::npos)
      << "the menu stayed in the shell's screen:\n"
      << t.Screen();
}

TEST(ScreenReturn, StoppedAndContinuedTheProgramRepaintsEverything) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal t;
  t.WriteFile("VA004D17.DAT", ParameterFile("A:", "ED"));
  t.Start();
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());

  // SIGSTOP cannot be caught: the screen is scribbled on meanwhile, SIGCONT repaints it.
  ASSERT_TRUE(t.Signal(SIGSTOP));
  std::this_thread::sleep_for(100ms);
  {
    std::ofstream tty(t.Query("#{pane_tty}"));
    tty << "\033[H\033[2JSCRIBBLE" << std::flush;
  }
  ASSERT_TRUE(t.WaitForText("SCRIBBLE")) << t.Screen();
  ASSERT_TRUE(t.Signal(SIGCONT));
  ASSERT_TRUE(t.WaitFor([&] { return t.Screen().find("SCRIBBLE") == std::string::npos; }))
      << t.Screen();
  ASSERT_TRUE(t.WaitForText(kMenuTop)) << t.Screen();
  ExpectMainMenu(t, "ED");

  // SIGTSTP gives the terminal back before the stop and takes it again afterwards.
  ASSERT_TRUE(t.Signal(SIGTSTP));
  ASSERT_TRUE(t.Signal(SIGCONT));
  ASSERT_TRUE(t.WaitFor([&] { return t.Query("#{alternate_on}") == "1"; })) << t.Screen();
  ASSERT_TRUE(t.WaitForText(kMenuTop)) << t.Screen();
  EXPECT_TRUE(StaysFor(t, 200ms));
  ExpectMainMenu(t, "ED");

  // The keys work as before.
  t.Keys("Escape");
  t.ExpectTerminalGivenBack(0);
  EXPECT_EQ(EditorLine(t.ReadFile("VA004D17.DAT")), "ED");
}

TEST(ScreenReturn, WithoutAnAlternateScreenTheFarewellStandsAlone) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal t;
  t.WriteFile("VA004D17.DAT", ParameterFile("A:", "ED"));
  t.Start("linux");
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitForEnd()) << t.Screen();
  std::vector<std::string> rows = t.Rows();
  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(rows[1].rfind("  VELKORA-SETUP ", 0), 0u) << t.Screen();
  std::string doubleLine = "  ";
  for (int i = 0; i < 76; ++i) doubleLine += "\xE2\x95\x90";
  EXPECT_EQ(rows[2], doubleLine);
  EXPECT_EQ(rows[4], "  DANN ERSTMAL TSCH\xC3\x9CSS...");
  EXPECT_EQ(t.Screen().find(kMenuTop), std::string::npos) << t.Screen();
  EXPECT_NE(t.Screen().find("STATUS=0"), std::string::npos) << t.Screen();
}

}  // namespace
