// The catalogue viewer on the headless display: a real build of the demo catalogue (or control
// files changed here byte by byte), then the viewer driven with scripted keys.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "catalogue_build/control_file.h"
#include "catalogue_build/diskettes.h"
#include "catalogue_build/text_conversion.h"
#include "catalogue_format/catalogue_decoder.h"
#include "demo_catalogue.h"
#include "diskette_images.h"
#include "platform/text/cp437.h"
#include "platform/media/diskette.h"
#include "platform/dos/dos.h"
#include "platform/media/drive_setup.h"
#include "platform/console/machine.h"
#include "platform/host/settings.h"
#include "platform/console/video.h"
#include "session.h"
#include "viewer_session.h"
#include "parameter_set/parameters.h"
#include "viewer/open_entry.h"
#include "viewer/view_screen.h"
#include "viewer/viewer.h"

namespace {

namespace fs = std::filesystem;
using namespace viewer_test;

TEST_F(ViewerSession, TitleScreenShowsLogoWindowsAndEditionOfTheBuild) {
  BuildDemo(session_);
  EXPECT_FALSE(View());
  std::vector<std::string> records = SplitRecords(session_.ReadFile("VELKORA.ASS"));
  const std::string& settings = records[21];  // record 22
  EXPECT_TRUE(session_.RowTrimmed(1).starts_with(
      " ANGEBOTE  BESTELLUNG  PROGRAMM  INSTALL  FEIERABEND   "))
      << session_.RowTrimmed(1);
  EXPECT_TRUE(session_.RowTrimmed(1).ends_with("[/]SUCHE [F1]INFO")) << session_.RowTrimmed(1);
  EXPECT_EQ(session_.Attribute(1, 2), kSelectedHotkeyAttribute);  // the first item is chosen
  EXPECT_EQ(session_.Attribute(1, 12), kBarHotkeyAttribute);      // the B of BESTELLUNG
  // Background character and colour fill the screen between the windows.
  EXPECT_EQ(Video().At(2, 1).character, static_cast<unsigned char>(settings[0]));
  EXPECT_EQ(session_.Attribute(2, 1), static_cast<unsigned char>(settings[1]));
  // The demo's layout 1: logo on top, the dealer left and the orderer right below.
  EXPECT_EQ(static_cast<int>(settings[4]), 3);
  EXPECT_NE(session_.Row(3).find("╔═"), std::string::npos) << session_.Row(3);
  EXPECT_EQ(RowOf("─ Händler ─"), 17);
  EXPECT_EQ(session_.Attribute(18, 6), static_cast<unsigned char>(settings[2]));
  EXPECT_EQ(session_.Attribute(18, 50), static_cast<unsigned char>(settings[3]));
  EXPECT_NE(session_.Row(18).find("│ PD-Versand Sonnenberg"), std::string::npos)
      << session_.Row(18);
  EXPECT_NE(session_.Row(19).find("│ Erika Mustermann"), std::string::npos) << session_.Row(19);
  EXPECT_EQ(Rtrim(session_.Row(25)).substr(Rtrim(session_.Row(25)).find_first_not_of(' ')),
            Cp437ToUtf8(records[19]));
}

TEST_F(ViewerSession, TitleScreenFollowsLayoutAndFrameShapeOfTheControlFile) {
  BuildDemo(session_);
  std::string bytes = session_.ReadFile("VELKORA.ASS");
  std::vector<std::string> records = SplitRecords(bytes);
  // Layout 4 (orderer left, dealer right on top, logo below), frame shape 1, colours 1 and 7.
  std::string settings = records[21];
  settings[2] = 31;
  settings[3] = 127;
  const std::string layout4 = Bytes({11, 3, 38, 3, 4});
  settings.replace(4, 5, layout4);
  std::size_t at = 0;
  for (int i = 0; i < 21; ++i) at += records[static_cast<std::size_t>(i)].size() + 1;
  bytes.replace(at, settings.size(), settings);
  // The logo's frame shape is the fourth record of section 7.
  DecodedControlFile decoded = DecodeControlFile(bytes);
  int shapeRecord = decoded.sections[6].records[3].fileRecord;
  std::size_t shapeAt = 0;
  for (int i = 0; i < shapeRecord - 1; ++i)
    shapeAt += records[static_cast<std::size_t>(i)].size() + 1;
  bytes[shapeAt] = 1;
  session_.WriteFile("VELKORA.ASS", bytes);

  EXPECT_FALSE(View());
  EXPECT_EQ(RowOf("─ Besteller ─"), 3);
  EXPECT_EQ(session_.Attribute(4, 6), 127);
  EXPECT_EQ(session_.Attribute(4, 40), 31);
  EXPECT_TRUE(session_.Row(11).find("┌──") != std::string::npos) << session_.Row(11);
  EXPECT_TRUE(session_.Row(22).find("└──") != std::string::npos) << session_.Row(22);
}

TEST_F(ViewerSession, RubricMenuListsTheRubricsAndFileMenuItsEntries) {
  BuildDemo(session_);
  Type("a");
  EXPECT_FALSE(View());
  EXPECT_TRUE(session_.Row(3).starts_with("│ Allgemeines: Versand und Bestellung │"));
  EXPECT_TRUE(session_.Row(4).starts_with("│ Freizeit: Spiele und Grafik         │"));
  EXPECT_TRUE(session_.Row(5).starts_with("│ Werkzeuge und Lernprogramme         │"));
  EXPECT_TRUE(session_.Row(6).starts_with("└─────"));
  EXPECT_EQ(session_.Attribute(3, 3), kSelectedHotkeyAttribute);
  EXPECT_EQ(session_.Attribute(3, 4), kBarSelectedAttribute);
  EXPECT_EQ(session_.Attribute(4, 3), kBarHotkeyAttribute);  // F of Freizeit

  // The file menu of rubric 1: entries, the separator "-" across the box and the "@" marker line.
  Press(keys::kEnter);
  EXPECT_FALSE(View());
  int first = RowOf("Informationen zum Versand und zur Bestellung");
  ASSERT_GT(first, 0);
  EXPECT_NE(session_.Row(first + 1).find("Preisliste, Staffelpreise und Sonderangebote"),
            std::string::npos);
  EXPECT_NE(session_.Row(first + 2).find("│----------"), std::string::npos)
      << session_.Row(first + 2);
  EXPECT_NE(session_.Row(first + 3).find("│ Telefon 0 56 78 / 9 01 23, Mo-Fr 9-18 Uhr"),
            std::string::npos)
      << session_.Row(first + 3);
  // Down from the last choice skips separator and marker and comes back to the first entry.
  Press(keys::Extended(keys::kDown), 2);
  EXPECT_FALSE(View());
  int column = static_cast<int>(Cp(session_.Row(first)).find('I')) + 1;
  EXPECT_EQ(session_.Attribute(first, column), kSelectedHotkeyAttribute);
}

TEST_F(ViewerSession, EntryShowsItsTextAsTheSourceHadItAfterCleaning) {
  BuildDemo(session_);
  std::vector<std::string> source = CleanedLines(session_.ReadFile("INFO.TXT"));
  ASSERT_GT(source.size(), 46u);
  OpenInfo();
  EXPECT_FALSE(View());
  EXPECT_EQ(session_.RowTrimmed(1),
            " Informationen zum Versand und zur Bestellung                Sätze: " +
                std::to_string(source.size()) + "  Satz: 1");
  for (int row = 2; row <= 24; ++row)
    EXPECT_EQ(session_.RowTrimmed(row), source[static_cast<std::size_t>(row - 2)]) << "row " << row;
  // The key line of the build, with the reader's own keys.
  EXPECT_EQ(session_.RowTrimmed(25),
            "  [F1]INFO [F4]DRUCK [F5]WORTE [F6]SUCHE [/]ALLE [n][N] [◄▲«↑]-[↓»▼►] [ESC]ENDE");
  EXPECT_EQ(session_.Attribute(25, 4), kReaderKeyAttribute);  // F of [F1]
  EXPECT_EQ(session_.Attribute(25, 3), kReaderHeadAttribute);
  EXPECT_EQ(session_.Attribute(2, 1), kReaderCurrentAttribute);
  EXPECT_EQ(session_.Attribute(3, 1), kReaderTextAttribute);
  // The next page, and the last.
  Press(keys::Extended(keys::kPageDown));
  EXPECT_FALSE(View());
  for (int row = 2; row <= 24; ++row)
    EXPECT_EQ(session_.RowTrimmed(row), source[static_cast<std::size_t>(row - 2 + 23)])
        << "row " << row;
  Press(keys::Extended(keys::kCtrlPageDown));
  EXPECT_FALSE(View());
  EXPECT_EQ(session_.RowTrimmed(24), source.back());
}

// Keys of the key table after the entry is open: the current record and the first line shown.
TEST_F(ViewerSession, ReaderKeysMoveByLineAndPage) {
  BuildDemo(session_);
  const int count = 71;
  struct Case {
    const char* name;
    std::vector<Key> keys;
    int current;  // from 1
    int top;      // record shown on row 2
  };
  using namespace keys;
  const std::vector<Case> cases = {
      // Up and Down scroll the page, the line cursor moving with its line.
      {"down three times", {Extended(kDown), Extended(kDown), Extended(kDown)}, 4, 4},
      {"RETURN is line down", {kEnter, kEnter}, 3, 3},
      {"up on the first line stays", {Extended(kUp)}, 1, 1},
      {"down, up", {Extended(kDown), Extended(kDown), Extended(kUp)}, 2, 2},
      {"page down", {Extended(kPageDown)}, 24, 24},
      {"page down, page up", {Extended(kPageDown), Extended(kPageUp)}, 1, 1},
      // On the last page the page cannot scroll: the cursor moves instead.
      {"last page, up scrolls", {Extended(kCtrlPageDown), Extended(kUp), Extended(kUp)},
       count - 2, count - 24},
      {"page down three times", std::vector<Key>(3, Extended(kPageDown)), count - 1, count - 22},
      {"on the last page down moves the cursor",
       {Extended(kPageDown), Extended(kPageDown), Extended(kPageDown), Extended(kDown)},
       count,
       count - 22},
      {"last page", {Extended(kCtrlPageDown)}, count, count - 22},
      {"last page, first page", {Extended(kCtrlPageDown), Extended(kCtrlPageUp)}, 1, 1},
      {"page down at the end stays on the last page",
       {Extended(kCtrlPageDown), Extended(kPageDown)},
       count,
       count - 22},
      // Home and End lead to the start and the end of the text.
      {"end", {Extended(kEnd)}, count, count - 22},
      {"end, home", {Extended(kEnd), Extended(kHome)}, 1, 1},
      // A Linux reader's keys.
      {"space", {Char(' ')}, 24, 24},
      {"space, b", {Char(' '), Char(' '), Char('b')}, 24, 24},
      {"G", {Char('G')}, count, count - 22},
      {"G, g", {Char('G'), Char('g')}, 1, 1},
      {"Ctrl-L keeps the place", {Char(' '), Char(12)}, 24, 24},
  };
  std::vector<std::string> source = CleanedLines(session_.ReadFile("INFO.TXT"));
  ASSERT_EQ(static_cast<int>(source.size()), count);
  for (const Case& test : cases) {
    script_.clear();
    OpenInfo();
    for (Key key : test.keys) Press(key);
    EXPECT_FALSE(View()) << test.name;
    EXPECT_TRUE(session_.RowTrimmed(1).ends_with("Satz: " + std::to_string(test.current)))
        << test.name;
    EXPECT_EQ(session_.RowTrimmed(2), source[static_cast<std::size_t>(test.top - 1)]) << test.name;
    EXPECT_EQ(session_.Attribute(2 + test.current - test.top, 1), kReaderCurrentAttribute)
        << test.name;
  }
}

TEST_F(ViewerSession, SearchFindsWordsInAnyCaseAndGoesOnWithF6) {
  BuildDemo(session_);
  OpenInfo();
  // Three words; the first two occur nowhere, the third in small letters finds "Familienbetrieb".
  Press(keys::F(5)).Type("Xyzzy").Press(keys::kEnter).Press(keys::kEnter).Type("FAMILIEN");
  Press(keys::kEnter);
  EXPECT_FALSE(View());
  EXPECT_TRUE(session_.RowTrimmed(1).ends_with("Satz: 18")) << session_.RowTrimmed(1);
  int row = RowOf("Wir sind ein kleiner Familienbetrieb");
  ASSERT_GT(row, 1);
  EXPECT_EQ(session_.Attribute(row, 1), kReaderCurrentAttribute);
  EXPECT_EQ(session_.Attribute(row, 22), kReaderFoundAttribute);  // F of Familienbetrieb
  EXPECT_EQ(session_.Attribute(row, 29), kReaderFoundAttribute);  // n, the last of the word
  EXPECT_EQ(session_.Attribute(row, 30), kReaderCurrentAttribute);
  // F6 looks further down; the word is not there again.
  Press(keys::F(6));
  int beeps = session_.Beeps();
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("Die Suchworte kommen ab hier nicht mehr vor.")) << session_.Screen();
  EXPECT_EQ(session_.Beeps(), beeps + 1);
}

TEST_F(ViewerSession, F6WithoutWordsAsksForThemAndEscKeepsThePlace) {
  BuildDemo(session_);
  OpenInfo();
  Press(keys::Extended(keys::kDown)).Press(keys::F(6));
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("Suchworte (bis zu drei, je bis 30 Zeichen)"));
  Press(keys::kEscape);
  EXPECT_FALSE(View());
  EXPECT_FALSE(OnScreen("Suchworte (bis zu drei"));
  EXPECT_TRUE(session_.RowTrimmed(1).ends_with("Satz: 2"));
}

TEST_F(ViewerSession, F1ShowsTheHelpPageOfTheControlFile) {
  BuildDemo(session_);
  OpenInfo();
  Press(keys::F(1));
  EXPECT_FALSE(View());
  EXPECT_EQ(session_.RowTrimmed(3),
            "  Der Textleser benutzt den ganzen Bildschirm entsprechend des aktuellen");
  EXPECT_EQ(session_.RowTrimmed(21),
            "  ESC      [ESC]   lesen beenden      ║ ^BILD  ↓  [►]     letzte Seite");
  Press(keys::Char('x'));
  EXPECT_FALSE(View());
  EXPECT_TRUE(session_.RowTrimmed(1).ends_with("Satz: 1"));
}

TEST_F(ViewerSession, F4PrintsTheWholeTextOnLpt1) {
  BuildDemo(session_);
  OpenInfo();
  Press(keys::F(4));
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("Der Text ist gedruckt: LPT1.PRN")) << session_.Screen();
  std::string expected = Cp("Informationen zum Versand und zur Bestellung") + "\r\n\r\n";
  for (const std::string& line : CleanedLines(session_.ReadFile("INFO.TXT")))
    expected += Cp(line) + "\r\n";
  expected += "\f";  // each print on its own page
  EXPECT_EQ(session_.ReadFile("LPT1.PRN"), expected);
  // A second print follows the first on a page of its own (the replay prints both afresh).
  fs::remove(session_.Folder() / "LPT1.PRN");
  Press(keys::kEnter).Press(keys::F(4));
  EXPECT_FALSE(View());
  EXPECT_TRUE(session_.ReadFile("LPT1.PRN") == expected + expected);
}

// A file of more records than a build writes prints as many as a build writes, and says so: the
// printer channel holds the print until it is closed, so a huge file would cost its size.
TEST_F(ViewerSession, F4PrintsAtMostTheRecordsOfACatalogueText) {
  BuildDemo(session_);
  std::string records;
  for (int i = 1; i <= 6000; ++i) records += "Zeile " + std::to_string(i) + "\xff";
  session_.WriteFile(KatOf("INFO"), records);
  OpenInfo();
  Press(keys::F(4));
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("Der Text ist gedruckt: LPT1.PRN")) << session_.Screen();
  EXPECT_TRUE(OnScreen("Nur die ersten 5000 von 6000 Sätzen.")) << session_.Screen();
  std::string printed = session_.ReadFile("LPT1.PRN");
  EXPECT_NE(printed.find("\r\nZeile 5000\r\n"), std::string::npos);
  EXPECT_TRUE(printed.ends_with("\r\nZeile 5000\r\n\f"));
}

// A print the printer did not take says why, as the set-up's printed comparison table does.
TEST_F(ViewerSession, F4ThatThePrinterDoesNotTakeSaysWhy) {
  struct Case {
    const char* fault;
    std::function<void(Session&)> inject;
    const char* cause;
  };
  const Case kCases[] = {
      {"the print command does not exist",
       [](Session&) { PlatformIni().printerCommand = "gibtsnicht-lpr -P x"; },
       "Ursache: Druckbefehl gibtsnicht-lpr nicht gefunden"},
      {"the print command fails", [](Session&) { PlatformIni().printerCommand = "false"; },
       "Ursache: Druckbefehl false meldet Fehler 1"},
      {"LPT1.PRN is a folder",
       [](Session& s) { std::filesystem::create_directory(s.Folder() / "LPT1.PRN"); },
       "Ursache: LPT1.PRN: keine Datei (ein Verzeichnis)"},
  };
  BuildDemo(session_);
  for (const Case& test : kCases) {  // each case undoes the one before; the folder comes last
    SCOPED_TRACE(test.fault);
    PlatformIni().printerCommand.clear();
    test.inject(session_);
    script_.clear();
    OpenInfo();
    Press(keys::F(4));
    EXPECT_FALSE(View());
    EXPECT_TRUE(OnScreen("Der Drucker (LPT1:) hat den Text nicht angenommen.")) << session_.Screen();
    EXPECT_TRUE(OnScreen(test.cause)) << session_.Screen();
  }
  PlatformIni().printerCommand.clear();
}

TEST_F(ViewerSession, EscLeadsBackOutStepByStep) {
  BuildDemo(session_);
  OpenInfo();
  Press(keys::kEscape);
  EXPECT_FALSE(View());
  EXPECT_GT(RowOf("Preisliste, Staffelpreise"), 0);  // the file menu again
  Press(keys::kEscape);
  EXPECT_FALSE(View());
  EXPECT_EQ(RowOf("Preisliste, Staffelpreise"), 0);
  EXPECT_EQ(RowOf("Freizeit: Spiele und Grafik"), 4);  // the rubric menu
  Press(keys::kEscape);
  EXPECT_FALSE(View());
  EXPECT_EQ(RowOf("Freizeit: Spiele und Grafik"), 0);  // the bar alone
  // The last level asks once; N stays, J ends.
  Press(keys::kEscape);
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("Den Katalog verlassen? (J/N)")) << session_.Screen();
  Type("n");
  EXPECT_FALSE(View());
  EXPECT_FALSE(OnScreen("Den Katalog verlassen?")) << session_.Screen();
  Press(keys::kEscape).Press(keys::kEscape);  // ESC answers no, as N does
  EXPECT_FALSE(View());
  EXPECT_FALSE(OnScreen("Den Katalog verlassen?")) << session_.Screen();
  Press(keys::kEscape).Type("j");
  EXPECT_TRUE(View());
  EXPECT_TRUE(viewerReturned_);
}

TEST_F(ViewerSession, FeierabendEndsAndTheOtherItemsSayWhatTheViewerDoes) {
  BuildDemo(session_);
  Type("p");
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("Katalogbetrachter velkora-view")) << session_.Screen();
  Press(keys::kEnter).Type("b");
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("│ Absender eingeben")) << session_.Screen();
  EXPECT_TRUE(OnScreen("│ 1 ↔ Bestellung einladen")) << session_.Screen();
  Type("1");
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("Bestellungen nimmt dieser Katalogbetrachter nicht auf."));
  EXPECT_TRUE(OnScreen("PD-Versand Sonnenberg"));
  Press(keys::kEnter).Press(keys::Extended(keys::kRight), 3).Press(keys::kEnter);
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("Den Katalog verlassen? (J/N)")) << session_.Screen();
  Type("J");
  EXPECT_TRUE(View());
  // The hotkey F asks as well.
  script_.clear();
  Type("f");
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("Den Katalog verlassen? (J/N)")) << session_.Screen();
}

// A control file that is missing or not whole is named, and the viewer ends after a key.
TEST_F(ViewerSession, MissingOrDamagedControlFileIsReported) {
  BuildDemo(session_);
  const std::string whole = session_.ReadFile("VELKORA.ASS");
  struct Case {
    const char* name;
    std::optional<std::string> bytes;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"missing", std::nullopt, "Die Steuerdatei VELKORA.ASS fehlt auf Laufwerk C:."},
      {"empty", std::string(), "Die Steuerdatei VELKORA.ASS ist leer."},
      {"cut in section 2", whole.substr(0, 400),
       "Die Steuerdatei VELKORA.ASS ist beschädigt: sie endet im Abschnitt 2."},
      {"cut before the disk map", whole.substr(0, whole.size() - 8),
       "ist beschädigt: sie endet im Abschnitt 12."},
      {"bytes behind the end", whole + "xyz\xFF", "hat Daten hinter ihrem letzten Abschnitt."},
      {"no terminator at the end", whole + "xyz", "hat Daten hinter ihrem letzten Abschnitt."},
      // Once read whole into memory: a file of gigabytes on a customer's drive took as much.
      {"larger than any control file", whole + std::string(kMaxControlFileBytes, 'x'),
       "Die Steuerdatei VELKORA.ASS ist beschädigt: sie ist viel zu groß."},
  };
  for (const Case& test : cases) {
    fs::remove(session_.Folder() / "VELKORA.ASS");
    if (test.bytes) session_.WriteFile("VELKORA.ASS", *test.bytes);
    script_.clear();
    EXPECT_FALSE(View()) << test.name;
    EXPECT_TRUE(OnScreen(test.message)) << test.name << "\n" << session_.Screen();
    Press(keys::kEnter);
    ASSERT_TRUE(View()) << test.name;
    EXPECT_FALSE(viewerReturned_) << test.name;
  }
}

TEST_F(ViewerSession, MissingOrDamagedKatFileIsReported) {
  BuildDemo(session_);
  const std::string info = KatOf("INFO");
  fs::remove(session_.Folder() / info);
  OpenInfo();
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("Die Datei " + info + " fehlt auf Laufwerk C:.")) << session_.Screen();
  // A folder of that name is no missing file: the cause is told.
  fs::create_directory(session_.Folder() / info);
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("Die Datei " + info + " auf Laufwerk C: ist nicht lesbar:"))
      << session_.Screen();
  EXPECT_TRUE(OnScreen("keine Datei (ein Verzeichnis oder Gerät).")) << session_.Screen();
  fs::remove(session_.Folder() / info);
  // Back in the menu after the message; a KAT file without its last terminator shows what it has.
  session_.WriteFile(info, "Titel" + Bytes({255, 4, 61, 255}) + "Rest ohne Ende");
  script_.clear();
  OpenInfo();
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("Die Datei " + info + " ist beschädigt;")) << session_.Screen();
  Press(keys::kEnter);
  EXPECT_FALSE(View());
  EXPECT_EQ(session_.RowTrimmed(2), "Titel");
  EXPECT_EQ(session_.RowTrimmed(3), "====");
  EXPECT_EQ(session_.RowTrimmed(4), "Rest ohne Ende");
  EXPECT_TRUE(session_.RowTrimmed(1).find("Sätze: 3") != std::string::npos);
}

// Damage that the opening scan does not reach is told as soon as a later scan finds it: the scan
// while the reader waits, the last page, a search.
TEST_F(ViewerSession, DamageFoundAfterTheFirstPageIsToldOverThePage) {
  BuildDemo(session_);
  const std::string info = KatOf("INFO");
  std::string records;
  int count = 0;
  while (records.size() < (std::size_t{3} << 20))
    records += "Zeile " + std::to_string(++count) + "\xff";
  const double openingScanMs = OpeningScanMs;
  OpeningScanMs = 0;  // the opening scans one piece of the file, then shows the first page
  struct Cases {
    const char* what;
    std::string bytes;
  };
  for (const Cases& test : {Cases{"no terminator at the end", records + "Rest ohne Ende"},
                            Cases{"a record of 8 KB", records + std::string(8192, 'x') + "\xff"}}) {
    session_.WriteFile(info, test.bytes);
    script_.clear();
    OpenInfo();
    EXPECT_FALSE(View());
    EXPECT_TRUE(OnScreen("Die Datei " + info + " ist beschädigt;")) << test.what << "\n"
                                                                    << session_.Screen();
    EXPECT_EQ(session_.RowTrimmed(2), "Zeile 1") << test.what;  // the page behind the notice
    Press(keys::kEnter);
    EXPECT_FALSE(View());
    EXPECT_FALSE(OnScreen("beschädigt")) << test.what << "\n" << session_.Screen();
    EXPECT_NE(session_.RowTrimmed(1).find("Sätze: " + std::to_string(count + 1) + " "),
              std::string::npos)
        << session_.RowTrimmed(1);
    // Told once: the last page and back do not tell it again.
    Press(keys::Extended(keys::kCtrlPageDown)).Press(keys::Extended(keys::kCtrlPageUp));
    EXPECT_FALSE(View());
    EXPECT_FALSE(OnScreen("beschädigt")) << test.what << "\n" << session_.Screen();
    EXPECT_EQ(session_.RowTrimmed(2), "Zeile 1") << test.what;
  }
  OpeningScanMs = openingScanMs;
}

TEST_F(ViewerSession, EntryWithoutConvertedFileOrWithoutLinkSaysSo) {
  BuildDemo(session_);
  std::string source = session_.ReadFile("VELKORA.MEN");
  source +=
      Cp("══════════ Rubrik 4\r\n         N Nachträge\r\nFEHLT    F Fehlt noch\r\n         O Ohne "
         "Datei\r\n");
  session_.WriteFile("VELKORA.MEN", source);
  ASSERT_TRUE(WriteControlFile());
  Type("an");
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("│ Fehlt noch")) << session_.Screen();
  Type("f");
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("Zu \"FEHLT\" gibt es keine Datei im Katalog.")) << session_.Screen();
  Press(keys::kEnter).Type("o");
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("Zu diesem Eintrag gibt es keinen Text.")) << session_.Screen();
}

// Two menu starts in a row make a menu without title and entries; the rubrics stay with theirs.
TEST_F(ViewerSession, MenuWithoutTitleLineKeepsRubricsWithTheirMenus) {
  BuildDemo(session_);
  session_.WriteFile("VELKORA.MEN", Cp("═\r\n═\r\nINFO     A Alles\r\nSPIELE   S Spiele\r\n═\r\n"
                                       "         W Werkzeuge\r\nTOOLS    T Tools\r\n"));
  ASSERT_TRUE(WriteControlFile());
  Type("aw");
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("│ Tools")) << session_.Screen();
  Press(keys::kEscape).Type("a");
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("│ Spiele")) << session_.Screen();
}

// A set of two 360 KB diskettes in A:, made by the diskette phase of the build; the viewer runs
// from the first one and asks for the second one by the disk map.
TEST_F(ViewerSession, TwoDisketteSetAsksForTheDisketteThatHoldsTheText) {
  SKIP_WITHOUT_MTOOLS();
  ASSERT_NO_FATAL_FAILURE(BuildDemoOnTwoDiskettes(
      session_, "══ Rubrik 4\r\n         X Archiv\r\nARCHIV1  1 Archiv eins\r\n"));

  // INFO is on the second diskette: the prompt, and ESC goes back to the menu.
  OpenInfo();
  EXPECT_FALSE(View('A'));
  EXPECT_TRUE(OnScreen("Bitte die  2. Diskette ins Laufwerk (A:) einlegen !!!"))
      << session_.Screen();
  EXPECT_TRUE(OnScreen("Diskette 2 des Satzes (diskettes/a/disk02.img)")) << session_.Screen();
  Press(keys::kEscape);
  EXPECT_FALSE(View('A'));
  EXPECT_GT(RowOf("│ Preisliste, Staffelpreise"), 0) << session_.Screen();
  // RETURN puts diskette 2 in and the text comes.
  Press(keys::kEnter).Press(keys::kEnter);
  EXPECT_FALSE(View('A'));
  std::vector<std::string> source = CleanedLines(session_.ReadFile("INFO.TXT"));
  EXPECT_EQ(session_.RowTrimmed(2), source[0]) << session_.Screen();
  // The archive on diskette 1 asks for the first diskette again.
  Press(keys::kEscape).Press(keys::kEscape).Press(keys::kEscape).Type("ax");
  Type("1");
  EXPECT_FALSE(View('A'));
  EXPECT_TRUE(OnScreen("Bitte die  1. Diskette ins Laufwerk (A:) einlegen !!!"))
      << session_.Screen();
  Press(keys::kEnter);
  EXPECT_FALSE(View('A'));
  EXPECT_EQ(session_.RowTrimmed(2), Cp437ToUtf8(ArchiveText(1, 1).substr(0, 78)))
      << session_.Screen();

  // A diskette the box has no image of is an empty drive: said so, and no image is made.
  fs::remove(BoxImage(session_.Folder(), 2));
  script_.clear();
  OpenInfo();
  Press(keys::kEnter);
  EXPECT_FALSE(View('A'));
  EXPECT_TRUE(OnScreen("Im Laufwerk (A:) liegt keine Diskette.")) << session_.Screen();
  EXPECT_TRUE(OnScreen("Gesucht: Diskette 2 des Satzes (diskettes/a/disk02.img).")) << session_.Screen();
  EXPECT_FALSE(fs::exists(BoxImage(session_.Folder(), 2)));

  // The search across texts reads the diskette in the drive and names the one it did not.
  script_.clear();
  Type("/").Type("Archiv 1 Zeile 2600:").Press(keys::kEnter, 3);
  EXPECT_FALSE(View('A'));
  EXPECT_TRUE(session_.RowTrimmed(1).ends_with("1 Treffer in 1 Text")) << session_.Screen();
  EXPECT_TRUE(session_.Row(2).starts_with(" Archiv eins")) << session_.Screen();
  EXPECT_EQ(session_.RowTrimmed(24), " Nicht durchsucht: Diskette 2 (nicht im Laufwerk A:)")
      << session_.Screen();
}

// Keys typed ahead: the reader sees them waiting, as on a terminal where the customer typed fast.
class TypedAheadKeys : public KeySource {
 public:
  explicit TypedAheadKeys(std::vector<Key> keys) : keys_(keys.begin(), keys.end()) {}
  Key WaitForKey() override {
    Key key;
    if (!PollKey(key)) throw ScriptEnded();
    return key;
  }
  bool PollKey(Key& key) override {
    if (keys_.empty()) return false;
    key = keys_.front();
    keys_.pop_front();
    return true;
  }

 private:
  std::deque<Key> keys_;
};

// Notes when the screen first shows a text in row 2, the reader's first text row, and ends the
// session there.
class WatchingDisplay : public NullDisplay {
 public:
  explicit WatchingDisplay(std::string cp437) : wanted_(std::move(cp437)) {}
  void Present(const VideoMemory& video) override {
    NullDisplay::Present(video);
    if (seen || ReadScreenText(2, 1, 80).find(wanted_) == std::string::npos) return;
    seen = true;
    seenAt = std::chrono::steady_clock::now();
    headLine = Cp437ToUtf8(ReadScreenText(1, 1, 80));
    throw ScriptEnded();  // the test has seen what it waited for
  }
  bool seen = false;
  std::chrono::steady_clock::time_point seenAt;
  std::string headLine;

 private:
  std::string wanted_;
};

// The viewer's bound; with AddressSanitizer every allocation carries its shadow and quarantine,
// so there the bound only shows that the file is not read whole.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIEWER_TEST_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VIEWER_TEST_UNDER_ASAN)
constexpr long kPeakLimitKilobytes = 256 * 1024;
#else
constexpr long kPeakLimitKilobytes = 64 * 1024;
#endif

// What a child process found: the time to the first page, its peak memory and the head line.
struct BigTextRun {
  bool seen = false;
  double firstPageMs = 0;
  long peakKilobytes = 0;
  char headLine[256] = {};
};

// A 2 GiB KAT file (a few records, then a hole that reads as zero bytes, then records again) is
// opened from the file menu: the first page shows within a second, and the whole run stays far
// below the file's size in memory. The run happens in a child process, so that its peak memory
// is its own.
TEST_F(ViewerSession, TextOfTwoGigabytesShowsItsFirstPageAtOnceInBoundedMemory) {
  BuildDemo(session_);
  constexpr off_t kFileBytes = off_t{2} << 30;
  std::string head;
  for (int i = 1; i <= 30; ++i) head += "Zeile " + std::to_string(i) + "\xff";
  fs::path kat = session_.Folder() / KatOf("INFO");
  {
    std::ofstream out(kat, std::ios::binary | std::ios::trunc);
    out << head;
  }
  fs::resize_file(kat, static_cast<std::uintmax_t>(kFileBytes));  // sparse: no disk used
  {
    std::fstream out(kat, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(kFileBytes - 6);
    out << "Ende\xff";
  }
  int results[2];
  ASSERT_EQ(pipe(results), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(results[0]);
    WatchingDisplay display("Zeile 1");
    InstallDisplay(&display);
    // Where the first scan already meets the long run of zero bytes (a fast file system), the
    // reader says the file is damaged before the page: Home answers that notice, and on the
    // page it stays on the first line.
    TypedAheadKeys keys({keys::Char('a'), keys::kEnter, keys::kEnter, keys::Extended(keys::kHome)});
    InstallKeySource(&keys);
    auto start = std::chrono::steady_clock::now();
    try {
      RunViewer('C');
    } catch (const ScriptEnded&) {
    }
    BigTextRun run;
    run.seen = display.seen;
    run.firstPageMs = std::chrono::duration<double, std::milli>(display.seenAt - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    run.peakKilobytes = usage.ru_maxrss;
    std::snprintf(run.headLine, sizeof run.headLine, "%s", display.headLine.c_str());
    ssize_t written = write(results[1], &run, sizeof run);
    _exit(written == static_cast<ssize_t>(sizeof run) ? 0 : 1);
  }
  close(results[1]);
  BigTextRun run;
  ssize_t got = read(results[0], &run, sizeof run);
  close(results[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof run));
  ASSERT_TRUE(run.seen) << "the first page never showed";
  EXPECT_LT(run.firstPageMs, 1000.0);
  EXPECT_LT(run.peakKilobytes, kPeakLimitKilobytes);
  // The reader shows the records found so far while it scans on ("+"), or all 32 where the scan
  // was through before the page showed.
  const std::string headLine = run.headLine;
  EXPECT_TRUE(headLine.find("+  Satz: 1") != std::string::npos ||
              headLine.find(Cp437ToUtf8("S\x84tze: 32  Satz: 1")) != std::string::npos)
      << headLine;
  std::printf("first page after %.0f ms, peak %ld KB\n", run.firstPageMs, run.peakKilobytes);
}

// ESC typed while the reader searches a file far longer than a catalogue's text stops the search.
TEST_F(ViewerSession, EscStopsASearchThroughAHugeText) {
  BuildDemo(session_);
  std::string records;
  for (int i = 0; i < 300000; ++i) records += "Zeile\xff";
  session_.WriteFile(KatOf("INFO"), records);
  std::vector<Key> typed = {keys::Char('a'), keys::kEnter, keys::kEnter, keys::F(5)};
  for (char c : std::string("nirgends")) typed.push_back(keys::Char(static_cast<std::uint8_t>(c)));
  for (Key key : {keys::kEnter, keys::kEnter, keys::kEnter, keys::kEscape}) typed.push_back(key);
  TypedAheadKeys keys(typed);
  InstallKeySource(&keys);
  ResetVideo();
  EXPECT_THROW(RunViewer('C'), ScriptEnded);
  EXPECT_TRUE(OnScreen("Die Suche ist abgebrochen.")) << session_.Screen();
  InstallKeySource(&session_.Keys());
}

}  // namespace
