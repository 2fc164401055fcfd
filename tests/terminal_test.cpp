// The real velkora-setup in tmux at 80x25: what the terminal shows, which keys arrive, and that the
// terminal is given back sane on every way out. Skipped where tmux is missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kProgram = VELKORA_BINARY_DIR "/velkora-setup";

const char* const kIntroduction[] = {
    "",
    "  VELKORA-SETUP 1.7.1  (c) 2026 Nordwind Software, Kiel",
    "  ════════════════════════════════════════════════════════════════════════════",
    "",
    "  Dieses Programm stellt Ihnen eine Reihe von Menüpunkten zur Verfügung,",
    "  mit denen Sie alle Parameter editieren und die Erstellung Ihrer Velkora-",
    "  Disketten vornehmen können.",
    "",
    "  Zum Erstellen der Velkora-Disketten werden Ihre ASCII-Info- und Angebots-",
    "  dateien (Je max. 5000 Sätze) zu Binärdateien convertiert und dabei verkürzt.",
    "  Ausserdem wird die Steuerdatei [VELKORA.ASS] aus den Parameter erzeugt.",
    "",
    "",
    "  ACHTUNG: Es werden die DOS-Befehle (DIR, LABEL, COPY) benutzt.",
    "",
    "",
    "  (c) 2026 Nordwind Software, Inh. Hanna Petersen",
    "                       Holtenauer Straße 118, 24105 Kiel",
    "                       Tel. 0431 / 55 87 30   Fax 0431 / 55 87 31",
    "",
    "",
    "  VELKORA-SYSTEM Version 1.7a einrichten ? (J/N)",
    "",
    "",
    "",
};

const char* const kMainMenu[] = {
    "",
    "  VELKORA-SETUP 1.7.1  (c) 2026 Nordwind Software, Kiel",
    "  ════════════════════════════════════════════════════════════════════════════",
    "",
    "              (F 1) = Anleitung",
    "              (F 2) = Einstellungen",
    "              (F 3) = Einrichtung starten",
    "              (F 4) = editiere Initialisierung",
    "              (F 5) = editiere Titel-Logo",
    "              (F 6) = VELKORA.MEN -Rubriken-/Dateienmenü /Editor: ",
    "              (F 7) = editiere Zahlungsarten-Menü",
    "              (F 8) = editiere Muster-Kundenadresse",
    "              (F 9) = editiere Datenträger-Menü mit Staffelpreisen",
    "              (F10) = editiere Datenträger-Farben-Menü",
    "",
    "              (ESC) = A B B R U C H",
    "",
    "  Für die Funktionen F3 und F6 bitte erst Einstellungen über F2 setzen.",
    "",
    "  ACHTUNG: Geänderte Parameter werden für das Programm VELKORA.EXE erst",
    "           aktiv, wenn über F3 eine neue Eingerichtung erfolgte.",
    "",
    "",
    "",
    "",
};

std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string RunAndRead(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    pclose(pipe);
  }
  return output;
}

std::string RightTrimmed(std::string line) {
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

// The program folder's parameter file with TargetDrive and EditorCommand set.
std::string ParameterFile(const std::string& drive, const std::string& editor) {
  std::string text = drive + "\r\n" + editor + "\r\n";
  for (int line = 3; line <= 190; ++line) text += "\r\n";
  return text + "***ENDE***\r\n";
}

// One tmux server of its own per test (socket in the test's folder), one 80x25 session in it.
// The pane runs a script that starts the program and afterwards reports its exit status and the
// terminal's modes, then keeps the pane open.
class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
    std::string pattern = (fs::temp_directory_path() / "velkora-term-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // Every tmux call is bounded as well, so that a stuck server cannot hang the test.
    tmux_ = "timeout 10 tmux -u -f /dev/null -S " + Quote((folder_ / "tmux.sock").string());
  }

  void TearDown() override {
    if (folder_.empty()) return;
    if (auto pid = ProgramPid(); pid > 0 && !Ended()) kill(pid, SIGKILL);
    RunAndRead(tmux_ + " kill-server");
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  bool FileExists(const std::string& name) const { return fs::exists(folder_ / name); }

  void Start(const std::string& term = "tmux-256color") {
    std::ostringstream script;
    script << "ulimit -c 0\n"
           << "stty -g > stty.before\n"
           << "sh -c 'echo $$ > program.pid; exec env TERM=\"$1\" LANG=C.UTF-8 \"$2\"' sh "
           << Quote(term) << " " << Quote(kProgram) << "\n"
           << "echo \"STATUS=$?\"\n"
           << "if [ \"$(stty -g)\" = \"$(cat stty.before)\" ]; then echo STTY-SAME; else echo "
              "STTY-CHANGED; fi\n"
           << "stty -a | tr ' ;' '\\n\\n' | grep -x -e '-\\{0,1\\}icanon' -e '-\\{0,1\\}echo' | "
              "tr '\\n' ' '; echo\n"
           << "echo PANE-DONE\n"
           << "exec sleep 60\n";
    WriteFile("run.sh", script.str());
    RunAndRead(tmux_ + " new-session -d -x 80 -y 25 -s velkora -c " + Quote(folder_.string()) +
               " 'sh ./run.sh'");
  }

  std::string Tmux(const std::string& arguments) { return RunAndRead(tmux_ + " " + arguments); }
  void Keys(const std::string& keyNames) { Tmux("send-keys -t velkora " + keyNames); }
  void Bytes(const std::string& hexBytes) { Tmux("send-keys -t velkora -H " + hexBytes); }

  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    std::istringstream text(Tmux("capture-pane -p -t velkora"));
    for (std::string line; std::getline(text, line);) rows.push_back(RightTrimmed(line));
    rows.resize(25);
    return rows;
  }
  std::string Screen() {
    std::string text;
    for (const auto& row : Rows()) text += row + "\n";
    return text;
  }
  std::string Row(int row) { return Rows()[static_cast<std::size_t>(row - 1)]; }
  // The colours (256-colour indices, -1 for the terminal's default) of every cell, read from
  // capture-pane -e, whose colour changes carry over from one line to the next; (-2, -2) for a
  // cell the capture does not reach.
  using ColourGrid = std::array<std::array<std::pair<int, int>, 80>, 25>;
  ColourGrid Colours() {
    ColourGrid grid;
    for (auto& row : grid) row.fill({-2, -2});
    std::string text = Tmux("capture-pane -p -e -N -t velkora");
    int foreground = -1, background = -1, y = 1, x = 1;
    for (std::size_t i = 0; i < text.size();) {
      if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
        std::size_t end = text.find_first_of("ABCDEFGHJKSTfmhlnsu", i + 2);
        if (end == std::string::npos) break;
        if (text[end] == 'm') {
          std::vector<int> numbers;
          std::istringstream parameters(text.substr(i + 2, end - i - 2));
          for (std::string number; std::getline(parameters, number, ';');)
            numbers.push_back(number.empty() ? 0 : std::stoi(number));
          if (numbers.empty()) numbers.push_back(0);
          for (std::size_t k = 0; k < numbers.size(); ++k) {
            int n = numbers[k];
            if ((n == 38 || n == 48) && k + 2 < numbers.size() && numbers[k + 1] == 5) {
              (n == 38 ? foreground : background) = numbers[k + 2];
              k += 2;
            } else if (n == 0) {
              foreground = background = -1;
            } else if (n == 39) {
              foreground = -1;
            } else if (n == 49) {
              background = -1;
            } else if (n >= 30 && n <= 37) {
              foreground = n - 30;
            } else if (n >= 40 && n <= 47) {
              background = n - 40;
            } else if (n >= 90 && n <= 97) {
              foreground = n - 90 + 8;
            } else if (n >= 100 && n <= 107) {
              background = n - 100 + 8;
            }
          }
        }
        i = end + 1;
        continue;
      }
      if (text[i] == '\n') {
        ++y;
        x = 1;
        ++i;
        continue;
      }
      if (y >= 1 && y <= 25 && x >= 1 && x <= 80)
        grid[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x - 1)] = {foreground,
                                                                                  background};
      ++x;
      ++i;
      while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return grid;
  }
  std::pair<int, int> Colours(int row, int column) {
    return Colours()[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }
  std::string Query(const std::string& format) {
    std::string value = Tmux("display-message -p -t velkora " + Quote(format));
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
  // The cursor as the program left it, counted from 1 like the system's screens.
  std::pair<int, int> Cursor() {
    std::string value = Query("#{cursor_y} #{cursor_x}");
    int y = -1, x = -1;
    std::sscanf(value.c_str(), "%d %d", &y, &x);
    return {y + 1, x + 1};
  }

  // Polls until the condition holds; bounded so that no test can hang.
  bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (condition()) return true;
      std::this_thread::sleep_for(15ms);
    }
    return condition();
  }
  bool WaitForText(const std::string& text, std::chrono::milliseconds limit = 5000ms) {
    return WaitFor([&] { return Screen().find(text) != std::string::npos; }, limit);
  }
  bool WaitForCursor(int row, int column) {
    return WaitFor([&] { return Cursor() == std::pair{row, column}; }, 2000ms);
  }

  pid_t ProgramPid() const {
    std::ifstream file(folder_ / "program.pid");
    pid_t pid = 0;
    file >> pid;
    return pid;
  }
  bool Ended() { return Screen().find("PANE-DONE") != std::string::npos; }

  // After the program has gone: the shell's screen is back and the modes are those from before.
  void ExpectTerminalGivenBack(const std::string& status) {
    ASSERT_TRUE(WaitForText("PANE-DONE")) << Screen();
    std::string screen = Screen();
    EXPECT_NE(screen.find("STATUS=" + status), std::string::npos) << screen;
    EXPECT_NE(screen.find("STTY-SAME"), std::string::npos) << screen;
    EXPECT_NE(screen.find("icanon echo"), std::string::npos) << screen;
    EXPECT_EQ(Query("#{alternate_on}"), "0") << "still on the alternate screen";
    EXPECT_EQ(Query("#{cursor_flag}"), "1") << "cursor left hidden";
  }

  fs::path folder_;
  std::string tmux_;
};

std::vector<std::string> Lines(const char* const (&rows)[25]) {
  return std::vector<std::string>(std::begin(rows), std::end(rows));
}

// The main menu with the editor command shown in the F6 line.
std::vector<std::string> MainMenuWith(const std::string& editor) {
  auto rows = Lines(kMainMenu);
  rows[9] += editor;
  return rows;
}

void ExpectScreen(const std::vector<std::string>& shown, const std::vector<std::string>& expected,
                  const std::string& what) {
  for (std::size_t row = 0; row < 25; ++row)
    EXPECT_EQ(shown[row], RightTrimmed(expected[row])) << what << ", row " << row + 1;
}

TEST_F(Terminal, IntroductionAndMainMenuReadAsQuotedAndEscapeSavesAndEnds) {
  for (const char* term : {"tmux-256color", "screen-256color"}) {
    SCOPED_TRACE(term);
    TearDown();
    SetUp();
    Start(term);
    ASSERT_TRUE(WaitForText("einrichten ? (J/N)")) << Screen();
    ExpectScreen(Rows(), Lines(kIntroduction), "introduction");
    // Blue on cyan, as the nearest colours of the 256: 19 is 0000af, 37 is 00afaf.
    EXPECT_EQ(Colours(5, 3), std::pair(19, 37));
    EXPECT_EQ(Colours(25, 80), std::pair(19, 37));

    Keys("j");
    ASSERT_TRUE(WaitForText("(ESC) = A B B R U C H")) << Screen();
    ExpectScreen(Rows(), MainMenuWith(""), "main menu");
    // Light cyan on blue: 87 is 5fffff.
    EXPECT_EQ(Colours(5, 15), std::pair(87, 19));
    EXPECT_EQ(Colours(25, 80), std::pair(87, 19));

    // Esc alone arrives at once, not after a terminal library's one-second wait.
    auto pressed = std::chrono::steady_clock::now();
    Keys("Escape");
    ASSERT_TRUE(WaitForText("DANN ERSTMAL TSCH\xC3\x9CSS...")) << Screen();
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, 900ms);
    ExpectTerminalGivenBack("0");
    EXPECT_TRUE(FileExists("VA004D17.DAT"));
  }
}

TEST_F(Terminal, FunctionKeysOpenTheirScreensAndUnlistedKeysRedrawTheMenu) {
  WriteFile("VA004D17.DAT", ParameterFile("A:", ""));
  Start();
  ASSERT_TRUE(WaitForText("(J/N)"));
  Keys("J");
  ASSERT_TRUE(WaitForText("(F 1) = Anleitung"));
  // Keys the menu does not list, in the forms terminals send them: the menu stays.
  Keys("Enter x Up Down Left Right Home End PageUp PageDown IC DC C-Left C-Right F11 Tab BSpace");
  Bytes("1b 4f 48 1b 5b 48 1b 5b 31 7e 1b 5b 34 7e 1b 4f 64 1b 5b 35 5e");
  Keys("F1");
  ASSERT_TRUE(WaitForText("Eine ausf\xC3\xBChrliche Anleitung")) << Screen();
  Keys("Enter");
  ASSERT_TRUE(WaitForText("Alle Eingaben sind")) << Screen();
  Keys("Enter");
  ASSERT_TRUE(WaitForText("(F 1) = Anleitung")) << Screen();
  Keys("F2");
  ASSERT_TRUE(WaitForText("Ziel-Diskettenlaufwerk")) << Screen();
  // Yellow on brown: brown is af5f00 (130), not olive; the field is white on light grey.
  EXPECT_EQ(Colours(5, 3), std::pair(227, 130));
  EXPECT_EQ(Colours(5, 34), std::pair(231, 248));
  Keys("Enter Enter");
  ASSERT_TRUE(WaitForText("(F 1) = Anleitung")) << Screen();

  // F4 shows the colour chart from row 15 once its first fields are passed: every attribute in
  // the nearest 256-colour of its VGA colours, bright backgrounds included.
  Keys("F4");
  ASSERT_TRUE(WaitForText("ALLGEMEINE INSTALLATION")) << Screen();
  ASSERT_TRUE(WaitFor([&] {
    if (Row(22).find(" 127") != std::string::npos) return true;
    Keys("Enter");
    return false;
  })) << Screen();
  constexpr int kNearest[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                240, 63, 83, 87, 203, 207, 227, 231};
  ColourGrid grid = Colours();
  for (int attribute = 0; attribute < 128; ++attribute) {
    int row = 15 + attribute / 16;
    int column = 5 * (attribute % 16) + 2;
    EXPECT_EQ(grid[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)],
              std::pair(kNearest[attribute % 16], kNearest[attribute / 16]))
        << "attribute " << attribute;
  }
}

TEST_F(Terminal, CursorKeysOfEveryFormReachTheLineEditor) {
  WriteFile("VA004D17.DAT", ParameterFile("A:", "AB CD"));
  Start();
  ASSERT_TRUE(WaitForText("(J/N)"));
  Keys("j");
  ASSERT_TRUE(WaitForText("(F 1) = Anleitung"));
  Keys("F2");
  ASSERT_TRUE(WaitForText("Editor f\xC3\xBCr Parameter-Dateien"));
  Keys("Enter");  // keeps the drive A
  // The editor field starts at row 7, column 34, the cursor behind "AB CD".
  ASSERT_TRUE(WaitForCursor(7, 39)) << Screen();
  struct Step {
    std::string keys;  // tmux key names, or "hex:" and raw bytes
    int column;
  };
  const Step kSteps[] = {
      {"C-Left", 37},
      {"C-Left", 34},
      {"C-Right", 37},
      {"hex:1b 4f 64", 34},
      {"hex:1b 4f 63", 37},
      {"hex:1b 5b 35 44", 34},
      {"End", 39},
      {"Home", 34},
      {"hex:1b 4f 46", 39},
      {"hex:1b 4f 48", 34},
      {"hex:1b 5b 46", 39},
      {"hex:1b 5b 48", 34},
      {"hex:1b 5b 34 7e", 39},
      {"hex:1b 5b 31 7e", 34},
      {"hex:1b 5b 38 7e", 39},
      {"hex:1b 5b 37 7e", 34},
      {"Right", 35},
      {"hex:1b 4f 43", 36},
      {"Left", 35},
      {"hex:1b 4f 44", 34},
  };
  for (const Step& step : kSteps) {
    if (step.keys.rfind("hex:", 0) == 0) {
      Bytes(step.keys.substr(4));
    } else {
      Keys(step.keys);
    }
    EXPECT_TRUE(WaitForCursor(7, step.column))
        << step.keys << ": cursor at column " << Cursor().second;
  }
  // An umlaut typed as UTF-8 arrives as its code page 437 character.
  Keys("End Space");
  Keys("-l \xC3\xA4");
  ASSERT_TRUE(WaitForText("AB CD \xC3\xA4")) << Screen();
  Keys("Enter");
  ASSERT_TRUE(WaitForText("Editor: AB CD \xC3\x84")) << Screen();
}

TEST_F(Terminal, HostCommandGetsTheTerminalAndTheMenuComesBack) {
  WriteFile("VA004D17.DAT", ParameterFile("A:", "sh"));
  // The command gets a Ctrl+C of its own, as the whole foreground would: the program outlives it.
  WriteFile("VELKORA.MEN", "kill -INT $PPID; sleep 0.1; echo done > EDITED.TXT\n");
  Start();
  ASSERT_TRUE(WaitForText("(J/N)"));
  Keys("j");
  ASSERT_TRUE(WaitForText("(F 1) = Anleitung"));
  Keys("F6");
  ASSERT_TRUE(WaitFor([&] { return FileExists("EDITED.TXT"); })) << Screen();
  ASSERT_TRUE(WaitForText("/Editor: sh")) << Screen();
  ExpectScreen(Rows(), MainMenuWith("sh"), "main menu after F6");
  EXPECT_EQ(Query("#{alternate_on}"), "1");
  Keys("Escape");
  ExpectTerminalGivenBack("0");
}

TEST_F(Terminal, SignalsGiveTheTerminalBackAndSaveNothing) {
  struct Case {
    int signal;
    const char* status;
  };
  const Case kCases[] = {
      {SIGTERM, "143"}, {SIGHUP, "129"}, {SIGINT, "130"}, {SIGSEGV, "139"}, {SIGABRT, "134"},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.signal);
    TearDown();
    SetUp();
    Start();
    ASSERT_TRUE(WaitForText("(J/N)")) << Screen();
    Keys("j");
    ASSERT_TRUE(WaitForText("(F 1) = Anleitung")) << Screen();
    pid_t pid = ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, test.signal), 0);
    ExpectTerminalGivenBack(test.status);
    EXPECT_FALSE(FileExists("VA004D17.DAT")) << "a signal must not save the parameter set";
  }
}

TEST_F(Terminal, SmallWindowShowsTheMessageKeepsKeysAndGrowingBackShowsTheScreen) {
  Start();
  ASSERT_TRUE(WaitForText("(J/N)"));
  Tmux("resize-window -t velkora -x 60 -y 20");
  ASSERT_TRUE(WaitForText("Bitte das Terminal auf mindestens 80x25 Zeichen vergr\xC3\xB6\xC3\x9F"))
      << Screen();
  Keys("j");  // typed while the screen cannot be shown: kept until it can
  Tmux("resize-window -t velkora -x 80 -y 25");
  ASSERT_TRUE(WaitForText("(ESC) = A B B R U C H")) << Screen();
  ExpectScreen(Rows(), MainMenuWith(""), "main menu after growing back");
  Keys("Escape");
  ExpectTerminalGivenBack("0");
}

}  // namespace
