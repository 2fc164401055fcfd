// The real velkora-setup in tmux at the edges of terminal use: the window shrinks below 80x25 and
// grows back during a screen and during the conversion; SIGTERM, SIGHUP and SIGINT arrive at a
// prompt and during the conversion; Esc leaves a field at once; a long paste lands in a field;
// characters that code page 437 lacks are typed and pasted. Skipped where tmux is missing.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "screen_texts.h"
#include "tmux_harness.h"

namespace {

using namespace std::chrono_literals;

class TerminalEdge : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_TMUX();
    Fresh();
  }
  // A new folder and tmux server for the next case of a test.
  void Fresh() {
    t.reset();
    t = std::make_unique<TmuxTerminal>();
  }

  // A source text that takes the conversion seconds to read: lines of 800 KB of zeros each (5000,
  // the most a file may have; fewer under the sanitizer), written as a sparse file that costs no
  // disk space.
  static constexpr int kSlowLines = kUnderSanitizer ? 300 : 5000;
  void SlowSource(const std::string& name) {
    std::ofstream out(t->Folder() / name, std::ios::binary);
    for (std::uint64_t line = 1; line <= kSlowLines; ++line) {
      out.seekp(static_cast<std::streamoff>(line * 800000 - 1));
      out.put('\r');
    }
  }

  // Start-up, J, F2: the cursor waits in the drive field.
  void OpenSettings() {
    t->Start();
    ASSERT_NO_FATAL_FAILURE(t->OpenMainMenu());
    t->Keys("F2");
    ASSERT_TRUE(t->WaitForText("Ziel-Diskettenlaufwerk")) << t->Screen();
  }
  // Start-up, J, F3, J, J: the conversion has begun on the slow source.
  void StartSlowConversion() {
    SlowSource("LEER.TXT");
    t->Start();
    ASSERT_NO_FATAL_FAILURE(t->OpenMainMenu());
    t->Keys("F3");
    ASSERT_TRUE(t->WaitForText("vorbereitet ? (J/N)")) << t->Screen();
    t->Keys("J");
    ASSERT_TRUE(t->WaitForText("fertig ? (J/N)")) << t->Screen();
    t->Keys("J");
    ASSERT_TRUE(t->WaitForText("QUELLE...[LEER.TXT]")) << t->Screen();
  }

  std::unique_ptr<TmuxTerminal> t;
};

const std::string kTooSmall{kTerminalTooSmall};
const char* const kDriveRow = "  Ziel-Diskettenlaufwerk (A/B) : >A<";

TEST_F(TerminalEdge, ShrinkingDuringAScreenAndDuringTheConversionShowsAllOnceLargeAgain) {
  t->WriteFile("VA004D17.DAT", ParameterFile("A:", "VI"));
  ASSERT_NO_FATAL_FAILURE(OpenSettings());
  std::string before = t->Screen();
  t->Resize(79, 24);
  ASSERT_TRUE(t->WaitForText(kTooSmall)) << t->Screen();
  t->Resize(80, 25);
  ASSERT_TRUE(t->WaitFor([&] { return t->Screen() == before; })) << t->Screen();
  t->Keys("Enter Enter");
  ASSERT_TRUE(t->WaitForText("Editor: VI")) << t->Screen();
  t->Keys("Escape");
  t->ExpectTerminalGivenBack(0);

  // During the conversion: small until it has ended and waits at the next question.
  Fresh();
  t->WriteFile("VA004D17.DAT", ParameterFile("A:", "VI"));
  ASSERT_NO_FATAL_FAILURE(StartSlowConversion());
  t->Resize(60, 20);
  ASSERT_TRUE(t->WaitForText(kTooSmall, 30000ms)) << t->Screen();
  t->Resize(80, 25);
  ASSERT_TRUE(t->WaitForText("              ( 2 ) = Ja, auf Drucker", 120000ms)) << t->Screen();
  EXPECT_EQ(t->Row(2), "So, die [.TXT] Dateien sind zu [.KAT] Dateien umgeformt...");
  EXPECT_EQ(t->Row(4),
            "M\xC3\xB6"
            "chten Sie eine Vergleichstabelle haben ?");
  EXPECT_EQ(t->ReadFile("001.KAT"), std::string(kSlowLines, '\xFF'))
      << "lines of zeros are empty records";
}

// A window that grew while the program ran pulls rows of the alternate screen back onto the
// shell's screen when it is left; the farewell stands alone.
TEST_F(TerminalEdge, TheFarewellAfterTheWindowGrewStandsWithoutRowsOfTheMenu) {
  t->RunBefore("sleep 1");  // the program starts in the small window
  t->Start();
  t->Resize(70, 20);
  ASSERT_TRUE(t->WaitForText(kTooSmall)) << t->Screen();
  t->Resize(80, 25);
  ASSERT_NO_FATAL_FAILURE(t->OpenMainMenu());
  t->Keys("Escape");
  ASSERT_TRUE(t->WaitForEnd()) << t->Screen();
  std::string screen = t->Screen();
  EXPECT_NE(screen.find("DANN ERSTMAL TSCH\xC3\x9CSS..."), std::string::npos) << screen;
  EXPECT_EQ(screen.find("(F 7)"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("(F10)"), std::string::npos) << screen;
  t->ExpectTerminalGivenBack(0);
}

TEST_F(TerminalEdge, SignalsAtAPromptAndDuringTheConversionGiveTheTerminalBack) {
  struct Case {
    int signal;
    int status;
  };
  const Case kCases[] = {{SIGTERM, 143}, {SIGHUP, 129}, {SIGINT, 130}};
  for (bool converting : {false, true}) {
    for (const Case& test : kCases) {
      SCOPED_TRACE(std::string(converting ? "during the conversion, " : "in a field, ") +
                   std::to_string(test.signal));
      Fresh();
      t->WriteFile("VA004D17.DAT", ParameterFile("A:", "VI"));
      const std::string parameters = t->ReadFile("VA004D17.DAT");
      if (converting) {
        ASSERT_NO_FATAL_FAILURE(StartSlowConversion());
      } else {
        ASSERT_NO_FATAL_FAILURE(OpenSettings());
      }
      ASSERT_TRUE(t->Signal(test.signal));
      t->ExpectTerminalGivenBack(test.status);
      EXPECT_EQ(t->ReadFile("VA004D17.DAT"), parameters) << "a signal saves nothing";
      EXPECT_FALSE(t->FileExists("001.KAT")) << "no KAT file half written";
    }
  }
}

TEST_F(TerminalEdge, EscapeLeavesAFieldWithoutDelay) {
  t->WriteFile("VA004D17.DAT", ParameterFile("A:", "VI"));
  ASSERT_NO_FATAL_FAILURE(OpenSettings());
  ASSERT_TRUE(t->WaitFor([&] { return t->Cursor().first == 5; })) << t->Screen();
  auto pressed = std::chrono::steady_clock::now();
  t->Keys("Escape");
  ASSERT_TRUE(t->WaitFor([&] { return t->Cursor().first == 7; }, 2000ms)) << t->Screen();
  // A terminal library's escape wait would be a second; the program's own is far shorter.
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, 500ms);
  t->Keys("Escape");
  ASSERT_TRUE(t->WaitForText("(F 1) = Anleitung")) << t->Screen();
  t->Keys("Escape");
  t->ExpectTerminalGivenBack(0);
}

TEST_F(TerminalEdge, ALongPasteFillsTheFieldToItsWidthAndNothingSpillsOver) {
  t->WriteFile("VA004D17.DAT", ParameterFile("A:", ""));
  ASSERT_NO_FATAL_FAILURE(OpenSettings());
  t->Keys("Enter");
  ASSERT_TRUE(t->WaitFor([&] { return t->Cursor() == std::pair{7, 34}; })) << t->Screen();
  std::string paste;
  for (int i = 0; i < 4000; ++i) paste += static_cast<char>('a' + i % 26);
  t->Paste(paste);
  // A full field keeps its length: each further character takes the last cell, so the field
  // ends with the paste's last character; nothing is carried on into the menu.
  ASSERT_TRUE(
      t->WaitFor([&] { return t->Row(7).find(": abcdefgv") != std::string::npos; }, 10000ms))
      << t->Screen();
  std::this_thread::sleep_for(300ms);
  t->Keys("Enter");
  ASSERT_TRUE(t->WaitForText("/Editor: ABCDEFGV")) << t->Screen();
  std::this_thread::sleep_for(300ms);
  EXPECT_NE(t->Screen().find("(F 1) = Anleitung"), std::string::npos) << t->Screen();
  t->Keys("Escape");
  t->ExpectTerminalGivenBack(0);
  EXPECT_EQ(t->ReadFile("VA004D17.DAT").substr(0, 14), "A:\r\nABCDEFGV\r\n");
}

TEST_F(TerminalEdge, CharactersCodePage437LacksTakeTheirStandInOrAreRefusedWithABeep) {
  t->WriteFile("VA004D17.DAT", ParameterFile("A:", ""));
  ASSERT_NO_FATAL_FAILURE(OpenSettings());
  t->Keys("Enter");
  ASSERT_TRUE(t->WaitFor([&] { return t->Cursor() == std::pair{7, 34}; })) << t->Screen();
  // Typed one by one: a, the euro sign (its stand-in EUR), b, an emoji (none), c.
  t->Literal("a");
  t->Literal("\xE2\x82\xAC");
  t->Literal("b");
  t->Literal("\xF0\x9F\x98\x80");
  t->Literal("c");
  ASSERT_TRUE(t->WaitFor([&] { return t->Row(7).find(": aEURbc") != std::string::npos; }))
      << t->Screen();
  ASSERT_TRUE(t->WaitFor([&] { return t->Bells() >= 1; })) << t->Bells();
  // Pasted: ä is code page 437, the Cyrillic letter and the CJK sign are not (one refused
  // character a paste, as tmux counts bells that arrive together once).
  t->Paste("\xC3\xA4\xD0\x96");
  ASSERT_TRUE(
      t->WaitFor([&] { return t->Row(7).find(": aEURbc\xC3\xA4") != std::string::npos; }))
      << t->Screen();
  ASSERT_TRUE(t->WaitFor([&] { return t->Bells() >= 2; })) << t->Bells();
  t->Paste(
      "\xE4\xB8\xAD"
      "d");
  ASSERT_TRUE(t->WaitFor([&] {
    return t->Row(7).find(
               ": aEURbc\xC3\xA4"
               "d") != std::string::npos;
  })) << t->Screen();
  ASSERT_TRUE(t->WaitFor([&] { return t->Bells() >= 3; })) << t->Bells();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(t->Bells(), 3);
  t->Keys("Enter");
  ASSERT_TRUE(
      t->WaitForText("/Editor: AEURBC\xC3\x84"
                     "D"))
      << t->Screen();
  t->Keys("Escape");
  t->ExpectTerminalGivenBack(0);
  EXPECT_EQ(t->ReadFile("VA004D17.DAT").substr(0, 14),
            "A:\r\nAEURBC\x8E"
            "D\r\n");
}

}  // namespace

namespace {

// A terminal type the machine has no description of (kitty's or alacritty's over ssh), no TERM
// and one that cannot place the cursor are each named with what helps, instead of one sentence
// that fits them all; the status stays 1.
TEST(TerminalTypes, ATerminalTypeThatCannotBeUsedIsNamedWithWhatHelps) {
  SKIP_WITHOUT_TMUX();
  struct Case {
    const char* term;
    const char* says;
  };
  const Case kCases[] = {
      {"gibtsnicht-kitty",
       "velkora-view: Die Terminalart TERM=gibtsnicht-kitty ist auf diesem"},
      {"dumb", "velkora-view: Die Terminalart TERM=dumb kann den Cursor nicht setzen"},
      {"", "velkora-view: TERM ist nicht gesetzt"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.term);
    TmuxTerminal t;
    PaneProgram viewer;
    viewer.name = "velkora-view";
    t.Start({viewer}, c.term);
    ASSERT_TRUE(t.WaitForEnd()) << t.Screen();
    std::string screen = t.Screen();
    EXPECT_NE(screen.find(c.says), std::string::npos) << screen;
    if (std::string(c.term) == "dumb") {  // broken between words, not by the window's edge
      EXPECT_NE(screen.find("\nund so keinen ganzen Bildschirm zeigen."), std::string::npos)
          << screen;
    }
    if (std::string(c.term).starts_with("gibtsnicht")) {
      EXPECT_NE(screen.find("Abhilfe: die Beschreibung installieren (Debian-Paket ncurses-term"),
                std::string::npos)
          << screen;
      EXPECT_NE(screen.find("oder mit TERM=xterm-256color starten."), std::string::npos) << screen;
    }
    EXPECT_EQ(t.ExitStatus(), 1) << screen;
  }
}

// The resident peak of a running program in kB, -1 when it cannot be read.
long PeakKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// A window set to thousands of rows and columns (stty) once made ncurses keep copies of every
// cell: 744 MB at 3000x3000, gigabytes beyond. The screens use the top left 80x25 only, so ncurses
// is told of at most 1024x512.
TEST_F(TerminalEdge, AWindowOfThousandsOfRowsAndColumnsCostsNoMoreThanALargeOne) {
  t->WriteFile("VA004D17.DAT", ParameterFile("A:", "VI"));
  t->RunBefore("stty rows 3000 cols 4000");
  t->Start();
  ASSERT_NO_FATAL_FAILURE(t->OpenMainMenu());
  ASSERT_TRUE(t->WaitForText("(F 2) = Einstellungen")) << t->Screen();
  const long peak = PeakKb(t->ProgramPid());
  std::printf("[ peak     ] 3000x4000 window: %ld kB\n", peak);
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, (kUnderSanitizer ? 400 : 150) * 1024);
  t->Keys("Escape");
  t->ExpectTerminalGivenBack(0);
}

}  // namespace
