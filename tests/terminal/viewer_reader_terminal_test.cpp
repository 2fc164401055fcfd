// The viewer in tmux as a Linux reader uses it: the window too small and Esc, q or Ctrl-C, the
// search across the texts of a large catalogue, the mouse as the terminal reports it, the
// reader's keys, Ctrl-Z and the job going on, the search box's frame, the picture in the middle of
// a larger window; and the PC colours where TERM promises fewer than the terminal draws.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "catalogue_build/control_file.h"
#include "catalogue_build/text_conversion.h"
#include "demo_catalogue.h"
#include "parameter_set/parameters.h"
#include "platform/text/cp437.h"
#include "session.h"
#include "tmux_harness.h"

using namespace std::chrono_literals;

namespace {

constexpr const char* kBar = " ANGEBOTE  BESTELLUNG  PROGRAMM  INSTALL  FEIERABEND";

// The character of a row (UTF-8) at a column from 1.
std::u32string Cells(const std::string& utf8) {
  std::u32string cells;
  for (std::size_t i = 0; i < utf8.size();) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? byte : byte & (0x7F >> length);
    for (int k = 1; k < length && i + static_cast<std::size_t>(k) < utf8.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
    cells += code;
    i += static_cast<std::size_t>(length);
  }
  return cells;
}
char32_t CellAt(const std::string& row, int column) {
  std::u32string cells = Cells(row);
  return column <= static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(column - 1)]
                                                  : U' ';
}

// An SGR mouse report as a terminal sends it: button, column and row from 1.
std::string MouseBytes(int button, int column, int row) {
  std::string report = "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" +
                       std::to_string(row) + "M";
  std::string hex;
  for (unsigned char c : report) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02x ", c);
    hex += pair;
  }
  return hex;
}

class ViewerReaderTerminal : public ::testing::Test {
 protected:
  void SetUp() override { SKIP_WITHOUT_TMUX(); }

  // The demo catalogue built in the session's folder, shown by velkora-view from there.
  void StartOnDemo(const std::string& term = "tmux-256color") {
    BuildDemo(catalogue_);
    t.Start({{"velkora-view", {catalogue_.Folder().string()}, "STATUS"}}, term);
    ASSERT_TRUE(t.WaitForText(kBar)) << t.Screen();
  }
  void OpenInfo() {
    t.Keys("a");
    ASSERT_TRUE(t.WaitForText("│ Werkzeuge und Lernprogramme")) << t.Screen();
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitForText("│ Informationen zum Versand und zur Bestellung")) << t.Screen();
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitForText("Sätze: 71  Satz: 1")) << t.Screen();
  }
  bool WaitForRecord(int record) {
    return t.WaitFor([&] { return t.Row(1).ends_with("Satz: " + std::to_string(record)); });
  }
  void LeaveAndEnd() {
    t.Keys("Escape");
    ASSERT_TRUE(t.WaitForText("Den Katalog verlassen? (J/N)")) << t.Screen();
    t.Keys("j");
    t.ExpectTerminalGivenBack(0);
  }

  Session catalogue_;
  TmuxTerminal t;
};

// Esc, q and Ctrl-C end the viewer while its window is too small, as its notice says; nothing
// of its screens stays.
TEST_F(ViewerReaderTerminal, SmallWindowEndsOnEscQOrCtrlC) {
  BuildDemo(catalogue_);
  for (const char* key : {"Escape", "q", "C-c"}) {
    SCOPED_TRACE(key);
    TmuxTerminal pane;
    pane.Start({{"velkora-view", {catalogue_.Folder().string()}, "STATUS"}});
    ASSERT_TRUE(pane.WaitForText(kBar)) << pane.Screen();
    pane.Resize(60, 20);
    ASSERT_TRUE(pane.WaitForText("Bitte das Terminal auf mindestens")) << pane.Screen();
    // The notice names the keys that still act.
    EXPECT_NE(pane.Screen().find("ESC, q oder Strg+C beendet das Programm."), std::string::npos)
        << pane.Screen();
    pane.Keys(key);
    ASSERT_TRUE(pane.WaitForText("STATUS=0")) << pane.Screen();
    std::string screen = pane.Screen();
    EXPECT_EQ(screen.find("ANGEBOTE"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Bitte das Terminal"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("░"), std::string::npos) << screen;
  }
}

// A window too small from the start: the notice names the keys too, and q ends the viewer.
TEST_F(ViewerReaderTerminal, WindowTooSmallFromTheStartNamesTheKeys) {
  BuildDemo(catalogue_);
  t.RunBefore("stty rows 20 cols 60");
  t.Start({{"velkora-view", {catalogue_.Folder().string()}, "STATUS"}});
  ASSERT_TRUE(t.WaitForText("ESC, q oder Strg+C beendet das Programm.")) << t.Screen();
  t.Keys("q");
  ASSERT_TRUE(t.WaitForText("STATUS=0")) << t.Screen();
}

// Keys typed while the window is too small are dropped: after the resize the bar is as it was.
TEST_F(ViewerReaderTerminal, KeysTypedWhileTheWindowIsTooSmallAreDropped) {
  ASSERT_NO_FATAL_FAILURE(StartOnDemo());
  t.Resize(60, 20);
  ASSERT_TRUE(t.WaitForText("Bitte das Terminal auf mindestens")) << t.Screen();
  t.Keys("a Enter Enter PageDown");
  std::this_thread::sleep_for(200ms);
  t.Resize(80, 25);
  ASSERT_TRUE(t.WaitForText(kBar)) << t.Screen();
  EXPECT_FALSE(t.WaitForText("│ Werkzeuge und Lernprogramme", 500ms)) << t.Screen();
  EXPECT_EQ(t.Screen().find("Sätze:"), std::string::npos) << t.Screen();
  ASSERT_NO_FATAL_FAILURE(LeaveAndEnd());
}

// A catalogue of 50 texts of 300 to 5000 lines; "Nadelwald" stands in three of them.
TEST_F(ViewerReaderTerminal, SearchAcrossTheTextsOfALargeCatalogue) {
  CopyDemo(catalogue_.Folder());
  struct Place {
    int text, line;
  };
  const Place kPlaces[] = {{7, 100}, {23, 2000}, {48, 4500}};
  std::string menu;
  for (int text = 1; text <= 50; ++text) {
    if (text % 17 == 1) menu += "══ Rubrik\r\n         " + std::string(1, static_cast<char>('A' + text / 17)) +
                                " Texte ab " + std::to_string(text) + "\r\n";
    char name[16];
    std::snprintf(name, sizeof name, "T%02d", text);
    char hotkey = static_cast<char>('A' + (text - 1) % 17);
    menu += std::string(name) + "      " + hotkey + " Text " + std::string(name + 1) + "\r\n";
    int lines = 300 + (text - 1) * 4700 / 49;
    std::string body;
    for (int line = 1; line <= lines; ++line) {
      std::string row = "Zeile " + std::to_string(line) + " von Text " + std::to_string(text);
      for (const Place& place : kPlaces)
        if (place.text == text && place.line == line) row += ": ein Nadelwald im Norden";
      body += row + "\r\n";
    }
    catalogue_.WriteFile(std::string(name) + ".TXT", body);
  }
  catalogue_.WriteFile("VELKORA.MEN", Cp(menu));
  LoadParameters();
  ASSERT_TRUE(ConvertTextFiles());
  ASSERT_TRUE(WriteControlFile());

  t.Start({{"velkora-view", {catalogue_.Folder().string()}, "STATUS"}});
  ASSERT_TRUE(t.WaitForText(kBar)) << t.Screen();
  t.Keys("/");
  ASSERT_TRUE(t.WaitForText("Suchworte (bis zu drei")) << t.Screen();
  t.Literal("nadelWALD");
  t.Keys("Enter Enter Enter");
  ASSERT_TRUE(t.WaitForText("3 Treffer in 3 Texten", 20000ms)) << t.Screen();
  for (std::size_t i = 0; i < 3; ++i) {
    std::string row = t.Row(2 + static_cast<int>(i));
    char title[16];
    std::snprintf(title, sizeof title, " Text %02d", kPlaces[i].text);
    EXPECT_TRUE(row.starts_with(title)) << row;
    EXPECT_NE(row.find(std::to_string(kPlaces[i].line) + "  Zeile " +
                       std::to_string(kPlaces[i].line) + " von Text"),
              std::string::npos)
        << row;
  }
  t.Keys("Down Enter");
  ASSERT_TRUE(WaitForRecord(2000)) << t.Screen();
  EXPECT_TRUE(t.Row(1).starts_with(" Text 23")) << t.Row(1);
  EXPECT_EQ(t.Row(2), "Zeile 2000 von Text 23: ein Nadelwald im Norden");
  // n goes on into the next text that holds the word.
  t.Keys("n");
  ASSERT_TRUE(WaitForRecord(4500)) << t.Screen();
  EXPECT_TRUE(t.Row(1).starts_with(" Text 48")) << t.Row(1);
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitForText("3 Treffer in 3 Texten")) << t.Screen();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitForText(kBar)) << t.Screen();
  ASSERT_NO_FATAL_FAILURE(LeaveAndEnd());
}

// Mouse reports as the terminal sends them: reporting is on while the viewer runs, a click opens
// the bar's item and a menu entry, the wheel scrolls the text, a click on [ESC] leaves it.
TEST_F(ViewerReaderTerminal, MouseClicksAndTheWheel) {
  ASSERT_NO_FATAL_FAILURE(StartOnDemo());
  ASSERT_TRUE(t.WaitFor([&] { return t.Query("#{mouse_sgr_flag}") == "1"; }))
      << t.Query("#{mouse_sgr_flag}");
  t.Bytes(MouseBytes(0, 14, 1));  // BESTELLUNG
  ASSERT_TRUE(t.WaitForText("│ Absender eingeben")) << t.Screen();
  t.Bytes(MouseBytes(0, 4, 1));  // ANGEBOTE, while the order menu is open
  ASSERT_TRUE(t.WaitForText("│ Werkzeuge und Lernprogramme")) << t.Screen();
  EXPECT_EQ(t.Screen().find("Absender eingeben"), std::string::npos) << t.Screen();
  int rubricRow = 0;
  for (int row = 1; row <= 25; ++row)
    if (t.Row(row).find("Allgemeines: Versand und Bestellung") != std::string::npos) rubricRow = row;
  ASSERT_GT(rubricRow, 0) << t.Screen();
  t.Bytes(MouseBytes(0, 10, rubricRow));
  ASSERT_TRUE(t.WaitForText("│ Informationen zum Versand und zur Bestellung")) << t.Screen();
  int entryRow = 0;
  for (int row = 1; row <= 25; ++row)
    if (t.Row(row).find("Informationen zum Versand und zur Bestellung") != std::string::npos)
      entryRow = row;
  std::size_t at = t.Row(entryRow).find("Informationen zum Versand");
  t.Bytes(MouseBytes(0, static_cast<int>(Cells(t.Row(entryRow).substr(0, at)).size()) + 2,
                     entryRow));
  ASSERT_TRUE(t.WaitForText("Sätze: 71  Satz: 1")) << t.Screen();
  // The wheel: three lines a turn, down and up.
  t.Bytes(MouseBytes(65, 40, 10));
  ASSERT_TRUE(WaitForRecord(4)) << t.Screen();
  t.Bytes(MouseBytes(65, 40, 10) + MouseBytes(65, 40, 10) + MouseBytes(64, 40, 10));
  ASSERT_TRUE(WaitForRecord(7)) << t.Screen();
  // A click on [ESC] of the key line leads back to the file menu.
  std::string keyLine = t.Row(25);
  int esc = static_cast<int>(Cells(keyLine.substr(0, keyLine.find("ESC"))).size()) + 1;
  t.Bytes(MouseBytes(0, esc, 25));
  ASSERT_TRUE(t.WaitFor([&] { return t.Screen().find("Sätze:") == std::string::npos; }))
      << t.Screen();
  t.Keys("Escape Escape");
  ASSERT_NO_FATAL_FAILURE(LeaveAndEnd());
  EXPECT_EQ(t.Query("#{mouse_sgr_flag}"), "0") << "mouse reporting is off at the end";
}

// The list of hits as its key line says: a click on [▼] pages on, b pages back like PgUp, a
// click on [ESC] leaves the list.
TEST_F(ViewerReaderTerminal, HitListKeyLineIsClickable) {
  ASSERT_NO_FATAL_FAILURE(StartOnDemo());
  t.Keys("/");
  ASSERT_TRUE(t.WaitForText("Suchworte (bis zu drei")) << t.Screen();
  t.Literal("Diskette");
  t.Keys("Enter Enter Enter");
  ASSERT_TRUE(t.WaitForText("27 Treffer in 5 Texten")) << t.Screen();
  ASSERT_TRUE(t.Row(2).find("  9  Herzlich willkommen") != std::string::npos) << t.Screen();
  auto columnOf = [&](const std::string& label) {
    std::string keyLine = t.Row(25);
    return static_cast<int>(Cells(keyLine.substr(0, keyLine.find(label))).size()) + 1;
  };
  t.Bytes(MouseBytes(0, columnOf("▼"), 25));
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(2).find(" 42  Zu den Diskettenpreisen") !=
                                     std::string::npos; }))
      << t.Screen();
  t.Keys("b");
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(2).find("  9  Herzlich willkommen") !=
                                     std::string::npos; }))
      << t.Screen();
  t.Bytes(MouseBytes(0, columnOf("ESC"), 25));
  ASSERT_TRUE(t.WaitFor([&] { return t.Screen().find("Treffer in") == std::string::npos; }))
      << t.Screen();
  ASSERT_TRUE(t.WaitForText(kBar)) << t.Screen();
  ASSERT_NO_FATAL_FAILURE(LeaveAndEnd());
}

// Ctrl-L paints the menus and the list of hits again over what was scribbled on them.
TEST_F(ViewerReaderTerminal, CtrlLRepaintsTheMenusAndTheHitList) {
  ASSERT_NO_FATAL_FAILURE(StartOnDemo());
  auto scribbleAndRepaint = [&](const std::string& shown) {
    {
      std::ofstream tty(t.Query("#{pane_tty}"));
      tty << "\033[H\033[2JSCRIBBLE" << std::flush;
    }
    ASSERT_TRUE(t.WaitForText("SCRIBBLE")) << t.Screen();
    t.Keys("C-l");
    ASSERT_TRUE(t.WaitFor([&] { return t.Screen().find("SCRIBBLE") == std::string::npos; }))
        << shown << "\n" << t.Screen();
    EXPECT_TRUE(t.WaitForText(shown)) << t.Screen();
  };
  ASSERT_NO_FATAL_FAILURE(scribbleAndRepaint(kBar));
  t.Keys("a");
  ASSERT_TRUE(t.WaitForText("│ Werkzeuge und Lernprogramme")) << t.Screen();
  ASSERT_NO_FATAL_FAILURE(scribbleAndRepaint("│ Werkzeuge und Lernprogramme"));
  t.Keys("/");
  ASSERT_TRUE(t.WaitForText("Suchworte (bis zu drei")) << t.Screen();
  t.Literal("Diskette");
  t.Keys("Enter Enter Enter");
  ASSERT_TRUE(t.WaitForText("27 Treffer in 5 Texten")) << t.Screen();
  ASSERT_NO_FATAL_FAILURE(scribbleAndRepaint("27 Treffer in 5 Texten"));
  t.Keys("Escape Escape");
  ASSERT_TRUE(t.WaitFor([&] { return t.Screen().find("│ Werkzeuge") == std::string::npos; }));
  ASSERT_NO_FATAL_FAILURE(LeaveAndEnd());
}

// A signal that ends the viewer turns mouse reporting off with the rest of the terminal.
TEST_F(ViewerReaderTerminal, MouseReportingEndsWithASignal) {
  ASSERT_NO_FATAL_FAILURE(StartOnDemo());
  ASSERT_TRUE(t.WaitFor([&] { return t.Query("#{mouse_sgr_flag}") == "1"; }));
  ASSERT_TRUE(t.Signal(SIGTERM));
  ASSERT_TRUE(t.WaitForText("STATUS=143")) << t.Screen();
  EXPECT_EQ(t.Query("#{mouse_sgr_flag}"), "0");
  EXPECT_EQ(t.Query("#{mouse_standard_flag}"), "0");
}

// The keys a reader of less tries, each with what it does.
TEST_F(ViewerReaderTerminal, TheReaderKeysOfALinuxReader) {
  ASSERT_NO_FATAL_FAILURE(StartOnDemo());
  ASSERT_NO_FATAL_FAILURE(OpenInfo());
  struct Step {
    const char* keys;
    int record;
  };
  const Step kSteps[] = {
      {"Space", 24}, {"Space", 47}, {"b", 24}, {"G", 71}, {"g", 1}, {"End", 71},
      {"Home", 1},   {"Down", 2},   {"Down", 3}, {"Up", 2}, {"PageDown", 25},
  };
  for (const Step& step : kSteps) {
    t.Keys(step.keys);
    ASSERT_TRUE(WaitForRecord(step.record)) << step.keys << "\n" << t.Screen();
  }
  // Down scrolled the page: the current record stands in the same row as before.
  // Ctrl-L paints the screen again over what was scribbled on it.
  {
    std::ofstream tty(t.Query("#{pane_tty}"));
    tty << "\033[H\033[2JSCRIBBLE" << std::flush;
  }
  ASSERT_TRUE(t.WaitForText("SCRIBBLE")) << t.Screen();
  t.Keys("C-l");
  ASSERT_TRUE(t.WaitFor([&] { return t.Screen().find("SCRIBBLE") == std::string::npos; }))
      << t.Screen();
  EXPECT_TRUE(t.Row(1).ends_with("Satz: 25")) << t.Screen();
  // / asks for the words of the search across texts; n with them finds the next line.
  t.Keys("/");
  ASSERT_TRUE(t.WaitForText("Suchworte (bis zu drei")) << t.Screen();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor([&] { return t.Screen().find("Suchworte (bis") == std::string::npos; }))
      << t.Screen();
  t.Keys("g");
  ASSERT_TRUE(WaitForRecord(1)) << t.Screen();
  t.Keys("F5");
  ASSERT_TRUE(t.WaitForText("Suchworte (bis zu drei")) << t.Screen();
  t.Literal("Bestell");
  t.Keys("Enter Enter Enter");
  ASSERT_TRUE(t.WaitFor([&] { return !t.Row(1).ends_with("Satz: 1"); })) << t.Screen();
  std::string first = t.Row(1);
  t.Keys("n");
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(1) != first; })) << t.Screen();
  t.Keys("N");
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(1) == first; })) << t.Screen();
  // q leads back to the file menu.
  t.Keys("q");
  ASSERT_TRUE(t.WaitFor([&] { return t.Screen().find("Sätze:") == std::string::npos; }))
      << t.Screen();
  EXPECT_NE(t.Screen().find("│ Preisliste, Staffelpreise"), std::string::npos) << t.Screen();
  t.Keys("Escape Escape");
  ASSERT_NO_FATAL_FAILURE(LeaveAndEnd());
}

// Ctrl-Z stops the viewer as a job, the terminal given back; fg brings the text back whole. The
// viewer runs as a job of a shell with job control, which waits for the test's fg.
TEST_F(ViewerReaderTerminal, CtrlZStopsAndFgBringsTheTextBack) {
  BuildDemo(catalogue_);
  t.WriteFile("fg.wait", "");
  t.RunBefore("set -m; TERM=tmux-256color LANG=C.UTF-8 " VELKORA_BINARY_DIR "/velkora-view " +
              catalogue_.Folder().string() +
              "; while [ -e fg.wait ]; do sleep 0.1; done; fg; exit $?");
  t.Start({{"velkora-view", {}, "STATUS"}});
  ASSERT_TRUE(t.WaitForText(kBar)) << t.Screen();
  ASSERT_NO_FATAL_FAILURE(OpenInfo());
  t.Keys("Space");
  ASSERT_TRUE(WaitForRecord(24)) << t.Screen();
  std::vector<std::string> before = t.Rows();
  // The viewer is the job shell's child.
  pid_t shell = t.ProgramPid();
  std::ifstream children("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) +
                         "/children");
  pid_t viewer = 0;
  children >> viewer;
  ASSERT_GT(viewer, 0);
  t.Keys("C-z");
  auto stopped = [&] {
    std::ifstream stat("/proc/" + std::to_string(viewer) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T';
  };
  ASSERT_TRUE(t.WaitFor(stopped)) << t.Screen();
  EXPECT_TRUE(t.WaitFor([&] { return t.Query("#{alternate_on}") == "0"; }))
      << "the terminal is given back while stopped";
  EXPECT_EQ(t.Query("#{mouse_sgr_flag}"), "0") << "no mouse reports while stopped";
  std::filesystem::remove(t.Folder() / "fg.wait");  // fg
  ASSERT_TRUE(t.WaitFor([&] { return t.Rows() == before; })) << t.Screen();
  EXPECT_EQ(t.Query("#{alternate_on}"), "1");
  EXPECT_TRUE(t.WaitFor([&] { return t.Query("#{mouse_sgr_flag}") == "1"; }));
  t.Keys("Space");
  ASSERT_TRUE(WaitForRecord(47)) << t.Screen();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor([&] { return t.Screen().find("Sätze:") == std::string::npos; }));
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitForText("│ Freizeit: Spiele und Grafik")) << t.Screen();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor([&] { return t.Screen().find("│ Freizeit") == std::string::npos; }));
  ASSERT_NO_FATAL_FAILURE(LeaveAndEnd());
}

// The search box's right border stands at every row, empty and with words of full length.
TEST_F(ViewerReaderTerminal, TheSearchBoxKeepsItsRightBorder) {
  ASSERT_NO_FATAL_FAILURE(StartOnDemo());
  ASSERT_NO_FATAL_FAILURE(OpenInfo());
  t.Keys("F5");
  ASSERT_TRUE(t.WaitForText("Suchworte (bis zu drei")) << t.Screen();
  for (int round = 0; round < 2; ++round) {
    int top = 0;
    for (int row = 1; row <= 25; ++row)
      if (t.Row(row).find("Suchworte (bis zu drei") != std::string::npos) top = row - 1;
    ASSERT_GT(top, 0);
    std::u32string heading = Cells(t.Row(top + 1));
    int left = static_cast<int>(heading.find(U"Suchworte")) + 1 - 3;
    for (int row = top; row <= top + 8; ++row) {
      char32_t expected = row == top ? U'╗' : row == top + 8 ? U'╝' : U'║';
      EXPECT_EQ(CellAt(t.Row(row), left + 51), expected) << "row " << row << "\n" << t.Screen();
    }
    t.Literal(std::string(30, 'W'));  // a word of full length
    ASSERT_TRUE(t.WaitForText(std::string(30, 'W'))) << t.Screen();
  }
  t.Keys("Escape Escape Escape Escape");
  ASSERT_NO_FATAL_FAILURE(LeaveAndEnd());
}

// At 100x40 the picture stands in the middle, for the viewer and the set-up program alike.
TEST_F(ViewerReaderTerminal, InALargerWindowThePictureStandsInTheMiddle) {
  BuildDemo(catalogue_);
  t.Start({{"velkora-view", {catalogue_.Folder().string()}, "STATUS"},
           {"velkora-setup", {}, "SETUP"}});
  ASSERT_TRUE(t.WaitForText(kBar)) << t.Screen();
  t.Resize(100, 40);
  const std::string indent(10, ' ');
  ASSERT_TRUE(t.WaitFor([&] {
    std::vector<std::string> rows = t.AllRows();
    return rows.size() >= 8 && rows[7].starts_with(indent + kBar);
  })) << t.Screen();
  std::vector<std::string> rows = t.AllRows();
  for (int row = 0; row < 7; ++row) EXPECT_EQ(rows[static_cast<std::size_t>(row)], "") << row;
  EXPECT_TRUE(rows[31].starts_with(indent + " ")) << rows[31];  // the edition line, row 25
  EXPECT_NE(rows[31].find("Frühjahrs-Katalog"), std::string::npos) << rows[31];
  EXPECT_EQ(rows[32], "");
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor([&] {
    for (const std::string& row : t.AllRows())
      if (row.find("Den Katalog verlassen? (J/N)") != std::string::npos) return true;
    return false;
  })) << t.Screen();
  t.Keys("j");
  // The set-up program: its introduction in the middle too.
  ASSERT_TRUE(t.WaitFor([&] {
    for (const std::string& row : t.AllRows())
      if (row.find("einrichten ? (J/N)") != std::string::npos) return row.starts_with(indent);
    return false;
  })) << t.Screen();
}

}  // namespace
