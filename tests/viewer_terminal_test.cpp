// The real programs in tmux at 80x25: a build of the demo catalogue with velkora-setup, J to the
// last question starts velkora-view through the command VELKORA; and velkora-view on the first
// diskette of a two-diskette set. Skipped where tmux or mtools is missing.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "diskette_images.h"
#include "platform/cp437.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A file that cannot be opened reads as an empty string.
std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A CR LF source file as the reader shows it: control bytes out, TABs to stops of 8, 80 columns,
// no trailing blanks; as UTF-8.
std::vector<std::string> ShownLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    // A last line without CR LF runs to the end of the text; start then passes the size and the
    // loop ends.
    if (end == std::string::npos) end = bytes.size();
    std::string kept;
    for (char c : bytes.substr(start, end - start))
      if (c == '\t' || static_cast<unsigned char>(c) >= 32) kept += c;
    // Cut before the TABs are expanded and once more after it, since each TAB may add up to 8
    // columns.
    kept = kept.substr(0, 80);
    std::string out;
    for (char c : kept) {
      if (c != '\t') {
        out += c;
        continue;
      }
      // At least one blank, then up to the next multiple of 8: after "ab" six blanks, after 8
      // characters eight more.
      do out += ' ';
      while (out.size() % 8 != 0);
    }
    out = out.substr(0, 80);
    // On a line of blanks nothing is found, and npos + 1 is 0, so the whole line is erased.
    out.erase(out.find_last_not_of(' ') + 1);
    // Converted last, because the columns above are counted as one byte each, which UTF-8 does not
    // keep to.
    lines.push_back(Cp437ToUtf8(out));
    start = end + 2;
  }
  return lines;
}

std::string ArchiveText(int number, int lines) {
  std::string text;
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  for (int line = 1; line <= lines; ++line) {
    std::string row = "Archiv " + std::to_string(number) + " Zeile " + std::to_string(line) + ": ";
    // Fills the row to 78 characters, 80 bytes with CR LF. Letters side by side always differ, so
    // they leave no runs to shorten, and the start moves on by one letter from row to row.
    for (int i = 0; row.size() < 78; ++i) row += letters[static_cast<std::size_t>((line + i) % 26)];
    text += row + "\r\n";
  }
  return text;
}

// Gives each test a folder with a copy of the demo and a tmux server of its own. Start runs a
// script in the pane, Build answers the setup's questions, and WalkThroughInfo and
// ReadInfoAndSearch go through the viewer. Keys does not wait for anything, so the helpers look
// for the text of a screen with WaitForText before they answer it.
class ViewerTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HostHasTool("tmux")) GTEST_SKIP() << "tmux is missing";
    SKIP_WITHOUT_MTOOLS();
    // mkdtemp writes the real name over the six X in place, so the string has to be writable and
    // is the folder's path afterwards.
    std::string pattern = (fs::temp_directory_path() / "velkora-view-term-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // -f /dev/null keeps the user's tmux settings out, and the socket in the folder keeps this
    // server apart from others, so that kill-server ends only this one.
    tmux_ = "tmux -u -f /dev/null -S " + Quoted(folder_ / "tmux.sock");
    for (const auto& entry : fs::directory_iterator(fs::path(VELKORA_SOURCE_DIR) / "demo")) {
      std::string name = entry.path().filename().string();
      if (name.front() != '.' && name != "README.md") fs::copy_file(entry.path(), folder_ / name);
    }
    // Set up once already: the target drive is A:.
    std::string parameters = ReadHostFile(folder_ / "VA004D17.DAT");
    // The file is read completely before it is opened for writing, which empties it. Only the
    // first two bytes change, from "@:" to "A:".
    ASSERT_EQ(parameters.substr(0, 2), "@:");
    std::ofstream(folder_ / "VA004D17.DAT", std::ios::binary) << "A:" << parameters.substr(2);
  }
  void TearDown() override {
    // Runs after a skipped SetUp as well; then there is no folder and no server to remove.
    if (folder_.empty()) return;
    RunOnHost(tmux_ + " kill-server");
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Runs the shell lines in the pane, in the catalogue folder.
  void Start(const std::string& script) {
    // The sleep keeps the pane open after the programs have ended, so that their last screen and
    // the STATUS line can still be read. The stream is a temporary and closes with this statement,
    // so the script is complete before the shell starts.
    std::ofstream(folder_ / "run.sh") << script << "exec sleep 600\n";
    RunOnHost(tmux_ + " new-session -d -x 80 -y 25 -s view -c " + Quoted(folder_) +
              " 'sh ./run.sh'");
  }
  static std::string Program(const char* name) {
    return "env TERM=tmux-256color LANG=C.UTF-8 '" + std::string(VELKORA_BINARY_DIR) + "/" + name +
           "'";
  }
  // Takes tmux key names separated by blanks, such as "Enter" or "F5"; a single letter is typed as
  // it is.
  void Keys(const std::string& names) { RunOnHost(tmux_ + " send-keys -t view " + names); }
  std::string Screen() { return RunOnHost(tmux_ + " capture-pane -p -t view").output; }
  // Rows count from 1. Trailing blanks are cut, and a row past the end of the screen gives an
  // empty string.
  std::string Row(int row) {
    std::string screen = Screen();
    std::size_t start = 0;
    for (int i = 1; i < row && start != std::string::npos; ++i) {
      start = screen.find('\n', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return "";
    std::string line = screen.substr(start, screen.find('\n', start) - start);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  }
  bool WaitForText(const std::string& text, std::chrono::milliseconds limit = 15000ms) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    // One last look, for a text that appeared during the final sleep.
    return Screen().find(text) != std::string::npos;
  }

  // F3 in velkora-setup: both questions, no comparison table, then RETURN for every diskette.
  void Build(int diskettePrompts) {
    ASSERT_TRUE(WaitForText("einrichten ? (J/N)")) << Screen();
    Keys("J");
    ASSERT_TRUE(WaitForText("(F 3) = Einrichtung starten")) << Screen();
    Keys("F3");
    ASSERT_TRUE(WaitForText("Sind genügend formatierte Disketten vorbereitet ? (J/N)")) << Screen();
    Keys("J");
    ASSERT_TRUE(WaitForText("Sind alle Ihre Info- und Angebotsdateien fertig ? (J/N)")) << Screen();
    Keys("J");
    ASSERT_TRUE(WaitForText("Vergleichstabelle", 30000ms)) << Screen();
    Keys("0");
    for (int i = 0; i < diskettePrompts; ++i) {
      ASSERT_TRUE(WaitForText("Diskette ins Laufwerk (A:) einlegen !!! (RETURN=START)", 30000ms))
          << Screen();
      Keys("Enter");
      // The prompt for the next diskette has the same words as the last one. Waiting for the
      // writing in between makes sure that the old prompt, still on the screen, is not answered
      // twice.
      if (i + 1 < diskettePrompts) {
        ASSERT_TRUE(WaitForText("Schreibe Disknummer", 30000ms)) << Screen();
      }
    }
    ASSERT_TRUE(WaitForText("  Soll VELKORA.EXE gleich aufgerufen werden ?  (J/N)", 60000ms))
        << Screen();
  }

  // The rubric menu, INFO from it in the reader (row by row as the source has it), the search.
  void WalkThroughInfo() {
    ASSERT_TRUE(WaitForText(" ANGEBOTE  BESTELLUNG  PROGRAMM  INSTALL  FEIERABEND")) << Screen();
    Keys("a");
    ASSERT_TRUE(WaitForText("│ Werkzeuge und Lernprogramme")) << Screen();
    EXPECT_TRUE(Row(3).starts_with("│ Allgemeines: Versand und Bestellung │")) << Screen();
    EXPECT_TRUE(Row(4).starts_with("│ Freizeit: Spiele und Grafik         │")) << Screen();
    EXPECT_TRUE(Row(5).starts_with("│ Werkzeuge und Lernprogramme         │")) << Screen();
    Keys("Enter");
    ASSERT_TRUE(WaitForText("│ Informationen zum Versand und zur Bestellung")) << Screen();
    // Opens INFO and returns without waiting, because what comes next depends on the test: the
    // reader at once, or first a request for the second diskette.
    Keys("Enter");
  }
  void ReadInfoAndSearch() {
    ASSERT_TRUE(WaitForText("Sätze: 71  Satz: 1")) << Screen();
    // The expected rows come from the source file itself. Record 1 stands on row 2, so rows 2 to
    // 24 show the first 23 records.
    std::vector<std::string> source = ShownLines(ReadHostFile(folder_ / "INFO.TXT"));
    for (int row = 2; row <= 24; ++row)
      EXPECT_EQ(Row(row), source[static_cast<std::size_t>(row - 2)]) << row;
    EXPECT_EQ(Row(25),
              "  [F1]INFO [F4]DRUCK [F5]WORTE [F6]SUCHE [◄][▲][«][↑] - [↓][»][▼][►] [ESC]ENDE");
    Keys("F5");
    ASSERT_TRUE(WaitForText("Suchworte (bis zu drei, je bis 30 Zeichen)")) << Screen();
    // The mixed case shows that the search does not mind capitals. The three RETURNs go through
    // the three word fields, two of them left empty.
    Keys("v i R e N s U c H Enter Enter Enter");
    ASSERT_TRUE(WaitForText("Satz: 20")) << Screen();
    EXPECT_EQ(Row(21), source[19]);  // record 20 stands on row 21
  }

  // Stays empty until mkdtemp has succeeded; TearDown relies on that.
  fs::path folder_;
  // The start of every tmux command, with the options that lead to this test's server.
  std::string tmux_;
};

}  // namespace

TEST_F(ViewerTerminal, AfterTheDemoBuildJStartsTheViewerOnTheCatalogue) {
  // The viewer runs from within the setup here, so STATUS appears only after both have ended and
  // shows the exit code of the setup.
  Start(Program("velkora-setup") + "\necho \"STATUS=$?\"\n");
  Build(1);
  Keys("j");
  WalkThroughInfo();
  ReadInfoAndSearch();
  // ESC leads back out: reader, file menu, rubric menu, bar, and the viewer ends.
  Keys("Escape");
  ASSERT_TRUE(WaitForText("│ Preisliste, Staffelpreise und Sonderangebote")) << Screen();
  Keys("Escape");
  ASSERT_TRUE(WaitForText("│ Freizeit: Spiele und Grafik")) << Screen();
  Keys("Escape");
  Keys("Escape");
  ASSERT_TRUE(WaitForText("STATUS=0")) << Screen();
}

TEST_F(ViewerTerminal, FromTheFirstDisketteOfATwoDisketteSet) {
  // Small diskettes and two long archives, each 2600 rows of 80 bytes or 208,000 bytes, make the
  // catalogue too large for a single one.
  std::ofstream(folder_ / "platform.ini") << "[drive A]\nformat = 360\n";
  std::ofstream(folder_ / "ARCHIV1.TXT", std::ios::binary) << ArchiveText(1, 2600);
  std::ofstream(folder_ / "ARCHIV2.TXT", std::ios::binary) << ArchiveText(2, 2600);
  Start(Program("velkora-setup") + "\necho \"SETUP=$?\"\n" + Program("velkora-view") +
        " A:\necho \"STATUS=$?\"\n");
  Build(3);  // diskette 1, diskette 2, then diskette 1 again for the disk map
  // Declines the start from the setup; ESC then ends it, and the script goes on to velkora-view
  // with drive A:.
  Keys("n");
  ASSERT_TRUE(WaitForText("(ESC) = A B B R U C H")) << Screen();
  Keys("Escape");
  WalkThroughInfo();
  // INFO lies on the second diskette.
  ASSERT_TRUE(WaitForText("Bitte die  2. Diskette ins Laufwerk (A:) einlegen !!!")) << Screen();
  Keys("Enter");
  ReadInfoAndSearch();
  Keys("Escape");
  ASSERT_TRUE(WaitForText("│ Preisliste, Staffelpreise und Sonderangebote")) << Screen();
  Keys("Escape");
  Keys("Escape");
  Keys("Escape");
  ASSERT_TRUE(WaitForText("STATUS=0")) << Screen();
  // Printed before the viewer took the screen, so it is looked for once the viewer has ended.
  EXPECT_NE(Screen().find("SETUP=0"), std::string::npos) << Screen();
}
