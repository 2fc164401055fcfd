// F6 in tmux (a UTF-8 locale): the real nano and the real vim edit the menu source through its
// UTF-8 copy; a missing editor's message and a failing editor's own words stay until a key.
// Skipped where tmux is missing; the nano and vim cases need them and fail under CI=true without.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "editors/menu_template.h"
#include "tmux_harness.h"

namespace {

using namespace std::chrono_literals;

const std::string kMenuTop = "(F 1) = Anleitung";

std::string DemoMenu() {
  std::ifstream in(std::filesystem::path(VELKORA_SOURCE_DIR) / "demo" / "VELKORA.MEN",
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The main menu shows again as soon as the editor ends (from the program's video memory); the
// edited copy is written back a moment later.
std::string MenuSourceOnceWritten(TmuxTerminal& t, const std::string& expected) {
  t.WaitFor([&] { return t.ReadFile("VELKORA.MEN") == expected; });
  return t.ReadFile("VELKORA.MEN");
}

TEST(MenuEditorTerminal, NanoAddsARubricWithUmlautsThatArrivesInCodePage437) {
  SKIP_WITHOUT_TMUX();
  REQUIRE_OR_SKIP(HostHasTool("nano"), "nano (Debian package nano)");
  TmuxTerminal t;
  const std::string menu = DemoMenu();
  t.WriteFile("VELKORA.MEN", menu);
  // -I: nano without the machine's nanorc, so that no local option changes what is typed.
  t.WriteFile("VA004D17.DAT", ParameterFile("A:", "NANO -I"));
  t.Start();
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
  t.Keys("F6");
  // nano reads UTF-8: the umlaut and the box lines show as themselves, and it keeps DOS format.
  ASSERT_TRUE(t.WaitForText("Converted from DOS format")) << t.Screen();
  EXPECT_NE(t.Screen().find("VELKORA.MEN  Rubriken- und Dateimen\xC3\xBCs"), std::string::npos)
      << t.Screen();
  EXPECT_NE(t.Row(1).find("/VELKORA.MEN"), std::string::npos) << t.Row(1);
  t.Keys("M-/");
  ASSERT_TRUE(t.WaitFor([&] { return t.Cursor().first > 20; })) << t.Screen();
  t.Literal("\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90 Rubrik 4");
  t.Keys("Enter");
  t.Literal("         B B\xC3\xBCrohelfer f\xC3\xBCr \xC3\x84rzte");
  ASSERT_TRUE(t.WaitForText("B B\xC3\xBCrohelfer f\xC3\xBCr \xC3\x84rzte")) << t.Screen();
  t.Keys("C-o");
  ASSERT_TRUE(t.WaitForText("File Name to Write [DOS Format]")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitForText("Wrote")) << t.Screen();
  t.Keys("C-x");
  ASSERT_TRUE(t.WaitForText(kMenuTop)) << t.Screen();
  EXPECT_EQ(t.Query("#{alternate_on}"), "1");

  const std::string edited = menu +
                             "\xCD\xCD\xCD Rubrik 4\r\n"
                             "         B B\x81rohelfer f\x81r \x8Erzte\r\n";
  EXPECT_EQ(MenuSourceOnceWritten(t, edited), edited);
  t.Keys("Escape");
  t.ExpectTerminalGivenBack(0);
}

// The real vim (without the machine's vimrc): it reads the copy as UTF-8 in DOS format; a line
// with a euro sign is refused and vim opens again on the same copy; a new menu source, which vim
// writes with LF, arrives with CR LF.
TEST(MenuEditorTerminal, VimEditsThroughTheCopyAndANewMenuSourceGetsCrLf) {
  SKIP_WITHOUT_TMUX();
  REQUIRE_OR_SKIP(HostHasTool("vim"), "vim (Debian package vim)");
  TmuxTerminal t;
  const std::string menu = DemoMenu();
  t.WriteFile("VELKORA.MEN", menu);
  t.WriteFile("VA004D17.DAT", ParameterFile("A:", "VIM --clean"));
  t.Start();
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
  t.Keys("F6");
  ASSERT_TRUE(t.WaitForText("[dos]")) << t.Screen();
  EXPECT_NE(t.Screen().find("VELKORA.MEN  Rubriken- und Dateimen\xC3\xBCs"), std::string::npos)
      << t.Screen();
  t.Keys("G o");
  t.Literal("\xE2\x95\x90\xE2\x95\x90 Rubrik 4");
  t.Keys("Enter");
  t.Literal("PREISE   P Preise in \xE2\x82\xAC f\xC3\xBCr \xC3\x84rzte");
  t.Keys("Escape");
  t.Literal(":wq");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitForText("Ihre Wahl ? (J/N)")) << t.Screen();
  EXPECT_NE(t.Screen().find(": PREISE   P Preise in ? f\xC3\xBCr \xC3\x84rzte"), std::string::npos)
      << t.Screen();
  EXPECT_EQ(t.ReadFile("VELKORA.MEN"), menu);
  t.Keys("j");
  ASSERT_TRUE(t.WaitForText("[dos]")) << t.Screen();
  t.Literal(":%s/\xE2\x82\xAC/DM/");
  t.Keys("Enter");
  t.Literal(":wq");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitForText(kMenuTop)) << t.Screen();
  const std::string edited =
      menu + "\xCD\xCD Rubrik 4\r\nPREISE   P Preise in DM f\x81r \x8Erzte\r\n";
  EXPECT_EQ(MenuSourceOnceWritten(t, edited), edited);

  // A catalogue without a menu source: the editor gets the template, which becomes VELKORA.MEN
  // only when it is saved.
  std::filesystem::remove(t.Folder() / "VELKORA.MEN");
  const char* const kTemplateLine = "VELKORA.MEN: die Rubriken- und Dateimen\xC3\xBCs des Katalogs";
  t.Keys("F6");
  ASSERT_TRUE(t.WaitForText(kTemplateLine)) << t.Screen();
  t.Literal(":q!");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitForText(kMenuTop)) << t.Screen();
  EXPECT_FALSE(std::filesystem::exists(t.Folder() / "VELKORA.MEN"));
  t.Keys("F6");
  ASSERT_TRUE(t.WaitForText(kTemplateLine)) << t.Screen();
  t.Literal(":wq");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitForText(kMenuTop)) << t.Screen();
  EXPECT_EQ(MenuSourceOnceWritten(t, MenuTemplate()), MenuTemplate());
  t.Keys("Escape");
  t.ExpectTerminalGivenBack(0);
}

// A UTF-8 locale that is not installed (as often over ssh), and the locale C: the terminal is
// UTF-8 all the same, so nano gets the UTF-8 copy (in the locale C.UTF-8), and the umlaut typed
// arrives in code page 437 instead of as UTF-8 bytes in the file.
TEST(MenuEditorTerminal, AMissingUtf8LocaleOrTheLocaleCStillGetsTheUtf8Copy) {
  SKIP_WITHOUT_TMUX();
  REQUIRE_OR_SKIP(HostHasTool("nano"), "nano (Debian package nano)");
  for (const char* locale : {"xx_XX.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    TmuxTerminal t;
    const std::string menu = DemoMenu();
    t.WriteFile("VELKORA.MEN", menu);
    t.WriteFile("VA004D17.DAT", ParameterFile("A:", "NANO -I"));
    t.RunBefore(std::string("export LC_ALL=") + locale);
    t.Start();
    ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
    t.Keys("F6");
    ASSERT_TRUE(t.WaitForText("Converted from DOS format")) << t.Screen();
    EXPECT_NE(t.Screen().find("Rubriken- und Dateimen\xC3\xBCs"), std::string::npos) << t.Screen();
    t.Keys("M-/");
    ASSERT_TRUE(t.WaitFor([&] { return t.Cursor().first > 20; })) << t.Screen();
    t.Literal("PREISE   P Preise f\xC3\xBCr \xC3\x84rzte");
    ASSERT_TRUE(t.WaitForText("Preise f\xC3\xBCr \xC3\x84rzte")) << t.Screen();
    t.Keys("C-o");
    ASSERT_TRUE(t.WaitForText("File Name to Write [DOS Format]")) << t.Screen();
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitForText("Wrote")) << t.Screen();
    t.Keys("C-x");
    ASSERT_TRUE(t.WaitForText(kMenuTop)) << t.Screen();
    const std::string edited = menu + "PREISE   P Preise f\x81r \x8Erzte\r\n";
    EXPECT_EQ(MenuSourceOnceWritten(t, edited), edited);
    t.Keys("Escape");
    t.ExpectTerminalGivenBack(0);
  }
}

TEST(MenuEditorTerminal, AMissingEditorsMessageIsStillThereASecondLater) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal t;
  t.WriteFile("VELKORA.MEN", DemoMenu());
  t.WriteFile("VA004D17.DAT", ParameterFile("A:", "FEHLTNIX"));
  t.Start();
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
  t.Keys("F6");
  ASSERT_TRUE(t.WaitForText("Befehl oder Dateiname nicht gefunden: FEHLTNIX")) << t.Screen();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(t.Row(5), "  FEHLER: Befehl oder Dateiname nicht gefunden: FEHLTNIX");
  EXPECT_EQ(t.Row(7), "  Den Editor stellen Sie mit F2 (Einstellungen) ein.");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitForText(kMenuTop)) << t.Screen();
  EXPECT_EQ(t.ReadFile("VELKORA.MEN"), DemoMenu());
  t.Keys("Escape");
  t.ExpectTerminalGivenBack(0);
}

TEST(MenuEditorTerminal, AFailingEditorsOwnWordsStayUntilAKey) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal t;
  t.WriteFile("VELKORA.MEN", DemoMenu());
  t.WriteFile("VA004D17.DAT", ParameterFile("A:", "./KAPUTT"));
  t.WriteFile("KAPUTT", "#!/bin/sh\necho 'kaputt: unbekannte Option -x' >&2\nexit 2\n");
  chmod((t.Folder() / "KAPUTT").c_str(), 0755);
  t.Start();
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
  t.Keys("F6");
  ASSERT_TRUE(t.WaitForText("Weiter mit einer Taste ...")) << t.Screen();
  std::this_thread::sleep_for(1s);
  std::string screen = t.Screen();
  EXPECT_NE(screen.find("kaputt: unbekannte Option -x\n\n"
                        "Der Editor ./KAPUTT endete mit Fehler 2.\n"
                        "Den Editor stellen Sie mit F2 (Einstellungen) ein.\n"
                        "Weiter mit einer Taste ..."),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find(kMenuTop), std::string::npos) << screen;
  t.Keys("x");
  ASSERT_TRUE(t.WaitForText(kMenuTop)) << t.Screen();
  EXPECT_EQ(t.Query("#{alternate_on}"), "1");
  EXPECT_EQ(t.ReadFile("VELKORA.MEN"), DemoMenu());
  t.Keys("Escape");
  t.ExpectTerminalGivenBack(0);
}

}  // namespace
