// The editor screens in a real terminal: velkora-setup in tmux at 80x25, keys sent as typed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Makes one shell word of any text. A quote inside closes the word, adds an escaped quote and
// opens it again: it's becomes 'it'\''s'. Calls nest, one level for each parser that will strip
// one.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Collects what the command prints until it closes its end; pclose then waits for it. The exit
// status is dropped, and a pipe that cannot be opened gives the same empty string as a silent
// command.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, count);
    pclose(pipe);
  }
  return out;
}

// One velkora-setup in its own tmux server and program folder; bells counted by tmux's hook.
class EditorInTmux {
 public:
  EditorInTmux() {
    // The counter tells apart the editors of one test process, the process id those of processes
    // running side by side. Folder and tmux socket both take their names from the tag.
    static int counter = 0;
    std::string tag = std::to_string(getpid()) + "-" + std::to_string(++counter);
    folder_ = fs::temp_directory_path() / ("velkora-editors-tmux-" + tag);
    // A folder left under the same tag would bring its old bells file into the count.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the program starts.
    std::ofstream(folder_ / "VA004D17.DAT", std::ios::binary) << "A:\r\nEDIT\r\n";
    // With a socket of its own and no user configuration, kill-server in the destructor ends just
    // this server. The trailing space lets callers append the tmux command directly.
    tmux_ = "tmux -L " + Quoted("velkora-editors-" + tag) + " -f /dev/null ";
    // Each bell appends one newline here, which Bells() counts. The path is quoted three times
    // below: innermost for the shell that run-shell starts, then for tmux as it parses the hook,
    // outermost for the shell of std::system.
    std::string bells = (folder_ / "bells").string();
    std::string program = "cd " + Quoted(folder_.string()) + " && TERM=tmux-256color exec " +
                          Quoted(std::string(VELKORA_BINARY_DIR) + "/velkora-setup");
    // A sleep holds the pane while the options and the hook are set, so that they apply from the
    // program's first output on. Without the status line all 25 rows belong to the pane;
    // remain-on-exit keeps the pane there for Ended() to ask. The escaped semicolons reach tmux as
    // its command separators.
    Run("new-session -d -x 80 -y 25 -s ed 'sleep 600' \\; set -g status off \\; "
        "set -g remain-on-exit on \\; set -g bell-action any \\; set-hook -g alert-bell " +
        Quoted("run-shell " + Quoted("echo >> " + Quoted(bells))));
    // Replaces the sleep with the program in the same pane, which keeps its size and settings.
    Run("respawn-pane -k -t ed " + Quoted(program));
  }
  ~EditorInTmux() {
    // The server goes first, so that the folder is not removed under a running program. The
    // error_code form of remove_all reports a failure without throwing out of the destructor.
    Run("kill-server");
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  // A copy would end the same server and remove the same folder a second time.
  EditorInTmux(const EditorInTmux&) = delete;
  EditorInTmux& operator=(const EditorInTmux&) = delete;

  // tmux key names ("F4", "Enter", "Escape").
  void Keys(const std::string& names) { Run("send-keys -t ed " + names); }
  // Literal text (UTF-8), then RETURN.
  void Field(const std::string& text) {
    // With -l tmux types the text as it stands; otherwise a text such as F4 would be sent as that
    // key. An empty text presses RETURN alone.
    if (!text.empty()) Run("send-keys -t ed -l " + Quoted(text));
    Keys("Enter");
  }
  void Returns(int times) {
    for (int i = 0; i < times; ++i) Keys("Enter");
  }
  // Rows count from 1, and every call captures the screen anew. Row 3 starts after the second
  // newline; a row past the end reads as empty. Trailing blanks are cut, so an expected text must
  // not end in one.
  std::string Row(int row) const {
    std::string screen = Output(tmux_ + "capture-pane -p -t ed 2>/dev/null");
    std::size_t start = 0;
    for (int i = 1; i < row && start != std::string::npos; ++i) {
      start = screen.find('\n', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return "";
    // On a last line without a newline, find gives npos; the length is then still huge and substr
    // stops at the end of the text.
    std::string line = screen.substr(start, screen.find('\n', start) - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }
  // True once the program has ended (the pane stays, dead), within a few seconds.
  bool Ended() const {
    // 250 looks 20 ms apart make about five seconds, plus the time the tmux calls take. The
    // newline in the comparison is the one display -p adds.
    for (int i = 0; i < 250; ++i) {
      if (Output(tmux_ + "display -p -t ed '#{pane_dead}' 2>/dev/null") == "1\n") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // The file first appears with the first bell; until then the stream is not open and the count is
  // 0.
  int Bells() const {
    std::ifstream in(folder_ / "bells");
    return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
  }
  // The bell count once it has reached expected (tmux's hook runs a moment after the bell).
  int BellsAfterWaiting(int expected) const {
    // Waits about two seconds at most. The result may be higher than expected, so comparing for
    // equality also catches bells too many.
    for (int i = 0; i < 100 && Bells() < expected; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Bells();
  }
  // Binary mode keeps the CR LF line ends that the tests search for. A missing file reads as
  // empty.
  std::string File(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Waits a few seconds at most until the row reads text; the program answers in milliseconds.
  bool Shows(int row, const std::string& text) const {
    for (int i = 0; i < 250; ++i) {
      if (Row(row) == text) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One more look, for a change during the last sleep.
    return Row(row) == text;
  }
  // Rows from first on, as quoted; waits until they all read so (a repaint may arrive in parts).
  void ExpectRows(int first, const std::vector<std::string>& rows) const {
    // Each row is a capture of its own, so one pass may see different states of a repaint; the
    // passes repeat until one finds every row right.
    auto allShown = [&] {
      for (std::size_t i = 0; i < rows.size(); ++i)
        if (Row(first + static_cast<int>(i)) != rows[i]) return false;
      return true;
    };
    for (int i = 0; i < 250 && !allShown(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Compares again row by row, so that a failure names each differing row and not just the
    // first.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      int row = first + static_cast<int>(i);
      EXPECT_EQ(Row(row), rows[i]) << "row " << row;
    }
  }

  // The function key is sent only once the menu is up. A failed ASSERT leaves this helper, not the
  // calling test, and needs the helper to return void.
  void OpenFromMenu(const std::string& functionKey) {
    Keys("J");
    ASSERT_TRUE(Shows(8, kMenuRowF4)) << Row(8);
    Keys(functionKey);
  }
  void ExpectMenuAgain() const { EXPECT_TRUE(Shows(8, kMenuRowF4)) << "row 8 reads " << Row(8); }

  // Written as Row() gives it: leading blanks kept, trailing ones cut.
  static constexpr const char* kMenuRowF4 = "              (F 4) = editiere Initialisierung";

 private:
  // The command's output and status are both passed over; a key that did not arrive shows in the
  // next check of the screen.
  void Run(const std::string& arguments) const {
    std::string command = tmux_ + arguments + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return;
  }

  fs::path folder_;
  std::string tmux_;
};

bool HaveTmux() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

// The count must not be negative: the cast would turn it into an enormous length.
std::string Blanks(int count) {
  return std::string(static_cast<std::size_t>(count), ' ');
}

TEST(EditorsInTerminal, InstallationReadsAsItsTwoPages) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  EditorInTmux t;
  t.OpenFromMenu("F4");
  // The field being edited stands between ► and ◄, the others between > and <, so these rows also
  // check where the cursor is.
  t.ExpectRows(
      5, {"  ALLGEMEINE INSTALLATION", "", "  Velkora-Stand                 ►" + Blanks(40) + "◄"});
  t.Field("Stand 12/2026");
  t.Field("\\NEW.DIR");
  t.Field("");
  t.ExpectRows(13, {"  Titelbild Hintergrund-Farbe   ►   ◄", "",
                    " 000  001  002  003  004  005  006  007  008  009  010  011  012  013  014"
                    "  015"});
  // The palette has 16 numbers a row from row 15 on, so row 22, the eighth, starts at 7 * 16 = 112
  // and ends with 127.
  EXPECT_EQ(t.Row(22),
            " 112  113  114  115  116  117  118  119  120  121  122  123  124  125  126  127");
  EXPECT_EQ(t.Row(9), "  INSTALL-Verzeichnisname       >\\NEW.DIR<");
  // One above the last colour, 127: the bell rings and the field is empty again for the 30 that
  // follows.
  t.Field("128");
  ASSERT_TRUE(t.Shows(13, "  Titelbild Hintergrund-Farbe   ►   ◄"));
  t.Field("30");
  t.ExpectRows(15, {"  Titelbild Fensteraufteilung   ► ◄", "",
                    "  1.┌────────┐ 2.┌────────┐ 3.┌───┐┌───┐ 4.┌───┐┌───┐",
                    "    │   T    │   │   T    │   │ H ││ B │   │ B ││ H │  T=TITELLOGO",
                    "    └────────┘   └────────┘   └───┘└───┘   └───┘└───┘",
                    "    ┌───┐┌───┐   ┌───┐┌───┐   ┌────────┐   ┌────────┐  H=HÄNDLERADRESSE",
                    "    │ H ││ B │   │ B ││ H │   │   T    │   │   T    │",
                    "    └───┘└───┘   └───┘└───┘   └────────┘   └────────┘  B=BESTELLERADRESSE"});
  // Only layouts 1 to 4 exist. The program rings a second time and puts 1 into the field, which
  // the empty RETURN below accepts.
  t.Field("5");
  ASSERT_TRUE(t.Shows(15, "  Titelbild Fensteraufteilung   ►1◄"));
  EXPECT_EQ(t.BellsAfterWaiting(2), 2);
  t.Field("");
  t.ExpectRows(17, {"  Farbe Händler  -Adressfenster ► ◄", "",
                    "  1=blau / 2=grün / 3=türkis / 4= rot / 5=violett / 6=braun / 7=hellgrau"});
  t.Field("2");
  t.ExpectRows(19, {"  Farbe Besteller-Adressfenster ► ◄", "",
                    "  1=blau / 2=grün / 3=türkis / 4= rot / 5=violett / 6=braun / 7=hellgrau"});
  t.Field("3");
  t.ExpectRows(5, {"  Bestellschein-Kopfzeilen...", "  ►" + Blanks(74) + "◄"});
  EXPECT_EQ(t.Row(11), "  Bestellschein-Fusszeilen...");
  EXPECT_EQ(t.Row(19), "  Bestellschein-Adresszeilen.");
  EXPECT_EQ(t.Row(20), "  Name/Firma >" + Blanks(35) + "<");
  EXPECT_EQ(t.Row(21), "  Straße/Nr. >" + Blanks(35) + "<");
  EXPECT_EQ(t.Row(22), "  PLZ./Ort   >" + Blanks(35) + "<");
  t.Returns(13);
  t.ExpectMenuAgain();
  t.Keys("Escape");
  // The file is read only after the program has ended, when its saving is done.
  ASSERT_TRUE(t.Ended());
  std::string file = t.File("VA004D17.DAT");
  // The saved lines follow the order of entry: the directory, without the backslash and point it
  // was typed with, the third field left empty, colour 30, the corrected layout 1, then the window
  // colours 2 and 3.
  EXPECT_NE(file.find("\r\nNEWDIR\r\n\r\n30\r\n1\r\n2\r\n3\r\n"), std::string::npos);
}

TEST(EditorsInTerminal, TitleLogoReadsAsItsHeadAndLines) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  EditorInTmux t;
  t.OpenFromMenu("F5");
  t.ExpectRows(5, {"  TITEL-LOGO", "", "  Rahmenform    ► ◄", "",
                   "        ┌───┐ ╔═══╗ ╓───╖ ╒═══╕ █▀▀▀█ ░░░░░ _____ ╓───┐ ┌───╖",
                   "    0   │ 1 │ ║ 2 ║ ║ 3 ║ │ 4 │ █ 5 █ ░ 6 ░   7   ║ 8 │ │ 9 ║",
                   "        └───┘ ╚═══╝ ╙───╜ ╘═══╛ █▄▄▄█ ░░░░░ _____ ╚═══╛ ╘═══╝"});
  t.Field("2");
  t.ExpectRows(8, {"  Rahmenfarbe   ►   ◄", "",
                   " 000  001  002  003  004  005  006  007  008  009  010  011  012  013  014"
                   "  015"});
  t.Field("31");
  t.ExpectRows(9, {"  Schriftfarbe  ►   ◄", "",
                   " 000  001  002  003  004  005  006  007  008  009  010  011  012  013  014"
                   "  015"});
  t.Field("30");
  t.ExpectRows(11, {"  Titel-Logo", "  >" + Blanks(72) + "<"});
  EXPECT_EQ(t.Row(21), "  >" + Blanks(72) + "<");
  EXPECT_EQ(t.Row(22), "");
  EXPECT_EQ(t.Row(23), "  ESC=ABBRUCH / RETURN=ZEILE BEENDEN");
  t.Field("SOFTWARE | VERSAND");
  t.Keys("Escape");
  t.ExpectMenuAgain();
  // All values typed here are in range, and leaving the logo lines with ESC does not ring either.
  EXPECT_EQ(t.Bells(), 0);
}

TEST(EditorsInTerminal, PaymentTypesReadAsTheirScreen) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  EditorInTmux t;
  t.OpenFromMenu("F7");
  t.ExpectRows(5, {"  ZAHLUNGSARTEN UND KOSTEN", "",
                   "  Versand-  Hot-  Versandbezeichnung                             Versand-",
                   "  art Nr.   key                                                  kosten", "",
                   "      1     ► ◄   >                                            < >     <",
                   "      2     > <   >                                            < >     <",
                   "      3     > <   >                                            < >     <",
                   "      4     > <   >                                            < >     <",
                   "      5     > <   >                                            < >     <", "",
                   "  Auslandsbestellungen annehmen ? (J/N)  > <                     >     <", "",
                   "  Der Hotkey muß ein in Versandbezeichnung vorkommendes Zeichen sein.",
                   "  Wird kein Hotkey gewünscht darf ein Leerzeichen stehen.",
                   "  Für Versandbezeichnung gibt es zwei reservierte Worte die im Velkora-",
                   "  programm Eingabefunktionen aufrufen.",
                   "  1. reservierte Wort (BANKEINZUG)  welches eine Kontodateneingabe steuert.",
                   "  2. reservierte Wort (KREDITKARTE) welches eine Karten-Nr.Eingabe steuert."});
  // The name typed next has no small b, so the program rings, returns to the hotkey and offers the
  // name's first character, the bracket.
  t.Field("b");
  t.Field("(BANKEINZUG) Lastschrift");
  ASSERT_TRUE(
      t.Shows(10, "      1     ►(◄   >(BANKEINZUG) Lastschrift                    < >     <"));
  // Accepts the bracket and the name again, which leads to the costs; the comma typed there is
  // shown as a point.
  t.Returns(2);
  t.Field("12,50");
  ASSERT_TRUE(
      t.Shows(10, "      1     >(<   >(BANKEINZUG) Lastschrift                    < >12.50<"));
  // Four shipping rows remain with three fields each, 4 * 3 = 12, which leads to the question
  // about orders from abroad.
  t.Returns(12);
  // Neither J nor N: the second bell, and N is put in. The two RETURNs after it pass the answer
  // and the cost field beside it.
  t.Field("x");
  ASSERT_TRUE(
      t.Shows(16, "  Auslandsbestellungen annehmen ? (J/N)  ►N◄                     >     <"));
  t.Returns(2);
  t.ExpectMenuAgain();
  EXPECT_EQ(t.BellsAfterWaiting(2), 2);
}

TEST(EditorsInTerminal, SampleAddressReadsAsItsScreen) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  EditorInTmux t;
  t.OpenFromMenu("F8");
  t.ExpectRows(
      5, {"  MUSTERADRESSE", "", "  Nunner     ►        ◄", "  Name       >" + Blanks(30) + "<",
          "  Straße     >" + Blanks(30) + "<", "  PLZ./Ort   >" + Blanks(30) + "<",
          "  Telefon    >" + Blanks(30) + "<", "  Geburtstag >" + Blanks(10) + "<"});
  // One RETURN for each of the six fields, all left empty.
  t.Returns(6);
  t.ExpectMenuAgain();
}

TEST(EditorsInTerminal, MediaMenuReadsAsItsPages) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  EditorInTmux t;
  t.OpenFromMenu("F9");
  t.ExpectRows(5, {"  DATENTRÄGERMENÜ MIT STAFFELPREISE", "", "  Anzahl Preisstaffelungen  ► ◄"});
  t.Field("2");
  // The first step is shown without an entry, and the cursor starts in the second.
  t.ExpectRows(8, {"  Staffel 1............ ab  >     < Stück",
                   "  Staffel 2............ ab  ►     ◄ Stück"});
  t.Field("10");
  t.ExpectRows(18, {"  HD-Zuschlag für 3½ Zoll   ►     ◄", "  HD-Zuschlag für 5¼ Zoll   >     <"});
  t.Field("1,5");
  t.Field("");
  // The J must wait for this question; sent earlier, it would go to whatever field is still open.
  ASSERT_TRUE(t.Shows(24, "  ALLE EINGABEN OK ?  (J/N)"));
  EXPECT_EQ(t.Row(9), "  Staffel 2............ ab  >   10< Stück");
  t.Keys("J");
  t.ExpectRows(5, {"  DATENTRÄGER-BEZEICHNUNGEN", "", "  ►" + Blanks(44) + "◄"});
  EXPECT_EQ(t.Row(17),
            "  In diesen Zeilen werden die Datenträgernamen und -arten definiert. Es muß");
  EXPECT_EQ(t.Row(22),
            "  auch die Bezeichnungen  (3½), (5¼), (3.5) oder (5.25) eine Bewandtnis, denn");
  EXPECT_EQ(t.Row(23), "  danach wird die entsprechende Farbenpalette ausgewählt.");
  t.Field("3½ Zoll HD (BUNT)");
  // With the name typed above, ten RETURNs lead through the page of names.
  t.Returns(9);
  ASSERT_TRUE(t.Shows(24, "  ALLE EINGABEN OK ?  (J/N)"));
  t.Keys("J");
  // Just one medium was named, so one price page follows and then the menu. The quantity 10
  // entered for step 2 comes back here.
  t.ExpectRows(5, {"  STAFFELPREISE ZU: 3½ Zoll HD (BUNT)", "", "",
                   "  Staffel 1............ ab        Stück = ►     ◄ DM/Stück",
                   "  Staffel 2............ ab     10 Stück = >     < DM/Stück", ""});
  t.Field("2");
  t.Field("1,8");
  t.ExpectMenuAgain();
}

TEST(EditorsInTerminal, DiskColoursReadAsTwoLists) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  EditorInTmux t;
  t.OpenFromMenu("F10");
  const std::string emptyRow = "  >" + Blanks(20) + "<            >" + Blanks(20) + "<";
  t.ExpectRows(5, {"  DISKETTENFARBEN", "",
                   "  Farben für 5¼ Zoll Disketten      Farben für 3½ Zoll Disketten", "",
                   "  ►" + Blanks(20) + "◄            >" + Blanks(20) + "<", emptyRow});
  EXPECT_EQ(t.Row(18), emptyRow);
  t.Field("rot");
  // Two lists of ten rows, 9 to 18, make 20 fields: the one typed and these 19.
  t.Returns(19);
  t.ExpectMenuAgain();
  t.Keys("Escape");
  ASSERT_TRUE(t.Ended());
  // The colour typed in small letters is saved in capitals, on a line of its own.
  EXPECT_NE(t.File("VA004D17.DAT").find("\r\nROT\r\n"), std::string::npos);
}

}  // namespace
