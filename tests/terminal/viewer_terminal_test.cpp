// The real programs in tmux at 80x25: a build of the demo catalogue with velkora-setup, J to the
// last question starts velkora-view through the command VELKORA; and velkora-view on the first
// diskette of a two-diskette set. Skipped where tmux or mtools is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "diskette_images.h"
#include "platform/text/cp437.h"
#include "demo_catalogue.h"
#include "tmux_harness.h"

using namespace std::chrono_literals;

namespace {

// A CR LF source file as the reader shows it: control bytes out, TABs to stops of 8, 80 columns,
// no trailing blanks; as UTF-8.
std::vector<std::string> ShownLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    std::string kept;
    for (char c : bytes.substr(start, end - start))
      if (c == '\t' || static_cast<unsigned char>(c) >= 32) kept += c;
    kept = kept.substr(0, 80);
    std::string out;
    for (char c : kept) {
      if (c != '\t') {
        out += c;
        continue;
      }
      do out += ' ';
      while (out.size() % 8 != 0);
    }
    out = out.substr(0, 80);
    out.erase(out.find_last_not_of(' ') + 1);
    lines.push_back(Cp437ToUtf8(out));
    start = end + 2;
  }
  return lines;
}

class ViewerTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_TMUX();
    SKIP_WITHOUT_MTOOLS();
    ASSERT_NO_FATAL_FAILURE(CopyDemo(t.Folder(), "A:"));
  }

  bool WaitForText(const std::string& text, std::chrono::milliseconds limit = 15000ms) {
    return t.WaitForText(text, limit);
  }

  // The rubric menu, INFO from it in the reader (row by row as the source has it), the search.
  void WalkThroughInfo() {
    ASSERT_TRUE(WaitForText(" ANGEBOTE  BESTELLUNG  PROGRAMM  INSTALL  FEIERABEND")) << t.Screen();
    t.Keys("a");
    ASSERT_TRUE(WaitForText("│ Werkzeuge und Lernprogramme")) << t.Screen();
    EXPECT_TRUE(t.Row(3).starts_with("│ Allgemeines: Versand und Bestellung │")) << t.Screen();
    EXPECT_TRUE(t.Row(4).starts_with("│ Freizeit: Spiele und Grafik         │")) << t.Screen();
    EXPECT_TRUE(t.Row(5).starts_with("│ Werkzeuge und Lernprogramme         │")) << t.Screen();
    t.Keys("Enter");
    ASSERT_TRUE(WaitForText("│ Informationen zum Versand und zur Bestellung")) << t.Screen();
    t.Keys("Enter");
  }
  void ReadInfoAndSearch() {
    ASSERT_TRUE(WaitForText("Sätze: 71  Satz: 1")) << t.Screen();
    std::vector<std::string> source = ShownLines(t.ReadFile("INFO.TXT"));
    for (int row = 2; row <= 24; ++row)
      EXPECT_EQ(t.Row(row), source[static_cast<std::size_t>(row - 2)]) << row;
    EXPECT_EQ(t.Row(25),
              "  [F1]INFO [F4]DRUCK [F5]WORTE [F6]SUCHE [/]ALLE [n][N] [◄▲«↑]-[↓»▼►] [ESC]ENDE");
    t.Keys("F5");
    ASSERT_TRUE(WaitForText("Suchworte (bis zu drei, je bis 30 Zeichen)")) << t.Screen();
    t.Keys("v i R e N s U c H Enter Enter Enter");
    ASSERT_TRUE(WaitForText("Satz: 20")) << t.Screen();
    EXPECT_EQ(t.Row(21), source[19]);  // record 20 stands on row 21
  }

  TmuxTerminal t;
};

}  // namespace

TEST_F(ViewerTerminal, AfterTheDemoBuildJStartsTheViewerOnTheCatalogue) {
  t.Start();
  ASSERT_NO_FATAL_FAILURE(RunDemoBuildToTheLastQuestion(t, {1}));
  t.Keys("j");
  ASSERT_NO_FATAL_FAILURE(WalkThroughInfo());
  ASSERT_NO_FATAL_FAILURE(ReadInfoAndSearch());
  // ESC leads back out: reader, file menu, rubric menu, bar, and the question whether to end.
  t.Keys("Escape");
  ASSERT_TRUE(WaitForText("│ Preisliste, Staffelpreise und Sonderangebote")) << t.Screen();
  t.Keys("Escape");
  ASSERT_TRUE(WaitForText("│ Freizeit: Spiele und Grafik")) << t.Screen();
  t.Keys("Escape");
  t.Keys("Escape");
  ASSERT_TRUE(WaitForText("Den Katalog verlassen? (J/N)")) << t.Screen();
  t.Keys("j");
  ASSERT_TRUE(WaitForText("STATUS=0")) << t.Screen();
}

TEST_F(ViewerTerminal, FromTheFirstDisketteOfATwoDisketteSet) {
  t.WriteFile("platform.ini", "[drive A]\nformat = 360\n");
  t.WriteFile("ARCHIV1.TXT", ArchiveText(1, 2600));
  t.WriteFile("ARCHIV2.TXT", ArchiveText(2, 2600));
  t.Start({{"velkora-setup", {}, "SETUP"}, {"velkora-view", {"A:"}, "STATUS"}});
  // diskette 1, diskette 2, then diskette 1 again for the disk map
  ASSERT_NO_FATAL_FAILURE(RunDemoBuildToTheLastQuestion(t, {1, 2, 1}));
  t.Keys("n");
  ASSERT_TRUE(WaitForText("(ESC) = A B B R U C H")) << t.Screen();
  t.Keys("Escape");
  ASSERT_NO_FATAL_FAILURE(WalkThroughInfo());
  // INFO lies on the second diskette.
  ASSERT_TRUE(WaitForText("Bitte die  2. Diskette ins Laufwerk (A:) einlegen !!!")) << t.Screen();
  t.Keys("Enter");
  ASSERT_NO_FATAL_FAILURE(ReadInfoAndSearch());
  t.Keys("Escape");
  ASSERT_TRUE(WaitForText("│ Preisliste, Staffelpreise und Sonderangebote")) << t.Screen();
  t.Keys("Escape");
  t.Keys("Escape");
  t.Keys("Escape");
  ASSERT_TRUE(WaitForText("Den Katalog verlassen? (J/N)")) << t.Screen();
  t.Keys("j");
  ASSERT_TRUE(WaitForText("STATUS=0")) << t.Screen();
  EXPECT_NE(t.Screen().find("SETUP=0"), std::string::npos) << t.Screen();
}

// A folder given to the viewer to show may be a customer's stick: its platform.ini names no print
// command (any program) and no printer file (~/.bashrc) for F4. The settings are those of the
// folder the viewer is started in.
TEST_F(ViewerTerminal, AFolderToShowNamesNoPrintCommandOfItsOwn) {
  const std::string hacked = (t.Folder() / "geknackt").string();
  t.WriteFile("fremd.ini", "[printer]\ncommand = sh -c \"id > " + hacked + "\"\n");
  std::filesystem::create_directories(t.Folder() / "hier");
  t.WriteFile("hier/platform.ini", "[printer]\nfile = DRUCK.TXT\n");
  // The build makes the catalogue; then it gets the foreign platform.ini and is shown from
  // the folder beside it.
  t.RunBefore("if [ -f VELKORA.ASS ]; then cp fremd.ini platform.ini; cd hier; fi");
  t.Start({{"velkora-setup", {}, "SETUP"}, {"velkora-view", {".."}, "STATUS"}});
  ASSERT_NO_FATAL_FAILURE(RunDemoBuildToTheLastQuestion(t, {1}));
  t.Keys("n");
  ASSERT_TRUE(WaitForText("(ESC) = A B B R U C H")) << t.Screen();
  t.Keys("Escape");
  ASSERT_NO_FATAL_FAILURE(WalkThroughInfo());
  ASSERT_TRUE(WaitForText("Sätze: 71  Satz: 1")) << t.Screen();
  t.Keys("F4");
  ASSERT_TRUE(WaitForText("Der Text ist gedruckt: hier/DRUCK.TXT")) << t.Screen();
  EXPECT_FALSE(t.FileExists("geknackt"));
  EXPECT_NE(t.ReadFile("hier/DRUCK.TXT").find("Versand"), std::string::npos);
  EXPECT_FALSE(t.FileExists("LPT1.PRN"));
  t.Keys("Enter");
  t.Keys("Escape");
  t.Keys("Escape");
  t.Keys("Escape");
  t.Keys("Escape");
  ASSERT_TRUE(WaitForText("Den Katalog verlassen? (J/N)")) << t.Screen();
  t.Keys("j");
  ASSERT_TRUE(WaitForText("STATUS=0")) << t.Screen();
}
